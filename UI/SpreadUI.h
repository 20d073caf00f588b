#pragma once
// The HUD page over the book while a spread page is on screen ("SPREAD_UI"):
// preview menus of the spreads and mini-games, the read-story button, the
// touch hint and the resume prompt. Its class-wide tables map a menu button's
// node name to the page it jumps to.
//
// Declared ahead of its implementation so the book's folders can be built
// side by side.
#include "DataBase/PageTurningPair.h"
#include "UI/UIPage.h"

#include <map>
#include <string>

class FlashNode;
class SpriteNode;
class TextNode;

class SpreadUI : public UIPage {
public:
  SpreadUI();
  ~SpreadUI() override;
  void Init(FlashScene* scene, const char* script) override;
  void Update(float dt) override;
  bool ProcessInputs(const InputMessage& msg) override;
  void SetVisible(bool visible) override;
  void OnButtonPressed(const std::string& button) override {}
  void InitUIControls() override {}

  bool IsResumePromptVisible();
  void ShowResumePrompt();

  // Fills `map` from a table such as "<1,0-1><2,1-1>"; `format` ("Content%d"
  // or "MiniGame%d") makes the keys.
  static void MakeTocMap(std::string format, std::map<std::string, PageTurningPair>& map,
                         std::string& table);
  static PageTurningPair GetSpreadTurningPair(std::string name);
  static PageTurningPair GetMiniGameTurningPair(std::string name);

  static std::map<std::string, PageTurningPair> mSpreadToc;
  static std::map<std::string, PageTurningPair> mMiniGameToc;

private:
  FlashNode* mReadStoryButton = nullptr;
  SpriteNode* mResumePrompt = nullptr;
  TextNode* mResumeTitle = nullptr;
  TextNode* mResumeText = nullptr;
};
