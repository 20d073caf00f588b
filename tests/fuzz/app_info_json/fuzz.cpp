// A title's "AppInfo.json" as the launcher reads it.
#include "FuzzSupport.h"
#include "deviceplatform/JsonFile.h"

// Parses the input in memory and, only if that succeeds, reads App both as a string and as an
// object holding an integer.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Qrm::CJSonFile file("AppInfo.json", 0);
  if (file.LoadFromBuffer(data, size)) {
    Qrm::Value root = file.GetRoot();
    (void)root["App"].asString();
    (void)root["App"]["x"].asInt();
  }
  return 0;
}
