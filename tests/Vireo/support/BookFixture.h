#pragma once
// A small book on disk for the engine tests and the book-structure fuzz
// seeds: configuration, book-structure file, spread descriptions, reading
// path, story texts, word collection and phoneme cues, written with the
// content tests' XML writer.
#include "BookContentFixtures.h"
#include "DataBase/StoryText.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace enginetest {

using booktest::El;

// A configuration property.
inline El prop(const std::string& name, const std::string& value) {
  return El("P").a("name", name).a("type", "string").a("value", value);
}
// A configuration node with its properties and child nodes.
inline El node(const std::string& name, std::vector<El> props, std::vector<El> children = {}) {
  El n(name);
  n.a("name", name).a("nodeType", "childNode");
  El p("Props");
  p.a("nodeType", "nodeProperty");
  for (El& e : props) p.c(std::move(e));
  n.c(std::move(p));
  for (El& c : children) n.c(std::move(c));
  return n;
}

inline El referenceList(std::vector<El> references) {
  El refs("References");
  for (El& r : references) refs.c(std::move(r));
  return refs;
}

// "<Book>" with a References element first, then the spread elements.
inline std::string bookXml(std::vector<El> references, std::vector<El> spreads) {
  El book("Book");
  book.c(referenceList(std::move(references)));
  for (El& s : spreads) book.c(std::move(s));
  return book.document();
}
inline El reference(const std::string& type, const std::string& path) {
  El r("Reference");
  if (!type.empty()) r.a("Type", type);
  if (!path.empty()) r.a("Path", path);
  return r;
}
inline El spread(const std::string& name, const std::string& path) {
  El s("Spread");
  s.a("Name", name);
  if (!path.empty()) s.a("Path", path);
  return s;
}

// A spread description with Flash references and pages named P1..Pn; page
// attributes may be added by the caller through `pages`.
inline std::string spreadDescription(std::vector<El> references, std::vector<El> pages) {
  El root("Spread");
  root.c(referenceList(std::move(references)));
  El list("Pages");
  for (El& p : pages) list.c(std::move(p));
  root.c(std::move(list));
  return root.document();
}

inline bool write(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  return sbtest::writeFile(path, content);
}

inline bool writeStoryTable(const std::string& stbPath) {
  StoryText text;
  std::vector<unsigned char> bytes = encodeStoryTextFile(0, {{"0_1_L1_Story", text}});
  return write(stbPath, std::string(bytes.begin(), bytes.end()));
}

}  // namespace enginetest
