#!/usr/bin/env python3
"""scripts/filecalls.py against made-up strace logs: every way a title's
file has its bytes read counts it as read, each call named for the file it
reads, and a file only looked at is not listed by --read; and every way a
run reaches a file (openat2 beneath the title folder, the door's
step-by-step walk, a copy of a folder's descriptor, a reopen through
/proc/self/fd, the working folder) names the same file."""
import os
import subprocess
import sys
import tempfile

script = sys.argv[1]
title = '/nowhere/title'
# One file a way of reading it: (name, the calls on its descriptor 7, the
# kind the script must count for it).
ways = [
    ('read.txt', ['read(7, "abc", 3) = 3'], 'read'),
    ('pread.udi', ['pread64(7, "ab", 2, 0) = 2'], 'pread64'),
    ('readv.udi', ['readv(7, [{iov_base="a", iov_len=1}], 1) = 1'], 'readv'),
    ('preadv.udi', ['preadv(7, [{iov_base="a", iov_len=1}], 1, 0) = 1'], 'preadv'),
    ('lib.so', ['sendfile(9, 7, NULL, 4096) = 4096'], 'sendfile'),
    ('copied.png', ['copy_file_range(7, NULL, 9, NULL, 100, 0) = 100'], 'copy_file_range'),
    ('spliced.wav', ['splice(7, NULL, 9, NULL, 100, 0) = 100'], 'splice'),
    ('mapped.ttf', ['mmap(NULL, 4096, PROT_READ, MAP_PRIVATE, 7, 0) = 0x7f0000000000'], 'mmap'),
    ('dup.xml', ['dup(7) = 8', 'read(8, "x", 1) = 1', 'close(8) = 0'], 'read'),
]
lines = ['1 openat(AT_FDCWD, "%s", O_RDONLY|O_PATH|O_DIRECTORY) = 3' % title]
for name, body, _ in ways:
    lines.append('1 openat2(3, "%s", {flags=O_RDONLY|O_NONBLOCK, resolve=RESOLVE_BENEATH}, 24) = 7' % name)
    lines += ['1 ' + b for b in body]
    lines.append('1 close(7) = 0')
# Looked at, never read; and a file written by a copy into it.
lines += ['1 openat2(3, "seen.txt", {flags=O_RDONLY|O_NONBLOCK, resolve=RESOLVE_BENEATH}, 24) = 7',
          '1 fstat(7, {st_mode=S_IFREG|0644, st_size=3, ...}) = 0', '1 close(7) = 0',
          '1 openat2(3, "target.bin", {flags=O_WRONLY|O_CREAT, resolve=RESOLVE_BENEATH}, 24) = 7',
          '1 sendfile(7, 11, NULL, 10) = 10', '1 close(7) = 0']


def files_read(lines, title=title):
    """The output of filecalls.py --read on a log of `lines`, and the files
    it lists, each with its line."""
    with tempfile.NamedTemporaryFile('w', suffix='.log', delete=False) as log:
        log.write('\n'.join(lines) + '\n')
    try:
        out = subprocess.run([sys.executable, script, log.name, title, '--read'], capture_output=True, text=True,
                             check=True).stdout
    finally:
        os.unlink(log.name)
    return out, {line.split()[1]: line for line in out.splitlines()[:-1]}  # the last line: the totals


out, listed = files_read(lines)
faults = []
for name, _, kind in ways:
    if name not in listed:
        faults.append('%s (read by %s) is not counted as read' % (name, kind))
    elif ' %s 1' % kind not in listed[name]:
        faults.append('%s: its %s is not counted: %s' % (name, kind, listed[name]))
for name in ('seen.txt', 'target.bin'):
    if name in listed:
        faults.append('%s is listed as read, but nothing read it: %s' % (name, listed[name]))
if not out.rstrip().endswith('%d files, %d calls, %.2f a file' % (len(ways), 3 * len(ways) + 2, (3 * len(ways) + 2) / len(ways))):
    faults.append('the totals are wrong: ' + out.splitlines()[-1])
print(out)

# One way a run reaches Book/Pages/page.lua a row, as descriptor 7; then it
# is read once and closed. "walk" lines: the door's step-by-step walk, each
# folder on the way opened beneath the one before.
walk = 'O_RDONLY|O_NOFOLLOW|O_CLOEXEC|O_DIRECTORY|O_PATH'
page = 'Book/Pages/page.lua'
reaches = [
    ('openat2 beneath the title folder', ['openat2(3, "%s", {flags=O_RDONLY, resolve=RESOLVE_BENEATH}, 24) = 7' % page]),
    ('the walk', ['openat2(3, "%s", {flags=O_RDONLY, resolve=RESOLVE_BENEATH}, 24) = -1 ENOSYS '
                  '(Function not implemented) (INJECTED)' % page,
                  'openat(3, "Book", %s) = 4' % walk, 'openat(4, "Pages", %s) = 5' % walk,
                  'openat(5, "page.lua", O_RDONLY|O_NOFOLLOW|O_CLOEXEC) = 7', 'close(5) = 0', 'close(4) = 0']),
    ('the walk, a folder reopened as itself', ['openat(3, "Book", %s) = 4' % walk,
                                               'openat(4, ".", O_RDONLY|O_DIRECTORY|O_PATH) = 5', 'close(4) = 0',
                                               'openat(5, "Pages/page.lua", O_RDONLY) = 7']),
    ('beneath a copy of a folder', ['openat(3, "Book", %s) = 4' % walk, 'dup(4) = 5', 'close(4) = 0',
                                    'fcntl(5, F_DUPFD_CLOEXEC, 0) = 6', 'openat(6, "Pages/page.lua", O_RDONLY) = 7']),
    ('a reopen through /proc/self/fd', ['openat2(3, "%s", {flags=O_PATH, resolve=RESOLVE_BENEATH}, 24) = 5' % page,
                                        'openat(AT_FDCWD, "/proc/self/fd/5", O_RDONLY|O_CLOEXEC) = 7',
                                        'close(5) = 0']),
    ('beneath a folder reopened through /proc/self/fd', ['openat(3, "Book", %s) = 4' % walk,
                                                         'open("/proc/self/fd/4/Pages", O_PATH) = 5',
                                                         'openat(5, "page.lua", O_RDONLY) = 7']),
    ('the working folder the title folder', ['fchdir(3) = 0', 'openat(AT_FDCWD, "%s", O_RDONLY) = 7' % page]),
    ('the working folder a folder of it', ['chdir("%s/Book") = 0' % title, 'open("Pages/page.lua", O_RDONLY) = 7']),
    ('its whole path', ['openat(AT_FDCWD, "%s/%s", O_RDONLY) = 7' % (title, page)]),
]
held = '1 openat(AT_FDCWD, "%s", O_RDONLY|O_PATH|O_DIRECTORY) = 3' % title
for how, reach in reaches:
    _, got = files_read([held] + ['1 ' + r for r in reach] + ['1 read(7, "x", 1) = 1', '1 close(7) = 0'])
    if list(got) != [page] or ' read 1' not in got[page]:
        faults.append('%s: %s is not counted as read once: %s' % (how, page, list(got.values())))
# A folder's descriptor closed, its number given to a file outside: that
# file is not the title's.
_, got = files_read([held, '1 openat(3, "Book", %s) = 4' % walk, '1 close(4) = 0',
                     '1 openat(AT_FDCWD, "/etc/hostname", O_RDONLY) = 4', '1 openat(4, "x", O_RDONLY) = 7',
                     '1 read(4, "x", 1) = 1', '1 read(7, "x", 1) = 1'])
if got:
    faults.append('a number closed and reused outside the title still counts: %s' % list(got.values()))
# A link beneath the title folder to a file beside it: opened through the
# link by openat2, or on the walk by the link's text, whose last step the
# door looks at without following it. The file read is the one the link
# leads to; the look at the link is the link's own, and reads nothing.
with tempfile.TemporaryDirectory() as linked:
    os.mkdir(os.path.join(linked, 'Fonts'))
    open(os.path.join(linked, 'Fonts', 'Real.ttf'), 'w').close()
    os.symlink('Real.ttf', os.path.join(linked, 'Fonts', 'Link.ttf'))
    hold = '1 openat(AT_FDCWD, "%s", O_RDONLY|O_PATH|O_DIRECTORY) = 3' % linked
    for how, reach in [
            ('openat2 through the link', ['openat2(3, "Fonts/Link.ttf", {flags=O_RDONLY, resolve=RESOLVE_BENEATH}, 24) = 7']),
            ('the walk by the link\'s text', ['openat(3, "Fonts", %s) = 4' % walk,
                                              'openat(4, "Link.ttf", O_RDONLY|O_NOFOLLOW|O_PATH) = 5',
                                              'newfstatat(5, "", {st_mode=S_IFLNK|0777, ...}, AT_EMPTY_PATH) = 0',
                                              'close(5) = 0', 'readlinkat(4, "Link.ttf", "Real.ttf", 4096) = 8',
                                              'openat(4, "Real.ttf", O_RDONLY|O_NOFOLLOW) = 7'])]:
        _, got = files_read([hold] + ['1 ' + r for r in reach] + ['1 read(7, "x", 1) = 1', '1 close(7) = 0'], linked)
        if list(got) != ['Fonts/Real.ttf'] or ' read 1' not in got['Fonts/Real.ttf']:
            faults.append('%s: Fonts/Real.ttf is not counted as read once: %s' % (how, list(got.values())))
print('\n'.join(faults) or 'every way of reading and of reaching a file counted')
sys.exit(1 if faults else 0)
