#pragma once
// Writers for spread and flow-chart files, and doubles of the book engine,
// the curricula cache and the player archive, for the content-reader tests
// and the fuzz seeds.
#include "DataBase/BookContentLinks.h"
#include "DataBase/SpreadResource.h"

#include <tinyxml.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace booktest {

// An XML element under construction; written through TinyXML's printer, so
// attribute values are escaped as a real authoring tool would.
struct El {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<El> children;
  std::string text;  // written as the first child node when not empty

  explicit El(std::string n) : name(std::move(n)) {}
  El& t(const std::string& value) {
    text = value;
    return *this;
  }
  El& a(const std::string& key, const std::string& value) {
    attrs.emplace_back(key, value);
    return *this;
  }
  El& c(El child) {
    children.push_back(std::move(child));
    return *this;
  }

  TiXmlElement build() const {
    TiXmlElement e(name.c_str());
    for (const auto& kv : attrs) e.SetAttribute(kv.first.c_str(), kv.second.c_str());
    if (!text.empty()) e.InsertEndChild(TiXmlText(text.c_str()));
    for (const El& child : children) e.InsertEndChild(child.build());
    return e;
  }
  // The whole document with its declaration.
  std::string document() const {
    TiXmlDocument doc;
    doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    doc.InsertEndChild(build());
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return printer.Str();
  }
};

inline El page(const std::string& name) { return El("Page").a("Name", name); }

// "Spread" > "Pages" > the given page elements.
inline std::string spreadXml(std::vector<El> pages) {
  El list("Pages");
  for (El& p : pages) list.c(std::move(p));
  return El("Spread").c(std::move(list)).document();
}

// Flow-chart node: class name, id, and the link target when not null.
inline El node(const char* type, int id, const int* link = nullptr) {
  El n("Node");
  n.a("Type", type).a("Id", std::to_string(id));
  if (link) n.c(El("Link").a("Node", std::to_string(*link)));
  return n;
}
inline El start(int id, int link) { return node("PathingNodeStart", id, &link); }
inline El unique(int id, const std::string& spread, const std::string& pageName, const int* link) {
  return node("PathingNodeUnique", id, link).a("SpreadName", spread).a("PageName", pageName);
}
inline El range(int id, const std::string& spread, const std::string& first,
                const std::string& last, const int* link) {
  return node("PathingNodeRange", id, link)
      .a("SpreadName", spread)
      .a("StartPageName", first)
      .a("EndPageName", last);
}
inline std::string flowChartXml(std::vector<El> nodes) {
  El root("FlowChart");
  for (El& n : nodes) root.c(std::move(n));
  return root.document();
}

// ---- doubles ----------------------------------------------------------------

// A curriculum as the cache would hand it out; passed to the readers as an
// opaque CurriculaBase pointer.
struct FakeCurriculum {
  std::string type;
  std::string path;
  std::string code;
  bool random = false;
};

inline FakeCurriculum& fake(CurriculaBase* c) { return *reinterpret_cast<FakeCurriculum*>(c); }
inline const FakeCurriculum& fake(const CurriculaBase& c) {
  return *reinterpret_cast<const FakeCurriculum*>(&c);
}

// One curriculum per path, as the cache does; unknown type keys give null.
struct FakeCurricula : ICurriculaLink {
  std::map<std::string, std::unique_ptr<FakeCurriculum>> byPath;
  std::vector<std::pair<std::string, std::string>> createCalls;

  CurriculaBase* Create(const std::string& typeKey, const std::string& path) override {
    createCalls.emplace_back(typeKey, path);
    auto it = byPath.find(path);
    if (it == byPath.end()) {
      static const std::map<std::string, std::string> kCodes = {
          {"eAT_BinaryChoice", "BC"}, {"eAT_WordBuild", "WB"}, {"eAT_EOB", "EOB"}};
      auto code = kCodes.find(typeKey);
      if (code == kCodes.end()) return nullptr;
      it = byPath.emplace(path, std::make_unique<FakeCurriculum>()).first;
      *it->second = FakeCurriculum{typeKey, path, code->second, false};
    }
    return reinterpret_cast<CurriculaBase*>(it->second.get());
  }
  std::string GetLoggingCode(const CurriculaBase& c) const override { return fake(c).code; }
  void SetLoggingCode(CurriculaBase& c, const std::string& code) override {
    fake(&c).code = code;
  }
  void SetRandomAnswer(CurriculaBase& c, bool random) override { fake(&c).random = random; }
};

// The level record's sixteen activity blocks.
struct FakeArchive : IActivityArchiveLink {
  std::vector<CurriculaBase*> blocks;
  int AttachActivityCurriculum(CurriculaBase& c) override {
    for (size_t i = 0; i < blocks.size(); ++i)
      if (blocks[i] == &c) return (int)i;
    if (blocks.size() >= 16) return -1;
    blocks.push_back(&c);
    return (int)blocks.size() - 1;
  }
};

// The engine's spread list and its page turning; pages in `refused` are
// turned down, as read-to-me refuses activity pages.
struct FakeEngine : IBookEngineLink {
  std::string basePath = "Books/Tale/";
  std::vector<SpreadResource*> spreads;
  std::set<std::pair<int, int>> refused;
  bool refuseAll = false;
  std::vector<PageTurningPair> turns;

  std::string GetBookBasePath() const override { return basePath; }
  SpreadResource* GetSpreadResource(int index) const override {
    return index >= 0 && index < (int)spreads.size() ? spreads[index] : nullptr;
  }
  bool OfferPage(const PageTurningPair& pair) override {
    turns.push_back(pair);
    return !refuseAll && !refused.count({pair.spreadIndex, pair.pageIndex});
  }
};

// Registers the three doubles for the life of a test.
struct LinkedDoubles {
  FakeEngine engine;
  FakeCurricula curricula;
  FakeArchive archive;
  LinkedDoubles() {
    BookContentLinks::SetEngine(&engine);
    BookContentLinks::SetCurricula(&curricula);
    BookContentLinks::SetActivityArchive(&archive);
  }
  ~LinkedDoubles() {
    BookContentLinks::SetEngine(nullptr);
    BookContentLinks::SetCurricula(nullptr);
    BookContentLinks::SetActivityArchive(nullptr);
  }
  LinkedDoubles(const LinkedDoubles&) = delete;
  LinkedDoubles& operator=(const LinkedDoubles&) = delete;
};

}  // namespace booktest
