// The configuration's binary form (".par"), read through the public load the
// title uses (no ".xml" of that name exists, so the ".par" is read).
#include "ConfigProbe.h"
#include "FuzzSupport.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sbfuzz::writeFile(data, size, "fuzzbinary.par");
  ConfigFile config;
  if (config.load("fuzzbinary.par")) sbfuzz::probeConfig(config);
  config.unload();
  return 0;
}
