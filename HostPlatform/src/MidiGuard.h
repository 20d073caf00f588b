#pragma once
// The synthesiser's file player trusts a standard MIDI file's chunks: a cut
// track or an unknown chunk can keep it reading for ever inside its first
// tick, and a damaged delta time makes it play silence for hours. Every MIDI
// file is read here first, chunk by chunk and event by event, and the player
// is given only what was checked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct MidiSong {
  static constexpr int kMaxTracks = 128;                  // what the player keeps
  static constexpr std::uint32_t kMinTempo = 1000;        // microseconds a quarter note
  static constexpr std::size_t kMaxEvents = 1u << 18;     // whatever the song's length
  static constexpr std::size_t kEventsAllowance = 4096;   // and in proportion to it:
  static constexpr std::size_t kEventsPerSecond = 1000;   // a dense song's events
  static constexpr double kMaxSeconds = 3600;

  // The header and the track chunks, each up to its end-of-track event: all
  // the player is given (other chunks and trailing bytes are left out; a
  // channel event by running status after a sysex or meta event has its
  // status written out, as the player takes those for the running status).
  std::vector<std::uint8_t> bytes;
  double seconds = 0;      // the song's length by its tempo map
  std::size_t events = 0;  // in all tracks
};

// False with the reason for a file the player must not be given.
bool checkMidi(const std::uint8_t* bytes, std::size_t size, MidiSong& song, std::string& why);

}  // namespace host
