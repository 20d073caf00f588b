// The runner loads the library the door opened, from the very bytes it
// checked: a file put at its name after the open is not what runs, the
// bytes it loads are sealed before they are checked, and where /proc is
// hidden the copy on disk it loads is gone again once loaded, also when the
// runner is killed while loading it.
#include "LibraryImage.h"
#include "LoadLibrary.h"

#include "deviceplatform/Door.h"
#include "support/OpeningWays.h"
#include "support/TestSupport.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Load = std::function<void*(int, long long, const std::string&, std::string&)>;

// The size the door's open of `name` in `folder` found.
long long sizeOf(const std::string& folder, const char* name) {
  long long size = -1;
  const int fd = host::door::openInFolder(folder, name, nullptr, &size);
  if (fd >= 0) ::close(fd);
  return size;
}

// Build `build` of the probe with `tail` after its bytes (the loader never
// reads past its loaded ranges, and the runner's copy holds none of it):
// each test's tail is of a length of its own, so no test loads the library
// a test loaded before.
std::string probeBytes(int build, const std::string& tail) {
  return sbtest::readFile(sbtest::env(build == 1 ? "SB_LOAD_PROBE_1" : "SB_LOAD_PROBE_2")) + tail;
}

int answerOf(void* handle) {
  auto answer = handle ? reinterpret_cast<int (*)()>(::dlsym(handle, "sbLoadProbe")) : nullptr;
  return answer ? answer() : -1;
}

// Opens build 1 of the probe as "probe.so" in its own folder, then puts
// build 2 at that name; `load` gets the descriptor. What the loaded library
// answers.
int answerOfLoaded(const Load& load, const std::string& tail, std::string& error) {
  sbtest::TempDir dir;
  sbtest::writeFile(dir.file("probe.so"), probeBytes(1, tail));
  sbtest::writeFile(dir.file("other.so"), probeBytes(2, tail));
  host::door::Why why;
  long long size = 0;
  const int fd = host::door::openInFolder(dir.path(), "probe.so", &why, &size);
  EXPECT_GE(fd, 0) << why.words();
  if (fd < 0) return -1;
  fs::rename(dir.file("other.so"), dir.file("probe.so"));
  return answerOf(load(fd, size, "probe", error));
}

TEST(RunnerLoadLibrary, TheFileOpenedIsTheOneLoadedEitherWay) {
  std::string error;
  const Load either = [](int fd, long long size, const std::string& name, std::string& e) {
    return runner::loadOpenedLibrary(fd, size, name, e);
  };
  ASSERT_EQ(answerOfLoaded(either, "either way", error), 1) << error;
  // Through a file when asked (a profiler reading symbols from it): the same
  // bytes, mapped from a file of their own.
  const Load throughFile = [](int fd, long long size, const std::string& name, std::string& e) {
    return runner::loadOpenedLibrary(fd, size, name, e, true);
  };
  ASSERT_EQ(answerOfLoaded(throughFile, "through a file", error), 1) << error;

  // From memory, where the system shows a descriptor as a file.
  sbtest::TempDir probe;
  sbtest::writeFile(probe.file("x"), "x");
  const int fd = host::door::openInFolder(probe.path(), "x", nullptr);
  ASSERT_GE(fd, 0);
  const bool shown = runner::descriptorShownAsFile(fd);
  ::close(fd);
  if (shown) {
    ASSERT_EQ(answerOfLoaded(runner::loadFromMemory, "from memory", error), 1) << error;
  }

  // Through a private copy, which is removed once loaded.
  sbtest::TempDir temp;
  const Load byCopy = [&temp](int fd, long long size, const std::string& name, std::string& e) {
    return runner::loadByCopy(fd, size, name, temp.path(), e);
  };
  ASSERT_EQ(answerOfLoaded(byCopy, "by a copy", error), 1) << error;
  EXPECT_TRUE(fs::is_empty(temp.path())) << "the copy and its folder are gone";
}

// The bytes loaded are sealed in memory before the check reads them: they
// cannot be written, grown or cut afterwards, and what the file opened
// becomes afterwards does not reach them. The whole file is copied when
// asked; else what the loader reads (the headers at its start), the rest of
// its length zeros (the bytes after the library: its end is no loaded range).
TEST(RunnerLoadLibrary, TheBytesLoadedAreSealedBeforeTheyAreChecked) {
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "the whole file" : "what the loader reads");
    sbtest::TempDir dir;
    const std::string bytes = probeBytes(1, "sealed");
    sbtest::writeFile(dir.file("probe.so"), bytes);
    long long size = 0;
    const int fd = host::door::openInFolder(dir.path(), "probe.so", nullptr, &size);
    ASSERT_GE(fd, 0);
    std::string error;
    const int sealed = runner::sealedCopyOf(fd, size, error, whole);
    ASSERT_GE(sealed, 0) << error;
    sbtest::writeFile(dir.file("probe.so"), std::string(bytes.size(), 'x'));

    EXPECT_EQ(::pwrite(sealed, "x", 1, 0), -1);
    EXPECT_EQ(::ftruncate(sealed, 10), -1);
    EXPECT_EQ(::ftruncate(sealed, (off_t)bytes.size() + 4096), -1);
    EXPECT_EQ(::fcntl(sealed, F_ADD_SEALS, 0), -1) << "no seal can be taken away or added";
    EXPECT_EQ(::mmap(nullptr, bytes.size(), PROT_READ | PROT_WRITE, MAP_SHARED, sealed, 0), MAP_FAILED);
    std::string inside(bytes.size() + 1, '\0');
    EXPECT_EQ(::pread(sealed, &inside[0], inside.size(), 0), (ssize_t)bytes.size());
    inside.resize(bytes.size());
    if (whole) {
      EXPECT_TRUE(inside == bytes) << "the bytes of the file when it was read";
    } else {
      EXPECT_TRUE(inside.compare(0, 4096, bytes, 0, 4096) == 0) << "its headers as the file had them";
      EXPECT_EQ(inside.substr(inside.size() - 6), std::string(6, '\0')) << "bytes no loader reads are not held";
    }
    ::close(sealed);
  }
}

// A library's copy holds the pages the loader reads, not its length: bytes
// the loader never maps (debugging sections, here 16 MiB after the library)
// take no memory, and the library loads from the copy. The memory the
// copies hold is told whole, mapped or not.
TEST(RunnerLoadLibrary, ALibrarysCopyHoldsOnlyWhatTheLoaderReads) {
  sbtest::TempDir dir;
  static std::size_t run = 0;  // a library of its own each time this test runs
  const std::string tail((16u << 20) + ++run, 'x');
  sbtest::writeFile(dir.file("probe.so"), probeBytes(1, tail));
  const std::uint64_t before = runner::libraryCopiesHeld();
  std::string error;
  const long long size = sizeOf(dir.path(), "probe.so");
  void* handle = runner::loadOpenedLibrary(host::door::openInFolder(dir.path(), "probe.so", nullptr), size, "probe", error);
  ASSERT_EQ(answerOf(handle), 1) << error;
  const std::uint64_t held = runner::libraryCopiesHeld() - before;
  EXPECT_GT(held, 0u);
  EXPECT_LT(held, 2u << 20) << "the bytes after the library are held";

  const int whole = runner::sealedCopyOf(host::door::openInFolder(dir.path(), "probe.so", nullptr), size, error, true);
  ASSERT_GE(whole, 0) << error;
  struct stat st;
  ASSERT_EQ(::fstat(whole, &st), 0);
  EXPECT_GE((std::uint64_t)st.st_blocks * 512, tail.size()) << "a whole copy holds the whole file";
  ::close(whole);
}

// A file larger than a library can be (3 GiB, sparse) is refused by the
// size its open found, before a byte of it is copied: the refusal names
// that size, and no copy holds memory for it.
TEST(RunnerLoadLibrary, AFileLargerThanALibraryIsRefusedByItsSizeBeforeAnyCopy) {
  sbtest::TempDir dir;
  sbtest::writeFile(dir.file("huge.so"), probeBytes(1, ""));
  ASSERT_EQ(::truncate(dir.file("huge.so").c_str(), 3ll << 30), 0);
  const std::uint64_t before = runner::libraryCopiesHeld();
  for (const bool throughFile : {false, true}) {
    std::string error;
    long long size = 0;
    const int fd = host::door::openInFolder(dir.path(), "huge.so", nullptr, &size);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(runner::loadOpenedLibrary(fd, size, "huge", error, throughFile), nullptr);
    EXPECT_NE(error.find("cannot load huge: it is larger than a library can be (3221225472 bytes"), std::string::npos)
        << error;
  }
  EXPECT_EQ(runner::libraryCopiesHeld(), before);
}

// The same bytes started again are the library loaded before, as the loader
// takes the same file again; other bytes are another library.
TEST(RunnerLoadLibrary, TheSameBytesLoadedAgainAreTheLibraryLoadedBefore) {
  sbtest::TempDir dir;
  sbtest::writeFile(dir.file("a.so"), probeBytes(1, "again"));
  sbtest::writeFile(dir.file("b.so"), probeBytes(1, "again, other bytes"));
  std::vector<void*> handles;
  for (const char* name : {"a.so", "a.so", "b.so"}) {
    std::string error;
    handles.push_back(
        runner::loadOpenedLibrary(host::door::openInFolder(dir.path(), name, nullptr), sizeOf(dir.path(), name), name, error));
    ASSERT_NE(handles.back(), nullptr) << error;
  }
  EXPECT_EQ(handles[0], handles[1]);
  EXPECT_NE(handles[0], handles[2]);
}

// Where /proc is hidden, the library is loaded through its copy in the
// temporary folder ($TMPDIR), gone again once loaded.
TEST(RunnerLoadLibrary, WhereProcIsHiddenTheLibraryIsLoadedThroughACopyLeftNowhere) {
  sbtest::TempDir dir, temp;
  sbtest::writeFile(dir.file("probe.so"), probeBytes(1, "no /proc"));
  bool ran = false;
  const std::string failed = sbtest::inOpeningWay(
      sbtest::OpeningWay::WalkWithoutProc,
      [&]() -> std::string {
        ::setenv("TMPDIR", temp.path().c_str(), 1);
        long long size = 0;
        const int fd = host::door::openInFolder(dir.path(), "probe.so", nullptr, &size);
        if (fd < 0) return "not opened";
        std::string error;
        void* handle = runner::loadOpenedLibrary(fd, size, "probe", error);
        if (answerOf(handle) != 1) return "not loaded: " + error;
        if (!fs::is_empty(temp.path())) return "its copy is left in " + temp.path();
        return "";
      },
      ran);
  if (!ran) GTEST_SKIP() << "/proc cannot be hidden here";
  EXPECT_EQ(failed, "");
}

// A runner killed while the loader holds its copy (the probe kills its
// process from its constructor, inside dlopen) leaves no copy: its watcher
// removes the copy and its folder.
TEST(RunnerLoadLibrary, ARunnerKilledWhileLoadingItsCopyLeavesNoCopy) {
  sbtest::TempDir dir, temp;
  sbtest::writeFile(dir.file("probe.so"), probeBytes(1, "killed"));
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, temp.path().c_str(), IN_CREATE | IN_DELETE | IN_ONLYDIR), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("SB_LOAD_PROBE_KILL", "1", 1);
    std::string error;
    runner::loadByCopy(host::door::openInFolder(dir.path(), "probe.so", nullptr), sizeOf(dir.path(), "probe.so"), "probe",
                       temp.path(), error);
    ::_exit(3);  // not killed: the copy was not loaded
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  // Its folder was made, then removed.
  int made = 0, removed = 0;
  std::vector<char> events(64 * 1024);
  while (removed == 0) {
    pollfd p{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 30000), 1) << "the copy's folder is not removed";
    const ssize_t n = ::read(watch, events.data(), events.size());
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events.data() + at);
      if (e->mask & IN_ISDIR) (e->mask & IN_CREATE ? made : removed) += 1;
      at += (ssize_t)(sizeof(inotify_event) + e->len);
    }
  }
  ::close(watch);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(RunnerLoadLibrary, ACopyThatCannotBeMadeIsNamedAndNothingIsLoaded) {
  sbtest::TempDir dir;
  sbtest::writeFile(dir.file("probe.so"), probeBytes(1, "no folder for its copy"));
  long long size = 0;
  const int fd = host::door::openInFolder(dir.path(), "probe.so", nullptr, &size);
  ASSERT_GE(fd, 0);
  std::string error;
  EXPECT_EQ(runner::loadByCopy(fd, size, "probe", dir.file("no-such-folder"), error), nullptr);
  EXPECT_NE(error.find("cannot load probe: no private folder for its copy in " + dir.file("no-such-folder")),
            std::string::npos)
      << error;
}

// A library cut short or damaged in its headers is refused before the
// loader maps it (which faulted on it: a mapping past the file's end, a
// program header count of nonsense), named, and nothing is loaded; either
// way of loading. The library as built passes.
TEST(RunnerLoadLibrary, ALibraryCutShortOrDamagedInItsHeadersIsRefusedBeforeLoading) {
  const std::string whole = sbtest::readFile(sbtest::env("SB_LOAD_PROBE_1"));
  ASSERT_GT(whole.size(), 4096u);
  ElfW(Ehdr) h;
  std::memcpy(&h, whole.data(), sizeof h);
  // Where the first loaded range's size in the file lies, and where the
  // loaded bytes end (past them: what the loader never maps).
  std::size_t loadSize = 0, loadedEnd = 0;
  for (unsigned i = 0; i < h.e_phnum; ++i) {
    ElfW(Phdr) p;
    std::memcpy(&p, whole.data() + h.e_phoff + i * sizeof p, sizeof p);
    if (p.p_type != PT_LOAD) continue;
    if (!loadSize) loadSize = h.e_phoff + i * sizeof p + offsetof(ElfW(Phdr), p_filesz);
    loadedEnd = std::max<std::size_t>(loadedEnd, p.p_offset + p.p_filesz);
  }
  ASSERT_GT(loadSize, 0u);
  ASSERT_LE(loadedEnd, whole.size());
  auto flipped = [&](std::size_t at, unsigned char bits) {
    std::string b = whole;
    b[at] = (char)(b[at] ^ bits);
    return b;
  };
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"cut a byte short of its loaded bytes", whole.substr(0, loadedEnd - 1), "runs past the file's end"},
      {"cut in half", whole.substr(0, loadedEnd / 2), "runs past the file's end"},
      {"cut inside its header", whole.substr(0, 40), "shorter than an ELF header"},
      {"empty", "", "shorter than an ELF header"},
      {"not ELF", flipped(1, 0x20), "it is no ELF file"},
      {"program headers far out", flipped(offsetof(ElfW(Ehdr), e_phoff) + 5, 0x10), "run past the file's end"},
      {"a count of nonsense", flipped(offsetof(ElfW(Ehdr), e_phnum) + 1, 0x40), "program headers"},
      {"a loaded range grown", flipped(loadSize + 3, 0x08), "runs past the file's end"},
  };
  for (const bool byCopy : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (byCopy ? ", by a copy" : ", from memory"));
      sbtest::TempDir dir;
      ASSERT_TRUE(sbtest::writeFile(dir.file("probe.so"), c.bytes));
      long long size = 0;
      const int fd = host::door::openInFolder(dir.path(), "probe.so", nullptr, &size);
      ASSERT_GE(fd, 0);
      std::string error;
      void* handle = byCopy ? runner::loadByCopy(fd, size, "title library probe.so", dir.path(), error)
                            : runner::loadFromMemory(fd, size, "title library probe.so", error);
      EXPECT_EQ(handle, nullptr);
      EXPECT_EQ(error.rfind("cannot load title library probe.so: ", 0), 0u) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no copy left";
    }
  }
  for (const char* library : {"SB_LOAD_PROBE_1", "SB_LOAD_PROBE_2"}) {
    const std::string bytes = sbtest::readFile(sbtest::env(library));
    std::string why;
    EXPECT_TRUE(runner::checkLibraryImage((const unsigned char*)bytes.data(), bytes.size(), why)) << why;
  }
}

#if defined(__x86_64__)
using Dyn = ElfW(Dyn);

// A library made by hand: its ELF header, program headers and the bytes put
// in it, `size` bytes in all.
struct MadeLibrary {
  std::string bytes;
  explicit MadeLibrary(std::size_t size, const std::vector<ElfW(Phdr)>& headers) : bytes(size, '\0') {
    ElfW(Ehdr) h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = ELFCLASS64;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_DYN;
    h.e_machine = EM_X86_64;
    h.e_version = EV_CURRENT;
    h.e_phoff = sizeof h;
    h.e_ehsize = sizeof h;
    h.e_phentsize = sizeof(ElfW(Phdr));
    h.e_phnum = (ElfW(Half))headers.size();
    put(0, &h, sizeof h);
    put(h.e_phoff, headers.data(), headers.size() * sizeof(ElfW(Phdr)));
  }
  void put(std::size_t at, const void* what, std::size_t n) { std::memcpy(&bytes[at], what, n); }
  void put(std::size_t at, const std::vector<Dyn>& entries) { put(at, entries.data(), entries.size() * sizeof(Dyn)); }
};

std::string refusalOf(const std::string& bytes) {
  std::string why;
  return runner::checkLibraryImage((const unsigned char*)bytes.data(), bytes.size(), why) ? "" : why;
}

// The smallest library the check takes: one loaded range holding its
// header, a dynamic table, strings, symbols, a hash table and one
// relocation writing in it.
constexpr std::size_t kDynamic = 0x100, kStrings = 0x200, kSymbols = 0x210, kHash = 0x240, kRelocs = 0x260,
                      kSize = 0x300;
constexpr ElfW(Phdr) kLoad{PT_LOAD, PF_R | PF_W, 0, 0, 0, kSize, kSize, 0x1000};
ElfW(Phdr) dynamicHeader(std::size_t entries) {
  return {PT_DYNAMIC, PF_R | PF_W, kDynamic, kDynamic, kDynamic, entries * sizeof(Dyn), entries * sizeof(Dyn), 8};
}
std::vector<Dyn> tinyEntries() {
  return {{DT_STRTAB, {kStrings}}, {DT_STRSZ, {16}},
          {DT_SYMTAB, {kSymbols}}, {DT_HASH, {kHash}},
          {DT_SONAME, {1}},        {DT_RELA, {kRelocs}},
          {DT_RELASZ, {sizeof(ElfW(Rela))}}, {DT_RELAENT, {sizeof(ElfW(Rela))}},
          {DT_NULL, {0}}};
}
// The tiny library with its dynamic table's entries, and its program
// headers, as given.
std::string tinyLibrary(const std::vector<Dyn>& entries, const std::vector<ElfW(Phdr)>& headers) {
  MadeLibrary made(kSize, headers);
  made.put(kDynamic, entries);
  made.put(kStrings, "\0tiny.so", 8);
  const ElfW(Rela) relocation{kSize - 8, ELF64_R_INFO(0, R_X86_64_RELATIVE), 0};
  made.put(kRelocs, &relocation, sizeof relocation);
  return made.bytes;
}
std::string tinyLibrary(const std::vector<Dyn>& entries) {
  return tinyLibrary(entries, {kLoad, dynamicHeader(entries.size())});
}
// The tiny library's entries with each tag's value set (added before the
// end where it has none).
std::vector<Dyn> withEntries(std::initializer_list<Dyn> changes) {
  std::vector<Dyn> entries = tinyEntries();
  for (const Dyn& c : changes) {
    auto at = std::find_if(entries.begin(), entries.end(), [&c](const Dyn& d) { return d.d_tag == c.d_tag; });
    if (at != entries.end()) *at = c;
    else entries.insert(entries.end() - 1, c);
  }
  return entries;
}
std::vector<Dyn> withEntry(ElfW(Sxword) tag, std::uint64_t value) { return withEntries({{tag, {value}}}); }

// The tiny library with `more` program headers after its loaded range and
// its dynamic table (one more at most: its header table ends before the
// dynamic table).
std::string tinyWith(std::initializer_list<ElfW(Phdr)> more) {
  std::vector<ElfW(Phdr)> headers = {kLoad, dynamicHeader(tinyEntries().size())};
  headers.insert(headers.end(), more);
  return tinyLibrary(tinyEntries(), headers);
}
// `p` with its size in memory (and, with `file`, in the file) changed.
ElfW(Phdr) sizedTo(ElfW(Phdr) p, std::uint64_t memory, std::uint64_t file = ~0ull) {
  p.p_memsz = memory;
  if (file != ~0ull) p.p_filesz = file;
  return p;
}
ElfW(Phdr) at(ElfW(Phdr) p, std::uint64_t address) {
  p.p_vaddr = p.p_paddr = address;
  return p;
}
// Free bytes of the tiny library's range, past its relocation.
constexpr std::size_t kFree = 0x280;
// A thread-local template as a title's is: a few values given, more zeros.
constexpr ElfW(Phdr) kThreadLocal{PT_TLS, PF_R, kFree, kFree, kFree, 0x10, 0x158, 8};
constexpr ElfW(Phdr) kHeaderTable{PT_PHDR, PF_R, sizeof(ElfW(Ehdr)), sizeof(ElfW(Ehdr)), sizeof(ElfW(Ehdr)),
                                  3 * sizeof(ElfW(Phdr)), 3 * sizeof(ElfW(Phdr)), 8};
constexpr ElfW(Phdr) kProperties{PT_GNU_PROPERTY, PF_R, kFree + 0x20, kFree + 0x20, kFree + 0x20, 0x20, 0x20, 8};
constexpr ElfW(Phdr) kNote{PT_NOTE, PF_R, kFree + 0x20, kFree + 0x20, kFree + 0x20, 0x18, 0x18, 4};
constexpr ElfW(Phdr) kUnwinding{PT_GNU_EH_FRAME, PF_R, kFree, kFree, kFree, 0x2c, 0x2c, 4};
constexpr ElfW(Phdr) kReadOnlyAfter{PT_GNU_RELRO, PF_R, 0, 0, 0, kSize, kSize, 1};
constexpr ElfW(Phdr) kStack{PT_GNU_STACK, PF_R | PF_W, 0, 0, 0, 0, 0, 16};

// The seeds of the check's fuzz target: the smallest library the check
// takes, that library cut short and with a relocation writing outside it,
// and with each header the loader acts on, as a title has it and damaged.
TEST(RunnerLoadLibrary, TheCheckTakesTheSmallestLibraryAndItsFuzzSeedsAreCurrent) {
  const std::string image = tinyLibrary(tinyEntries());
  std::string outside = image;
  const ElfW(Rela) far{kSize + 0x1000, ELF64_R_INFO(0, R_X86_64_RELATIVE), 0};
  std::memcpy(&outside[kRelocs], &far, sizeof far);
  EXPECT_EQ(refusalOf(image), "");
  EXPECT_EQ(refusalOf(image.substr(0, kSize - 1)),
            "program header 0 (768 bytes at 0x0) runs past the file's end (767 bytes): it is cut short or damaged");
  EXPECT_EQ(refusalOf(outside), "relocation 0 of its relocations writes at 0x1300, outside its loaded ranges");
  sbtest::checkCorpus("library_image",
                      {{"tiny.so", image},
                       {"cut.so", image.substr(0, kRelocs)},
                       {"relocation-outside.so", outside},
                       {"thread-local.so", tinyWith({kThreadLocal})},
                       {"thread-local-too-large.so", tinyWith({sizedTo(kThreadLocal, kThreadLocal.p_memsz ^ (1ull << 30))})},
                       {"header-table.so", tinyWith({kHeaderTable})},
                       {"header-table-elsewhere.so", tinyWith({at(kHeaderTable, kDynamic)})},
                       {"properties-outside.so", tinyWith({at(kProperties, kSize - 0x10)})},
                       {"read-only-after-outside.so", tinyWith({sizedTo(kReadOnlyAfter, 0x2000)})}});
}

// Each refusal of the dynamic table and the tables it points to, on the
// tiny library changed in that one way.
TEST(RunnerLoadLibrary, EachDamageOfTheDynamicTableIsRefusedAndNamed) {
  const std::vector<Dyn> tiny = tinyEntries();
  const std::size_t n = tiny.size();
  std::vector<Dyn> unended = tiny;
  unended.back() = {DT_DEBUG, {0}};
  std::vector<Dyn> twice = tiny;
  twice.insert(twice.begin(), Dyn{DT_SYMTAB, {kSymbols}});
  const ElfW(Phdr) outsideDynamic{PT_DYNAMIC, PF_R, kDynamic, 0x5000, 0x5000, n * sizeof(Dyn), n * sizeof(Dyn), 8};
  const struct {
    const char* name;
    std::string bytes;
    const char* refusal;
  } cases[] = {
      {"no dynamic table", tinyLibrary(tiny, {kLoad}), "it has no dynamic table"},
      {"two", tinyLibrary(tiny, {kLoad, dynamicHeader(n), dynamicHeader(n)}), "it has two dynamic tables"},
      {"empty", tinyLibrary(tiny, {kLoad, dynamicHeader(0)}), "its dynamic table is 0 bytes"},
      {"part of an entry", tinyLibrary(tiny, {kLoad, [&] { auto d = dynamicHeader(n); d.p_filesz -= 3; return d; }()}),
       "its dynamic table is 141 bytes"},
      {"outside", tinyLibrary(tiny, {kLoad, outsideDynamic}), "its dynamic table lies outside its loaded ranges"},
      {"no end", tinyLibrary(unended), "its dynamic table has no end"},
      {"a tag twice", tinyLibrary(twice), "its dynamic table gives tag 6 twice"},
      {"no hash table", tinyLibrary([] { auto e = tinyEntries(); e.erase(e.begin() + 3); return e; }()),
       "its dynamic table names no string, symbol or hash table"},
      {"strings outside", tinyLibrary(withEntry(DT_STRSZ, kSize)), "its string table (768 bytes at 0x200)"},
      {"a name past its strings", tinyLibrary(withEntry(DT_SONAME, 16)),
       "its dynamic table names a library or path outside its string table"},
      {"symbols outside", tinyLibrary(withEntry(DT_SYMTAB, kSize)), "its symbol table (24 bytes at 0x300)"},
      {"hash outside", tinyLibrary(withEntry(DT_HASH, kSize - 4)), "its hash table (8 bytes at 0x2fc)"},
      {"GNU hash outside", tinyLibrary(withEntry(DT_GNU_HASH, kSize)), "its GNU hash table"},
      {"versions outside", tinyLibrary(withEntry(DT_VERSYM, kSize)), "its symbol versions"},
      {"version definitions outside", tinyLibrary(withEntry(DT_VERDEF, kSize)), "its version definitions"},
      {"version needs outside", tinyLibrary(withEntry(DT_VERNEED, kSize)), "its version needs"},
      {"start function outside", tinyLibrary(withEntry(DT_INIT, kSize)),
       "its start function lies outside its loaded ranges"},
      {"end function outside", tinyLibrary(withEntry(DT_FINI, 0x9000)), "its end function lies outside"},
      {"start functions outside", tinyLibrary(withEntries({{DT_INIT_ARRAY, {kSize - 8}}, {DT_INIT_ARRAYSZ, {16}}})),
       "its start functions (16 bytes at 0x2f8) lies outside"},
      {"end functions outside", tinyLibrary(withEntries({{DT_FINI_ARRAY, {kSize}}, {DT_FINI_ARRAYSZ, {8}}})),
       "its end functions"},
      {"relocations of another size", tinyLibrary(withEntry(DT_RELAENT, 16)),
       "its relocations are of a size of no entry"},
      {"part of a relocation", tinyLibrary(withEntry(DT_RELASZ, 20)), "its relocations holds part of an entry"},
      {"relocations outside", tinyLibrary(withEntry(DT_RELASZ, 7 * sizeof(ElfW(Rela)))),
       "its relocations (168 bytes at 0x260) lies outside"},
      {"procedure relocations of no kind",
       tinyLibrary(withEntries({{DT_JMPREL, {kRelocs}}, {DT_PLTRELSZ, {sizeof(ElfW(Rela))}}, {DT_PLTREL, {99}}})),
       "its procedure relocations are of no known kind"},
      {"a procedure relocation writing outside",
       tinyLibrary(withEntries({{DT_JMPREL, {kStrings}}, {DT_PLTRELSZ, {sizeof(ElfW(Rela))}}})),
       "relocation 0 of its procedure relocations writes at 0x6f732e796e697400"},
#ifdef DT_RELR
      {"relative relocations outside", tinyLibrary(withEntries({{DT_RELR, {kRelocs}}, {DT_RELRSZ, {kSize}}})),
       "its relative relocations"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(refusalOf(c.bytes).find(c.refusal), std::string::npos) << refusalOf(c.bytes);
  }
}

// Every other header the loader acts on (or the unwinder, through the
// loader's list of headers), on the tiny library: as a title has it, and at
// its bound, taken; damaged in one way (a bit of a size flipped, an address
// outside the loaded ranges), refused and named, before a byte is loaded.
TEST(RunnerLoadLibrary, EachHeaderTheLoaderActsOnIsCheckedInsideTheLoadedRangesAndBounded) {
  const std::uint64_t tls = kThreadLocal.p_memsz;
  ElfW(Phdr) secondLoad{PT_LOAD, PF_R, 0, 0, 0, 0, 0x1000, 0x1000};
  const std::size_t n = tinyEntries().size();
  const struct {
    const char* name;
    std::string bytes;
    const char* refusal;  // "": taken
  } cases[] = {
      {"thread-local data", tinyWith({kThreadLocal}), ""},
      {"thread-local data at its bound", tinyWith({sizedTo(kThreadLocal, runner::kMostThreadLocalBytes)}), ""},
      {"thread-local data past its bound", tinyWith({sizedTo(kThreadLocal, runner::kMostThreadLocalBytes + 1)}),
       "its thread-local data (program header 2, 1048577 bytes at 0x280) is more than a library's thread-local data "
       "can be (1048576 bytes a thread)"},
      {"thread-local size, bit 30 flipped", tinyWith({sizedTo(kThreadLocal, tls ^ (1ull << 30))}),
       "its thread-local data (program header 2, 1073742168 bytes at 0x280) is more than"},
      {"thread-local size, bit 40 flipped", tinyWith({sizedTo(kThreadLocal, tls ^ (1ull << 40))}),
       "its thread-local data (program header 2, 1099511628120 bytes at 0x280) is more than"},
      {"thread-local values outside", tinyWith({at(kThreadLocal, kSize - 8)}),
       "its thread-local data's first values (program header 2, 16 bytes at 0x2f8) lies outside its loaded ranges"},
      {"thread-local values only, outside", tinyWith({at(sizedTo(kThreadLocal, 0x158, 0), kSize + 0x1000)}), ""},
      {"more thread-local values than data", tinyWith({sizedTo(kThreadLocal, 8)}),
       "its thread-local data (program header 2, 8 bytes at 0x280) is larger in the file than in memory"},
      {"thread-local alignment of nonsense", tinyWith({[] { auto p = kThreadLocal; p.p_align = 1ull << 40; return p; }()}),
       "is aligned to 1099511627776, no power of two up to 4096"},
      {"two thread-local templates", tinyLibrary(tinyEntries(), {kLoad, kThreadLocal, kThreadLocal}),
       "it has two thread-local templates"},
      {"the header table", tinyWith({kHeaderTable}), ""},
      {"the header table where other bytes are", tinyWith({at(kHeaderTable, kDynamic)}),
       "its program headers as loaded (program header 2, 168 bytes at 0x100) are not where a loaded range maps its "
       "program headers"},
      {"the header table outside", tinyWith({at(kHeaderTable, kSize)}), "its program headers as loaded"},
      {"properties", tinyWith({kProperties}), ""},
      {"properties outside", tinyWith({at(kProperties, kSize - 0x10)}),
       "its properties (program header 2, 32 bytes at 0x2f0) lies outside its loaded ranges"},
      {"properties' size, bit 30 flipped", tinyWith({sizedTo(kProperties, 0x20 ^ (1ull << 30))}),
       "its properties (program header 2, 1073741856 bytes at 0x2a0) is more than a note holds (65536 bytes)"},
      {"a note", tinyWith({kNote}), ""},
      {"a note outside", tinyWith({at(kNote, 0x9000)}), "its note (program header 2, 24 bytes at 0x9000) lies outside"},
      {"the unwinding table", tinyWith({kUnwinding}), ""},
      {"the unwinding table outside", tinyWith({sizedTo(kUnwinding, kSize)}),
       "its unwinding table (program header 2, 768 bytes at 0x280) lies outside its loaded ranges"},
      {"read-only after relocation", tinyWith({kReadOnlyAfter}), ""},
      {"read-only after relocation, to its range's last page", tinyWith({sizedTo(kReadOnlyAfter, 0x1fff)}), ""},
      {"read-only after relocation, a page past its range", tinyWith({sizedTo(kReadOnlyAfter, 0x2000)}),
       "its part made read-only after relocation (program header 2, 8192 bytes at 0x0) lies outside its loaded ranges"},
      {"read-only after relocation, far out", tinyWith({at(sizedTo(kReadOnlyAfter, 0x2000), 0x10000)}),
       "its part made read-only after relocation"},
      {"a stack", tinyWith({kStack}), ""},
      {"an executable stack", tinyWith({[] { auto p = kStack; p.p_flags |= PF_X; return p; }()}),
       "it asks for an executable stack (program header 2)"},
      {"loaded ranges at their bound", tinyLibrary(tinyEntries(), {kLoad, at(secondLoad, (1ull << 31) - 0x1000), dynamicHeader(n)}), ""},
      {"loaded ranges past their bound", tinyLibrary(tinyEntries(), {kLoad, at(secondLoad, 1ull << 31), dynamicHeader(n)}),
       "its loaded ranges span 2147487744 bytes of memory, more than a library can be (2147483648)"},
      {"a dynamic table larger in memory than its bound",
       tinyLibrary(tinyEntries(), {kLoad, sizedTo(dynamicHeader(n), runner::kMostDynamicBytes + 16)}),
       "its dynamic table is 65552 bytes in memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = refusalOf(c.bytes);
    if (*c.refusal) EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    else EXPECT_EQ(refusal, "");
  }
}

// A table starting where one loaded range ends in memory and the next
// begins is read in the next, where the loader reads it: the first range's
// file bytes there are something else (a relocation writing far out).
TEST(RunnerLoadLibrary, ATableWhereOneRangeEndsAndTheNextBeginsIsReadInTheNext) {
  // Range A: file 0x000-0x200 at 0x000; range B: file 0x300-0x400 at 0x200.
  const ElfW(Phdr) a{PT_LOAD, PF_R | PF_W, 0, 0, 0, 0x200, 0x200, 0x100};
  const ElfW(Phdr) b{PT_LOAD, PF_R | PF_W, 0x300, 0x200, 0x200, 0x100, 0x100, 0x100};
  const std::vector<Dyn> entries = {{DT_STRTAB, {0x1a0}}, {DT_STRSZ, {8}},
                                    {DT_SYMTAB, {0x1b0}}, {DT_HASH, {0x1d0}},
                                    {DT_RELA, {0x200}},   {DT_RELASZ, {sizeof(ElfW(Rela))}},
                                    {DT_NULL, {0}}};
  const ElfW(Phdr) dynamic{PT_DYNAMIC, PF_R | PF_W, 0x100, 0x100, 0x100, entries.size() * sizeof(Dyn),
                           entries.size() * sizeof(Dyn), 8};
  MadeLibrary made(0x400, {a, b, dynamic});
  made.put(0x100, entries);
  const ElfW(Rela) inB{0x2f8, ELF64_R_INFO(0, R_X86_64_RELATIVE), 0}, farOut{0x9000, 0, 0};
  made.put(0x300, &inB, sizeof inB);        // the table, where B maps 0x200
  made.put(0x200, &farOut, sizeof farOut);  // past A's bytes in the file: no table
  EXPECT_EQ(made.bytes.size(), 1024u);
  EXPECT_EQ(refusalOf(made.bytes), "");
  // The dynamic table too is read where its range maps its address.
  MadeLibrary moved(0x400, {a, b, [&] { auto d = dynamic; d.p_offset = 0x380; return d; }()});
  moved.put(0x100, entries);
  moved.put(0x300, &inB, sizeof inB);
  EXPECT_EQ(refusalOf(moved.bytes), "");
}
#endif

}  // namespace
