// Letter strokes (".task"): any file is refused or gives strokes that can be
// moved, sampled and traced.
#include "DataBase/Letter.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sbfuzz::writeFile(data, size, "letter.task");
  Letter letter;
  if (!letter.load(path.c_str())) return 0;
  letter.resetPosition({12.5f, -3.0f});
  letter.initPoints();
  letter.initGuidPoints();
  for (auto& stroke : letter.m_strokes) {
    stroke.verifyBegin({0.0f, 0.0f});
    for (const TracingVector& p : std::vector<TracingVector>(stroke.m_points)) stroke.tracing(p, 5);
    letter.goNextStroke();
  }
  return 0;
}
