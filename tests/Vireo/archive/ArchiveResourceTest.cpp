// The system data store: its text format both ways and the file round trip.
#include "Vireo/ArchiveResource.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <sys/stat.h>

namespace {

// Loads the text into a new store and writes it back, so a case compares the normalised form:
// sorted sections and values, no duplicates, each section closed.
std::string parse(const std::string& text) {
  ArchiveResource store;
  store.LoadText(text.data(), text.size());
  return store.SaveText();
}

// Seeds of the fuzz target, as the store's own writer makes them.
std::vector<std::pair<std::string, std::string>> seeds() {
  // The texts come from SaveText rather than from literals, so they follow a change in the written
  // format.
  std::vector<std::pair<std::string, std::string>> out;
  ArchiveResource one;
  one.Set("Badges", "Star");
  one.Set("Badges", "Moon");
  one.Set("Books", "Fox");
  out.emplace_back("two_sections.dat", one.SaveText());
  ArchiveResource empty;
  std::set<std::string> none;
  // Get on an unknown id creates the section, which is how an empty one comes about here; the set
  // only receives the result.
  empty.Get("Empty", none);
  out.emplace_back("empty_section.dat", empty.SaveText());
  return out;
}

}  // namespace

TEST(ArchiveResource, ReadsTheTextFormat) {
  struct Case {
    const char* name;
    std::string text;
    std::string stored;  // as the writer puts it back
  } cases[] = {
      {"only the first word of a value line", "@Id a\nx y\n@End\n", "@Id\ta\n\t\tx\n@End\n"},
      {"same id twice merges, repeated value once", "@Id a\nx\n@End\n@Id a\ny\nx\n@End\n",
       "@Id\ta\n\t\tx\n\t\ty\n@End\n"},
      {"value before the first section ends the reading", "stray\n@Id a\nx\n@End\n", ""},
      {"value after @End ends the reading", "@Id a\nx\n@End\nlost\n@Id b\ny\n@End\n", "@Id\ta\n\t\tx\n@End\n"},
      {"blank and white-space lines skipped, tabs and CRs are blanks", "\n  \t\n@Id\ta\r\n\t\tx\r\n\n@End\r\n",
       "@Id\ta\n\t\tx\n@End\n"},
      {"@Id alone keeps the open id", "@Id a\n@Id\nx\n@End\n", "@Id\ta\n\t\tx\n@End\n"},
      {"last line without newline still counts", "@Id a\nx", "@Id\ta\n\t\tx\n"
                                                               "@End\n"},
      {"sections are written in byte order", "@Id b\nz\n@End\n@Id a\nq\np\n@End\n",
       "@Id\ta\n\t\tp\n\t\tq\n@End\n@Id\tb\n\t\tz\n@End\n"},
  };
  // Each case gets its own store through parse, so sections of one case can't merge into the next.
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.stored) << c.name;
}

TEST(ArchiveResource, SetGetAndClear) {
  ArchiveResource store;
  // Set tells whether the value was new to the section.
  EXPECT_TRUE(store.Set("a", "x"));
  EXPECT_FALSE(store.Set("a", "x"));
  // Get replaces the contents of the set it is given, so the stale entry has to go.
  std::set<std::string> out = {"stale"};
  store.Get("a", out);
  EXPECT_EQ(out, (std::set<std::string>{"x"}));
  store.Get("unknown", out);
  EXPECT_TRUE(out.empty());
  // Asking for an unknown id leaves it an empty section.
  EXPECT_EQ(store.SaveText(), "@Id\ta\n\t\tx\n@End\n@Id\tunknown\n@End\n");
  store.Clear();
  EXPECT_EQ(store.SaveText(), "");
}

TEST(ArchiveResource, FileRoundTripAddsToWhatIsHeld) {
  sbtest::TempDir dir;
  // Save and Load use a path relative to the working directory, so the test moves into its own
  // folder and remembers the old one to return to.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);

  ArchiveResource store;
  store.Set("a", "x");
  store.Save();  // no "Data" folder yet: nothing is written, nothing breaks
  struct stat st;
  EXPECT_NE(stat("Data/SystemData.dat", &st), 0);

  ASSERT_EQ(mkdir("Data", 0755), 0);
  store.Set("b", "y");
  store.Save();
  EXPECT_EQ(sbtest::readFile(dir.file("Data/SystemData.dat")), "@Id\ta\n\t\tx\n@End\n@Id\tb\n\t\ty\n@End\n");

  ArchiveResource loaded;
  loaded.Set("c", "z");
  loaded.Load();
  std::set<std::string> out;
  loaded.Get("b", out);
  EXPECT_EQ(out, (std::set<std::string>{"y"}));
  loaded.Get("c", out);  // what was held before the load stays
  EXPECT_EQ(out, (std::set<std::string>{"z"}));

  ASSERT_EQ(std::remove("Data/SystemData.dat"), 0);
  // With the file gone, Load leaves a new store empty.
  ArchiveResource missing;
  missing.Load();
  EXPECT_EQ(missing.SaveText(), "");
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow and before the temporary folder's object is destroyed.
  ASSERT_EQ(chdir(old), 0);
}

TEST(FuzzSeeds, ArchiveResourceCorpusIsWhatTheWriterMakes) {
  sbtest::checkCorpus("archive_resource", seeds());
}
