// The runner's command line and input script: every number is range-checked
// before the runner converts it, and a refusal says what was wrong.
#include "InputScript.h"
#include "Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the runner's option parser, frame-time patterns and input scripts by handing them text
// and comparing the parsed values or the wording of the refusal. The option tests go through this
// helper, which puts a program name and the required --library and --title before a case's own
// arguments, so that a refusal comes from the case itself. The argv pointers borrow from the
// strings in args, so they are taken only after the insert, which may move those strings, and they
// hold for the length of the call. Values accepted in one test and refused one step further in
// another together fix each bound.
runner::ParseResult parse(std::vector<std::string> args, runner::Options& o, std::string& error) {
  args.insert(args.begin(), {"sbrunner", "--library", "t.so", "--title", "t"});
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return runner::parseOptions(int(argv.size()), argv.data(), o, error);
}

TEST(RunnerOptions, NumbersInRangeAreTaken) {
  runner::Options o;
  std::string error;
  ASSERT_EQ(runner::ParseResult::Run,
            parse({"--frames", "1000000000", "--seconds", "2.5", "--player", "0", "--screenshot-frames", "0,7,0x10"}, o,
                  error))
      << error;
  // 1000000000 is the largest frame count taken: the next test has 1000000001 refused.
  EXPECT_EQ(o.frames, 1000000000L);
  EXPECT_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.player, 0);
  // The list takes hexadecimal too, so 0x10 comes out as 16.
  EXPECT_EQ(o.shotFrames, (std::set<long>{0, 7, 16}));
  EXPECT_EQ(o.scriptTimeBound, 0);  // not given: the host session's own
  // The same Options is parsed into again. Seconds may have an exponent (1e3 is 1000), and the
  // player number reaches 2147483647, the top of a 32-bit int; 2147483648 is refused below.
  ASSERT_EQ(runner::ParseResult::Run, parse({"--seconds", "1e3", "--player", "2147483647", "--microphone-tone", "8000",
                                             "--script-time-bound", "600000"},
                                            o, error));
  EXPECT_EQ(o.seconds, 1000.0);
  EXPECT_EQ(o.player, 2147483647);
  EXPECT_EQ(o.microphoneTone, 8000);
  EXPECT_EQ(o.scriptTimeBound, 600000);
  // The low end of the time bound. With the 600000 above, it pins the range to 1 through 600000,
  // as 0 and 600001 are refused below.
  ASSERT_EQ(runner::ParseResult::Run, parse({"--script-time-bound", "1"}, o, error));
  EXPECT_EQ(o.scriptTimeBound, 1);
  // No parse into this Options has given the flag so far, so it must still be off; the next parse
  // then shows that the option alone turns it on.
  EXPECT_FALSE(o.libraryThroughFile);
  ASSERT_EQ(runner::ParseResult::Run, parse({"--library-through-file"}, o, error));
  EXPECT_TRUE(o.libraryThroughFile);
}

TEST(RunnerOptions, OutOfRangeOrMalformedNumbersAreRefusedWithTheirOption) {
  struct Case {
    const char* option;
    const char* value;
  } cases[] = {
      {"--frames", "1e10"},   {"--frames", "-1"},         {"--frames", "1000000001"},
      {"--frames", "nan"},    {"--frames", "2.5"},        {"--frames", "99999999999999999999999"},
      {"--frames", ""},       {"--frames", "+5"},         {"--frames", " 5"},
      {"--seconds", "nan"},   {"--seconds", "inf"},       {"--seconds", "-0.5"},
      {"--seconds", "1e300"}, {"--seconds", "2s"},        {"--player", "-1"},
      {"--player", "1e10"},   {"--player", "2147483648"}, {"--player", "nan"},
      {"--screenshot-frames", "5,-1"}, {"--screenshot-frames", "5,1e10"}, {"--screenshot-frames", "5,,6"},
      {"--microphone-tone", "0"}, {"--microphone-tone", "8001"}, {"--microphone-tone", "440.5"},
      {"--script-time-bound", "0"}, {"--script-time-bound", "600001"}, {"--script-time-bound", "2.5"},
  };
  for (const Case& c : cases) {
    // Options and error are new for each row, so a message left by an earlier row cannot satisfy
    // the checks of this one.
    runner::Options o;
    std::string error;
    EXPECT_EQ(runner::ParseResult::Usage, parse({c.option, c.value}, o, error)) << c.option << " " << c.value;
    EXPECT_NE(error.find(c.option), std::string::npos) << error;
    // The refusal has to quote the value as it was given, from its start: for "5,-1" it must hold
    // '5,-1 and not merely the bad item -1.
    EXPECT_NE(error.find(std::string("'") + c.value), std::string::npos) << error;
  }
}

TEST(RunnerOptions, MissingValuesRequiredOptionsAndHelp) {
  runner::Options o;
  std::string error;
  // The helper puts the required options first, so --frames is the last argument and nothing
  // follows it to be its value.
  EXPECT_EQ(runner::ParseResult::Usage, parse({"--frames"}, o, error));
  EXPECT_EQ(error, "--frames needs a value");
  EXPECT_EQ(runner::ParseResult::Usage, parse({"--wobble"}, o, error));
  EXPECT_EQ(error, "unknown option --wobble");
  EXPECT_EQ(runner::ParseResult::Help, parse({"--help"}, o, error));
  // Goes round the helper, which would add the very options whose absence is tested here.
  const char* bare[] = {"sbrunner", "--headless"};
  EXPECT_EQ(runner::ParseResult::Usage, runner::parseOptions(2, bare, o, error));
  EXPECT_EQ(error, "--library and --title are required");
}

TEST(RunnerOptions, FrameTimePatternsRepeatTheirTimesAndRefuseBadWords) {
  std::vector<std::uint32_t> us;
  std::string error;
  // Times are in milliseconds and come out in microseconds: 16.7x2 gives 16700 twice. A comma, a
  // space or a new line parts them, and a # comment ends with its line.
  ASSERT_TRUE(runner::parseFrameTimes("16.7x2, 250\n# a long one\n33.3 0.1x1", us, error)) << error;
  EXPECT_EQ(us, (std::vector<std::uint32_t>{16700, 16700, 250000, 33300, 100}));
  // The repeat count is bounded, and so is the whole pattern: 16x1000001 fails by itself, while
  // 1000x1000000,1 has a count one lower but comes to 1000001 times with the one after it.
  for (const char* bad : {"", "# nothing", "0", "0.05", "10001", "nan", "16x0", "16x1000001", "16x2.5", "x3", "16ms",
                          "16,,x2", "-5", "1000x1000000,1"}) {
    EXPECT_FALSE(runner::parseFrameTimes(bad, us, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // The option checks a pattern given in place; a file is read by the runner.
  runner::Options o;
  // Here the message quotes only the word that failed, abc, since the 16 before it is good.
  EXPECT_EQ(runner::ParseResult::Usage, parse({"--frame-times", "16,abc"}, o, error));
  EXPECT_NE(error.find("--frame-times: a frame time is milliseconds"), std::string::npos) << error;
  EXPECT_NE(error.find("'abc'"), std::string::npos) << error;
  ASSERT_EQ(runner::ParseResult::Run, parse({"--frame-times", "@times.txt"}, o, error)) << error;
  // The @ stays in the stored value, which tells a file's name from a pattern given in place.
  EXPECT_EQ(o.frameTimes, "@times.txt");
}

TEST(RunnerOptions, AFrameTimeFileIsReadNoFurtherThanItsBound) {
  std::string text, error;
  // A file that never ends (or a huge one) is refused once past the bound.
  EXPECT_FALSE(runner::readFrameTimeFile("/dev/zero", text, error));
  EXPECT_NE(error.find("larger than " + std::to_string(runner::kMaxFrameTimeFileBytes) + " bytes"), std::string::npos)
      << error;
  // What was read before the bound was passed is not handed back.
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(runner::readFrameTimeFile("/nonexistent/times.txt", text, error));
  EXPECT_NE(error.find("frame-time file not found: /nonexistent/times.txt"), std::string::npos) << error;
  // An empty file is read successfully; it is parseFrameTimes that refuses a text without times.
  ASSERT_TRUE(runner::readFrameTimeFile("/dev/null", text, error)) << error;
  EXPECT_TRUE(text.empty());
}

TEST(RunnerInputScript, EventsAreReadSortedByFrame) {
  std::vector<runner::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(runner::parseInputScript("# a comment\n9 tilt -5 0 2147483647\n3 touch-down 479 271  # corner\n"
                                       "3 buttons 0xFFFFFFFF\n0 exit\n",
                                       events, error))
      << error;
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].command, "exit");
  // Two events share frame 3 and keep the order of their lines: touch-down, then buttons.
  EXPECT_EQ(events[1].args, (std::vector<long>{479, 271}));
  // The buttons take a full unsigned 32-bit value, 4294967295, which needs a long wider than 32
  // bits; tilt stops at 2147483647.
  EXPECT_EQ(events[2].args, (std::vector<long>{0xFFFFFFFFL}));
  EXPECT_EQ(events[3].args, (std::vector<long>{-5, 0, 2147483647}));
}

TEST(RunnerInputScript, EventsTimedInSecondsComeAfterThoseAtFramesSortedByTime) {
  std::vector<runner::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(runner::parseInputScript("2.5s touch-up 1 2\n40 exit\n0.75s touch-down 1 2\n2.5s buttons 1\n3 buttons 0\n",
                                       events, error))
      << error;
  std::vector<std::string> order;
  for (const runner::ScriptEvent& e : events) order.push_back(e.command + "@" + std::to_string(e.seconds));
  // Seconds of -1 mark an event placed by frame. Frames 3 and 40 come first in their order, then
  // 0.75 s, and the two events at 2.5 s stay as the script has them.
  EXPECT_EQ(order, (std::vector<std::string>{"buttons@-1.000000", "exit@-1.000000", "touch-down@0.750000",
                                             "touch-up@2.500000", "buttons@2.500000"}));
}

// A number with an s after it is read as a time, so "nans" is a bad time, while a lone "s" is
// reported as a bad frame number. Arguments are counted from 1 in the messages, and 480 is one
// past the largest first touch number.
TEST(RunnerInputScript, NumbersOutsideTheirFieldAreRefusedWithTheLine) {
  struct Case {
    const char* script;
    const char* says;
  } cases[] = {
      {"1e10 exit\n", "line 1: bad frame number '1e10'"},
      {"-3 exit\n", "bad frame number '-3'"},
      {"1000000001 exit\n", "bad frame number"},
      {"1 exit\n-1s exit\n", "line 2: bad time '-1s'"},
      {"nans exit\n", "bad time 'nans'"},
      {"1e300s exit\n", "bad time"},
      {"s exit\n", "bad frame number 's'"},
      {"1 exit\n2 touch-down 480 10\n", "line 2: touch-down number 1 must be a whole number from 0 to 479, not '480'"},
      {"2 touch-up 5 -1\n", "touch-up number 2"},
      {"2 touch-move 5 nan\n", "not 'nan'"},
      {"2 buttons 0x100000000\n", "buttons number 1"},
      {"2 buttons -1\n", "buttons number 1"},
      {"2 tilt 0 0 2147483648\n", "tilt number 3"},
      {"2 orientation 1e10\n", "orientation number 1"},
      {"2 touch-down 5\n", "touch-down takes 2 numbers"},
      {"2 exit 5\n", "exit takes 0 numbers"},
      {"2 memory 5\n", "memory takes 0 numbers"},
      {"2 wiggle\n", "unknown command 'wiggle'"},
  };
  for (const Case& c : cases) {
    std::vector<runner::ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(runner::parseInputScript(c.script, events, error)) << c.script;
    // The expected text is looked for anywhere in the message, so a row may give only the part it
    // is about.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.script << " -> " << error;
  }
}

}  // namespace
