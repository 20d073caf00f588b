#include "VorbisGuard.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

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
  // Each logical stream met, until its three header packets have been read.
  // A Vorbis stream's headers are read by the decoder's own header reader
  // too: the file reader gives up on the whole file (and, on a later link of
  // a chain, loses a little memory each time) when one of them is refused,
  // cut by the end of the file or of its link, holed, or not reached within
  // a gap of 64 KB, or when a link of the chain has no Vorbis stream.
  struct Stream {
    ogg_stream_state state;
    int packets = 0;
    bool vorbis = false, open = true;
    vorbis_info info;
    vorbis_comment comment;
  };
  constexpr int kMaxOpenStreams = 64;
  constexpr std::size_t kFeed = 64 * 1024;
  constexpr std::size_t kMaxGap = 64 * 1024;  // how far the file reader looks for a header's page
  VorbisBooks books(size);
  std::map<int, Stream> streams;
  int open = 0;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  bool ok = true;
  const auto fail = [&](std::string reason) {
    why = std::move(reason);
    ok = false;
  };
  const auto close = [&](Stream& s) {
    if (!s.open) return;
    ogg_stream_clear(&s.state);
    if (s.vorbis) {
      vorbis_comment_clear(&s.comment);
      vorbis_info_clear(&s.info);
    }
    s.open = false;
    --open;
  };
  // The link being read: its number, its streams in the order they start
  // (whether the serial was used by an earlier link, whether it is Vorbis),
  // and how many of its Vorbis streams still wait for headers.
  struct Start {
    int serial;
    bool earlier, vorbis;
  };
  std::vector<Start> starts;
  std::set<int> earlierSerials;
  int link = 0, waiting = 0;
  bool inStarts = false;
  // The file reader takes a link to begin at its first stream of a serial the
  // link before did not use, and takes the first Vorbis stream from there on:
  // there must be one, whichever earlier serials it passes over.
  const auto endLink = [&]() {
    if (!ok || link == 0) return;
    if (waiting > 0) {
      fail("the Vorbis headers of link " + std::to_string(link) + " cut short");
      return;
    }
    for (std::size_t from = 0; from < starts.size(); ++from) {
      if (std::none_of(starts.begin() + (long)from, starts.end(), [](const Start& st) { return st.vorbis; })) {
        fail("link " + std::to_string(link) + " of the Ogg file has no Vorbis stream" +
             (from ? " after the serials of earlier links" : ""));
        return;
      }
      if (!starts[from].earlier) break;
    }
    for (const Start& st : starts) earlierSerials.insert(st.serial);
  };
  std::size_t at = 0, skipped = 0;
  for (; ok && at < size;) {
    const std::size_t n = std::min(kFeed, size - at);
    char* buffer = ogg_sync_buffer(&sync, (long)n);
    if (!buffer) break;
    std::memcpy(buffer, bytes + at, n);
    ogg_sync_wrote(&sync, (long)n);
    at += n;
    ogg_page page;
    for (long r; ok && (r = ogg_sync_pageseek(&sync, &page)) != 0;) {
      if (r < 0) {
        skipped += (std::size_t)-r;
        continue;
      }
      if ((waiting > 0 || inStarts) && skipped >= kMaxGap) {
        fail("a gap of " + std::to_string(skipped) + " bytes in the Vorbis headers of link " + std::to_string(link));
        break;
      }
      skipped = 0;
      const int serial = ogg_page_serialno(&page);
      auto found = streams.find(serial);
      if (ogg_page_bos(&page)) {
        // A start after other pages begins the next link of a chain.
        if (!inStarts) {
          endLink();
          if (!ok) break;
          ++link;
          starts.clear();
          inStarts = true;
        }
        // A new stream, or the next link of a chain reusing a serial.
        if (found != streams.end()) close(found->second);
        if (open >= kMaxOpenStreams) {
          fail("more than " + std::to_string(kMaxOpenStreams) + " Ogg streams starting together");
          break;
        }
        Stream& s = streams[serial];
        s.packets = 0;
        s.vorbis = false;
        s.open = true;
        ogg_stream_init(&s.state, serial);
        ++open;
        found = streams.find(serial);
        // A Vorbis stream is known by its first packet, whole on this page.
        ogg_stream_pagein(&s.state, &page);
        ogg_packet op;
        if (ogg_stream_packetpeek(&s.state, &op) > 0 && vorbis_synthesis_idheader(&op)) {
          s.vorbis = true;
          vorbis_info_init(&s.info);
          vorbis_comment_init(&s.comment);
          ++waiting;
        }
        starts.push_back({serial, earlierSerials.count(serial) > 0, s.vorbis});
      } else {
        inStarts = false;
        if (found == streams.end() || !found->second.open) continue;
        ogg_stream_pagein(&found->second.state, &page);
      }
      Stream& s = found->second;
      if (!s.open) continue;
      ogg_packet op;
      for (int got; s.open && (got = ogg_stream_packetout(&s.state, &op)) != 0;) {
        if (got < 0) {
          if (!s.vorbis) continue;
          fail("a hole in the Vorbis headers of link " + std::to_string(link));
          break;
        }
        if (!s.vorbis) {
          close(s);
          break;
        }
        if (!books.check(op.packet, (std::size_t)op.bytes, why)) {
          ok = false;
          break;
        }
        if (vorbis_synthesis_headerin(&s.info, &s.comment, &op) != 0) {
          fail("Vorbis header " + std::to_string(s.packets + 1) + " of link " + std::to_string(link) + " refused");
          break;
        }
        if (++s.packets == 3) {
          --waiting;
          close(s);
        }
      }
    }
  }
  endLink();
  if (ok && link == 0) fail("no Ogg stream");
  for (auto& entry : streams) close(entry.second);
  ogg_sync_clear(&sync);
  return ok;
}

}  // namespace host
