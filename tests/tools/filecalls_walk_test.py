#!/usr/bin/env python3
"""scripts/filecalls.py on two straced runs of the demo book, the same input
in each: one where the kernel opens a title's file beneath the title folder
in one openat2, one where openat2 answers ENOSYS (strace injects it, as a
kernel without the call, or valgrind, answers) and the door walks each name
a step at a time. Both runs read the same files, each with the same reads,
and filecalls.py must count them so.

  filecalls_walk_test.py FILECALLS STRACE SBRUNNER LAUNCHER_LIB TITLE_DIR DEVICE_DIR"""
import os
import re
import subprocess
import sys
import tempfile

if len(sys.argv) != 7:
    sys.exit(__doc__)
filecalls, runner, launcher, title, device = (os.path.abspath(a) for a in sys.argv[1:2] + sys.argv[3:])
strace = sys.argv[2]
# The calls that bring a file's bytes into the run (filecalls.py's).
reads = ('read', 'readv', 'pread64', 'preadv', 'preadv2', 'sendfile', 'sendfile64', 'splice', 'copy_file_range',
         'mmap', 'mmap2')
# The map's run: Meadow1's next arrow tapped, then Meadow2's.
script = '80 touch-down 456 248\n82 touch-up 456 248\n120 touch-down 456 248\n122 touch-up 456 248\n'
ways = {'openat2': [], 'the walk': ['-e', 'inject=openat2:error=ENOSYS']}
# An openat2 the kernel carried out (whole, or resumed after another thread's call).
opened = re.compile(r'openat2(\(| resumed>).* = \d+')


def files_read(out):
    """filecalls.py --read's lines: each file read, with its reading calls by kind."""
    files = {}
    for line in out.splitlines()[:-1]:  # the last line: the totals
        _, name, kinds = line.split(None, 2)
        files[name] = {k: int(n) for k, n in (kind.rsplit(' ', 1) for kind in kinds.split(', ')) if k in reads}
    return files


faults = []
with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, 'input.txt'), 'w') as f:
        f.write(script)
    # Under strace the leak checker cannot stop the run's threads: it is off.
    asan = os.environ.get('ASAN_OPTIONS', '')
    env = dict(os.environ, ASAN_OPTIONS=(asan + ':' if asan else '') + 'detect_leaks=0', LP_NUM_THREADS='0')
    runs = {}
    for way, inject in ways.items():
        tag = way.replace(' ', '-')
        log = os.path.join(work, tag + '.log')
        command = ([strace, '-f', '-e', 'trace=%file,%desc'] + inject + ['-o', log, runner, '--headless',
                   '--library', launcher, '--title', title + '/', '--base', device + '/',
                   '--data', os.path.join(work, 'players-' + tag), '--input', os.path.join(work, 'input.txt'),
                   '--frames', '400'])
        out = open(os.path.join(work, tag + '.out'), 'w')
        runs[way] = (subprocess.Popen(command, cwd=work, env=env, stdout=out, stderr=subprocess.STDOUT), log, out)
    counted = {}
    for way, (run, log, out) in runs.items():
        status = run.wait(timeout=600)
        out.close()
        if status != 0:
            with open(out.name, errors='replace') as said:
                faults.append('the run by %s ended with status %d: %s' % (way, status, said.read()[-3000:]))
            continue
        with open(log, errors='replace') as f:
            calls = f.read()
        if way == 'the walk' and ('(INJECTED)' not in calls or opened.search(calls)):
            faults.append('the door did not walk: openat2 was not refused, or opened a file')
        if way == 'openat2' and not opened.search(calls):
            faults.append('the door opened nothing by openat2: both runs walked')
        counted[way] = files_read(subprocess.run([sys.executable, filecalls, log, title, '--read'], cwd=work,
                                                 capture_output=True, text=True, check=True).stdout)
    if len(counted) == 2:
        kernel, walk = counted['openat2'], counted['the walk']
        for name in sorted(set(kernel) | set(walk)):
            if kernel.get(name) != walk.get(name):
                faults.append('%s: read %s with openat2, %s on the walk' % (name, kernel.get(name), walk.get(name)))
        # A run that read little would prove little: the book's scripts lie
        # three folders beneath the title folder.
        if not any(name.count('/') >= 3 and name.endswith('.lua') for name in kernel):
            faults.append('no script of the book counted as read: %s' % sorted(kernel))
        print('%d files read with openat2, %d on the walk' % (len(kernel), len(walk)))
print('\n'.join(faults) or 'the same files read, each by the same calls, on both walks')
sys.exit(1 if faults else 0)
