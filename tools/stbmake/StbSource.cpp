/*
 * Turns the readable text of a story table into its binary form. The parser goes through the
 * source line by line, gathers an entry's raw settings, and builds the entry only when the next
 * key or the end of the text shows that it is complete. StoryText's constructor makes the words;
 * the code here adds the extras and the count of timed words. The first bad line stops everything
 * with a message that names it.
 */
#include "tools/stbmake/StbSource.h"

#include <cstdint>
#include <map>

#include "GEBase/tUtils.h"
#include "GeneralLibrary/ConfigSystem/NumberText.h"

namespace stbsource {

namespace {

// Carriage returns go too, so sources with Windows line ends read the same.
std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// A quoted value taken exactly, with its escapes; false when it is not closed
// or carries an unknown escape.
bool unquote(const std::string& v, std::string& out) {
  // Expects v[0] to be the opening quote. The first unescaped quote must be the last character, so
  // "a" followed by anything more is refused.
  out.clear();
  for (size_t i = 1; i < v.size(); ++i) {
    char c = v[i];
    if (c == '"') return i + 1 == v.size();
    if (c == '\\') {
      if (++i == v.size()) return false;
      switch (v[i]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        default: return false;
      }
    } else {
      out += c;
    }
  }
  return false;
}

// An entry's settings as text, held back because they may come in any order and build needs them
// together.
struct Pending {
  std::string key;
  std::map<std::string, std::string> values;
};

StoryText build(const Pending& p) {
  // Null stands for a setting that was not given, as distinct from one given empty. The pointers
  // stay good only as long as p.
  auto get = [&p](const char* name) -> const char* {
    auto it = p.values.find(name);
    return it == p.values.end() ? nullptr : it->second.c_str();
  };
  const char* text = get("text");
  StoryText entry(text, get("times"), get("attributes"), get("geometry"));
  entry.m_text = text ? text : "";
  std::vector<std::string> extras;
  tSplitKeepingEmpty(get("extra"), ';', extras);
  // Counts words without the separators, which is how the extras are numbered: ";;note" gives its
  // text to the third spoken word. Words beyond the list keep what they had.
  size_t spoken = 0;
  int timed = 0;
  for (Word& w : entry.m_words) {
    if (w.m_flags & kWordSeparator) continue;
    if (spoken < extras.size()) w.m_extra = extras[spoken];
    // A negative time marks a word without a narration time.
    if (w.m_time >= 0.0f) ++timed;
    ++spoken;
  }
  entry.m_timedWordCount = timed;
  return entry;
}

}  // namespace

bool parse(const std::string& source, Table& out, std::string& error) {
  static const char* const kSettings[] = {"text", "times", "attributes", "geometry", "extra"};
  // Starts from an empty table; after a failure it may hold the entries finished before the bad
  // line.
  out = Table();
  Pending current;
  bool inEntry = false;
  size_t lineNo = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  // The position passes the size only after the last line, so a text without a final line break
  // still has that line read.
  while (pos <= source.size()) {
    size_t end = source.find('\n', pos);
    if (end == std::string::npos) end = source.size();
    const std::string line = trim(source.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    // A '#' is a comment only at the start of a line; later on it belongs to the value.
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) return fail("an entry key is written [key]");
      if (inEntry) out.entries.emplace_back(current.key, build(current));
      current = Pending();
      current.key = line.substr(1, line.size() - 2);
      inEntry = true;
      continue;
    }
    // Only the first '=' divides the line, so a value may contain more of them.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected name = value");
    const std::string name = trim(line.substr(0, eq));
    std::string value = trim(line.substr(eq + 1));
    if (!value.empty() && value[0] == '"') {
      std::string exact;
      if (!unquote(value, exact)) return fail("a quoted value must end with \" and use only \\\" \\\\ \\t");
      value = exact;
    }
    if (!inEntry) {
      if (name != "leading") return fail("only \"leading\" may come before the first [key]");
      const char* end = nullptr;
      const double v = parseDecimalReal(value.c_str(), &end);
      if (value.empty() || *end || v != (double)(std::int64_t)v || v < INT32_MIN || v > UINT32_MAX)
        return fail("leading must be a whole number");
      // Accepts signed and unsigned spellings of the same 32 bits: 4294967295 and -1 both give -1.
      out.leading = (int)(std::uint32_t)(std::int64_t)v;
      continue;
    }
    bool known = false;
    for (const char* s : kSettings) known = known || name == s;
    if (!known) return fail("unknown setting \"" + name + "\"");
    if (!current.values.emplace(name, value).second) return fail("\"" + name + "\" given twice");
  }
  // No key follows the last entry, so it is finished here.
  if (inEntry) out.entries.emplace_back(current.key, build(current));
  return true;
}

bool compile(const std::string& source, std::vector<unsigned char>& out, std::string& error) {
  Table table;
  if (!parse(source, table, error)) return false;
  // Reached only after a full parse, so out is left alone on failure.
  out = encodeStoryTextFile(table.leading, table.entries);
  return true;
}

}  // namespace stbsource
