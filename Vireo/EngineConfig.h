#pragma once
// Typed reads of the book's configuration for the engine's files: a root key
// by its own name, a book key under "Book.<book name>.<key>". A missing key or
// a value of another type leaves the output as it was.
#include "DataBase/BookAppConfig.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"

#include <string>

namespace Vireo {

inline const ConfigDefine::ConfigDataNode* configNode(const std::string& key) {
  return gConfigFile.findPropertyNodeFrom(key.c_str(), nullptr, true);
}

template <typename T>
void readBookKey(const std::string& bookName, const std::string& key, T& out) {
  std::string full;
  BookAppConfig::BuildBookConfigPath(full, key, bookName);
  BookAppConfig::GetValue(configNode(full), out);
}

}  // namespace Vireo
