/*
 * Runs the spread HUD: menu previews, the tables that turn a button name into a spread and page,
 * the story button, the resume prompt and touches for the hint sprite. Init binds the scene nodes
 * by name and must come first; nodes that are not found stay null and their features are skipped.
 * A touch is offered to an open resume prompt, then to the page's own controls, and last to
 * IndicatorManager.
 */
#include "UI/SpreadUI.h"

#include "DataBase/BookAppConfig.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "IStage/ISSndApi.h"
#include "UI/IndicatorManager.h"
#include "UI/UIBookServices.h"
#include "Vireo/WqEngine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Static, so the tables outlive a single page; Init parses them only while both maps are empty.
std::map<std::string, PageTurningPair> SpreadUI::mSpreadToc;
std::map<std::string, PageTurningPair> SpreadUI::mMiniGameToc;

namespace {

constexpr int kIgnoreVisibility = 0x20;
constexpr int kIgnoreFrame = 0x80;
constexpr int kIgnoreText = 0x100;

template <class T>
T* directChild(FlashNode* parent, const std::string& name) {
  auto* group = dynamic_cast<FlashGroupNode*>(parent);
  return group ? dynamic_cast<T*>(group->GetChild(name, false)) : nullptr;
}

std::string readString(const char* key) {
  std::string out;
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom(key, nullptr, true), out);
  return out;
}

std::string bookKey(const char* key) {
  std::string path;
  BookAppConfig::BuildBookConfigPath(path, key, Vireo::WqEngine::instance()->getBookName());
  return path;
}

// The value of a run of decimal digits; beyond the int range it saturates.
int digitsValue(const std::string& digits) {
  long long v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return INT_MAX;
  }
  return (int)v;
}

// Shows the book's preview on each used menu button and hides the others
// for good (keyframes no longer change their visibility).
void fillPreviews(FlashScene* root, const char* formatKey, const char* countKey, const char* prefix, int buttons) {
  const std::string format = readString(formatKey);
  int count = 0;
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom(bookKey(countKey).c_str(), nullptr, true), count);
  const std::string& book = Vireo::WqEngine::instance()->getBookName();
  for (int n = 1; n <= buttons; ++n) {
    auto* button = directChild<SpriteNode>(root, prefix + std::to_string(n));
    if (!button) continue;
    // With a count of 3 and 15 buttons, buttons 1 to 3 get a preview and 4 to 15 are hidden. A
    // missing count stays 0 and hides them all, and a count above the number of buttons has no
    // further effect.
    if (n - 1 < count) {
      auto* preview = directChild<SpriteSheetNode>(button, "Content");
      if (!preview) continue;
      std::string path;
      // A refused format leaves the path empty, as a missing one does.
      BookAppConfig::FormatText(path, format.c_str(), book, n);
      preview->SetDynamicImage(path.c_str());
      preview->SetAnimationIgnoreFlag(kIgnoreFrame);
    } else {
      button->SetVisible(false, false);
      button->SetAnimationIgnoreFlag(kIgnoreVisibility);
    }
  }
}

bool isBelow(const FlashNode* node, const FlashNode* ancestor) {
  for (const FlashNode* n = node; n; n = n->GetParent())
    if (n == ancestor) return true;
  return false;
}

}  // namespace

SpreadUI::SpreadUI() = default;
SpreadUI::~SpreadUI() {
  // The hint sprite is one of this page's nodes: the hints must not keep it.
  IndicatorManager& hints = IndicatorManager::instance();
  // The hints are cleared only if they still hold this page's sprite, because the Init of another
  // page may already have handed over its own.
  if (mFlashScene && hints.GetNode() && hints.GetNode() == mFlashScene->GetChild("Indicator", false)) hints.Init(nullptr);
}

void SpreadUI::Init(FlashScene* scene, const char* script) {
  UIPage::Init(scene, script);
  if (!mFlashScene) return;
  IndicatorManager::instance().Init(directChild<SpriteNode>(mFlashScene, "Indicator"));

  fillPreviews(mFlashScene, "Root.HUDPreview", "SpreadTocButtonCount", "Content", 15);
  fillPreviews(mFlashScene, "Root.HUDMiniGamePreview", "MiniGameTocButtonCount", "MiniGame", 9);

  if (mSpreadToc.empty() && mMiniGameToc.empty()) {
    std::string spreads;
    std::string games;
    BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom(bookKey("SpreadTocMapTable").c_str(), nullptr, true),
                            spreads);
    BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom(bookKey("MiniGameTocMapTable").c_str(), nullptr, true),
                            games);
    MakeTocMap("Content%d", mSpreadToc, spreads);
    MakeTocMap("MiniGame%d", mMiniGameToc, games);
  }

  mReadStoryButton = directChild<FlashNode>(mFlashScene, "ReadStory");
  if (mReadStoryButton) mReadStoryButton->SetVisible(false, false);
  mResumePrompt = directChild<SpriteNode>(mFlashScene, "ResumePrompt");
  if (mResumePrompt) {
    mResumePrompt->SetAnimationIgnoreFlag(kIgnoreVisibility);
    mResumePrompt->SetVisible(false, false);
    mResumeTitle = dynamic_cast<TextNode*>(mResumePrompt->GetChild("Title", true));
    mResumeText = dynamic_cast<TextNode*>(mResumePrompt->GetChild("Text", true));
    if (mResumeTitle) mResumeTitle->SetAnimationIgnoreFlag(kIgnoreText);
    if (mResumeText) mResumeText->SetAnimationIgnoreFlag(kIgnoreText);
  }
}

void SpreadUI::Update(float dt) { UIPage::Update(dt); }

void SpreadUI::SetVisible(bool visible) {
  if (visible == mVisible) return;
  if (mReadStoryButton) {
    UIBook::TextServices* text = UIBook::GetTextServices();
    // The story text is looked up only when the visibility changes, so text that arrives while the
    // HUD is up does not bring the button out until it is hidden and shown again.
    mReadStoryButton->SetVisible(visible && text && text->HaveStoryText(), false);
  }
  mVisible = visible;
}

bool SpreadUI::ProcessInputs(const InputMessage& msg) {
  if (IsResumePromptVisible() && (msg.type & 3) != 0) {
    // Only the prompt's own buttons hear the end of their touch, so a button
    // that fires on release fires and comes back to its normal look.
    InteractibleElement* target = mScriptInterface.GetTouchTarget();
    if (msg.type == IMT_TouchUp && target && isBelow(target->GetFlashNode(), mResumePrompt))
      UIPage::ProcessInputs(msg);
    // Touches beside the prompt are swallowed too, so nothing under it reacts while it is open.
    return true;
  }
  // The page's own controls come first; the hint sprite gets only a touch-down they did not take,
  // with its position passed through the scene camera's matrix if there is one.
  if (UIPage::ProcessInputs(msg)) return true;
  if (msg.type != IMT_TouchDown) return false;
  tMath::tVector<float, 2> p{(float)msg.pos.x, (float)msg.pos.y};
  if (mFlashScene) {
    if (const FlashMatrix* camera = mFlashScene->GetCameraWorldMatrix()) {
      const auto q = camera->TransformPoint(p.x, p.y);
      p = {q.x, q.y};
    }
  }
  return IndicatorManager::instance().OnTouched(p);
}

bool SpreadUI::IsResumePromptVisible() {
  return mResumePrompt && mResumePrompt->IsVisible() && mResumePrompt->IsAnimationVisible();
}

void SpreadUI::ShowResumePrompt() {
  const std::string& book = Vireo::WqEngine::instance()->getBookName();
  std::string local;
  std::string text;
  UIBook::TextServices* services = UIBook::GetTextServices();
  // The "!" stands in for the marker that the configured text carries, so cutting the first
  // character below costs the local text nothing: "Go on" becomes "!Go on" and is shown as "Go
  // on". A text of one character or none shows as empty, and the size check keeps substr from
  // throwing on an empty string.
  if (services && services->GetLocalText("System_Resume_Popup", local) && !local.empty())
    text = "!" + local;
  else
    text = readString("Root.TitlePopupText");
  if (mResumeTitle) mResumeTitle->SetText(book);
  // The first character is a marker and is never shown.
  if (mResumeText) mResumeText->SetText(text.size() > 1 ? text.substr(1) : std::string());
  if (!mResumePrompt) return;
  mResumePrompt->SetVisible(true, false);
  mResumePrompt->PlayAnimation("Show", FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
  ISSnd_PlaySequenceUI("UI_HUD_ResumeGame", 0, 0);
}

// Reads the table character by character, each separator deciding where the digits before it go.
// For "<3,2-5>" with "Content%d", the comma gives button 3, the dash spread 2 and the closing
// bracket page 5, so "Content3" maps to spread 2, page 4, as pages are stored from 0. Other
// characters are skipped, and an entry that leaves out the button or spread reuses the value
// before it.
void SpreadUI::MakeTocMap(std::string format, std::map<std::string, PageTurningPair>& map, std::string& table) {
  map.clear();
  std::string number;
  int button = 0;
  int spread = -1;
  bool open = false;
  for (char c : table) {
    if (c >= '0' && c <= '9') {
      number += c;
    } else if (c == ',') {
      button = digitsValue(number);
      number.clear();
    } else if (c == '-') {
      spread = digitsValue(number);
      number.clear();
    } else if (c == '<') {
      open = true;
    } else if (c == '>' && open) {
      const int page = digitsValue(number);
      std::string key;
      // The format is one of ours ("Content%d", "MiniGame%d"), never configured.
      if (BookAppConfig::FormatText(key, format.c_str(), button)) map.emplace(key, PageTurningPair{spread, page - 1});
      number.clear();
      open = false;
    }
  }
}

// The table has priority over the number in the name. Without an entry "Content4" gives spread 3,
// page 0, while a name with another prefix or no number keeps n at 0 and gives spread -1.
PageTurningPair SpreadUI::GetSpreadTurningPair(std::string name) {
  auto it = mSpreadToc.find(name);
  if (it != mSpreadToc.end()) return it->second;
  // Without an entry, "Content" + N goes to the first page of spread N - 1.
  long n = 0;
  if (name.compare(0, 7, "Content") == 0) {
    const char* digits = name.c_str() + 7;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(digits, &end, 10);
    // The lower limit is INT_MIN + 1 because 1 is subtracted below, which would overflow from
    // INT_MIN.
    if (end != digits) n = v < INT_MIN + 1 ? INT_MIN + 1 : (v > INT_MAX ? INT_MAX : v);
  }
  return PageTurningPair{(int)n - 1, 0};
}

PageTurningPair SpreadUI::GetMiniGameTurningPair(std::string name) {
  auto it = mMiniGameToc.find(name);
  // Unlike spreads, mini games have no fallback from the number in the name: an unknown button
  // gives -1 for both values.
  return it != mMiniGameToc.end() ? it->second : PageTurningPair{-1, -1};
}
