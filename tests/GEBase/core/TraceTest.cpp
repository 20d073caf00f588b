/*
 * Checks where a trace line goes, how it is formatted and when it may stop the program. Level,
 * category and error function are process-wide settings, so the fixture opens them fully around
 * each test. A requested break passes through the level and then, if asked for, the error
 * function; trace() returns false when that function cancels it, and true when the line is merely
 * written or silenced.
 */
#include "GEBase/Trace.h"
#include "deviceplatform/HostSession.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct TraceState : testing::Test {
  void SetUp() override {
    setTraceLevel(0xFFFFFFFFu);
    setTraceCategory(0xFFFFFFFFu);
    registerErrorFunc(nullptr);
  }
  // Resets again afterwards, so that a closed level or a registered function does not leak into
  // other tests.
  void TearDown() override { SetUp(); }
};

TEST_F(TraceState, LineHasFilePrefixAndLineFeed) {
  CaptureStdout();
  EXPECT_TRUE(trace("Render2D", 42, false, false, false, "value %d", 7));
  EXPECT_EQ(GetCapturedStdout(), "Render2D(42): value 7\n");
}

TEST_F(TraceState, NullFileGivesTheMessageAlone) {
  CaptureStdout();
  trace(nullptr, 1, false, false, false, "bare %s", "text");
  // Without a file there is neither a prefix nor an added line feed.
  EXPECT_EQ(GetCapturedStdout(), "bare text");
}

TEST_F(TraceState, SilentWhenLevelOrCategoryIsZeroEvenWithBreak) {
  for (int which = 0; which < 2; ++which) {
    // Undoes the previous round, so that just one of the two settings is zero at a time.
    SetUp();
    if (which == 0) setTraceLevel(0);
    else setTraceCategory(0);
    CaptureStdout();
    EXPECT_TRUE(trace("X", 1, true, true, false, "never"));
    EXPECT_EQ(GetCapturedStdout(), "");
  }
}

TEST_F(TraceState, TraceInCategoryUsesItsOwnCategoryAndLeavesTheSettingAlone) {
  setTraceCategory(0);
  CaptureStdout();
  // The category passed in decides here, in both directions, but a level of 0 still silences the
  // call.
  EXPECT_TRUE(traceInCategory(0xFFFFFFFFu, "Loader", 9, false, false, false, "took %.1f s", 0.5));
  trace("Loader", 10, false, false, false, "silent");
  traceInCategory(0, "Loader", 11, false, false, false, "silent too");
  EXPECT_EQ(GetCapturedStdout(), "Loader(9): took 0.5 s\n");
  EXPECT_EQ(getTraceCategory(), 0u);
  setTraceLevel(0);
  CaptureStdout();
  traceInCategory(0xFFFFFFFFu, "Loader", 12, false, false, false, "level 0");
  EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(TraceState, LongMessageIsCutAt1023Characters) {
  std::string longText(2000, 'm');
  CaptureStdout();
  trace("F", 3, false, false, false, "%s", longText.c_str());
  // The limit counts the message alone: 1023 of the 2000 characters stay, and prefix and line feed
  // come on top.
  EXPECT_EQ(GetCapturedStdout(), "F(3): " + std::string(1023, 'm') + "\n");
}

TEST_F(TraceState, FormattedPercentSignsAreNotInterpretedAgain) {
  CaptureStdout();
  // A second formatting pass would take %d and %s as requests for arguments that were not given.
  trace("F", 4, false, false, false, "%s", "100%d %s");
  EXPECT_EQ(GetCapturedStdout(), "F(4): 100%d %s\n");
}

TEST_F(TraceState, DebugChannelGetsTheLineWhateverConsoleBitSays) {
  std::string seen;
  unsigned module = 0;
  host::Session::get().setDebugSink([&](unsigned m, int, const std::string& t) {
    module = m;
    seen += t;
  });
  setTraceLevel(4);
  CaptureStdout();
  trace("Dbg", 9, false, false, true, "to channel");
  trace("Dbg", 10, false, false, false, "console only");
  EXPECT_EQ(GetCapturedStdout(), "");  // bit 0 clear: no console line
  // The sink refers to this test's locals, so it is removed before they go.
  host::Session::get().setDebugSink(nullptr);
  EXPECT_EQ(seen, "Dbg(9): to channel\n");
  EXPECT_EQ(module, 257u);
}

TEST_F(TraceState, BreakNeedsLevelBitTwo) {
  setTraceLevel(1);
  CaptureStdout();
  EXPECT_TRUE(trace("B", 1, true, true, false, "no break"));
  GetCapturedStdout();
}

// Compares the whole line, which shows that the function receives prefix and line feed too; true
// means cancel.
bool cancelBreak(const char* line) { return std::string(line) == "B(2): stop?\n"; }
bool allowBreak(const char*) { return false; }

TEST_F(TraceState, ErrorFunctionMayCancelABreak) {
  registerErrorFunc(cancelBreak);
  CaptureStdout();
  EXPECT_FALSE(trace("B", 2, true, true, false, "stop?"));
  GetCapturedStdout();
}

TEST_F(TraceState, ErrorFunctionIsAskedOnlyWhenUseErrorFuncIsSet) {
  registerErrorFunc(cancelBreak);
  // The registered function would cancel this very line, so the death proves it was not consulted.
  EXPECT_DEATH(trace("B", 2, true, false, false, "stop?"), "");
}

TEST_F(TraceState, UncancelledBreakStopsTheProgram) {
  registerErrorFunc(allowBreak);
  EXPECT_DEATH(trace("B", 5, true, true, false, "fatal"), "");
  EXPECT_EXIT({ breakPoint(); }, testing::KilledBySignal(SIGABRT), "");
}

TEST_F(TraceState, OverlongPrefixFailsTheAssertion) {
  // Unlike a long message, a prefix over the 1024 limit is not cut but asserted on.
  std::string path(1100, 'p');
  EXPECT_DEATH(trace(path.c_str(), 1, false, false, false, "x"), "l1 < 1024");
}

TEST_F(TraceState, NestedGuardsRestoreInReverseOrderAlsoOnException) {
  setTraceCategory(11);
  {
    TraceCategoryGuard outer(4);
    EXPECT_EQ(getTraceCategory(), 4u);
    try {
      TraceCategoryGuard inner(0xFFFFFFFFu);
      EXPECT_EQ(getTraceCategory(), 0xFFFFFFFFu);
      throw std::runtime_error("leave");
    } catch (const std::exception&) {
    }
    // Unwinding ran the inner guard's destructor, which must bring back the outer guard's 4 and
    // not the original 11.
    EXPECT_EQ(getTraceCategory(), 4u);
  }
  EXPECT_EQ(getTraceCategory(), 11u);
  // The mask is separate from the category: it still has all its bits while the category is 11.
  EXPECT_EQ(getTraceCategoryMask(), 0xFFFFFFFFu);
}

}  // namespace
