/*
 * Measures how loud sounds are by their loudest half second and compares them with the loudest
 * narration. The reports start by decoding the title's files into a map by relative path. One
 * judges those files directly; the other reads a run's mix and its journal, turns the journal's
 * calls into spans of time, and lays them over the mix's levels. Both use the same grid: level k
 * covers half a second from 0.05 * k seconds. What cannot be read is gathered as text in the
 * report's error, and the table is made from the finished report.
 */
#include "SoundLevels.h"

#include "SoundWriters.h"
#include "deviceplatform/AudioHub.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace soundlevels {

namespace fs = std::filesystem;

namespace {

bool has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// One buffer shared by all uses of print, which copies the text out before returning, so calls
// must not overlap on several threads. A line longer than 511 characters is cut there.
char buf[512];
template <typename... A>
std::string print(const char* format, A... a) {
  std::snprintf(buf, sizeof buf, format, a...);
  return buf;
}

// A decoded sound of the title: its length and loudest half second.
struct Decoded {
  double seconds = 0;
  Level level;
};

// Every sound file under the title folder, by its path there.
std::map<std::string, Decoded> decodeTitle(const std::string& title, std::string& error) {
  // A file that fails to decode gets no entry here, only a line in error, so later steps see it as
  // an unknown sound.
  std::map<std::string, Decoded> out;
  std::error_code ec;
  // The error-code forms end the walk on a failure instead of throwing; what was found until then
  // is kept and the failure is added to error after the loop.
  for (fs::recursive_directory_iterator it(title, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string ext = it->path().extension().string();
    // The extension is compared exactly, capitals included. A MIDI file needs a sound font to be
    // rendered, so without one it is passed over and not reported as an error.
    if (ext != ".wav" && ext != ".ogg" && !(ext == ".mid" && !host::soundFontPath().empty())) continue;
    std::ifstream in(it->path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = fs::relative(it->path(), title).string();
    soundgen::Pcm pcm;
    // The decoder is handed only the samples, so the rate and channel count that frames() and the
    // level windows rely on are set here.
    pcm.rate = host::kAudioRate;
    pcm.channels = 2;
    std::string why;
    // (At most ten minutes: the book's longest sound is well under one.)
    if (!host::decodeAudio(bytes.data(), bytes.size(), 0, 600 * (std::size_t)host::kAudioRate, pcm.samples, &why)) {
      error += name + ": " + why + "\n";
      continue;
    }
    Decoded& d = out[name];
    d.seconds = (double)pcm.frames() / pcm.rate;
    d.level.name = name;
    d.level.role = roleOf(name);
    d.level.plays = 1;
    const std::vector<double> levels = soundgen::halfSecondLevels(pcm);
    const auto loudest = std::max_element(levels.begin(), levels.end());
    // With no levels the entry keeps its starting -120 dB, which titleReport words as silent.
    if (loudest != levels.end()) {
      d.level.db = soundgen::dbfs(*loudest);
      // The index counts steps of 50 ms: the level at index 13 starts at 0.65 s.
      d.level.at = 0.05 * (double)(loudest - levels.begin());
    }
  }
  if (ec) error += title + ": " + ec.message() + "\n";
  return out;
}

// One sound's play in a run: from its start to its stop, its end, or the
// run's end.
struct Play {
  std::string name;
  Role role;
  // Seconds on the run's clock, the same clock as the mix's levels.
  double from, to;
};

// The sounds' plays the journal records, in start order; a sound that is
// no loop ends by its own length at the latest.
std::vector<Play> playsOf(const std::string& journal, const std::map<std::string, Decoded>& sounds, double runEnd) {
  std::vector<Play> plays;
  // Holds an index and not a pointer, because plays may move its elements as it grows.
  std::map<long, std::size_t> open;  // sound id -> its play
  // Ends a play at t unless its own length already ended it earlier. An id that is not open is
  // ignored, so a repeated stop does no harm.
  auto close = [&](long id, double t) {
    auto it = open.find(id);
    if (it == open.end()) return;
    plays[it->second].to = std::min(plays[it->second].to, t);
    open.erase(it);
  };
  std::istringstream in(journal);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '@') continue;
    std::istringstream words(line.substr(1));
    double t = 0;
    std::string call;
    if (!(words >> t >> call)) continue;
    // Searches from the right, since the call's result stands after the line's last arrow; a line
    // without one counts as result 0.
    const std::size_t arrow = line.rfind("-> ");
    const long result = arrow == std::string::npos ? 0 : std::atol(line.c_str() + arrow + 3);
    if (call == "StartAudio") {
      std::string path;
      unsigned volume = 0, priority = 0;
      int pan = 0;
      std::string payload, flags;
      // A start that gave no positive id played nothing and makes no play.
      if (!(words >> path >> volume >> priority >> pan >> payload >> flags) || result <= 0) continue;
      const bool loop = (std::strtoul(flags.c_str(), nullptr, 16) & Orvane::Tessel::kAudioOptionLoop) != 0;
      double to = runEnd;
      // The journal's path may be longer than the one in the map. Failing an exact match, a sound
      // matches when its whole name ends the path right after a slash: "x/snd/a.ogg" finds
      // "snd/a.ogg", while "x/mysnd/a.ogg" does not.
      auto known = sounds.find(path);
      if (known == sounds.end())
        for (auto it = sounds.begin(); it != sounds.end(); ++it)
          if (path.size() > it->first.size() && path.compare(path.size() - it->first.size(), std::string::npos, it->first) == 0 &&
              path[path.size() - it->first.size() - 1] == '/')
            known = it;
      // A sound of 2 s started at 12.5 ends by 14.5. A loop, or a sound whose length is not known,
      // is taken to last until a stop or the run's end.
      if (!loop && known != sounds.end()) to = std::min(to, t + known->second.seconds);
      const std::string name = known != sounds.end() ? known->first : path;
      // An id given out again ends its earlier play here, before the entry is overwritten and that
      // play can no longer be closed.
      close(result, t);
      open[result] = plays.size();
      plays.push_back({name, roleOf(name), t, to});
    } else if (call == "StopAudio") {
      long id = 0;
      if (words >> id) close(id, t);
    } else if (call == "IsAudioPlaying" && result == 0) {
      // An answer of 0 shows that the sound has ended by now, so the play is closed at the time of
      // the question.
      long id = 0;
      if (words >> id) close(id, t);
    } else if (call == "StopAllAudio") {
      while (!open.empty()) close(open.begin()->first, t);
    }
  }
  return plays;
}

// The RMS of each half second of a 16-bit WAV file starting every 50 ms.
bool captureLevels(const std::string& path, std::vector<double>& levels, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    error = path + ": " + sf_strerror(nullptr) + "\n";
    return false;
  }
  if (info.samplerate <= 0 || info.channels <= 0) {
    sf_close(file);
    error = path + ": no sound\n";
    return false;
  }
  // Frames in 50 ms, 2205 at 44100 Hz; ten such blocks make one window.
  const sf_count_t step = info.samplerate / 20;
  std::vector<short> block((std::size_t)(step * info.channels));
  std::vector<double> stretch;
  for (;;) {
    const sf_count_t got = sf_readf_short(file, block.data(), step);
    if (got <= 0) break;
    double square = 0;
    for (sf_count_t i = 0; i < got * info.channels; ++i) {
      const double v = block[(std::size_t)i] / 32768.0;
      square += v * v;
    }
    // Keeps the sum of squares, not a mean, so that the windows can add and subtract whole blocks.
    stretch.push_back(square);
  }
  sf_close(file);
  // Samples in a full window over all channels. A short last block is still divided by this, as if
  // silence filled the rest.
  const double window = 10.0 * (double)step * info.channels;
  double square = 0;
  for (std::size_t k = 0; k < stretch.size(); ++k) {
    // A running sum over the last ten blocks: add the new one, drop the one that left. The first
    // level comes with the tenth block, so 12 blocks give 3 levels and fewer than ten give none.
    square += stretch[k];
    if (k >= 10) square -= stretch[k - 10];
    // Subtracting can leave a tiny negative sum from rounding, which the square root must not see.
    if (k + 1 >= 10) levels.push_back(std::sqrt(std::max(0.0, square) / window));
  }
  return true;
}

}  // namespace

Role roleOf(const std::string& name) {
  // The tests run in order and the first match wins. They search the whole relative path, folders
  // included, and the parts with a slash need a folder before them: "snd/desc_cat.ogg" is
  // narration, "desc_cat.ogg" alone is an effect.
  if (has(name, "_Story_TXT.") || has(name, "/desc_") || has(name, "/word_")) return Role::Narration;
  if (has(name, "/ph_")) return Role::WordPart;
  if (has(name, "act_music") || has(name, "breeze") || has(name, ".mid")) return Role::Loop;
  return Role::Effect;
}

const char* roleName(Role role) {
  switch (role) {
    case Role::Narration: return "narration";
    case Role::WordPart: return "word part";
    case Role::Loop: return "loop";
    case Role::Effect: break;
  }
  return "effect";
}

Report titleReport(const std::string& title, double margin) {
  Report r;
  // The narration's level must be settled over all sounds before any is judged, hence the separate
  // passes below.
  const std::map<std::string, Decoded> sounds = decodeTitle(title, r.error);
  for (const auto& [name, d] : sounds) {
    r.levels.push_back(d.level);
    // Only a louder sound replaces the current one, so among equals the first by name stays, and
    // narration at -120 dB counts as none.
    if (d.level.role == Role::Narration && d.level.db > r.narrationDb) {
      r.narrationDb = d.level.db;
      r.narrationName = name;
      r.narrationAt = d.level.at;
    }
  }
  for (const Level& l : r.levels)
    if (l.role != Role::Narration && l.db > r.narrationDb + margin)
      r.over.push_back(print("%s (%s): %.1f dBFS, %.1f dB above the narration", l.name.c_str(), roleName(l.role), l.db,
                             l.db - r.narrationDb));
  for (const Level& l : r.levels) {
    // With narration at -18 dB and a margin of 3, an effect is too quiet below -21 and a loop
    // below -38. Narration files are held to this too, against the loudest of them.
    const double floor = r.narrationDb - (l.role == Role::Loop ? kLoopFloor : margin);
    if (l.db < floor)
      r.under.push_back(l.db <= -120 ? print("%s (%s): silent", l.name.c_str(), roleName(l.role))
                                     : print("%s (%s): %.1f dBFS, %.1f dB under the narration", l.name.c_str(),
                                             roleName(l.role), l.db, r.narrationDb - l.db));
  }
  // Goes into over so that the program's exit status reports it.
  if (r.narrationName.empty()) r.over.push_back("no narration among the title's sounds");
  return r;
}

Report captureReport(const std::string& wav, const std::string& journal, const std::string& title, double margin) {
  Report r;
  std::vector<double> levels;
  if (!captureLevels(wav, levels, r.error)) return r;
  const std::map<std::string, Decoded> sounds = decodeTitle(title, r.error);
  // Undoes the nine blocks lost to the window: 3 levels came from 12 blocks, so the run ends at
  // 0.6 s.
  const double runEnd = 0.05 * (double)(levels.size() + 9);
  const std::vector<Play> plays = playsOf(journal, sounds, runEnd);

  std::map<std::string, Level> bySound;
  for (const Play& p : plays) {
    Level& l = bySound[p.name];
    l.name = p.name;
    l.role = p.role;
    ++l.plays;
  }
  // Each half second: the sounds that played in it (the plays are in start order).
  double overFrom = -1, overTo = 0, overDb = -120;
  std::set<std::string> overPlaying;
  std::vector<std::pair<double, std::set<std::string>>> over;  // each over half second: level, what played
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const double from = 0.05 * (double)k, to = from + 0.5, db = soundgen::dbfs(levels[k]);
    bool narration = false, other = false;
    std::set<std::string> playing;
    for (const Play& p : plays) {
      // Relies on the plays being in start order: once one starts after this window, the later
      // ones do too.
      if (p.from >= to) break;
      if (p.to <= from) continue;
      playing.insert(p.name);
      Level& l = bySound[p.name];
      // The level is that of the whole mix, so a quiet sound is credited with whatever loud sound
      // played beside it.
      if (db > l.db) {
        l.db = db;
        l.at = from;
      }
      // Narration must fill the whole window, while an effect touching any part of it spoils it:
      // one ending at 2.05 rules out the window from 2.00 to 2.50. Word parts count as narration
      // here, unlike in titleReport.
      if (p.role == Role::Narration || p.role == Role::WordPart) narration = narration || (p.from <= from && p.to >= to);
      else if (p.role != Role::Loop) other = true;
    }
    if (narration && !other && db > r.narrationDb) {
      r.narrationDb = db;
      r.narrationAt = from;
      r.narrationName.clear();
      for (const std::string& name : playing)
        if (roleOf(name) == Role::Narration || roleOf(name) == Role::WordPart) r.narrationName = name;
    }
    // Kept for a second pass, because the narration's final level is known only after the last
    // window.
    over.push_back({db, playing});
  }
  for (auto& [name, l] : bySound) r.levels.push_back(l);
  // A run that heard no narration (a part of the book without a story
  // page) is held to the title's narration as its files have it.
  if (r.narrationName.empty()) {
    for (const auto& [name, d] : sounds)
      if (d.level.role == Role::Narration && d.level.db > r.narrationDb) {
        r.narrationDb = d.level.db;
        r.narrationName = name + " (its file: none in the run)";
        r.narrationAt = d.level.at;
      }
  }
  // Returns before the comparison, which would otherwise measure every window against the starting
  // -120 dB.
  if (r.narrationName.empty()) {
    r.over.push_back("no narration heard in the run, and none among the title's sounds");
    return r;
  }
  // Runs of half seconds above the narration's by more than the margin,
  // one line each.
  for (std::size_t k = 0; k <= over.size(); ++k) {
    // The loop goes one step past the last window; that step is never loud and so closes a stretch
    // still open at the end.
    const bool loud = k < over.size() && over[k].first > r.narrationDb + margin;
    if (loud) {
      if (overFrom < 0) {
        overFrom = 0.05 * (double)k;
        overDb = -120;
        overPlaying.clear();
      }
      // The windows overlap, so loud ones from k = 40 to 43 make one stretch from 2.00 to 2.65 s.
      overTo = 0.05 * (double)k + 0.5;
      overDb = std::max(overDb, over[k].first);
      overPlaying.insert(over[k].second.begin(), over[k].second.end());
    } else if (overFrom >= 0) {
      std::string names;
      for (const std::string& n : overPlaying) names += (names.empty() ? "" : ", ") + n;
      // The names are joined on after print, so a long list is not cut by its buffer.
      r.over.push_back(print("%.2f-%.2f s: %.1f dBFS, %.1f dB above the narration; playing: ", overFrom, overTo, overDb,
                             overDb - r.narrationDb) +
                       (names.empty() ? std::string("no sound of the title (a film?)") : names));
      overFrom = -1;
    }
  }
  return r;
}

// The margin should be the one the report was made with, or the OVER marks will not agree with the
// lines in r.over.
std::string format(const Report& r, double margin) {
  std::string out;
  if (!r.error.empty()) out += "unreadable:\n" + r.error;
  out += print("narration's loudest half second: %.1f dBFS (%s, %.2f s)\n", r.narrationDb, r.narrationName.c_str(),
               r.narrationAt);
  out += print("%-58s %-10s %5s %8s %9s\n", "sound", "role", "plays", "dBFS", "at (s)");
  std::vector<Level> sorted = r.levels;
  // Sounds of equal level stay in the order of the report, which is by name.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Level& a, const Level& b) { return a.db > b.db; });
  for (const Level& l : sorted)
    out += print("%-58s %-10s %5d %8.1f %9.2f%s\n", l.name.c_str(), roleName(l.role), l.plays, l.db, l.at,
                 l.db > r.narrationDb + margin && l.role != Role::Narration ? "  OVER" : "");
  out += print("more than %.1f dB above the narration: %s\n", margin, r.over.empty() ? "none" : "");
  for (const std::string& line : r.over) out += "  " + line + "\n";
  if (!r.under.empty()) out += "too quiet or silent:\n";
  for (const std::string& line : r.under) out += "  " + line + "\n";
  return out;
}

}  // namespace soundlevels
