// Story texts, word texts, word highlighting, full-screen video and the
// microphone widget of the book engine.
#include "DataBase/BookAppConfig.h"
#include "DataBase/StoryText.h"
#include "DataBase/StrictReader.h"
#include "DataBase/TextCase.h"
#include "GEBase/ContentPath.h"
#include "GEBase/Trace.h"
#include "GERender/FTFont.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/Platform/Orvane/VideoPlayer.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "IStage/ISActiveWord.h"
#include "IStage/ISCore.h"
#include "IStage/ISMediaText.h"
#include "Vireo/WqEngine.h"

#include <deviceplatform/AppManager.h>
#include <deviceplatform/JsonFile.h>
#include <deviceplatform/SystemData.h>


#include <cstdio>
#include <memory>

namespace Vireo {

namespace {

// Texts are looked up by composed string keys: story texts by spread, page and level in one
// database, word texts by word and suffix in a second, manual one. Highlighting keeps pointers to
// the words it lit so that they can be set back later. A video pauses the page while it plays, and
// the page resumes through stopVideo or through the first isVideoPlaying call after the end.
// Because pausing and resuming run page handlers that may call back into the engine,
// m_videoStarting refuses video calls made within a start.
const char* const kTraceFile = "Vireo/WqEngine";
const char* const kWordSuffix = "_Word";
const char* const kVdSuffix = "_Vd";
const char* const kDescSuffix = "_Desc";
const char* const kMicrophoneWidget = "MicrophoneWidget";

// A touch may stop a video unless the one playing said otherwise.
bool gs_VideoBreakable = true;

// The format must take exactly three ints, since nothing checks it. Three ints of at most 11
// characters each, with the short patterns used here, fit the buffer.
std::string printf2(const char* format, int a, int b, int c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

Fixed colourComponent(unsigned value) { return Fixed::fromFloat((float)(value & 0xFFu) / 255.0f); }

// A JSON string literal of any text: quotes, backslashes and control bytes
// escaped, so a path never changes the document's structure.
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  // Taken as unsigned char, since with a signed char the bytes from 0x80 up would be negative,
  // fall below 0x20 and be escaped as control bytes. As it is, UTF-8 text passes through
  // unchanged.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += (char)c;
    }
  }
  return out + "\"";
}

}  // namespace

// ---- story text --------------------------------------------------------------

std::string WqEngine::storyTextId(int page, int level, int spread) const {
  // For page, level and spread, -1 stands for the current one. Spread 4, page 0, level 2 with the
  // letter L and a base of 0 give "4_1_L2_Story"; the letter X is left out of the key, giving
  // "4_1_2_Story".
  if (page == -1) page = m_curPage;
  if (level == -1) level = m_readLevel;
  if (spread == -1) spread = m_curSpread;
  if (m_bookLevelLetter == 'X' || m_bookLevelLetter == 'x')
    return printf2("%d_%d_%d_Story", spread, page + 1, level + m_bookLevelBase);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d_%d_%c%d_Story", spread, page + 1, m_bookLevelLetter, level + m_bookLevelBase);
  return buf;
}

StoryText* WqEngine::getStoryText(int page, int level, int spread) {
  if (page == -1) page = m_curPage;
  if (level == -1) level = m_readLevel;
  if (spread == -1) spread = m_curSpread;
  StoryTextDatabase* base = storyTextBase();
  StoryText* text = nullptr;
  if (base) {
    text = ::getStoryText(base, storyTextId(page, level, spread));
    // Second try when the exact key is missing: the pattern leaves the level letter and the ending
    // open, as in "4_1_*2_*" for spread 4, page 0 and level 2.
    if (!text) text = getStoryTextWithWildcard(base, printf2("%d_%d_*%d_*", spread, page + 1, level + m_bookLevelBase));
  }
  if (!text) {
    TraceCategoryGuard guard(4);
    const std::string file = replaceLastExtension(storyTextFileName(), ".stb");
    trace(kTraceFile, __LINE__, false, false, false, "Story text is empty! (%s %s)", file.c_str(),
          base ? ("has no text " + storyTextId(page, level, spread)).c_str() : "was not loaded");
  }
  return text;
}

bool WqEngine::haveStoryText() {
  StoryTextDatabase* base = storyTextBase();
  if (!base) return false;
  // Asks for the title level, not the read level, and logs nothing when the text is absent, unlike
  // getStoryText.
  const int level = m_titleLevel;
  if (::getStoryText(base, storyTextId(m_curPage, level, m_curSpread))) return true;
  return getStoryTextWithWildcard(base, printf2("%d_%d_*%d_*", m_curSpread, m_curPage + 1, level + m_bookLevelBase)) !=
         nullptr;
}

void WqEngine::setStoryTextContent(int page, int level, int spread, const char* text) {
  if (!text) return;
  if (StoryText* entry = getStoryText(page, level, spread)) ::setStoryTextContent(entry, text);
}

void WqEngine::setStoryTextSize(int page, int level, int spread, const tMath::tVector<float, 2>& size) {
  if (StoryText* entry = getStoryText(page, level, spread)) ::setStoryTextSize(entry, size);
}

void WqEngine::setStoryTextPosition(int page, int level, int spread, const tMath::tVector<float, 2>& position) {
  if (StoryText* entry = getStoryText(page, level, spread)) ::setStoryTextPosition(entry, position);
}

void WqEngine::setStoryTextLeading(int leading) {
  if (StoryTextDatabase* base = storyTextBase()) ::setStoryTextLeading(base, leading);
}
int WqEngine::getStoryTextLeading() {
  StoryTextDatabase* base = storyTextBase();
  return base ? ::getStoryTextLeading(base) : 0;
}
void WqEngine::setStoryTextDirty(bool dirty) {
  if (StoryTextDatabase* base = storyTextBase()) ::setStoryTextDirty(base, dirty);
}
bool WqEngine::getStoryTextIsDirty() {
  StoryTextDatabase* base = storyTextBase();
  return base && ::getStoryTextDirty(base);
}

void WqEngine::saveStoryText() const {
  if (StoryTextDatabase* base = storyTextBase()) ::saveStoryText(base, storyTextFileName().c_str());
  if (StoryTextDatabase* manual = storyTextManualBase()) ::saveStoryText(manual, nullptr);
}

// ---- word texts ----------------------------------------------------------------

StoryText* WqEngine::getVdWord(const char* key) {
  StoryTextDatabase* manual = storyTextManualBase();
  return manual && key ? ::getStoryText(manual, key) : nullptr;
}

const char* WqEngine::getLocalText(const char* key) {
  StoryText* entry = getVdWord(key);
  // The pointer leads into the entry's own string, so it holds only as long as that entry and its
  // text stay unchanged. Copy the text to keep it.
  return entry ? entry->m_text.c_str() : nullptr;
}

StoryText* WqEngine::getPTAWord(const char* word) {
  return word ? getVdWord((std::string(word) + kWordSuffix).c_str()) : nullptr;
}

const char* WqEngine::getVDDescription(const char* word) {
  if (!word) return nullptr;
  // The whole key is lowered, suffix included, so "Cat" is looked up as "cat_desc". The other word
  // lookups keep the case they are given.
  return getLocalText(textcase::lower(std::string(word) + kDescSuffix).c_str());
}

void WqEngine::playVDWord(const std::string& word) {
  StoryText* entry = getVdWord((word + kVdSuffix).c_str());
  // An entry without words must stop here, because front() on an empty vector is undefined.
  if (!entry || entry->m_words.empty() || !m_gameScene) return;
  m_gameScene->PopupVDScene(entry->m_words.front());
}

void WqEngine::_playVDWord(const char* word) {
  if (word) playVDWord(word);
}

bool WqEngine::isVDPlaying() const { return m_gameScene && m_gameScene->IsVDPlaying(); }

// ---- highlighting --------------------------------------------------------------

void WqEngine::setWordHighLight(unsigned colour) {
  IBookPage* page = GetCurrentSpreadPage();
  if (!page) return;
  // The lowest byte is the first component: 0xFF0000FF gives 1, 0, 0, 1.
  FTVector4 c{colourComponent(colour), colourComponent(colour >> 8), colourComponent(colour >> 16),
              colourComponent(colour >> 24)};
  // The colour goes to the texts of the three levels, so it still holds after the read level
  // changes.
  for (int level = ELEVEL_1; level <= ELEVEL_3; ++level)
    if (ISMediaText* text = page->GetMediaText(static_cast<ELevelId>(level))) text->SetHightLightColor(c);
}

void WqEngine::playWordHighLight(const char* word) {
  IBookPage* page = GetCurrentSpreadPage();
  ISMediaText* text = page && word ? page->GetCurrentMediaText() : nullptr;
  if (!text) return;
  std::vector<ISActiveWord*> found;
  text->GetWord(word, found);
  for (ISActiveWord* w : found) {
    // These are bare pointers to the page's words. stopWordHighLight has to run while the words
    // still exist, which is why letGoOfPageScene calls it first.
    m_highlightedWords.push_back(w);
    w->SetHighlightStatus(ISActiveWord::HIGHLIGHTED);
  }
}

void WqEngine::stopWordHighLight() {
  for (ISActiveWord* w : m_highlightedWords) w->SetHighlightStatus(ISActiveWord::NORMAL);
  m_highlightedWords.clear();
}

void WqEngine::letGoOfPageScene() {
  stopWordHighLight();
  m_globalSisi.LetGo();
}

// ---- video ---------------------------------------------------------------------

bool WqEngine::playVideo(const char* name, bool breakable) {
  if (m_videoStarting) {
    refuseDuringVideoStart("PlayVideo", name);
    return false;
  }
  m_videoStarting = true;
  m_videoRefusalSaid = false;
  // Clears the flag on each way out of the function; a flag left set would refuse later starts and
  // stops.
  struct Started {
    bool& starting;
    ~Started() { starting = false; }
  } started{m_videoStarting};
  // Set only after the refusal test, so a refused call cannot change whether the video being
  // started may be stopped by a touch.
  gs_VideoBreakable = breakable;
  closeVideo();
  ExitPause();
  // A null name still ends the running video and resumes the page, but starts nothing.
  if (!name) return false;
  // A name that leads out of the title folder is not played at all.
  const std::string folder = m_bookBasePath + "../Video/";
  std::string path;
  if (!contentpath::join(folder, name, path, "a page script (PlayVideo)")) return false;
  // Every start is answered true: a video the platform cannot show (missing
  // or damaged) is named by the platform and found finished by the next
  // isVideoPlaying, which resumes the page.
  EnterPause();
  // Plays from the page's handlers were refused, so no player is there; one
  // that were would be replaced, never lost.
  closeVideo();
  m_videoPlayer = new VideoPlayer();
  m_videoPlayer->SetVideoPath(folder);
  m_videoPlayer->OpenVideoPlayer();
  // On failure the pause entered above is undone, so the page is not left waiting for a video that
  // never started.
  if (m_videoPlayer->PlayVideo(name) != EVEC_OK) {
    closeVideo();
    ExitPause();
    return false;
  }
  return true;
}

void WqEngine::stopVideo() {
  if (m_videoStarting) {
    refuseDuringVideoStart("StopVideo", nullptr);
    return;
  }
  closeVideo();
  ExitPause();
}

void WqEngine::closeVideo() {
  if (!m_videoPlayer) return;
  VideoPlayer* player = m_videoPlayer;
  // The member is cleared before the player is closed and deleted, so a nested call finds no
  // player and cannot delete it twice. Resuming the page is left to the caller.
  m_videoPlayer = nullptr;
  player->CloseVideoPlayer();
  delete player;
}

void WqEngine::refuseDuringVideoStart(const char* call, const char* name) {
  // Only the first refusal within a start is logged; playVideo resets the flag, so a handler that
  // keeps trying does not flood the trace.
  if (m_videoRefusalSaid) return;
  m_videoRefusalSaid = true;
  lua_State* L = ScriptManager::isCreated() ? ScriptManager::instance().GetLuaState() : nullptr;
  std::string script = lua_tinker::script_position(L);
  if (script.empty()) script = "?";
  GE_TRACE(kTraceFile, "script %s: %s%s%.100s%s refused: a video is starting (the page's Pause or Resume handler "
           "runs within the start)", script.c_str(), call, name ? " \"" : "", name ? name : "", name ? "\"" : "");
}

bool WqEngine::isVideoPlaying() const {
  if (!m_videoPlayer) return false;
  if (!m_videoPlayer->IsFinished()) return true;
  // The video is over: the page resumes.
  WqEngine* self = const_cast<WqEngine*>(this);
  // The player goes before the page resumes. A Resume handler that asks again then gets false at
  // once instead of finishing the same video a second time.
  self->closeVideo();
  self->ExitPause();
  return false;
}

bool WqEngine::isVideoBreakable() const { return gs_VideoBreakable; }

// ---- the child's recording --------------------------------------------------------

std::string WqEngine::getCurrentKidVoiceFullPath() const {
  return ISCore_GetAudioPathByPlatform() + ISCore_GetAudioNameBySpread();
}

bool WqEngine::LoadMicrophoneWidget() {
  m_checkVoiceOnResume = true;
  m_userRecordEnable = true;
  Glib::ustring path = CSystemData::Instance()->FindWidget(kMicrophoneWidget);
  if (path.empty()) return false;

  int limit = 0;
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom("Book.RecordTimeSecond", nullptr, true), limit);
  // Only the path needs escaping, as the other values are fixed or a number. A limit of 30 ends
  // the document with "limittime":30.
  const std::string json = "{\"usedopengl\":true,\"audiofilename\":" + jsonString(getCurrentKidVoiceFullPath()) +
                           ",\"limittime\":" + std::to_string(limit) + "}";
  auto document = std::make_shared<Qrm::CJSonFile>(Glib::ustring(), 0);
  if (!document->LoadFromBuffer(json.data(), json.size())) {
    GE_TRACE(kTraceFile, "WqEngine: microphone widget document refused: %s", document->GetError().c_str());
    return false;
  }
  CAppManager::Instance()->PushApp(path, document.get());
  return true;
}

}  // namespace Vireo
