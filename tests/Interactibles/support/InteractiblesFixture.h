#pragma once
// A page-like fixture: one Flash scene from a scene file written here, an
// interactive scene over it, and the general Lua state running a script
// manager whose instances log every call ("Method arg arg ...") and run
// the hooks a test sets in the global table "hooks".
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/FlashFile.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "support/LuaLog.h"
#include "Interactibles/InteractibleElement.h"
#include "Interactibles/InteractibleScene.h"
#include "Interactibles/SpreadElement.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace itest {

// Sprites (each with a 40 x 40 touch box at its origin, anchored there):
//  "ball": an oval physics shape of 40 centred in the box, idle labels
//          "Random1" and "Random3", and "Roll";
//  "crate": a 40 x 20 rectangle shape centred at (20, 10);
//  "plain": no shape, no labels.
// Scene "Page": ball at (100, 100), crate at (200, 100), plain at (300, 150),
// a second "ball" layer named "twin" at (100, 200).
// Scene "Camera": a camera, and "plain" at (100, 100).
inline const char* kSceneXml = R"(<?xml version="1.0" encoding="utf-8"?>
<FlashFile FrameRate="24">
  <Sprites Count="3">
    <Sprite Name="ball" Duration="3">
      <NamedFrames KeyFrameCount="3">
        <Frame Name="Random1" StartTime="0" Duration="1"/>
        <Frame Name="Random3" StartTime="1" Duration="1"/>
        <Frame Name="Roll" StartTime="2" Duration="1"/>
      </NamedFrames>
      <Layers LayerCount="2">
        <BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="3"><Key StartTime="0" Duration="3" BoxWidth="40" BoxHeight="40"/></BoundingBoxLayer>
        <PhysicsShapeLayer Name="shape" KeyFrameCount="1" Duration="3"><Key StartTime="0" Duration="3"><Shape isOval="true" Width="40" Height="40" X="20" Y="20"/></Key></PhysicsShapeLayer>
      </Layers>
    </Sprite>
    <Sprite Name="crate" Duration="1">
      <Layers LayerCount="2">
        <BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" BoxWidth="40" BoxHeight="40"/></BoundingBoxLayer>
        <PhysicsShapeLayer Name="shape" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1"><Shape isRectangle="true" Width="40" Height="20" X="20" Y="10"/></Key></PhysicsShapeLayer>
      </Layers>
    </Sprite>
    <Sprite Name="plain" Duration="1">
      <Layers LayerCount="1">
        <BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" BoxWidth="40" BoxHeight="40"/></BoundingBoxLayer>
      </Layers>
    </Sprite>
  </Sprites>
  <Scenes Count="2">
    <Scene Name="Page" Duration="1">
      <Layers LayerCount="4">
        <SpriteLayer Name="ball" Sprite="ball" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="ball" NamedFrame="" Loop="play once" X="100" Y="100" TransformX="100" TransformY="100"/></SpriteLayer>
        <SpriteLayer Name="crate" Sprite="crate" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="crate" NamedFrame="" Loop="play once" X="200" Y="100" TransformX="200" TransformY="100"/></SpriteLayer>
        <SpriteLayer Name="plain" Sprite="plain" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="plain" NamedFrame="" Loop="play once" X="300" Y="150" TransformX="300" TransformY="150"/></SpriteLayer>
        <SpriteLayer Name="twin" Sprite="ball" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="ball" NamedFrame="" Loop="play once" X="100" Y="200" TransformX="100" TransformY="200"/></SpriteLayer>
      </Layers>
    </Scene>
    <Scene Name="Camera" Duration="1">
      <Layers LayerCount="2">
        <CameraLayer Name="cam" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Width="480" Height="272"/></CameraLayer>
        <SpriteLayer Name="plain" Sprite="plain" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Animation="plain" NamedFrame="" Loop="play once" X="100" Y="100" TransformX="100" TransformY="100"/></SpriteLayer>
      </Layers>
    </Scene>
  </Scenes>
</FlashFile>
)";

inline InputMessage touch(int type, int x, int y) { return InputMessage::touch(type, 0, x, y); }

class InteractiblesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    file = new FlashFile();
    ASSERT_TRUE(file->LoadXmlFromMemory(kSceneXml, (unsigned)std::string(kSceneXml).size(), "Data"));
    static sbtest::TempDir dir;
    ASSERT_TRUE(sbtest::writeFile(dir.file("ScriptManager.lua"), sbtest::kRecordingScriptManagerLua));
    ASSERT_TRUE(ScriptManager::instance().Init(dir.file("ScriptManager.lua").c_str()));
    lua_State* L = ScriptManager::instance().GetLuaState();
    InteractibleElement::RegisterToLua(L);
    InteractibleScene::RegisterToLua(L);
    SpreadElement::RegisterToLua(L);
  }
  static void TearDownTestSuite() {
    delete file;
    file = nullptr;
  }
  void SetUp() override {
    flash.reset(file->CreateScene("Page"));
    ASSERT_NE(flash, nullptr);
    flash->Update(0.0f, true);
    lua("log = {} hooks = {}");
  }
  void TearDown() override {
    scene.reset();  // elements (and their bodies) before the nodes
    flash.reset();
  }

  static lua_State* L() { return ScriptManager::instance().GetLuaState(); }
  static void lua(const std::string& code) {
    lua_State* s = L();
    ASSERT_EQ(luaL_dostring(s, code.c_str()), 0) << lua_tostring(s, -1);
  }
  // The calls logged since the last take.
  static std::vector<std::string> takeLog() {
    return sbtest::takeLuaLog(L());
  }
  // A scene over `flash` with a script instance.
  template <class Scene = InteractibleScene>
  Scene& makeScene(const char* script = "page.lua") {
    auto* s = new Scene();
    scene.reset(s);
    s->SetFlashScene(flash.get());
    s->SetScript(script);
    takeLog();
    return *s;
  }
  bool send(int type, int x, int y) { return scene->ProcessInputs(touch(type, x, y)); }

  static FlashFile* file;
  std::unique_ptr<FlashScene> flash;
  std::unique_ptr<InteractibleScene> scene;
};
inline FlashFile* InteractiblesTest::file = nullptr;

using Log = std::vector<std::string>;

}  // namespace itest
