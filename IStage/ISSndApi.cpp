/*
 * Offers the calls by which the title, Lua scripts, sprite animations and scene sound layers play
 * cues on the shared sequencer instances. A start by text is split into type, package and name,
 * then goes through ISSnd_PlaySequence, which picks an idle instance and hands back an id. Later
 * calls find the cue by that id, or by tag, type or package. ISSnd_InitSequencer has to run before
 * cues can play, with the book services set earlier because the package paths come from the book's
 * configuration. ISSnd_RunSequencer must then be called regularly, or cues do not progress and
 * instances do not become free.
 */
#include "IStage/ISSndApi.h"

#include "FlashRender/DataTypes/Sound/SoundLayer.h"

#include "GEBase/Assert.h"
#include "GEBase/MemoryPool.h"
#include "GEBase/Trace.h"
#include "GERender/ASFXHandler.h"
#include "GESound/GESound.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "IStage/ISBookServices.h"

#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <cstring>

using IStage::GSequencer;
using IStage::ISSequencer;

namespace {
const char* const kSource = "IStage/ISSndApi";
constexpr int kMaxPathText = 1023;

IStage::ISBookServices* gBook = nullptr;
int gLoopAudioFadeTime = 1000;
}  // namespace

namespace {
// The scene files' sound layers start and stop their cues through the
// sequencer from the start of the program on.
[[maybe_unused]] const bool gSceneSoundLayersHooked =
    (SoundFrameInfos::SetSoundFunctions(&IStage::PlaySequence, &IStage::LoopSequence, &IStage::StopSequence), true);

void checkPackage(int package) {
  GE_ASSERT_MSG(package >= 0 && package < ISSequencer::kPackageCount, "nPackage >= 0 && nPackage < 6", kSource,
                __LINE__);
}

// The instance with this id, or null.
ISSequencer* byInstId(HSEQ_INSTID id) {
  // Idle instances hold id 0, so a search for 0 would match one of them.
  if (id == 0) return nullptr;
  for (ISSequencer* s : GSequencer)
    if (s && s->GetInstId() == id) return s;
  return nullptr;
}

// Fills a configured path format. It may hold the language code once, as
// "%s", and "%%" for a percent sign; anything else would read arguments that
// are not there, so it is refused.
bool formatLanguagePath(const std::string& format, const std::string& language, std::string& out) {
  // With language "en", "Snd/%s/a%%b" becomes "Snd/en/a%b". A second "%s", any other letter or a
  // lone "%" at the end leaves out empty and returns false; a result over 1023 characters is cut.
  out.clear();
  bool usedText = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    char c = i + 1 < format.size() ? format[i + 1] : '\0';
    if (c == '%') {
      out += '%';
    } else if (c == 's' && !usedText) {
      usedText = true;
      out += language;
    } else {
      GE_TRACE(kSource, "SoundCues: path format %s refused: only one %%s may stand in it", format.c_str());
      out.clear();
      return false;
    }
    ++i;
  }
  if (out.size() > (std::size_t)kMaxPathText) out.resize(kMaxPathText);
  return true;
}

// Builds keys such as "Book.Name.SequencePkg.Pkg_2.AudioFilePath"; a missing entry or one that is
// not text gives an empty string.
std::string bookText(const std::string& bookName, const std::string& key) {
  std::string full = "Book." + bookName + "." + key;
  const ConfigDefine::ConfigDataNode* node = gConfigFile.findPropertyNodeFrom(full.c_str(), nullptr, true);
  if (!node || node->eType != ConfigDefine::eDT_STRING || !node->value.pcValue) return std::string();
  return node->value.pcValue;
}

// Text form: "TYPE:PKG.name", both parts optional.
int typeFromText(const std::string& t) {
  // The position in the table is the type value, so its order must match eSeqType. Unknown or
  // empty text gives -1, which leaves the choice to the file extension.
  static const char* const names[] = {"NORMAL", "MUSIC", "SPEECH", "AMBIENT"};
  for (int i = 0; i < 4; ++i)
    if (t == names[i]) return i;
  return ISSequencer::eST_UnDefine;
}

int packageFromText(const std::string& p) {
  // The names stand for packages 1 to 5 in order, so "SISIDATA" gives 3; anything else, empty text
  // included, gives package 0.
  static const char* const names[] = {"UI", "MINIGAME", "SISIDATA", "ACTIVITY", "PLBPAGE"};
  for (int i = 0; i < 5; ++i)
    if (p == names[i]) return i + 1;
  return 0;
}

// "SPEECH:PLBPAGE.hello" has its colon at 6 and its dot at 14, giving type 2, package 5 and name
// "hello". The dot is sought only behind the colon. Returns the instance id, or 0 when the cue
// could not start.
unsigned playText(const std::string& text, bool loop) {
  std::uint32_t flags = ISSequencer::kFlagManaged | (loop ? ISSequencer::kFlagLoop : 0u);
  std::size_t colon = text.find(':');
  std::size_t pkgStart = colon == std::string::npos ? 0 : colon + 1;
  std::string type = colon == std::string::npos ? std::string() : text.substr(0, colon);
  std::size_t dot = text.find('.', pkgStart);
  std::string package, name;
  if (dot == std::string::npos) {
    // Without a dot no package is read, so "MUSIC:theme" looks up the name "MUSIC:theme" in
    // package 0, still with type 1.
    name = text;  // the whole text, a type prefix included
  } else {
    package = text.substr(pkgStart, dot - pkgStart);
    name = text.substr(dot + 1);
  }
  ISSndSeqPlayParam param{name.c_str(), 0, typeFromText(type), packageFromText(package), flags, nullptr, false};
  HSEQ_INSTID out = 0;
  ISSnd_PlaySequenceEx(param, nullptr, &out);
  return out;
}

// Sprite-animation sound hooks: sprite sound ids are the ids of package 2's cues.
int getSfxId(const char* name) {
  const ISSequencer::SoundCue* cue = name ? ISSequencer::FindCue(2, name) : nullptr;
  return cue ? cue->SequenceId : -1;
}
// Takes the instance id that playSfx returned, not the cue id from getSfxId; the two numberings
// are unrelated.
int stopSound(int id) {
  ISSnd_StopSequenceByInstId((HSEQ_INSTID)id, true);
  return 1;
}
// An id no longer in use counts as finished, because an ended cue loses its id.
bool isSoundFinished(int id) { return !ISSnd_IsSequencePlayingByInstId((HSEQ_INSTID)id); }
int playSfx(int sfxId) {
  const ISSequencer::MapNameToCue* map = ISSequencer::s_NameToSoundCue[2];
  if (!map) return 0;
  auto it = map->namesById.find(sfxId);
  if (it == map->namesById.end()) return 0;
  HSEQ_INSTID out = 0;
  ISSnd_PlaySequence(it->second.c_str(), 0, -1, 2, ISSequencer::kFlagManaged, nullptr, false, nullptr, &out);
  return (int)out;
}

// Lua globals: one argument, at most one result.
int luaPlay(lua_State* L) {
  lua_pushnumber(L, IStage::PlaySequenceC(luaL_checkstring(L, 1)));
  return 1;
}
int luaLoop(lua_State* L) {
  lua_pushnumber(L, IStage::LoopSequenceC(luaL_checkstring(L, 1)));
  return 1;
}
int luaStop(lua_State* L) {
  IStage::StopSequence(lua_tinker::check_int(L, 1));
  return 0;
}
int luaIsPlaying(lua_State* L) {
  lua_pushboolean(L, IStage::IsPlayingSequence(lua_tinker::check_int(L, 1)));
  return 1;
}

// The sequencer's static set-up: the node pool exists before any cue plays.
struct StaticSetUp {
  StaticSetUp() { (void)ISSequencer::CuePool(); }
} gStaticSetUp;

}  // namespace

namespace IStage {

void ISSetBookServices(ISBookServices* services) { gBook = services; }
ISBookServices* ISGetBookServices() { return gBook; }

unsigned PlaySequence(const std::string& text) { return playText(text, false); }
unsigned LoopSequence(const std::string& text) { return playText(text, true); }
unsigned PlaySequenceC(const char* text) { return text ? playText(text, false) : 0; }
unsigned LoopSequenceC(const char* text) { return text ? playText(text, true) : 0; }

void StopSequence(int id) {
  // The value -1 stops managed cues only; one taken out of management has to be stopped by its own
  // id.
  if (id == -1) ISSnd_StopAllSequencer();
  else ISSnd_StopSequenceByInstId((HSEQ_INSTID)id, false);
}

bool IsPlayingSequence(int id) { return ISSnd_IsSequencePlayingByInstId((HSEQ_INSTID)id); }

void ISSequencer::RegisterToLua() {
  lua_State* L = ScriptManager::instance().GetLuaState();
  if (!L) {
    GE_TRACE(kSource, "RegisterToLua: the general Lua state is not open");
    return;
  }
  lua_tinker::register_function(L, "PlaySequence", luaPlay);
  lua_tinker::register_function(L, "LoopSequence", luaLoop);
  lua_tinker::register_function(L, "StopSequence", luaStop);
  lua_tinker::register_function(L, "IsPlayingSequence", luaIsPlaying);
}

}  // namespace IStage

// Fills only empty slots, so instances that ISSnd_BindSequenceStopEvent made earlier keep their
// delegate, and a second call does not replace existing ones.
void ISSnd_InitSequencer() {
  for (ISSequencer*& s : GSequencer)
    if (!s) s = new ISSequencer();
  for (ISSequencer::MapNameToCue*& m : ISSequencer::s_NameToSoundCue)
    if (!m) m = new ISSequencer::MapNameToCue();
  static const int order[] = {1, 0, 2, 3, 4, 5};
  for (int p : order) ISSnd_LoadSequencerPackage(p);
  static const anim2d::SFXFeatures features{&getSfxId, &stopSound, &isSoundFinished, &playSfx};
  anim2d::SFXFeatures::Set(&features);
}

// Sequencers go before the packages, because their node instances point into the cues. Shutdown is
// needed before the delete, as the destructor alone does not stop a sound still playing.
void ISSnd_DestroySequencer() {
  for (ISSequencer*& s : GSequencer) {
    if (!s) continue;
    s->Shutdown();
    delete s;
    s = nullptr;
  }
  for (ISSequencer::MapNameToCue*& m : ISSequencer::s_NameToSoundCue) {
    delete m;
    m = nullptr;
  }
}

int ISSnd_LoadSequencerPackage(int package) {
  checkPackage(package);
  ISSequencer::MapNameToCue* map = ISSequencer::s_NameToSoundCue[package];
  if (!map) return 0;
  if (map->packageId != -1) return 0;
  std::string bookName = gBook ? gBook->GetBookName() : std::string();
  std::string language = gBook ? gBook->GetLanguage() : std::string();
  std::string prefix = "SequencePkg.Pkg_" + std::to_string(package);
  std::string folder, cuePath;
  formatLanguagePath(bookText(bookName, prefix + ".AudioFilePath"), language, folder);
  const std::string configured = bookText(bookName, prefix + ".CuesFileFullPath");
  // A package the book does not use names no cue file: nothing to load, and
  // nothing is missing.
  if (configured.empty()) return 1;
  formatLanguagePath(configured, language, cuePath);
  return ISSequencer::Load(folder, cuePath, package, *map);
}

int ISSnd_UnloadSequencerPackage(int package) {
  checkPackage(package);
  // Cues of this package are stopped first, without notice to their callers, since their nodes
  // point into the map being unloaded.
  for (ISSequencer* s : GSequencer)
    if (s && s->GetPackage() == package) s->Stop(false);
  if (ISSequencer::MapNameToCue* map = ISSequencer::s_NameToSoundCue[package]) ISSequencer::Unload(*map);
  return 0;
}

int ISSnd_RunSequencer(int ms) {
  IStage::tISUpdater<ISSequencer>::Run(ms);
  return 0;
}

// Returns 0 on success and kISSndFail otherwise, with the id set to 0 on failure. Cues in progress
// are not cut short to make room: with all ten instances busy the request fails.
int ISSnd_PlaySequence(const char* szName, HSEQID seqId, int nType, int nPackage, std::uint32_t flags,
                       void* userData, bool notify, const ISSndSeqCallback* delegates, HSEQ_INSTID* out) {
  GE_ASSERT_MSG(szName, "szName", kSource, __LINE__);
  checkPackage(nPackage);
  GE_ASSERT_MSG(nType >= ISSequencer::eST_UnDefine && nType <= ISSequencer::eST_Ambient,
                "nType >= ISSequencer::eST_UnDefine && nType <= ISSequencer::eST_Ambient", kSource, __LINE__);
  ISSequencer* free = nullptr;
  for (ISSequencer* s : GSequencer) {
    // Busy until the tick has taken it off its lists: a cue stopped before its
    // first tick is still waiting in the pending list.
    if (s && s->GetState() == ISSequencer::eSS_Stopped && !IStage::tISUpdater<ISSequencer>::IsActive(s) &&
        !IStage::tISUpdater<ISSequencer>::IsPending(s)) {
      free = s;
      break;
    }
  }
  if (!free) {
    if (out) *out = 0;
    GE_TRACE(kSource, "ISSnd_PlaySequence: no vaild sequencer!");
    return kISSndFail;
  }
  HSEQ_INSTID id = free->Play(szName, notify, nType, nPackage, seqId, flags, userData, delegates);
  if (id == 0) {
    GE_TRACE(kSource, "ISSnd_PlaySequence: Play sequence %s failed!", szName);
    if (out) *out = 0;
    return kISSndFail;
  }
  // A caller that takes no id could not stop the cue by it, so the cue stays managed whatever the
  // flags say. Otherwise a cue without kFlagManaged is left out of the stop-all calls and of the
  // queries by tag and type.
  if (!out) return 0;
  *out = id;
  if (!(flags & ISSequencer::kFlagManaged)) free->SetManaged(false);
  return 0;
}

int ISSnd_PlaySequenceEx(const ISSndSeqPlayParam& p, const ISSndSeqCallback* delegates, HSEQ_INSTID* out) {
  return ISSnd_PlaySequence(p.name, p.seqId, p.type, p.package, p.flags, p.userData, p.notify, delegates, out);
}

int ISSnd_PlaySequenceUI(const char* szName, HSEQID seqId, std::uint32_t flags) {
  return ISSnd_PlaySequence(szName, seqId, -1, 1, flags, nullptr, false, nullptr, nullptr);
}

bool ISSnd_IsSequencePlayingByInstId(HSEQ_INSTID id) {
  ISSequencer* s = byInstId(id);
  return s && s->GetState() != ISSequencer::eSS_Stopped;
}

bool ISSnd_IsSequencePausedByInstId(HSEQ_INSTID id) {
  ISSequencer* s = byInstId(id);
  return s && s->GetState() == ISSequencer::eSS_Paused;
}

// A looping sound does not end by itself, so waiting for it would not finish; a paused cue still
// holds the wait.
bool ISSnd_HoldsAWait(const ISSequencer& s) { return s.GetState() != ISSequencer::eSS_Stopped && !s.IsLooping(); }

namespace {
// With loopsToo every managed cue not stopped counts, paused ones included; without it looping
// cues are left out. Cues that are not managed are passed over even when their tag matches.
bool anyManagedPlaying(HSEQID seqId, bool loopsToo) {
  for (ISSequencer* s : GSequencer)
    if (s && s->IsManaged() && (seqId == kISSndAllCues || s->GetSeqId() == seqId) &&
        (loopsToo ? s->GetState() != ISSequencer::eSS_Stopped : ISSnd_HoldsAWait(*s)))
      return true;
  return false;
}

// Compares the type of the sound last started: a cue asked with type -1 that begins with a wait
// answers to no type from 0 to 3 until its first sound starts.
bool anyManagedOfType(int type, bool loopsToo) {
  for (ISSequencer* s : GSequencer)
    if (s && s->IsManaged() && s->GetPlayType() == type &&
        (loopsToo ? s->GetState() != ISSequencer::eSS_Stopped : ISSnd_HoldsAWait(*s)))
      return true;
  return false;
}
}  // namespace

bool ISSnd_IsSequencePlaying(HSEQID seqId) { return anyManagedPlaying(seqId, true); }
bool ISSnd_HoldsAWaitByTag(HSEQID seqId) { return anyManagedPlaying(seqId, false); }
bool ISSnd_IsSequencePlayingByType(int type) { return anyManagedOfType(type, true); }
bool ISSnd_HoldsAWaitByType(int type) { return anyManagedOfType(type, false); }

bool ISSnd_HoldsAWaitByInstId(HSEQ_INSTID id) {
  ISSequencer* s = byInstId(id);
  return s && ISSnd_HoldsAWait(*s);
}

bool ISSnd_IsPlaying(int handle) { return !GESound::sndIsCurrentSoundFinished(handle); }

int ISSnd_StopSequenceByInstId(HSEQ_INSTID id, bool notify) {
  if (ISSequencer* s = byInstId(id)) s->Stop(notify);
  return 0;
}

// Tag and package must both match; unlike the stop-all calls this also reaches cues that are not
// managed. Stopped instances keep their last tag, hence the state test.
int ISSnd_StopSequence(bool notify, HSEQID seqId, int package) {
  for (ISSequencer* s : GSequencer)
    if (s && s->GetState() != ISSequencer::eSS_Stopped && s->GetSeqId() == seqId && s->GetPackage() == package)
      s->Stop(notify);
  return 0;
}

namespace {
// Managed cues only; type -2 for any.
void stopManaged(int type) {
  // Stops without notice to the caller's delegates, though a bound stop event still fires.
  for (ISSequencer* s : GSequencer)
    if (s && s->IsManaged() && s->GetState() != ISSequencer::eSS_Stopped && (type == -2 || s->GetPlayType() == type))
      s->Stop(false);
}
}  // namespace

int ISSnd_StopAllSequencer() {
  stopManaged(-2);
  return 0;
}
int ISSnd_StopAllMusicSequencer() {
  stopManaged(ISSequencer::eST_Music);
  return 0;
}
int ISSnd_StopAllSpeechSequencer() {
  stopManaged(ISSequencer::eST_Speech);
  return 0;
}

// The second step is needed for cues inside a wait, which have no sound to pause; without it their
// time would run on. For a cue already paused through the engine's notice, Pause sends no second
// event.
void ISSnd_PauseAll() {
  GESound::sndPauseAll(true);
  for (ISSequencer* s : GSequencer)
    if (s) s->Pause(true);
}

void ISSnd_ResumeAll() {
  GESound::sndUnPauseAll(true);
  for (ISSequencer* s : GSequencer)
    if (s) s->Resume(true);
}

int ISSnd_Pause(int handle) { return GESound::sndPause(handle, true, true); }
int ISSnd_Resume(int handle) { return GESound::sndPause(handle, false, true); }
int ISSnd_StopSFX() {
  GESound::sndStopNormalSounds();
  return 0;
}
int ISSnd_StopSpeech() {
  GESound::sndStopSpeech(true);
  return 0;
}

// Management decides whether the stop-all calls and the queries by tag or type see the cue; Reset
// turns it back on when the cue ends.
int ISSnd_SetSequenceManagedByInstId(HSEQ_INSTID id, bool managed) {
  if (ISSequencer* s = byInstId(id)) s->SetManaged(managed);
  return 0;
}

// Lets an owner go away before its cue: the sound plays on, but the delegates given at the start
// are no longer called. The stop event is separate and stays bound.
void ISSnd_ClearSequenceCallback(HSEQ_INSTID id) {
  if (ISSequencer* s = byInstId(id)) s->ClearCallbacks();
}

// One delegate serves every instance. Missing instances are made here, so a binding made ahead of
// ISSnd_InitSequencer is kept.
int ISSnd_BindSequenceStopEvent(const ISSequencer::StopEventDelegate& delegate) {
  for (ISSequencer*& s : GSequencer) {
    if (!s) s = new ISSequencer();
    s->SetStopEvent(delegate);
  }
  return 0;
}

int ISSnd_ClearSequenceStopEvent() {
  for (ISSequencer* s : GSequencer)
    if (s) s->SetStopEvent(nullptr);
  return 0;
}

int ISSnd_GetSequenceStopEvent(ISSequencer::StopEventDelegate& delegate) {
  delegate = GSequencer[0] ? GSequencer[0]->GetStopEvent() : nullptr;
  return 0;
}

std::vector<std::string> ISSnd_SequenceFiles(const char* szName, int package) {
  std::vector<std::string> files;
  const ISSequencer::SoundCue* cue = szName ? ISSequencer::FindCue(package, szName) : nullptr;
  if (!cue) return files;
  for (const ISSequencer::SeqNode& node : cue->nodes)
    if (node.kind == ISSequencer::eNK_Audio || node.kind == ISSequencer::eNK_SisiSound)
      files.push_back(ISSequencer::s_NameToSoundCue[package]->audioFolder + node.file);
  return files;
}

int ISSnd_GetSequenceSignalCount(const char* szName, int package) {
  GE_ASSERT_MSG(szName, "szName", kSource, __LINE__);
  const ISSequencer::SoundCue* cue = ISSequencer::FindCue(package, szName);
  if (!cue) return 0;
  int n = 0;
  for (const ISSequencer::SeqNode& node : cue->nodes) n += node.kind == ISSequencer::eNK_Signal;
  return n;
}

// index counts only sound nodes: in a cue of wait, sound a, signal, sound b, index 1 gives b. An
// index out of range, negative included, gives an empty string, as does an unknown cue.
std::string ISSnd_GetSequenceNodeFile(int&, const char* szName, int index, int package) {
  checkPackage(package);
  const ISSequencer::SoundCue* cue = ISSequencer::FindCue(package, szName);
  if (!cue) {
    GE_TRACE(kSource, "Can't find SoundCue %s.\n", szName ? szName : "");
    return std::string();
  }
  if (cue->nodes.empty()) {
    GE_TRACE(kSource, "Empty SoundCue %s.\n", cue->name.c_str());
    return std::string();
  }
  int count = 0;
  for (const ISSequencer::SeqNode& node : cue->nodes) {
    if (node.kind != ISSequencer::eNK_Audio && node.kind != ISSequencer::eNK_SisiSound) continue;
    if (count++ == index) return ISSequencer::s_NameToSoundCue[package]->audioFolder + node.file;
  }
  return std::string();
}

int ISSnd_GetMusicHandle() { return GESound::sndGetMusicHandle(); }
int ISSnd_GetSpeechHandle() { return GESound::sndGetSpeechHandle(); }
int ISSnd_GetAmbientHandle() { return GESound::sndGetAmbientHandle(); }

const char* ISSnd_GetSourceFileName(int handle) {
  GESound::GESoundFXInstance* inst = GESound::sndFindInstInfo(handle);
  return inst ? inst->fileName : nullptr;
}

int ISSnd_GetLoopAudioFadeTime() { return gLoopAudioFadeTime; }
int ISSnd_SetLoopAudioFadeTime(int ms) {
  // Negative values fall back to the starting value of 1000, while 0 is kept.
  gLoopAudioFadeTime = ms < 0 ? 1000 : ms;
  return gLoopAudioFadeTime;
}
