#pragma once
// The letter being traced, as the tracing stage sees it. The stroke data
// (".task" files) belongs to the book's content databases, which sit above
// the stage services; they install a factory for it (DataBase registers one
// over its Letter class when the title starts). Until one is installed the
// stage has no letter and traces the refusal.
#include "GEBase/Math/tMath.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace IStage {

class ISTracingLetter {
public:
  using Point = tMath::tVector<float, 2>;
  virtual ~ISTracingLetter() = default;

  // Replaces the strokes with those of the ".task" file; false on failure.
  virtual bool Load(const std::string& path) = 0;
  // Moves every stroke by the offset.
  virtual void ResetPosition(const Point& offset) = 0;
  // Samples the strokes into traceable points, then builds the guide points.
  virtual void InitPoints() = 0;
  virtual void InitGuidePoints() = 0;
  // To the next stroke, or at the last one marks the letter done.
  virtual void GoNextStroke() = 0;
  virtual bool HasStrokes() const = 0;
  virtual bool IsDone() const = 0;
  // The current stroke, counted from 0.
  virtual int CurrentStroke() const = 0;

  // Of the current stroke (empty, -1 and false without strokes):
  virtual const std::vector<Point>& Points() const = 0;
  virtual int CurrentPoint() const = 0;
  virtual bool PointDone(int index) const = 0;
  // The point is within the stroke's radius of its current point (the first
  // before any).
  virtual bool VerifyBegin(const Point& p) = 0;
  // The point is within the radius of a point at most window/2 from the
  // current one; a hit at or ahead of it becomes current.
  virtual bool Trace(const Point& p, int window) = 0;
  // The stroke as before its first touch.
  virtual void RestartStroke() = 0;
};

using ISTracingLetterFactory = std::function<std::unique_ptr<ISTracingLetter>()>;
// An empty factory uninstalls.
void ISSetTracingLetterFactory(ISTracingLetterFactory factory);
// A new empty letter, or null when no factory is installed.
std::unique_ptr<ISTracingLetter> ISCreateTracingLetter();

}  // namespace IStage
