// The frame figures bookcallgrind reads from a dump written a file a thread:
// a frame is what the thread that ran it did, whatever a worker did beside it.
#include "CallgrindDump.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const bookbench::DumpQuery kQuery{"libstorybook.so",
                                  {"libGL", "libdeviceplatform"},
                                  {"glDrawArrays"},
                                  {"EgApp::Update()"},
                                  {"SpreadPage::Activate()"}};

// The frame's thread: 900 instructions in EgApp::Update, 300 of them in two
// draw calls into the GL driver; the page activated once.
const char kFrameThread[] =
    "positions: line\nevents: Ir\nsummary: 1000\n"
    "ob=/x/libstorybook.so\nfn=main\n1 10\n"
    "cfn=EgApp::Update()\ncalls=1 0\n1 900\n"
    "fn=EgApp::Update()\n1 100\n"
    "cob=/x/libGL.so.1\ncfn=glDrawArrays\ncalls=2 0\n1 300\n"
    "cfn=SpreadPage::Activate()\ncalls=1 0\n1 500\n";

// A loading worker beside it: 4,000 instructions in the host (a sound font's
// load), and one draw call of its own to show the sums.
const char kWorkerThread[] =
    "positions: line\nevents: Ir\nsummary: 5000\n"
    "ob=/x/libstorybook.so\nfn=LoadSpread(void*)\n1 50\n"
    "cob=/x/libdeviceplatform.so\ncfn=host::prepareSongs()\ncalls=1 0\n1 4000\n"
    "cob=/x/libGL.so.1\ncfn=glDrawArrays\ncalls=1 0\n1 20\n";

TEST(CallgrindDump, AFrameLosesOnlyItsOwnThreadsCallsIntoTheHostAndTheDriver) {
  sbtest::TempDir dir;
  ASSERT_TRUE(sbtest::writeFile(dir.file("cg.out.6-01"), kFrameThread));
  ASSERT_TRUE(sbtest::writeFile(dir.file("cg.out.6-03"), kWorkerThread));

  const bookbench::DumpFigures alone =
      bookbench::readThreadDumps({dir.file("cg.out.6-01")}, kQuery);
  EXPECT_EQ(alone.engine(), 600u);

  const bookbench::DumpFigures both = bookbench::readThreadDumps(
      {dir.file("cg.out.6-01"), dir.file("cg.out.6-03")}, kQuery);
  EXPECT_TRUE(both.read);
  EXPECT_EQ(both.engine(), 600u)
      << "the worker's calls into the host were taken off the frame";
  EXPECT_EQ(both.total, 6000u);
  EXPECT_EQ(both.objectSelf, 10u + 100u + 50u);
  EXPECT_EQ(both.prefixCalls, 3u);
  ASSERT_EQ(both.markerCalls.size(), 1u);
  EXPECT_EQ(both.markerCalls[0], 1u);
  EXPECT_FALSE(bookbench::readThreadDumps({dir.file("missing")}, kQuery).read);
}

} // namespace
