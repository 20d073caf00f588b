// The picture-dictionary popup on the real cue sequencer, sound engine and
// scene graph: its states with the word and description cues, the buttons,
// input kept from the page while it is open, music and ambience paused and
// given back, and the description cue's name.
//
// The popup file (times in seconds): the scene "VisualDirectory" (labels
// "Popup" and "Popdown", a tenth of a second each) holding the group with the story-text "MediaText", the
// picture "Animation", the "MessageText" and the 40 x 40 buttons "Close" at
// (400, 10) and "Replay" at (400, 100); and the picture animation "VD/Fox".
#include "BookEngineFixture.h"
#include "FlashRender/Core/SceneGraph/SceneGraph.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "FlashRender/FlashRenderManager.h"
#include "GERender/RenderHeader.h"
#include "GESound/GESound.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "IStage/ISActiveWord.h"
#include "IStage/ISMediaText.h"
#include "IStage/ISSndApi.h"
#include "IStage/StoryTextLayer.h"
#include "SoundWriters.h"
#include "Vireo/VisualDirectory.h"
#include "deviceplatform/TesselOpenGLConfig.h"
#include "rendertest/GLTestSupport.h"
#include "support/SessionJournal.h"

#include <deviceplatform/AudioHub.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

using namespace booktest2;
using Vireo::VisualDirectory;

// SetUp asserts that this font could be installed, so the tests of this file need it at exactly
// this path.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A sprite layer with a single key at the given place. It also serves for the picture layer
// "Animation", which therefore starts out on the sprite "btn" until the popup gives it an
// animation such as "VD/Fox".
std::string button(const std::string& name, int x, int y) {
  const std::string px = std::to_string(x), py = std::to_string(y);
  return "<SpriteLayer Name=\"" + name + "\" Sprite=\"btn\" KeyFrameCount=\"1\" Duration=\"1\"><Key StartTime=\"0\" "
         "Duration=\"1\" Animation=\"btn\" NamedFrame=\"\" Loop=\"play once\" X=\"" + px + "\" Y=\"" + py +
         "\" TransformX=\"" + px + "\" TransformY=\"" + py + "\"/></SpriteLayer>";
}

// The box gives a sprite its 40 x 40 touch area. Placed at (400, 10) it covers the point (410, 20)
// used for the close button, at (400, 100) it covers (410, 110) for replay, and (200, 200) lies
// outside both. Its 2 seconds outlast the elements that hold it, 0.2 and 0.4 seconds, so the area
// does not vanish while they play.
const char* const kBox =
    "<Layers LayerCount=\"1\"><BoundingBoxLayer Name=\"box\" KeyFrameCount=\"1\" Duration=\"2\"><Key StartTime=\"0\" "
    "Duration=\"2\" BoxWidth=\"40\" BoxHeight=\"40\"/></BoundingBoxLayer></Layers>";

// Two labels of a tenth of a second each.
std::string labels(const char* a, const char* b) {
  // The labels lie end to end, the first from 0 to 0.1 and the second from 0.1 to 0.2. Whatever
  // carries them needs a duration of 0.2, as the button sprite and the scene have.
  return std::string("<NamedFrames KeyFrameCount=\"2\"><Frame Name=\"") + a +
         "\" StartTime=\"0\" Duration=\"0.1\"/><Frame Name=\"" + b +
         "\" StartTime=\"0.1\" Duration=\"0.1\"/></NamedFrames>";
}

// Puts the popup file together from the picture, the two sprites and the scene. The counts written
// into the XML are fixed by hand and must follow a change of content: five layers in the group,
// two sprites in the file. MessageText has the text "keyframe" of its own, which is how a test can
// tell that the description was not overwritten while the scene played.
std::string popupXml() {
  const std::string group =
      "<Sprite Name=\"group\" Duration=\"1\"><Layers LayerCount=\"5\">"
      "<StoryTextLayer Name=\"MediaText\" KeyFrameCount=\"1\" Duration=\"1\"><K Width=\"200\" Height=\"40\" "
      "Size=\"16\"/></StoryTextLayer>" +
      button("Animation", 100, 100) +
      "<TextLayer Name=\"MessageText\" KeyFrameCount=\"1\" Duration=\"1\"><K Width=\"200\" Height=\"20\" Size=\"10\" "
      "Text=\"keyframe\" Format=\"left\" Color=\"000000\"/></TextLayer>" +
      button("Close", 400, 10) + button("Replay", 400, 100) + "</Layers></Sprite>";
  const std::string btn = "<Sprite Name=\"btn\" Duration=\"0.2\">" + labels("Pressed", "Normal") + kBox + "</Sprite>";
  // The picture: "Normal" a tenth of a second, "Press" three tenths.
  const std::string fox =
      "<AnimatedElements Count=\"1\"><E Name=\"VD/Fox\" Duration=\"0.4\"><NamedFrames KeyFrameCount=\"2\">"
      "<Frame Name=\"Normal\" StartTime=\"0\" Duration=\"0.1\"/><Frame Name=\"Press\" StartTime=\"0.1\" "
      "Duration=\"0.3\"/>"
      "</NamedFrames>" + std::string(kBox) + "</E></AnimatedElements>";
  // The scene lasts 0.2 seconds, a tenth for each label, while its one layer lasts 2 seconds, so
  // the group stays present throughout both.
  const std::string scene =
      "<Scenes Count=\"1\"><Scene Name=\"VisualDirectory\" Duration=\"0.2\">" + labels("Popup", "Popdown") +
      "<Layers LayerCount=\"1\"><SpriteLayer Name=\"VisualDirectory\" Sprite=\"group\" KeyFrameCount=\"1\" "
      "Duration=\"2\"><Key StartTime=\"0\" Duration=\"2\" Animation=\"group\" NamedFrame=\"\" Loop=\"play once\" "
      "X=\"0\" Y=\"0\" TransformX=\"0\" TransformY=\"0\"/></SpriteLayer></Layers></Scene></Scenes>";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><FlashFile FrameRate=\"24\">" + fox +
         "<Sprites Count=\"2\">" + group + btn + "</Sprites>" + scene + "</FlashFile>";
}

// Writes one sequence with one sound for each pair, in the order given. Names and files go in
// without escaping, so they must not hold quotes or angle brackets. File names are relative to the
// "audio/" folder that package() passes to the loader.
std::string cues(const std::vector<std::pair<std::string, std::string>>& nameAndFile) {
  std::string xml = "<Cues Old_Fmt=\"\">";
  for (const auto& [name, file] : nameAndFile)
    xml += "<Sequence Name=\"" + name + "\"><SeqNode Type=\"Audio\" FilePath=\"" + file + "\"/></Sequence>";
  return xml + "</Cues>";
}

// The text is set on the member as well as passed to the constructor. Words are given the
// attribute "VD:True"; a description has no attributes.
StoryText entry(const char* text, const char* attributes = nullptr) {
  StoryText t(text, nullptr, attributes, nullptr);
  t.m_text = text;
  return t;
}

// In these tests type 4 is the finger going down and type 5 the finger going up.
InputMessage touch(int type, int x, int y) { return InputMessage::touch(type, 0, x, y); }

// The fixture works in three stages. The suite prepares graphics once, SetUp writes the popup file
// and the dictionary entries, and open() starts the engine, loads the cues and makes the popup.
// Tests then move time on with run() and runUntil() and read sound effects back from the journal.
// A test that calls open() again first drops the popup and shuts the engine down.
class PictureDictionary : public BookEngine {
protected:
  static void SetUpTestSuite() {
    BookEngine::SetUpTestSuite();
    ASSERT_TRUE(sbtest::glContext().IsValid());
    // The static makes the render system start once in the process, even if the suite is set up
    // again. It comes after the check for a valid GL context, which it needs.
    static bool started = (RH_InitRenderSystem(), true);
    (void)started;
    // The popup file contains a StoryTextLayer, so the type is registered before any test loads
    // the file.
    IStage::RegisterStoryTextLayer();
    // Once per run: a new set of graphs would delete the nodes they hold.
    if (FlashRenderManager::instance().GetSceneGraphCount() == 0) FlashRenderManager::instance().Init(2);
  }

  void SetUp() override {
    BookEngine::SetUp();
    host::resetAudio();
    // The journal starts before any sound does. soundCalls() needs the start of a file to know
    // which handle belongs to it.
    sbtest::startJournal();
    std::filesystem::create_directories(box.title.file("audio"));
    std::filesystem::create_directories(box.title.file("Data"));
    ASSERT_TRUE(sbtest::installDefaultFont(box.title.path(), kFont));
    ASSERT_TRUE(sbtest::writeFile(box.title.file("Data/vd.xml"), popupXml()));
    // Words are kept under "Fox_Vd" and descriptions under the lower-case "fox_desc". Owl gets no
    // description, and the popup file has no picture for it; one of the tests below depends on
    // both.
    manual["Fox_Vd"] = entry("Fox", "VD:True");
    manual["fox_desc"] = entry("a small wild dog");
    manual["Owl_Vd"] = entry("Owl", "VD:True");
  }
  void TearDown() override {
    // The popup is dropped while the engine it worked with is still there.
    popup.reset();
    BookEngine::TearDown();
    host::resetAudio();
  }

  // The engine on the book keys given, the popup's cues loaded, the popup made.
  void open(const char* format = nullptr) {
    // With a null format the key is left out altogether, which is a different case from a key with
    // an empty value.
    std::vector<El> keys{enginetest::prop("FlashScene", "Data/vd.xml")};
    if (format) keys.push_back(enginetest::prop("VDDescSequenceFmt", format));
    // The book's nodes are set before start(), so that the engine comes up with them.
    bookNodes = {enginetest::node("VisualDictionary", keys)};
    start({});
    // The lengths are several frames of 20 ms, so that each state can be seen: the word takes 5
    // frames, the description 10 and the effects 2. The 2000 ms of music and rain are long beside
    // them.
    sound("word.wav", 100);
    sound("desc.wav", 200);
    sound("short.wav", 40);
    sound("music.wav", 2000);
    sound("rain.wav", 2000);
    package(0, cues({{"UI_1_A_Visual_Dictionary_Pop_Up_Spread_SFX", "short.wav"}, {"song", "music.wav"},
                     {"rain", "rain.wav"}}));
    package(1, cues({{"UI_HUD_Icon_RedX_RedX", "short.wav"}}));
    package(3, cues({{"SISI_fox", "word.wav"}, {"SISI_owl", "word.wav"}}));
    package(5, cues({{"Fox", "desc.wav"}, {"Owl", "desc.wav"}, {"VD_Fox_Desc", "desc.wav"}}));
    // The packages loaded above are 0 for the pop-up sound, music and rain, 1 for the close
    // button, 3 for the spoken words and 5 for the descriptions. Package 5 holds "VD_Fox_Desc"
    // beside "Fox", so a cue exists for Fox with or without a format key.
    popup.reset(new VisualDirectory());
  }
  // A failed ASSERT in a helper leaves just the helper. The test is marked as failed but carries
  // on, so a later error may be the result of this one.
  void sound(const std::string& name, int ms) {
    ASSERT_TRUE(soundgen::writeFile(box.title.file("audio/" + name), soundgen::wavBytes(soundgen::tone(440, ms))));
  }
  // The number picks both the file name and the sound cue slot, so packages with different numbers
  // do not overwrite each other. Load answers 0 when it succeeds.
  void package(int n, const std::string& xml) {
    const std::string path = "cues" + std::to_string(n) + ".xml";
    ASSERT_TRUE(sbtest::writeFile(box.title.file(path), xml));
    ASSERT_EQ(IStage::ISSequencer::Load("audio/", path, n, *IStage::ISSequencer::s_NameToSoundCue[n]), 0);
  }
  // The dictionary word record the engine keeps for that text.
  const Word* word(const char* key) {
    // Gives null when the key is unknown or its text has no words. The pointer leads into the
    // engine's own record, so it must not be kept once the engine is shut down.
    StoryText* t = engine->getVdWord(key);
    return t && !t->m_words.empty() ? &t->m_words.front() : nullptr;
  }
  // Frames of 20 ms: clock, sound, sequencer, popup, then the UI graph.
  void run(int total) {
    // Time moves in whole frames and is rounded up: run(40) makes two frames, and run(30) would
    // make two as well. The popup is updated after the sequencer, so it can notice in the same
    // frame that a cue has ended.
    for (int t = 0; t < total; t += 20) {
      host::Session::get().advanceClock(20 * 1000);
      GESound::sndUpdate(0.02f);
      host::pumpAudio();
      ISSnd_RunSequencer(20);
      popup->Update(0.02f);
      FlashRenderManager::instance().GetSceneGraph(0)->Update(0.02f);
    }
  }
  // Runs until the popup reaches the state (at most two seconds).
  testing::AssertionResult runUntil(int state) {
    // The state is checked before each frame, so a popup already there takes no time. The limit is
    // 100 frames. The longest way, from popping up to Open, needs about 0.1 + 0.1 + 0.2 + 0.3 =
    // 0.7 seconds for the scene, the word, the description and the picture's "Press".
    for (int t = 0; t < 2000 && popup->GetState() != state; t += 20) run(20);
    if (popup->GetState() == state) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the popup stays in state " << popup->GetState();
  }
  // The sound engine's pause and resume calls of the music and ambient
  // files, as "<call> <file>", in order.
  static std::vector<std::string> soundCalls() {
    // The journal names a file when it starts but a handle when it is paused, so the starts are
    // remembered to turn handles back into files. If a handle is used again, the later file
    // replaces the earlier one.
    std::map<std::string, std::string> fileOf;  // audio handle -> file
    std::vector<std::string> out;
    for (const std::string& line : sbtest::journalWithoutTimes()) {
      std::istringstream words(line);
      std::string call, first;
      words >> call >> first;
      if (call == "StartAudio") {
        const std::size_t arrow = line.rfind("-> ");
        // The handle is what follows the last arrow in the line, and the file is the last part of
        // its path. A path without a slash is kept whole, since npos + 1 is 0. So a start of
        // "audio/music.wav" that ends in "-> 7", followed by "PauseAudio 7", gives "PauseAudio
        // music.wav".
        if (arrow != std::string::npos) fileOf[line.substr(arrow + 3)] = first.substr(first.rfind('/') + 1);
      } else if ((call == "PauseAudio" || call == "ResumeAudio") && fileOf.count(first)) {
        // The popup's own effects and words are left out, so the expected lists hold just what
        // happened to music and ambience.
        const std::string& file = fileOf[first];
        if (file == "music.wav" || file == "rain.wav") out.push_back(call + " " + file);
      }
    }
    return out;
  }
  // True when the popup's root hangs directly under the root of graph 0, the one that run()
  // updates. A popup without a root counts as not in the graph.
  bool inUiGraph() const {
    return popup->GetRoot() && popup->GetRoot()->GetParent() == FlashRenderManager::instance().GetSceneGraph(0)->GetRoot();
  }
  // Reads "?" when no animated element called "Close" is found, which matches none of the labels.
  // The popup must have a root when this is called.
  std::string closeLabel() const {
    auto* close = dynamic_cast<FlashAnimatedElement*>(popup->GetRoot()->GetChild("Close", true));
    return close ? close->GetCurrentLabel() : "?";
  }

  // Null until open() has run. Tests may reset it early, and TearDown accepts that.
  std::unique_ptr<VisualDirectory> popup;
};

TEST_F(PictureDictionary, OpensSaysTheWordDescribesItAndClosesOnTheCloseButton) {
  open();
  ASSERT_TRUE(popup->IsUsable());
  engine->PlayMusic("song", true);
  // Two frames let the sound engine really start the music. Without them there would be no playing
  // sound for the popup to pause.
  run(40);
  ASSERT_TRUE(engine->IsPlayingMusic());
  const Word* fox = word("Fox_Vd");
  ASSERT_NE(fox, nullptr);

  // No frame runs between Play and the block of checks below, so all of it must have happened
  // inside the call: the music paused, idle animation off, the root in the graph, and the word,
  // text and picture set.
  popup->Play(fox);
  EXPECT_EQ(popup->GetState(), VisualDirectory::PoppingUp);
  EXPECT_TRUE(popup->IsPlaying());
  EXPECT_EQ(soundCalls(), (std::vector<std::string>{"PauseAudio music.wav"}));
  EXPECT_FALSE(engine->isIdelAnimationEnabled());
  EXPECT_TRUE(inUiGraph());
  EXPECT_TRUE(popup->IsSequencePlaying());  // the pop-up sound
  ASSERT_NE(popup->GetMediaText()->GetWordByIndex(0), nullptr);
  EXPECT_EQ(popup->GetMediaText()->GetWordByIndex(0)->GetText(), "Fox");
  EXPECT_EQ(popup->GetMessageText()->GetText(), "a small wild dog");
  EXPECT_EQ(popup->GetAnimation()->GetAnimationName(), "VD/Fox");
  // Without a format key the description cue is the word itself, capital letter included, while
  // the spoken word's cue below is "SISI_" and the word in lower case.
  EXPECT_EQ(popup->GetDescSequence(), "Fox");

  ASSERT_TRUE(runUntil(VisualDirectory::SayingWord));
  EXPECT_EQ(popup->GetWordPlayer().GetCueName(), "SISI_fox");
  EXPECT_TRUE(popup->GetWordPlayer().IsPlaying());
  ASSERT_TRUE(runUntil(VisualDirectory::Describing));
  EXPECT_TRUE(popup->IsSequencePlaying());  // the description cue exists and plays
  ASSERT_TRUE(runUntil(VisualDirectory::PressAnimation));
  // The picture's "Press" part starts once the description is over, and lasts 0.3 seconds before
  // the popup settles in Open.
  EXPECT_EQ(popup->GetAnimation()->GetCurrentLabel(), "Press");
  ASSERT_TRUE(runUntil(VisualDirectory::Open));
  // The description text survives the scene's own keyframes.
  EXPECT_EQ(popup->GetMessageText()->GetText(), "a small wild dog");

  // Down on the close button, up elsewhere: still open, the button pressed.
  EXPECT_TRUE(popup->InputMsgHandler(touch(4, 410, 20)));
  EXPECT_EQ(closeLabel(), "Pressed");
  EXPECT_TRUE(popup->InputMsgHandler(touch(5, 200, 200)));
  // Pressing alone does not close. The release decides, and here it came outside the button.
  EXPECT_EQ(popup->GetState(), VisualDirectory::Open);
  EXPECT_EQ(closeLabel(), "Pressed");

  EXPECT_TRUE(popup->InputMsgHandler(touch(4, 410, 20)));
  EXPECT_TRUE(popup->InputMsgHandler(touch(5, 410, 20)));
  // Press and release both fell on the button, so closing begins on the release itself, without
  // waiting for a frame.
  EXPECT_EQ(popup->GetState(), VisualDirectory::Closing);
  EXPECT_NE(closeLabel(), "Pressed");
  // The music is given back as soon as closing starts. IsPlaying stays true, and the popup stays
  // in the graph until the Popdown part has run and the state is Closed.
  EXPECT_EQ(soundCalls(), (std::vector<std::string>{"PauseAudio music.wav", "ResumeAudio music.wav"}));
  EXPECT_TRUE(popup->IsPlaying());
  ASSERT_TRUE(runUntil(VisualDirectory::Closed));
  EXPECT_FALSE(popup->IsPlaying());
  EXPECT_FALSE(inUiGraph());
  EXPECT_TRUE(engine->isIdelAnimationEnabled());
  EXPECT_TRUE(engine->IsPlayingMusic());
}

TEST_F(PictureDictionary, TouchesWhilePoppingUpOrClosingAreTakenAndIgnored) {
  open();
  popup->Stop();  // closing a closed popup leaves it closed
  EXPECT_FALSE(popup->IsPlaying());
  popup->Play(word("Fox_Vd"));
  ASSERT_EQ(popup->GetState(), VisualDirectory::PoppingUp);
  // The handler answers true for a message it has taken. The caller thus keeps it from the page,
  // even though the popup does nothing with it in this state.
  EXPECT_TRUE(popup->InputMsgHandler(touch(4, 410, 20)));
  EXPECT_TRUE(popup->InputMsgHandler(touch(5, 410, 20)));
  EXPECT_EQ(popup->GetState(), VisualDirectory::PoppingUp);
  // Keys too never reach the page while the popup is open.
  EXPECT_TRUE(popup->InputMsgHandler(InputMessage::make(1, 1, 0)));

  ASSERT_TRUE(runUntil(VisualDirectory::SayingWord));
  // Stop works in the middle of a word as well. The word's cue is silenced, which the check on the
  // word player further down confirms.
  popup->Stop();
  ASSERT_EQ(popup->GetState(), VisualDirectory::Closing);
  popup->Stop();  // a second close changes nothing
  EXPECT_EQ(popup->GetState(), VisualDirectory::Closing);
  EXPECT_TRUE(popup->InputMsgHandler(touch(4, 410, 110)));  // replay, while closing
  EXPECT_EQ(popup->GetState(), VisualDirectory::Closing);
  EXPECT_FALSE(popup->GetWordPlayer().IsPlaying());
  EXPECT_TRUE(runUntil(VisualDirectory::Closed));
}

TEST_F(PictureDictionary, ReplayDuringTheDescriptionSaysTheWordAgainThenDescribesAgain) {
  open();
  popup->Play(word("Fox_Vd"));
  ASSERT_TRUE(runUntil(VisualDirectory::Describing));
  // The instance number is kept because the replay uses the same cue again. The name could not
  // tell the old playing from the new one, but the number can.
  const int description = popup->GetSeqInstance();
  ASSERT_TRUE(popup->IsSequencePlaying());

  // Replay acts on the press, with no release needed, unlike the close button. The description is
  // cut off, the picture returns to "Normal" and the word starts in the same call.
  EXPECT_TRUE(popup->InputMsgHandler(touch(4, 410, 110)));
  EXPECT_EQ(popup->GetState(), VisualDirectory::SayingWord);
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId((HSEQ_INSTID)description));
  EXPECT_TRUE(popup->GetWordPlayer().IsPlaying());
  EXPECT_EQ(popup->GetAnimation()->GetCurrentLabel(), "Normal");
  ASSERT_TRUE(runUntil(VisualDirectory::Describing));
  EXPECT_NE(popup->GetSeqInstance(), description);
  EXPECT_TRUE(popup->IsSequencePlaying());
  EXPECT_TRUE(runUntil(VisualDirectory::Open));
}

TEST_F(PictureDictionary, OpenedAgainWhileSayingAWordItSaysTheNewWordOnly) {
  open();
  popup->Play(word("Fox_Vd"));
  ASSERT_TRUE(runUntil(VisualDirectory::SayingWord));
  ASSERT_TRUE(popup->GetWordPlayer().IsPlaying());
  // Another dictionary word while the first is spoken: the old word's node
  // is replaced, and its cue ends without reaching it.
  popup->Play(word("Owl_Vd"));
  // The first word falls silent at once, and the popup starts over from PoppingUp without passing
  // through Closing.
  EXPECT_FALSE(popup->GetWordPlayer().IsPlaying());
  EXPECT_EQ(popup->GetState(), VisualDirectory::PoppingUp);
  ASSERT_TRUE(runUntil(VisualDirectory::SayingWord));
  EXPECT_EQ(popup->GetWordPlayer().GetCueName(), "SISI_owl");
  EXPECT_TRUE(runUntil(VisualDirectory::Open));
}

TEST_F(PictureDictionary, PausedMusicStaysPausedAndAmbienceComesBack) {
  open();
  // The music cue paused where the channel's query looks (its cue), the
  // ambience playing.
  engine->PlayMusic("song", true);
  run(40);
  // This comes before the ambience starts, so that the music is the one paused and the rain is
  // left playing.
  ISSnd_PauseAll();
  engine->PlayAmbient("rain", true);
  run(40);
  ASSERT_TRUE(engine->IsPausedMusic());
  ASSERT_TRUE(engine->IsPlayingAmbient());
  // The journal keeps growing and already holds the pause made by the test itself. The comparisons
  // below skip this many entries and look at what the popup added.
  const std::vector<std::string> before = soundCalls();

  popup->Play(word("Fox_Vd"));
  std::vector<std::string> calls = soundCalls();
  // The music was paused already, so the popup leaves it alone and pauses the rain.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + (long)before.size(), calls.end()),
            (std::vector<std::string>{"PauseAudio rain.wav"}));
  ASSERT_TRUE(runUntil(VisualDirectory::Open));
  popup->Stop();
  calls = soundCalls();
  // The list is read again from the start of the test, so the earlier pause appears once more
  // before the resume. The popup gives back what it had paused itself; music paused beforehand
  // gets no resume.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + (long)before.size(), calls.end()),
            (std::vector<std::string>{"PauseAudio rain.wav", "ResumeAudio rain.wav"}));
  EXPECT_TRUE(engine->IsPausedMusic());
  EXPECT_TRUE(runUntil(VisualDirectory::Closed));
}

TEST_F(PictureDictionary, AWordWithoutPictureOrDescriptionKeepsTheLastOnes) {
  open();
  popup->Play(word("Fox_Vd"));
  ASSERT_TRUE(runUntil(VisualDirectory::Open));
  popup->Stop();
  ASSERT_TRUE(runUntil(VisualDirectory::Closed));

  popup->Play(word("Owl_Vd"));
  // The word shown and the name of the description cue follow the new word, while the picture and
  // the message text still come from Fox because there is nothing to replace them.
  EXPECT_EQ(popup->GetMediaText()->GetWordByIndex(0)->GetText(), "Owl");
  EXPECT_EQ(popup->GetAnimation()->GetAnimationName(), "VD/Fox");
  EXPECT_EQ(popup->GetMessageText()->GetText(), "a small wild dog");
  EXPECT_EQ(popup->GetDescSequence(), "Owl");
  EXPECT_TRUE(runUntil(VisualDirectory::Open));
}

TEST_F(PictureDictionary, DescriptionCueNames) {
  const std::string longWord(80, 'w');
  // A format is used when it has a single %s, with %% standing for a percent sign: "100%%_%s" and
  // Fox give "100%_Fox". Two %s, a %d or a %n ask for something other than the one word there is,
  // so the cue name falls back to the word.
  struct Case {
    const char* format;  // null: no key
    std::string word;
    std::string cue;
  } cases[] = {
      {nullptr, "Fox", "Fox"},
      {"VD_%s_Desc", "Fox", "VD_Fox_Desc"},
      {"100%%_%s", "Fox", "100%_Fox"},
      {"VD_%s", longWord, "VD_" + longWord},  // no fixed buffer
      {"%s_%s", "Fox", "Fox"},                // refused formats: the word itself
      {"%d", "Fox", "Fox"},
      {"%n%s", "Fox", "Fox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format ? c.format : "(no key)");
    // The format is a book key, so each case needs an engine started on its own set of keys.
    open(c.format);
    EXPECT_EQ(popup->GetVDDescSequence(c.word), c.cue);
    popup.reset();
    WqEngine::shutDown();
    // The fixture's pointer is cleared because the engine it pointed to has just been shut down;
    // the next open() starts a new one.
    engine = nullptr;
  }
}

TEST_F(PictureDictionary, WithoutItsSceneThePopupNeverOpens) {
  // The first file is never written and the second is readable but lacks the group, so both a
  // failed load and an incomplete scene are covered.
  for (const char* file : {"Data/missing.xml", "Data/broken.xml"}) {
    SCOPED_TRACE(file);
    // A scene without the group the popup needs.
    ASSERT_TRUE(sbtest::writeFile(box.title.file("Data/broken.xml"),
                                  "<FlashFile><Scenes Count=\"1\"><Scene Name=\"VisualDirectory\" Duration=\"1\">"
                                  "<Layers LayerCount=\"0\"/></Scene></Scenes></FlashFile>"));
    bookNodes = {enginetest::node("VisualDictionary", {enginetest::prop("FlashScene", file)})};
    start({});
    VisualDirectory broken;
    EXPECT_FALSE(broken.IsUsable());
    // The word itself is a good one, so the refusal can come from the missing scene alone.
    broken.Play(word("Fox_Vd"));
    EXPECT_FALSE(broken.IsPlaying());
    // A refused Play must leave the page as it was. If idle animation were switched off here, no
    // closing would follow to switch it on again.
    EXPECT_TRUE(engine->isIdelAnimationEnabled());
    // Update and Stop are called on a popup that never had a scene, as its owner may do without
    // asking first. Both have to leave it Closed.
    broken.Update(0.02f);
    broken.Stop();
    EXPECT_EQ(broken.GetState(), VisualDirectory::Closed);
    WqEngine::shutDown();
    engine = nullptr;
  }
}

}  // namespace
