#pragma once
// A small store of named string sets kept in the text file
// "Data/SystemData.dat" (relative to the title folder).
//
// File format, one item per line:
//   @Id <id>       opens the section of <id>
//   <value>        adds the line's first word to the open section's set
//   @End           closes the section
// Blank lines are skipped; only the first word of a value line counts.
#include "GEBase/Singleton.h"

#include <map>
#include <set>
#include <string>

class ArchiveResource : public Singleton<ArchiveResource, Tag_Singleton_Manual> {
public:
  ArchiveResource() = default;
  virtual ~ArchiveResource() = default;

  static std::string GetArchiveFullPath();

  // Adds the file's sections to what is held (nothing is cleared first). A
  // value line outside any section ends the reading there; a file that cannot
  // be opened reads as empty.
  void Load();
  // Replaces the file with the whole store, atomically: a save cut short
  // leaves the previous file whole. Nothing is written when the file cannot
  // be opened.
  void Save();
  // Adds `value` to the set of `id`; true when it was not there yet.
  bool Set(std::string id, std::string value);
  // `out` becomes a copy of the set of `id` (empty for an unknown id, which
  // then gets an empty entry).
  void Get(std::string id, std::set<std::string>& out);
  void Clear();

  // Parses the text of a store file into the store (what Load does with the
  // file's bytes).
  void LoadText(const char* text, size_t size);
  // The text that Save writes.
  std::string SaveText() const;

private:
  std::map<std::string, std::set<std::string>> m_sets;
};
