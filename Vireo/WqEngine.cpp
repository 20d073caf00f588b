/*
 * Brings a book into memory at start-up, hands out its spreads and pages by index, and takes it
 * all down again. The book name has to be set on the instance before startUp, because the book's
 * configuration keys are read under it. startUp runs loadBook first, which fills the spread list,
 * the reading path and the SISI type that later steps test; sound, story texts, levels and the
 * frame hook follow. unloadBook frees the book but keeps the engine, while shutDown deletes the
 * engine. The story-text databases live at file scope, so startUp and shutDown manage them, not
 * the destructor.
 */
#include "Vireo/WqEngine.h"

#include "DataBase/BookAppConfig.h"
#include "DataBase/FlowChart.h"
#include "DataBase/PlimbWordBase.h"
#include "DataBase/SlidingSisiBase.h"
#include "DataBase/SpreadResource.h"
#include "DataBase/StoryText.h"
#include "FlashRender/DataTypes/AnimatedElements/LayerTimeline.h"
#include "GEBase/ContentPath.h"
#include "GEBase/SafeXml.h"
#include "GEBase/Trace.h"
#include "GERender/GLPort.h"
#include "GERender/RenderHeader.h"
#include "GESound/GESound.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/Platform/Orvane/VideoPlayer.h"
#include "IStage/ISSndApi.h"
#include "Vireo/EngineConfig.h"
#include "Vireo/EngineLinks.h"
#include "Vireo/MusicAndAmbient.h"

#include <tinyxml.h>

#include <algorithm>

namespace Vireo {

WqEngine* WqEngine::sInstance = nullptr;

namespace {

const char* const kTraceFile = "Vireo/WqEngine";

// Set by startUp and read through the static accessors. shutDown closes the databases and nulls
// both pointers but leaves the names as they were.
std::string _StoryTextMddFileName;
std::string _StoryTextManualFileName;
StoryTextDatabase* _StoryTextBase = nullptr;
StoryTextDatabase* _StoryTextManualBase = nullptr;

// Names of the book-structure file.
const char* const strBookXml = "Book";
const char* const strSpreadXml = "Spread";
const char* const strIndexXml = "Index";  // present in authored files, not used: a spread's index is its position
const char* const strNameXml = "Name";
const char* const strPathXml = "Path";
const char* const strReferenceListXml = "References";
const char* const strReferenceXml = "Reference";
const char* const strRefTypeXml = "Type";
const char* const str_eRT_Flash = "eRT_Flash";
const char* const str_eRT_FlowChart = "eRT_FlowChart";

const char* const kUSLanguage = "US";
const char* const kSlidingSisi = "SlidingSISI";
const char* const kGlobalSisi = "GlobalSISI";

// TinyXML answers null for a missing attribute, and a std::string must not be built from null.
// Callers therefore cannot tell a missing attribute from an empty one.
std::string attribute(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v ? std::string(v) : std::string();
}

// The path code here splits on '/' alone, so backslashes from the book files are turned before a
// path is joined or compared.
std::string forwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The element `first` and every element after it under the same parent,
// whatever their names: authored files put nothing else behind the first one.
template <typename Fn>
void forEachFrom(TiXmlElement* parent, const char* first, Fn fn) {
  // A missing reference list counts as an empty one, so callers can pass the result of
  // FirstChildElement straight in.
  if (!parent) return;
  // The next sibling is looked up after fn returns, so fn must not remove the element it is given.
  for (TiXmlElement* e = parent->FirstChildElement(first); e; e = e->NextSiblingElement()) fn(e);
}

// The Flash file named by a spread description read into `doc`: its first
// "eRT_Flash" reference with a path; empty when there is none.
std::string spreadFlashPath(TiXmlDocument& doc) {
  TiXmlElement* root = doc.FirstChildElement(strSpreadXml);
  if (!root) return std::string();
  std::string found;
  // The walk cannot be stopped early, so a filled `found` makes the remaining references fall
  // through. A Flash reference with an empty path leaves it empty and the next one gets its
  // chance: paths "", "a\b.swf", "c.swf" give "a/b.swf".
  forEachFrom(root->FirstChildElement(strReferenceListXml), strReferenceXml, [&](TiXmlElement* ref) {
    if (!found.empty() || attribute(ref, strRefTypeXml) != str_eRT_Flash) return;
    found = forwardSlashes(attribute(ref, strPathXml));
  });
  return found;
}

}  // namespace

// The language code goes in front of the file name's extension
// ("words.dt" -> "words_FR.dt"); a name without one gets it at the end.
std::string InsertLanguageCode(const std::string& path, const std::string& language) {
  // A dot counts as an extension only behind the last slash. In "a.b/words" the dot is at 1 and
  // the slash at 3, so the code goes at the end: "a.b/words_FR".
  std::string::size_type slash = path.find_last_of('/');
  std::string::size_type dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "_" + language;
  return path.substr(0, dot) + "_" + language + path.substr(dot);
}

// Built on first use and without a lock. A call after shutDown builds a new engine with no book
// name and no spreads.
WqEngine* WqEngine::instance() {
  if (!sInstance) sInstance = new WqEngine();
  return sInstance;
}

// sInstance is still null while this runs, so nothing called from here may use instance(): it
// would start constructing another engine.
WqEngine::WqEngine() : m_musicAndAmbient(new MusicAndAmbient()) { RegisterEngineLinks(); }

// Works whether or not unloadBook ran before: that call leaves null pointers behind, and deleting
// null does nothing.
WqEngine::~WqEngine() {
  UnregisterEngineLinks();
  if (m_videoPlayer) {
    m_videoPlayer->CloseVideoPlayer();
    delete m_videoPlayer;
  }
  delete m_musicAndAmbient;
  // The running title never gets here; a test or tool that ends the engine
  // also gets the book's descriptions back.
  for (SpreadResource* s : m_spreadResources) delete s;
  delete m_flowChart;
  if (m_slidingSisiBase) {
    m_slidingSisiBase->close();
    delete m_slidingSisiBase;
  }
}

void WqEngine::startUp() {
  WqEngine* e = instance();
  std::string plbFormat;
  BookAppConfig::GetValue(configNode("Root.PLBDatabase"), plbFormat);

  std::string language = kUSLanguage, bookStructPath, storyTextMdd, storyTextManual;
  readBookKey(e->m_bookName, "Language", language);
  readBookKey(e->m_bookName, "BookStructPath", bookStructPath);
  readBookKey(e->m_bookName, "StoryTextMdd", storyTextMdd);
  readBookKey(e->m_bookName, "StoryTextManual", storyTextManual);
  e->m_language = language;

  // The result is not looked at. After a failed load the start-up goes on with whatever was set
  // before the failure. The call has to precede the test of m_sisiType below, which is -1 until
  // loadBook has read the type.
  e->loadBook(bookStructPath);

  GESound::sndInit();
  ISSnd_InitSequencer();

  if (e->m_sisiType == 1) {
    std::string plbPath;
    if (BookAppConfig::FormatText(plbPath, plbFormat.c_str(), e->m_bookName)) {
      // The US file carries no language code, so the name is changed for other languages only. The
      // story-text names below carry the code for US too.
      if (e->m_language != kUSLanguage) plbPath = InsertLanguageCode(plbPath, e->m_language);
      if (contentpath::allow(plbPath, "the title's configuration (PLBDatabase)")) loadPlbDatabase(plbPath.c_str());
    }
  }

  const std::string folder = "Data/" + e->m_bookName + "/Languages/";
  _StoryTextMddFileName = folder + storyTextMdd + "_" + e->m_language + ".xml";
  _StoryTextManualFileName = folder + storyTextManual + "_" + e->m_language + ".xml";
  const char* const config = "the book's configuration (StoryTextMdd, StoryTextManual)";
  if (contentpath::allow(_StoryTextMddFileName, config)) _StoryTextBase = openStoryText(_StoryTextMddFileName.c_str());
  if (contentpath::allow(_StoryTextManualFileName, config))
    _StoryTextManualBase = openStoryText(_StoryTextManualFileName.c_str());

  e->initLeveling();

  OnFrameChangedFun(&WqEngine::onFrame);
}

// The sequencer is stopped before the sound engine, the reverse of the order in startUp.
void WqEngine::shutDown() {
  ISSnd_DestroySequencer();
  GESound::sndUnInit();
  if (_StoryTextBase) {
    closeStoryText(_StoryTextBase, _StoryTextMddFileName.c_str());
    _StoryTextBase = nullptr;
  }
  if (_StoryTextManualBase) {
    closeStoryText(_StoryTextManualBase, nullptr);
    _StoryTextManualBase = nullptr;
  }
  // Unhooked before the engine is deleted, so a marked frame cannot call onFrame once the engine
  // is gone.
  OnFrameChangedFun(nullptr);
  delete sInstance;
  sInstance = nullptr;
}

StoryTextDatabase* WqEngine::storyTextBase() { return _StoryTextBase; }
StoryTextDatabase* WqEngine::storyTextManualBase() { return _StoryTextManualBase; }
const std::string& WqEngine::storyTextFileName() { return _StoryTextMddFileName; }
const std::string& WqEngine::storyTextManualFileName() { return _StoryTextManualFileName; }

void WqEngine::setBookName(const std::string& name) {
  if (name != m_bookName) m_bookName = name;
}

void WqEngine::loadSlidingSisiBase() {
  std::string format, path;
  readBookKey(m_bookName, "SequencePkg.Pkg_3.CuesFileFullPath", format);
  // Both refusals return before the old base is touched, so a path that cannot be formed or is not
  // allowed leaves the loaded cues in use.
  if (!BookAppConfig::FormatText(path, format.c_str(), m_language)) return;
  path = forwardSlashes(path);
  if (!contentpath::allow(path, "the book's configuration (CuesFileFullPath)")) return;
  if (m_slidingSisiBase) {
    m_slidingSisiBase->close();
    delete m_slidingSisiBase;
  }
  m_slidingSisiBase = new SlidingSisiBase();
  m_slidingSisiBase->load(path);
}

bool WqEngine::loadBook(const std::string& path) {
  if (!contentpath::allow(path, "the book's configuration (BookStructPath)")) return false;
  // Paths inside the book file are relative to its own folder: "Data/X/book.xml" gives "Data/X/",
  // and a bare file name gives an empty base.
  std::string::size_type slash = path.find_last_of('/');
  m_bookBasePath = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

  std::string sisiType;
  readBookKey(m_bookName, "SISIType", sisiType);
  // Any other text leaves the type as it was. The type and the cues are set before the structure
  // file is read, so they stand even if that read fails.
  if (sisiType == kSlidingSisi) m_sisiType = 1;
  else if (sisiType == kGlobalSisi) m_sisiType = 0;
  if (m_sisiType == 1) loadSlidingSisiBase();

  TiXmlDocument doc;
  std::string error;
  if (path.empty()) {
    GE_TRACE(kTraceFile, "WqEngine: the configuration of %s names no book structure (BookStructPath)",
             m_bookName.c_str());
    return false;
  }
  if (!sbxml::LoadFile(doc, path.c_str(), &error)) {
    GE_TRACE(kTraceFile, "WqEngine: cannot read the book structure %s: %s", path.c_str(), error.c_str());
    return false;
  }
  TiXmlElement* book = doc.FirstChildElement(strBookXml);
  if (!book) {
    GE_TRACE(kTraceFile, "WqEngine: %s has no \"%s\" element", path.c_str(), strBookXml);
    return false;
  }

  int index = 0;
  forEachFrom(book, strSpreadXml, [&](TiXmlElement* e) {
    // A spread is added even when its description cannot be read, which keeps index and list
    // position equal. If the second of three fails, it still takes index 1 and the third gets 2.
    auto* spread = new SpreadResource();
    spread->m_index = index++;
    spread->m_name = attribute(e, strNameXml);
    // A spread whose description lies outside the title folder has none.
    if (e->Attribute(strPathXml))
      contentpath::join(m_bookBasePath, forwardSlashes(attribute(e, strPathXml)), spread->m_path, path.c_str());
    // A description that reads is parsed once, for its Flash file and its
    // pages; one that does not is left to the description's own load.
    TiXmlDocument description;
    if (!spread->m_path.empty() && sbxml::LoadFile(description, spread->m_path.c_str())) {
      const std::string flash = spreadFlashPath(description);
      if (!flash.empty()) contentpath::join(m_bookBasePath, flash, spread->m_flashFile, spread->m_path.c_str());
      // The parsed document ends with this call of the lambda, so Load must not keep the pointer.
      spread->Load(&description);
    } else {
      spread->Load();
    }
    m_spreadResources.push_back(spread);
  });
  (void)strIndexXml;

  // Runs after the spread loop because BridgeTo is handed the finished list. A reference refused
  // by the join returns before the delete, so an earlier reading path survives it.
  forEachFrom(book->FirstChildElement(strReferenceListXml), strReferenceXml, [&](TiXmlElement* ref) {
    std::string refPath = forwardSlashes(attribute(ref, strPathXml));
    if (attribute(ref, strRefTypeXml) != str_eRT_FlowChart || refPath.empty()) return;
    std::string chartPath;
    if (!contentpath::join(m_bookBasePath, refPath, chartPath, path.c_str())) return;
    // Several reading paths: the last one counts, the earlier ones are freed.
    delete m_flowChart;
    m_flowChart = new FlowChart();
    m_flowChart->Init(chartPath);
    m_flowChart->BridgeTo(m_spreadResources);
  });
  return true;
}

void WqEngine::unloadBook() {
  RH_ClearScreen();
  GLPort::tglSwapBuffers();
  // Stopping a video can run the page's Resume handler, so this comes while the spread and page
  // descriptions still exist.
  stopVideo();
  if (m_sisiType == 1 && m_slidingSisiBase) {
    m_slidingSisiBase->close();
    delete m_slidingSisiBase;
    m_slidingSisiBase = nullptr;
  }
  for (SpreadResource*& s : m_spreadResources) {
    if (!s) continue;
    s->Unload();
    delete s;
    // The slot stays in the list and holds null: getSpreadResource then answers null for it, and
    // the destructor has nothing left to delete there.
    s = nullptr;
  }
  m_curSpreadRes = nullptr;
  m_curPageRes = nullptr;  // it belonged to a description just deleted
  delete m_flowChart;
  m_flowChart = nullptr;
}

SpreadResource* WqEngine::getSpreadResource(int index) const {
  if (index < 0 || index >= (int)m_spreadResources.size()) return nullptr;
  return m_spreadResources[index];
}

// Nothing is checked here, unlike in getPageResource: the spread must exist and must not have been
// freed by unloadBook.
int WqEngine::pageNum(int spread) const { return (int)m_spreadResources[spread]->m_pages.size(); }

PageResource* WqEngine::getPageResource(int spread, int page) const {
  SpreadResource* s = getSpreadResource(spread);
  // A null spread covers both a bad index and a freed slot. With three pages, 0 to 2 are accepted.
  if (!s || page < 0 || page >= (int)s->m_pages.size()) return nullptr;
  return s->m_pages[page];
}

// The leading :: selects the global function; without it the method would call itself without end.
bool WqEngine::savePlbDatabase() { return ::savePlbDatabase(); }

}  // namespace Vireo
