#pragma once
// Spread and page descriptions: what each spread file says about its pages
// (scene, animation labels, music, flags, touch hints, scripts, mini-game or
// learning activity). Read once when the book opens and then read-only, but
// for the touch-hint progress in Indicator::m_state.
#include <string>
#include <vector>

class CurriculaBase;
class TiXmlDocument;
class TiXmlElement;

// Touch-hint kinds by their type codes in the spread file.
enum IndicatorType {
  eIT_None = -1,
  eIT_MNR = 0,
  eIT_DNR = 1,
  eIT_BNR = 2,
  eIT_FND = 3,
  eIT_TNR = 4,
};

struct Indicator {
  IndicatorType m_type = eIT_None;
  std::vector<std::string> m_sequences;  // cue names of the hint
  int m_state = 0;                       // kept by the touch-hint manager

  // Exact, case-sensitive type code; anything else (or null) is eIT_None.
  void setTypeFromString(const char* code);
};

// One script of a page: name and path relative to the book base path.
struct ScriptResource {
  std::string m_name;
  std::string m_path;
  int m_reserved = -1;
};

class PageResource {
public:
  PageResource() = default;
  // Releases the page's own storage; the script records belong to the spread
  // (SpreadResource::Reset) and the curriculum to the curricula cache.
  ~PageResource() = default;
  PageResource(const PageResource&) = delete;
  PageResource& operator=(const PageResource&) = delete;

  // A page with neither an activity nor a mini-game.
  bool IsNormal() const { return m_curriculum == nullptr && m_miniGameId == -1; }

  std::vector<ScriptResource*> m_sceneEvents;
  std::vector<ScriptResource*> m_sceneObjects;
  std::vector<ScriptResource*> m_dynamicObjects;
  std::string m_name;
  std::string m_music;
  std::string m_ambient;
  std::string m_flashScene;
  std::string m_introAnim;
  std::string m_landingAnim;
  std::string m_outroAnim;
  std::vector<Indicator> m_indicators;
  int m_pageIndex = 0;     // position in its spread, from 0
  int m_globalIndex = -1;  // number in the whole book: the page id of the reading path
  int m_miniGameId = -1;
  bool m_savedFlag = false;  // copied into the saved reading position; nothing sets it here
  bool m_enableRTM = true;
  bool m_cheatPage = false;
  bool m_lastStoryPage = false;
  CurriculaBase* m_curriculum = nullptr;  // not owned; null = no activity
  std::string m_activityType;
  std::string m_activityPath;
  std::string m_activityCode;
  std::string m_activityHUDFlashFile;
  std::string m_activityHUDScene;
  std::string m_activityHUDScript;
};

class SpreadResource {
public:
  SpreadResource() = default;
  // The book unloading calls Unload first; a description deleted without it
  // still frees its pages.
  ~SpreadResource() { Unload(); }
  SpreadResource(const SpreadResource&) = delete;
  SpreadResource& operator=(const SpreadResource&) = delete;

  // Reads the spread file at m_path into one PageResource per page. False when
  // the file cannot be read or parsed or lacks "Spread" or its "Pages"; the
  // page list is then empty. Meant for a description without pages.
  bool Load();
  // The same from the spread file already parsed into `doc` (null: it could
  // not be read), for a reader that looks into the file first.
  bool Load(TiXmlDocument* doc);
  // The first page whose name equals `name` exactly, or null.
  PageResource* GetPageResource(const std::string& name) const;
  // Deletes every page's script records and empties its script groups.
  void Reset();
  // Reset, then deletes every page.
  void Unload();

  int m_reserved0 = 4;
  int m_reserved1 = 0;
  std::string m_path;
  std::string m_flashFile;
  std::string m_name;
  int m_index = 0;
  std::vector<PageResource*> m_pages;

private:
  PageResource* readPage(TiXmlElement* element);
};
