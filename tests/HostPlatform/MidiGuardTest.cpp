// The MIDI check in front of the synthesiser's file player: songs it must
// pass on, in the form the player is given, and songs it must refuse, with
// the reason. What it passes on is played too, when a sound font is there.
#include "MidiGuard.h"

#include "deviceplatform/AudioHub.h"
#include "SoundWriters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using soundgen::MidiEvent;

std::string bytes(const char* text, std::size_t size) { return std::string(text, size); }

// A song of one track holding `events`, in the given format and division.
std::string song(const std::vector<MidiEvent>& events, int division = 480) {
  return soundgen::midiHeader(0, 1, division) + soundgen::midiChunk("MTrk", soundgen::midiTrack(events));
}

bool check(const std::string& file, host::MidiSong& song, std::string& why) {
  return host::checkMidi(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), song, why);
}

TEST(MidiGuard, SongsThePlayerTakesArePassedOnInTheFormItReads) {
  const std::string tune = soundgen::midiBytes(soundgen::tune());  // 1.25 s
  // Note on, a sysex and a text, a note by running status (the status
  // before them still holds), a sysex and another; a program change
  // and a channel pressure, one data byte each, by running status too. The
  // player takes a sysex or meta event for the running status: the status
  // is written out after one.
  std::vector<MidiEvent> running = {
      {0, "\x90\x3c\x64"},
      {0, bytes("\xF0\x04\x7E\x7F\x09\xF7", 6)},
      {0, "\xFF\x01\x04note"},
      {240, bytes("\x3c\x00", 2)},
      {0, "\x40\x64"},
      {0, bytes("\xF0\x02\x7E\xF7", 4)},
      {240, bytes("\x40\x00", 2)},
      {0, "\xC0\x05"},
      {0, "\x07"},
      {0, "\xD0\x40"},
      {0, "\x30"},
      {0, "\x91\x43\x64"},
      {480, bytes("\x43\x00", 2)},
  };
  const std::string runningFile = song(running);
  running[3].bytes = bytes("\x90\x3c\x00", 3);
  running[6].bytes = bytes("\x90\x40\x00", 3);
  const std::string runningGiven = song(running);
  // Format 1: the tempo in the first track (twice the speed) holds for the
  // notes in the second.
  const std::string tempoTrack = soundgen::midiTrack({{0, bytes("\xFF\x51\x03\x03\xD0\x90", 6)}});
  const std::string noteTrack = soundgen::midiTrack({{0, "\x90\x3c\x64"}, {960, bytes("\x80\x3c\x00", 3)}});
  const std::string twoTracks = soundgen::midiChunk("MTrk", tempoTrack) + soundgen::midiChunk("MTrk", noteTrack);
  // A time signature, a key signature and an SMPTE offset, each of its
  // fixed length, before a note.
  const std::string signatures = song({{0, bytes("\xFF\x58\x04\x03\x02\x18\x08", 7)},
                                       {0, bytes("\xFF\x59\x02\x00\x00", 5)},
                                       {0, bytes("\xFF\x54\x05\x60\x00\x00\x00\x00", 8)},
                                       {0, "\x90\x3c\x64"},
                                       {480, bytes("\x80\x3c\x00", 3)}});
  struct Case {
    const char* name;
    std::string file;
    std::string given;  // what the player is given
    std::size_t events;
    double seconds;
  } cases[] = {
      {"as written", tune, tune, 11, 1.25},
      // Chunks of other kinds, before and after the track, and bytes after
      // the last track are left out.
      {"other chunks left out",
       tune.substr(0, 14) + soundgen::midiChunk("XTRA", "notes") + tune.substr(14) + soundgen::midiChunk("XEND", "") + "\x01",
       tune, 11, 1.25},
      // A header longer than six bytes (a later revision's): its own bytes
      // kept, the length written as six and the rest left out.
      {"a longer header rewritten",
       "MThd" + bytes("\x00\x00\x00\x0A", 4) + tune.substr(8, 6) + "more" + tune.substr(14), tune, 11, 1.25},
      {"running status across sysex and meta events", runningFile, runningGiven, 14, 1.0},
      {"a tempo in one track for all", soundgen::midiHeader(1, 2, 480) + twoTracks,
       soundgen::midiHeader(1, 2, 480) + twoTracks, 5, 0.5},
      {"meta events of the lengths the format fixes", signatures, signatures, 6, 0.5},
  };
  const bool font = !host::soundFontPath().empty();
  for (const Case& c : cases) {
    host::MidiSong checked;
    std::string why;
    ASSERT_TRUE(check(c.file, checked, why)) << c.name << ": " << why;
    EXPECT_EQ(std::string(checked.bytes.begin(), checked.bytes.end()), c.given) << c.name;
    EXPECT_EQ(checked.events, c.events) << c.name;
    EXPECT_DOUBLE_EQ(checked.seconds, c.seconds) << c.name;
    if (!font) continue;
    // The player plays it to its end.
    std::vector<float> out;
    ASSERT_TRUE(host::decodeAudio(c.file.data(), c.file.size(), 3, 5 * host::kAudioRate, out, &why)) << c.name << why;
    EXPECT_NEAR((double)out.size() / 2, c.seconds * host::kAudioRate, host::kAudioRate / 10) << c.name;
    double energy = 0;
    for (float s : out) energy += (double)s * s;
    EXPECT_GT(energy, 1.0) << c.name;
  }
}

TEST(MidiGuard, SongsThePlayerWouldMisreadAreRefusedWithTheReason) {
  // Nine waits of 2^28 - 1 ticks: past the player's signed tick count.
  std::vector<MidiEvent> longWait(9, MidiEvent{0x0FFFFFFF, "\x90\x3c\x64"});
  // Events of two bytes each by running status: more than a song may hold
  // whatever its length.
  std::vector<MidiEvent> many = {{0, "\xB0\x07\x64"}};
  many.resize(host::MidiSong::kMaxEvents, MidiEvent{1, "\x07\x64"});
  const std::string track = soundgen::midiChunk("MTrk", soundgen::midiTrack({{0, "\x90\x3c\x64"}}));
  struct Case {
    const char* name;
    std::string file;
    const char* reason;
  } cases[] = {
      {"not MIDI", "RIFF and more bytes after it", "no MIDI file header"},
      {"a header of five bytes", "MThd" + bytes("\x00\x00\x00\x05\x00\x00\x00\x01\x01", 9) + track,
       "a MIDI file header of 5 bytes"},
      {"format 3", soundgen::midiHeader(3, 1, 480) + track, "MIDI file format 3"},
      {"no tracks", soundgen::midiHeader(1, 0, 480) + track, "0 tracks (1 to 128)"},
      {"129 tracks", soundgen::midiHeader(1, 129, 480) + track, "129 tracks (1 to 128)"},
      {"frame-based timing", soundgen::midiHeader(0, 1, 0xE728) + track, "frame-based (SMPTE) timing"},
      {"no ticks in a quarter", soundgen::midiHeader(0, 1, 0) + track, "no ticks in a quarter note"},
      {"two tracks announced, one there", soundgen::midiHeader(1, 2, 480) + track, "track 2 of 2 missing"},
      {"a data byte first", song({{0, "\x3c\x64"}}), "a data byte with no status before it in track 1"},
      {"a delta time of five bytes",
       soundgen::midiHeader(0, 1, 480) +
           soundgen::midiChunk("MTrk", bytes("\x81\x81\x81\x81\x01\x80\x3c\x00\x00\xFF\x2F\x00", 12)),
       "a damaged delta time in track 1"},
      {"a system status the file cannot hold", song({{0, "\xF4"}}), "status byte 0xF4 in track 1"},
      {"a sysex longer than its track", song({{0, bytes("\xF0\x7F\x00", 3)}}), "an event cut by the end of its track"},
      {"a tempo of two bytes", song({{0, bytes("\xFF\x51\x02\x07\xA1", 5)}}), "a tempo of 0 microseconds"},
      // Well-formed events the player refuses the whole file for.
      {"a sysex escape", song({{0, "\x90\x3c\x64"}, {0, bytes("\xF7\x02\xF3\x01", 4)}}),
       "a sysex escape event (0xF7), which the player does not play in track 1"},
      {"a sysex sent in two packets",
       song({{0, bytes("\xF0\x03\x7E\x7F\x09", 5)}, {0, bytes("\xF7\x02\x01\xF7", 4)}}),
       "a sysex escape event (0xF7), which the player does not play in track 1"},
      {"an end of track of one byte", song({{0, bytes("\xFF\x2F\x01\x00", 4)}}),
       "an end-of-track event of 1 byte (the format's 0) in track 1"},
      {"a time signature of two bytes", song({{0, bytes("\xFF\x58\x02\x04\x02", 5)}}),
       "a time signature of 2 bytes (the format's 4) in track 1"},
      {"a key signature of three bytes", song({{0, bytes("\xFF\x59\x03\x00\x00\x00", 6)}}),
       "a key signature of 3 bytes (the format's 2) in track 1"},
      {"an SMPTE offset of two bytes", song({{0, bytes("\xFF\x54\x02\x00\x00", 5)}}),
       "an SMPTE offset of 2 bytes (the format's 5) in track 1"},
      {"a track past the player's ticks", song(longWait, 0x7FFF), "a track of 2415919095 ticks in track 1"},
      {"more events than any song", song(many), "more than 262144 events"},
  };
  for (const Case& c : cases) {
    host::MidiSong checked;
    std::string why;
    EXPECT_FALSE(check(c.file, checked, why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

}  // namespace
