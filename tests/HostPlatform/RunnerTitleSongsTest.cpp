// The runner has the sound font loaded only for a title whose folder holds a
// song: told by the names its folders list, no file opened, no link followed.
#include "TitleSongs.h"

#include "support/TestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(RunnerTitleSongs, ATitleHoldsSongsOnlyWhereAFileIsNamedAsOne) {
  sbtest::TempDir outside;
  sbtest::writeFile(outside.file("tune.mid"), "MThd");
  struct Case {
    const char* what;
    std::vector<const char*> files, folders, links;  // links: name -> the song outside
    bool songs;
  };
  const Case cases[] = {
      {"an empty title", {}, {}, {}, false},
      {"sounds of other kinds", {"a.wav", "b.ogg", "tune.mid.txt", "mid"}, {}, {}, false},
      {"a folder named as a song", {}, {"x.mid"}, {}, false},
      {"a link named as a song", {}, {}, {"tune.mid"}, false},
      {"a song deep in its folders", {"Data/Book/Audio/tune.mid"}, {}, {}, true},
      {"a song named in capitals", {"Audio/TUNE.MID"}, {}, {}, true},
      {"a song of the longer name", {"song.midi"}, {}, {}, true},
  };
  for (const Case& c : cases) {
    sbtest::TempDir title;
    for (const char* f : c.folders) fs::create_directories(title.file(f));
    for (const char* f : c.files) {
      fs::create_directories(fs::path(title.file(f)).parent_path());
      sbtest::writeFile(title.file(f), "x");
    }
    for (const char* l : c.links) fs::create_symlink(outside.file("tune.mid"), title.file(l));
    EXPECT_EQ(runner::titleHoldsSongs(title.path()), c.songs) << c.what;
  }
  EXPECT_FALSE(runner::titleHoldsSongs(outside.file("no-such-folder"))) << "a folder that cannot be listed";
}

// A title too large or too deep to be looked through within the bound is
// taken to hold a song: its font is loaded before it runs, not in a frame.
TEST(RunnerTitleSongs, ATitleBeyondTheBoundIsTakenToHoldSongs) {
  sbtest::TempDir deep;
  std::string path = deep.path();
  for (int i = 0; i <= runner::kMostSongDepth; ++i) path += "d/";
  fs::create_directories(path);
  EXPECT_TRUE(runner::titleHoldsSongs(deep.path()));
}

}  // namespace
