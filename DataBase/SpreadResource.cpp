/*
 * Builds the page list of one spread from its XML. The Load that takes no argument parses the file
 * and hands the document to the other one, which walks the page elements and has readPage make a
 * PageResource from each; a page lacking required activity attributes is dropped. An activity
 * becomes a curriculum through the links of BookContentLinks, which also decide whether its path
 * is accepted. The page counter is shared by all spreads of the run, so the order in which spreads
 * are loaded decides the book-wide numbers. Reset frees the script records and Unload the pages
 * too, while curricula are left alone.
 */
#include "DataBase/SpreadResource.h"

#include "DataBase/AuthoredText.h"
#include "DataBase/BookContentLinks.h"
#include "GEBase/SafeXml.h"
#include "GEBase/Trace.h"
#include "GEBase/tUtils.h"

#include <tinyxml.h>

#include <climits>
#include <cstring>

namespace {

const char* const kSource = "DataBase/SpreadResource.cpp";

// Element and attribute names of the spread file.
const char* const kSpread = "Spread";
const char* const kPages = "Pages";
const char* const kPage = "Page";
const char* const kName = "Name";
const char* const kFlashScene = "FlashScene";
const char* const kIntroAnim = "IntroAnim";
const char* const kLandingAnim = "LandingAnim";
const char* const kOutroAnim = "OutroAnim";
const char* const kMusic = "Music";
const char* const kAmbient = "Ambient";
const char* const kEnableRTM = "EnableRTM";
const char* const kCheatPage = "CheatPage";
const char* const kLastStoryPage = "LastStoryPage";
const char* const kIndicators = "Indicators";
const char* const kIndicator = "Indicator";
const char* const kType = "Type";
const char* const kSequence = "Sequence";
const char* const kSceneEvents = "SceneEvents";
const char* const kSceneObjects = "SceneObjects";
const char* const kDynamicObjects = "DynamicObjects";
const char* const kEvent = "Event";
const char* const kPath = "Path";
const char* const kMiniGame = "MiniGame";
const char* const kId = "Id";
const char* const kActivity = "Activity";
const char* const kActivityType = "ActivityType";
const char* const kLoggingId = "LoggingId";
const char* const kRandomAnswer = "RandomAnswer";
const char* const kFlashResource = "FlashResource";
const char* const kScript = "Script";
const char* const kTrue = "true";
const char* const kFalse = "false";
// Cue names of a hint are separated by runs of these.
const char* const kSequenceSeparators = "; ";

// The position in this table is cast straight to IndicatorType, so the order must follow the enum:
// "BNR" stands at 2 and eIT_BNR is 2. A new kind needs its code and its enum value at the same
// number.
const char* const kIndicatorCodes[] = {"MNR", "DNR", "BNR", "FND", "TNR"};

// Pages are numbered across the whole book, spread after spread, by one
// counter that lives for the run. It stops at INT_MAX rather than overflow.
int gGlobalPageCounter = 0;

int takeGlobalPageNumber() {
  // Hands out the value from before the step, so the first page of the run gets 0. Once the
  // counter stands at INT_MAX, later pages all receive that same number.
  int n = gGlobalPageCounter;
  if (gGlobalPageCounter < INT_MAX) ++gGlobalPageCounter;
  return n;
}

// Appends the scripts of one named group in file order. The records are made here with new and
// belong to the group's vector until SpreadResource::Reset deletes them. A missing group leaves
// the vector empty.
void readScriptGroup(TiXmlElement* page, const char* groupName, std::vector<ScriptResource*>& out,
                     const std::string& pageName, const std::string& spreadPath) {
  TiXmlElement* group = page->FirstChildElement(groupName);
  if (!group) return;
  for (TiXmlElement* e = group->FirstChildElement(kEvent); e; e = e->NextSiblingElement(kEvent)) {
    // Tests only that the attribute is there; an empty Path gets past this and is left to BookPath
    // below.
    if (!e->Attribute(kPath)) {
      GE_TRACE(kSource, "SpreadResource: script \"%s\" of page \"%s\" has no Path; skipped",
               authored::Text(e, kName).c_str(), pageName.c_str());
      continue;
    }
    ScriptResource* script = new ScriptResource;
    script->m_name = authored::Text(e, kName);
    script->m_path = authored::Text(e, kPath);
    // Slashes are unified before BookPath judges the path, so the form that is checked is the form
    // that is kept: "a\b" is checked and stored as "a/b".
    for (char& c : script->m_path)
      if (c == '\\') c = '/';
    // The page joins the script's path to the book's folder when it starts.
    std::string joined;
    // Only the verdict counts here: the joined path is thrown away and m_path stays relative. A
    // refused script is deleted at once because no vector holds it yet.
    if (!BookContentLinks::BookPath(script->m_path, joined, spreadPath.c_str())) {
      delete script;
      continue;
    }
    out.push_back(script);
  }
}

void readIndicators(TiXmlElement* page, std::vector<Indicator>& out, const std::string& pageName) {
  TiXmlElement* list = page->FirstChildElement(kIndicators);
  if (!list) return;
  for (TiXmlElement* e = list->FirstChildElement(kIndicator); e; e = e->NextSiblingElement()) {
    const char* type = e->Attribute(kType);
    if (!type) {
      GE_TRACE(kSource, "SpreadResource: a touch hint of page \"%s\" has no Type; skipped",
               pageName.c_str());
      continue;
    }
    Indicator indicator;
    // An unknown code gives eIT_None but the hint is still kept; only a missing Type drops it.
    // Without a Sequence the hint has an empty cue list.
    indicator.setTypeFromString(type);
    if (const char* sequence = e->Attribute(kSequence))
      tSplitA(sequence, kSequenceSeparators, indicator.m_sequences);
    out.push_back(std::move(indicator));
  }
}

}  // namespace

void Indicator::setTypeFromString(const char* code) {
  // Set first so that an indicator used again does not keep its former kind when the code is null
  // or unknown.
  m_type = eIT_None;
  if (!code) return;
  for (int i = 0; i < (int)(sizeof(kIndicatorCodes) / sizeof(kIndicatorCodes[0])); ++i) {
    if (std::strcmp(code, kIndicatorCodes[i]) == 0) {
      m_type = (IndicatorType)i;
      return;
    }
  }
}

bool SpreadResource::Load() {
  TiXmlDocument doc;
  // A failed read is passed on as null instead of returning here, so the page list is emptied in
  // that case too.
  const bool read = sbxml::LoadFile(doc, m_path.c_str());
  return Load(read ? &doc : nullptr);
}

bool SpreadResource::Load(TiXmlDocument* doc) {
  Reset();
  m_pages.clear();

  if (!doc) return false;
  TiXmlElement* spread = doc->FirstChildElement(kSpread);
  TiXmlElement* pages = spread ? spread->FirstChildElement(kPages) : nullptr;
  if (!pages) {
    // A file of another kind under a spread's name: its pages are none, and
    // the file is named here, where the reason is known.
    const TiXmlElement* root = doc->RootElement();
    // The last three texts form one phrase. With a root named Book it reads "its root is <Book>,
    // not <Spread>"; with a Spread that has no Pages the second and third are empty.
    GE_TRACE(kSource, "SpreadResource: %s is not a spread description (%s%s%s); its pages cannot be shown",
             m_path.empty() ? "(no file)" : m_path.c_str(), spread ? "its Spread has no Pages" : "its root is <",
             spread ? "" : (root ? root->Value() : ""), spread ? "" : ">, not <Spread>");
    return false;
  }

  for (TiXmlElement* e = pages->FirstChildElement(kPage); e; e = e->NextSiblingElement()) {
    // A dropped page leaves no gap, since readPage takes m_pageIndex from the current list size:
    // if the second of three pages is dropped, the third gets index 1.
    PageResource* page = readPage(e);
    if (page) m_pages.push_back(page);
  }
  m_pages.shrink_to_fit();
  return true;
}

// One page element; null when a required attribute is missing, and then the
// page takes no place in the spread, no global number and no curriculum.
PageResource* SpreadResource::readPage(TiXmlElement* e) {
  const std::string name = authored::Text(e, kName);

  // Required attributes are checked before anything is made or registered.
  TiXmlElement* activity = e->FirstChildElement(kActivity);
  if (activity) {
    // A FlashResource makes FlashScene and Script required as well. Without one the activity needs
    // only Path and ActivityType, and the three HUD strings of the page stay empty.
    const bool hud = activity->Attribute(kFlashResource) != nullptr;
    if (!activity->Attribute(kPath) || !activity->Attribute(kActivityType) ||
        (hud && (!activity->Attribute(kFlashScene) || !activity->Attribute(kScript)))) {
      GE_TRACE(kSource,
               "SpreadResource: the activity of page \"%s\" in %s lacks Path, ActivityType, or "
               "the FlashScene and Script of its FlashResource; page skipped",
               name.c_str(), m_path.c_str());
      return nullptr;
    }
  }

  PageResource* page = new PageResource;
  page->m_name = name;
  page->m_flashScene = authored::Text(e, kFlashScene);
  page->m_introAnim = authored::Text(e, kIntroAnim);
  page->m_landingAnim = authored::Text(e, kLandingAnim);
  page->m_outroAnim = authored::Text(e, kOutroAnim);
  page->m_music = authored::Text(e, kMusic);
  page->m_ambient = authored::Text(e, kAmbient);
  // This flag is on by default: a missing attribute means true, and one that is present has to
  // match "true".
  page->m_enableRTM = !e->Attribute(kEnableRTM) || authored::Is(e, kEnableRTM, kTrue);
  page->m_cheatPage = authored::Is(e, kCheatPage, kTrue);
  page->m_lastStoryPage = authored::Is(e, kLastStoryPage, kTrue);
  page->m_pageIndex = (int)m_pages.size();

  readIndicators(e, page->m_indicators, name);
  readScriptGroup(e, kSceneEvents, page->m_sceneEvents, name, m_path);
  readScriptGroup(e, kSceneObjects, page->m_sceneObjects, name, m_path);
  readScriptGroup(e, kDynamicObjects, page->m_dynamicObjects, name, m_path);

  if (TiXmlElement* miniGame = e->FirstChildElement(kMiniGame)) {
    // Without an Id the value stays -1, and IsNormal then still counts the page as normal if it
    // has no activity either.
    if (const char* id = miniGame->Attribute(kId)) page->m_miniGameId = authored::Int(id);
  }

  if (activity) {
    // Attribute can't return null here, which std::string would not survive: the check at the top
    // has already turned away activities without ActivityType.
    const std::string type = activity->Attribute(kActivityType);
    std::string path;
    const bool inside = BookContentLinks::BookPath(activity->Attribute(kPath), path, m_path.c_str());
    ICurriculaLink* curricula = BookContentLinks::Curricula();
    // Nothing is created for a refused path or when no curricula link is available. The latter
    // ends in the same trace as an unknown type.
    CurriculaBase* curriculum = curricula && inside ? curricula->Create(type, path) : nullptr;
    if (!inside) {
      // Refused with its trace: the page has no activity.
    } else if (!curriculum) {
      // No curriculum class for this type: the page has no activity at all.
      GE_TRACE(kSource, "SpreadResource: no curriculum of type \"%s\" for page \"%s\" (%s)",
               type.c_str(), name.c_str(), path.c_str());
    } else {
      page->m_curriculum = curriculum;
      page->m_activityType = type;
      page->m_activityPath = path;
      const char* loggingId = activity->Attribute(kLoggingId);
      // Must come before GetLoggingCode, so the code is read back after an authored one has been
      // set. A missing or empty LoggingId sets nothing.
      if (loggingId && *loggingId) curricula->SetLoggingCode(*curriculum, loggingId);
      page->m_activityCode = curricula->GetLoggingCode(*curriculum);
      curricula->SetRandomAnswer(*curriculum, !authored::Is(activity, kRandomAnswer, kFalse));
      if (activity->Attribute(kFlashResource)) {
        page->m_activityHUDFlashFile = authored::Text(activity, kFlashResource);
        page->m_activityHUDScene = authored::Text(activity, kFlashScene);
        page->m_activityHUDScript = authored::Text(activity, kScript);
      }
      if (IActivityArchiveLink* archive = BookContentLinks::ActivityArchive()) {
        // A negative result is only traced; the page keeps its curriculum and the activity stays
        // on it.
        if (archive->AttachActivityCurriculum(*curriculum) < 0)
          GE_TRACE(kSource, "SpreadResource: no room left to save the progress of %s",
                   path.c_str());
      }
    }
  }

  // Also reached when the activity's path was refused or no curriculum was made: such a page loses
  // its activity but still counts in the book.
  page->m_globalIndex = takeGlobalPageNumber();
  return page;
}

PageResource* SpreadResource::GetPageResource(const std::string& name) const {
  for (PageResource* page : m_pages)
    if (page->m_name == name) return page;
  return nullptr;
}

// The pages themselves stay in the list with empty groups. Clearing each group matters because
// Unload, and through it the destructor, calls this again and would otherwise delete the same
// scripts twice.
void SpreadResource::Reset() {
  for (PageResource* page : m_pages) {
    for (auto* group : {&page->m_sceneEvents, &page->m_sceneObjects, &page->m_dynamicObjects}) {
      for (ScriptResource* script : *group) delete script;
      group->clear();
    }
  }
}

void SpreadResource::Unload() {
  // Has to run before the pages go: a page's destructor frees its vectors but not the records they
  // point to.
  Reset();
  for (PageResource* page : m_pages) delete page;
  m_pages.clear();
}
