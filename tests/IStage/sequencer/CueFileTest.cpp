// Cue files: the three XML dialects, the binary form and its damage, and
// packages loaded from the configured paths.
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "SequencerSupport.h"
#include "tools/cubwriter/CubWriter.h"

namespace {

using namespace seqtest;

const char* const kDefaultXml = R"(<?xml version="1.0"?>
<Cues>
  <SoundCue SoundCueName="A" SequenceName="seqA">
    <SoundNode Signal="3" WaitTime="500" FilePath="one\two\c.wav" Volume="80"/>
    <SoundNode/>
    <SoundNode WaitTime="20000" Volume="oops"/>
    <SoundNode WaitTime="-4" FilePath="x/y/d.ogg" Volume="55"/>
  </SoundCue>
  <SoundCue SoundCueName="A" SequenceName="again"><SoundNode FilePath="z.wav"/></SoundCue>
  <SoundCue SoundCueName="B"><SoundNode Signal="-2"/></SoundCue>
</Cues>)";

const char* const kOldXml = R"(<?xml version="1.0"?>
<Cues Old_Fmt="">
  <Sequence Name="A">
    <SeqNode Type="Wait"/>
    <SeqNode Type="Fade" Wait="10"/>
    <SeqNode Type="Signal"/>
    <SeqNode Type="Audio" FilePath="x\y.ogg" Volume="40"/>
    <SeqNode Type="Audio"/>
    <SeqNode Type="Wait" Wait="12000"/>
    <SeqNode Type="audio" FilePath="ignored.wav"/>
  </Sequence>
</Cues>)";

const char* const kSisiXml = R"(<?xml version="1.0"?>
<Words SISIData="1">
  <Sequence Name="skipped"><Sound FilePath="s.ogg"/></Sequence>
  <Sequence Name="cat" Text="cat">
    <Sound WaitTime="200"/>
    <Sound FilePath="w/cat.ogg" Highlight="0,3" SubId="c" Volume="90" WaitTime="50"/>
  </Sequence>
</Words>)";

struct DialectCase {
  const char* xml;
  std::vector<std::pair<std::string, std::string>> cues;  // name, nodes
  std::vector<std::pair<int, std::string>> ids;
};

class CueFiles : public Sequencer {};

TEST_F(CueFiles, EachDialectMakesItsNodes) {
  const DialectCase cases[] = {
      {kDefaultXml,
       {{"A", "S3 W500 A80:c.wav E W10000 E A55:d.ogg"}, {"B", "S-2 E"}},
       {{1, "A"}, {2, "B"}}},  // the duplicate "A" uses up no id
      {kOldXml, {{"A", "W0 S0 A40:y.ogg E W10000"}}, {{1, "A"}}},
      {kSisiXml, {{"cat", "W200 W50 H90:cat.ogg[0,3|c]"}}, {{1, "cat"}}},
  };
  for (const DialectCase& c : cases) {
    SCOPED_TRACE(c.xml);
    package(0, c.xml);
    const ISSequencer::MapNameToCue& map = *ISSequencer::s_NameToSoundCue[0];
    ASSERT_EQ(map.cuesByName.size(), c.cues.size());
    for (const auto& [name, nodes] : c.cues) {
      const ISSequencer::SoundCue* cue = map.Find(name.c_str());
      ASSERT_TRUE(cue) << name;
      EXPECT_EQ(describe(*cue), nodes);
    }
    std::vector<std::pair<int, std::string>> ids(map.namesById.begin(), map.namesById.end());
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(map.packageId, 0);
    EXPECT_EQ(map.audioFolder, "audio/");
  }
  EXPECT_EQ(ISSequencer::FindCue(0, "CAT"), nullptr);  // names compare exactly
}

cubwriter::CubFile sampleCub() {
  cubwriter::CubFile f;
  f.package = 2;
  f.cuePath = "from/bin.xml";
  f.audioFolder = "binaudio/";
  f.cues = {{"hop", "hopSeq", 7, {{1, 70, "hop.wav"}, {2, 300}, {4, 5}, {3, 60, "h.ogg", "1,2", "s"}, {0}, {9}}},
            {"abc", "", -3, {}}};
  return f;
}

TEST_F(CueFiles, BinaryFormRoundTripsAndIsPreferredToTheXml) {
  ISSequencer::MapNameToCue map;
  std::string bytes = cubwriter::cubBytes(sampleCub());
  ASSERT_TRUE(map.LoadFromBinBytes((const unsigned char*)bytes.data(), bytes.size()));
  EXPECT_EQ(map.version, 3);
  // The package, folder and path the writer stored are not taken.
  EXPECT_EQ(map.packageId, -1);
  EXPECT_EQ(map.audioFolder, "");
  EXPECT_EQ(map.cueFilePath, "");
  ASSERT_TRUE(map.Find("hop"));
  EXPECT_EQ(describe(*map.Find("hop")), "A70:hop.wav W300 S5 H60:h.ogg[1,2|s] E K9");
  EXPECT_EQ(map.Find("hop")->sequenceName, "hopSeq");
  EXPECT_EQ(map.Find("abc")->SequenceId, -3);
  EXPECT_EQ(map.namesById.at(7), "hop");

  // Both files beside each other: the binary one wins, with the caller's
  // folder. The dot of a folder name is not an extension.
  std::filesystem::create_directories(box.title.file("v1.2"));
  ASSERT_TRUE(sbtest::writeFile(box.title.file("v1.2/cues.cub"), bytes));
  ASSERT_TRUE(sbtest::writeFile(box.title.file("v1.2/cues.xml"), kSisiXml));
  ASSERT_TRUE(sbtest::writeFile(box.title.file("v1.2/cues"), kSisiXml));
  ISSequencer::MapNameToCue& pkg = *ISSequencer::s_NameToSoundCue[2];
  ASSERT_EQ(ISSequencer::Load("audio/", "v1.2/cues.xml", 2, pkg), 0);
  EXPECT_TRUE(pkg.Find("hop"));
  EXPECT_EQ(pkg.audioFolder, "audio/");
  EXPECT_EQ(pkg.packageId, 2);
  EXPECT_EQ(pkg.cueFilePath, "v1.2/cues.xml");
  ISSequencer::MapNameToCue other;
  ASSERT_EQ(ISSequencer::Load("audio/", "v1.2/cues", 2, other), 0);  // "v1.2/cues.cub"
  EXPECT_TRUE(other.Find("hop"));

  // Another version: the XML is read instead.
  cubwriter::CubFile old = sampleCub();
  old.version = 2;
  ASSERT_TRUE(sbtest::writeFile(box.title.file("v1.2/cues.cub"), cubwriter::cubBytes(old)));
  ASSERT_EQ(ISSequencer::Load("audio/", "v1.2/cues.xml", 2, pkg), 0);
  EXPECT_FALSE(pkg.Find("hop"));
  EXPECT_TRUE(pkg.Find("cat"));
  EXPECT_EQ(pkg.audioFolder, "audio/");
}

TEST_F(CueFiles, DamagedBinaryFilesAreRefusedWhole) {
  std::string good = cubwriter::cubBytes(sampleCub());
  // Cut short anywhere: refused, nothing left behind.
  for (std::size_t n = 0; n < good.size(); ++n) {
    ISSequencer::MapNameToCue map;
    EXPECT_FALSE(map.LoadFromBinBytes((const unsigned char*)good.data(), n)) << n;
    EXPECT_TRUE(map.cuesByName.empty() && map.namesById.empty()) << n;
  }
  auto patched = [&](std::size_t at, std::uint32_t word) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = (char)((word >> (8 * i)) & 0xFF);
    return b;
  };
  // Counts and lengths that the bytes cannot hold, a name or an id given twice.
  cubwriter::CubFile twice = sampleCub();
  twice.cues[1].name = "hop";
  // The same with the repeated name after a later one (the cues are not in
  // their names' order).
  cubwriter::CubFile twiceApart = sampleCub();
  twiceApart.cues.push_back({"hop", "", 12, {}});
  cubwriter::CubFile sameId = sampleCub();
  sameId.cues[1].id = sameId.cues[0].id;
  const std::string damaged[] = {
      patched(8, 0xFFFFFFF0u),                 // cue-file path length
      patched(8 + 4 + 12 + 4 + 12, 0x7FFFFFFFu),  // cue count
      patched(8 + 4 + 12 + 4 + 12 + 4 + 4 + 4 + 4 + 8 + 4, 0xFFFFFFFFu),  // node count of "hop"
      cubwriter::cubBytes(twice),
      cubwriter::cubBytes(twiceApart),
      cubwriter::cubBytes(sameId),
  };
  for (const std::string& b : damaged) {
    ISSequencer::MapNameToCue map;
    EXPECT_FALSE(map.LoadFromBinBytes((const unsigned char*)b.data(), b.size()));
    EXPECT_TRUE(map.cuesByName.empty());
  }
}

// A binary file passes the checks of the XML: waits capped, sound files
// reduced to their base name; its stored folder and package are not taken, so
// every sound it names is looked for in the caller's folder.
TEST_F(CueFiles, ABinaryFileCannotLeadOutOfTheTitleFolder) {
  cubwriter::CubFile f = sampleCub();
  f.package = 5;
  f.audioFolder = "../outside-title/";
  f.cues[0].nodes = {{1, 70, "../../outside-title/hop.wav"}, {2, 99999}, {3, 60, "..\\up\\h.ogg", "1,2", "s"},
                     {1, 50, "snd/.."}, {2, -20}};
  ASSERT_TRUE(sbtest::writeFile(box.title.file("pkg.cub"), cubwriter::cubBytes(f)));
  ISSequencer::MapNameToCue& pkg = *ISSequencer::s_NameToSoundCue[2];
  ASSERT_EQ(ISSequencer::Load("audio/", "pkg.xml", 2, pkg), 0);
  EXPECT_EQ(pkg.packageId, 2);
  EXPECT_EQ(pkg.audioFolder, "audio/");
  ASSERT_TRUE(pkg.Find("hop"));
  EXPECT_EQ(describe(*pkg.Find("hop")), "A70:hop.wav W10000 H60:h.ogg[1,2|s] E W0");
  int unused = 0;
  EXPECT_EQ(ISSnd_GetSequenceNodeFile(unused, "hop", 0, 2), "audio/hop.wav");
  EXPECT_EQ(ISSnd_GetSequenceNodeFile(unused, "hop", 1, 2), "audio/h.ogg");

  // Configured paths are the title's own: one leading out of it is refused
  // and the package stays as it was.
  for (const auto& [folder, cues] : std::vector<std::pair<std::string, std::string>>{
           {"../outside-title/", "pkg.xml"},
           {"audio/", "/tmp/pkg.xml"},
           {"audio/../../", "pkg.xml"},
           {"audio/", "audio\\..\\..\\pkg.xml"},
       }) {
    EXPECT_EQ(ISSequencer::Load(folder, cues, 2, pkg), 1) << folder << " " << cues;
    EXPECT_EQ(pkg.audioFolder, "audio/");
  }
  EXPECT_EQ(ISSequencer::Load("sub/../audio/", "./pkg.xml", 2, pkg), 0);  // steps that stay inside
  EXPECT_EQ(pkg.audioFolder, "sub/../audio/");
}

TEST_F(CueFiles, AFailedLoadLeavesThePackageAsItWas) {
  package(1, kSisiXml);
  ISSequencer::MapNameToCue& pkg = *ISSequencer::s_NameToSoundCue[1];
  ASSERT_TRUE(sbtest::writeFile(box.title.file("broken.xml"), "<Cues><SoundCue SoundCueName=\"x\">"));
  EXPECT_EQ(ISSequencer::Load("other/", "broken.xml", 1, pkg), 1);
  EXPECT_EQ(ISSequencer::Load("other/", "missing.xml", 1, pkg), 1);
  std::string cut = cubwriter::cubBytes(sampleCub());
  ASSERT_TRUE(sbtest::writeFile(box.title.file("cut.cub"), cut.substr(0, cut.size() - 3)));
  EXPECT_EQ(ISSequencer::Load("other/", "cut.xml", 1, pkg), 1);  // no XML to fall back on
  EXPECT_TRUE(pkg.Find("cat"));
  EXPECT_EQ(pkg.audioFolder, "audio/");
  EXPECT_EQ(pkg.packageId, 1);
}

TEST_F(CueFiles, PackagesComeFromTheBooksConfiguredPaths) {
  std::filesystem::create_directories(box.title.file("lang_fr"));
  ASSERT_TRUE(sbtest::writeFile(box.title.file("lang_fr/words.xml"), kSisiXml));
  ASSERT_TRUE(sbtest::writeFile(box.title.file("config.xml"), R"(<?xml version="1.0"?>
<Config>
  <Item name="Book" nodeType="childNode">
    <Demo name="Demo" nodeType="childNode">
      <S name="SequencePkg" nodeType="childNode">
        <P3 name="Pkg_3" nodeType="childNode">
          <Props nodeType="nodeProperty">
            <P name="AudioFilePath" type="string" value="snd_%s/100%%/"/>
            <P name="CuesFileFullPath" type="string" value="lang_%s/words.xml"/>
          </Props>
        </P3>
        <P4 name="Pkg_4" nodeType="childNode">
          <Props nodeType="nodeProperty">
            <P name="CuesFileFullPath" type="string" value="lang_%s/%d/words.xml"/>
          </Props>
        </P4>
      </S>
    </Demo>
  </Item>
</Config>)"));
  gConfigFile.unload();
  ASSERT_TRUE(gConfigFile.load(box.title.file("config.xml").c_str()));
  book.language = "fr";
  EXPECT_EQ(ISSnd_LoadSequencerPackage(3), 0);
  const ISSequencer::MapNameToCue& pkg = *ISSequencer::s_NameToSoundCue[3];
  EXPECT_TRUE(pkg.Find("cat"));
  EXPECT_EQ(pkg.audioFolder, "snd_fr/100%/");
  EXPECT_EQ(pkg.cueFilePath, "lang_fr/words.xml");
  EXPECT_EQ(ISSnd_LoadSequencerPackage(4), 1);  // "%d" is refused, nothing read
  EXPECT_EQ(ISSequencer::s_NameToSoundCue[4]->packageId, -1);
  // A package the book does not configure has no file to miss: nothing is
  // read and nothing is reported.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ISSnd_LoadSequencerPackage(2), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ISSequencer::s_NameToSoundCue[2]->packageId, -1);

  // Loaded: nothing is read again until an unload.
  ASSERT_TRUE(sbtest::writeFile(box.title.file("lang_fr/words.xml"), kOldXml));
  EXPECT_EQ(ISSnd_LoadSequencerPackage(3), 0);
  EXPECT_TRUE(pkg.Find("cat"));
  EXPECT_EQ(ISSnd_UnloadSequencerPackage(3), 0);
  EXPECT_EQ(pkg.packageId, -1);
  EXPECT_EQ(ISSnd_LoadSequencerPackage(3), 0);
  EXPECT_TRUE(pkg.Find("A"));
  gConfigFile.unload();
}

}  // namespace

namespace {

// The fuzz targets' seeds are these fixtures and the writer's files; with
// SB_WRITE_CORPUS=1 the test writes them into the source tree.
TEST(CueCorpus, SeedsAreWhatOurWritersMake) {
  cubwriter::CubFile empty;
  cubwriter::CubFile old = sampleCub();
  old.version = 2;
  // A list of cues as the book's packages hold them, one of each node kind
  // among them; and the same list naming folders that lead out of the title,
  // with too long waits and an id given twice.
  cubwriter::CubFile list;
  list.cuePath = "Data/Book/Audio/Narration.xml";
  list.audioFolder = "Data/Book/Audio/";
  for (int i = 0; i < 12; ++i)
    list.cues.push_back({"Page" + std::to_string(i) + "_Narration", "Page" + std::to_string(i) + "_Narration", i + 1,
                         {{1, 100, "page" + std::to_string(i) + ".wav"}, {2, 250 * i}, {4, i},
                          {3, 90, "w" + std::to_string(i) + ".ogg", "0," + std::to_string(i), "w"}, {0}}});
  cubwriter::CubFile outside = list;
  outside.audioFolder = "../outside-title/";
  outside.cues[0].nodes = {{1, 100, "../../outside-title/a.wav"}, {2, 600000}, {3, 90, "..\\b.ogg", "", ""}};
  outside.cues[2].id = outside.cues[1].id;
  sbtest::checkCorpus("cue_xml", {{"default.xml", kDefaultXml}, {"old_fmt.xml", kOldXml}, {"sisi.xml", kSisiXml}});
  sbtest::checkCorpus("cue_bin", {{"sample.cub", cubwriter::cubBytes(sampleCub())},
                                  {"empty.cub", cubwriter::cubBytes(empty)},
                                  {"version2.cub", cubwriter::cubBytes(old)},
                                  {"cue_list.cub", cubwriter::cubBytes(list)},
                                  {"outside_title.cub", cubwriter::cubBytes(outside)}});
}

}  // namespace
