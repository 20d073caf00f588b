#pragma once
// Typed reads of configuration nodes and the per-book key builders.
//
// Book code looks a key up to a node first
// (gConfigFile.findPropertyNodeFrom(key, nullptr, true)) and hands the node,
// possibly null, to GetValue. Unlike the tree's own getters, a miss leaves
// the output as it was, so callers preset the default before the read:
//
//   int startSpread = 0;
//   BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom("Root.StartSpread", nullptr, true),
//                           startSpread);
#include "GEBase/Math/BaseDataType.h"
#include "GEBase/Math/tMath.h"
#include "GeneralLibrary/ConfigSystem/ConfigDefine.h"

#include <string>

namespace BookAppConfig {

// True when the node exists and has the one type code the instance accepts;
// the value is then stored in `out`. False otherwise, with `out` unchanged;
// except for int, which also converts "bool" and "string" nodes but still
// answers false for them (callers that test the result ignore the value).
//
// Instances: bool, char, unsigned char, unsigned short, int, unsigned int,
// long, unsigned long, float, Fixed (from a "float" node), const char* (the
// tree's own text, valid while the tree is loaded), std::string (a copy) and
// tMath::tVector<float, 2>. Any other type does not link.
template <typename T>
bool GetValue(const ConfigDefine::ConfigDataNode* node, T& out);

// "Book.<bookName>.<key>"; the key may itself be dotted.
void BuildBookConfigPath(std::string& out, const std::string& key, const std::string& bookName);
// "Book.<bookName>.Engine.<key>".
void BuildBookEngineConfigPath(std::string& out, const std::string& key,
                               const std::string& bookName);

// Configuration texts used as printf formats (preview image paths, cue name
// patterns) come from authored files, so they are checked before use: the
// format may hold "%%" and plain conversions ("%s", "%d", no flags, width,
// precision or length), and its n-th conversion must be the n-th letter of
// `conversions`; it may use fewer than offered but never more. A refused
// format is traced with the text and answers false.
bool CheckFormat(const char* format, const char* conversions);

namespace detail {
inline char conversionOf(const char*) { return 's'; }
inline char conversionOf(int) { return 'd'; }
inline const char* passed(const std::string& s) { return s.c_str(); }
inline const char* passed(const char* s) { return s ? s : ""; }
inline int passed(int i) { return i; }
// vsnprintf into `out`; only reached with a format CheckFormat accepted.
bool formatChecked(std::string& out, const char* format, ...);
}  // namespace detail

// Formats a configured text with the given arguments (texts and ints only);
// the conversions it may hold follow from the argument types. On a refused
// format `out` is left as it was and the call answers false.
template <typename... Args>
bool FormatText(std::string& out, const char* format, const Args&... args) {
  const char conversions[] = {detail::conversionOf(detail::passed(args))..., '\0'};
  if (!CheckFormat(format, conversions)) return false;
  return detail::formatChecked(out, format, detail::passed(args)...);
}

}  // namespace BookAppConfig
