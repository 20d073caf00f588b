#pragma once
// How loud the sounds of a title are next to its narration, as a listener
// meets them: the RMS of their loudest half second (soundgen's
// loudestHalfSecond), in dBFS. Read from the sound files of a title folder,
// or from a run's mix (the runner's --audio-out) with its journal
// (--journal), which says which sound played when.
#include <string>
#include <vector>

namespace soundlevels {

// What a sound is to the listener, by its file's name: the narration (the
// pages' sentences, the dictionary's descriptions, the words read one by
// one), parts of a word (a phoneme, some of them a quiet consonant), a loop
// that plays under the rest (the activities' music, the ambience, a song),
// or an effect (every cue, game sound, chime, message).
enum class Role { Narration, WordPart, Loop, Effect };
Role roleOf(const std::string& name);
const char* roleName(Role role);

// A sound's loudest half second: where it was heard (seconds into the sound,
// or into the run) and how often it played (1 for a file).
struct Level {
  std::string name;
  Role role = Role::Effect;
  double db = -120;
  double at = 0;
  int plays = 0;
};

struct Report {
  double narrationDb = -120;  // the narration's loudest half second
  std::string narrationName;  // where it was heard
  double narrationAt = 0;
  std::vector<Level> levels;  // every sound, by name
  // Lines naming each sound (or half second of the run) more than `margin`
  // dB above the narration's loudest half second; empty when none is.
  std::vector<std::string> over;
  // Of a title's files: lines naming each sound too quiet to be heard over
  // the rest, or silent: a sound but a loop more than `margin` dB under the
  // narration's loudest half second, a loop more than kLoopFloor dB under it.
  // (A run's quiet half seconds are pauses: nothing is under in a run.)
  std::vector<std::string> under;
  std::string error;  // a file that could not be read
};

// How far under the narration a loop may lie and still be heard under it.
constexpr double kLoopFloor = 20;

// Every sound file (WAV, Ogg; MIDI when a sound font is installed) under the
// title folder, decoded as the device plays it, named by its path there.
Report titleReport(const std::string& title, double margin = 3);

// A run's mix, a 16-bit PCM WAV file, and the text of the same run's
// journal (each sound call after its clock time, "@12.5 StartAudio PATH ...
// -> ID"), the sounds' lengths read from the title folder it played: each
// sound's loudest half second of the mix while it played (whatever else
// played with it), the narration's the loudest half second while only
// narration and loops played (in a run that heard none, the loudest half
// second of the title's narration files), and every half second of the run
// more than `margin` dB above it in `over`, with what played then.
Report captureReport(const std::string& wav, const std::string& journal, const std::string& title,
                     double margin = 3);

// The report as a table, the narration first.
std::string format(const Report& report, double margin = 3);

}  // namespace soundlevels
