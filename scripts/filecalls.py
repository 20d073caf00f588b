#!/usr/bin/env python3
"""The system calls a run spends on each file of a title folder, from an
strace log of the run:

  strace -f -e trace=%file,%desc -o run.log sbrunner --headless ... --title DIR/ ...
  scripts/filecalls.py run.log DIR

Run it from the folder the run started in: a name the run gives relative to
its working folder is taken from there, until the run changes its working
folder (chdir, fchdir).

Every descriptor the run opens is followed to the file or folder it was
opened as, however it was reached: beneath the title folder's descriptor,
beneath any other folder's (the door's step-by-step walk opens each folder
on the way, O_PATH, beneath the one before, where the kernel has no openat2),
by a name relative to the working folder, by its whole path, as a copy of
another descriptor (dup, dup2, dup3, fcntl F_DUPFD), or again through
/proc/self/fd/N. A file is named by its real path relative to the title
folder, so a file is one file whichever way the run opened it: a link
followed counts as the file it leads to; a call that does not follow it
(lstat, readlink, AT_SYMLINK_NOFOLLOW, an O_NOFOLLOW open) counts as the
link's own.

Counted for a file (or a folder beneath the title folder): every open of its
name (an O_PATH look-up among them), every stat, access or readlink of its
name, and every call made on a descriptor opened as it (read, fstat, lseek,
fcntl, close...), wherever the call takes it: a sendfile, splice or
copy_file_range from it counts as a read of it ("sendfile", ...), one into it
as a write ("sendfile(to)", ...), and a mapping of it (mmap) as a read. Prints
a line a file (calls, name, calls by kind), then the totals; --read lists only
the files whose bytes were read, in any of those ways."""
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
# A descriptor's own name in /proc: "/proc/self/fd/7", and what follows it.
proc_fd_re = re.compile(r'^/proc/(?:self|thread-self|\d+)/fd/(\d+)(/.*)?$')
# Calls naming a file, and whether their first argument is the folder the
# name is taken beneath.
by_name = {'stat': False, 'lstat': False, 'access': False, 'readlink': False, 'newfstatat': True, 'statx': True,
           'faccessat': True, 'faccessat2': True, 'readlinkat': True}
cwd = os.getcwd()  # the run's working folder
paths = {}  # descriptor -> the real path it was opened as
calls = collections.defaultdict(collections.Counter)
# Calls moving bytes between two descriptors in the kernel: the places of
# the descriptor read from and the one written to among their arguments.
copies = {'sendfile': (1, 0), 'sendfile64': (1, 0), 'splice': (0, 2), 'copy_file_range': (0, 2)}

real_paths = {}


def real(path):
    if path not in real_paths:
        real_paths[path] = os.path.realpath(path)
    return real_paths[path]


def placed(path, follow):
    """The real path of `path`; its last step kept as it is (a link itself)
    where the call does not follow it."""
    head, tail = os.path.split(path.rstrip('/'))
    if follow or tail in ('', '.', '..'):
        return real(path)
    return os.path.join(real(head), tail)


def resolve(folder, name, follow=True):
    """The real path `name` names beneath the descriptor `folder` (its text
    in the log: a number, or AT_FDCWD), None when it cannot be told."""
    m = proc_fd_re.match(name)
    if m:
        base = paths.get(int(m.group(1)))
        return None if base is None else placed(base + (m.group(2) or ''), follow)
    if name.startswith('/'):
        return placed(name, follow)
    if folder == 'AT_FDCWD':
        return placed(os.path.join(cwd, name), follow)
    if folder.isdigit() and int(folder) in paths:
        return placed(os.path.join(paths[int(folder)], name), follow)
    return None


def content(path):
    """`path` relative to the title folder; None outside it, and for the
    title folder itself."""
    if path is None or not path.startswith(title + '/'):
        return None
    return path[len(title) + 1:]


def count(path, kind):
    c = content(path)
    if c is not None:
        calls[c][kind] += 1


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
    parts = [a.strip() for a in args.split(',')]
    first = parts[0]
    if call in ('openat', 'openat2', 'open', 'creat'):
        if name is None:
            continue
        path = resolve(first if call in ('openat', 'openat2') else 'AT_FDCWD', name, 'O_NOFOLLOW' not in args)
        if ret >= 0:
            if path is None:
                paths.pop(ret, None)
            else:
                paths[ret] = path
        count(path, 'lookup(O_PATH)' if 'O_PATH' in args else call)
        continue
    if call in by_name:
        if name is not None:
            follow = call not in ('lstat', 'readlink', 'readlinkat') and 'AT_SYMLINK_NOFOLLOW' not in args
            count(resolve(first if by_name[call] else 'AT_FDCWD', name, follow), call)
        continue
    if call == 'chdir':
        if ret == 0 and name is not None:
            cwd = resolve('AT_FDCWD', name) or cwd
        continue
    if call in copies:
        source, target = copies[call]
        for at, kind in ((source, call), (target, call + '(to)')):
            if at < len(parts) and parts[at].isdigit():
                count(paths.get(int(parts[at])), kind)
        continue
    if call in ('mmap', 'mmap2'):
        if len(parts) > 4 and parts[4].isdigit():
            count(paths.get(int(parts[4])), call)
        continue
    if call == 'close_range':
        if ret == 0 and len(parts) > 1 and first.isdigit() and parts[1].isdigit():
            for fd in [fd for fd in paths if int(first) <= fd <= int(parts[1])]:
                del paths[fd]
        continue
    if first.isdigit():
        fd = int(first)
        path = paths.get(fd)
        count(path, call)
        if call == 'close':
            paths.pop(fd, None)
        elif call == 'fchdir' and ret == 0 and path is not None:
            cwd = path
        elif ret >= 0 and (call in ('dup', 'dup2', 'dup3') or (call == 'fcntl' and 'F_DUPFD' in args)):
            # A copy of the descriptor: the same file (dup2 and dup3 close
            # what the new number held).
            if path is None:
                paths.pop(ret, None)
            else:
                paths[ret] = path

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
