// The entry points around the sequencer: the text form of a request, the Lua
// globals run from a script, the sound-layer and sprite-animation hooks, and
// the cue-content queries.
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sound/SoundLayer.h"
#include "FlashRender/FlashFile.h"
#include "GERender/ASFXHandler.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "SequencerSupport.h"

namespace {

using namespace seqtest;

// Tries each way into the sequencer: text requests, Lua globals, function pointers used by scene
// sound layers, the sprite sound interface and the direct sound API. The fixture puts two 200 ms
// sounds and five cue packages in place on top of the base set-up. Tests then start cues, take the
// instance ids they get back and check those against the live sequencers. Time moves only when a
// test calls run, so a cue's end depends on how many milliseconds the test has stepped.
class EntryPoints : public Sequencer {
protected:
  void SetUp() override {
    Sequencer::SetUp();
    sound("a.wav", 200);
    sound("w.ogg", 200);
    const char* cues = R"(<?xml version="1.0"?>
<Cues Old_Fmt="">
  <Sequence Name="one"><SeqNode Type="Audio" FilePath="a.wav" Volume="100"/></Sequence>
  <Sequence Name="MUSIC:song"><SeqNode Type="Audio" FilePath="a.wav"/></Sequence>
  <Sequence Name="x.y"><SeqNode Type="Audio" FilePath="a.wav"/></Sequence>
  <Sequence Name="two">
    <SeqNode Type="Audio" FilePath="a.wav"/><SeqNode Type="Signal" Signal="1"/>
    <SeqNode Type="Wait" Wait="5"/><SeqNode Type="Audio" FilePath="w.ogg"/><SeqNode Type="Signal" Signal="2"/>
  </Sequence>
</Cues>)";
    // The same cues go into four packages, so only the package number tells which one a request
    // reached. Ids follow the order in the file from 1, which makes "two" id 4 for the sprite
    // lookup below. Package 5 is left empty on purpose.
    for (int p : {0, 1, 2, 4}) package(p, cues);
    package(3, R"(<Words SISIData="1"><Sequence Name="word" Text="w"><Sound FilePath="w.ogg"/></Sequence></Words>)");
  }
  // A refused start yields id 0, so 0 must find nothing rather than match an instance that happens
  // to hold it.
  static ISSequencer* byId(unsigned id) {
    for (ISSequencer* s : IStage::GSequencer)
      if (s && id && s->GetInstId() == id) return s;
    return nullptr;
  }
};

TEST_F(EntryPoints, TheTextFormNamesTypePackageAndCue) {
  struct Case {
    const char* text;
    int package, type;  // type -2: the cue must not start
  };
  // In "MUSIC:.MUSIC:song" the package part between the first colon and the first dot is empty,
  // which gives package 0, and the cue name keeps its own "MUSIC:". "UI.x.y" splits into package 1
  // and cue "x.y".
  const Case cases[] = {
      {"SPEECH:SISIDATA.word", 3, 2},  {"ACTIVITY.one", 4, 0},   // type from the file
      {"MUSIC:song", 0, 1},            {"MUSIC:.MUSIC:song", 0, 1},  // the whole text is the name
      {"NORMAL:.one", 0, 0},           {"UI.x.y", 1, 0},          // the first "." ends the package
      {"bogus:PLB.one", 0, 0},         {"AMBIENT:MINIGAME.one", 2, 3},
      {"nope", -1, -2},                {"", -1, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    unsigned id = IStage::PlaySequence(c.text);
    if (c.type == -2) {
      // The package of such a case is never compared; -1 only fills the field.
      EXPECT_EQ(id, 0u);
      continue;
    }
    ISSequencer* s = byId(id);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetPackage(), c.package);
    EXPECT_EQ(s->GetPlayType(), c.type);
    EXPECT_TRUE(s->IsManaged());
    IStage::StopSequence((int)id);
    EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(id));
  }
}

TEST_F(EntryPoints, LuaGlobalsPlayLoopStopAndAsk) {
  ASSERT_TRUE(sbtest::writeFile(box.title.file("start.lua"), "started = true\n"));
  ASSERT_TRUE(ScriptManager::instance().Init("start.lua"));
  // The globals go into the Lua state that Init sets up, so this has to come after Init and before
  // the page script runs.
  ISSequencer::RegisterToLua();
  // The last far number is the loop's id plus 2^32. Cut down to 32 bits it would be the loop's own
  // id and stop it, which loopedAfterFar would show.
  ASSERT_TRUE(sbtest::writeFile(box.title.file("page.lua"), R"(
once = PlaySequence("one")
looped = LoopSequence("UI.one")
bad = PlaySequence("nothing")
onceBefore = IsPlayingSequence(once)
StopSequence(once)
onceAfter = IsPlayingSequence(once)
-- Numbers no cue id can be: they name no cue and stop nothing.
for _, far in ipairs({0/0, 1/0, -1/0, 1e300, -1e300, looped + 4294967296}) do
  StopSequence(far)
  farPlaying = farPlaying or IsPlayingSequence(far)
end
loopedAfterFar = IsPlayingSequence(looped)
)"));
  ASSERT_TRUE(ScriptManager::instance().PlayScript("page.lua"));
  lua_State* L = ScriptManager::instance().GetLuaState();
  // Each read pops what it pushed, leaving the Lua stack level. A global that is missing or not a
  // number reads as 0.
  auto number = [&](const char* name) {
    lua_getglobal(L, name);
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return (unsigned)v;
  };
  // A missing global reads as false too, so the false results gain their weight from
  // loopedAfterFar, which the script sets last and which must be true.
  auto boolean = [&](const char* name) {
    lua_getglobal(L, name);
    bool v = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return v;
  };
  unsigned once = number("once"), looped = number("looped");
  EXPECT_GT(once, 0u);
  EXPECT_GT(looped, once);
  EXPECT_EQ(number("bad"), 0u);
  EXPECT_TRUE(boolean("onceBefore"));
  EXPECT_FALSE(boolean("onceAfter"));
  EXPECT_FALSE(boolean("farPlaying"));
  EXPECT_TRUE(boolean("loopedAfterFar"));
  run(600);  // three times the sound: the loop goes on
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(looped));
  HSEQ_INSTID unmanaged = 0;
  ISSnd_PlaySequence("one", 0, -1, 0, 2, nullptr, false, nullptr, &unmanaged);
  // The comma expression writes the script before its name is handed to PlayScript. An id of -1
  // stands for all managed cues, not for one instance.
  ASSERT_TRUE(ScriptManager::instance().PlayScript(
      (sbtest::writeFile(box.title.file("stop.lua"), "StopSequence(-1)\n"), "stop.lua")));
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(looped));
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(unmanaged));  // only managed cues stop
  // The manager stays (a destroyed one stays dead for the process); the next
  // Init replaces its Lua state.
}

TEST_F(EntryPoints, SceneSoundLayersPlayCuesThroughTheSequencerFromTheStart) {
  // Installed by the sequencer's static set-up: no call was needed.
  ASSERT_TRUE(SoundFrameInfos::PlaySequence && SoundFrameInfos::LoopSequence && SoundFrameInfos::StopSequence);
  const unsigned played = SoundFrameInfos::PlaySequence("one");
  const unsigned looped = SoundFrameInfos::LoopSequence("MINIGAME.one");
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(played));
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(looped));
  SoundFrameInfos::StopSequence((int)looped);
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(looped));
  SoundFrameInfos::StopSequence((int)played);
}

TEST_F(EntryPoints, ASceneSoundLayerKeyframeStartsAndStopsItsCue) {
  // A scene whose sound layer plays cue "one" at its start and stops it at 1 s.
  const std::string xml =
      "<FlashFile FrameRate=\"24\"><Scenes Count=\"1\"><Scene Name=\"Main\" Duration=\"2\">"
      "<Layers LayerCount=\"1\"><SoundLayer Name=\"sfx\" KeyFrameCount=\"2\" Duration=\"2\">"
      "<Key Name=\"loop one\" StartTime=\"0\" Duration=\"1\"/><Key Name=\"stop\" StartTime=\"1\" Duration=\"1\"/>"
      "</SoundLayer></Layers></Scene></Scenes></FlashFile>";
  FlashFile file;
  ASSERT_TRUE(file.LoadXmlFromMemory(xml.data(), (unsigned)xml.size(), "Data"));
  std::unique_ptr<FlashScene> scene(file.CreateScene("Main"));
  ASSERT_TRUE(scene);
  ASSERT_TRUE(scene->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END));
  // Scene time and the sequencer's clock are separate: this moves the scene to 0.25 s, inside the
  // first keyframe, while run moves only the sound side.
  scene->Update(0.25f, false);
  // Cue ids grow over the whole process: look through the sequencers.
  std::vector<unsigned> playing;
  for (ISSequencer* s : IStage::GSequencer)
    if (s && ISSnd_IsSequencePlayingByInstId(s->GetInstId())) playing.push_back(s->GetInstId());
  ASSERT_EQ(playing.size(), 1u) << "the keyframe started one cue";
  run(100);
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(playing[0])) << "it loops";
  // Brings the scene to 1.25 s, past the stop keyframe at 1 s and still within its 2 s.
  scene->Update(1.0f, false);
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(playing[0])) << "the stop keyframe ended it";
}

TEST_F(EntryPoints, SoundLayerAndSpriteHooksReachTheSequencer) {
  unsigned played = IStage::PlaySequence("one"), looped = IStage::LoopSequence("MINIGAME.one");
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(played));
  // 300 ms outlasts the 200 ms sound, so the single play is over and only the loop remains.
  run(300);
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(played));
  EXPECT_TRUE(ISSnd_IsSequencePlayingByInstId(looped));
  IStage::StopSequence((int)looped);
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(looped));

  // Sprite sounds are package 2's cues by id.
  const anim2d::SFXFeatures& sfx = *anim2d::SFXFeatures::Get();
  // Two kinds of id meet here: getSFXID gives the cue's id within its package, while play takes
  // that id and returns an instance id for stopSound and isCurrentSoundFinished.
  EXPECT_EQ(sfx.getSFXID("two"), 4);
  EXPECT_EQ(sfx.getSFXID("none"), -1);
  EXPECT_EQ(sfx.getSFXID(nullptr), -1);
  EXPECT_EQ(sfx.play(99), 0);
  int id = sfx.play(1);
  ASSERT_TRUE(byId((unsigned)id));
  EXPECT_EQ(byId((unsigned)id)->GetPackage(), 2);
  EXPECT_FALSE(sfx.isCurrentSoundFinished(id));
  EXPECT_EQ(sfx.stopSound(id), 1);
  EXPECT_TRUE(sfx.isCurrentSoundFinished(id));
}

TEST_F(EntryPoints, CueContentsAndPassThroughs) {
  int unused = 0;
  // The index counts sound nodes only. Cue "two" holds audio, signal, wait, audio, signal, so
  // index 1 is its fourth node and index 2 is past the end.
  EXPECT_EQ(ISSnd_GetSequenceNodeFile(unused, "two", 0, 0), "audio/a.wav");
  EXPECT_EQ(ISSnd_GetSequenceNodeFile(unused, "two", 1, 0), "audio/w.ogg");
  EXPECT_EQ(ISSnd_GetSequenceNodeFile(unused, "two", 2, 0), "");
  EXPECT_EQ(ISSnd_GetSequenceNodeFile(unused, "none", 0, 0), "");
  EXPECT_EQ(ISSnd_GetSequenceSignalCount("two", 4), 2);
  EXPECT_EQ(ISSnd_GetSequenceSignalCount("two", 5), 0);  // empty package
  EXPECT_EQ(ISSnd_GetLoopAudioFadeTime(), 1000);
  EXPECT_EQ(ISSnd_SetLoopAudioFadeTime(250), 250);
  // A negative time is not kept: the answer is 1000, the same value read before any change.
  EXPECT_EQ(ISSnd_SetLoopAudioFadeTime(-5), 1000);

  HSEQ_INSTID id = 0;
  ISSnd_PlaySequence("SPEECH_ONLY", 0, 2, 3, 4, nullptr, false, nullptr, &id);  // unknown: nothing
  EXPECT_EQ(id, 0u);
  ISSnd_PlaySequence("word", 0, 2, 3, 4, nullptr, false, nullptr, &id);
  ASSERT_GT(id, 0u);
  int handle = ISSnd_GetSpeechHandle();
  ASSERT_NE(handle, -1);
  // Checked for null first because the string comparison below needs a real name.
  ASSERT_TRUE(ISSnd_GetSourceFileName(handle));
  EXPECT_STREQ(ISSnd_GetSourceFileName(handle), "audio/w.ogg");
  EXPECT_TRUE(ISSnd_IsPlaying(handle));
  EXPECT_TRUE(ISSnd_IsSequencePlayingByType(2));
  ISSnd_StopAllSpeechSequencer();
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(id));
  EXPECT_EQ(ISSnd_GetSourceFileName(12345), nullptr);
}

}  // namespace
