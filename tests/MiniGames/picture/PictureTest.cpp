#include "MiniGames/MiniGameHost.h"
#include "MiniGames/Picture/STDisk.h"
#include "MiniGames/Picture/SaveBuffer.h"

#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "GeneralLibrary/ScriptManager/ScriptLedger.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "rendertest/GLTestSupport.h"
#include "../support/MiniGameFixtures.h"

#include "deviceplatform/Snapvault.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using sbtest::Bytes;

const unsigned char* at(const SaveBuffer& b, int x, int y) {
  return b.Pixels() + ((std::size_t)y * b.Width() + (std::size_t)x) * (b.BitsPerPixel() / 8);
}

// A w x h RGB picture whose pixel (x, y) is (x, y, 7).
Bytes ramp(int w, int h) {
  Bytes rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows.insert(rows.end(), {(unsigned char)x, (unsigned char)y, 7});
  return rows;
}

// One 16-bit pixel, repeated, as a .udi of the given format code.
std::string udi16(const std::string& name, int code, unsigned pixel) {
  Bytes data;
  for (int i = 0; i < 4; ++i) data.insert(data.end(), {(unsigned char)(pixel & 0xFF), (unsigned char)(pixel >> 8)});
  sbtest::writeBytes(name, sbtest::makeUdi(2, 2, code, 16, 0, data, false));
  return name;
}

// Each test has its own sandbox, current while it runs.
class Picture : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(inTitle.entered());
    scriptledger::startRun();
    sbtest::writeBytes("ramp.png", sbtest::encodePng(100, 50, PNG_COLOR_TYPE_RGB, 8, ramp(100, 50)));
  }
  sbtest::HostSandbox sandbox;
  minitest::CurrentFolder inTitle{sandbox.title.path()};
};

TEST_F(Picture, CopiesFromFilesStopShortOfTheLastRowAndColumnAndClipToTheBuffer) {
  SaveBuffer whole(120, 60, 24, false);
  ASSERT_TRUE(whole.DrawToBufferWithFileName(0, 0, "ramp.png", 0, 0, 0, 0));
  EXPECT_EQ((int)at(whole, 98, 48)[0], 98);
  EXPECT_EQ((int)at(whole, 98, 48)[1], 48);
  EXPECT_EQ((int)at(whole, 99, 10)[2], 0);  // column 99 and row 49 are not copied
  EXPECT_EQ((int)at(whole, 10, 49)[2], 0);

  SaveBuffer left(40, 20, 24, false);
  ASSERT_TRUE(left.DrawToBufferWithFileName(-10, 0, "ramp.png", 0, 0, 0, 0));
  EXPECT_EQ((int)at(left, 0, 0)[0], 10);
  EXPECT_EQ((int)at(left, 39, 19)[0], 49);

  SaveBuffer right(40, 20, 24, false);
  ASSERT_TRUE(right.DrawToBufferWithFileName(35, 2, "ramp.png", 0, 0, 0, 0));
  EXPECT_EQ((int)at(right, 34, 2)[2], 0);
  EXPECT_EQ((int)at(right, 35, 2)[0], 0);
  EXPECT_EQ((int)at(right, 39, 2)[0], 4);
  EXPECT_EQ((int)at(right, 39, 3)[1], 1);

  // Refusals: nothing overlaps, empty rectangle, missing file, another depth.
  EXPECT_FALSE(right.DrawToBufferWithFileName(40, 0, "ramp.png", 0, 0, 0, 0));
  EXPECT_FALSE(right.DrawToBufferWithFileName(0, 0, "ramp.png", 5, 0, 5, 10));
  EXPECT_FALSE(right.DrawToBufferWithFileName(0, 0, "missing.png", 0, 0, 0, 0));
  SaveBuffer deep(10, 10, 32, true);
  EXPECT_FALSE(deep.DrawToBufferWithFileName(0, 0, "ramp.png", 0, 0, 0, 0));
  // Positions and corners at the ends of int's range copy nothing and never
  // overflow the arithmetic.
  const int far[][6] = {{INT_MIN, 0, 0, 0, 0, 0},       {0, INT_MIN, 0, 0, 0, 0},
                        {0, 0, INT_MIN, INT_MIN, 0, 0}, {INT_MAX, INT_MAX, 0, 0, 0, 0},
                        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX}};
  for (const auto& f : far) {
    EXPECT_FALSE(right.DrawToBufferWithFileName(f[0], f[1], "ramp.png", f[2], f[3], f[4], f[5]));
    const unsigned char raw[12] = {};
    EXPECT_TRUE(right.DrawToBufferWithData(f[0], f[1], (const char*)raw, 2, 2, f[2], f[3], f[4], f[5]));
  }
  EXPECT_EQ((int)at(right, 39, 2)[0], 4);
}

TEST_F(Picture, SixteenBitPixelsAreConvertedByTheirFormat) {
  struct Case {
    const char* what;
    int code;
    unsigned pixel;
    unsigned bits;
    unsigned char before;
    int r, g, b;
  };
  const Case cases[] = {
      {"5-6-5 all set", 3, 0xFFFF, 24, 0, 248, 252, 248},
      {"4-4-4-4 red and alpha 15 over black", 4, 0xF00F, 24, 0, 225, 0, 0},
      {"4-4-4-4 alpha 0 keeps the buffer", 4, 0xFFF0, 24, 100, 100, 100, 100},
      {"5-5-5-1 without alpha bit keeps the buffer", 2, 0xFFFE, 24, 100, 100, 100, 100},
      {"5-5-5-1 with alpha bit", 2, 0xF801, 32, 100, 248, 0, 0},
  };
  for (const Case& c : cases) {
    std::string file = udi16(std::string("p") + std::to_string(c.code) + ".udi", c.code, c.pixel);
    SaveBuffer buffer(4, 4, c.bits, true);
    std::fill(buffer.Pixels(), buffer.Pixels() + buffer.ByteSize(), c.before);
    // A 2 x 2 image gives one pixel (its last row and column are not copied).
    ASSERT_TRUE(buffer.DrawToBufferWithFileName(1, 1, file.c_str(), 0, 0, 0, 0)) << c.what;
    const unsigned char* p = at(buffer, 1, 1);
    EXPECT_EQ((int)p[0], c.r) << c.what;
    EXPECT_EQ((int)p[1], c.g) << c.what;
    EXPECT_EQ((int)p[2], c.b) << c.what;
    if (c.bits == 32) {
      EXPECT_EQ((int)p[3], 255) << c.what;
    }
    EXPECT_EQ((int)at(buffer, 2, 1)[0], c.before) << c.what;
  }
  udi16("la.udi", 5, 0xFFFF);
  SaveBuffer buffer(4, 4, 24, true);
  EXPECT_FALSE(buffer.DrawToBufferWithFileName(0, 0, "la.udi", 0, 0, 0, 0));
  SaveBuffer noConvert(4, 4, 24, false);
  EXPECT_FALSE(noConvert.DrawToBufferWithFileName(0, 0, "p3.udi", 0, 0, 0, 0));
  SaveBuffer same(4, 4, 16, false);
  EXPECT_TRUE(same.DrawToBufferWithFileName(0, 0, "p3.udi", 0, 0, 0, 0));
  EXPECT_EQ((int)at(same, 0, 0)[0], 0xFF);
}

TEST_F(Picture, RawCopiesStayInsideBothPictures) {
  SaveBuffer buffer(4, 4, 24, false);
  Bytes src = ramp(3, 3);
  EXPECT_TRUE(buffer.DrawToBufferWithData(2, 2, (const char*)src.data(), 3, 3, 0, 0, 8, 8));
  EXPECT_EQ((int)at(buffer, 3, 3)[0], 1);
  EXPECT_EQ((int)at(buffer, 3, 3)[1], 1);
  EXPECT_TRUE(buffer.DrawToBufferWithData(-1, 0, (const char*)src.data(), 3, 3, 0, 0, 3, 1));
  EXPECT_EQ((int)at(buffer, 0, 0)[0], 1);
  EXPECT_EQ((int)at(buffer, 1, 0)[0], 2);
}

class FakeSceneHost : public SilentMiniGameHost {
public:
  FlashGroupNode* GetFlashScene() override { return scene; }
  FlashGroupNode* scene = nullptr;
};

bool run(lua_State* L, const char* code) {
  if (luaL_dostring(L, code) != 0) {
    ADD_FAILURE() << lua_tostring(L, -1);
    return false;
  }
  return lua_toboolean(L, -1) != 0;
}

TEST_F(Picture, ScriptFunctionsComposeAndSavePictures) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  STDisk::RegisterToLua(L);
  const std::string photos = sandbox.data.path() + "7/Photos/";

  EXPECT_FALSE(run(L, "return Save('a.png', false)"));  // before Init
  EXPECT_FALSE(run(L, "return Draw('Hat', 0, 0)"));
  EXPECT_FALSE(run(L, "return Init(481, 10)"));
  EXPECT_FALSE(run(L, "return Init(-1, 10)"));
  EXPECT_EQ(STDisk::Buffer(), nullptr);

  ASSERT_TRUE(run(L, "return Init(480, 272)"));
  EXPECT_FALSE(run(L, "return Save(nil, false)"));
  EXPECT_FALSE(run(L, "return Save('../escape.png', false)"));
  // Drawing reports true with a buffer, drawn or not: no scene, no node.
  EXPECT_TRUE(run(L, "return Draw('Nowhere', 3, 4)"));
  ASSERT_TRUE(run(L, "return Save('a.png', false)"));
  sbtest::Image saved;
  ASSERT_TRUE(sbtest::readPng(photos + "a.png", saved));
  EXPECT_EQ(saved.width, 480);
  EXPECT_EQ(saved.height, 272);
  EXPECT_EQ(sbtest::readFile(photos + "a.png")[25], 2) << "colour type RGB";
  EXPECT_EQ(saved.at(479, 271)[0] + saved.at(0, 0)[1] + saved.at(200, 100)[2], 0);

  // A node of the current scene, drawn from its sheet's page file.
  sbtest::glContext();
  sbtest::writeBytes("page.png", sbtest::encodePng(8, 8, PNG_COLOR_TYPE_RGB, 8, ramp(8, 8)));
  std::string sheetXml =
      R"(<SpriteSheet><Pages Count="1"><Page Path="page.png" Width="8" Height="8"/></Pages>)"
      R"(<Frames Count="1"><Frame Name="hat" RegionCount="1">)"
      R"(<Region PageIndex="0" X="2" Y="2" Width="4" Height="4" DeltaX="1" DeltaY="0"/></Frame></Frames>)"
      R"(</SpriteSheet>)";
  SpriteSheet sheet;
  sbtest::writeFile("hat.xml", sheetXml);
  ASSERT_EQ(sheet.Load("hat", sandbox.title.path() + "hat.xml"), 1);
  FlashGroupNode scene;
  auto* hat = new SpriteSheetNode();
  hat->SetName("Hat");
  hat->SetSpriteSheet(&sheet);
  hat->SetCurrentFrame("hat");
  hat->SetPosition(5, 3);
  scene.AddChild(hat, false);
  FakeSceneHost host;
  host.scene = &scene;
  SetMiniGameHost(&host);
  ASSERT_TRUE(run(L, "return Init(32, 32)"));
  ASSERT_TRUE(run(L, "return Draw('Hat', 10, 10)"));
  // Read, not kept: a node handed out would outlive its element's deletion.
  EXPECT_FALSE(FlashGroupNode::AnyHandedOut(&scene));
  // Region (2, 2)-(6, 6) of the page at (10 + 5 + 1, 10 + 3).
  const SaveBuffer& buffer = *STDisk::Buffer();
  EXPECT_EQ((int)at(buffer, 16, 13)[0], 2);
  EXPECT_EQ((int)at(buffer, 16, 13)[1], 2);
  EXPECT_EQ((int)at(buffer, 19, 16)[0], 5);
  EXPECT_EQ((int)at(buffer, 20, 13)[2], 0);
  // Positions no picture reaches, from a script: nothing drawn, nothing
  // overflows on the way.
  const std::vector<unsigned char> before(buffer.Pixels(), buffer.Pixels() + 32 * 32 * 3);
  for (const char* far : {"return Draw('Hat', -2147483648, 0)", "return Draw('Hat', 0, -2147483648)",
                          "return Draw('Hat', 2147483647, 2147483647)", "return Draw('Hat', -1e300, 0/0)"})
    EXPECT_TRUE(run(L, far)) << far;
  hat->SetVisible(false, false);
  EXPECT_TRUE(run(L, "return Draw('Hat', 0, 0)"));
  EXPECT_EQ(std::memcmp(before.data(), buffer.Pixels(), before.size()), 0);
  SetMiniGameHost(nullptr);

  ASSERT_TRUE(run(L, "return Save('ignored', true)"));
  sbtest::Image gallery;
  ASSERT_TRUE(sbtest::readPng(sandbox.data.path() + "7/Gallery/Photo0001.png", gallery));
  EXPECT_EQ(gallery.width, 32);
  EXPECT_EQ((int)gallery.at(16, 13)[0], 2);
  // A gallery that cannot store the photo is not reported as a saved one.
  std::filesystem::remove_all(sandbox.data.path() + "7/Gallery");
  ASSERT_TRUE(sbtest::writeFile(sandbox.data.path() + "7/Gallery", "not a folder"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(run(L, "return Save('ignored', true)"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("gallery did not store"), std::string::npos);
  std::filesystem::remove(sandbox.data.path() + "7/Gallery");
  lua_close(L);
  STDisk::Release();
}

// A script that saves pictures in a loop, frame after frame, stops at the
// title's bound of files written, then at its bound of bytes; it is named
// once for each, and a picture saved again under a name it wrote still is.
TEST_F(Picture, ScriptsSavingPicturesStopAtTheTitlesBounds) {
  scriptledger::startRun();
  lua_State* L = scriptbox::newState("general");
  scriptbox::openBookLibraries(L);
  STDisk::RegisterToLua(L);
  scriptbox::bindEngineBounds(L);
  const std::string photos = sandbox.data.path() + "7/Photos/";
  // One call of the page script, as a frame's: the pictures it saved.
  int next = 0;
  const auto frame = [&](const std::string& code) {
    const std::string chunk = "local saved, next = 0, ...\n" + code + "\nreturn saved";
    EXPECT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "@Camera.lua"), 0);
    lua_pushnumber(L, next);
    EXPECT_EQ(scriptbox::pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
    const int saved = (int)lua_tonumber(L, -1);
    lua_pop(L, 1);
    return saved;
  };
  const auto files = [&] {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(photos)) n += entry.is_regular_file() ? 1 : 0;
    return n;
  };
  const char* const loop =
      "for i = next, next + 19 do if Save('p' .. i .. '.png', false) then saved = saved + 1 end end";

  testing::internal::CaptureStdout();
  ASSERT_EQ(frame("saved = Init(8, 8) and 1 or 0"), 1);
  int saved = 0;
  for (; next < 200; next += 20) saved += frame(loop);
  EXPECT_EQ(saved, (int)scriptbox::kScriptFileBound);
  EXPECT_EQ(files(), scriptbox::kScriptFileBound);
  EXPECT_EQ(frame("if Save('p1.png', false) then saved = 1 end"), 1);
  EXPECT_EQ(frame("if Save('past.png', true) then saved = 1 end"), 0);

  // The next run: pictures of the whole screen stop at the bytes' bound
  // (each counted at the most its file can take), well before the files'.
  scriptledger::startRun();
  std::filesystem::remove_all(photos);
  ASSERT_EQ(frame("saved = Init(480, 272) and 1 or 0"), 1);
  saved = 0;
  for (next = 0; next < 60; ++next) saved += frame("if Save('s' .. next .. '.png', false) then saved = 1 end");
  const std::size_t most = 481 * 3 * 272 + 7 * 5 + 1024;
  EXPECT_EQ(saved, int(scriptbox::kScriptFileBytesBound / most));
  EXPECT_EQ(files(), std::size_t(saved));
  std::size_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(photos)) bytes += entry.file_size();
  EXPECT_LE(bytes, scriptbox::kScriptFileBytesBound);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(sbtest::count(said, "script Camera.lua: saving a picture refused"), 2) << said;
  EXPECT_EQ(sbtest::count(said, "at most 64 files written for the player"), 1) << said;
  EXPECT_EQ(sbtest::count(said, "bytes of files written for the player"), 1) << said;
  lua_close(L);
  STDisk::Release();
}

// A script that picks new names at each run: what earlier runs left in the
// player's folder counts, so twenty runs of it leave the folder within the
// bounds of one.
TEST_F(Picture, ThePlayersPhotoFolderStaysWithinTheBoundsHoweverManyRuns) {
  const std::string photos = sandbox.data.path() + "7/Photos/";
  std::filesystem::create_directories(photos);
  // Left there before: by an earlier run, and one file no script wrote.
  sbtest::writeBytes(photos + "old.png", Bytes(1000, 1));
  std::filesystem::create_directory(photos + "album");
  const auto held = [&] {
    std::size_t files = 0, bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(photos))
      if (entry.is_regular_file()) ++files, bytes += entry.file_size();
    return std::make_pair(files, bytes);
  };
  testing::internal::CaptureStdout();
  std::pair<std::size_t, std::size_t> first;
  for (int run = 0; run < 20; ++run) {
    scriptledger::startRun();
    lua_State* L = scriptbox::newState("general");
    scriptbox::openBookLibraries(L);
    STDisk::RegisterToLua(L);
    scriptbox::bindEngineBounds(L);
    // A call a picture, as a frame's.
    const auto call = [&](const std::string& chunk) {
      ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "@Camera.lua"), 0);
      ASSERT_EQ(scriptbox::pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    };
    call("Init(480, 272)");
    call("Save('old.png', false)");
    for (int i = 0; i < 60; ++i) call("Save('r" + std::to_string(run) + "_" + std::to_string(i) + ".png', false)");
    lua_close(L);
    const auto [files, bytes] = held();
    EXPECT_LE(files, scriptbox::kScriptFileBound) << "run " << run;
    EXPECT_LE(bytes, scriptbox::kScriptFileBytesBound) << "run " << run;
    if (run == 0) first = held();
  }
  const std::string said = testing::internal::GetCapturedStdout();
  // The first run filled the folder (pictures of the whole screen: the
  // bytes' bound first); the others added nothing.
  EXPECT_GT(first.second, scriptbox::kScriptFileBytesBound - 481 * 3 * 272 * 2);
  EXPECT_EQ(held(), first);
  // The file written again each run is a replacement, never refused.
  EXPECT_GT(std::filesystem::file_size(photos + "old.png"), 1000u);
  EXPECT_NE(said.find("saving a picture refused"), std::string::npos) << said;
  STDisk::Release();
}

// The gallery is the device's: what it holds (its own pictures, another
// title's, this title's from earlier runs) counts against no bound of the
// title's, so a picture handed to it is kept with 64 there; what a run's
// scripts hand it counts for that run, beside what the photo folder holds,
// the refusal saying so.
TEST_F(Picture, TheDevicesGalleryIsNotCountedAsTheTitles) {
  const std::string gallery = sandbox.data.path() + "7/Gallery/";
  const std::string photos = sandbox.data.path() + "7/Photos/";
  std::filesystem::create_directories(gallery);
  std::filesystem::create_directories(photos);
  for (int n = 1; n <= 64; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Photo%04d.png", n);
    sbtest::writeBytes(gallery + name, Bytes(1000, 1));
  }
  sbtest::writeBytes(photos + "old.png", Bytes(1000, 1));
  const auto files = [&] {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(gallery)) n += entry.is_regular_file() ? 1 : 0;
    return n;
  };
  testing::internal::CaptureStdout();
  for (int run = 0; run < 2; ++run) {
    scriptledger::startRun();
    lua_State* L = scriptbox::newState("general");
    scriptbox::openBookLibraries(L);
    STDisk::RegisterToLua(L);
    scriptbox::bindEngineBounds(L);
    const auto call = [&](const std::string& chunk) {
      EXPECT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "@Camera.lua"), 0);
      EXPECT_EQ(scriptbox::pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
      const bool answer = lua_toboolean(L, -1) != 0;
      lua_pop(L, 1);
      return answer;
    };
    ASSERT_TRUE(call("return Init(4, 4)"));
    const std::size_t before = files();
    EXPECT_TRUE(call("return Save('first', true)")) << "run " << run;
    int kept = 1;
    for (int i = 0; i < 70; ++i) kept += call("return Save('more', true)") ? 1 : 0;
    lua_close(L);
    // The photo folder's one picture and this run's: 64 files.
    EXPECT_EQ(kept, int(scriptbox::kScriptFileBound) - 1) << "run " << run;
    EXPECT_EQ(files(), before + (std::size_t)kept) << "run " << run;
  }
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(sbtest::count(said, "script Camera.lua: saving a picture refused: a title's scripts may keep at most 64 "
                                "files written for the player (the pictures in its Photos/ folder, across runs, and "
                                "those it handed the gallery this run)"),
            2)
      << said.substr(0, 2000);
  EXPECT_EQ(std::filesystem::file_size(gallery + "Photo0064.png"), 1000u);
  EXPECT_EQ(std::filesystem::file_size(photos + "old.png"), 1000u);
  STDisk::Release();
}

TEST_F(Picture, GalleryRefusesWhatItCannotStore) {
  unsigned char pixels[12] = {};
  CSnapvaultMedia media;
  media.width = 2;
  media.height = 2;
  media.rowBytes = 6;
  media.pixels = pixels;
  media.format = CSnapvault::kFormatRGB888;
  EXPECT_FALSE(CSnapvault::SaveFile(media, 2, "", true));
  CSnapvaultMedia shortRows = media;
  shortRows.rowBytes = 5;
  EXPECT_FALSE(CSnapvault::SaveFile(shortRows, CSnapvault::kContentPhoto, "", true));
  CSnapvaultMedia odd = media;
  odd.format = 9;
  EXPECT_FALSE(CSnapvault::SaveFile(odd, CSnapvault::kContentPhoto, "", true));
  EXPECT_FALSE(CSnapvault::SaveFile(media, CSnapvault::kContentPhoto, "../x.png", true));
  ASSERT_TRUE(CSnapvault::SaveFile(media, CSnapvault::kContentPhoto, "named.png", false));
  EXPECT_TRUE(sbtest::readFile(CSnapvault::GalleryPath().raw() + "named.png").size() > 8);
}

}  // namespace
