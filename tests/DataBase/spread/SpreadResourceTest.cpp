/*
 * Tests how a spread XML file becomes a list of page objects with their hints, scripts and
 * activities. Each test builds XML with small element helpers, writes it to a temporary folder,
 * loads it through the fixture and inspects the pages. Test doubles stand in for the curriculum
 * factory and the level archive and record what the loader asks of them. Global page numbers keep
 * counting for the life of the process, so tests compare differences between them and not absolute
 * values.
 */
#include "DataBase/SpreadResource.h"
#include "BookContentFixtures.h"
#include "GEBase/Trace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace booktest;

namespace {

// Owns every resource the tests load. TearDown unloads and deletes them while the doubles and the
// temporary folder still exist, since members are destroyed only after it has run. Page references
// taken in a test therefore stay valid until its end.
struct SpreadTest : testing::Test {
  sbtest::TempDir dir;
  LinkedDoubles links;
  std::vector<SpreadResource*> loaded;

  void SetUp() override {
    // Full tracing is needed by the test that reads refusals from standard output, and it makes
    // the silence expected for accepted paths meaningful.
    setTraceLevel(0xFFFFFFFFu);
    setTraceCategory(0xFFFFFFFFu);
  }
  void TearDown() override {
    for (SpreadResource* s : loaded) {
      s->Unload();
      delete s;
    }
  }
  // Writes the file and loads a description of it; `ok` is Load's answer.
  SpreadResource* load(const std::string& content, bool* ok = nullptr, const char* name = "s.xml") {
    auto* s = new SpreadResource;
    // Registered before Load runs, so a resource whose loading fails is cleaned up as well.
    loaded.push_back(s);
    s->m_path = dir.file(name);
    // The default name is reused, so a later load in the same test overwrites the file; the
    // earlier resource has already read its contents by then.
    EXPECT_TRUE(sbtest::writeFile(s->m_path, content));
    bool answer = s->Load();
    // Without the pointer a failed load is a test failure; tests that expect a refusal pass one
    // and judge the answer themselves.
    if (ok) *ok = answer;
    else EXPECT_TRUE(answer);
    return s;
  }
  static std::vector<std::string> names(const SpreadResource* s) {
    std::vector<std::string> out;
    for (const PageResource* p : s->m_pages) out.push_back(p->m_name);
    return out;
  }
};

TEST_F(SpreadTest, APageReadsItsAttributesHintsScriptsAndMiniGame) {
  El p = page("Intro");
  p.a("FlashScene", "scene_1").a("IntroAnim", "in").a("LandingAnim", "land").a("OutroAnim", "out")
      .a("Music", "tune").a("Ambient", "birds").a("LastStoryPage", "true")
      .c(El("Indicators")
             .c(El("Indicator").a("Type", "DNR").a("Sequence", " A;;B "))
             .c(El("Hint").a("Type", "dnr"))                       // any name after the first
             .c(El("Indicator").a("Sequence", "lost"))            // no Type: skipped
             .c(El("Indicator").a("Type", "TNR").a("Sequence", "C D;E")))
      .c(El("SceneObjects").c(El("Event").a("Name", "obj").a("Path", "Scripts\\obj.lua")))
      .c(El("SceneEvents")
             .c(El("Event").a("Name", "ev1").a("Path", "ev1.lua"))
             .c(El("Other").a("Name", "ignored").a("Path", "x.lua"))
             .c(El("Event").a("Name", "nopath"))                  // no Path: skipped
             .c(El("Event").a("Path", "ev2.lua")))
      .c(El("DynamicObjects").c(El("Event").a("Name", "dyn").a("Path", "dyn.lua")))
      .c(El("MiniGame").a("Id", "12abc"));
  SpreadResource* s = load(spreadXml({p}));
  ASSERT_EQ(s->m_pages.size(), 1u);
  const PageResource& r = *s->m_pages[0];
  EXPECT_EQ(r.m_name, "Intro");
  EXPECT_EQ(r.m_flashScene, "scene_1");
  // Joining the three texts checks them in one go; a swapped or missing one would change
  // "inlandout".
  EXPECT_EQ(r.m_introAnim + r.m_landingAnim + r.m_outroAnim, "inlandout");
  EXPECT_EQ(r.m_music, "tune");
  EXPECT_EQ(r.m_ambient, "birds");
  EXPECT_TRUE(r.m_lastStoryPage);
  // The number is read from the leading digits, so "12abc" gives 12.
  EXPECT_EQ(r.m_miniGameId, 12);
  EXPECT_EQ(r.m_curriculum, nullptr);
  // The page has no curriculum and is still not normal, so a missing curriculum is not enough to
  // call a page normal.
  EXPECT_FALSE(r.IsNormal());

  // Four hints are listed and three remain, because the one without Type is dropped. An unknown
  // Type is different: it is kept as eIT_None.
  ASSERT_EQ(r.m_indicators.size(), 3u);
  EXPECT_EQ(r.m_indicators[0].m_type, eIT_DNR);
  // Sequences split at semicolons and spaces, and empty pieces vanish: " A;;B " gives A and B, and
  // "C D;E" gives C, D and E.
  EXPECT_EQ(r.m_indicators[0].m_sequences, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(r.m_indicators[1].m_type, eIT_None);  // codes are case-sensitive; kept anyway
  EXPECT_TRUE(r.m_indicators[1].m_sequences.empty());
  EXPECT_EQ(r.m_indicators[2].m_type, eIT_TNR);
  EXPECT_EQ(r.m_indicators[2].m_sequences, (std::vector<std::string>{"C", "D", "E"}));
  for (const Indicator& i : r.m_indicators) EXPECT_EQ(i.m_state, 0);

  // Of the four children two survive: an element must be called Event and have a Path. A missing
  // Name is allowed and leaves the name empty.
  ASSERT_EQ(r.m_sceneEvents.size(), 2u);
  EXPECT_EQ(r.m_sceneEvents[0]->m_name, "ev1");
  EXPECT_EQ(r.m_sceneEvents[1]->m_name, "");
  EXPECT_EQ(r.m_sceneEvents[1]->m_path, "ev2.lua");
  ASSERT_EQ(r.m_sceneObjects.size(), 1u);
  EXPECT_EQ(r.m_sceneObjects[0]->m_path, "Scripts/obj.lua");
  ASSERT_EQ(r.m_dynamicObjects.size(), 1u);
  EXPECT_EQ(r.m_dynamicObjects[0]->m_name, "dyn");

  // Reset drops the scripts and keeps the pages.
  s->Reset();
  // The reference r can still be used here because Reset keeps the page objects themselves.
  EXPECT_TRUE(r.m_sceneEvents.empty() && r.m_sceneObjects.empty() && r.m_dynamicObjects.empty());
  EXPECT_EQ(s->m_pages.size(), 1u);
}

TEST_F(SpreadTest, DefaultsOfABarePage) {
  SpreadResource* s = load(spreadXml({page("p").c(El("MiniGame"))}));
  // Absent attributes leave texts empty and flags false, except m_enableRTM, which starts out
  // true.
  const PageResource& r = *s->m_pages[0];
  EXPECT_TRUE(r.m_flashScene.empty() && r.m_music.empty() && r.m_activityType.empty());
  EXPECT_TRUE(r.m_enableRTM);
  EXPECT_FALSE(r.m_cheatPage || r.m_lastStoryPage || r.m_savedFlag);
  EXPECT_EQ(r.m_miniGameId, -1);  // "MiniGame" without "Id"
  EXPECT_TRUE(r.IsNormal());
}

TEST_F(SpreadTest, FlagsAreTrueOnlyForTheExactText) {
  // A null attr means that the page is written without any flag, which gives the row of defaults.
  struct Case { const char* attr; const char* value; bool enableRTM, cheat, last; };
  const Case cases[] = {
      {nullptr, nullptr, true, false, false},
      {"EnableRTM", "true", true, false, false},
      {"EnableRTM", "True", false, false, false},
      {"EnableRTM", "", false, false, false},
      {"CheatPage", "true", true, true, false},
      {"CheatPage", "yes", true, false, false},
      {"LastStoryPage", "true", true, false, true},
      {"LastStoryPage", "TRUE", true, false, false},
  };
  // Absent and empty are not the same for EnableRTM: without the attribute it stays true, but an
  // empty value is not the exact text "true" and switches it off.
  for (const Case& c : cases) {
    El p = page("p");
    if (c.attr) p.a(c.attr, c.value);
    // The page belongs to a resource held by the fixture, so this reference outlives the
    // expression that loaded it.
    const PageResource& r = *load(spreadXml({p}))->m_pages.at(0);
    SCOPED_TRACE(std::string(c.attr ? c.attr : "none") + "=" + (c.value ? c.value : ""));
    EXPECT_EQ(r.m_enableRTM, c.enableRTM);
    EXPECT_EQ(r.m_cheatPage, c.cheat);
    EXPECT_EQ(r.m_lastStoryPage, c.last);
  }
}

TEST_F(SpreadTest, PagesStartAtTheFirstPageElementAndTakeEverySiblingAfterIt) {
  // "Cover" comes before the first Page and is skipped, "Leaf" comes after it and counts as a page
  // whatever its name, and the second Pages list is not read at all.
  std::string xml = El("Spread")
                        .c(El("Pages")
                               .c(El("Cover").a("Name", "before"))
                               .c(page("one"))
                               .c(El("Leaf").a("Name", "two"))
                               .c(page("three")))
                        .c(El("Pages").c(page("second list")))
                        .document();
  SpreadResource* s = load(xml);
  EXPECT_EQ(names(s), (std::vector<std::string>{"one", "two", "three"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s->m_pages[i]->m_pageIndex, i);
  // Compared with the neighbouring page, because the starting number depends on how many pages
  // were loaded earlier in the process.
  EXPECT_EQ(s->m_pages[1]->m_globalIndex, s->m_pages[0]->m_globalIndex + 1);
}

TEST_F(SpreadTest, UnreadableOrIncompleteFilesLoadFalseWithNoPages) {
  const std::string pages = spreadXml({page("p")});
  // The last case separates empty from unreadable: a Pages element without children loads
  // successfully and gives no pages.
  struct Case { const char* what; std::string content; bool ok; };
  const Case cases[] = {
      {"not XML", "<Spread><Pages><Page Name=\"p\"></Pages>", false},
      {"no Spread", El("Book").c(El("Pages").c(page("p"))).document(), false},
      {"Pages not under Spread", El("Spread").c(El("X").c(El("Pages").c(page("p")))).document(), false},
      {"broken UTF-8", "<Spread><Pages><Page Name=\"\xC3\"/></Pages></Spread>", false},
      {"empty Pages", El("Spread").c(El("Pages")).document(), true},
  };
  // A file with pages before and after shows no numbers are taken in between.
  const int before = load(pages)->m_pages[0]->m_globalIndex;
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so the check cannot pass on a leftover value.
    bool ok = !c.ok;
    SpreadResource* s = load(c.content, &ok);
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_TRUE(s->m_pages.empty()) << c.what;
  }
  // Built by hand because the fixture's load would create the file first.
  auto* missing = new SpreadResource;
  loaded.push_back(missing);
  missing->m_path = dir.file("absent.xml");
  EXPECT_FALSE(missing->Load());
  // Exactly one higher than before: neither the listed cases nor the absent file used up a global
  // number.
  EXPECT_EQ(load(pages)->m_pages[0]->m_globalIndex, before + 1);
}

TEST_F(SpreadTest, PagesAreNumberedAcrossSpreadsInLoadOrder) {
  SpreadResource* a = load(spreadXml({page("a0"), page("a1"), page("a2")}), nullptr, "a.xml");
  SpreadResource* b = load(spreadXml({page("b0"), page("b1")}), nullptr, "b.xml");
  // Subtracting the first page's number makes the expected pairs independent of the tests that ran
  // earlier.
  const int base = a->m_pages[0]->m_globalIndex;
  std::vector<std::pair<int, int>> got;
  for (SpreadResource* s : {a, b})
    for (PageResource* p : s->m_pages) got.emplace_back(p->m_pageIndex, p->m_globalIndex - base);
  // The page index restarts at 0 in each spread while the global one runs on, so the first page of
  // b is 0 locally and 3 globally.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 4}}));

  // Loading the same book again goes on counting: the counter is never reset.
  SpreadResource* again = load(spreadXml({page("a0")}), nullptr, "a.xml");
  // Numbers 0 to 4 were taken by the two spreads, so the repeated file gets 5 and not its former
  // 0.
  EXPECT_EQ(again->m_pages[0]->m_globalIndex - base, 5);
}

TEST_F(SpreadTest, GetPageResourceMatchesNamesExactly) {
  SpreadResource* s = load(spreadXml({page("Page1"), page("page1"), page("Page1")}));
  EXPECT_EQ(s->GetPageResource("page1"), s->m_pages[1]);
  // Two pages are called "Page1"; the first in file order is returned.
  EXPECT_EQ(s->GetPageResource("Page1"), s->m_pages[0]);
  EXPECT_EQ(s->GetPageResource("PAGE1"), nullptr);
  // Part of a name is not a match, and neither is a different case.
  EXPECT_EQ(s->GetPageResource("Page"), nullptr);
  SpreadResource empty;
  EXPECT_EQ(empty.GetPageResource(""), nullptr);
}

// A null argument leaves its attribute out altogether, which is not the same as writing it empty.
// The test for required attributes relies on this.
El activity(const char* type, const char* path) {
  El a("Activity");
  if (path) a.a("Path", path);
  if (type) a.a("ActivityType", type);
  return a;
}

TEST_F(SpreadTest, ActivitiesShareOneCurriculumPerFileAndTheLaterPageDecidesItsSettings) {
  // The first two pages name the same file, once with a backslash and once with a slash. Both
  // become "Books/Tale/Curricula/bc.xml" and so must lead to one shared curriculum.
  SpreadResource* s = load(spreadXml({
      page("first").c(activity("eAT_BinaryChoice", "Curricula\\bc.xml").a("LoggingId", "BC1")),
      page("second").c(activity("eAT_BinaryChoice", "Curricula/bc.xml")
                           .a("LoggingId", "BC2").a("RandomAnswer", "false")
                           .a("FlashResource", "hud.flb").a("FlashScene", "hud").a("Script", "hud.lua")),
      page("third").c(activity("eAT_WordBuild", "wb.xml").a("LoggingId", "").a("RandomAnswer", "no")),
  }));
  ASSERT_EQ(s->m_pages.size(), 3u);
  const PageResource& first = *s->m_pages[0];
  const PageResource& second = *s->m_pages[1];
  const PageResource& third = *s->m_pages[2];

  ASSERT_NE(first.m_curriculum, nullptr);
  EXPECT_EQ(first.m_curriculum, second.m_curriculum);
  EXPECT_EQ(first.m_activityPath, "Books/Tale/Curricula/bc.xml");
  EXPECT_EQ(first.m_activityType, "eAT_BinaryChoice");
  // HUD settings belong to the page and not to the shared curriculum, so those of the second page
  // do not show up on the first.
  EXPECT_TRUE(first.m_activityHUDFlashFile.empty());
  // Each page keeps the code as it was when it was read; the curriculum has the last.
  EXPECT_EQ(first.m_activityCode, "BC1");
  EXPECT_EQ(second.m_activityCode, "BC2");
  const FakeCurriculum& bc = fake(first.m_curriculum);
  // Settings are applied to the shared object page by page, so the second page's code and
  // RandomAnswer are what remain.
  EXPECT_EQ(bc.code, "BC2");
  EXPECT_FALSE(bc.random);
  EXPECT_EQ(second.m_activityHUDFlashFile, "hud.flb");
  EXPECT_EQ(second.m_activityHUDScene, "hud");
  EXPECT_EQ(second.m_activityHUDScript, "hud.lua");

  // An empty LoggingId keeps the curriculum's own code; "no" still means random.
  EXPECT_EQ(third.m_activityCode, "WB");
  EXPECT_TRUE(fake(third.m_curriculum).random);
  EXPECT_FALSE(third.IsNormal());

  // Both curricula are registered once with the level record.
  EXPECT_EQ(links.archive.blocks,
            (std::vector<CurriculaBase*>{first.m_curriculum, third.m_curriculum}));
}

TEST_F(SpreadTest, AnActivityWithoutItsRequiredAttributesSkipsThePage) {
  // Path and ActivityType are both required. A FlashResource is optional, but once given it needs
  // FlashScene and Script as well.
  struct Case { const char* what; El activity; };
  const Case cases[] = {
      {"no Path", activity("eAT_EOB", nullptr)},
      {"no ActivityType", activity(nullptr, "eob.xml")},
      {"FlashResource without FlashScene",
       activity("eAT_EOB", "eob.xml").a("FlashResource", "h.flb").a("Script", "h.lua")},
      {"FlashResource without Script",
       activity("eAT_EOB", "eob.xml").a("FlashResource", "h.flb").a("FlashScene", "h")},
  };
  for (const Case& c : cases) {
    // The doubles live for the whole test, so the record of calls is emptied before each case.
    links.curricula.createCalls.clear();
    SpreadResource* s = load(spreadXml({page("kept"), page("bad").c(c.activity), page("after")}));
    EXPECT_EQ(names(s), (std::vector<std::string>{"kept", "after"})) << c.what;
    // The skipped page leaves no gap: the page after it gets index 1 and the next global number.
    EXPECT_EQ(s->m_pages[1]->m_pageIndex, 1) << c.what;
    EXPECT_EQ(s->m_pages[1]->m_globalIndex, s->m_pages[0]->m_globalIndex + 1) << c.what;
    // The attributes are checked before the factory is asked, so a skipped page creates no
    // curriculum.
    EXPECT_TRUE(links.curricula.createCalls.empty()) << c.what;
  }
  EXPECT_TRUE(links.archive.blocks.empty());
}

TEST_F(SpreadTest, AnActivityTypeWithoutCurriculumLeavesANormalPage) {
  SpreadResource* s = load(spreadXml({page("p").c(
      activity("eAT_Unknown", "u.xml").a("LoggingId", "X").a("FlashResource", "h").a("FlashScene", "h").a("Script", "h"))}));
  const PageResource& r = *s->m_pages.at(0);
  // The factory was asked once and had nothing to give. The page then drops the whole activity,
  // including the type, code and HUD file that were present in the XML.
  EXPECT_EQ(links.curricula.createCalls.size(), 1u);
  EXPECT_EQ(r.m_curriculum, nullptr);
  EXPECT_TRUE(r.m_activityType.empty() && r.m_activityCode.empty() && r.m_activityHUDFlashFile.empty());
  EXPECT_TRUE(r.IsNormal());
  EXPECT_TRUE(links.archive.blocks.empty());

  // With no curricula registered at all, the same.
  BookContentLinks::SetCurricula(nullptr);
  SpreadResource* t = load(spreadXml({page("p").c(activity("eAT_EOB", "e.xml"))}));
  EXPECT_EQ(t->m_pages.at(0)->m_curriculum, nullptr);
}

// The book's folder is "Books/Tale/": a curriculum or a script whose path
// climbs out of the title folder is refused with a trace naming it and the
// spread file; the page stays, without that curriculum or script.
TEST_F(SpreadTest, CurriculaAndScriptsOutsideTheTitleFolderAreRefusedAndThePageStays) {
  struct Case {
    const char* path;
    bool inside;
  };
  // The book folder is two levels deep, so two steps up reach the title folder and a third leaves
  // it. "Curricula/../../../../c.xml" goes down one and up four, ending one level outside.
  // Backslashes count as separators too, and an absolute path is refused.
  const Case cases[] = {
      {"../../../../outside-title/c.xml", false},
      {"../../../c.xml", false},
      {"..\\..\\..\\c.xml", false},
      {"/etc/c.xml", false},
      {"Curricula/../../../../c.xml", false},
      {"../../Shared/c.xml", true},  // Shared/c.xml, inside the title folder
      {"Curricula/./c.xml", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    links.curricula.createCalls.clear();
    testing::internal::CaptureStdout();
    // The same path is used for an activity and for a script, so both kinds of reference are held
    // to the same rule. The second script is always acceptable and shows that a refusal does not
    // stop the rest of the list.
    SpreadResource* s = load(spreadXml({page("act").c(activity("eAT_BinaryChoice", c.path)),
                                        page("scripted").c(El("SceneEvents")
                                                               .c(El("Event").a("Name", "bad").a("Path", c.path))
                                                               .c(El("Event").a("Name", "good").a("Path", "ev.lua")))}));
    // The capture ends before the checks, so their failure messages reach the real output.
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(names(s), (std::vector<std::string>{"act", "scripted"}));
    const PageResource& act = *s->m_pages[0];
    const PageResource& scripted = *s->m_pages[1];
    std::vector<std::string> scripts;
    for (const ScriptResource* r : scripted.m_sceneEvents) scripts.push_back(r->m_name);
    // The refusal quotes the path joined to the book folder as it was written, with its dots and
    // backslashes not yet resolved. An absolute path is quoted without the folder.
    const std::string joined = std::string("Books/Tale/") + c.path;
    if (c.inside) {
      EXPECT_NE(act.m_curriculum, nullptr);
      EXPECT_EQ(links.curricula.createCalls.size(), 1u);
      EXPECT_EQ(scripts, (std::vector<std::string>{"bad", "good"}));
      // An accepted path must produce no trace at all, even with all levels switched on.
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(act.m_curriculum, nullptr);
    // The page is treated as if it had no activity, so it is still shown in the list as a normal
    // one.
    EXPECT_TRUE(act.IsNormal());
    EXPECT_TRUE(links.curricula.createCalls.empty());  // nothing of it is read
    EXPECT_EQ(scripts, (std::vector<std::string>{"good"}));
    const std::string refusal = "Path \"" + (c.path[0] == '/' ? std::string(c.path) : joined) + "\" named by " +
                                s->m_path + " refused: it leads out of the title folder";
    EXPECT_NE(said.find(refusal), std::string::npos) << said;
  }
}

}  // namespace
