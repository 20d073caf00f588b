#pragma once
// The tracing stage's letter (IStage/ISTracing/ISTracingLetter.h) over the
// stroke data of Letter. Registered when the title's libraries load; tests
// that link DataBase statically call RegisterTracingLetters themselves.
#include "DataBase/Letter.h"
#include "IStage/ISTracing/ISTracingLetter.h"

class TracingLetter : public IStage::ISTracingLetter {
public:
  bool Load(const std::string& path) override;
  void ResetPosition(const Point& offset) override { m_letter.resetPosition(offset); }
  void InitPoints() override { m_letter.initPoints(); }
  void InitGuidePoints() override { m_letter.initGuidPoints(); }
  void GoNextStroke() override { m_letter.goNextStroke(); }
  bool HasStrokes() const override { return !m_letter.m_strokes.empty(); }
  bool IsDone() const override { return m_letter.m_done; }
  int CurrentStroke() const override { return m_letter.m_currentStroke; }
  const std::vector<Point>& Points() const override;
  int CurrentPoint() const override;
  bool PointDone(int index) const override;
  bool VerifyBegin(const Point& p) override;
  bool Trace(const Point& p, int window) override;
  void RestartStroke() override;

  Letter& GetLetter() { return m_letter; }

private:
  Tracing::TStroke<TracingVector>* stroke();
  const Tracing::TStroke<TracingVector>* stroke() const;

  Letter m_letter;
};

void RegisterTracingLetters();
