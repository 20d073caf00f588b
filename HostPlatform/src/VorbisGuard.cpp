#include "VorbisGuard.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace host {

namespace {

// Bits of a packet, least significant first within each byte, as the Vorbis
// packer writes them. Every read is bounded by the bits that remain.
class BitReader {
public:
  BitReader(const std::uint8_t* p, std::size_t size) : mData(p), mBits((std::uint64_t)size * 8) {}
  std::uint64_t left() const { return mBits - mPos; }
  // False (and nothing read) when fewer than n bits remain; n <= 32.
  bool read(unsigned n, std::uint32_t& value) {
    if (n > left()) return false;
    value = 0;
    for (unsigned i = 0; i < n; ++i, ++mPos)
      value |= (std::uint32_t)((mData[mPos >> 3] >> (mPos & 7)) & 1u) << i;
    return true;
  }
  bool skip(std::uint64_t n) {
    if (n > left()) return false;
    mPos += n;
    return true;
  }

private:
  const std::uint8_t* mData;
  std::uint64_t mBits, mPos = 0;
};

unsigned ilog(std::uint32_t v) {
  unsigned n = 0;
  for (; v; v >>= 1) ++n;
  return n;
}

// The greatest r with r^dim <= entries: how many values a book of lookup
// type 1 stores.
std::uint32_t lookup1Values(std::uint32_t entries, std::uint32_t dim) {
  const auto fits = [&](std::uint64_t r) {
    std::uint64_t acc = 1;
    for (std::uint32_t i = 0; i < dim; ++i) {
      acc *= r;
      if (acc > entries) return false;
    }
    return true;
  };
  std::uint32_t lo = 0, hi = entries;  // fits(lo), and entries >= 1 keeps fits(1)
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// The decoder's tables for all books together: a fixed allowance (the largest
// books an encoder writes for a short sound) and 64 cells per byte of file.
constexpr std::uint64_t kCellsAllowance = 1u << 18;
constexpr std::uint64_t kCellsPerByte = 64;
constexpr std::uint64_t kMaxCells = 1u << 22;  // about 40 MB of tables, whatever the file

}  // namespace

VorbisBooks::VorbisBooks(std::size_t fileBytes)
    : mLimit(std::min<std::uint64_t>(kMaxCells, kCellsAllowance + kCellsPerByte * (std::uint64_t)fileBytes)) {}

bool VorbisBooks::check(const std::uint8_t* packet, std::size_t size, std::string& why) {
  if (size < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0) return true;
  BitReader bits(packet + 7, size - 7);
  std::uint32_t count = 0;
  const auto cut = [&](std::uint32_t book) {
    why = "a Vorbis setup header cut or damaged in codebook " + std::to_string(book);
    return false;
  };
  if (!bits.read(8, count)) return cut(0);
  for (std::uint32_t book = 0; book <= count; ++book) {
    std::uint32_t sync = 0, dim = 0, entries = 0, ordered = 0;
    if (!bits.read(24, sync) || sync != 0x564342 || !bits.read(16, dim) || !bits.read(24, entries) ||
        !bits.read(1, ordered))
      return cut(book);
    if (entries > kMaxEntries) {
      why = "a Vorbis codebook of " + std::to_string(entries) + " entries (at most " + std::to_string(kMaxEntries) + ")";
      return false;
    }
    if (ilog(dim) + ilog(entries) > 24) {
      why = "a Vorbis codebook of " + std::to_string(entries) + " entries of " + std::to_string(dim) + " dimensions";
      return false;
    }
    mLargest = std::max(mLargest, entries);
    std::uint32_t v = 0;
    if (!ordered) {
      std::uint32_t sparse = 0;
      if (!bits.read(1, sparse)) return cut(book);
      // At least one bit an entry (sparse) or five: what remains must hold them.
      if ((std::uint64_t)entries * (sparse ? 1 : 5) > bits.left()) return cut(book);
      for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint32_t used = 1;
        if (sparse && !bits.read(1, used)) return cut(book);
        if (used && !bits.read(5, v)) return cut(book);
      }
    } else {
      std::uint32_t length = 0;
      if (!bits.read(5, length)) return cut(book);
      ++length;
      // Each run of entries has a longer code than the one before: at most 32 runs.
      for (std::uint32_t done = 0; done < entries; ++length) {
        std::uint32_t run = 0;
        if (length > 32 || !bits.read(ilog(entries - done), run) || run > entries - done) return cut(book);
        done += run;
      }
    }
    std::uint32_t lookup = 0;
    if (!bits.read(4, lookup) || lookup > 2) return cut(book);
    std::uint64_t cells = entries;
    if (lookup) {
      std::uint32_t width = 0, sequence = 0;
      if (!bits.skip(64) || !bits.read(4, width) || !bits.read(1, sequence)) return cut(book);
      const std::uint64_t values = lookup == 1 ? (dim ? lookup1Values(entries, dim) : 0) : (std::uint64_t)entries * dim;
      if (!bits.skip(values * (width + 1))) return cut(book);
      // Every used entry gets a vector of dim values when the book is built.
      cells += (std::uint64_t)entries * dim;
    }
    mCells += cells;
    if (mCells > mLimit) {
      why = "Vorbis codebooks of " + std::to_string(mCells) + " cells (at most " + std::to_string(mLimit) +
            " for a file of this size)";
      return false;
    }
  }
  return true;
}

bool checkOggVorbis(const std::uint8_t* bytes, std::size_t size, std::string& why) {
  // Each logical stream met, until its three header packets have been seen.
  struct Stream {
    ogg_stream_state state;
    int packets = 0;
    bool vorbis = false, open = true;
  };
  constexpr int kMaxOpenStreams = 64;
  constexpr std::size_t kFeed = 64 * 1024;
  VorbisBooks books(size);
  std::map<int, Stream> streams;
  int open = 0;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  bool ok = true;
  const auto close = [&](Stream& s) {
    if (!s.open) return;
    ogg_stream_clear(&s.state);
    s.open = false;
    --open;
  };
  for (std::size_t at = 0; ok && at < size;) {
    const std::size_t n = std::min(kFeed, size - at);
    char* buffer = ogg_sync_buffer(&sync, (long)n);
    if (!buffer) break;
    std::memcpy(buffer, bytes + at, n);
    ogg_sync_wrote(&sync, (long)n);
    at += n;
    ogg_page page;
    for (int r; ok && (r = ogg_sync_pageout(&sync, &page)) != 0;) {
      if (r < 0) continue;
      const int serial = ogg_page_serialno(&page);
      auto found = streams.find(serial);
      if (ogg_page_bos(&page)) {
        // A new stream, or the next link of a chain reusing a serial.
        if (found != streams.end()) close(found->second);
        if (open >= kMaxOpenStreams) {
          why = "more than " + std::to_string(kMaxOpenStreams) + " Ogg streams starting together";
          ok = false;
          break;
        }
        Stream& s = streams[serial];
        s = Stream{};
        ogg_stream_init(&s.state, serial);
        ++open;
        found = streams.find(serial);
      }
      if (found == streams.end() || !found->second.open) continue;
      Stream& s = found->second;
      ogg_stream_pagein(&s.state, &page);
      ogg_packet op;
      for (int got; s.open && (got = ogg_stream_packetout(&s.state, &op)) != 0;) {
        if (got < 0) continue;
        if (s.packets == 0) s.vorbis = op.bytes >= 7 && op.packet[0] == 1 && std::memcmp(op.packet + 1, "vorbis", 6) == 0;
        if (s.vorbis && !books.check(op.packet, (std::size_t)op.bytes, why)) {
          ok = false;
          break;
        }
        if (++s.packets == 3 || !s.vorbis) close(s);
      }
    }
  }
  for (auto& entry : streams) close(entry.second);
  ogg_sync_clear(&sync);
  return ok;
}

}  // namespace host
