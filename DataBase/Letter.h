#pragma once
// Letter-tracing stroke data: a letter is a list of strokes, each a chain of
// cubic Bezier segments with a hit radius, read from a ".task" data-tree
// file. Strokes are sampled into points about one radius apart; a touch is on
// the stroke when it lies near the point reached so far or a little ahead.
#include <cmath>
#include <vector>

#include "GEBase/Math/tMath.h"
#include "data_tree/datatree.h"

namespace Tracing {

template <class V>
class TLBezier {
public:
  virtual ~TLBezier() = default;

  V m_start{};
  V m_end{};
  V m_control1{};
  V m_control2{};
};

template <class V>
class TracablePoints {
public:
  virtual ~TracablePoints() = default;

  // True when the position hits the point reached so far (or the first point
  // before any hit). Changes nothing.
  virtual bool verifyBegin(const V& position) {
    const int n = (int)m_points.size();
    const int index = m_current == -1 ? 0 : m_current;
    if (index < 0 || index >= n) return false;
    return hits(position, m_points[index]);
  }

  // Tries the points from window/2 ahead of the point reached so far down to
  // window/2 behind it; the first one hit decides. A hit at or ahead of the
  // current point marks it and makes it current; a hit behind changes nothing.
  // False when no candidate is hit.
  virtual bool tracing(const V& position, int window) {
    const int h = window / 2;
    const int n = (int)m_points.size();
    if (h < 0 || n == 0) return false;
    for (int k = h; k >= -h; --k) {
      // The index wraps around the point list as an unsigned 32-bit remainder.
      const unsigned index = ((unsigned)m_current + (unsigned)k + (unsigned)n) % (unsigned)n;
      if (!hits(position, m_points[index])) continue;
      if (k >= 0) {
        if (!m_visited[index]) {
          m_visited[index] = true;
          ++m_visitedCount;
        }
        m_current = (int)index;
      }
      return true;
    }
    return false;
  }

  std::vector<V> m_points;
  std::vector<bool> m_visited;
  int m_current = -1;
  int m_visitedCount = 0;
  int m_radius = 30;

protected:
  // Integer test after truncating both points: inside the square and the
  // circle of the radius.
  bool hits(const V& position, const V& p) const {
    const long long dx = (long long)truncate(position.x) - (long long)truncate(p.x);
    const long long dy = (long long)truncate(position.y) - (long long)truncate(p.y);
    const long long r = m_radius;
    return -r <= dx && dx <= r && -r <= dy && dy <= r && dx * dx + dy * dy <= r * r;
  }
  // Toward zero, held inside the int range (authored points may be anything).
  static int truncate(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return (int)v;
  }
};

template <class V>
class TStroke : public TracablePoints<V> {
public:
  ~TStroke() override = default;

  // Samples the segments into points about `spacing` apart along the curve;
  // every segment contributes its start point. The marks are cleared.
  void InitPointsSym(float spacing) {
    this->m_points.clear();
    this->m_visited.clear();
    for (const TLBezier<V>& s : m_segments) {
      addPoint(s.m_start);
      V previous = s.m_start;
      float run = 0.0f;
      float t = 0.0f;
      for (int step = 0; step < 50; ++step) {
        t += 0.02f;
        const float u = 1.0f - t;
        const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
        V point{};
        point.x = a * s.m_start.x + b * s.m_control1.x + c * s.m_control2.x + d * s.m_end.x;
        point.y = a * s.m_start.y + b * s.m_control1.y + c * s.m_control2.y + d * s.m_end.y;
        const float dx = point.x - previous.x, dy = point.y - previous.y;
        run += std::sqrt(dx * dx + dy * dy);
        if (run >= spacing) {
          addPoint(point);
          run = 0.0f;
        }
        previous = point;
      }
    }
  }

  std::vector<V> m_guidePoints;
  std::vector<TLBezier<V>> m_segments;

private:
  void addPoint(const V& p) {
    this->m_points.push_back(p);
    this->m_visited.push_back(false);
  }
};

}  // namespace Tracing

using TracingVector = tMath::tVector<float, 2>;

class Letter {
public:
  // Replaces the strokes with those of the ".task" file at path.
  bool load(const char* path);
  // The same for the file named after m_char: "tasks/upper_B.task",
  // "tasks/lower_b.task", "tasks/7.task".
  bool load();
  // The same from the text of a ".task" file already in memory.
  bool loadFromText(const char* text);
  void clear();
  void resetPosition(const TracingVector& offset);
  void initPoints();
  void initGuidPoints();
  void goNextStroke();

  std::vector<Tracing::TStroke<TracingVector>> m_strokes;
  char m_char = 0;
  int m_currentStroke = 0;
  bool m_done = false;
};

// The scope of one file load: owns the data-tree document and releases it.
class LetterData {
public:
  LetterData();
  ~LetterData();
  LetterData(const LetterData&) = delete;
  LetterData& operator=(const LetterData&) = delete;

  static void _on_parse_error(uint32_t code, const char* message, const char* text, uint32_t row, uint32_t col);

  dt_datatree_d* m_document = nullptr;
};
