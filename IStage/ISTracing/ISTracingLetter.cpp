#include "IStage/ISTracing/ISTracingLetter.h"

namespace IStage {

namespace {
ISTracingLetterFactory& factory() {
  static ISTracingLetterFactory f;
  return f;
}
}  // namespace

void ISSetTracingLetterFactory(ISTracingLetterFactory f) { factory() = std::move(f); }

std::unique_ptr<ISTracingLetter> ISCreateTracingLetter() { return factory() ? factory()() : nullptr; }

}  // namespace IStage
