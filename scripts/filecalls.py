#!/usr/bin/env python3
"""The system calls a run spends on each file of a title folder, from an
strace log of the run:

  strace -f -e trace=%file,%desc -o run.log sbrunner --headless ... --title DIR/ ...
  scripts/filecalls.py run.log DIR

Counted for a file: every open of its name (O_PATH look-ups apart), every
stat, access or readlink of its name, and every call made on a descriptor
an open of its name gave (read, fstat, lseek, fcntl, close...). Names are
taken relative to the title folder: opened beneath the held title folder's
descriptor, or relative to the working folder (the title folder while the
title runs). Prints a line a file (calls, name, calls by kind), then the
totals; --read lists only the files read (a read, readv or pread on their
descriptor)."""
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
    if first.isdigit():
        fd = int(first)
        if fd in fds:
            calls[fds[fd]][call] += 1
            if call == 'close':
                del fds[fd]
        elif call == 'close':
            held.discard(fd)

# A read into one buffer, or into several with one call (a header and what
# follows it), or at an offset.
reads = ('read', 'readv', 'pread64', 'preadv')
total = files = 0
for f in sorted(calls, key=lambda f: (sum(calls[f].values()), f)):
    if only_read and not any(calls[f][r] for r in reads):
        continue
    n = sum(calls[f].values())
    print('%3d  %-56s %s' % (n, f, ', '.join('%s %d' % kv for kv in sorted(calls[f].items()))))
    total += n
    files += 1
print('%d files, %d calls, %.2f a file' % (files, total, total / max(files, 1)))
