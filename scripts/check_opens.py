#!/usr/bin/env python3
"""Lists every call, in the given compiled objects, of a function that opens
a file (or a folder, a program, a library, shared memory, a watch) by its
name, or that changes a path by its name (makes, renames, removes, links,
truncates, changes its mode, owner or times, enters it as the working
folder), but for the listed exceptions: every such open goes through the
door (deviceplatform/Door.h), every such change is made beneath a folder the
door opened (mkdirat, renameat, unlinkat on its descriptor).

The forms that take a folder's descriptor and a name (openat, mkdirat,
renameat, renameat2, unlinkat, linkat, symlinkat, fchmodat, fchownat,
mkfifoat, mknodat, utimensat, futimesat, execveat) open or change by name
when that descriptor is the working folder's (AT_FDCWD), and beneath the
folder when it is one held open. What an object passes is not in its
undefined symbols (a constant, a variable, a wrapper's argument), so these
are listed like the rest: only the objects the exceptions name may call
them, each one because it calls them on a folder it holds.

  check_opens.py --root DIR --objects FILE [--objects FILE...]
                 --exceptions FILE [--compile-commands FILE] [--nm NM]

It reads what the compiler made, not the text: the undefined symbols of each
object (`nm -u`, demangled), so a call is found however it is written (a
macro, a pointer to the function, a wrapper template of the standard library,
flags in a variable, a line split anywhere), and a call the text shows but
the compiler never emitted is not. A call made through a name looked up at
run time (dlsym) or a system call written in assembly is not seen.

--objects names a file of object paths, one a line (lines starting with '#'
are notes); --compile-commands, the build's compile_commands.json, gives the
source file of each object, named relative to --root (else the object's own
path is shown).

An exception is a line "<source file> <function> <why>": the function (a
name of OPENERS or CHANGERS below) may be called by the objects compiled from
that file. The source file may be a pattern (fnmatch: "HostPlatform/src/files/Door*.cpp"
names each of the door's sources, however the door is split).
Every exception must still be needed (a call the list lets through) and name
a function of the list: the list stays true as the code moves.

It prints one line per object and function, then a count, and exits 1 when
anything is listed.
"""
import argparse
import fnmatch
import functools
import json
import os
import re
import subprocess
import sys

# Each function that opens by name: its name (as exceptions give it) and the
# pattern its demangled symbol matches whole.
_C = lambda *names: "(?:%s)" % "|".join(names)
OPENERS = [
    # The C library and the system.
    ("open", _C("open", "__open_2")),
    ("open64", _C("open64", "__open64_2")),
    ("openat", _C("openat", "__openat_2")),
    ("openat64", _C("openat64", "__openat64_2")),
    ("creat", "creat"),
    ("creat64", "creat64"),
    ("fopen", "fopen"),
    ("fopen64", "fopen64"),
    ("freopen", "freopen"),
    ("freopen64", "freopen64"),
    ("opendir", "opendir"),
    ("mkstemp", _C("mkstemp", "mkstemp64", "mkostemp", "mkostemp64", "mkstemps", "mkstemps64",
                   "mkostemps", "mkostemps64")),
    ("syscall", "syscall"),  # openat2 and the rest, by number: judged where used
    ("popen", "popen"),
    ("system", "system"),
    ("exec", _C("execl", "execle", "execlp", "execv", "execve", "execvp", "execvpe",
                "posix_spawn", "posix_spawnp")),
    ("dlopen", _C("dlopen", "dlmopen")),
    # The C++ library: file streams (their constructors that take a name,
    # their open, and the calls below those that the library does not
    # inline, which an optimised build calls instead: one name for all),
    # filesystem copies and folder walks.
    ("std::fstream", r"std::basic_(?:i|o)?fstream<.*>::(?:basic_(?:i|o)?fstream|open)"
                     r"\((?!\)|std::basic_(?:i|o)?fstream).*"
                     r"|std::basic_filebuf<.*>::open\(.*|std::__basic_file<.*>::open\(.*"),
    ("std::filesystem::copy", r"std::filesystem::(?:__cxx11::)?copy\(.*"),
    ("std::filesystem::copy_file", r"std::filesystem::(?:__cxx11::)?copy_file\(.*"),
    ("std::filesystem::directory_iterator",
     r"std::filesystem::(?:__cxx11::)?(?:recursive_)?directory_iterator::(?:recursive_)?directory_iterator"
     r"\(std::filesystem::(?:__cxx11::)?path const&.*"),
    # The libraries' own loaders that take a name.
    ("FT_New_Face", "FT_New_Face"),
    ("FT_Open_Face", "FT_Open_Face"),  # a path or memory: nm cannot tell, so listed where used
    ("FT_Attach_File", "FT_Attach_File"),
    ("ov_fopen", "ov_fopen"),
    ("sf_open", _C("sf_open", "sf_wchar_open")),
    ("fluid_synth_sfload", "fluid_synth_sfload"),
    ("fluid_player_add", "fluid_player_add"),
    ("fluid_is_soundfont", _C("fluid_is_soundfont", "fluid_is_midifile")),
    ("png_image_begin_read_from_file", "png_image_begin_read_from_file"),
    ("png_image_write_to_file", "png_image_write_to_file"),
    ("SDL_RWFromFile", "SDL_RWFromFile"),
    ("SDL_LoadFile", "SDL_LoadFile"),
    ("SDL_LoadObject", _C("SDL_LoadObject", "SDL_GL_LoadLibrary")),
    ("SDL_OpenURL", "SDL_OpenURL"),
    ("luaL_loadfile", _C("luaL_loadfile", "luaL_loadfilex")),  # luaL_dofile is a macro of it
    # A script library that gives scripts opens by name: base (dofile,
    # loadfile), io, os (execute, remove, rename, tmpname), package (require,
    # loadlib), or all of them.
    ("luaopen_base", "luaopen_base"),
    ("luaopen_io", "luaopen_io"),
    ("luaopen_os", "luaopen_os"),
    ("luaopen_package", "luaopen_package"),
    ("luaL_openlibs", "luaL_openlibs"),
    ("TiXmlDocument::LoadFile", r"TiXmlDocument::(?:LoadFile|SaveFile)\((?!_IO_FILE\*|FILE\*).*"),
    ("dt_load_datatree_file", r"dt_(?:load|save)_datatree_file(?:_sad)?(?:\(.*\))?"),
    ("g_file", _C("g_fopen", "g_open", "g_creat", "g_freopen", "g_file_get_contents", "g_file_set_contents",
                  "g_dir_open", "g_key_file_load_from_file", "g_io_channel_new_file", "g_mapped_file_new",
                  r"g_spawn_\w+", "g_module_open")),
    ("Glib::file", r"Glib::(?:file_get_contents|file_set_contents|Dir::Dir|KeyFile::load_from_\w+"
                   r"|IOChannel::create_from_file|spawn_\w+|Module::Module)\(.*"),
    # Opens that reach a file by a handle the kernel made of its name, and
    # folder walks and temporaries by name.
    ("open_by_handle_at", "open_by_handle_at"),
    ("name_to_handle_at", "name_to_handle_at"),
    ("mkdtemp", "mkdtemp"),
    ("mktemp", _C("mktemp", "tmpnam", "tmpnam_r", "tempnam")),  # a name to open later
    ("nftw", _C("nftw", "nftw64", "ftw", "ftw64")),
    ("scandir", _C("scandir", "scandir64")),
    ("IMG_Load", "IMG_Load"),
    ("execveat", "execveat"),  # a program by name beneath a descriptor (AT_FDCWD: by name)
    ("shm_open", "shm_open"),
    ("inotify_add_watch", _C("inotify_add_watch", "fanotify_mark")),
]

# Each function that changes a path by its name (makes, renames, removes,
# links, truncates it, changes its mode, owner or times, or makes it the
# working folder): what it reaches is judged no better than an open by name.
# The forms on a descriptor alone (fchmod, ftruncate, futimens, fchdir) are
# not listed; the forms on a folder's descriptor and a name (mkdirat,
# renameat, unlinkat, ...) are, as the module's note says: the exceptions
# name each object that calls them on a folder it holds.
_FS = r"std::filesystem::(?:__cxx11::)?"
_PATH = r"std::filesystem::(?:__cxx11::)?path const&"
CHANGERS = [
    ("rename", "rename"),
    ("remove", "remove"),
    ("unlink", "unlink"),
    ("rmdir", "rmdir"),
    ("mkdir", "mkdir"),
    ("truncate", _C("truncate", "truncate64")),
    ("chmod", _C("chmod", "lchmod")),
    ("chown", _C("chown", "lchown")),
    ("symlink", "symlink"),
    ("link", "link"),
    ("mkfifo", _C("mkfifo", "mknod")),
    ("utime", "utime"),
    ("utimes", _C("utimes", "lutimes")),
    ("chdir", _C("chdir", "chroot")),
    # On a folder's descriptor and a name.
    ("mkdirat", "mkdirat"),
    ("renameat", "renameat"),
    ("renameat2", "renameat2"),
    ("unlinkat", "unlinkat"),
    ("linkat", "linkat"),
    ("symlinkat", "symlinkat"),
    ("fchmodat", "fchmodat"),
    ("fchownat", "fchownat"),
    ("mkfifoat", _C("mkfifoat", "mknodat")),
    ("utimensat", _C("utimensat", "futimesat")),
    ("std::filesystem::remove", _FS + r"remove(?:_all)?\(.*"),
    ("std::filesystem::rename", _FS + r"rename\(.*"),
    ("std::filesystem::create_directory", _FS + r"create_director(?:y|ies)\(.*"),
    ("std::filesystem::create_symlink", _FS + r"create_(?:directory_symlink|symlink|hard_link)\(.*"),
    ("std::filesystem::permissions", _FS + r"permissions\(.*"),
    ("std::filesystem::resize_file", _FS + r"resize_file\(.*"),
    ("std::filesystem::copy_symlink", _FS + r"copy_symlink\(.*"),
    # Their setters only: asking a file's time or the working folder changes nothing.
    ("std::filesystem::last_write_time", _FS + r"last_write_time\(" + _PATH + r", std::chrono::.*"),
    ("std::filesystem::current_path", _FS + r"current_path\(" + _PATH + r".*"),
]
CHANGED = {name for name, _ in CHANGERS}
OPENERS = OPENERS + CHANGERS
MATCHER = re.compile("|".join("(?P<f%d>%s)" % (i, pattern) for i, (_, pattern) in enumerate(OPENERS)))
NAMES = {name for name, _ in OPENERS}


@functools.lru_cache(maxsize=None)
def opener(symbol):
    m = MATCHER.fullmatch(symbol)
    return OPENERS[int(m.lastgroup[1:])][0] if m else None


def read_objects(files):
    objects = []
    for path in files:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#") and line not in objects:
                    objects.append(line)
    return objects


OUTPUT = re.compile(r'(?:^|\s)-o\s+("[^"]*"|\S+)')


def sources_of(compile_commands, root):
    """Object path (normalised) -> its source file, relative to root."""
    found = {}
    if not compile_commands or not os.path.exists(compile_commands):
        return found
    with open(compile_commands, encoding="utf-8") as f:
        for entry in json.load(f):
            output = entry.get("output")
            if output is None and "arguments" in entry:
                words = entry["arguments"]
                output = words[words.index("-o") + 1] if "-o" in words[:-1] else None
            elif output is None:
                m = OUTPUT.search(entry.get("command", ""))
                output = m and m.group(1).strip('"')
            if output:
                obj = os.path.normpath(os.path.join(entry["directory"], output))
                found[obj] = os.path.relpath(os.path.normpath(os.path.join(entry["directory"], entry["file"])), root)
    return found


def undefined_symbols(nm, objects):
    """Object -> its undefined symbols, demangled. One nm for many objects."""
    symbols = {obj: set() for obj in objects}
    for start in range(0, len(objects), 500):
        batch = objects[start:start + 500]
        run = subprocess.run([nm, "-A", "-u", "-C"] + batch, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
        if run.returncode != 0:
            sys.exit("nm failed:\n" + run.stderr)
        for line in run.stdout.splitlines():
            # "<object>:                 U <symbol>" (w for a weak one)
            m = re.match(r"^(.*?):\s+[Uw]\s+(.*)$", line)
            if m and m.group(1) in symbols:
                symbols[m.group(1)].add(m.group(2))
    return symbols


def read_exceptions(path):
    """[(line number, file, function, why)]"""
    out = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            parts = line.split(None, 2)
            out.append((number, parts[0], parts[1] if len(parts) > 1 else "",
                        parts[2].strip() if len(parts) > 2 else ""))
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--objects", action="append", required=True)
    p.add_argument("--exceptions", required=True)
    p.add_argument("--compile-commands")
    p.add_argument("--nm", default="nm")
    a = p.parse_args()
    root = os.path.normpath(os.path.abspath(a.root))
    objects = read_objects(a.objects)
    if not objects:
        print("no objects to check")
        return 1
    missing = [o for o in objects if not os.path.exists(o)]
    if missing:
        print("not built (build first): " + ", ".join(missing[:5]))
        return 1
    sources = sources_of(a.compile_commands, root)
    symbols = undefined_symbols(a.nm, objects)
    exceptions = read_exceptions(a.exceptions)
    faults = []
    for number, file, name, why in exceptions:
        if name not in NAMES:
            faults.append("%s:%d: \"%s\" is not a function that opens or changes a path by name"
                          % (a.exceptions, number, name))
        elif not why:
            faults.append("%s:%d: %s in %s gives no reason" % (a.exceptions, number, name, file))
    used = set()
    hits = 0
    for obj in objects:
        shown = sources.get(os.path.normpath(os.path.abspath(obj))) or os.path.relpath(obj)
        calls = {}
        for symbol in sorted(symbols[obj]):
            name = opener(symbol)
            if name:
                calls.setdefault(name, symbol)
        for name, symbol in sorted(calls.items()):
            allowed = [e for e in exceptions if e[2] == name and fnmatch.fnmatchcase(shown, e[1])]
            if allowed:
                used.update(e[0] for e in allowed)
                continue
            what = name if symbol == name else "%s: %s" % (name, symbol)
            verb = "changes a path" if name in CHANGED else "opens"
            print("%s: %s %s by name outside the door" % (shown, what, verb))
            hits += 1
    for number, file, name, why in exceptions:
        if number not in used and name in NAMES:
            faults.append("%s:%d: %s in %s is not called there (any more): drop the line"
                          % (a.exceptions, number, name, file))
    for fault in faults:
        print(fault)
    if hits or faults:
        print("%d call(s) that open or change a path by name outside the door, %d fault(s) of the exceptions; "
              "open through host::door (deviceplatform/Door.h) and change beneath a held folder (mkdirat, "
              "renameat, unlinkat), or list the file and function in %s with why"
              % (hits, len(faults), a.exceptions))
        return 1
    print("%d objects: every open or change of a path by name goes through the door or a listed exception"
          % len(objects))
    return 0


if __name__ == "__main__":
    sys.exit(main())
