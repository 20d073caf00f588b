/*
 * Plays short generated clips through the video player on a virtual clock, and checks when it
 * reports the end and which calls reach the playback object beneath it. That object writes a
 * static journal, which the tests compare call by call. A playback is created by opening the
 * player or by the first play, and must be closed before another video starts.
 */
#include "GeneralLibrary/Platform/Orvane/VideoPlayer.h"
#include "deviceplatform/DeviceFolders.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/VideoPlayback.h"
#include "support/TestSupport.h"
#include "VideoWriters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

struct VideoPlayerTest : testing::Test {
  sbtest::HostSandbox sandbox;
  VideoPlayer player;
  std::string folder;

  void SetUp() override {
    // The journal is shared by the whole process, so entries from an earlier test would otherwise
    // appear in this one.
    CVideoPlayback::ClearJournal();
    // The trailing slash matters, since the player joins folder and file name without adding one.
    folder = sandbox.title.file("Videos/");
    host::makeFolders(folder);
    // Pictures alone, so a video lasts exactly its pictures' time.
    sbtest::writeFile(folder + "intro.mp4", videogen::oggVideoBytes(videogen::flatClip(32, 16, 10, 2000, {0xFF0000}, 0)));
    sbtest::writeFile(folder + "long.mp4", videogen::oggVideoBytes(videogen::flatClip(32, 16, 10, 5000, {0x0000FF}, 0)));
    player.SetVideoPath(folder);
  }
  // The clock counts microseconds: 4999 ms advance it by 4,999,000.
  void advanceMs(unsigned ms) { host::Session::get().advanceClock(ms * 1000ull); }
};

TEST_F(VideoPlayerTest, PlaysForTheVideoLengthThenReportsFinished) {
  EXPECT_FALSE(player.IsFinished());  // idle
  EXPECT_EQ(player.OpenVideoPlayer(), EVEC_OK);
  EXPECT_EQ(player.PlayVideo("long.mp4"), EVEC_OK);
  EXPECT_FALSE(player.IsFinished());
  advanceMs(4999);
  EXPECT_FALSE(player.IsFinished());
  advanceMs(1);
  EXPECT_TRUE(player.IsFinished());
  EXPECT_EQ(player.CloseVideoPlayer(), EVEC_OK);
  EXPECT_FALSE(player.IsFinished());  // idle again
  // Closing stops, ends and destroys the playback, in that order, even when the video has already
  // run out.
  EXPECT_EQ(CVideoPlayback::Journal(),
            (Calls{"Create", "Start " + folder + "long.mp4 " + folder + "long.mp4", "StopVideo", "End", "Destroy"}));

  // Once closed, the next video may play, for its own length.
  player.PlayVideo("intro.mp4");
  advanceMs(1999);
  EXPECT_FALSE(player.IsFinished());
  advanceMs(1);
  EXPECT_TRUE(player.IsFinished());
}

TEST_F(VideoPlayerTest, PauseHoldsTheRemainingTimeAndStopEndsAtOnce) {
  player.PlayVideo("intro.mp4");
  advanceMs(500);
  EXPECT_EQ(player.PauseVideo(), EVEC_OK);
  advanceMs(10000);
  EXPECT_FALSE(player.IsFinished());
  EXPECT_EQ(player.ResumeVideo(), EVEC_OK);
  // 500 ms before the pause and 1499 after it make 1999 of 2000; the 10 seconds paused do not
  // count. The end seen next therefore comes from StopVideo.
  advanceMs(1499);
  EXPECT_FALSE(player.IsFinished());
  EXPECT_EQ(player.StopVideo(), EVEC_OK);
  EXPECT_TRUE(player.IsFinished());
  player.CloseVideoPlayer();
  // StopVideo appears twice: once for the explicit stop and once from closing.
  EXPECT_EQ(CVideoPlayback::Journal(),
            (Calls{"Create", "Start " + folder + "intro.mp4 " + folder + "intro.mp4", "PauseVideo", "ResumeVideo",
                   "StopVideo", "StopVideo", "End", "Destroy"}));
}

TEST_F(VideoPlayerTest, TheFolderRunsStraightIntoTheNameAndAMissingFileEndsAtOnce) {
  player.SetVideoPath(folder + "intro");  // no separator is added
  EXPECT_EQ(player.GetVideoPath(), folder + "intro");
  player.PlayVideo(".mp4");
  EXPECT_EQ(CVideoPlayback::Journal()[1], "Start " + folder + "intro.mp4 " + folder + "intro.mp4");
  EXPECT_FALSE(player.IsFinished());
  // Needed before the next PlayVideo, which is fatal while a playback exists.
  player.CloseVideoPlayer();

  player.SetVideoPath(folder);
  player.PlayVideo("absent.mp4");
  EXPECT_TRUE(player.IsFinished());
}

TEST_F(VideoPlayerTest, DestroyingAnOpenPlayerDeletesThePlaybackWithoutStoppingIt) {
  {
    VideoPlayer other;
    other.SetVideoPath(folder);
    other.PlayVideo("intro.mp4");
  }
  EXPECT_EQ(CVideoPlayback::Journal(),
            (Calls{"Create", "Start " + folder + "intro.mp4 " + folder + "intro.mp4", "Destroy"}));
}

TEST_F(VideoPlayerTest, MisuseIsFatal) {
  // EXPECT_DEATH runs its statement in a child process, so this player is unchanged and still has
  // no playback for the next checks.
  EXPECT_DEATH(player.StopVideo(), "mVideoPlayback != 0");
  EXPECT_DEATH(player.PauseVideo(), "mVideoPlayback != 0");
  EXPECT_DEATH(player.ResumeVideo(), "mVideoPlayback != 0");
  EXPECT_DEATH(player.CloseVideoPlayer(), "mVideoPlayback != 0");
  player.PlayVideo("intro.mp4");
  EXPECT_DEATH(player.PlayVideo("intro.mp4"), "0 == mVideoPlayback");
}

}  // namespace
