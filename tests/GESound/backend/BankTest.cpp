// Sound buffers, the buffer bank and the effect bank with its SFX list.
#include "SoundTestSupport.h"

#include <cstdlib>
#include <set>

namespace {

using namespace GESound;
using soundtest::BackEnd;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(SoundBuffer, SourceTypeComesFromTheLastThreeCharacters) {
  // Case does not matter and no dot is looked for, so "xxwav" counts as WAV. A name of four
  // characters or fewer has no type: ".wav" and "ogg" are refused although their endings match.
  struct Case {
    const char* name;
    eSoundSourceType type;
  } cases[] = {{"Data/a.WAV", kSourceWav}, {"x.ogg", kSourceOgg}, {"tune.Mid", kSourceMid}, {"song.mp3", kSourceNone},
               {"ogg", kSourceNone},       {".wav", kSourceNone},  {"xxwav", kSourceWav},    {nullptr, kSourceNone}};
  for (const Case& c : cases) EXPECT_EQ(GESoundBuffer::getSourceTypeFromName(c.name), c.type) << (c.name ? c.name : "null");
}

TEST_F(BackEnd, ABufferTakesPathsThatFitAndRefusesTheRest) {
  GESoundBuffer_TARN b;
  // kMaxPath includes the terminating zero, so a path of kMaxPath - 1 characters is the longest
  // that fits.
  std::string fits(GESoundBuffer::kMaxPath - 1, 'a'), tooLong(GESoundBuffer::kMaxPath, 'a');
  // No such file exists, yet the load succeeds: a buffer only keeps the path, and a missing file
  // shows up when it is played.
  EXPECT_EQ(b.load(fits.c_str(), system), 0);
  EXPECT_EQ(std::string(b.data), fits);
  CaptureStdout();
  EXPECT_EQ(b.load(tooLong.c_str(), system), -1);
  EXPECT_NE(GetCapturedStdout().find("path too long"), std::string::npos);
  EXPECT_EQ(b.load("", system), -1);
  // Return codes tell the causes apart: -3 for a null path or system, -1 for an empty or overlong
  // path and for a system that was not initialised.
  EXPECT_EQ(b.load(nullptr, system), -3);
  EXPECT_EQ(b.load("a.wav", nullptr), -3);
  GESoundSystem_TARN idle;  // never initialised
  EXPECT_EQ(b.load("a.wav", &idle), -1);
  EXPECT_EQ(b.release(), 0);
  EXPECT_EQ(b.data, nullptr);
}

TEST_F(BackEnd, TheBufferBankPoolsFileNamePlaysAndCachesEffectBuffers) {
  GESoundBank* buffers = bank->getBank();
  std::vector<GESoundBuffer*> pooled;
  // The same path is asked for each time and still gives separate buffers; unlike addSound,
  // loadSound does not share them. The set below proves that no pointer was handed out twice.
  for (unsigned i = 0; i < GESoundBank::kPoolSize; ++i) pooled.push_back(bank->loadSound("Data/tap.wav"));
  EXPECT_EQ(std::set<GESoundBuffer*>(pooled.begin(), pooled.end()).size(), GESoundBank::kPoolSize);
  EXPECT_EQ(bank->loadSound("Data/tap.wav"), nullptr);  // the 33rd
  // One freed slot is enough for the next load, and the reused buffer has to take the type of its
  // new path, Ogg instead of WAV.
  bank->freeMemory(pooled.back());
  pooled.back() = bank->loadSound("Data/other.ogg");
  ASSERT_NE(pooled.back(), nullptr);
  EXPECT_EQ(pooled.back()->sourceType, kSourceOgg);
  // Emptying the pool first matters for the next check: the null for the mp3 then comes from its
  // type and not from a full pool.
  for (GESoundBuffer* b : pooled) bank->freeMemory(b);
  EXPECT_EQ(bank->loadSound("Data/song.mp3"), nullptr);

  GESoundBuffer* cached = buffers->addSound("Data/tap.wav", system);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(buffers->addSound("Data/tap.wav", system), cached);
  bank->postInit();  // forgets the paths, keeps the buffers
  GESoundBuffer* again = buffers->addSound("Data/tap.wav", system);
  // With the path forgotten, the same name makes a second buffer. The first remains in the bank,
  // which is why the size is 2, and pointers to it stay usable.
  EXPECT_NE(again, cached);
  EXPECT_EQ(buffers->buffers.size(), 2u);
}

class SfxList : public BackEnd {
protected:
  // Overwrites the same sfx.xml on each call. The bare name works because SetUp made the title
  // folder the current one, and "Sounds/" is put in front of each sample's file name.
  HSndErr load(const std::string& xml) {
    EXPECT_TRUE(sbtest::writeFile(box.title.file("sfx.xml"), xml));
    return bank->loadSoundFXFile("sfx.xml", "Sounds/");
  }
  const GESoundFX* fx(const char* name) { return bank->getFXInfo(bank->getSoundFXID(name)); }
};

TEST_F(SfxList, EffectsAndSamplesAreReadWithTheirRanges) {
  std::string many;
  // Eleven samples, one more than an effect can hold.
  for (int i = 0; i < 11; ++i) many += "<SFXSample FileName=\"m" + std::to_string(i) + ".wav\"/>";
  // Faulty nodes do not fail the list: it still returns 0, and nodes that cannot be used are left
  // out one by one.
  ASSERT_EQ(load("<List>"
                 "<SFXNode SFXName=\"Chimes\" SampleNum=\"3\" MixType=\"Blend\" SoundType=\"Ambient\" MaxDist=\"300\" MinDist=\"20\">"
                 "<SFXSample FileName=\"a.wav\" PlayType=\"Loop\"/><SFXSample FileName=\"b.ogg\"/><SFXSample FileName=\"c.mid\"/>"
                 "</SFXNode>"
                 "<SFXNode SFXName=\"Steps\" SampleNum=\"2\">"
                 "<SFXSample FileName=\"s.wav\" Pan=\"200\" Volume=\"999\" Priority=\"300\" PlayType=\"Repeat\" LoopCount=\"3\"/>"
                 "<SFXSample FileName=\"t.mp3\" Pan=\"-300\" Volume=\"-5\"/>"
                 "<SFXSample Volume=\"1\"/>"  // no file name: not counted
                 "</SFXNode>"
                 "<SFXNode SFXName=\"Chimes\"><SFXSample FileName=\"dup.wav\"/></SFXNode>"
                 "<SFXNode SampleNum=\"1\"><SFXSample FileName=\"nameless.wav\"/></SFXNode>"
                 "<SFXNode SFXName=\"Empty\"><SFXSample/></SFXNode>"
                 "<SFXNode SFXName=\"Many\" SampleNum=\"11\">" + many + "</SFXNode>"
                 "</List>"),
            0);
  // Chimes, Steps and Many remain of six nodes. The second Chimes, the node without a name and
  // Empty, whose only sample has no file name, are dropped.
  EXPECT_EQ(bank->count(), 3u);
  const GESoundFX* chimes = fx("Chimes");
  ASSERT_NE(chimes, nullptr);
  EXPECT_EQ(chimes->sampleNum, 3u);
  EXPECT_TRUE(chimes->blend);
  EXPECT_EQ(chimes->soundType, (unsigned)kSoundAmbient);
  // Chimes gives its distances and is 3D; Steps gives none and is not.
  EXPECT_TRUE(chimes->is3D);
  EXPECT_EQ(chimes->maxDist, 300);
  EXPECT_EQ(chimes->minDist, 20);
  // The first sample loops and the other two do not ask for it, yet the effect counts as looping.
  // Steps shows below that a repeat with a count does not.
  EXPECT_TRUE(chimes->isLoop());
  ASSERT_NE(chimes->samples[0].buffer, nullptr);
  EXPECT_STREQ(chimes->samples[0].buffer->data, "Sounds/a.wav");  // folder and name joined as given
  EXPECT_STREQ(chimes->name, "Chimes");

  const GESoundFX* steps = fx("Steps");
  ASSERT_NE(steps, nullptr);
  // The sample without a file name is left out, so the count matches the announced 2.
  EXPECT_EQ(steps->sampleNum, 2u);
  EXPECT_FALSE(steps->blend);
  EXPECT_FALSE(steps->is3D);
  EXPECT_FALSE(steps->isLoop());
  EXPECT_EQ(steps->samples[0].pan, 127);  // clamped to the signed range, not wrapped
  EXPECT_EQ(steps->samples[0].volume, 255);
  // Priority is not clamped like pan and volume: only the low byte is kept, so 300 becomes 44.
  EXPECT_EQ(steps->samples[0].priority, 300 & 0xFF);
  EXPECT_EQ(steps->samples[0].playType, kPlayRepeat);
  EXPECT_EQ(steps->samples[0].loopCount, 3);
  EXPECT_EQ(steps->samples[1].pan, -128);
  EXPECT_EQ(steps->samples[1].volume, 0);
  // The sample keeps its place and is counted, but has no buffer, so code that walks the samples
  // must check for null.
  EXPECT_EQ(steps->samples[1].buffer, nullptr);  // mp3 is not playable

  EXPECT_EQ(fx("Many")->sampleNum, 10u);
  // This failed lookup writes the last log line checked below, so it has to come before the log is
  // read.
  EXPECT_EQ(bank->getSoundFXID("Empty"), -1);
  std::string log = soundLog();
  EXPECT_NE(log.find("loading sfxlist sfx.xml"), std::string::npos);
  EXPECT_NE(log.find("SoundFX is ready exist! : Chimes"), std::string::npos);
  EXPECT_NE(log.find("Many: sample is too many! must less than 10"), std::string::npos);
  EXPECT_EQ(log.find("Steps: sfx->sampleNum"), std::string::npos);  // announced and counted agree
  EXPECT_NE(log.find("Many: sfx->sampleNum[11] != sampleNum[10]"), std::string::npos);
  EXPECT_NE(log.find("getSoundFXID failed: no found Empty"), std::string::npos);
}

TEST_F(SfxList, ASampleOutOfTheTitleFolderIsRefusedNamingTheList) {
  testing::internal::CaptureStdout();
  // Paths are judged after "Sounds/" is put in front. One ".." only leads back to the title
  // folder, so Music/m.wav is accepted; two lead out of it. Backslashes count as separators too.
  ASSERT_EQ(load("<List><SFXNode SFXName=\"Out\" SampleNum=\"3\"><SFXSample FileName=\"../../x.wav\"/>"
                 "<SFXSample FileName=\"../Music/m.wav\"/><SFXSample FileName=\"..\\..\\y.wav\"/></SFXNode></List>"),
            0);
  const std::string said = testing::internal::GetCapturedStdout();
  const GESoundFX* out = fx("Out");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->samples[0].buffer, nullptr);
  ASSERT_NE(out->samples[1].buffer, nullptr);  // Music/m.wav, inside the title folder
  // The path is kept as joined, with its ".." still in it.
  EXPECT_STREQ(out->samples[1].buffer->data, "Sounds/../Music/m.wav");
  EXPECT_EQ(out->samples[2].buffer, nullptr);
  for (const char* path : {"Sounds/../../x.wav", "Sounds/..\\..\\y.wav"})
    EXPECT_NE(said.find(std::string("Path \"") + path + "\" named by sfx.xml refused: it leads out of the title folder"),
              std::string::npos)
        << said;
}

TEST_F(SfxList, ARandomEffectNeverPicksASampleOfWeightZero) {
  ASSERT_EQ(load("<L><SFXNode SFXName=\"Pick\" SampleNum=\"3\">"
                 "<SFXSample FileName=\"a.wav\" Probability=\"0\"/><SFXSample FileName=\"b.wav\" Probability=\"0\"/>"
                 "<SFXSample FileName=\"c.wav\" Probability=\"5\"/></SFXNode>"
                 "<SFXNode SFXName=\"Even\" SampleNum=\"2\">"
                 "<SFXSample FileName=\"a.wav\" Probability=\"1\"/><SFXSample FileName=\"b.wav\" Probability=\"1\"/></SFXNode></L>"),
            0);
  // getSoundFX gives an effect that may be changed, as drawing the next sample requires; fx
  // returns a const one.
  GESoundFX* pick = bank->getSoundFX(bank->getSoundFXID("Pick"));
  GESoundFX* even = bank->getSoundFX(bank->getSoundFXID("Even"));
  ASSERT_TRUE(pick && even);
  int seen[2] = {0, 0};
  // Fixed seeds make the draws repeatable, and 400 of them cover many values. With weights 0, 0
  // and 5 each draw has to land on index 2, also the lowest one.
  for (unsigned seed = 0; seed < 400; ++seed) {
    std::srand(seed);
    pick->genNextSampleRandom();
    EXPECT_EQ(pick->nextSample, 2u) << "seed " << seed;
    even->genNextSampleRandom();
    ++seen[even->nextSample];
  }
  // Equal weights should give about 200 each; 100 leaves wide room for chance and still catches a
  // draw that favours one side.
  EXPECT_GT(seen[0], 100);
  EXPECT_GT(seen[1], 100);
}

TEST_F(SfxList, UnreadableListsAreRefused) {
  EXPECT_EQ(bank->loadSoundFXFile("missing.xml", ""), -1);
  // The node's opening tag can be read but nothing is closed. The whole list is refused, and the
  // count of 0 below shows that no part of it was kept.
  EXPECT_EQ(load("<List><SFXNode SFXName=\"A\">"), -1);
  EXPECT_EQ(load(std::string("<List SFXName=\"\xC3\"/>")), -1);  // cut UTF-8
  EXPECT_EQ(bank->count(), 0u);
}

}  // namespace
