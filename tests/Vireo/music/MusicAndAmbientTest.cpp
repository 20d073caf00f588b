// The music and ambience channels on the real cue sequencer and sound engine.
#include "SequencerSupport.h"
#include "Vireo/MusicAndAmbient.h"

#include "GEBase/Trace.h"
#include "support/SessionJournal.h"
#include "support/TestSupport.h"

namespace {

using namespace seqtest;
using Vireo::MusicAndAmbient;

// Drives the music and ambience channels through set, play, stop, pause and resume, with one 300
// ms sound behind eight cues repeated in packages 0 to 5. A name given to set yields a cue and a
// package number, and play starts that pair, returning zero on success. Results are read from the
// channels' own queries, captured trace text and the sound engine's journal. A set with a name
// halts that channel, so each test plays again after it.
class Channels : public Sequencer {
protected:
  void SetUp() override {
    Sequencer::SetUp();
    sound("m.wav", 300);
    std::string cues = "<Cues Old_Fmt=\"\">";
    // Only "<7" starts with a bracket; it is written as "&lt;7" because an XML attribute can't
    // hold a raw "<".
    for (const char* name : {"drums", "rain", "night", "forest.night", "theme", "x", "<7", "song"})
      cues += std::string("<Sequence Name=\"") + (name[0] == '<' ? "&lt;7" : name) +
              "\"><SeqNode Type=\"Audio\" FilePath=\"m.wav\"/></Sequence>";
    cues += "</Cues>";
    // With the same cues in each package, a successful play proves the cue name but not the
    // package, so the tests compare package numbers separately.
    for (int p = 0; p <= 5; ++p) package(p, cues);
    setTraceLevel(1);
  }
  // Traces written while `fn` runs.
  template <typename Fn>
  std::string traced(Fn fn) {
    // GoogleTest allows one stdout capture at a time, so calls to traced must not nest.
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
  }
  MusicAndAmbient channels;
};

TEST_F(Channels, NamesGiveCueAndPackage) {
  // A prefix can change the number: "<4>" alone gives 4, but "MINIGAME.<3>" gives 2 and
  // "ACTIVITY.<1>" gives 4. A number out of range falls back to package 0 and keeps the cue after
  // the token, while an unclosed token stays in the cue name. Music drops "forest." from its cue;
  // ambience keeps it.
  struct Case {
    const char* name;
    bool music;
    const char* cue;
    int package;
    const char* message;  // traced, or null
  } cases[] = {
      {"MINIGAME.<3>drums", true, "drums", 2, nullptr},
      {"<4>rain", true, "rain", 4, nullptr},
      {"forest.night", true, "night", 0, nullptr},
      {"forest.night", false, "forest.night", 0, nullptr},
      {"ACTIVITY.<1>theme", true, "theme", 4, nullptr},
      {"<9>x", true, "x", 0, "Sound sequence data package is invalid: <9>x"},
      {"<-1>x", false, "x", 0, "Sound sequence data package is invalid: <-1>x"},
      {"<7", true, "<7", 0, "Incomplete sound sequence data package token: <7"},
      {"<>song", false, "song", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.music ? " as music" : " as ambient"));
    // A fresh object per case, since an empty name would leave the previous case's channel in
    // place.
    MusicAndAmbient ch;
    std::string out = traced([&] { c.music ? ch.set(c.name, "") : ch.set("", c.name); });
    EXPECT_EQ(c.music ? ch.musicCue() : ch.ambientCue(), c.cue);
    EXPECT_EQ(c.music ? ch.musicPackage() : ch.ambientPackage(), c.package);
    if (c.message) EXPECT_NE(out.find(c.message), std::string::npos) << out;
    else EXPECT_EQ(out.find("WqEngine:"), std::string::npos) << out;
    // The parsed cue plays from its package.
    EXPECT_EQ(c.music ? ch.playMusic(true) : ch.playAmbient(true), 0);
    EXPECT_TRUE(c.music ? ch.isMusicPlaying() : ch.isAmbientPlaying());
    ch.stop();
  }
}

TEST_F(Channels, ASetRestartsTheChannelAndAnEmptyNameKeepsIt) {
  channels.set("song", "rain");
  ASSERT_EQ(channels.playMusic(true), 0);
  ASSERT_EQ(channels.playAmbient(true), 0);
  EXPECT_TRUE(channels.isPlaying());
  // True while the music still sounds: this reports that play started the cue, not that it ended.
  EXPECT_TRUE(channels.isMusicDone());

  // The next page names the same music and no ambience: the music stops with
  // its callback (one trace) and starts again; the ambience goes on.
  std::string out = traced([&] { channels.set("song", ""); });
  EXPECT_EQ(sbtest::count(out, "Music stoped"), 1) << out;
  EXPECT_FALSE(channels.isMusicPlaying());
  EXPECT_FALSE(channels.isMusicDone());
  EXPECT_TRUE(channels.isMusicValid());
  EXPECT_TRUE(channels.isAmbientPlaying());
  EXPECT_EQ(channels.playMusic(true), 0);
  EXPECT_TRUE(channels.isMusicPlaying());

  // stop() is silent and keeps the cues, so play starts the same cue again.
  out = traced([&] { channels.stop(); });
  EXPECT_EQ(sbtest::count(out, "Music stoped"), 0) << out;
  EXPECT_FALSE(channels.isMusicPlaying());
  EXPECT_FALSE(channels.isAmbientPlaying());
  EXPECT_EQ(channels.playMusic(true), 0);
  EXPECT_TRUE(channels.isMusicPlaying());
  EXPECT_EQ(channels.musicCue(), "song");
}

TEST_F(Channels, CuesAreUnmanagedAndLoop) {
  channels.set("song", "rain");
  channels.playMusic(true);
  // False plays the ambience once, so it ends after 300 ms while the looping music goes on.
  channels.playAmbient(false);
  ISSnd_StopAllSequencer();  // a page turn
  EXPECT_TRUE(channels.isMusicPlaying());
  EXPECT_TRUE(channels.isAmbientPlaying());
  run(900);  // three times the sound's length
  EXPECT_TRUE(channels.isMusicPlaying());
  EXPECT_FALSE(channels.isAmbientPlaying());
  EXPECT_TRUE(channels.isAmbientDone());  // the started flag stays until stop or set
}

TEST_F(Channels, PauseAndResumeGoToTheSoundEngine) {
  EXPECT_FALSE(channels.pauseMusic());  // no music sound
  EXPECT_FALSE(channels.resumeMusic());  // no pause recorded
  EXPECT_FALSE(channels.isMusicPlaying());
  EXPECT_FALSE(channels.isMusicPaused());
  channels.set("song", "");
  ASSERT_EQ(channels.playMusic(true), 0);
  // Lets the cue start its sound, since pausing needs a live music handle.
  run(40);
  ASSERT_TRUE(GESound::sndFindInstInfo(GESound::sndGetMusicHandle()));
  // Started after play, so the journal holds just the pause and the two resumes.
  sbtest::startJournal();
  EXPECT_TRUE(channels.pauseMusic());
  EXPECT_TRUE(channels.resumeMusic());
  EXPECT_TRUE(channels.resumeMusic());  // the flag stays: the engine is asked again
  std::vector<std::string> journal = sbtest::journalWithoutTimes();
  ASSERT_EQ(journal.size(), 3u);
  // rfind with position 0 tests for a prefix.
  EXPECT_EQ(journal[0].rfind("PauseAudio", 0), 0u);
  EXPECT_EQ(journal[1].rfind("ResumeAudio", 0), 0u);
  EXPECT_EQ(journal[2], journal[1]);
  EXPECT_FALSE(channels.pauseAmbient());
  EXPECT_FALSE(channels.resumeAmbient());
}

TEST_F(Channels, AMissingCueLeavesTheChannelStopped) {
  // Package 2 exists, so only the cue is missing from the second name.
  channels.set("nothing", "<2>none");
  EXPECT_NE(channels.playMusic(true), 0);
  EXPECT_NE(channels.playAmbient(true), 0);
  EXPECT_FALSE(channels.isMusicDone());
  EXPECT_FALSE(channels.isAmbientDone());
  EXPECT_FALSE(channels.isMusicPlaying());
  // Valid means a name was set, even one whose cue can't be found.
  EXPECT_TRUE(channels.isMusicValid());
  MusicAndAmbient unnamed;
  EXPECT_FALSE(unnamed.isMusicValid());
  EXPECT_FALSE(unnamed.isAmbientValid());
}

}  // namespace
