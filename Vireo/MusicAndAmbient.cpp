/*
 * Turns configured sound names into cues and runs them on two independent channels, music and
 * ambient. set() stops and parses, playMusic and playAmbient start what was parsed, and the
 * instance id kept in each Channel then answers the playing and paused queries. Pausing takes
 * another path: it goes to the sound engine's current handles and only leaves a flag in the
 * channel, which the resume calls test. Both channels share one set of delegates, whose single
 * callback traces a stop.
 */
#include "Vireo/MusicAndAmbient.h"

#include "GEBase/Trace.h"
#include "GESound/GESound.h"
#include "IStage/ISSndApi.h"

#include <cstdlib>

namespace Vireo {
namespace Vireo_Internal {

namespace {

const char* const kTraceFile = "Vireo/MusicAndAmbient";
const char* const kMiniGamePrefix = "MINIGAME";
const char* const kActivityPrefix = "ACTIVITY";
constexpr int kMiniGamePackage = 2;
constexpr int kActivityPackage = 4;
constexpr int kLastPackage = 5;
constexpr int kMusicType = 1;
constexpr int kAmbientType = 3;
constexpr std::uint32_t kLoopFlag = 2;

void traceMessage(unsigned category, const char* format, const std::string& text) {
  TraceCategoryGuard guard(category);
  trace(kTraceFile, __LINE__, false, false, false, format, text.c_str());
}

// "<n>cue" gives package n and the cue after '>'; anything else is the cue in
// package 0. A token without '>' or with a package out of range is traced
// (unless `quiet`) and read as package 0.
void parseCue(const std::string& rest, std::string& cue, int& package, bool quiet = false) {
  package = 0;
  // The whole text is the default, so an unclosed token such as "<3rain" comes back unchanged as
  // the cue, in package 0.
  cue = rest;
  if (rest.empty() || rest[0] != '<') return;
  std::string::size_type close = rest.find('>', 1);
  if (close == std::string::npos) {
    if (!quiet) traceMessage(4, "WqEngine: Incomplete sound sequence data package token: %s\n", rest);
    return;
  }
  // "<4>rain" gives package 4 and cue "rain". "<>rain" skips the conversion and stays in package
  // 0, and "<9>rain" is traced and falls back to 0, yet still loses its token below.
  if (close > 1) {
    package = std::atoi(rest.substr(1, close - 1).c_str());
    if (package < 0 || package > kLastPackage) {
      if (!quiet) traceMessage(4, "WqEngine: Sound sequence data package is invalid: %s\n", rest);
      package = 0;
    }
  }
  cue = rest.substr(close + 1);
}

// A music name: its prefix before the first '.' picks the mini-games' or
// the activities' package over the token's; the rest is read by parseCue.
// `name` gets the name without its prefix.
void parseMusic(const std::string& music, std::string& name, std::string& cue, int& package, bool quiet = false) {
  // "MINIGAME.<3>tune" leaves the name "<3>tune" and the cue "tune"; the token first yields
  // package 3, then the prefix turns it into 2. An unknown prefix is cut off as well but leaves
  // the token's package alone.
  std::string::size_type dot = music.find('.');
  std::string prefix = dot == std::string::npos ? std::string() : music.substr(0, dot);
  name = dot == std::string::npos ? music : music.substr(dot + 1);
  parseCue(name, cue, package, quiet);
  // Has to follow parseCue, which sets the package itself and would overwrite the prefix's choice.
  if (prefix == kMiniGamePrefix) package = kMiniGamePackage;
  else if (prefix == kActivityPrefix) package = kActivityPackage;
}

void stoppedTrace(const ISSequencerStateChanged& change) {
  if (change.newState != 0) return;
  TraceCategoryGuard guard(0xFFFFFFFFu);
  trace(kTraceFile, __LINE__, false, false, false, "Music stoped...........\n");
}

}  // namespace

// One channel: what was set, what plays, whether it was paused.
struct Channel {
  // Set by a successful play() and cleared by rename() and stopSilently(). A cue that ends by
  // itself does not clear it.
  std::uint8_t started = 0;
  std::string name;
  std::string cue;
  int package = 0;
  HSEQ_INSTID instance = 0;
  std::uint8_t paused = 0;
  std::uint8_t loop = 1;

  // Steps shared by both halves of set(): stop with the callback, clear the
  // flags; true when the name is new and must be parsed.
  bool rename(const std::string& newName) {
    if (instance != 0) {
      ISSnd_StopSequenceByInstId(instance, true);
      instance = 0;
    }
    paused = 0;
    started = 0;
    return newName != name;
  }

  void stopSilently() {
    if (instance != 0) {
      ISSnd_StopSequenceByInstId(instance, false);
      instance = 0;
    }
    paused = 0;
    started = 0;
  }

  int play(bool looping, int type, ISSndSeqNotifyDelegates& delegates) {
    // The old instance has to go first, since its id is about to be replaced and nothing else here
    // could stop it afterwards.
    stopSilently();
    loop = looping ? 1 : 0;
    ISSndSeqPlayParam param{};
    param.name = cue.c_str();
    param.seqId = 0;
    param.type = type;
    param.package = package;
    param.flags = looping ? kLoopFlag : 0;
    param.userData = nullptr;
    param.notify = true;
    HSEQ_INSTID id = 0;
    // Started with an id and without the managed flag: a page turn leaves it.
    int result = ISSnd_PlaySequenceEx(param, &delegates, &id);
    // A failed start leaves instance and started at 0 from stopSilently(), so the queries answer
    // false and the caller learns the reason from the result code.
    if (result >= 0) {
      started = 1;
      instance = id;
    }
    return result;
  }
};

class MusicAndAmbientImp {
public:
  MusicAndAmbientImp() { m_delegates.stateChanged = &stoppedTrace; }

  Channel m_music;
  Channel m_ambient;
  ISSndSeqNotifyDelegates m_delegates;
};

}  // namespace Vireo_Internal

using Vireo_Internal::Channel;

MusicAndAmbient::MusicAndAmbient() : m_imp(new Vireo_Internal::MusicAndAmbientImp) {}
MusicAndAmbient::~MusicAndAmbient() { delete m_imp; }

void MusicAndAmbient::set(const std::string& music, const std::string& ambient) {
  // An empty name leaves its channel untouched, even while it plays. Any other name stops the
  // channel's cue, and nothing starts again until playMusic or playAmbient is called.
  if (!music.empty() && m_imp->m_music.rename(music)) {
    Channel& c = m_imp->m_music;
    Vireo_Internal::parseMusic(music, c.name, c.cue, c.package);
  }
  if (!ambient.empty() && m_imp->m_ambient.rename(ambient)) {
    Channel& c = m_imp->m_ambient;
    c.name = ambient;
    Vireo_Internal::parseCue(c.name, c.cue, c.package);
  }
}

void MusicAndAmbient::addSoundFiles(const std::string& music, const std::string& ambient,
                                    std::vector<std::string>& files) {
  // The names are parsed into locals, so no channel changes and no instance is needed. The lambda
  // sees cue and package by reference and so uses whatever the latest parse left in them.
  std::string name, cue;
  int package = 0;
  const auto add = [&] {
    for (std::string& f : ISSnd_SequenceFiles(cue.c_str(), package)) files.push_back(std::move(f));
  };
  if (!music.empty()) {
    Vireo_Internal::parseMusic(music, name, cue, package, true);
    add();
  }
  if (!ambient.empty()) {
    Vireo_Internal::parseCue(ambient, cue, package, true);
    add();
  }
}

int MusicAndAmbient::playMusic(bool loop) {
  return m_imp->m_music.play(loop, Vireo_Internal::kMusicType, m_imp->m_delegates);
}

int MusicAndAmbient::playAmbient(bool loop) {
  return m_imp->m_ambient.play(loop, Vireo_Internal::kAmbientType, m_imp->m_delegates);
}

void MusicAndAmbient::stop() {
  m_imp->m_music.stopSilently();
  m_imp->m_ambient.stopSilently();
}

bool MusicAndAmbient::pauseMusic() {
  // The sound engine's current music handle decides here, not this channel's cue. With no such
  // sound the call returns false and leaves the paused flag as it was.
  if (!GESound::sndFindInstInfo(GESound::sndGetMusicHandle())) return false;
  GESound::sndPauseMusic(true, false);
  m_imp->m_music.paused = 1;
  return true;
}

bool MusicAndAmbient::pauseAmbient() {
  if (!GESound::sndFindInstInfo(GESound::sndGetAmbientHandle())) return false;
  GESound::sndPauseAmbient(true, false);
  m_imp->m_ambient.paused = 1;
  return true;
}

// The paused flag stays set: a second resume asks the sound engine again.
bool MusicAndAmbient::resumeMusic() {
  // Starting, stopping or re-naming the channel clears the flag, so a resume after one of these
  // does nothing and returns false.
  if (!m_imp->m_music.paused) return false;
  GESound::sndPauseMusic(false, false);
  return true;
}

bool MusicAndAmbient::resumeAmbient() {
  if (!m_imp->m_ambient.paused) return false;
  GESound::sndPauseAmbient(false, false);
  return true;
}

bool MusicAndAmbient::isMusicPlaying() const {
  // The id outlives a cue that ends by itself, so a nonzero id is not enough and the sequencer is
  // asked too.
  return m_imp->m_music.instance != 0 && ISSnd_IsSequencePlayingByInstId(m_imp->m_music.instance);
}
bool MusicAndAmbient::isAmbientPlaying() const {
  return m_imp->m_ambient.instance != 0 && ISSnd_IsSequencePlayingByInstId(m_imp->m_ambient.instance);
}
bool MusicAndAmbient::isMusicPaused() const {
  return m_imp->m_music.instance != 0 && ISSnd_IsSequencePausedByInstId(m_imp->m_music.instance);
}
bool MusicAndAmbient::isAmbientPaused() const {
  return m_imp->m_ambient.instance != 0 && ISSnd_IsSequencePausedByInstId(m_imp->m_ambient.instance);
}
// True only while both channels play; music alone gives false.
bool MusicAndAmbient::isPlaying() const { return isMusicPlaying() && isAmbientPlaying(); }
// Valid means that parsing left a cue name, not that such a cue exists: "<2>" alone leaves an
// empty cue and is not valid.
bool MusicAndAmbient::isMusicValid() const { return !m_imp->m_music.cue.empty(); }
bool MusicAndAmbient::isAmbientValid() const { return !m_imp->m_ambient.cue.empty(); }
bool MusicAndAmbient::isMusicDone() const { return m_imp->m_music.started != 0; }
bool MusicAndAmbient::isAmbientDone() const { return m_imp->m_ambient.started != 0; }

const std::string& MusicAndAmbient::musicCue() const { return m_imp->m_music.cue; }
int MusicAndAmbient::musicPackage() const { return m_imp->m_music.package; }
const std::string& MusicAndAmbient::ambientCue() const { return m_imp->m_ambient.cue; }
int MusicAndAmbient::ambientPackage() const { return m_imp->m_ambient.package; }

}  // namespace Vireo
