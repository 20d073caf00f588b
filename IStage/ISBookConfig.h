#pragma once
// Reads of the book's configuration keys ("Book." + book name + "." + key)
// for the stage services, which cannot reach the book's typed reader above
// them. A missing key, or one of another type, gives false and leaves the
// output as it was.
#include <string>

namespace IStage {

bool ISBookText(const std::string& bookName, const std::string& key, std::string& out);
bool ISBookFloat(const std::string& bookName, const std::string& key, float& out);
// The name of the installed book (ISBookServices), empty without one.
std::string ISCurrentBookName();

}  // namespace IStage
