/*
 * Tests a flow chart that leads a reader through a book's pages along a path read from XML. Each
 * test writes its nodes to a file, has the chart read them and then binds them to the two spreads
 * built in SetUp, as a move needs pages to turn to. Moves ask the engine double for a turn, given
 * as spread index and page index; the double records the request and can refuse it. The tests
 * therefore compare two things: the page the chart holds as current, and the turns it asked for.
 */
#include "DataBase/FlowChart.h"
#include "BookContentFixtures.h"
#include "GEBase/Trace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace booktest;

namespace {

// Spread S0: a0, a1 (an activity), a2. Spread S1: b0 .. b4.
struct FlowChartTest : testing::Test {
  sbtest::TempDir dir;
  LinkedDoubles links;
  FlowChart chart;
  // Keyed by page name alone, so names must differ between spreads. Looking up a misspelt name
  // yields 0 instead of failing.
  std::map<std::string, int> id;  // page name -> page id

  void SetUp() override {
    setTraceLevel(0xFFFFFFFFu);
    setTraceCategory(0xFFFFFFFFu);
    addSpread("S0", {page("a0"), page("a1").c(El("Activity").a("Path", "c.xml").a("ActivityType", "eAT_EOB")),
                     page("a2")});
    addSpread("S1", {page("b0"), page("b1"), page("b2"), page("b3"), page("b4")});
  }
  void TearDown() override {
    // The spreads are created with new in addSpread and owned by this fixture, which unloads each
    // one before deleting it.
    for (SpreadResource* s : links.engine.spreads) {
      s->Unload();
      delete s;
    }
  }
  void addSpread(const std::string& name, std::vector<El> pages) {
    auto* s = new SpreadResource;
    s->m_name = name;
    // Taken before the spread is appended, so the index equals its position in the engine's list:
    // S0 gets 0 and S1 gets 1, the spread numbers used in the turning pairs.
    s->m_index = (int)links.engine.spreads.size();
    s->m_path = dir.file(name + ".xml");
    ASSERT_TRUE(sbtest::writeFile(s->m_path, spreadXml(std::move(pages))));
    ASSERT_TRUE(s->Load());
    links.engine.spreads.push_back(s);
    // Done after Load, which fills the page list from the file.
    for (PageResource* p : s->m_pages) id[p->m_name] = p->m_globalIndex;
  }
  // Reads the chart and binds it to the book.
  void read(std::vector<El> nodes) {
    // A failed ASSERT in this helper leaves only the helper; the calling test carries on.
    const std::string path = dir.file("path.xml");
    ASSERT_TRUE(sbtest::writeFile(path, flowChartXml(std::move(nodes))));
    ASSERT_TRUE(chart.Init(path));
    chart.BridgeTo(links.engine.spreads);
  }
  std::vector<int> nodeIds() const {
    std::vector<int> out;
    for (const PathingBaseNode* n : chart.Nodes()) out.push_back(n->m_id);
    return out;
  }
  // Falls back to a default pair when no turn was recorded, because back() on an empty vector is
  // undefined.
  PageTurningPair lastTurn() const {
    return links.engine.turns.empty() ? PageTurningPair{} : links.engine.turns.back();
  }
};

// Link targets are passed by address, with nullptr for a node without a link, so they need named
// objects.
const int kTo1 = 1, kTo2 = 2, kTo3 = 3;

// start -> unique 1 (a0) -> range 2 (b1 .. b3).
TEST_F(FlowChartTest, WalksForwardAlongTheChainAndStartsAgainAtTheEnd) {
  read({start(0, 1), unique(1, "S0", "a0", &kTo2), range(2, "S1", "b1", "b3", nullptr)});
  // Reading and binding show nothing by themselves: there is no current page until a move
  // succeeds.
  EXPECT_EQ(chart.GetCurrentPageId(), -1);
  EXPECT_EQ(chart.GetNextPageId(), -1);  // before the first move
  EXPECT_FALSE(chart.IsLastPage());

  ASSERT_TRUE(chart.GoToFirstPage());
  EXPECT_EQ(lastTurn(), (PageTurningPair{0, 0}));
  EXPECT_TRUE(chart.IsFirstPage());
  EXPECT_EQ(chart.GetNextPageId(), id["b1"]);

  struct Step { const char* page; PageTurningPair pair; int next; bool last; };
  // The range starts at b1, index 1 of its spread, so the first pair is {1, 1} and b0 is left out.
  // Inside the range the next page is the neighbour; at b3 the range ends without a link, which
  // gives -1 and makes it the last page.
  const Step steps[] = {{"b1", {1, 1}, id["b2"], false},
                        {"b2", {1, 2}, id["b3"], false},
                        {"b3", {1, 3}, -1, true}};
  for (const Step& s : steps) {
    ASSERT_TRUE(chart.GoToNextPage());
    SCOPED_TRACE(s.page);
    EXPECT_EQ(chart.GetCurrentPageId(), id[s.page]);
    EXPECT_EQ(lastTurn(), s.pair);
    EXPECT_EQ(chart.GetNextPageId(), s.next);
    EXPECT_EQ(chart.IsLastPage(), s.last);
    EXPECT_FALSE(chart.IsFirstPage());
  }
  // Past the end the book starts again.
  ASSERT_TRUE(chart.GoToNextPage());
  EXPECT_EQ(chart.GetCurrentPageId(), id["a0"]);
  EXPECT_EQ(lastTurn(), (PageTurningPair{0, 0}));
}

TEST_F(FlowChartTest, WalksBackAlongSingleBackLinksAndStaysAtTheFirstPage) {
  read({start(0, 1), unique(1, "S0", "a0", &kTo2), range(2, "S1", "b1", "b3", nullptr)});
  // Enters the range in its middle: {1, 2} is b2. Going back first moves inside the range to b1,
  // then along the link from node 1 to a0.
  ASSERT_TRUE(chart.GoToPage(PageTurningPair{1, 2}));
  EXPECT_EQ(chart.GetCurrentPageId(), id["b2"]);
  EXPECT_EQ(chart.GetPrevPageId(true), id["b1"]);
  ASSERT_TRUE(chart.GoToPrevPage());
  EXPECT_EQ(chart.GetPrevPageId(true), id["a0"]);
  ASSERT_TRUE(chart.GoToPrevPage());
  EXPECT_EQ(chart.GetCurrentPageId(), id["a0"]);
  EXPECT_EQ(chart.GetPrevPageId(true), -1);  // the first node has no previous node
  // Going back from the first page still succeeds and turns to that page again.
  ASSERT_TRUE(chart.GoToPrevPage());
  EXPECT_EQ(chart.GetCurrentPageId(), id["a0"]);
  EXPECT_EQ(lastTurn(), (PageTurningPair{0, 0}));
  // The old page is the one before the last move.
  ASSERT_TRUE(chart.GoToPage(id["b3"]));
  // The last move was a jump from a0 to b3, so this returns to a0 and not to b2, the page before
  // b3 on the path.
  ASSERT_TRUE(chart.GoToOldPage());
  EXPECT_EQ(chart.GetCurrentPageId(), id["a0"]);
}

TEST_F(FlowChartTest, GoingBackSkipsPagesWithAnActivity) {
  read({start(0, 1), unique(1, "S0", "a0", &kTo2), unique(2, "S0", "a1", &kTo3),
        unique(3, "S0", "a2", nullptr)});
  ASSERT_TRUE(chart.GoToPage(id["a2"]));
  // With true, pages holding an activity are passed over, so a1 is skipped and a0 found; with
  // false the direct neighbour a1 is returned. GoToPrevPage below takes the skipping way.
  EXPECT_EQ(chart.GetPrevPageId(true), id["a0"]);
  EXPECT_EQ(chart.GetPrevPageId(false), id["a1"]);
  EXPECT_FALSE(chart.IsNormalPage(id["a1"]));
  EXPECT_TRUE(chart.IsNormalPage(id["a2"]));
  EXPECT_TRUE(chart.IsNormalPage(id["b4"]));  // on no node
  ASSERT_TRUE(chart.GoToPrevPage());
  EXPECT_EQ(lastTurn(), (PageTurningPair{0, 0}));
}

TEST_F(FlowChartTest, ReadingDropsOrphansUnknownKindsAndBrokenLinks) {
  const int to99 = 99;
  El twoLinks = unique(1, "S0", "a0", &kTo2);
  // This second link names node 3, which isn't in the file. If it counted, node 1 would have two
  // ways on; the IsBranch check below rules that out.
  twoLinks.c(El("Link").a("Node", "3"));
  read({
      start(0, 1),
      twoLinks,                                                  // only the first link counts
      node("PathingNodeBogus", 8).c(El("Link").a("Node", "1")),  // unknown kind: skipped,
      El("Extra").a("Type", "PathingNodeUnique").a("Id", "9"),   // and so is what follows it
      range(2, "S1", "b2", "b2", nullptr),                       // linked to, no link: stays
      unique(4, "S1", "b4", nullptr),                            // orphans
      unique(5, "S1", "b3", nullptr),
      El("Extra").a("Type", "PathingNodeUnique").a("Id", "6")    // read after a good node,
          .a("SpreadName", "S1").a("PageName", "b0")             // then dropped: its link
          .c(El("Link").a("Node", std::to_string(to99))),        // names no node
      node("PathingNodeUnique", 7),                              // no Id or Type: skipped
  });
  // Node 2 stays because node 1 links to it. Nodes 4 and 5 have no link in either direction, and
  // the only link of node 6 leads nowhere, so all three go.
  EXPECT_EQ(nodeIds(), (std::vector<int>{0, 1, 2}));
  ASSERT_NE(chart.FirstNode(), nullptr);
  EXPECT_EQ(chart.FirstNode()->m_id, 1);
  ASSERT_TRUE(chart.GoToFirstPage());
  EXPECT_FALSE(chart.IsBranch());
  EXPECT_EQ(chart.GetNextPageId(), id["b2"]);
  // A range of one page maps exactly that page.
  EXPECT_EQ(chart.GetTurningPairFromPageId(id["b2"]), (PageTurningPair{1, 2}));
  EXPECT_TRUE(chart.GetTurningPairFromPageId(id["b1"]).IsNone());
  EXPECT_TRUE(chart.GetTurningPairFromPageId(id["b3"]).IsNone());
}

// Orphans before, between and after the path's nodes go; the path keeps the
// order of the file.
TEST_F(FlowChartTest, OrphansAnywhereInTheFileAreDroppedAndThePathKeepsItsOrder) {
  // Orphans stand singly and in pairs (10 and 11, 13 and 14), so dropping one must not cause its
  // neighbour to be passed over.
  read({
      unique(10, "S1", "b4", nullptr),
      unique(11, "S1", "b3", nullptr),
      start(0, 1),
      unique(12, "S1", "b2", nullptr),
      unique(1, "S0", "a0", &kTo2),
      unique(13, "S1", "b0", nullptr),
      unique(14, "S1", "b1", nullptr),
      range(2, "S1", "b1", "b3", nullptr),
      unique(15, "S0", "a2", nullptr),
  });
  EXPECT_EQ(nodeIds(), (std::vector<int>{0, 1, 2}));
  ASSERT_TRUE(chart.GoToFirstPage());
  // Orphan 14 named b1 too, but the page is now reached through range 2.
  EXPECT_EQ(chart.GetNextPageId(), id["b1"]);
}

TEST_F(FlowChartTest, APathOfOneNodeKeepsItsNode) {
  read({start(0, 1), unique(1, "S1", "b0", nullptr)});
  EXPECT_EQ(nodeIds(), (std::vector<int>{0, 1}));
  ASSERT_TRUE(chart.GoToFirstPage());
  EXPECT_TRUE(chart.IsLastPage());
  // The only page is first and last at once, so moving on from it starts again at the same page.
  ASSERT_TRUE(chart.GoToNextPage());
  EXPECT_EQ(chart.GetCurrentPageId(), id["b0"]);
}

TEST_F(FlowChartTest, RefusedPagesAreWalkedPast) {
  read({start(0, 1), unique(1, "S0", "a0", &kTo2), range(2, "S1", "b0", "b4", nullptr)});
  // Refuses b0 and b1, the first two pages of the range.
  links.engine.refused = {{1, 0}, {1, 1}};
  ASSERT_TRUE(chart.GoToFirstPage());
  // Forgets the turn to a0, so the list below holds just the requests of the next move: two
  // refused, then b2 shown.
  links.engine.turns.clear();
  ASSERT_TRUE(chart.GoToNextPage());
  EXPECT_EQ(links.engine.turns,
            (std::vector<PageTurningPair>{{1, 0}, {1, 1}, {1, 2}}));
  EXPECT_EQ(chart.GetCurrentPageId(), id["b2"]);
  // A refused last page goes round to the first page.
  links.engine.refused = {{1, 4}};
  // The move still succeeds: b4 is refused, the path ends there, and the walk goes on to a0, which
  // is shown.
  ASSERT_TRUE(chart.GoToPage(id["b4"]));
  EXPECT_EQ(chart.GetCurrentPageId(), id["a0"]);
}

TEST_F(FlowChartTest, AWalkWhereEveryPageIsRefusedEnds) {
  const int to4 = 4;
  // pages: turns of the first walk (each page once); total: turns of all four walks.
  struct Case { const char* what; std::vector<El> nodes; size_t pages, total; };
  std::vector<Case> cases;
  // The first walk tries a0 and b0 to b4, six pages. The other three walks do the same, as a2
  // isn't on this path and GoToPage falls back to the first page: 4 * 6 = 24.
  cases.push_back({"chain", {start(0, 1), unique(1, "S0", "a0", &kTo2), range(2, "S1", "b0", "b4", nullptr)}, 6, 24});
  // Two pages linking to each other: a walk must stop after trying both, so four walks ask for 4 *
  // 2 = 8 turns.
  cases.push_back({"loop", {start(0, 1), unique(1, "S0", "a0", &kTo2), unique(2, "S0", "a2", &kTo1)}, 2, 8});
  // The first node names no spread: only the walk from a2 shows a page.
  cases.push_back({"first page unbound", {start(0, 4), unique(4, "Nowhere", "a0", &kTo1), unique(1, "S0", "a2", &to4)}, 0, 1});
  // The last start node wins and names another start node, which covers no page.
  cases.push_back({"start to start", {start(3, 1), start(0, 3), unique(1, "S0", "a0", nullptr)}, 0, 0});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One chart serves all cases, so the previous graph is dropped before the next is read.
    chart.Destroy();
    read(c.nodes);
    links.engine.refuseAll = true;
    links.engine.turns.clear();
    EXPECT_FALSE(chart.GoToFirstPage());
    EXPECT_EQ(links.engine.turns.size(), c.pages);
    EXPECT_FALSE(chart.GoToNextPage());
    EXPECT_FALSE(chart.GoToPrevPage());
    EXPECT_FALSE(chart.GoToPage(id["a2"]));
    EXPECT_EQ(chart.GetCurrentPageId(), -1);  // nothing was shown
    std::vector<int> keys;
    // Turns each request of the first walk into one number, {1, 4} becoming 104, which is unique
    // while a spread has fewer than 100 pages. After sorting, equal neighbours would reveal a page
    // tried twice.
    for (size_t i = 0; i < c.pages && i < links.engine.turns.size(); ++i)
      keys.push_back(links.engine.turns[i].spreadIndex * 100 + links.engine.turns[i].pageIndex);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(links.engine.turns.size(), c.total);
    links.engine.refuseAll = false;
  }
}

TEST_F(FlowChartTest, PagesOutsideThePathOrTheBookGoToTheFirstPage) {
  // The path starts at a2, so falling back to the first page shows up as the turn {0, 2}.
  read({start(0, 1), unique(1, "S0", "a2", &kTo2), range(2, "S1", "b1", "b2", nullptr)});
  struct Case { const char* what; PageTurningPair pair; int pageId; };
  const Case cases[] = {
      {"page of the book on no node", {1, 4}, id["b4"]},
      {"page index -1", {1, -1}, -1},
      {"page index = page count", {1, 5}, -1},
      {"spread outside the book", {2, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The id depends on the book, not on the path: b4 has one although no node covers it, while
    // the pairs outside the book give -1.
    EXPECT_EQ(chart.GetPageIdFromTurningPair(c.pair), c.pageId);
    links.engine.turns.clear();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(chart.GoToPage(c.pair));
    std::string traced = testing::internal::GetCapturedStdout();
    EXPECT_NE(traced.find("The Page Was Not in Flowchart. Go to the first page instead."), std::string::npos);
    // Exactly one turn: the unsuitable pair itself isn't passed to the engine.
    EXPECT_EQ(links.engine.turns, (std::vector<PageTurningPair>{{0, 2}}));
    EXPECT_EQ(chart.GetCurrentPageId(), id["a2"]);
  }
}

// Each refusal names the file and why.
TEST_F(FlowChartTest, UnreadableFilesLeaveAnEmptyGraph) {
  // A good graph is read first, so the empty node list below shows that a refused file also
  // removes what was there before.
  read({start(0, 1), unique(1, "S0", "a0", nullptr)});
  struct Case { const char* what; std::string content; std::string said; };
  const Case cases[] = {
      {"no FlowChart", El("Book").c(start(0, 1)).document(),
       "[BranchPath] Reading path " + dir.file("bad.xml") + " refused: it has no <FlowChart> element (its root is <Book>)"},
      {"not XML", "<FlowChart><Node Type=\"PathingNodeStart\" Id=\"0\"></FlowChart>", dir.file("bad.xml")},
      {"too deep", std::string(200, '<'), dir.file("bad.xml")},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sbtest::writeFile(dir.file("bad.xml"), c.content));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(chart.Init(dir.file("bad.xml"))) << c.what;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(c.said), std::string::npos) << c.what << "\n" << said;
    EXPECT_TRUE(chart.Nodes().empty()) << c.what;
    EXPECT_EQ(chart.FirstNode(), nullptr) << c.what;
  }
  EXPECT_FALSE(chart.Init(dir.file("absent.xml")));
}

// A path that reads but leads nowhere names its file: ids beyond the int
// range (saturated) no longer match the links that name them.
TEST_F(FlowChartTest, APathWithoutAFirstPageOrWithALinkToNoNodeNamesItsFile) {
  const std::string path = dir.file("path.xml");
  struct Case { const char* what; std::vector<El> nodes; std::string said; };
  const Case cases[] = {
      {"no start", {unique(1, "S0", "a0", &kTo2), unique(2, "S0", "a2", nullptr)},
       "[BranchPath] Reading path " + path + " has no first page: no start node links to a node of the path"},
      {"huge id", {start(0, 1), unique(1, "S0", "a0", &kTo2),
                   El("Node").a("Type", "PathingNodeUnique").a("Id", "99999999999999999999").a("SpreadName", "S0")
                       .a("PageName", "a2")},
       "[BranchPath] Node 1 links to the missing node 2 (reading path " + path + "); the path ends there"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sbtest::writeFile(path, flowChartXml(c.nodes)));
    testing::internal::CaptureStdout();
    // Init still returns true, as the file itself was readable; the trace alone tells that the
    // path leads nowhere. The message appears without any binding to the book.
    EXPECT_TRUE(chart.Init(path)) << c.what;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(c.said), std::string::npos) << c.what << "\n" << said;
  }
}

TEST_F(FlowChartTest, ThumbnailPathsAreBakedAgainstTheBookFolder) {
  El u = unique(1, "S0", "a0", nullptr).a("ThumbnailPath", "Thumbs\\a0.png").a("Text", "Hello");
  // Nothing links to node 2, but its own link to node 1 keeps it from being dropped as an orphan.
  read({start(0, 1), u, unique(2, "S0", "a2", &kTo1)});
  const auto* first = static_cast<const PathingNodeUnique*>(chart.FirstNode());
  // The backslash of the file has become a slash and the book's folder is put in front.
  EXPECT_EQ(first->m_thumbnailPath, "Books/Tale/Thumbs/a0.png");
  EXPECT_EQ(first->m_text, "Hello");
  const auto* second = static_cast<const PathingNodeUnique*>(chart.Nodes()[2]);
  // Without the attribute the path stays empty, with no folder put in front of it.
  EXPECT_EQ(second->m_thumbnailPath, "");
}

}  // namespace
