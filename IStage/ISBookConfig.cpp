/*
 * Looks up one book's settings in the global configuration and copies a value out only when the
 * node has exactly the type asked for.
 */
#include "IStage/ISBookConfig.h"

#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "IStage/ISBookServices.h"

namespace IStage {

namespace {
// For book "Farm" and key "Speed" this looks up "Book.Farm.Speed". The callers take a null result
// as a missing key.
const ConfigDefine::ConfigDataNode* bookNode(const std::string& bookName, const std::string& key) {
  const std::string full = "Book." + bookName + "." + key;
  return gConfigFile.findPropertyNodeFrom(full.c_str(), nullptr, true);
}
}  // namespace

bool ISBookText(const std::string& bookName, const std::string& key, std::string& out) {
  const ConfigDefine::ConfigDataNode* node = bookNode(bookName, key);
  // A string node can hold a null pointer, which must not reach the std::string assignment.
  if (!node || node->eType != ConfigDefine::eDT_STRING || !node->value.pcValue) return false;
  out = node->value.pcValue;
  return true;
}

bool ISBookFloat(const std::string& bookName, const std::string& key, float& out) {
  const ConfigDefine::ConfigDataNode* node = bookNode(bookName, key);
  // No conversion is made: a number stored under another type is refused.
  if (!node || node->eType != ConfigDefine::eDT_FLOAT) return false;
  out = node->value.fValue;
  return true;
}

std::string ISCurrentBookName() {
  ISBookServices* book = ISGetBookServices();
  return book ? book->GetBookName() : std::string();
}

}  // namespace IStage
