/*
 * Turns the text of a letter task into strokes, then places, samples and steps through them. Both
 * load routes, from a file and from memory, meet in loadWith, which empties the letter, parses the
 * text into a short-lived data-tree document and has readStrokes copy the numbers out. A document
 * that cannot be read in full leaves a letter without strokes. After a load the order matters:
 * resetPosition moves the curves, initPoints samples them, and initGuidPoints thins the samples.
 */
#include "DataBase/Letter.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "DataBase/DataTreeText.h"
#include "GEBase/ContentPath.h"
#include "GEBase/Trace.h"
#include "data_tree/dt_wrappers.h"

namespace {

// A letter task is a few strokes: a file beyond this is not one.
constexpr std::size_t kMaxTaskBytes = 1u << 20;


// A number member as a double; false when it is missing or not a number.
bool number(dt_datatree_d* d, dt_object_d* o, const char* key, double& out) {
  dt_value_d* v = dbtree::member(d, o, key);
  return v && dt_value_data_as(&out, v, DT_DOUBLE) == DT_OK;
}

// Item `index` of a number array member.
bool arrayNumber(dt_datatree_d* d, dt_object_d* o, const char* key, uint32_t index, double& out) {
  dt_array_d* a = dbtree::asArray(dbtree::member(d, o, key));
  dt_value_d* v = nullptr;
  return a && dt_array_elem_at(d, a, index, &v) == DT_OK && v && dt_value_data_as(&out, v, DT_DOUBLE) == DT_OK;
}

// Casting a double outside the int range is undefined in C++, so NaN becomes 0 and the ends are
// held before the cast. Inside the range the fraction is dropped: 30.9 gives 30, -2.7 gives -2.
int toInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= (double)std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v <= (double)std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return (int)v;
}

// All eight numbers are read into locals first, so s is written in full or left as it was. Control
// point items past the first two are ignored.
bool readSegment(dt_datatree_d* d, dt_value_d* value, Tracing::TLBezier<TracingVector>& s) {
  dt_object_d* o = dbtree::asObject(value);
  double x0, y0, x1, y1, c1x, c1y, c2x, c2y;
  if (!o || !number(d, o, "x0", x0) || !number(d, o, "y0", y0) || !number(d, o, "x1", x1) ||
      !number(d, o, "y1", y1) || !arrayNumber(d, o, "control_points_x", 0, c1x) ||
      !arrayNumber(d, o, "control_points_y", 0, c1y) || !arrayNumber(d, o, "control_points_x", 1, c2x) ||
      !arrayNumber(d, o, "control_points_y", 1, c2y))
    return false;
  s.m_start = {(float)x0, (float)y0};
  s.m_end = {(float)x1, (float)y1};
  s.m_control1 = {(float)c1x, (float)c1y};
  s.m_control2 = {(float)c2x, (float)c2y};
  return true;
}

// One element of the query result: {RAD: radius, SEG: [segments]}.
bool readStroke(dt_datatree_d* d, dt_value_d* value, Tracing::TStroke<TracingVector>& stroke) {
  dt_object_d* o = dbtree::asObject(value);
  double radius;
  dt_array_d* segments = o ? dbtree::asArray(dbtree::member(d, o, "SEG")) : nullptr;
  if (!segments || !number(d, o, "RAD", radius)) return false;
  stroke.m_radius = toInt(radius);
  uint32_t count = 0;
  if (dt_array_elem_count(d, segments, &count) != DT_OK) return false;
  // An empty SEG array passes and gives a stroke without segments.
  for (uint32_t i = 0; i < count; ++i) {
    dt_value_d* v = nullptr;
    Tracing::TLBezier<TracingVector> s;
    if (dt_array_elem_at(d, segments, i, &v) != DT_OK || !readSegment(d, v, s)) return false;
    stroke.m_segments.push_back(s);
  }
  return true;
}

// Reads the strokes of a loaded document into the letter; a line or segment
// that lacks a value refuses the whole file.
bool readStrokes(Letter& letter, dt_datatree_d* d, const char* name) {
  dt_value_d* lines = nullptr;
  dt::Command query("from .lines select RAD =  .radii ,SEG = .segments");
  const int status = query.query(dt_root_value(d), lines);
  dt_array_d* array = (status == DTQ_NEW_VALUE || status == DTQ_REFERENCE) ? dbtree::asArray(lines) : nullptr;
  bool ok = array != nullptr;
  if (!ok) {
    GE_TRACE(__FILE__, "Invalid dt_array_t value");
    GE_TRACE(__FILE__, "letter task %s refused: it holds no lines of strokes", name);
  } else {
    // The query leaves out lines that lack a member; such a file is refused
    // rather than traced with strokes missing.
    uint32_t count = 0, authored = 0;
    dt_array_d* authoredLines = dbtree::asArray(dbtree::member(d, dbtree::asObject(dt_root_value(d)), "lines"));
    // With five authored lines of which one has no radii, the query yields four, and 4 against 5
    // refuses the file.
    ok = dt_array_elem_count(DT_NO_DATATREE, array, &count) == DT_OK && authoredLines &&
         dt_array_elem_count(d, authoredLines, &authored) == DT_OK && authored == count;
    for (uint32_t i = 0; ok && i < count; ++i) {
      dt_value_d* v = nullptr;
      Tracing::TStroke<TracingVector> stroke;
      ok = dt_array_elem_at(DT_NO_DATATREE, array, i, &v) == DT_OK && readStroke(DT_NO_DATATREE, v, stroke);
      if (ok) letter.m_strokes.push_back(stroke);
    }
    if (!ok) GE_TRACE(__FILE__, "letter task %s refused: a stroke or segment lacks a value", name);
  }
  // A new value belongs to this function and is destroyed once the strokes hold copies of its
  // numbers; a reference is left alone.
  if (status == DTQ_NEW_VALUE && lines) dt_destroy_value(DT_NO_DATATREE, lines);
  if (!ok) {
    // Strokes read before the failing one are already in the letter and must go too.
    letter.clear();
    return false;
  }
  letter.m_strokes.shrink_to_fit();
  return true;
}

}  // namespace

LetterData::LetterData() { dt_create_datatree(&m_document, _on_parse_error); }

LetterData::~LetterData() {
  if (!m_document) return;
  dt_unload_datatree(m_document);
  dt_destroy_datatree(m_document);
}

void LetterData::_on_parse_error(uint32_t code, const char* message, const char* text, uint32_t row,
                                 uint32_t col) {
  dt::_on_parse_error(code, message, text, row, col);
}

namespace {
// One file load: a fresh document, filled by `fill`, read into the letter and
// released before returning.
// `name` names the task in the traces: its file, or "(text)".
template <class Fill>
bool loadWith(Letter& letter, const char* name, Fill fill) {
  // Comes before anything that can fail, so a load refused from here on leaves no strokes of the
  // previous letter.
  letter.clear();
  LetterData data;
  // Has to be alive before fill parses, since the refusal trace quotes the error it caught; its
  // text is empty when no parse error was kept.
  dt::ParseErrorCapture error;
  if (!data.m_document || fill(data.m_document) != DT_OK) {
    GE_TRACE(__FILE__, "Load task file failed, please check the file name!!\n");
    GE_TRACE(__FILE__, "letter task %s refused: %s", name,
             error.what().empty() ? "it cannot be read" : error.what().c_str());
    return false;
  }
  return readStrokes(letter, data.m_document, name);
}
}  // namespace

bool Letter::load(const char* path) {
  return loadWith(*this, path ? path : "(none)",
                  [path](dt_datatree_d* d) {
                    // Read through the door; the data tree is given the text.
                    std::vector<unsigned char> text;
                    if (!path || !contentpath::readFile(path, text, kMaxTaskBytes)) return (int)DT_LOAD_FAILED;
                    text.push_back('\0');
                    return dt_load_datatree_string(d, reinterpret_cast<const char*>(text.data()));
                  });
}

bool Letter::loadFromText(const char* text) {
  return loadWith(*this, "(text)",
                  [text](dt_datatree_d* d) { return text ? dt_load_datatree_string(d, text) : (int)DT_LOAD_FAILED; });
}

// Maps m_char to a file name: 'B' gives tasks/upper_B.task and '7' gives tasks/7.task. Zero and
// other characters are refused before loadWith is reached, so the strokes held until then stay.
bool Letter::load() {
  if (m_char == 0) {
    GE_TRACE(__FILE__, "Uninited Letter!!\n");
    return false;
  }
  std::string path;
  if (m_char >= 'A' && m_char <= 'Z')
    path = std::string("tasks/upper_") + m_char + ".task";
  else if (m_char >= 'a' && m_char <= 'z')
    path = std::string("tasks/lower_") + m_char + ".task";
  else if (m_char >= '0' && m_char <= '9')
    path = std::string("tasks/") + m_char + ".task";
  else {
    GE_TRACE(__FILE__, "Unexpected Letter!!\n");
    return false;
  }
  return load(path.c_str());
}

void Letter::clear() {
  m_strokes.clear();
  m_currentStroke = 0;
  m_done = false;
}

// Shifts the control points together with the ends, which keeps the shape of each curve. The
// offset adds to the present position, so two calls with x = 10 move by 20. Points already sampled
// do not follow.
void Letter::resetPosition(const TracingVector& offset) {
  for (auto& stroke : m_strokes) {
    for (auto& s : stroke.m_segments) {
      for (TracingVector* p : {&s.m_start, &s.m_end, &s.m_control1, &s.m_control2}) {
        p->x += offset.x;
        p->y += offset.y;
      }
    }
  }
}

// The radius doubles as the sampling distance: a straight segment of length 100 with evenly spaced
// control points and radius 30 gives four points, the start and three along the way. With a radius
// of zero all 50 steps are kept as well as the start.
void Letter::initPoints() {
  for (auto& stroke : m_strokes) stroke.InitPointsSym((float)stroke.m_radius);
}

void Letter::initGuidPoints() {
  for (auto& stroke : m_strokes) {
    stroke.m_guidePoints.clear();
    // Takes points 0, 2, 4 and so on, so five points give three guides; before initPoints there
    // are none to take.
    for (size_t i = 0; i < stroke.m_points.size(); i += 2) stroke.m_guidePoints.push_back(stroke.m_points[i]);
  }
}

// On the last stroke the index stays put and m_done is set: with three strokes it goes 0, 1, 2,
// and the third call marks the letter done. A letter without strokes is done at the first call.
void Letter::goNextStroke() {
  if (m_currentStroke + 1 < (int)m_strokes.size())
    ++m_currentStroke;
  else
    m_done = true;
}
