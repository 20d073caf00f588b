/*
 * Judges whether a file is a shared library the loader of this machine can map, before its
 * contents are acted on. The headers come first, through a caller's read function: the ELF header,
 * then the loaded ranges, then the other program headers, which must lie in those ranges. An image
 * held in memory is then followed further, from its dynamic table to the tables that names and the
 * places its relocations write. The later steps compute pointers from offsets the earlier ones
 * have bounded, so the order matters. The first failure ends the check with its reason in words.
 */
#include "LibraryImage.h"

#include <elf.h>
#include <link.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace runner {
namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Dyn = ElfW(Dyn);
using Rela = ElfW(Rela);
using Rel = ElfW(Rel);
using Addr = ElfW(Addr);

#if defined(__LP64__)
constexpr unsigned char kClass = ELFCLASS64;
#else
constexpr unsigned char kClass = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kByteOrder = ELFDATA2MSB;
#endif
#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__arm__)
constexpr int kMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kMachine = EM_RISCV;
#else
// A negative value makes readHeaders skip the machine comparison.
constexpr int kMachine = -1;  // not judged
#endif

std::string hex(std::uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)v);
  return buf;
}

// Whether [offset, offset + length) lies within `size` bytes.
bool within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  // Subtracts rather than adds, so that huge values from the file cannot wrap round: offset 90 and
  // length 20 in 100 bytes give 20 <= 10, refused. A length of 0 is accepted even at offset ==
  // size.
  return offset <= size && length <= size - offset;
}

// The loaded range holding [address, address + length), by memory (or by
// file bytes only); null when none does.
const Phdr* loadHolding(const std::vector<Phdr>& loads, Addr address, std::uint64_t length, bool fileBacked) {
  for (const Phdr& p : loads) {
    // Memory may be larger than the file bytes; the rest is filled with zeros by the loader and
    // has no bytes in the file to read.
    const std::uint64_t extent = fileBacked ? p.p_filesz : p.p_memsz;
    // The whole length must fit in one range: a span that runs from one range into the next is not
    // held, even where the two touch.
    if (address >= p.p_vaddr && within(address - p.p_vaddr, length, extent)) return &p;
  }
  return nullptr;
}

std::uint64_t pageSize() {
  const long page = ::sysconf(_SC_PAGESIZE);
  // sysconf answers -1 on failure, which must not become a divisor.
  return page > 0 ? (std::uint64_t)page : 4096;
}

// Whether the pages the loader makes read-only for [address, address +
// length) (its start and end each rounded down to a page) lie in the pages
// of one loaded range.
bool pagesInOneLoad(const std::vector<Phdr>& loads, Addr address, std::uint64_t length) {
  const std::uint64_t page = pageSize();
  // The sum wrapped past the top of the address space.
  if (address + length < address) return false;
  // With pages of 0x1000, 0x1f0 bytes at 0x3e10 give the pages from 0x3000 to 0x4000; 0x100 bytes
  // there end at 0x3f10, which rounds down to 0x3000 and leaves no page.
  const std::uint64_t start = address / page * page, end = (address + length) / page * page;
  if (end <= start) return true;  // not a page: none is changed
  for (const Phdr& p : loads) {
    const std::uint64_t last = p.p_vaddr + p.p_memsz;
    // A range's end is rounded up, as its last page is mapped whole. Where rounding up would wrap,
    // the highest address stands in for it.
    const std::uint64_t pagesEnd = last + (page - 1) < last ? ~std::uint64_t(0) : (last + page - 1) / page * page;
    if (start >= p.p_vaddr / page * page && end <= pagesEnd) return true;
  }
  return false;
}

std::string sized(std::uint64_t length, std::uint64_t address) {
  return std::to_string(length) + " bytes at " + hex(address);
}

// The ELF header, then the program headers read and each judged in turn.
bool readHeaders(const ReadAt& read, std::uint64_t size, LibraryHeaders& out, std::string& why) {
  // Always answers false, so a refusal can set its reason and return in one statement.
  auto fail = [&why](const std::string& words) {
    why = words;
    return false;
  };
  Ehdr& h = out.elf;
  // Tested before the read, so a short file is named as such rather than as unreadable.
  if (size < sizeof(Ehdr)) return fail("it is " + std::to_string(size) + " bytes, shorter than an ELF header");
  if (!read(0, &h, sizeof h)) return fail("its ELF header cannot be read");
  if (h.e_ident[EI_MAG0] != ELFMAG0 || h.e_ident[EI_MAG1] != ELFMAG1 || h.e_ident[EI_MAG2] != ELFMAG2 ||
      h.e_ident[EI_MAG3] != ELFMAG3)
    return fail("it is no ELF file");
  if (h.e_ident[EI_CLASS] != kClass || h.e_ident[EI_DATA] != kByteOrder || h.e_ident[EI_VERSION] != EV_CURRENT ||
      h.e_version != EV_CURRENT)
    return fail("its ELF header is not of this machine's class, byte order or version");
  if (kMachine >= 0 && h.e_machine != kMachine)
    return fail("it is built for another machine (" + std::to_string(h.e_machine) + ")");
  if (h.e_type != ET_DYN) return fail("it is no shared library (ELF type " + std::to_string(h.e_type) + ")");
  // The table is read straight into an array of Phdr below, which holds only when the file's
  // entries have exactly that size.
  if (h.e_ehsize != sizeof(Ehdr) || h.e_phentsize != sizeof(Phdr))
    return fail("its ELF header gives sizes of no ELF file of this machine");
  // Bounds the count before memory is taken for the table.
  if (h.e_phnum == 0 || h.e_phnum > kMostProgramHeaders)
    return fail("its ELF header gives " + std::to_string(h.e_phnum) + " program headers");
  const std::uint64_t tableBytes = (std::uint64_t)h.e_phnum * sizeof(Phdr);
  if (!within(h.e_phoff, tableBytes, size))
    return fail("its program headers at " + hex(h.e_phoff) + " run past the file's end (" + std::to_string(size) +
                " bytes)");
  out.program.resize(h.e_phnum);
  if (!read(h.e_phoff, out.program.data(), (std::size_t)tableBytes)) {
    // Leaves no zero-filled headers behind that a caller could take for read ones.
    out.program.clear();
    return fail("its program headers cannot be read");
  }

  // A first pass gathers all the loaded ranges, because the headers judged against them may stand
  // before them in the table.
  std::vector<Phdr>& loads = out.loads;
  for (std::size_t i = 0; i < out.program.size(); ++i) {
    const Phdr& p = out.program[i];
    // Its words, made only for a refusal.
    auto which = [i] { return "program header " + std::to_string(i); };
    // Asked of every header, loaded or not. The pointers Image makes from p_offset rely on it.
    if (!within(p.p_offset, p.p_filesz, size))
      return fail(which() + " (" + std::to_string(p.p_filesz) + " bytes at " + hex(p.p_offset) +
                  ") runs past the file's end (" + std::to_string(size) + " bytes): it is cut short or damaged");
    if (p.p_type != PT_LOAD) continue;
    // Keeps a range's file bytes within its memory, so an address found by file bytes is also
    // inside the range as loaded.
    if (p.p_filesz > p.p_memsz) return fail(which() + ", a loaded range, is larger in the file than in memory");
    // With this ruled out, the ends computed below and in pagesInOneLoad as p_vaddr + p_memsz
    // cannot wrap.
    if (p.p_vaddr + p.p_memsz < p.p_vaddr) return fail(which() + ", a loaded range, runs past the address space");
    // An alignment of 0 or 1 asks for none.
    if (p.p_align > 1) {
      if ((p.p_align & (p.p_align - 1)) != 0) return fail(which() + " has an alignment of no power of two");
      // Files are mapped by whole pages, so offset and address must agree below the alignment:
      // with 0x1000, offset 0x2e10 fits address 0x3e10, as both leave 0xe10.
      if (p.p_offset % p.p_align != p.p_vaddr % p.p_align)
        return fail(which() + " is not aligned as a loaded range must be");
    }
    // Ranges must ascend; one may start exactly where the last ends. The span below depends on
    // this order, taking the first range's start and the last one's end as those of the whole
    // library.
    if (!loads.empty() && p.p_vaddr < loads.back().p_vaddr + loads.back().p_memsz)
      return fail(which() + ", a loaded range, overlaps or comes before the one before it");
    loads.push_back(p);
  }
  if (loads.empty()) return fail("it has no loaded range");
  const std::uint64_t span = loads.back().p_vaddr + loads.back().p_memsz - loads.front().p_vaddr;
  if (span > kMostLibraryBytes)
    return fail("its loaded ranges span " + std::to_string(span) + " bytes of memory, more than a library can be (" +
                std::to_string(kMostLibraryBytes) + ")");

  // Every other header the loader acts on, each inside the ranges loaded.
  bool dynamic = false, threadLocal = false;
  for (std::size_t i = 0; i < out.program.size(); ++i) {
    const Phdr& p = out.program[i];
    auto which = [&p, i] { return " (program header " + std::to_string(i) + ", " + sized(p.p_memsz, p.p_vaddr) + ")"; };
    // Read by the loader (or the unwinder) at its address: its bytes there.
    auto inFileBytes = [&](const char* what, std::uint64_t length) {
      // True when the bytes are held; otherwise fail sets the reason and its false becomes the
      // answer.
      return loadHolding(loads, p.p_vaddr, length, true) != nullptr ||
             fail(std::string(what) + " (program header " + std::to_string(i) + ", " + sized(length, p.p_vaddr) +
                  ") lies outside its loaded ranges");
    };
    switch (p.p_type) {
      case PT_DYNAMIC:
        if (dynamic) return fail("it has two dynamic tables");
        dynamic = true;
        // At least one entry, whole entries only, and a bounded size: Image::dynamic sizes its
        // copy of the table from this number.
        if (p.p_filesz < sizeof(Dyn) || p.p_filesz > kMostDynamicBytes || p.p_filesz % sizeof(Dyn) != 0)
          return fail("its dynamic table is " + std::to_string(p.p_filesz) + " bytes");
        if (p.p_memsz < p.p_filesz || p.p_memsz > kMostDynamicBytes)
          return fail("its dynamic table is " + std::to_string(p.p_memsz) + " bytes in memory");
        // Both extents are asked for: the file bytes the entries are read from, and the larger
        // memory the table may claim.
        if (!loadHolding(loads, p.p_vaddr, p.p_filesz, true) || !loadHolding(loads, p.p_vaddr, p.p_memsz, false))
          return fail("its dynamic table lies outside its loaded ranges");
        break;
      case PT_TLS:
        if (threadLocal) return fail("it has two thread-local templates");
        threadLocal = true;
        if (p.p_memsz > kMostThreadLocalBytes)
          return fail("its thread-local data" + which() + " is more than a library's thread-local data can be (" +
                      std::to_string(kMostThreadLocalBytes) + " bytes a thread)");
        if (p.p_filesz > p.p_memsz) return fail("its thread-local data" + which() + " is larger in the file than in memory");
        // The power of two test clears the lowest set bit: 16 & 15 is 0, while 24 & 23 is 16 and
        // is refused.
        if (p.p_align > 1 && ((p.p_align & (p.p_align - 1)) != 0 || p.p_align > kMostThreadLocalAlignment))
          return fail("its thread-local data" + which() + " is aligned to " + std::to_string(p.p_align) +
                      ", no power of two up to " + std::to_string(kMostThreadLocalAlignment));
        if (p.p_vaddr + p.p_memsz < p.p_vaddr)
          return fail("its thread-local data" + which() + " runs past the address space");
        // A template without first values is all zeros and takes no bytes from the file, so its
        // address is not looked up.
        if (p.p_filesz > 0 && !inFileBytes("its thread-local data's first values", p.p_filesz)) return false;
        break;
      case PT_PHDR:
        // The loader and the unwinder read the headers there: the very
        // bytes of the program headers.
        if (const Phdr* holder = loadHolding(loads, p.p_vaddr, tableBytes, true)) {
          // The file offset mapped at the header's address must be the table's own. With a range
          // mapping offset 0 at address 0, address 0x40 fits an e_phoff of 64. Any other outcome
          // drops to the refusal below.
          if (holder->p_offset + (p.p_vaddr - holder->p_vaddr) == h.e_phoff) break;
        }
        return fail("its program headers as loaded (program header " + std::to_string(i) + ", " +
                    sized(tableBytes, p.p_vaddr) + ") are not where a loaded range maps its program headers");
      case PT_NOTE:
      case PT_GNU_PROPERTY: {
        const char* what = p.p_type == PT_NOTE ? "its note" : "its properties";
        // The two sizes may differ, so the larger is the one bounded and looked up.
        const std::uint64_t length = std::max(p.p_filesz, p.p_memsz);
        if (length > kMostNoteBytes)
          return fail(std::string(what) + which() + " is more than a note holds (" + std::to_string(kMostNoteBytes) +
                      " bytes)");
        if (!inFileBytes(what, length)) return false;
        break;
      }
      case PT_GNU_EH_FRAME:
        if (!inFileBytes("its unwinding table", p.p_memsz)) return false;
        break;
      case PT_GNU_RELRO:
        // Judged by pages, since protection changes whole pages and may reach beyond the bytes the
        // header names.
        if (!pagesInOneLoad(loads, p.p_vaddr, p.p_memsz))
          return fail("its part made read-only after relocation" + which() + " lies outside its loaded ranges");
        break;
      case PT_GNU_STACK:
        if (p.p_flags & PF_X) return fail("it asks for an executable stack (program header " + std::to_string(i) + ")");
        break;
      // Other types have had only their place in the file checked, by the first pass.
      default: break;
    }
  }
  if (!dynamic) return fail("it has no dynamic table");
  return true;
}

// A view of a library whose headers readHeaders has accepted. It owns nothing: the bytes, the
// headers and the reason string must outlive it. Its checks answer false, or null, once fail has
// set the reason.
struct Image {
  const unsigned char* bytes;
  std::uint64_t size;
  std::string& why;
  const LibraryHeaders& headers;

  bool fail(const std::string& words) {
    why = words;
    return false;
  }

  const Phdr* loadHolding(Addr address, std::uint64_t length, bool fileBacked) const {
    // Qualified, because the plain name would find this member and not the function it passes on
    // to.
    return runner::loadHolding(headers.loads, address, length, fileBacked);
  }

  // The loaded range holding a table the dynamic table points to, whole
  // within its file bytes; null (failed) when none does.
  const Phdr* table(const char* what, Addr address, std::uint64_t length) {
    // Looked up by file bytes, so a caller may turn the address into a pointer into the image. A
    // length of 0 still needs an address within a range or at its end.
    const Phdr* p = loadHolding(address, length, true);
    if (!p)
      fail("its " + std::string(what) + " (" + std::to_string(length) + " bytes at " + hex(address) +
           ") lies outside its loaded ranges");
    return p;
  }

  // Each relocation's place (the word it writes) within a loaded range. The
  // table is read in the range holding all of it: where one range ends in
  // memory just where the next begins, its address is also the end of the
  // first, whose file bytes there are not the table's.
  template <class Entry>
  bool relocations(const char* what, Addr address, std::uint64_t length) {
    const Phdr* holder = table(what, address, length);
    if (!holder) return false;
    // The count below rounds down, so a partial last entry would otherwise go unnoticed.
    if (length % sizeof(Entry) != 0) return fail("its " + std::string(what) + " holds part of an entry");
    // An address becomes a file position by its distance from the range's start: a table at 0x3e10
    // in a range mapping offset 0x2000 at 0x3000 is at 0x2e10 in the file.
    const unsigned char* entries = bytes + holder->p_offset + (address - holder->p_vaddr);
    const std::uint64_t count = length / sizeof(Entry);
    // A library's relocations come in long runs writing in one range: the
    // range that took the last is asked first (a place p is in it when
    // p - start <= last, the range's memory size less a word).
    bool known = false;
    Addr start = 0, last = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      Addr place;
      // Copied out, as the image's bytes need not be aligned for an Addr.
      std::memcpy(&place, entries + i * sizeof(Entry) + offsetof(Entry, r_offset), sizeof place);
      // One unsigned comparison tests both ends. For a range of 0x1000 bytes at 0x3000 and 8-byte
      // words, last is 0xff8: 0x3ff8 passes, 0x3ffc does not, and 0x2ff8 wraps to a huge
      // difference. A miss only leads to the full search.
      if (known && place - start <= last) continue;
      // By memory, not file bytes: a relocation may write into the zero-filled part of a range.
      const Phdr* p = loadHolding(place, sizeof(Addr), false);
      if (!p)
        return fail("relocation " + std::to_string(i) + " of its " + what + " writes at " + hex(place) +
                    ", outside its loaded ranges");
      known = true;
      start = p->p_vaddr;
      // Cannot go below zero, as the lookup has just found a whole word inside the range.
      last = p->p_memsz - sizeof(Addr);
    }
    return true;
  }

  // The dynamic table's entries (its header judged by the reader), read
  // where the loader reads them: at its address, in the range mapping it.
  bool dynamic() {
    const Phdr* dyn = nullptr;
    // readHeaders accepts exactly one such header, so the loop has no choice to make.
    for (const Phdr& p : headers.program)
      if (p.p_type == PT_DYNAMIC) dyn = &p;
    const Phdr* holder = dyn ? loadHolding(dyn->p_vaddr, dyn->p_filesz, true) : nullptr;
    if (!holder) return fail("its dynamic table lies outside its loaded ranges");
    // A copy, so that the entries are aligned whatever the image's address is.
    std::vector<Dyn> entries(dyn->p_filesz / sizeof(Dyn));
    std::memcpy(entries.data(), bytes + holder->p_offset + (dyn->p_vaddr - holder->p_vaddr), entries.size() * sizeof(Dyn));
    // The values by tag, with whether each was given.
    struct Value {
      bool given = false;
      std::uint64_t v = 0;
    };
    // A tag not given keeps the value 0, so a table given without its size is checked as an empty
    // one.
    Value strtab, strsz, symtab, hash, gnuHash, rela, relasz, relaent, rel, relsz, relent, jmprel, pltrelsz, pltrel,
        relr, relrsz, init, fini, initArray, initArraySz, finiArray, finiArraySz, versym, verdef, verneed;
    std::vector<std::uint64_t> names;  // string offsets: needed libraries, its own name, search paths
    bool ended = false;
    for (const Dyn& d : entries) {
      const std::uint64_t v = d.d_un.d_val;
      Value* slot = nullptr;
      switch (d.d_tag) {
        // The end mark stops the reading; entries after it are not looked at.
        case DT_NULL: ended = true; break;
        case DT_STRTAB: slot = &strtab; break;
        case DT_STRSZ: slot = &strsz; break;
        case DT_SYMTAB: slot = &symtab; break;
        case DT_HASH: slot = &hash; break;
        case DT_GNU_HASH: slot = &gnuHash; break;
        case DT_RELA: slot = &rela; break;
        case DT_RELASZ: slot = &relasz; break;
        case DT_RELAENT: slot = &relaent; break;
        case DT_REL: slot = &rel; break;
        case DT_RELSZ: slot = &relsz; break;
        case DT_RELENT: slot = &relent; break;
        case DT_JMPREL: slot = &jmprel; break;
        case DT_PLTRELSZ: slot = &pltrelsz; break;
        case DT_PLTREL: slot = &pltrel; break;
#ifdef DT_RELR
        case DT_RELR: slot = &relr; break;
        case DT_RELRSZ: slot = &relrsz; break;
#endif
        case DT_INIT: slot = &init; break;
        case DT_FINI: slot = &fini; break;
        case DT_INIT_ARRAY: slot = &initArray; break;
        case DT_INIT_ARRAYSZ: slot = &initArraySz; break;
        case DT_FINI_ARRAY: slot = &finiArray; break;
        case DT_FINI_ARRAYSZ: slot = &finiArraySz; break;
        case DT_VERSYM: slot = &versym; break;
        case DT_VERDEF: slot = &verdef; break;
        case DT_VERNEED: slot = &verneed; break;
        case DT_NEEDED:
        case DT_SONAME:
        case DT_RPATH:
        // Tags that may repeat. Their offsets are kept for later, because the string table's size
        // may come after them.
        case DT_RUNPATH: names.push_back(v); break;
        default: break;
      }
      if (ended) break;
      if (slot) {
        // Refused because the checks below judge a single value for each tag, and the loader might
        // act on the other.
        if (slot->given) return fail("its dynamic table gives tag " + std::to_string(d.d_tag) + " twice");
        *slot = {true, v};
      }
    }
    if (!ended) return fail("its dynamic table has no end");
    if (!strtab.given || !symtab.given || !(hash.given || gnuHash.given))
      return fail("its dynamic table names no string, symbol or hash table");
    // Comes before the names, which are measured against this table's size; with a size of 0 any
    // name is refused.
    if (!table("string table", strtab.v, strsz.v)) return false;
    for (std::uint64_t n : names)
      if (n >= strsz.v) return fail("its dynamic table names a library or path outside its string table");
    // The symbol and hash tables' ends are known only from their contents:
    // their starts, and the symbol table's first entry, are checked.
    if (!table("symbol table", symtab.v, sizeof(ElfW(Sym)))) return false;
    // The sizes here and below are the least a reader needs: the two 32-bit counts a hash table
    // opens with, and the four 32-bit words that open a GNU one.
    if (hash.given && !table("hash table", hash.v, 8)) return false;
    if (gnuHash.given && !table("GNU hash table", gnuHash.v, 16)) return false;
    if (versym.given && !table("symbol versions", versym.v, 2)) return false;
    if (verdef.given && !table("version definitions", verdef.v, sizeof(ElfW(Verdef)))) return false;
    if (verneed.given && !table("version needs", verneed.v, sizeof(ElfW(Verneed)))) return false;
    // A function's length is not told, so only its first byte is looked up, and in file bytes,
    // since code cannot lie in the zero-filled part.
    if (init.given && !loadHolding(init.v, 1, true)) return fail("its start function lies outside its loaded ranges");
    if (fini.given && !loadHolding(fini.v, 1, true)) return fail("its end function lies outside its loaded ranges");
    if (initArray.given && !table("start functions", initArray.v, initArraySz.v)) return false;
    if (finiArray.given && !table("end functions", finiArray.v, finiArraySz.v)) return false;
    // The relocations are stepped through by the size of the type, so a table giving another size
    // would be read out of step.
    if (relaent.given && relaent.v != sizeof(Rela)) return fail("its relocations are of a size of no entry");
    if (relent.given && relent.v != sizeof(Rel)) return fail("its relocations are of a size of no entry");
    if (rela.given && !relocations<Rela>("relocations", rela.v, relasz.v)) return false;
    if (rel.given && !relocations<Rel>("relocations", rel.v, relsz.v)) return false;
    if (relr.given && !table("relative relocations", relr.v, relrsz.v)) return false;
    if (jmprel.given) {
      // The table of procedure relocations can hold either kind of entry, and DT_PLTREL says
      // which; without that tag the entries are read as Rela.
      if (pltrel.given && pltrel.v == DT_REL) {
        if (!relocations<Rel>("procedure relocations", jmprel.v, pltrelsz.v)) return false;
      } else if (!pltrel.given || pltrel.v == DT_RELA) {
        if (!relocations<Rela>("procedure relocations", jmprel.v, pltrelsz.v)) return false;
      } else {
        return fail("its procedure relocations are of no known kind");
      }
    }
    return true;
  }
};

}  // namespace

bool readLibraryHeaders(const ReadAt& read, std::uint64_t size, LibraryHeaders& out, std::string& why) {
  // Cleared first, as readHeaders appends to the loaded ranges and would mix in those of an
  // earlier library. After a failure it may be partly filled.
  out = LibraryHeaders();
  return readHeaders(read, size, out, why);
}

bool checkLibraryImage(const unsigned char* bytes, std::uint64_t size, std::string& why) {
  LibraryHeaders headers;
  const ReadAt inMemory = [bytes, size](std::uint64_t offset, void* to, std::size_t n) {
    // Refuses a read past the end instead of copying, which readHeaders reports as bytes that
    // cannot be read.
    if (!within(offset, n, size)) return false;
    std::memcpy(to, bytes + offset, n);
    return true;
  };
  // Must succeed before Image is built, whose pointer arithmetic rests on the ranges accepted
  // here.
  if (!readLibraryHeaders(inMemory, size, headers, why)) return false;
  Image image{bytes, size, why, headers};
  return image.dynamic();
}

}  // namespace runner
