/*
 * Builds a small Flash XML document out of strings and supplies the gtest base class the HUD tests
 * derive from. The helpers nest inside out: layer strings go into a sprite or a scene, and hudXml
 * joins these into one file. Suite set-up writes that file, starts the Lua state and registers the
 * scriptable classes; SetUp then loads a new configuration and replaces the Lua tables before a
 * test creates pages. Pages, Lua state, render graphs and configuration are process-wide, so what
 * a test changes there stays until TearDown or the next SetUp resets it.
 */
#pragma once
// HUD files on disk under a configured UI folder, the general Lua state with
// a script manager whose instances log every call ("Method arg ...") and run
// the hooks a test sets in the global table "hooks", and a book named "Demo".
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashRenderManager.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "support/LuaLog.h"
#include "Interactibles/InteractibleElement.h"
#include "Interactibles/InteractibleScene.h"
#include "UI/IndicatorManager.h"
#include "UI/UIControls.h"
#include "UI/UIManager.h"
#include "UI/UIPage.h"
#include "Vireo/WqEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hudtest {

// One frame per label (24 frames a second).
inline std::string labels(const std::vector<std::string>& names) {
  // Label i starts at i and lasts 1, so {"Default", "Pressed"} puts Default on frame 0 and Pressed
  // on frame 1; the order of the names is the order of the frames.
  std::string s = "<NamedFrames KeyFrameCount=\"" + std::to_string(names.size()) + "\">";
  for (std::size_t i = 0; i < names.size(); ++i)
    s += "<Frame Name=\"" + names[i] + "\" StartTime=\"" + std::to_string(i) + "\" Duration=\"1\"/>";
  return s + "</NamedFrames>";
}
// One key covers the whole duration, so the box keeps its size under each label. The caller passes
// the sprite's label count as frames, such as 5 for "btn".
inline std::string box(int w, int h, int frames) {
  const std::string d = std::to_string(frames);
  return "<BoundingBoxLayer Name=\"box\" KeyFrameCount=\"1\" Duration=\"" + d + "\"><Key StartTime=\"0\" Duration=\"" +
         d + "\" BoxWidth=\"" + std::to_string(w) + "\" BoxHeight=\"" + std::to_string(h) + "\"/></BoundingBoxLayer>";
}
inline std::string spriteLayer(const std::string& name, const std::string& sprite, int x, int y, int frames = 1) {
  const std::string d = std::to_string(frames);
  const std::string px = std::to_string(x), py = std::to_string(y);
  return "<SpriteLayer Name=\"" + name + "\" Sprite=\"" + sprite + "\" KeyFrameCount=\"1\" Duration=\"" + d +
         "\"><Key StartTime=\"0\" Duration=\"" + d + "\" Animation=\"" + sprite +
         "\" NamedFrame=\"\" Loop=\"play once\" X=\"" + px + "\" Y=\"" + py + "\" TransformX=\"" + px +
         "\" TransformY=\"" + py + "\"/></SpriteLayer>";
}
inline std::string textLayer(const std::string& name) {
  return "<TextLayer Name=\"" + name + "\" KeyFrameCount=\"1\" Duration=\"1\"><K Width=\"100\" Height=\"20\" Size=\"10\" "
         "Text=\"keyframe\" Format=\"left\" Color=\"FF0000\"/></TextLayer>";
}
inline std::string sprite(const std::string& name, const std::vector<std::string>& frameLabels,
                          const std::vector<std::string>& layers) {
  // Without labels the sprite lasts one frame and gets no NamedFrames element; "holder" is built
  // that way. Names go in as they are, so callers use ones that need no XML escaping.
  const int frames = frameLabels.empty() ? 1 : (int)frameLabels.size();
  std::string s = "<Sprite Name=\"" + name + "\" Duration=\"" + std::to_string(frames) + "\">";
  if (!frameLabels.empty()) s += labels(frameLabels);
  s += "<Layers LayerCount=\"" + std::to_string(layers.size()) + "\">";
  for (const std::string& l : layers) s += l;
  return s + "</Layers></Sprite>";
}
inline std::string scene(const std::string& name, const std::vector<std::string>& layers) {
  std::string s = "<Scene Name=\"" + name + "\" Duration=\"1\"><Layers LayerCount=\"" + std::to_string(layers.size()) + "\">";
  for (const std::string& l : layers) s += l;
  return s + "</Layers></Scene>";
}

// Buttons are 40 x 40 at their origin. The spread HUD ("SpreadUI"):
// Content1..Content4 and MiniGame1 along the top, "Go" at (100, 200),
// "ReadStory" at (300, 200), the hint "Indicator" at (400, 200) and the
// resume prompt at (200, 100) with its own button "Yes" at (10, 10) inside.
inline std::string hudXml() {
  const std::vector<std::string> looks = {"Default", "Pressed", "Released", "Disabled", "NormalChecked"};
  std::string sprites = sprite("btn", looks, {box(40, 40, 5)}) +
                        sprite("hint", {"Default", "Blink", "Press", "Out"}, {box(40, 40, 4)}) +
                        sprite("prompt", {"Show"},
                               {spriteLayer("Yes", "btn", 10, 10), textLayer("Title"), textLayer("Text")}) +
                        sprite("holder", {}, {textLayer("field")}) +
                        sprite("popup", {"BardgeTransIn", "BardgeTransBack"},
                               {spriteLayer("textHolder", "holder", 0, 0, 2), spriteLayer("titleHolder", "holder", 0, 30, 2)});
  std::vector<std::string> hud;
  for (int n = 1; n <= 4; ++n) hud.push_back(spriteLayer("Content" + std::to_string(n), "btn", 50 * n, 0));
  hud.push_back(spriteLayer("MiniGame1", "btn", 0, 50));
  hud.push_back(spriteLayer("Go", "btn", 100, 200));
  hud.push_back(spriteLayer("ReadStory", "btn", 300, 200));
  hud.push_back(spriteLayer("Indicator", "hint", 400, 200));
  hud.push_back(spriteLayer("ResumePrompt", "prompt", 200, 100));
  // In "Plain", Ok covers (10, 10) to (50, 50) and Go (100, 200) to (140, 240), which is why tests
  // touch (20, 20) and (110, 210). Moving a button means moving those touches too.
  std::string scenes = scene("SpreadUI", hud) + scene("Scene 1", {spriteLayer("popup", "popup", 0, 0)}) +
                       scene("Plain", {spriteLayer("Ok", "btn", 10, 10), spriteLayer("Go", "btn", 100, 200)}) +
                       scene("Cam", {"<CameraLayer Name=\"cam\" KeyFrameCount=\"1\" Duration=\"1\">"
                                     "<Key StartTime=\"0\" Duration=\"1\" Width=\"480\" Height=\"272\"/></CameraLayer>",
                                     spriteLayer("Ok", "btn", 10, 10)});
  // The counts are literals: five sprites (btn, hint, prompt, holder, popup) and four scenes. They
  // have to change along with the lists built above.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><FlashFile FrameRate=\"24\"><Sprites Count=\"5\">" + sprites +
         "</Sprites><Scenes Count=\"4\">" + scenes + "</Scenes></FlashFile>";
}

inline InputMessage touch(int type, int x, int y) { return InputMessage::touch(type, 0, x, y); }

// Loads a configuration: "Root" properties and "Book.Demo" properties, each
// {name, type, value}.
struct Prop {
  std::string name, type, value;
};
inline std::string propsXml(const std::vector<Prop>& props) {
  std::string s = "<Props nodeType=\"nodeProperty\">";
  for (const Prop& p : props) s += "<P name=\"" + p.name + "\" type=\"" + p.type + "\" value=\"" + p.value + "\"/>";
  return s + "</Props>";
}

// A derived SetUp calls this one before it sets hooks, because the hooks table is replaced here.
// TearDown removes pages under its three names only; a page under another name would live on into
// the next test.
class HudTest : public ::testing::Test {
protected:
  // Runs once for each suite derived from this class, so the steps must bear repeating in one
  // process. The script file has to exist before Init is given its path, and the Lua state is
  // fetched after Init so that the classes are registered in the state the pages use.
  static void SetUpTestSuite() {
    std::filesystem::create_directories(dir().file("ui"));
    ASSERT_TRUE(sbtest::writeFile(dir().file("ui/HUD_Mini.flx"), hudXml()));
    ASSERT_TRUE(sbtest::writeFile(dir().file("ui/HUD_Reward.flx"), hudXml()));
    ASSERT_TRUE(sbtest::writeFile(dir().file("ScriptManager.lua"), sbtest::kRecordingScriptManagerLua));
    ASSERT_TRUE(ScriptManager::instance().Init(dir().file("ScriptManager.lua").c_str()));
    lua_State* L = ScriptManager::instance().GetLuaState();
    InteractibleElement::RegisterToLua(L);
    InteractibleScene::RegisterToLua(L);
    UIScriptInterface::RegisterToLua(L);
    IndicatorManager::RegisterToLua(L);
    Vireo::WqEngine::instance()->setBookName("Demo");
    // Once per run: a new set of graphs would delete the pages' nodes.
    if (FlashRenderManager::instance().GetSceneGraphCount() == 0) FlashRenderManager::instance().Init(2);
  }
  static sbtest::TempDir& dir() {
    static sbtest::TempDir d;
    return d;
  }
  void SetUp() override {
    configure({}, {});
    // The Lua state outlives the test, so both tables are replaced; otherwise a hook from the
    // previous test would run in this one.
    lua("log = {} hooks = {}");
  }
  void TearDown() override {
    UIManager& ui = UIManager::instance();
    // Removing a name that has no page changes nothing, so a test need not say which pages it
    // made. The test's hooks are still set while its pages end.
    for (const char* name : {"SPREAD_UI", "ACTIVITY_UI", "MINIGAME_UI"}) ui.RemoveUI(name);
    ui.SetInputEnabled(true);
    gConfigFile.unload();
  }
  static void configure(const std::vector<Prop>& root, const std::vector<Prop>& book) {
    std::vector<Prop> all = root;
    bool hasBase = false;
    // A test that passes its own UIBasePath keeps it, so it can point at a folder without HUD
    // files. Otherwise the ui folder is added, with the slash that joins it to names like "a.lua".
    for (const Prop& p : root) hasBase = hasBase || p.name == "UIBasePath";
    if (!hasBase) all.push_back({"UIBasePath", "string", dir().file("ui") + "/"});
    std::string xml = "<?xml version=\"1.0\"?><Config><Item name=\"Root\" nodeType=\"childNode\">" + propsXml(all) +
                      "</Item><Item name=\"Book\" nodeType=\"childNode\">" + propsXml({}) +
                      "<Item name=\"Demo\" nodeType=\"childNode\">" + propsXml(book) + "</Item></Item></Config>";
    ASSERT_TRUE(sbtest::writeFile(dir().file("config.xml"), xml));
    gConfigFile.unload();
    ASSERT_TRUE(gConfigFile.load(dir().file("config.xml").c_str()));
  }
  static lua_State* L() { return ScriptManager::instance().GetLuaState(); }
  static void lua(const std::string& code) {
    // A syntax error and a failed Lua assert both give a non-zero result, so assert(...) in the
    // code works as a test check, with Lua's message in the report. The ASSERT ends only this
    // function, not its caller.
    ASSERT_EQ(luaL_dostring(L(), code.c_str()), 0) << lua_tostring(L(), -1);
  }
  static std::vector<std::string> takeLog() {
    return sbtest::takeLuaLog(L());
  }
  static bool logged(const std::vector<std::string>& log, const std::string& entry) {
    for (const std::string& e : log)
      if (e == entry) return true;
    return false;
  }
  // A node of the page's scene, found anywhere below the root.
  template <class T = SpriteNode>
  static T* node(UIPage* page, const std::string& name) {
    return page && page->GetFlashScene() ? dynamic_cast<T*>(page->GetFlashScene()->GetChild(name, true)) : nullptr;
  }
  static std::string label(FlashNode* n) {
    // A null node and one that is not animated both give "?", which is no label in hudXml, so a
    // comparison fails instead of crashing.
    auto* e = dynamic_cast<FlashAnimatedElement*>(n);
    return e ? e->GetCurrentLabel() : std::string("?");
  }
};

using Log = std::vector<std::string>;

}  // namespace hudtest
