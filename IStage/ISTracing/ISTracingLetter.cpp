/*
 * Answers the stage's questions about the current stroke and passes touches to it. Each call looks
 * the stroke up afresh by index; an index outside the list gives a neutral answer, not an error.
 */
#include "IStage/ISTracing/ISTracingLetter.h"

namespace IStage {

namespace {
// Points returns a reference, so the empty answer needs an object that outlives the call.
const std::vector<ISTracingLetter::Point> kNoPoints;
}  // namespace

Tracing::TStroke<ISTracingLetter::Point>* ISTracingLetter::stroke() {
  const int i = m_letter.m_currentStroke;
  return i >= 0 && i < (int)m_letter.m_strokes.size() ? &m_letter.m_strokes[(size_t)i] : nullptr;
}

const Tracing::TStroke<ISTracingLetter::Point>* ISTracingLetter::stroke() const {
  return const_cast<ISTracingLetter*>(this)->stroke();
}

const std::vector<ISTracingLetter::Point>& ISTracingLetter::Points() const {
  const auto* s = stroke();
  return s ? s->m_points : kNoPoints;
}

int ISTracingLetter::CurrentPoint() const {
  const auto* s = stroke();
  return s ? s->m_current : -1;
}

bool ISTracingLetter::PointDone(int index) const {
  const auto* s = stroke();
  return s && index >= 0 && index < (int)s->m_visited.size() && s->m_visited[(size_t)index];
}

bool ISTracingLetter::VerifyBegin(const Point& p) {
  auto* s = stroke();
  return s && s->verifyBegin(p);
}

bool ISTracingLetter::Trace(const Point& p, int window) {
  auto* s = stroke();
  return s && s->tracing(p, window);
}

void ISTracingLetter::RestartStroke() {
  auto* s = stroke();
  if (!s) return;
  // -1 means no point reached yet. The flags are cleared but keep their count, which PointDone
  // uses as its bound.
  s->m_current = -1;
  s->m_visitedCount = 0;
  s->m_visited.assign(s->m_visited.size(), false);
}

}  // namespace IStage
