// The runner loads the library the door opened: a file put at its name after
// the open is not what runs, whether the library is loaded through its
// descriptor or, where the system shows no descriptors as files, through a
// private copy that is gone again once loaded.
#include "LibraryImage.h"
#include "LoadLibrary.h"

#include "deviceplatform/Door.h"
#include "support/TestSupport.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

using Load = std::function<void*(int, const std::string&, std::string&)>;

// Opens build 1 of the probe as "probe.so" in its own folder, then puts
// build 2 at that name; `load` gets the descriptor. What the loaded library
// answers.
int answerOfLoaded(const Load& load, std::string& error) {
  sbtest::TempDir dir;
  fs::copy_file(sbtest::env("SB_LOAD_PROBE_1"), dir.file("probe.so"));
  fs::copy_file(sbtest::env("SB_LOAD_PROBE_2"), dir.file("other.so"));
  host::door::Why why;
  const int fd = host::door::openInFolder(dir.path(), "probe.so", &why);
  EXPECT_GE(fd, 0) << why.words();
  if (fd < 0) return -1;
  fs::rename(dir.file("other.so"), dir.file("probe.so"));
  void* handle = load(fd, "probe", error);
  if (!handle) return -1;
  auto answer = reinterpret_cast<int (*)()>(::dlsym(handle, "sbLoadProbe"));
  EXPECT_NE(answer, nullptr);
  return answer ? answer() : -1;
}

TEST(RunnerLoadLibrary, TheFileOpenedIsTheOneLoadedEitherWay) {
  std::string error;
  ASSERT_EQ(answerOfLoaded(runner::loadOpenedLibrary, error), 1) << error;

  // Through the descriptor, where the system shows it as a file.
  sbtest::TempDir probe;
  sbtest::writeFile(probe.file("x"), "x");
  host::door::Why why;
  const int fd = host::door::openInFolder(probe.path(), "x", &why);
  ASSERT_GE(fd, 0);
  const bool shown = runner::descriptorShownAsFile(fd);
  ::close(fd);
  if (shown) {
    ASSERT_EQ(answerOfLoaded(runner::loadByDescriptor, error), 1) << error;
  }

  // Through a private copy, which is removed once loaded.
  sbtest::TempDir temp;
  const Load byCopy = [&temp](int fd, const std::string& name, std::string& e) {
    return runner::loadByCopy(fd, name, temp.path(), e);
  };
  ASSERT_EQ(answerOfLoaded(byCopy, error), 1) << error;
  EXPECT_TRUE(fs::is_empty(temp.path())) << "the copy and its folder are gone";
}

TEST(RunnerLoadLibrary, ACopyThatCannotBeMadeIsNamedAndNothingIsLoaded) {
  sbtest::TempDir dir;
  fs::copy_file(sbtest::env("SB_LOAD_PROBE_1"), dir.file("probe.so"));
  const int fd = host::door::openInFolder(dir.path(), "probe.so", nullptr);
  ASSERT_GE(fd, 0);
  std::string error;
  EXPECT_EQ(runner::loadByCopy(fd, "probe", dir.file("no-such-folder"), error), nullptr);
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
      SCOPED_TRACE(std::string(c.name) + (byCopy ? ", by a copy" : ", by its descriptor"));
      sbtest::TempDir dir;
      ASSERT_TRUE(sbtest::writeFile(dir.file("probe.so"), c.bytes));
      const int fd = host::door::openInFolder(dir.path(), "probe.so", nullptr);
      ASSERT_GE(fd, 0);
      std::string error;
      void* handle = byCopy ? runner::loadByCopy(fd, "title library probe.so", dir.path(), error)
                            : runner::loadByDescriptor(fd, "title library probe.so", error);
      EXPECT_EQ(handle, nullptr);
      EXPECT_EQ(error.rfind("cannot load title library probe.so: ", 0), 0u) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no copy left";
    }
  }
  for (const char* library : {"SB_LOAD_PROBE_1", "SB_LOAD_PROBE_2"}) {
    const int fd = host::door::openContent(sbtest::env(library).c_str(), nullptr);
    ASSERT_GE(fd, 0);
    std::string why;
    EXPECT_TRUE(runner::checkLibraryFile(fd, why)) << why;
    ::close(fd);
  }
}

// The seeds of the check's fuzz target: the smallest library the check
// takes (one loaded range holding its header, a dynamic table, strings,
// symbols, a hash table and one relocation), and that library cut short and
// with a relocation writing outside it.
TEST(RunnerLoadLibrary, TheCheckTakesTheSmallestLibraryAndItsFuzzSeedsAreCurrent) {
  using Dyn = ElfW(Dyn);
  constexpr std::size_t kDynamic = 0x100, kStrings = 0x200, kSymbols = 0x210, kHash = 0x240, kRelocs = 0x260,
                        kSize = 0x300;
  std::string image(kSize, '\0');
  auto put = [&image](std::size_t at, const void* what, std::size_t n) { std::memcpy(&image[at], what, n); };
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
  h.e_phnum = 2;
  put(0, &h, sizeof h);
  const ElfW(Phdr) load{PT_LOAD, PF_R | PF_W, 0, 0, 0, kSize, kSize, 0x1000};
  const ElfW(Phdr) dynamic{PT_DYNAMIC, PF_R | PF_W, kDynamic, kDynamic, kDynamic, 9 * sizeof(Dyn), 9 * sizeof(Dyn), 8};
  put(h.e_phoff, &load, sizeof load);
  put(h.e_phoff + sizeof load, &dynamic, sizeof dynamic);
  const Dyn entries[] = {{DT_STRTAB, {kStrings}}, {DT_STRSZ, {16}},   {DT_SYMTAB, {kSymbols}},
                         {DT_HASH, {kHash}},      {DT_SONAME, {1}},   {DT_RELA, {kRelocs}},
                         {DT_RELASZ, {sizeof(ElfW(Rela))}},           {DT_RELAENT, {sizeof(ElfW(Rela))}},
                         {DT_NULL, {0}}};
  put(kDynamic, entries, sizeof entries);
  put(kStrings, "\0tiny.so", 8);
  const ElfW(Rela) relocation{kSize - 8, ELF64_R_INFO(0, R_X86_64_RELATIVE), 0};
  put(kRelocs, &relocation, sizeof relocation);
  std::string outside = image;
  const ElfW(Rela) far{kSize + 0x1000, ELF64_R_INFO(0, R_X86_64_RELATIVE), 0};
  std::memcpy(&outside[kRelocs], &far, sizeof far);

  auto check = [](const std::string& bytes, std::string& why) {
    return runner::checkLibraryImage(bytes.size(), [&bytes](std::uint64_t at, void* to, std::size_t n) {
      if (at > bytes.size() || n > bytes.size() - at) return false;
      std::memcpy(to, bytes.data() + at, n);
      return true;
    }, why);
  };
#if defined(__x86_64__)
  std::string why;
  EXPECT_TRUE(check(image, why)) << why;
  EXPECT_FALSE(check(image.substr(0, kSize - 1), why));
  EXPECT_NE(why.find("program header 0 (768 bytes at 0x0) runs past the file's end (767 bytes)"), std::string::npos)
      << why;
  EXPECT_FALSE(check(outside, why));
  EXPECT_EQ(why, "relocation 0 of its relocations writes at 0x1300, outside its loaded ranges");
#endif
  sbtest::checkCorpus("library_image",
                      {{"tiny.so", image}, {"cut.so", image.substr(0, kRelocs)}, {"relocation-outside.so", outside}});
}

}  // namespace
