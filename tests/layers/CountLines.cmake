# cmake -DREPORT=<file> -P CountLines.cmake: prints how many lines the file holds.
file(STRINGS ${REPORT} lines)
list(LENGTH lines count)
message("${count}")
