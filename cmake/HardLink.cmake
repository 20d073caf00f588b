# cmake -DFROM=<file> -DTO=<path> -P HardLink.cmake: <path> becomes the same
# file as <file> (a hard link; a copy where the two lie on different file
# systems), replacing what was there. A title's or a package's library is
# put in its folder so: only a library that really lies in its folder is
# started, which a symbolic link to the build's output would not.
file(CREATE_LINK "${FROM}" "${TO}" COPY_ON_ERROR)
