/*
 * Checks anim2d::AnimationSet on files that makeAnim builds in memory: loading, sound name lookup,
 * key search and refusal of damaged input. walkFile supplies the common description, which the
 * tests vary by sound list, count, magic or length. Sound lookup depends on hooks shared by all
 * sets, so a test that expects resolved sounds creates InstalledHooks before it loads a file.
 */
#include "GERender/ASFXHandler.h"
#include "GERender/AnimatedSpriteManager.h"
#include "SpriteFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sprites;
using anim2d::AnimationSet;

namespace {

// The ids 11 and 22 differ from the numbers 1 and 2 stored in the keys, so a check can tell a
// resolved sound from a raw number.
int soundIdOf(const char* name) {
  if (std::strcmp(name, "run") == 0) return 11;
  if (std::strcmp(name, "jump") == 0) return 22;
  return -7;
}

// Hooks that know two sounds, installed for one scope.
struct InstalledHooks {
  // Starts from the default hook table and replaces one entry, leaving the others at their
  // defaults.
  InstalledHooks() {
    anim2d::SFXFeatures hooks = anim2d::GSFXFeatures_NULL;
    hooks.getSFXID = soundIdOf;
    anim2d::SFXFeatures::Set(&hooks);
  }
  // Puts the default hooks back, so that later tests, and code after the scope, do not see these
  // sounds.
  ~InstalledHooks() { anim2d::SFXFeatures::Set(nullptr); }
};

// Sound numbers count from 1: k0 and k1 mean the first and second names, while k2 asks for a
// third. The data also carries edge cases that the checks rely on: an animation with length 0 and
// no keys, a 17-letter name, and an empty layer name.
AnimFile walkFile(const std::string& soundNames) {
  AnimFile f;
  Key k0{0.0f, 5, 241, 1, {-3, 70000, 2, 4, 5, 6, -8}};
  Key k1{0.5f, 0, 0, 2};
  Key k2{1.0f, 0, 0, 3};  // a number beyond the list
  f.animations = {{"walk", 1.0f, {k0, k1, k2}}, {"idle", 0.0f, {}}, {"abcdefghijklmnopq", 2.0f, {Key{0.0f}}}};
  f.layers = {"body", "", "hat"};
  f.boxes = {{10, 40, 2, 8}, {-5, 3, 7, -9}};
  f.soundNames = soundNames;
  return f;
}

TEST(AnimationSets, LoadKeysBoxesLayersAndResolveSoundNames) {
  InstalledHooks hooks;
  const Bytes bytes = makeAnim(walkFile("run;jump;"));
  AnimationSet set;
  ASSERT_TRUE(set.LoadFromMemory(bytes.data(), bytes.size()));
  ASSERT_EQ(set.animationCount(), 3u);
  EXPECT_EQ(set.GetAnimIndexByName("walk"), 0u);
  EXPECT_EQ(set.GetAnimIndexByName("idle"), 1u);
  EXPECT_EQ(set.GetAnimIndexByName("abcdefghijklmnop"), 2u) << "a full 16-byte name is cut, not overrun";
  EXPECT_EQ(set.GetAnimIndexByName("run"), 255u);
  EXPECT_EQ(set.FindAnimationDataByName("nope"), nullptr);
  EXPECT_EQ(set.FindAnimationDataByName("idle")->length, 1.0f) << "a stored length 0 plays as 1.0";
  EXPECT_EQ(set.animation(0)->storedValue, 0xABCDu);

  const anim2d::KeyFrame* k0 = set.animation(0)->GetKeyFrame(0);
  ASSERT_NE(k0, nullptr);
  EXPECT_EQ(k0->eventCode, 5);
  EXPECT_EQ(k0->eventParam, 241);
  EXPECT_EQ(k0->value1, -3);
  // 70000 - 65536 leaves 4464.
  EXPECT_EQ(k0->value2, (std::int16_t)70000) << "low 16 bits";
  EXPECT_EQ(k0->value4to7[3], -8);
  EXPECT_EQ(k0->sound, 11);
  EXPECT_EQ(set.animation(0)->GetKeyFrame(1)->sound, 22);
  EXPECT_EQ(set.animation(0)->GetKeyFrame(2)->sound, -1) << "no third name";
  EXPECT_EQ(set.animation(0)->GetKeyFrame(3), nullptr) << "refused, not fatal";

  EXPECT_STREQ(set.layerName(0), "body");
  EXPECT_STREQ(set.layerName(1), "");
  EXPECT_STREQ(set.layerName(2), "hat");
  // The fixture lists a box as right, bottom, left, top, so {10, 40, 2, 8} reads back with left 2
  // and top 8.
  const anim2d::Box& b0 = set.GetBoxData(0);
  EXPECT_EQ(b0.left, 2);
  EXPECT_EQ(b0.top, 8);
  EXPECT_EQ(b0.right, 10);
  EXPECT_EQ(b0.bottom, 40);
  EXPECT_EQ(set.GetBoxData(1).top, -9);
  EXPECT_EQ(set.GetBoxData(2).right, 0) << "out of range: the empty box";

  // The key search never answers the last key of two or more.
  struct Probe {
    float time;
    float keyTime;
  } probes[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}, {0.7f, 0.5f}, {5.0f, 0.5f}};
  // A key takes effect only after its own time: 0.5 still gives the key at 0.0, and 0.7 gives the
  // one at 0.5. A time before the first key gives the first, and 5.0 gives 0.5 although a key
  // exists at 1.0.
  for (const Probe& p : probes) {
    const anim2d::KeyFrame* k = set.GetKeyframe(0, p.time);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->time, p.keyTime) << p.time;
  }
  EXPECT_EQ(set.GetKeyframe(1, 0.5f), nullptr) << "no keys";
  EXPECT_EQ(set.GetKeyframe(7, 0.5f), nullptr) << "no such animation";
  // Starts at 0 so that the check below proves a failed search writes the index too.
  unsigned index = 0;
  EXPECT_EQ(set.animation(1)->FindKeyFrame(0.5f, &index), nullptr);
  EXPECT_EQ(index, 0xFFFFFFFFu);
}

TEST(AnimationSets, SoundNamesNeedTheirSemicolonAndHooks) {
  {
    InstalledHooks hooks;
    const Bytes unterminated = makeAnim(walkFile("run;jump"));
    AnimationSet set;
    ASSERT_TRUE(set.LoadFromMemory(unterminated.data(), unterminated.size()));
    EXPECT_EQ(set.animation(0)->GetKeyFrame(0)->sound, 11);
    EXPECT_EQ(set.animation(0)->GetKeyFrame(1)->sound, -1) << "text after the last ';' is no name";

    const Bytes noList = makeAnim(walkFile(""));
    // Loading again into the same set must replace its contents: the second key's sound goes from
    // -1 to its raw number 2.
    ASSERT_TRUE(set.LoadFromMemory(noList.data(), noList.size()));
    EXPECT_EQ(set.animation(0)->GetKeyFrame(1)->sound, 2) << "without a list the numbers stay";
  }
  const Bytes bytes = makeAnim(walkFile("run;jump;"));
  AnimationSet set;
  ASSERT_TRUE(set.LoadFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(set.animation(0)->GetKeyFrame(0)->sound, -1) << "the default hooks know no sound";

  AnimFile empty;
  const Bytes none = makeAnim(empty);
  ASSERT_TRUE(set.LoadFromMemory(none.data(), none.size()));
  EXPECT_EQ(set.animationCount(), 0u);
  EXPECT_EQ(set.GetAnimIndexByName("walk"), 255u);
}

TEST(AnimationSets, DamagedFilesLeaveAnEmptyUsableSet) {
  const AnimFile f = walkFile("run;jump;");
  const Bytes bytes = makeAnim(f);
  const std::size_t fixed = animFixedPart(f);
  // Cuts the file at every length from 0 to its full size; loading must succeed exactly from the
  // end of the fixed part onwards.
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    AnimationSet set;
    const Bytes good = makeAnim(walkFile(""));
    // The set is filled first, so the zero counts below show that a refused load also discards the
    // earlier contents, not merely that nothing was added.
    ASSERT_TRUE(set.LoadFromMemory(good.data(), good.size()));
    sbtest::ExactBuffer buffer(bytes, n);
    // A cut inside the sound name list still leaves a whole file.
    EXPECT_EQ(set.LoadFromMemory(buffer.data, buffer.size), n >= fixed) << n;
    if (n < fixed) {
      EXPECT_EQ(set.animationCount(), 0u) << n;
      EXPECT_EQ(set.GetAnimIndexByName("walk"), 255u);
      EXPECT_EQ(set.GetKeyframe(0, 0.0f), nullptr);
      EXPECT_STREQ(set.layerName(0), "");
    }
  }

  AnimFile tooMany = f;
  tooMany.countOverride = 101;
  AnimFile lying = f;
  lying.countOverride = 4;  // one more record than the file holds
  AnimFile wrongMagic = f;
  wrongMagic.magic = 0x5354414C;  // a layer file
  Bytes hugeKeys = makeAnim(f);
  // The count is little-endian, so its fourth byte adds 0x40000000 to the 3 already there. Times
  // 4, that wraps to 12 in 32-bit arithmetic, so a size check in that width could accept it.
  hugeKeys[41 + 3] = 0x40;  // key count of the first animation: 0x40000003
  for (const Bytes& b : {makeAnim(tooMany), makeAnim(lying), makeAnim(wrongMagic), hugeKeys}) {
    AnimationSet set;
    sbtest::ExactBuffer buffer(b, b.size());
    EXPECT_FALSE(set.LoadFromMemory(buffer.data, buffer.size));
    EXPECT_EQ(set.animationCount(), 0u);
  }
  AnimationSet set;
  EXPECT_FALSE(set.Load("/nonexistent/hero.anim"));
  EXPECT_EQ(set.animationCount(), 0u);
}

}  // namespace
