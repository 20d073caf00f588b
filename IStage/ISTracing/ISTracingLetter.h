#pragma once
// The letter being traced, as the tracing stage sees it: the strokes of a
// ".task" file (DataBase's Letter) with the current stroke's points and
// progress.
#include "DataBase/Letter.h"

#include <string>
#include <vector>

namespace IStage {

class ISTracingLetter {
public:
  using Point = TracingVector;

  // Replaces the strokes with those of the ".task" file; false on failure.
  bool Load(const std::string& path) { return m_letter.load(path.c_str()); }
  // Moves every stroke by the offset.
  void ResetPosition(const Point& offset) { m_letter.resetPosition(offset); }
  // Samples the strokes into traceable points, then builds the guide points.
  void InitPoints() { m_letter.initPoints(); }
  void InitGuidePoints() { m_letter.initGuidPoints(); }
  // To the next stroke, or at the last one marks the letter done.
  void GoNextStroke() { m_letter.goNextStroke(); }
  bool HasStrokes() const { return !m_letter.m_strokes.empty(); }
  bool IsDone() const { return m_letter.m_done; }
  // The current stroke, counted from 0.
  int CurrentStroke() const { return m_letter.m_currentStroke; }

  // Of the current stroke (empty, -1 and false without strokes):
  const std::vector<Point>& Points() const;
  int CurrentPoint() const;
  bool PointDone(int index) const;
  // The point is within the stroke's radius of its current point (the first
  // before any).
  bool VerifyBegin(const Point& p);
  // The point is within the radius of a point at most window/2 from the
  // current one; a hit at or ahead of it becomes current.
  bool Trace(const Point& p, int window);
  // The stroke as before its first touch.
  void RestartStroke();

  Letter& GetLetter() { return m_letter; }

private:
  Tracing::TStroke<Point>* stroke();
  const Tracing::TStroke<Point>* stroke() const;

  Letter m_letter;
};

}  // namespace IStage
