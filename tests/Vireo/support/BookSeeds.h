#pragma once
// Seeds of the book-structure fuzz target, written by the engine tests'
// book writer; Vireo_engine_tests keeps the committed corpus in step.
#include "support/BookFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace enginetest {

using Seed = std::pair<std::string, std::string>;

inline std::vector<Seed> bookStructureSeeds() {
  return {
      {"book.xml", bookXml({reference("eRT_FlowChart", "path\\flow.xml"), reference("Other", "x.xml"),
                            reference("eRT_FlowChart", "")},
                           {spread("First", "spreads\\s0.xml").a("Index", "1"), spread("Second", "s1.xml")})},
      {"trailing_element.xml", bookXml({}, {spread("Only", "s.xml"), El("Extra").a("Name", "x")})},
      {"no_spreads.xml", bookXml({reference("eRT_FlowChart", "flow.xml")}, {})},
      {"other_root.xml", El("Library").c(spread("A", "a.xml")).document()},
  };
}

}  // namespace enginetest
