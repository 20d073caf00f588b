#include "MidiGuard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

std::uint32_t be(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

void putBe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back((std::uint8_t)(v >> (8 * i)));
}

std::string hex(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof(text), "0x%02X", v & 0xFFu);
  return text;
}

// One track chunk's events, each read within the chunk.
class TrackReader {
public:
  TrackReader(const std::uint8_t* p, std::size_t size) : mP(p), mSize(size) {}
  std::size_t pos() const { return mPos; }
  std::size_t left() const { return mSize - mPos; }
  bool byte(std::uint8_t& v) {
    if (!left()) return false;
    v = mP[mPos++];
    return true;
  }
  // A variable-length quantity: at most four bytes, as the format has it.
  bool number(std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b = 0;
      if (!byte(b)) return false;
      v = v << 7 | (b & 0x7Fu);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool skip(std::size_t n) {
    if (n > left()) return false;
    mPos += n;
    return true;
  }
  const std::uint8_t* at() const { return mP + mPos; }

private:
  const std::uint8_t* mP;
  std::size_t mSize, mPos = 0;
};

// Meta events of a length fixed by the format: the player refuses the whole
// file for one of another length. (A tempo's length is checked with its
// value below.)
struct FixedMeta {
  std::uint8_t type;
  std::uint32_t length;
  const char* name;
};

const FixedMeta* fixedMeta(std::uint8_t type) {
  static const FixedMeta kinds[] = {
      {0x2F, 0, "an end-of-track event"},
      {0x54, 5, "an SMPTE offset"},
      {0x58, 4, "a time signature"},
      {0x59, 2, "a key signature"}};
  for (const FixedMeta& k : kinds)
    if (k.type == type) return &k;
  return nullptr;
}

struct TempoChange {
  std::uint64_t tick;
  std::uint32_t micros;
};

}  // namespace

bool checkMidi(const std::uint8_t* b, std::size_t size, MidiSong& song, std::string& why) {
  song = MidiSong{};
  if (size < 14 || std::memcmp(b, "MThd", 4) != 0) {
    why = "no MIDI file header";
    return false;
  }
  const std::uint32_t headerLength = be(b + 4, 4);
  if (headerLength < 6 || headerLength > size - 8) {
    why = "a MIDI file header of " + std::to_string(headerLength) + " bytes";
    return false;
  }
  const unsigned format = be(b + 8, 2), tracks = be(b + 10, 2), division = be(b + 12, 2);
  if (format > 2) {
    why = "MIDI file format " + std::to_string(format);
    return false;
  }
  if (tracks < 1 || tracks > (unsigned)MidiSong::kMaxTracks) {
    why = std::to_string(tracks) + " tracks (1 to " + std::to_string(MidiSong::kMaxTracks) + ")";
    return false;
  }
  if (division & 0x8000) {
    why = "frame-based (SMPTE) timing, which the player does not play";
    return false;
  }
  if (division == 0) {
    why = "no ticks in a quarter note";
    return false;
  }
  std::vector<std::uint8_t>& out = song.bytes;
  out.insert(out.end(), b, b + 8);
  out[7] = 6;
  out[4] = out[5] = out[6] = 0;
  out.insert(out.end(), b + 8, b + 14);

  std::vector<TempoChange> tempos;
  std::uint64_t lastTick = 0;
  std::size_t pos = 8 + headerLength;
  for (unsigned track = 0; track < tracks;) {
    if (size - pos < 8) {
      why = "track " + std::to_string(track + 1) + " of " + std::to_string(tracks) + " missing";
      return false;
    }
    const std::uint32_t length = be(b + pos + 4, 4);
    const bool isTrack = std::memcmp(b + pos, "MTrk", 4) == 0;
    if (length > size - pos - 8) {
      why = std::string(isTrack ? "a track" : "a chunk") + " of " + std::to_string(length) +
            " bytes past the end of the file";
      return false;
    }
    const std::size_t body = pos + 8;
    pos = body + length;
    if (!isTrack) continue;  // a chunk of another kind: left out
    ++track;
    const std::string where = " in track " + std::to_string(track);
    TrackReader r(b + body, length);
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    bool ended = false;
    // The track as the player is given it: the player takes a sysex or meta
    // event for the running status, so a channel event relying on the
    // status from before one has that status written out.
    std::vector<std::uint8_t> events;
    bool afterSystem = false;
    while (!ended) {
      std::uint32_t delta = 0;
      std::uint8_t status = 0;
      const std::size_t eventAt = r.pos();
      if (!r.number(delta) || !r.byte(status)) {
        why = (r.left() ? "a damaged delta time" : "no end-of-track event") + where;
        return false;
      }
      const std::size_t statusAt = r.pos() - 1;
      tick += delta;
      if (++song.events > MidiSong::kMaxEvents) {
        why = "more than " + std::to_string(MidiSong::kMaxEvents) + " events";
        return false;
      }
      bool fits = true;
      if (status < 0x80) {
        // Running status: this byte is the first data byte.
        if (!running) {
          why = "a data byte with no status before it" + where;
          return false;
        }
        fits = (running & 0xE0) == 0xC0 || r.skip(1);
      } else if (status < 0xF0) {
        running = status;
        fits = r.skip((status & 0xE0) == 0xC0 ? 1 : 2);
      } else if (status == 0xF0) {
        std::uint32_t n = 0;
        fits = r.number(n) && r.skip(n);
      } else if (status == 0xF7) {
        // An escape (or a sysex's later packet): the player refuses the
        // whole file for one, whatever it holds.
        why = "a sysex escape event (0xF7), which the player does not play" + where;
        return false;
      } else if (status == 0xFF) {
        std::uint8_t type = 0;
        std::uint32_t n = 0;
        fits = r.byte(type) && r.number(n) && n <= r.left();
        const FixedMeta* fixed = fits ? fixedMeta(type) : nullptr;
        if (fixed && n != fixed->length) {
          why = std::string(fixed->name) + " of " + std::to_string(n) + (n == 1 ? " byte" : " bytes") +
                " (the format's " + std::to_string(fixed->length) + ")" + where;
          return false;
        }
        if (fits && type == 0x51) {
          const std::uint32_t micros = n == 3 ? be(r.at(), 3) : 0;
          if (micros < MidiSong::kMinTempo) {
            why = "a tempo of " + std::to_string(micros) + " microseconds a quarter note (at least " +
                  std::to_string(MidiSong::kMinTempo) + ")" + where;
            return false;
          }
          tempos.push_back({tick, micros});
        }
        ended = fits && type == 0x2F;
        fits = fits && r.skip(n);
      } else {
        why = "status byte " + hex(status) + where;
        return false;
      }
      if (!fits) {
        why = "an event cut by the end of its track" + where;
        return false;
      }
      events.insert(events.end(), b + body + eventAt, b + body + statusAt);
      if (status < 0x80 && afterSystem) events.push_back(running);
      events.insert(events.end(), b + body + statusAt, b + body + r.pos());
      afterSystem = status >= 0xF0;
    }
    // The player keeps its ticks in a signed 32-bit count.
    if (tick >= (1u << 31)) {
      why = "a track of " + std::to_string(tick) + " ticks" + where;
      return false;
    }
    lastTick = std::max(lastTick, tick);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    putBe(out, (std::uint32_t)events.size(), 4);
    out.insert(out.end(), events.begin(), events.end());
  }

  // The song's length by its tempo map: changes in any track hold for all.
  std::stable_sort(tempos.begin(), tempos.end(), [](const TempoChange& x, const TempoChange& y) { return x.tick < y.tick; });
  double micros = 0;
  std::uint64_t at = 0;
  std::uint32_t tempo = 500000;  // 120 beats a minute until the first change
  for (const TempoChange& t : tempos) {
    if (t.tick >= lastTick) break;
    micros += (double)(t.tick - at) * tempo / division;
    at = t.tick;
    tempo = t.micros;
  }
  micros += (double)(lastTick - at) * tempo / division;
  song.seconds = micros / 1e6;
  if (song.seconds > MidiSong::kMaxSeconds) {
    why = "a song of " + std::to_string((long long)song.seconds) + " seconds (at most an hour)";
    return false;
  }
  const double allowed = MidiSong::kEventsAllowance + MidiSong::kEventsPerSecond * song.seconds;
  if ((double)song.events > allowed) {
    why = std::to_string(song.events) + " events in a song of " + std::to_string((long long)song.seconds) +
          " seconds (at most " + std::to_string((long long)allowed) + ")";
    return false;
  }
  return true;
}

}  // namespace host
