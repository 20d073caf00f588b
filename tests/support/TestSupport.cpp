/*
 * Gives the test binaries their common ground: temporary folders, file and picture reading,
 * started programs, a sandboxed host session, and ways to make the system fail on purpose. The
 * harsher helpers build on each other: inChild forks and pipes an answer back, so changes that
 * cannot be undone, such as dropped capabilities, a hidden /proc or a seccomp filter, end with the
 * child. An empty answer means that all held, and helpers join non-empty ones into one report.
 */
#include "support/SessionJournal.h"
#include "support/TestSupport.h"
#include "support/OpeningWays.h"

#include "deviceplatform/Door.h"
#include "deviceplatform/HostSession.h"

#include <filesystem>
#include <fcntl.h>
#include <ftw.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace sbtest {

namespace {
// A result other than 0 stops the nftw walk, so the first entry that cannot be removed ends the
// clean-up.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp writes the folder's real name over the X's in place, so the template must be a
  // writable string. An empty TMPDIR counts as unset.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/sbtest-XXXXXX";
  if (!::mkdtemp(&tmpl[0])) throw std::runtime_error("mkdtemp failed");
  mPath = tmpl + "/";
}

// FTW_DEPTH gives a folder's content before the folder, which remove needs empty; FTW_PHYS removes
// links themselves instead of walking into what they point to.
TempDir::~TempDir() { ::nftw(mPath.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int count(const std::string& text, const std::string& part) {
  if (part.empty()) return 0;
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

bool writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  return bool(out);
}

std::string sourceDir() {
  const char* d = std::getenv("SB_SOURCE_DIR");
  return d ? d : ".";
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool readPng(const std::string& path, Image& out) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set between the two read calls, this makes libpng convert any PNG to four bytes a pixel, and
  // PNG_IMAGE_SIZE depends on it. A 2 by 3 picture takes 24 bytes.
  image.format = PNG_FORMAT_RGBA;
  out.width = (int)image.width;
  out.height = (int)image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

int spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err,
            const std::vector<std::string>& extraEnv) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The pointers borrow the strings of `args`, which must stay unchanged until the spawn. The
  // first argument names the program, looked up along PATH when it has no slash.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The extra variables replace inherited ones of the same name.
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // The name keeps its '=', so an extra "HOME=/x" replaces "HOME=/root" but not "HOMEPAGE=1". A
    // bare "DISPLAY" matches once '=' is added to it, and the loop further down does not add it
    // back.
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extraEnv)
      replaced = replaced || x.compare(0, name.size(), name) == 0 || x + "=" == name;
    if (!replaced) envStore.push_back(entry);
  }
  for (const std::string& e : extraEnv)
    if (e.find('=') != std::string::npos) envStore.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  return rc == 0 ? pid : -1;
}

bool installDefaultFont(const std::string& titleDir, const std::string& ttf) {
  std::error_code ec;
  std::filesystem::create_directories(titleDir + "Data/Fonts", ec);
  return std::filesystem::copy_file(ttf, titleDir + "Data/Fonts/ZqAndaleSans.ttf",
                                    std::filesystem::copy_options::overwrite_existing, ec) &&
         !ec;
}

bool copyTitleFolder(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An existing `to`, or one that cannot be looked at, is refused before anything is made, so the
  // clean-up at the end cannot delete a folder that was there before.
  if (fs::exists(to, ec) || ec) return false;
  fs::create_directories(to, ec);  // (answers false for a path ending in '/', made or not)
  if (ec) return false;
  // Each entry's path below `from`, by its text (fs::relative would follow links).
  const std::size_t below = from.size() + (from.empty() || from.back() != '/' ? 1 : 0);
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // For `from` "/a/t", `below` is 4 + 1 = 5, and "/a/t/Data/x" becomes "Data/x" under `to`;
    // "/a/t/" has 5 characters already and adds nothing.
    const fs::path target = fs::path(to) / it->path().string().substr(below);
    // Links are asked about first, because is_directory follows a link and would turn one to a
    // folder into a real folder.
    if (it->is_symlink(ec)) {
      fs::copy_symlink(it->path(), target, ec);
    } else if (it->is_directory(ec)) {
      fs::create_directory(target, ec);
    } else if (it->path().extension() == ".so") {
      // A hard link shares its content with the original, so a test must not write into a copied
      // library. When the link fails, the copy below sets `ec` anew.
      fs::create_hard_link(it->path(), target, ec);
      if (ec) fs::copy_file(it->path(), target, ec);
    } else {
      fs::copy_file(it->path(), target, ec);
    }
    // Leaves before the loop's increment, which would overwrite the error and let a partial copy
    // pass as whole.
    if (ec) break;
  }
  if (!ec) return true;
  fs::remove_all(to, ec);
  return false;
}

int waitExit(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string withoutTime(const std::string& line) {
  if (line.empty() || line[0] != '@') return line;
  std::size_t space = line.find(' ');
  // "@1.000250 play a" gives "play a"; a line with no space is returned whole.
  return space == std::string::npos ? line : line.substr(space + 1);
}

void startJournal() {
  host::Session::get().keepJournal(true);
  host::Session::get().clearJournal();
}

std::vector<std::string> journalWithoutTimes() {
  std::vector<std::string> lines = host::Session::get().journal();
  for (std::string& line : lines) line = withoutTime(line);
  return lines;
}

// The three folders are members, so they exist before this body hands their paths to the session,
// and they are removed with the sandbox. Keep it alive while the session uses them.
HostSandbox::HostSandbox() {
  host::Session& s = host::Session::get();
  s.setTitlePath(title.path());
  s.setDataRoot(data.path());
  s.setBasePath(device.path());
  s.setPlayerId(7);
  s.setPackageId("TestPackage");
  s.useVirtualClock(true);
}

void checkCorpus(const std::string& target, const Seeds& seeds) {
  const std::string folder = sourceDir() + "/tests/fuzz/" + target + "/corpus/";
  const bool write = env("SB_WRITE_CORPUS") == "1";
  for (const auto& [name, bytes] : seeds) {
    if (write && !writeFile(folder + name, bytes)) ADD_FAILURE() << folder + name << " could not be written";
    // Compared even after a write, so the bytes on disk are what counts. A missing file reads as
    // empty and fails against any seed that has bytes.
    EXPECT_EQ(readFile(folder + name), bytes) << target << "/" << name << " is stale: rerun with SB_WRITE_CORPUS=1";
  }
}

namespace {
// Drops the superuser's overrides of file modes (reading, searching and
// writing what a mode refuses), so a mode of 000 refuses as it refuses a
// player. False where they cannot be dropped.
bool dropModeOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  // Version 3 of the call spreads the capabilities over two 32-bit words: cap / 32 picks the word
  // and cap % 32 the bit. Clearing effective bits needs no privilege, so this also works for an
  // ordinary user.
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) data[cap / 32].effective &= ~(1u << (cap % 32));
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

std::string inChild(const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  // Text still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(out[0]);
    const std::string said = body();
    for (std::size_t put = 0; put < said.size();) {
      const ssize_t n = ::write(out[1], said.data() + put, said.size() - put);
      if (n <= 0) break;
      put += (std::size_t)n;
    }
    ::_exit(0);
  }
  ::close(out[1]);
  // Reading goes on until the child's end of the pipe closes, and only then is the child waited
  // for, so a long answer cannot leave both waiting on each other.
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    said.append(buf, (std::size_t)n);
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += " (the child ended abnormally)";
  return said;
}

std::string inEachWayOfOpening(const std::function<std::string(const std::string& way)>& body) {
  std::string failed;
  // Starts with a control character so that it is not mistaken for a failure text of `body`.
  constexpr char kNotHere[] = "\x01not here";
  for (const char* way : {"the kernel's rule", "the walk", "the walk without /proc"}) {
    const bool kernel = way == std::string("the kernel's rule");
    if (kernel && !host::door::kernelRule()) continue;
    const std::string said = inChild([&]() -> std::string {
      // Reported as a failure, not a skip: with the overrides in force, checks on refused modes
      // would mean nothing.
      if (!dropModeOverrides()) return "the mode overrides cannot be dropped";
      if (way == std::string("the walk without /proc") && !sbtest::hideProc()) return kNotHere;
      host::door::useKernelRule(kernel);
      return body(way);
    });
    if (said == kNotHere) {
      skipWay(way + 4);  // "the " said by the skip
      continue;
    }
    if (!said.empty()) failed += std::string(way) + ": " + said + "\n";
  }
  return failed;
}

bool failLinks(int error) {
#if defined(__x86_64__)
  constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
  constexpr unsigned kArch = 0;
  return false;
#endif
  // The low 16 bits of a seccomp answer carry the errno, so the call returns -1 with `error` and
  // is not carried out.
  const unsigned answer = SECCOMP_RET_ERRNO | ((unsigned)error & SECCOMP_RET_DATA);
  // Jump counts are instructions to pass over. A foreign architecture is allowed at once, as its
  // call numbers differ. A match on link passes over two, a match on linkat one, and both land on
  // the last line, the error; other calls fall through to the allow before it. An instruction
  // added between them means new counts.
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_link
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 2, 0),
#else
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 2, 0),
#endif
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, answer),
  };
  sock_fprog program{(unsigned short)filter.size(), filter.data()};
  // Without this flag the kernel refuses a filter from an unprivileged process. The filter passes
  // on to children forked later.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

namespace {
// A child's status once it stopped or ended (waited through interruptions).
int waitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}
}  // namespace

// Each round prepares afresh, forks a child that stops itself, then resumes it from one system
// call stop to the next and kills it at the n-th entry. Rounds end with the first child that
// finishes sooner, so `work` must end by itself and make about the same calls each time. Just the
// child's own thread is traced: calls of threads or processes it starts are not counted.
std::string killAtEachSystemCall(const std::function<void()>& prepare, const std::function<void()>& work,
                                 const std::function<std::string(int n)>& after, int& kills) {
  constexpr int kNotTraced = 201;
  std::string failed;
  kills = 0;
  for (int n = 1;; ++n) {
    prepare();
    const pid_t pid = ::fork();
    if (pid < 0) return failed + "no child could be started\n";
    if (pid == 0) {
      if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kNotTraced);
      ::raise(SIGSTOP);  // the calls are counted from here
      work();
      ::_exit(0);  // no exit handlers: the child's end is its work's
    }
    int status = waitStatus(pid);
    // A child that may not be traced exits with kNotTraced instead of stopping, and `kills` stays
    // 0 when that is the first round.
    if (status < 0 || !WIFSTOPPED(status)) return failed;  // not traced: nothing checked
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, (void*)(long)(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int entered = 0, signal = 0;
    bool entering = true, killed = false;
    for (;;) {
      if (::ptrace(PTRACE_SYSCALL, pid, nullptr, (void*)(long)signal) != 0) break;
      signal = 0;
      status = waitStatus(pid);
      if (status < 0 || !WIFSTOPPED(status)) break;
      // PTRACE_O_TRACESYSGOOD adds 0x80 to the stop signal of system calls, which tells them from
      // real signals.
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        // Other signals are handed on at the next resume, so the child meets them as it would
        // untraced; SIGSTOP and SIGTRAP are dropped.
        if (WSTOPSIG(status) != SIGSTOP && WSTOPSIG(status) != SIGTRAP) signal = WSTOPSIG(status);
        continue;
      }
      // An entry or an exit: asked of the kernel, else taken in turn.
      struct __ptrace_syscall_info info;
      // Where the kernel lacks this request, `entering` keeps its own alternation: it starts true
      // and flips at each system call stop.
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, (void*)sizeof info, &info) > 0)
        entering = info.op == PTRACE_SYSCALL_INFO_ENTRY;
      const bool entry = entering;
      entering = !entering;
      // Exits are not counted. With n = 3 the child has finished two calls and is killed on its
      // way into the third.
      if (entry && ++entered == n) {
        ::kill(pid, SIGKILL);
        // Waits for the killed child to be gone, so `after` looks at files that it can no longer
        // change.
        status = waitStatus(pid);
        killed = true;
        break;
      }
    }
    if (!killed) {
      // The last child ran `work` to its end, so anything but exit status 0 is a failure of `work`
      // itself.
      if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failed += "the child that was not killed did not end well\n";
      return failed;
    }
    ++kills;
    const std::string wrong = after(n);
    if (!wrong.empty()) failed += "killed at call " + std::to_string(n) + ": " + wrong + "\n";
  }
}

void expectEachKillHoldsHoweverLinksFail(const std::function<void()>& prepare, const std::function<void()>& work,
                                         const std::function<std::string(int n)>& after) {
  constexpr char kCannot[] = "\x01";
  for (const int failure : {0, EPERM, EXDEV}) {
    SCOPED_TRACE(failure ? std::strerror(failure) : "links work");
    // The whole round in a child whose links fail (the children killed
    // inherit the filter): its kills, a line, then what went wrong.
    const std::string said = inChild([&]() -> std::string {
      if (failure && !failLinks(failure)) return kCannot;
      int kills = 0;
      const std::string failed = killAtEachSystemCall(prepare, work, after, kills);
      // The answer is the one thing that comes back from the child, so the count travels as its
      // first line: "42\n" means 42 kills and nothing wrong.
      return std::to_string(kills) + "\n" + failed;
    });
    if (said == kCannot) GTEST_SKIP() << "this system does not let a test make its links fail";
    const std::size_t line = said.find('\n');
    // An answer without a line break, such as "no pipe", gives -1. That is not taken for the skip
    // at 0 and fails the checks below with its text shown.
    const int kills = line == std::string::npos ? -1 : std::atoi(said.substr(0, line).c_str());
    if (kills == 0) GTEST_SKIP() << "this system does not let a test trace its child";
    testing::Test::RecordProperty(failure ? std::string("kills ") + std::strerror(failure) : std::string("kills"), kills);
    EXPECT_GT(kills, 10) << said;
    EXPECT_EQ(line == std::string::npos ? said : said.substr(line + 1), "");
  }
}

std::string oneCopyKept(const std::string& folder, const std::string& name, const std::string& kept) {
  int copies = 0, others = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string at = e.path().filename().string();
    // rfind from position 0 is a prefix test. A set-aside file whose content differs from `kept`
    // counts among the others, so it is reported too.
    if (at.rfind(name + ".refused", 0) == 0 && readFile(e.path().string()) == kept) ++copies;
    else if (at != name) ++others;
  }
  if (copies == 1 && others == 0) return "";
  // Ends in "; " so that a caller can append further findings.
  return std::to_string(copies) + " copies kept, " + std::to_string(others) + " other files left; ";
}

}  // namespace sbtest
