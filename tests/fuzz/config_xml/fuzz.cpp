// The configuration's XML form, read through the loader the title uses, then
// looked up the ways the engine does.
#include "ConfigProbe.h"
#include "FuzzSupport.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sbfuzz::writeFile(data, size, "fuzzconfig.xml");
  ConfigFile config;
  if (config.load("fuzzconfig.xml")) sbfuzz::probeConfig(config);
  config.unload();
  return 0;
}
