/*
 * Builds XML texts in memory with the El writers and returns them as name and content pairs; no
 * file is touched here. The flow charts refer to spreads and pages of seedBookSpreads by name, so
 * renaming a page there leaves the chart nodes that use it pointing at nothing. Plain shapes are
 * mixed with odd ones, such as unknown type names, missing attributes and links to absent nodes.
 */
#pragma once
// Seed files of the spread and flow-chart fuzz targets, made by the test
// writers. tests/DataBase/seeds checks the committed corpora against these and
// rewrites them when SB_WRITE_CORPUS=1.
#include "BookContentFixtures.h"

#include <string>
#include <utility>
#include <vector>

namespace booktest {

using Seed = std::pair<std::string, std::string>;  // file name, content

// The book the flow-chart target binds its graphs to.
inline std::vector<std::pair<std::string, std::string>> seedBookSpreads() {
  // S1 holds b0 to b4, so the chart ranges b1 to b3, b0 to b4 and the reversed b4 to b0 find both
  // ends in it.
  return {
      {"S0", spreadXml({page("a0"),
                        page("a1").c(El("Activity").a("Path", "c.xml").a("ActivityType", "eAT_EOB")),
                        page("a2").c(El("MiniGame").a("Id", "2"))})},
      {"S1", spreadXml({page("b0"), page("b1"), page("b2"), page("b3"), page("b4")})},
  };
}

inline std::vector<Seed> spreadSeeds() {
  El full = page("Intro");
  // The calls edit full in place. Its Sequence has outer spaces and an empty middle entry, one
  // Indicator lacks a Type, a Hint sits among the Indicators, and the DynamicObjects event has no
  // Path.
  full.a("FlashScene", "scene_1").a("IntroAnim", "in").a("LandingAnim", "land").a("OutroAnim", "out")
      .a("Music", "tune").a("Ambient", "birds").a("EnableRTM", "false").a("CheatPage", "true")
      .a("LastStoryPage", "true")
      .c(El("Indicators")
             .c(El("Indicator").a("Type", "MNR").a("Sequence", " A;;B "))
             .c(El("Hint").a("Type", "FND"))
             .c(El("Indicator").a("Sequence", "no type")))
      .c(El("SceneEvents").c(El("Event").a("Name", "ev").a("Path", "Scripts\\ev.lua")))
      .c(El("SceneObjects").c(El("Event").a("Name", "obj").a("Path", "obj.lua")))
      .c(El("DynamicObjects").c(El("Event").a("Name", "dyn")))
      .c(El("MiniGame").a("Id", "3"));
  El hud = page("Quiz").c(El("Activity")
                              .a("Path", "Curricula/bc.xml").a("ActivityType", "eAT_BinaryChoice")
                              .a("LoggingId", "BC1").a("RandomAnswer", "false")
                              .a("FlashResource", "hud.flb").a("FlashScene", "hud").a("Script", "hud.lua"));
  // Same path as hud, so a cache keyed by path, like FakeCurricula, hands both pages one
  // curriculum.
  El again = page("Again").c(El("Activity").a("Path", "Curricula/bc.xml").a("ActivityType", "eAT_BinaryChoice"));
  El unknown = page("Unknown").c(El("Activity").a("Path", "u.xml").a("ActivityType", "eAT_Nothing"));
  // No ActivityType at all, unlike unknown, whose type is present but not one FakeCurricula knows.
  El broken = page("Broken").c(El("Activity").a("Path", "b.xml"));
  return {
      {"full_page.xml", spreadXml({full})},
      {"activities.xml", spreadXml({hud, again, unknown, broken})},
      {"siblings.xml", El("Spread")
                           .c(El("Pages")
                                  .c(El("Cover").a("Name", "before"))
                                  .c(page("one"))
                                  .c(El("Leaf").a("Name", "two")))
                           .document()},
      {"empty_pages.xml", El("Spread").c(El("Pages")).document()},
  };
}

inline std::vector<Seed> flowChartSeeds() {
  // node() takes its link by pointer so that null can mean no Link child; these give it addresses
  // to read from.
  static const int to1 = 1, to2 = 2, to3 = 3, to99 = 99;
  // unique() has already added the Link to 2, so the Link to 3 comes second in the same node.
  El twoLinks = unique(1, "S0", "a0", &to2);
  twoLinks.c(El("Link").a("Node", "3"));
  // chain runs 0, 1, 2, 3 and stops, as node 3 has no link; loop goes from 2 back to 1. In
  // odd_nodes the ids are out of order, one range is the single page b2, and node 5 names an
  // absent spread and links to 99, which no node has.
  return {
      {"chain.xml", flowChartXml({start(0, 1), unique(1, "S0", "a0", &to2).a("ThumbnailPath", "T\\a0.png"),
                                  range(2, "S1", "b1", "b3", &to3), unique(3, "S0", "a1", nullptr)})},
      {"loop.xml", flowChartXml({start(0, 1), unique(1, "S0", "a2", &to2), range(2, "S1", "b0", "b4", &to1)})},
      {"odd_nodes.xml", flowChartXml({start(0, 1), twoLinks, node("PathingNodeBogus", 8),
                                      range(2, "S1", "b2", "b2", nullptr), unique(4, "S1", "b4", nullptr),
                                      unique(5, "Nowhere", "x", &to99), range(3, "S1", "b4", "b0", &to1)})},
      {"one_node.xml", flowChartXml({start(0, 1), unique(1, "S1", "b0", nullptr)})},
  };
}

}  // namespace booktest
