/*
 * Answers tracing queries and actions from the letter's current stroke, looked up anew on each
 * call; while the stroke index lies outside the list, points are empty, the point index is -1 and
 * tracing is refused.
 */
#include "DataBase/TracingLetter.h"

namespace {
// The comma expression runs the registration during static initialization and then yields true;
// the variable exists only for that side effect.
[[maybe_unused]] const bool kRegistered = (RegisterTracingLetters(), true);
// Points returns a reference, so the empty answer needs an object that outlives the call.
const std::vector<TracingLetter::Point> kNoPoints;
}  // namespace

void RegisterTracingLetters() {
  IStage::ISSetTracingLetterFactory([] { return std::unique_ptr<IStage::ISTracingLetter>(new TracingLetter()); });
}

bool TracingLetter::Load(const std::string& path) { return m_letter.load(path.c_str()); }

Tracing::TStroke<TracingVector>* TracingLetter::stroke() {
  const int i = m_letter.m_currentStroke;
  return i >= 0 && i < (int)m_letter.m_strokes.size() ? &m_letter.m_strokes[(size_t)i] : nullptr;
}

const Tracing::TStroke<TracingVector>* TracingLetter::stroke() const {
  return const_cast<TracingLetter*>(this)->stroke();
}

const std::vector<TracingLetter::Point>& TracingLetter::Points() const {
  const auto* s = stroke();
  return s ? s->m_points : kNoPoints;
}

int TracingLetter::CurrentPoint() const {
  const auto* s = stroke();
  return s ? s->m_current : -1;
}

bool TracingLetter::PointDone(int index) const {
  const auto* s = stroke();
  return s && index >= 0 && index < (int)s->m_visited.size() && s->m_visited[(size_t)index];
}

bool TracingLetter::VerifyBegin(const Point& p) {
  auto* s = stroke();
  return s && s->verifyBegin(p);
}

bool TracingLetter::Trace(const Point& p, int window) {
  auto* s = stroke();
  return s && s->tracing(p, window);
}

void TracingLetter::RestartStroke() {
  auto* s = stroke();
  if (!s) return;
  // Progress is dropped but m_visited keeps its size, which PointDone uses as the bound for its
  // index.
  s->m_current = -1;
  s->m_visitedCount = 0;
  s->m_visited.assign(s->m_visited.size(), false);
}
