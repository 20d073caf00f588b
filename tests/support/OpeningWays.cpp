/*
 * Runs a test's check with the door set to one way of opening names. The kernel's rule and the
 * plain walk run in this process by flipping the door's switch; the walk without /proc needs a
 * forked child, as a hidden /proc is not brought back. The child's answer returns through a pipe
 * and its exit status tells whether the way could be had.
 */
#include "support/OpeningWays.h"

#include "deviceplatform/Door.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace sbtest {

const char* wayName(OpeningWay way) {
  switch (way) {
    case OpeningWay::KernelRule: return "kernel's rule";
    case OpeningWay::Walk: return "walk";
    case OpeningWay::WalkWithoutProc: return "walk without /proc";
  }
  return "?";
}

namespace {

// An exit status kept for "this way cannot be had", apart from 0 for an answer given and 1 for a
// failed write.
constexpr int kNoSuchWay = 200;

// The check in a child process with /proc hidden; its answer comes back
// through a pipe.
std::string withoutProc(const std::function<std::string()>& check, bool& ran) {
  int answer[2];
  if (::pipe(answer) != 0) return "no pipe for the child's answer";
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(answer[0]);
    ::close(answer[1]);
    return "no child process";
  }
  if (pid == 0) {
    ::close(answer[0]);
    if (!hideProc()) ::_exit(kNoSuchWay);
    host::door::useKernelRule(false);
    const std::string said = check();
    for (std::size_t done = 0; done < said.size();) {
      const ssize_t n = ::write(answer[1], said.data() + done, said.size() - done);
      if (n <= 0) ::_exit(1);
      done += (std::size_t)n;
    }
    ::_exit(0);
  }
  ::close(answer[1]);
  // The pipe is read to its end before the child is waited for: an answer larger than the pipe
  // holds would otherwise block the child's write for good.
  std::string said;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(answer[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buf, (std::size_t)n);
  }
  ::close(answer[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoSuchWay) {
    ran = false;
    skipWay(wayName(OpeningWay::WalkWithoutProc));
    return "";
  }
  ran = true;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += "\n(the child ended abnormally)";
  return said;
}

}  // namespace

bool hideProc() {
  if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  // Mounts are made private first, or the tmpfs could spread back to the parent namespace and hide
  // its /proc too.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) return false;
  return ::access("/proc/self/fd", F_OK) != 0;
}

void skipWay(const char* way) {
  // The ways that ran are judged as ever; the test is marked skipped, so a
  // way this system cannot give is seen as not checked, not as passed.
  [way] { GTEST_SKIP() << "the " << way << " cannot be had on this system: not checked that way"; }();
}

std::string inOpeningWay(OpeningWay way, const std::function<std::string()>& check, bool& ran) {
  ran = false;
  if (way == OpeningWay::WalkWithoutProc) return withoutProc(check, ran);
  host::door::useKernelRule(way == OpeningWay::KernelRule);
  if (way == OpeningWay::KernelRule && !host::door::kernelRule()) return "";
  ran = true;
  std::string said = check();
  // The switch outlives this call, so the kernel's rule is put back for whatever runs next.
  host::door::useKernelRule(true);
  return said;
}

}  // namespace sbtest
