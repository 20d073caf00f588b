#include "LibraryImage.h"

#include <elf.h>
#include <link.h>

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
constexpr int kMachine = -1;  // not judged
#endif

// No library has more program headers than this; a count past it is damage.
constexpr unsigned kMaxProgramHeaders = 256;
// The dynamic table of a library: a few dozen entries.
constexpr std::uint64_t kMaxDynamicBytes = 64 * 1024;

std::string hex(std::uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)v);
  return buf;
}

// Whether [offset, offset + length) lies within `size` bytes.
bool within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

struct Image {
  const unsigned char* bytes;
  std::uint64_t size;
  std::string& why;
  std::vector<Phdr> loads;

  bool fail(const std::string& words) {
    why = words;
    return false;
  }

  // Copies `n` bytes at `offset` into `to`; false when they are not all
  // within the image (the checks before each read keep them within).
  bool read(std::uint64_t offset, void* to, std::size_t n) const {
    if (!within(offset, n, size)) return false;
    std::memcpy(to, bytes + offset, n);
    return true;
  }

  // The loaded range holding [address, address + length), by memory (or by
  // file bytes only); null when none does.
  const Phdr* loadHolding(Addr address, std::uint64_t length, bool fileBacked) const {
    for (const Phdr& p : loads) {
      const std::uint64_t extent = fileBacked ? p.p_filesz : p.p_memsz;
      if (address >= p.p_vaddr && within(address - p.p_vaddr, length, extent)) return &p;
    }
    return nullptr;
  }

  bool header(Ehdr& h) {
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
    if (h.e_ehsize != sizeof(Ehdr) || h.e_phentsize != sizeof(Phdr))
      return fail("its ELF header gives sizes of no ELF file of this machine");
    if (h.e_phnum == 0 || h.e_phnum > kMaxProgramHeaders)
      return fail("its ELF header gives " + std::to_string(h.e_phnum) + " program headers");
    if (!within(h.e_phoff, (std::uint64_t)h.e_phnum * sizeof(Phdr), size))
      return fail("its program headers at " + hex(h.e_phoff) + " run past the file's end (" + std::to_string(size) +
                  " bytes)");
    return true;
  }

  bool programHeaders(const Ehdr& h, std::vector<Phdr>& all) {
    all.resize(h.e_phnum);
    if (!read(h.e_phoff, all.data(), all.size() * sizeof(Phdr))) return fail("its program headers cannot be read");
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Phdr& p = all[i];
      const std::string which = "program header " + std::to_string(i);
      if (!within(p.p_offset, p.p_filesz, size))
        return fail(which + " (" + std::to_string(p.p_filesz) + " bytes at " + hex(p.p_offset) +
                    ") runs past the file's end (" + std::to_string(size) + " bytes): it is cut short or damaged");
      if (p.p_type != PT_LOAD) continue;
      if (p.p_filesz > p.p_memsz) return fail(which + ", a loaded range, is larger in the file than in memory");
      if (p.p_vaddr + p.p_memsz < p.p_vaddr) return fail(which + ", a loaded range, runs past the address space");
      if (p.p_align > 1) {
        if ((p.p_align & (p.p_align - 1)) != 0) return fail(which + " has an alignment of no power of two");
        if (p.p_offset % p.p_align != p.p_vaddr % p.p_align)
          return fail(which + " is not aligned as a loaded range must be");
      }
      if (!loads.empty() && p.p_vaddr < loads.back().p_vaddr + loads.back().p_memsz)
        return fail(which + ", a loaded range, overlaps or comes before the one before it");
      loads.push_back(p);
    }
    if (loads.empty()) return fail("it has no loaded range");
    return true;
  }

  // The loaded range holding a table the dynamic table points to, whole
  // within its file bytes; null (failed) when none does.
  const Phdr* table(const char* what, Addr address, std::uint64_t length) {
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
    if (length % sizeof(Entry) != 0) return fail("its " + std::string(what) + " holds part of an entry");
    const unsigned char* entries = bytes + holder->p_offset + (address - holder->p_vaddr);
    const std::uint64_t count = length / sizeof(Entry);
    // A library's relocations come in long runs writing in one range: the
    // range that took the last is asked first (a place p is in it when
    // p - start <= last, the range's memory size less a word).
    bool known = false;
    Addr start = 0, last = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      Addr place;
      std::memcpy(&place, entries + i * sizeof(Entry) + offsetof(Entry, r_offset), sizeof place);
      if (known && place - start <= last) continue;
      const Phdr* p = loadHolding(place, sizeof(Addr), false);
      if (!p)
        return fail("relocation " + std::to_string(i) + " of its " + what + " writes at " + hex(place) +
                    ", outside its loaded ranges");
      known = true;
      start = p->p_vaddr;
      last = p->p_memsz - sizeof(Addr);
    }
    return true;
  }

  bool dynamic(const std::vector<Phdr>& all) {
    const Phdr* dyn = nullptr;
    for (const Phdr& p : all)
      if (p.p_type == PT_DYNAMIC) {
        if (dyn) return fail("it has two dynamic tables");
        dyn = &p;
      }
    if (!dyn) return fail("it has no dynamic table");
    if (dyn->p_filesz < sizeof(Dyn) || dyn->p_filesz > kMaxDynamicBytes || dyn->p_filesz % sizeof(Dyn) != 0)
      return fail("its dynamic table is " + std::to_string(dyn->p_filesz) + " bytes");
    // The loader reads it at its address, in the range that maps it there.
    const Phdr* holder = loadHolding(dyn->p_vaddr, dyn->p_filesz, true);
    if (!holder) return fail("its dynamic table lies outside its loaded ranges");
    std::vector<Dyn> entries(dyn->p_filesz / sizeof(Dyn));
    if (!read(holder->p_offset + (dyn->p_vaddr - holder->p_vaddr), entries.data(), entries.size() * sizeof(Dyn)))
      return fail("its dynamic table cannot be read");
    // The values by tag, with whether each was given.
    struct Value {
      bool given = false;
      std::uint64_t v = 0;
    };
    Value strtab, strsz, symtab, hash, gnuHash, rela, relasz, relaent, rel, relsz, relent, jmprel, pltrelsz, pltrel,
        relr, relrsz, init, fini, initArray, initArraySz, finiArray, finiArraySz, versym, verdef, verneed;
    std::vector<std::uint64_t> names;  // string offsets: needed libraries, its own name, search paths
    bool ended = false;
    for (const Dyn& d : entries) {
      const std::uint64_t v = d.d_un.d_val;
      Value* slot = nullptr;
      switch (d.d_tag) {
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
        case DT_RUNPATH: names.push_back(v); break;
        default: break;
      }
      if (ended) break;
      if (slot) {
        if (slot->given) return fail("its dynamic table gives tag " + std::to_string(d.d_tag) + " twice");
        *slot = {true, v};
      }
    }
    if (!ended) return fail("its dynamic table has no end");
    if (!strtab.given || !symtab.given || !(hash.given || gnuHash.given))
      return fail("its dynamic table names no string, symbol or hash table");
    if (!table("string table", strtab.v, strsz.v)) return false;
    for (std::uint64_t n : names)
      if (n >= strsz.v) return fail("its dynamic table names a library or path outside its string table");
    // The symbol and hash tables' ends are known only from their contents:
    // their starts, and the symbol table's first entry, are checked.
    if (!table("symbol table", symtab.v, sizeof(ElfW(Sym)))) return false;
    if (hash.given && !table("hash table", hash.v, 8)) return false;
    if (gnuHash.given && !table("GNU hash table", gnuHash.v, 16)) return false;
    if (versym.given && !table("symbol versions", versym.v, 2)) return false;
    if (verdef.given && !table("version definitions", verdef.v, sizeof(ElfW(Verdef)))) return false;
    if (verneed.given && !table("version needs", verneed.v, sizeof(ElfW(Verneed)))) return false;
    if (init.given && !loadHolding(init.v, 1, true)) return fail("its start function lies outside its loaded ranges");
    if (fini.given && !loadHolding(fini.v, 1, true)) return fail("its end function lies outside its loaded ranges");
    if (initArray.given && !table("start functions", initArray.v, initArraySz.v)) return false;
    if (finiArray.given && !table("end functions", finiArray.v, finiArraySz.v)) return false;
    if (relaent.given && relaent.v != sizeof(Rela)) return fail("its relocations are of a size of no entry");
    if (relent.given && relent.v != sizeof(Rel)) return fail("its relocations are of a size of no entry");
    if (rela.given && !relocations<Rela>("relocations", rela.v, relasz.v)) return false;
    if (rel.given && !relocations<Rel>("relocations", rel.v, relsz.v)) return false;
    if (relr.given && !table("relative relocations", relr.v, relrsz.v)) return false;
    if (jmprel.given) {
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

bool checkLibraryImage(const unsigned char* bytes, std::uint64_t size, std::string& why) {
  Image image{bytes, size, why, {}};
  Ehdr h;
  std::vector<Phdr> all;
  return image.header(h) && image.programHeaders(h, all) && image.dynamic(all);
}

}  // namespace runner
