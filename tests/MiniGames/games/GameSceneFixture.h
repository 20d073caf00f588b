#pragma once
// A page scene for the mini-game tests: touchable sprites that know every
// label the games play (half a second each; the digit labels "0".."9" come
// first so that label i is the digit i), plain nodes, groups and text, and a
// recorder of the spread events the games send.
#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/System.h"
#include "MiniGames/MiniGameBase.h"
#include "MiniGames/MiniGameHost.h"
#include "deviceplatform/HostSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mgtest {

inline const std::vector<std::string>& labels() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 10; ++i) v.push_back(std::to_string(i));
    for (const char* l : {"normal", "pressed", "disabled", "selected_L", "selected_R", "selected_U", "selected_D",
                          "blink", "step1", "NORMAL", "Normal", "Pressed", "Gem", "Hit", "Trun Left", "Trun Right",
                          "Trun Around", "Catch", "Colored"})
      v.push_back(l);
    return v;
  }();
  return all;
}
constexpr float kLabelSeconds = 0.5f;

// "thing": a 40 x 40 touchable sprite with every label.
inline std::string sceneXml() {
  const auto& l = labels();
  const float duration = kLabelSeconds * (float)l.size();
  std::string frames;
  for (size_t i = 0; i < l.size(); ++i)
    frames += "<Frame Name=\"" + l[i] + "\" StartTime=\"" + std::to_string(kLabelSeconds * (float)i) +
              "\" Duration=\"" + std::to_string(kLabelSeconds) + "\"/>";
  const std::string d = std::to_string(duration);
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><FlashFile FrameRate=\"24\"><Sprites Count=\"1\">"
         "<Sprite Name=\"thing\" Duration=\"" + d + "\"><NamedFrames KeyFrameCount=\"" + std::to_string(l.size()) +
         "\">" + frames + "</NamedFrames><Layers LayerCount=\"1\"><BoundingBoxLayer Name=\"box\" KeyFrameCount=\"1\" "
         "Duration=\"" + d + "\"><Key StartTime=\"0\" Duration=\"" + d +
         "\" BoxWidth=\"40\" BoxHeight=\"40\"/></BoundingBoxLayer></Layers></Sprite></Sprites></FlashFile>";
}

class Scene {
public:
  Scene() : root(new FlashGroupNode()) {
    const std::string xml = sceneXml();
    EXPECT_TRUE(file.LoadXmlFromMemory(xml.data(), (unsigned)xml.size(), "Data"));
  }
  ~Scene() { root.reset(); }

  // A touchable sprite with every label.
  FlashAnimatedElement* sprite(FlashGroupNode* parent, const char* name, float x = 0, float y = 0) {
    SpriteNode* s = file.CreateSprite("thing");
    return attach(parent, s, name, x, y);
  }
  FlashGroupNode* group(FlashGroupNode* parent, const char* name, float x = 0, float y = 0) {
    return attach(parent, new FlashGroupNode(), name, x, y);
  }
  FlashNode* node(FlashGroupNode* parent, const char* name, float x = 0, float y = 0) {
    return attach(parent, new FlashNode(), name, x, y);
  }
  TextNode* text(FlashGroupNode* parent, const char* name, const char* content) {
    TextNode* t = attach(parent, new TextNode(), name, 0, 0);
    t->SetText(content);
    return t;
  }
  // The page's scene update after the game's.
  void update(float dt) { root->Update(dt, false); }

  FlashFile file;
  std::unique_ptr<FlashGroupNode> root;

private:
  template <class T>
  T* attach(FlashGroupNode* parent, T* n, const char* name, float x, float y) {
    n->SetName(name);
    n->SetPosition(x, y);
    (parent ? parent : root.get())->AddChild(n, false);
    return n;
  }
};

// The spread events the games send through their host, in order.
class Events : public SilentMiniGameHost {
public:
  Events() { SetMiniGameHost(this); }
  ~Events() override { SetMiniGameHost(nullptr); }
  void SendSpreadEvent(const char* name, int value) override { sent.emplace_back(name, value); }

  int count(const std::string& name) const {
    int n = 0;
    for (const auto& e : sent) n += e.first == name;
    return n;
  }
  // The values sent with that name, in order.
  std::vector<int> values(const std::string& name) const {
    std::vector<int> v;
    for (const auto& e : sent)
      if (e.first == name) v.push_back(e.second);
    return v;
  }
  void clear() { sent.clear(); }

  std::vector<std::pair<std::string, int>> sent;
};

// One frame as a page runs it: the clock moves, the game updates, then the scene.
inline void frame(IMiniGameBase& game, Scene& scene, float dt = 1.0f / 60.0f) {
  host::Session::get().advanceClock((std::uint64_t)(dt * 1e6));
  game.update(dt);
  scene.update(dt);
}

inline void advanceSeconds(double s) { host::Session::get().advanceClock((std::uint64_t)(s * 1e6)); }

inline FlashAnimatedElement* anim(FlashNode* n) { return dynamic_cast<FlashAnimatedElement*>(n); }
inline std::string label(FlashNode* n) {
  FlashAnimatedElement* e = anim(n);
  return e ? e->GetCurrentLabel() : std::string("(none)");
}

}  // namespace mgtest
