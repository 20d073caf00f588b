#!/usr/bin/env python3
"""scripts/filecalls.py against a made-up strace log: every way a title's
file has its bytes read counts it as read, each call named for the file it
reads, and a file only looked at is not listed by --read."""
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
with tempfile.NamedTemporaryFile('w', suffix='.log', delete=False) as log:
    log.write('\n'.join(lines) + '\n')
try:
    out = subprocess.run([sys.executable, script, log.name, title, '--read'], capture_output=True, text=True,
                         check=True).stdout
finally:
    os.unlink(log.name)
listed = {line.split()[1]: line for line in out.splitlines() if line[:3].strip().isdigit()}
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
print('\n'.join(faults) or 'every way of reading counted')
sys.exit(1 if faults else 0)
