// The generator's cue caches: the ".cub" written beside a cue file of each
// XML dialect is what the sequencer then reads in its place, with the same
// cues; a cache left by an earlier build is never taken for the XML, and a
// cue file that does not load stops the build without a cache.
#include "BookDemo.h"
#include "IStage/ISSequencer.h"
#include "tools/cubwriter/SameCues.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using IStage::ISSequencer;

// A title folder of its own, made the working folder (the sequencer reads
// its paths from there) for the test's span.
class CueCache : public ::testing::Test {
 protected:
  void SetUp() override {
    title = fs::temp_directory_path() / ("cuecache." + std::to_string(::getpid()));
    fs::remove_all(title);
    fs::create_directories(title / "Audio");
    before = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(before);
    fs::remove_all(title);
  }
  void put(const std::string& relative, const std::string& bytes) {
    std::ofstream(title / relative, std::ios::binary) << bytes;
  }
  // The package as the title loads it, from the title folder.
  int load(ISSequencer::MapNameToCue& map) {
    fs::current_path(title);
    const int result = ISSequencer::Load("Audio/", "Audio/cues.xml", 4, map);
    fs::current_path(before);
    return result;
  }
  fs::path title, before;
};

struct Dialect {
  const char* name;
  const char* xml;
};

const Dialect kDialects[] = {
    {"Sequence",
     R"(<Cues Old_Fmt="1"><Sequence Name="hop"><SeqNode Type="Audio" FilePath="hop.wav" Volume="80"/>)"
     R"(<SeqNode Type="Wait" Wait="600"/><SeqNode Type="Signal" Signal="3"/></Sequence>)"
     R"(<Sequence Name="a_rather_long_cue_name"><SeqNode Type="Audio" FilePath="" Volume="100"/></Sequence></Cues>)"},
    {"SoundCue",
     R"(<Cues><SoundCue SoundCueName="tap" SequenceName="tapSeq"><SoundNode FilePath="tap.wav" Volume="100"/>)"
     R"(<SoundNode Signal="2" WaitTime="250"/></SoundCue><SoundCue SoundCueName="b" SequenceName="b"/></Cues>)"},
    {"SISI",
     R"(<Root SISIData="1"><Sequence Name="SISI_fox" Text="fox"><Sound FilePath="ph_f.wav" Volume="100" )"
     R"(Highlight="f" SubId="0"/><Sound FilePath="word_fox.wav" Volume="90" Highlight="fox" SubId="0"/>)"
     R"(</Sequence><WordSpell Word="fox"/></Root>)"},
};

TEST_F(CueCache, EachDialectsCacheIsReadInPlaceOfItsXmlWithTheSameCues) {
  for (const Dialect& d : kDialects) {
    SCOPED_TRACE(d.name);
    fs::remove(title / "Audio/cues.cub");
    put("Audio/cues.xml", d.xml);
    ISSequencer::MapNameToCue fromXml, fromCache;
    ASSERT_EQ(load(fromXml), 0);
    ASSERT_EQ(fromXml.version, 0);  // no cache yet: the XML was read
    ASSERT_FALSE(fromXml.cuesByName.empty());

    ASSERT_TRUE(bookdemo::WriteCueCache(title.string(), 4, "Audio/cues.xml", "Audio/"));
    ASSERT_TRUE(fs::exists(title / "Audio/cues.cub"));
    // The XML is made unreadable: the package can only come from the cache.
    put("Audio/cues.xml", "<Cues");
    ASSERT_EQ(load(fromCache), 0);
    EXPECT_EQ(fromCache.version, (int)ISSequencer::kCueFileVersion);
    EXPECT_TRUE(cubwriter::sameCues(fromXml, fromCache));
  }
}

TEST_F(CueCache, AnEarlierCacheIsReplacedByWhatTheXmlNowHolds) {
  put("Audio/cues.xml", kDialects[0].xml);
  ASSERT_TRUE(bookdemo::WriteCueCache(title.string(), 4, "Audio/cues.xml", "Audio/"));
  put("Audio/cues.xml", kDialects[1].xml);
  ASSERT_TRUE(bookdemo::WriteCueCache(title.string(), 4, "Audio/cues.xml", "Audio/"));
  ISSequencer::MapNameToCue map;
  ASSERT_EQ(load(map), 0);
  EXPECT_NE(map.Find("tap"), nullptr);
  EXPECT_EQ(map.Find("hop"), nullptr);
}

TEST_F(CueCache, ACueFileThatDoesNotLoadLeavesNoCache) {
  for (const char* xml : {"<Cues><SoundCue", "<Cues/>"}) {
    SCOPED_TRACE(xml);
    put("Audio/cues.xml", kDialects[0].xml);
    ASSERT_TRUE(bookdemo::WriteCueCache(title.string(), 4, "Audio/cues.xml", "Audio/"));
    put("Audio/cues.xml", xml);
    EXPECT_FALSE(bookdemo::WriteCueCache(title.string(), 4, "Audio/cues.xml", "Audio/"));
    EXPECT_FALSE(fs::exists(title / "Audio/cues.cub"));
  }
  // A missing cue file, too.
  EXPECT_FALSE(bookdemo::WriteCueCache(title.string(), 4, "Audio/none.xml", "Audio/"));
}

}  // namespace
