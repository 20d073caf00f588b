/*
 * Checks how layer files are decoded from memory and how the sprite manager loads, shares and
 * frees whole sprites from disk. The SpriteLayers tests hand makeTal's bytes straight to
 * readLayer, so no files or textures are involved. The SpriteFiles tests write a small title
 * folder, make it the working directory and go through the manager, whose sprite root is relative.
 * The manager gives out two unrelated numbers: handles from add start at 1, while numbers from the
 * name list start at 0.
 */
#include "GERender/AnimatedSpriteManager.h"
#include "GERender/TextureManager.h"
#include "SpriteFixtures.h"
#include "deviceplatform/DeviceFolders.h"
#include "deviceplatform/HostSession.h"
#include "rendertest/GLTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

using namespace sprites;
using anim2d::AnimatedSpriteData;
using anim2d::AnimatedSpriteDataManager;

namespace {

TEST(SpriteLayers, RecordFormsPlaceTilesAndCountPages) {
  AnimatedSpriteData sprite("layers");
  // Form 0: a 32 x 64 grid of 8 tiles, row by row.
  std::vector<TalTile> grid;
  // The last two fields stay 0 because form 0 does not store a tile's place; the reader derives it
  // from the sprite's width. A width of 32 gives 32 / 16 = 2 tiles a row, so tile 5 lands in
  // column 5 % 2 = 1 and row 5 / 2 = 2.
  for (int i = 0; i < 8; ++i) grid.push_back({i % 2, 3, 4, 0, 0});
  const Bytes form0 = makeTal(0, {TalSprite{32, 64, grid}, TalSprite{16, 16, {}}});
  ASSERT_TRUE(sprite.readLayer(0, form0.data(), form0.size()));
  anim2d::SpriteInfo* s = sprite.GetSpriteInfo(anim2d::eImageLayer0, 0);
  ASSERT_NE(s, nullptr);
  const int expected[8][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ((int)s->tiles[i].tileColumn, expected[i][0]) << i;
    EXPECT_EQ((int)s->tiles[i].tileRow, expected[i][1]) << i;
    EXPECT_EQ((int)s->tiles[i].cellColumn, 3);
  }
  EXPECT_EQ(s->minColumn, 0);
  EXPECT_EQ(s->maxRow, 3);
  anim2d::SpriteInfo* blank = sprite.GetSpriteInfo(anim2d::eImageLayer0, 1);
  ASSERT_NE(blank, nullptr);
  // Without tiles the bounds stay inverted, minimum 255 above maximum 0, which tells an empty
  // sprite from one whose only tile is at column 0.
  EXPECT_EQ(blank->minColumn, 255);
  EXPECT_EQ(blank->maxColumn, 0);
  EXPECT_EQ(sprite.layerHeader(0).fourth, 0x1234u);

  // Forms 1 and 2 keep 3 and 6 bits of the page byte.
  const Bytes form1 = makeTal(1, {TalSprite{16, 16, {{0x0B, 1, 2, 5, 6}}}});
  // 0x0B is 1011 in binary and its low three bits, 011, give page 3. Unlike form 0, the place
  // comes from the file, so the stored tile column 5 becomes minColumn.
  ASSERT_TRUE(sprite.readLayer(1, form1.data(), form1.size()));
  EXPECT_EQ((int)sprite.GetSpriteInfo(anim2d::eImageLayer1, 0)->tiles[0].page, 3);
  EXPECT_EQ(sprite.GetSpriteInfo(anim2d::eImageLayer1, 0)->minColumn, 5);
  // 0x4B is 0100 1011 in binary; the low six bits, 00 1011, give page 11 and the upper bits are
  // dropped.
  TalSprite placed{48, 32, {{0x4B, 1, 2, 2, 1}}};
  placed.further1 = 7;
  placed.further2 = 9;
  const Bytes form2 = makeTal(2, {placed});
  // The form is taken from the file's header and not tied to the layer: a form 2 file goes into
  // layer 9 here.
  ASSERT_TRUE(sprite.readLayer(9, form2.data(), form2.size()));
  anim2d::SpriteInfo* p = sprite.GetSpriteInfo(anim2d::eImageLayer9, 0);
  ASSERT_NE(p, nullptr) << "layer 9 is reachable";
  EXPECT_EQ((int)p->tiles[0].page, 11);
  EXPECT_EQ(p->further2, 9);
  // Layers run from 0 to 9, so 10 is the first index past the end.
  EXPECT_EQ(sprite.GetSpriteInfo((anim2d::eImageLayerDefine)10, 0), nullptr);
  EXPECT_EQ(sprite.GetSpriteInfo(anim2d::eImageLayer9, -1), nullptr);
  EXPECT_EQ(sprite.GetLayerTexture(anim2d::eImageLayer9, 0), nullptr) << "no textures loaded here";

  // A bank's records do not fit any layer form: the sprites stay empty.
  Bytes bankLike = makeTal(1, {TalSprite{16, 16, {}}});
  // Byte 8 is the low byte of the header's form word, after four bytes of magic and four of sprite
  // count. Form 1 becomes 16, which readLayer accepts, keeping the count but no sprite records.
  bankLike[8] = 16;
  ASSERT_TRUE(sprite.readLayer(2, bankLike.data(), bankLike.size()));
  EXPECT_EQ(sprite.layerSpriteCount(2), 1u);
  EXPECT_EQ(sprite.GetSpriteInfo(anim2d::eImageLayer2, 0), nullptr);
}

TEST(SpriteLayers, DamagedLayerFilesLeaveTheLayerUntouched) {
  std::vector<TalTile> grid = {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}};
  const std::vector<Bytes> files = {makeTal(0, {TalSprite{32, 16, grid}}),
                                    makeTal(1, {TalSprite{16, 16, {{0, 0, 0, 0, 0}}}, TalSprite{16, 16, {}}}),
                                    makeTal(2, {TalSprite{16, 16, {{2, 0, 0, 0, 0}}}})};
  for (std::size_t f = 0; f < files.size(); ++f) {
    // Each strict prefix of the file is tried, from no bytes to one byte short, so a cut falls
    // inside each header and record field.
    for (std::size_t n = 0; n < files[f].size(); ++n) {
      AnimatedSpriteData sprite("damaged");
      // The layer first holds three sprites, a count none of the damaged files has (1, 2 and 1),
      // so a partly applied read would show in the count below.
      const Bytes keep = makeTal(1, {TalSprite{16, 16, {}}, TalSprite{16, 16, {}}, TalSprite{16, 16, {}}});
      ASSERT_TRUE(sprite.readLayer(4, keep.data(), keep.size()));
      sbtest::ExactBuffer buffer(files[f], n);
      EXPECT_FALSE(sprite.readLayer(4, buffer.data, buffer.size)) << "form " << f << " cut at " << n;
      EXPECT_EQ(sprite.layerSpriteCount(4), 3u);
    }
  }
  AnimatedSpriteData sprite("narrow");
  // 8 / 16 leaves no whole tile in a row, so there is no grid in which to place the tile.
  const Bytes narrow = makeTal(0, {TalSprite{8, 16, {{0, 0, 0, 0, 0}}}});
  EXPECT_FALSE(sprite.readLayer(0, narrow.data(), narrow.size())) << "a grid narrower than a tile";
  // The magic of an animation set is refused even though the file holds no sprites that could fail
  // to parse.
  const Bytes anim = makeTal(0, {}, 0x414E494D);
  EXPECT_FALSE(sprite.readLayer(0, anim.data(), anim.size()));
  Bytes lying = makeTal(1, {TalSprite{16, 16, {}}});
  // Byte 7 is the top byte of the little-endian count. The file has bytes for one sprite only, so
  // the count has to be checked against the size that is left.
  lying[7] = 0x10;  // sprite count 0x10000001
  EXPECT_FALSE(sprite.readLayer(0, lying.data(), lying.size()));
}

// A title folder with the sprites under Data/AnimatedSprites, entered as the
// working directory (the sprite root is relative).
class SpriteFiles : public sbtest::TwoDRenderTest {
protected:
  void SetUp() override {
    sbtest::TwoDRenderTest::SetUp();
    // The old folder is saved before the change because TearDown returns to it.
    ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
    ASSERT_EQ(chdir(sandbox.title.path().c_str()), 0);
    // The root is relative, so the folders and files written below land in the sandbox only
    // because chdir came first.
    root = std::string(AnimatedSpriteDataManager::sPath) + "/";
    ASSERT_EQ(std::string(AnimatedSpriteDataManager::sPath), "Data/AnimatedSprites");
    host::makeFolders(root + "hero");
    host::makeFolders(root + "bare");
    AnimFile hero;
    hero.animations = {{"walk", 1.0f, {Key{0.0f}, Key{0.5f}}}};
    // A layer's index is its place in this list: body is 0, hat is 2 and cape is 9, the last one.
    // Each name picks the file hero_<name>.tal.
    hero.layers = {"body", "", "hat", "", "", "", "", "", "", "cape"};
    ASSERT_TRUE(sbtest::writeBytes(root + "hero/hero.anim", makeAnim(hero)));
    // The body's tiles use pages 0 and 1, but only a picture for page 0 is written below, which
    // gives the test a page without a texture.
    ASSERT_TRUE(sbtest::writeBytes(root + "hero/hero_body.tal",
                                   makeTal(1, {TalSprite{32, 16, {{0, 0, 0, 0, 0}, {1, 1, 0, 1, 0}}}})));
    ASSERT_TRUE(sbtest::writeBytes(root + "hero/hero_hat.tal", makeTal(2, {TalSprite{16, 16, {{0, 0, 0, 0, 0}}}})));
    ASSERT_TRUE(sbtest::writeBytes(root + "hero/hero_cape.tal", makeTal(0, {TalSprite{16, 16, {{0, 0, 0, 0, 0}}}})));
    // This is the name an empty layer name would produce. With the file present, an empty layer 1
    // proves that the layer was skipped and not merely that its file was missing.
    ASSERT_TRUE(sbtest::writeBytes(root + "hero/hero_.tal", makeTal(1, {TalSprite{16, 16, {}}})));
    for (const char* page : {"hero/hero_body_page0.png", "hero/hero_hat_page0.png", "hero/hero_cape_page0.png"})
      ASSERT_TRUE(writePng(root + page));
    AnimFile bare;  // layer 0 unnamed and its file missing
    bare.animations = {{"still", 1.0f, {}}};
    ASSERT_TRUE(sbtest::writeBytes(root + "bare/bare.anim", makeAnim(bare)));
  }
  void TearDown() override {
    // The working directory must leave the sandbox here, as members are destroyed only after
    // TearDown.
    ASSERT_EQ(chdir(oldDir), 0);
    sbtest::TwoDRenderTest::TearDown();
  }
  static bool writePng(const std::string& path) {
    Bytes rgba(16 * 16 * 4, 200);
    return sbtest::writeBytes(path, sbtest::encodePng(16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
  }
  bool writeList(const std::string& text) { return sbtest::writeFile(root + "AnimatedSpritesList.txt", text); }

  sbtest::HostSandbox sandbox;
  char oldDir[4096];
  std::string root;
};

TEST_F(SpriteFiles, TheManagerSharesSpritesByNameAndFreesThemWithTheirPages) {
  // Made with new so that the test chooses when the manager dies and can look at the textures
  // afterwards.
  AnimatedSpriteDataManager* manager = new AnimatedSpriteDataManager();
  const int hero = manager->add("hero");
  ASSERT_EQ(hero, 1);
  // A second add of a name returns the same handle and raises the reference count to 2, so two del
  // calls are needed before the sprite goes.
  EXPECT_EQ(manager->add("hero"), hero);
  AnimatedSpriteData* sprite = manager->sprite(hero);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->refCount(), 2);
  EXPECT_EQ(sprite->name(), "hero");

  // The page count follows from the pages the tiles use, 0 and 1, not from the picture files
  // found.
  EXPECT_EQ(sprite->layerPageCount(0), 2u);
  GLTexture* body = sprite->GetLayerTexture(anim2d::eImageLayer0, 0);
  EXPECT_NE(body, nullptr);
  EXPECT_EQ(sprite->GetLayerTexture(anim2d::eImageLayer0, 1), nullptr) << "page 1 has no file";
  EXPECT_EQ(sprite->layerSpriteCount(1), 0u) << "an unnamed layer above 0 is skipped";
  EXPECT_NE(sprite->GetSpriteInfo(anim2d::eImageLayer2, 0), nullptr);
  EXPECT_NE(sprite->GetLayerTexture(anim2d::eImageLayer9, 0), nullptr) << "layer 9 is reachable";
  EXPECT_EQ(sprite->GetLayerTexture(anim2d::eImageLayer0, -1), nullptr);
  ASSERT_NE(sprite->animationSet(), nullptr);
  EXPECT_EQ(sprite->animationSet()->GetAnimIndexByName("walk"), 0u);

  GLTextureManager2* textures = gxGetTextureManager2();
  const std::string bodyPage = root + "hero/hero_body_page0.png";
  // The page has to be found now, or its absence after the last del would prove nothing.
  ASSERT_NE(textures->FindTexture(bodyPage), nullptr);
  manager->del(hero);
  EXPECT_NE(manager->sprite(hero), nullptr) << "one reference left";
  manager->del(hero);
  EXPECT_EQ(manager->sprite(hero), nullptr);
  EXPECT_EQ(textures->FindTexture(bodyPage), nullptr) << "the sprite gave its pages back";

  EXPECT_EQ(manager->add("nobody"), 0) << "no animation set";
  const int bare = manager->add("bare");
  // The failed add of "nobody" returned 0 and used up no handle, so the one after hero's 1 is 2.
  EXPECT_EQ(bare, 2) << "handles are not reused";
  AnimatedSpriteData* bareSprite = manager->sprite(bare);
  ASSERT_NE(bareSprite, nullptr) << "a missing layer file does not fail the sprite";
  EXPECT_EQ(bareSprite->GetLayerTexture(anim2d::eImageLayer0, 0), nullptr);
  EXPECT_EQ(bareSprite->GetSpriteInfo(anim2d::eImageLayer0, 0), nullptr);
  const int again = manager->add("hero");
  EXPECT_EQ(again, 3);
  manager->delAllRef(again);
  EXPECT_EQ(manager->sprite(again), nullptr);
  manager->add("hero");
  delete manager;  // deletes what is still held
  EXPECT_EQ(textures->FindTexture(bodyPage), nullptr);
}

TEST_F(SpriteFiles, NameListsNumberLfAndCrlfLinesAlike) {
  struct Case {
    const char* text;
  } cases[] = {{"hero\na\nvillain\nhero\n\n"}, {"hero\r\na\r\nvillain\r\nhero\r\n\r\n"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(writeList(c.text));
    AnimatedSpriteDataManager manager;
    EXPECT_EQ(manager.getSpriteIDByName("hero"), 0) << "a repeated name keeps its first number";
    EXPECT_EQ(manager.getSpriteIDByName("a"), 1);
    EXPECT_EQ(manager.getSpriteIDByName("villain"), 2);
    // The two directions differ for a repeated name: number 3 still gives "hero", while "hero"
    // gives 0.
    EXPECT_STREQ(manager.getSpriteNameByID(3), "hero");
    EXPECT_EQ(manager.getSpriteNameByID(4), nullptr) << "blank lines are skipped";
    EXPECT_EQ(manager.getSpriteIDByName("ghost"), -1);
  }
  ASSERT_EQ(std::remove((root + "AnimatedSpritesList.txt").c_str()), 0);
  AnimatedSpriteDataManager manager;
  // Without the list file the reload reports failure and each lookup finds nothing, but sprites
  // can still be loaded by name.
  EXPECT_FALSE(manager.reLoadSpriteName2ID());
  EXPECT_EQ(manager.getSpriteIDByName("hero"), -1);
  EXPECT_EQ(manager.add("hero"), 1) << "adding does not need the list";
}

}  // namespace
