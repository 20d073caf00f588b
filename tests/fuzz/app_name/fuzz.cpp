// Data/AppName.txt: the input is the file. The name read is its first word,
// from no more than its first kAppNameFileBytes bytes, and only a plain short
// name can name a folder.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "GeneralLibrary/BaseFramework/AppName.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sbfuzz::writeFile(data, size, "AppName.txt");
  const std::string name = readAppName(path.c_str());
  const char* bytes = reinterpret_cast<const char*>(data);
  if (name != appNameOf(bytes, std::min(size, kAppNameFileBytes))) std::abort();
  if (name.size() > kAppNameFileBytes) std::abort();
  if (name.find_first_of(" \t\r\n\v\f") != std::string::npos) std::abort();
  if (namesDataFolder(name) && (name.size() > kMaxAppName || name.find('/') != std::string::npos || name == ".."))
    std::abort();
  return 0;
}
