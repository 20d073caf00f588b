// Letter strokes: loading ".task" files, sampling the curves and following a finger.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "DataBase/Letter.h"
#include "GEBase/Trace.h"
#include "support/TestSupport.h"

namespace {

using Points = Tracing::TracablePoints<TracingVector>;

const char* const kStraight =
    "{lines: [{radii: 30, segments: [{x0: 0, y0: 0, x1: 100, y1: 0, control_points_x: [33, 66], "
    "control_points_y: [0, 0]}]}]}";

// Two strokes; the first of two segments whose joint lies close to the last
// sample of the first segment.
const char* const kTwoStrokes =
    "{lines: ["
    "{radii: 30, segments: [{x0: 0, y0: 0, x1: 100, y1: 0, control_points_x: [33, 66], control_points_y: [0, 0]},"
    "                       {x0: 100, y0: 0, x1: 100, y1: 50, control_points_x: [100, 100], control_points_y: [20, 35]}]},"
    "{radii: 20.9, segments: [{x0: 0, y0: 50, x1: 0, y1: 90, control_points_x: [0, 0, 7], control_points_y: [60, 80]}]}"
    "]}";

Points row(int n, int spacing, int radius) {
  Points p;
  for (int i = 0; i < n; ++i) {
    p.m_points.push_back({(float)(i * spacing), 0.0f});
    p.m_visited.push_back(false);
  }
  p.m_radius = radius;
  return p;
}

}  // namespace

TEST(LetterStrokes, SamplesAboutOneRadiusApart) {
  Letter letter;
  ASSERT_TRUE(letter.loadFromText(kStraight));
  ASSERT_EQ(letter.m_strokes.size(), 1u);
  letter.initPoints();
  const auto& points = letter.m_strokes[0].m_points;
  ASSERT_EQ(points.size(), 4u);
  const float expected[] = {0.0f, 31.7f, 63.6f, 93.9f};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(points[i].x, expected[i], 0.05f) << i;
    EXPECT_EQ(points[i].y, 0.0f);
  }
  EXPECT_EQ(letter.m_strokes[0].m_visited, std::vector<bool>(4, false));
}

TEST(LetterStrokes, EverySegmentGivesItsStartPoint) {
  Letter letter;
  ASSERT_TRUE(letter.loadFromText(kTwoStrokes));
  ASSERT_EQ(letter.m_strokes.size(), 2u);
  EXPECT_EQ(letter.m_strokes[1].m_radius, 20);
  EXPECT_EQ(letter.m_strokes[0].m_segments.size(), 2u);
  EXPECT_EQ(letter.m_strokes[0].m_segments[1].m_control2.y, 35.0f);
  letter.initPoints();
  const auto& first = letter.m_strokes[0].m_points;
  ASSERT_GE(first.size(), 5u);
  EXPECT_NEAR(first[3].x, 93.9f, 0.05f);
  EXPECT_EQ(first[4].x, 100.0f);  // within 30 of the sample before it, kept all the same
  EXPECT_EQ(first[4].y, 0.0f);

  // Moving the letter and sampling again moves every point by the offset.
  std::vector<TracingVector> before = first;
  letter.resetPosition({10.0f, -5.0f});
  letter.initPoints();
  ASSERT_EQ(letter.m_strokes[0].m_points.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(letter.m_strokes[0].m_points[i].x, before[i].x + 10.0f, 1e-3f);
    EXPECT_NEAR(letter.m_strokes[0].m_points[i].y, before[i].y - 5.0f, 1e-3f);
  }

  // Guide points: every second point, the last one only for an odd count.
  letter.m_strokes[0].m_points.resize(5);
  letter.m_strokes[1].m_points.resize(4);
  letter.initGuidPoints();
  ASSERT_EQ(letter.m_strokes[0].m_guidePoints.size(), 3u);
  EXPECT_EQ(letter.m_strokes[0].m_guidePoints[2].x, letter.m_strokes[0].m_points[4].x);
  EXPECT_EQ(letter.m_strokes[1].m_guidePoints.size(), 2u);
}

TEST(LetterStrokes, HitTestIsOnTruncatedIntegers) {
  struct Case {
    float x, y;
    bool hit;
  } cases[] = {{131, 50, false}, {130, 50, true}, {122, 72, false}, {121, 71, true},
               {69.9f, 50, false}, {70.9f, 50, true}, {130.9f, 50.9f, true}, {-1e30f, 50, false}, {NAN, 50, false}};
  for (const Case& c : cases) {
    Points p = row(1, 0, 30);
    p.m_points[0] = {100.0f, 50.0f};
    EXPECT_EQ(p.verifyBegin({c.x, c.y}), c.hit) << c.x << "," << c.y;
  }
}

TEST(LetterStrokes, TracingFollowsTheCandidateOrder) {
  // Before the first hit the candidates are 1, 0, n-1, n-2, n-3.
  Points p = row(10, 100, 30);
  EXPECT_FALSE(p.verifyBegin({900, 0}));
  EXPECT_TRUE(p.verifyBegin({0, 0}));
  EXPECT_TRUE(p.tracing({800, 0}, 5));  // behind: on the stroke, nothing moves
  EXPECT_EQ(p.m_current, -1);
  EXPECT_EQ(p.m_visitedCount, 0);
  EXPECT_FALSE(p.tracing({600, 0}, 5));
  EXPECT_TRUE(p.tracing({900, 0}, 5));  // n-1 counts as ahead before the first hit
  EXPECT_EQ(p.m_current, 9);
  EXPECT_TRUE(p.m_visited[9]);
  EXPECT_TRUE(p.verifyBegin({900, 0}));
  EXPECT_FALSE(p.verifyBegin({0, 0}));

  // At most two points ahead; behind never moves back; a mark counts once.
  p.m_current = 3;
  EXPECT_FALSE(p.tracing({600, 0}, 5));
  EXPECT_TRUE(p.tracing({500, 0}, 5));
  EXPECT_EQ(p.m_current, 5);
  EXPECT_TRUE(p.tracing({400, 0}, 5));
  EXPECT_EQ(p.m_current, 5);
  EXPECT_TRUE(p.tracing({500, 0}, 5));
  EXPECT_EQ(p.m_visitedCount, 2);
  EXPECT_FALSE(p.tracing({500, 0}, -2));

  // Where several candidates are hit, the farthest ahead wins.
  Points dense = row(6, 10, 30);
  dense.m_current = 0;
  EXPECT_TRUE(dense.tracing({10, 0}, 5));
  EXPECT_EQ(dense.m_current, 2);
  EXPECT_EQ(dense.m_visitedCount, 1);

  Points none;
  EXPECT_FALSE(none.tracing({0, 0}, 5));
  EXPECT_FALSE(none.verifyBegin({0, 0}));
}

TEST(LetterStrokes, StrokeProgressAndClear) {
  Letter letter;
  ASSERT_TRUE(letter.loadFromText(kTwoStrokes));
  letter.goNextStroke();
  EXPECT_EQ(letter.m_currentStroke, 1);
  EXPECT_FALSE(letter.m_done);
  letter.goNextStroke();
  EXPECT_EQ(letter.m_currentStroke, 1);
  EXPECT_TRUE(letter.m_done);
  letter.clear();
  EXPECT_TRUE(letter.m_strokes.empty());
  EXPECT_EQ(letter.m_currentStroke, 0);
  EXPECT_FALSE(letter.m_done);
}

// Each refusal says what the loader's own words are, then the task and the
// reason; a file that does not parse first has its parse error reported.
TEST(LetterStrokes, DamagedFilesLeaveNoStrokesAndSayWhy) {
  const char* const kFailed = "Load task file failed, please check the file name!!\n";
  const char* const kNotArray = "Invalid dt_array_t value";
  const char* const kLacks = "letter task (text) refused: a stroke or segment lacks a value";
  struct Case {
    const char* text;
    std::vector<std::string> said;  // in this order
  } cases[] = {
      {"{lines: [{radii: 30, segments: [",  // does not parse
       {"Parsing error.\nError code: ", kFailed, "letter task (text) refused: error "}},
      {"{strokes: []}", {kNotArray, "letter task (text) refused: it holds no lines of strokes"}},
      {"{lines: [{segments: []}]}", {kLacks}},                          // no radius
      {"{lines: [{radii: 3, segments: [{x0: 0, y0: 0, x1: 1}]}]}", {kLacks}},  // a segment lacks a value
      {"{lines: [{radii: 3, segments: [{x0: 0, y0: 0, x1: 1, y1: 1, control_points_x: [1], "
       "control_points_y: [1, 2]}]}]}",
       {kLacks}},  // one control point
      {"{lines: [{radii: [3], segments: []}]}", {kLacks}},  // a radius that is no number
      {"[1, 2]", {kNotArray, "letter task (text) refused: it holds no lines of strokes"}},
  };
  const unsigned level = getTraceLevel();
  setTraceLevel(0xFFFFFFFFu);
  for (const Case& c : cases) {
    Letter letter;
    ASSERT_TRUE(letter.loadFromText(kStraight));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(letter.loadFromText(c.text)) << c.text;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(letter.m_strokes.empty()) << c.text;
    std::size_t at = 0;
    for (const std::string& line : c.said) {
      at = said.find(line, at);
      ASSERT_NE(at, std::string::npos) << c.text << ": " << line << "\n" << said;
    }
    if (c.said.size() < 2) {
      EXPECT_EQ(said.find(kFailed), std::string::npos) << said;  // only the file's own refusal
    }
  }
  setTraceLevel(level);
  Letter empty;
  EXPECT_TRUE(empty.loadFromText("{lines: []}"));
  EXPECT_TRUE(empty.m_strokes.empty());
}

TEST(LetterStrokes, LettersFindTheirFilesByName) {
  sbtest::TempDir dir;
  ASSERT_EQ(::mkdir((dir.path() + "tasks").c_str(), 0755), 0);
  for (const char* name : {"tasks/upper_B.task", "tasks/lower_b.task", "tasks/7.task"})
    ASSERT_TRUE(sbtest::writeFile(dir.file(name), kStraight));
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  for (char c : {'B', 'b', '7'}) {
    Letter letter;
    letter.m_char = c;
    EXPECT_TRUE(letter.load()) << c;
    EXPECT_EQ(letter.m_strokes.size(), 1u) << c;
  }
  Letter other;
  ASSERT_TRUE(other.loadFromText(kStraight));
  for (char c : {'\0', '#', 'C'}) {
    other.m_char = c;
    EXPECT_FALSE(other.load()) << (int)c;
  }
  // Unknown characters leave the strokes alone; a missing file clears them.
  other.m_char = '#';
  EXPECT_FALSE(other.load());
  EXPECT_TRUE(other.m_strokes.empty());
  ASSERT_EQ(::chdir(cwd), 0);
}
