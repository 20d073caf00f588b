#!/usr/bin/env python3
"""The system calls a run spends on each file of a title folder, from an
strace log of the run:

  strace -f -e trace=%file,%desc -o run.log sbrunner --headless ... --title DIR/ ...
  scripts/filecalls.py run.log DIR

Counted for a file: every open of its name (an O_PATH look-up among them), every
stat, access or readlink of its name, and every call made on a descriptor
an open of its name gave, or a copy of one (read, fstat, lseek, fcntl,
close...), wherever the call takes it: a sendfile, splice or
copy_file_range from it counts as a read of it ("sendfile", ...), one into
it as a write ("sendfile(to)", ...), and a mapping of it (mmap) as a read.
Names are taken relative to the title folder: opened beneath the held title
folder's descriptor, or relative to the working folder (the title folder
while the title runs). Prints a line a file (calls, name, calls by kind),
then the totals; --read lists only the files whose bytes were read, in any
of those ways."""
import collections
import os
import re
import sys

if len(sys.argv) < 3:
    sys.exit(__doc__)
log, title = sys.argv[1], os.path.realpath(sys.argv[2])
only_read = '--read' in sys.argv[3:]
line_re = re.compile(r'^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?)')
str_re = re.compile(r'"((?:[^"\\]|\\.)*)"')
by_name = ('stat', 'lstat', 'newfstatat', 'statx', 'access', 'faccessat', 'faccessat2', 'readlink', 'readlinkat')
held = set()  # descriptors of the title folder
fds = {}      # descriptor -> the file it was opened as
calls = collections.defaultdict(collections.Counter)
# Calls moving bytes between two descriptors in the kernel: the places of
# the descriptor read from and the one written to among their arguments.
copies = {'sendfile': (1, 0), 'sendfile64': (1, 0), 'splice': (0, 2), 'copy_file_range': (0, 2)}


def is_title(name):
    return os.path.realpath(name.rstrip('/') or '/') == title if name.startswith('/') else False


def content(name):
    if name.startswith(title + '/'):
        name = name[len(title) + 1:]
    if name.startswith('/') or not name or name in ('.', './'):
        return None
    return os.path.normpath(name)


pending = {}  # a call another thread's cut in two: its first half, by thread
resumed_re = re.compile(r'^(\d+)\s+<\.\.\. \w+ resumed>(.*)$')


def whole_lines():
    for raw in open(log, errors='replace'):
        raw = raw.rstrip('\n')
        if raw.endswith('<unfinished ...>'):
            pending[raw.split()[0]] = raw[:-len('<unfinished ...>')].rstrip()
            continue
        r = resumed_re.match(raw)
        if r and r.group(1) in pending:
            first_half = pending.pop(r.group(1))
            rest = r.group(2)
            yield first_half + ('' if first_half.endswith('(') or rest.startswith((')', ',')) else ' ') + rest
            continue
        yield raw


for raw in whole_lines():
    m = line_re.match(raw)
    if not m:
        continue
    call, args, ret = m.group(2), m.group(3), m.group(4)
    ret = int(ret) if ret != '?' else -1
    s = str_re.search(args)
    name = s.group(1) if s else None
    first = args.split(',')[0].strip()
    if call in ('openat', 'openat2', 'open', 'creat') and name is not None:
        if is_title(name) or (not name.startswith('/') and os.path.realpath(name) == title):
            if 'O_PATH' in args and ret >= 0:
                held.add(ret)
            continue
        if call in ('openat', 'openat2') and first != 'AT_FDCWD' and int(first) not in held and not name.startswith('/'):
            continue  # beneath another folder: the player's data, a device folder
        c = content(name)
        if c is None:
            continue
        calls[c]['lookup(O_PATH)' if 'O_PATH' in args else call] += 1
        if ret >= 0:
            fds[ret] = c
        continue
    if call in by_name and name:
        c = content(name) if first == 'AT_FDCWD' or call in ('stat', 'lstat', 'access', 'readlink') or (first.isdigit() and int(first) in held) else None
        if c is not None:
            calls[c][call] += 1
        continue
    parts = [a.strip() for a in args.split(',')]
    if call in copies:
        source, target = copies[call]
        for at, kind in ((source, call), (target, call + '(to)')):
            if at < len(parts) and parts[at].isdigit() and int(parts[at]) in fds:
                calls[fds[int(parts[at])]][kind] += 1
        continue
    if call in ('mmap', 'mmap2'):
        if len(parts) > 4 and parts[4].isdigit() and int(parts[4]) in fds:
            calls[fds[int(parts[4])]][call] += 1
        continue
    if first.isdigit():
        fd = int(first)
        if fd in fds:
            calls[fds[fd]][call] += 1
            if call == 'close':
                del fds[fd]
            elif ret >= 0 and (call in ('dup', 'dup2', 'dup3') or
                               (call == 'fcntl' and re.search(r'F_DUPFD', args))):
                fds[ret] = fds[fd]  # a copy of the descriptor reads the same file
        elif call == 'close':
            held.discard(fd)

# Every way a file's bytes reach the process: a read into one buffer, into
# several with one call (a header and what follows it), at an offset; a copy
# in the kernel from it to another descriptor; a mapping of it.
reads = ('read', 'readv', 'pread64', 'preadv', 'preadv2', 'sendfile', 'sendfile64', 'splice', 'copy_file_range',
         'mmap', 'mmap2')
total = files = 0
for f in sorted(calls, key=lambda f: (sum(calls[f].values()), f)):
    if only_read and not any(calls[f][r] for r in reads):
        continue
    n = sum(calls[f].values())
    print('%3d  %-56s %s' % (n, f, ', '.join('%s %d' % kv for kv in sorted(calls[f].items()))))
    total += n
    files += 1
print('%d files, %d calls, %.2f a file' % (files, total, total / max(files, 1)))
