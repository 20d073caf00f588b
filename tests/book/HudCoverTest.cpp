// What the HUD covers of the demo book's pages, read from the built title's
// scene files: the read-mode tag (the HUD's "ReadModeShown", wherever the
// HUD puts it) lies over no picture of any page, whatever label the picture
// shows it in, but the page's backdrops (pictures as wide as most of the
// screen, or as tall: the sky, the sea, a text card). An activity's page is
// passed over: while its activity runs, the activity's own HUD stands in for
// the book's.
#include "BookDemo.h"

#include "GEBase/SafeXml.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// A picture of a scene, where it is drawn on the screen at one of its keys,
// named by the path of layers that leads to it.
struct Drawn {
  std::string path;
  Rect at;
};

float attribute(const TiXmlElement* e, const char* name, float otherwise) {
  double v = otherwise;
  return e->QueryDoubleAttribute(name, &v) == TIXML_SUCCESS ? (float)v : otherwise;
}

std::string text(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v ? v : "";
}

std::unique_ptr<TiXmlDocument> load(const std::filesystem::path& path) {
  auto doc = std::make_unique<TiXmlDocument>();
  const std::string bytes = sbtest::readFile(path.string());
  if (bytes.empty() || !sbxml::LoadBuffer(*doc, bytes.data(), bytes.size())) return nullptr;
  return doc;
}

// A scene file of the title: its sheets' frame sizes, its sprite and
// animated-element records, its scenes.
class SceneFile {
public:
  bool read(const std::filesystem::path& path) {
    m_doc = load(path);
    const TiXmlElement* root = m_doc ? m_doc->RootElement() : nullptr;
    if (!root) return false;
    for (const TiXmlElement* group = root->FirstChildElement(); group; group = group->NextSiblingElement()) {
      const std::string kind = group->Value();
      for (const TiXmlElement* e = group->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (kind == "SpriteSheets" && !readSheet(text(e, "Name"), path.parent_path() / text(e, "Path"))) return false;
        if (kind == "Sprites" || kind == "AnimatedElements") m_records[text(e, "Name")] = e;
        if (kind == "Scenes") m_scenes[text(e, "Name")] = e;
      }
    }
    return true;
  }

  const std::map<std::string, const TiXmlElement*>& scenes() const { return m_scenes; }

  // Every picture drawn by the layers of `owner` (a scene or a record),
  // offset and scaled as its parents draw it.
  void pictures(const TiXmlElement* owner, const std::string& path, float x, float y, float sx, float sy,
                std::vector<Drawn>& out, int depth = 0) const {
    const TiXmlElement* layers = owner->FirstChildElement("Layers");
    if (!layers || depth > 16) return;
    for (const TiXmlElement* layer = layers->FirstChildElement(); layer; layer = layer->NextSiblingElement()) {
      const std::string kind = layer->Value(), name = path + "/" + text(layer, "Name");
      for (const TiXmlElement* key = layer->FirstChildElement("Key"); key; key = key->NextSiblingElement("Key")) {
        if (text(key, "Visible") == "false" || attribute(key, "PercentA", 1) <= 0) continue;
        const float kx = x + sx * attribute(key, "X", 0), ky = y + sy * attribute(key, "Y", 0);
        const float ksx = sx * attribute(key, "ScaleX", 1), ksy = sy * attribute(key, "ScaleY", 1);
        if (kind == "SpriteSheetLayer") {
          const auto frame = m_frames.find(text(layer, "SpriteSheet") + "/" + text(key, "Frame"));
          if (frame == m_frames.end()) continue;
          Rect r{kx, ky, frame->second.w * ksx, frame->second.h * ksy};
          // A picture drawn mirrored lies on the other side of its origin.
          if (r.w < 0) r.x += r.w, r.w = -r.w;
          if (r.h < 0) r.y += r.h, r.h = -r.h;
          out.push_back({name + ":" + text(key, "Frame"), r});
        } else if (kind == "SpriteLayer" || kind == "AnimatedElementLayer") {
          std::string record = text(layer, "Sprite");
          if (record.empty()) record = text(layer, "AnimatedElement");
          if (record.empty()) record = text(key, "Animation");
          const auto found = m_records.find(record);
          if (found != m_records.end()) pictures(found->second, name, kx, ky, ksx, ksy, out, depth + 1);
        }
      }
    }
  }

private:
  bool readSheet(const std::string& name, const std::filesystem::path& path) {
    std::unique_ptr<TiXmlDocument> doc = load(path);
    const TiXmlElement* frames = doc && doc->RootElement() ? doc->RootElement()->FirstChildElement("Frames") : nullptr;
    if (!frames) return false;
    for (const TiXmlElement* f = frames->FirstChildElement("Frame"); f; f = f->NextSiblingElement("Frame"))
      if (const TiXmlElement* region = f->FirstChildElement("Region"))
        m_frames[name + "/" + text(f, "Name")] = {0, 0, attribute(region, "Width", 0), attribute(region, "Height", 0)};
    return true;
  }

  std::unique_ptr<TiXmlDocument> m_doc;
  std::map<std::string, Rect> m_frames;  // by "<sheet>/<frame>"
  std::map<std::string, const TiXmlElement*> m_records, m_scenes;
};

constexpr float kScreenW = 480, kScreenH = 272;

bool backdrop(const Rect& r) { return r.w >= kScreenW * 3 / 4 || r.h >= kScreenH * 3 / 4; }

// Where the HUD shows its layer `name` (the union of its pictures, on the
// screen).
Rect hudPlace(const std::string& name) {
  const std::filesystem::path title = sbtest::env("SB_BOOK_TITLE_DIR");
  SceneFile hud;
  EXPECT_TRUE(hud.read(title / "Data" / bookdemo::kBookName / "UI/HUD_Mini.flx"));
  Rect all{1e9f, 1e9f, 0, 0};
  float right = -1e9f, bottom = -1e9f;
  for (const auto& [scene, element] : hud.scenes()) {
    std::vector<Drawn> drawn;
    hud.pictures(element, scene, 0, 0, 1, 1, drawn);
    for (const Drawn& d : drawn) {
      if (d.path.rfind(scene + "/" + name + "/", 0) != 0) continue;
      if (d.at.x + d.at.w <= 0 || d.at.y + d.at.h <= 0 || d.at.x >= kScreenW || d.at.y >= kScreenH) continue;
      all.x = std::min(all.x, d.at.x), all.y = std::min(all.y, d.at.y);
      right = std::max(right, d.at.x + d.at.w), bottom = std::max(bottom, d.at.y + d.at.h);
    }
  }
  all.w = right - all.x, all.h = bottom - all.y;
  return all;
}

TEST(DemoBookHudCover, TheReadModeTagCoversNoPictureOfAnyPage) {
  const Rect tag = hudPlace("ReadModeShown");
  ASSERT_GT(tag.w, 0) << "the HUD shows its read-mode tag on the screen";
  EXPECT_EQ(tag.w, bookdemo::kHudReadModeShownW);
  EXPECT_EQ(tag.h, bookdemo::kHudReadModeShownH);
  const std::filesystem::path book = std::filesystem::path(sbtest::env("SB_BOOK_TITLE_DIR")) / bookdemo::kBookBase;
  int pages = 0, activities = 0, suns = 0;
  for (const auto& entry : std::filesystem::directory_iterator(book)) {
    const std::string file = entry.path().filename().string();
    if (file.size() < 9 || file.compare(file.size() - 9, 9, "Scene.xml") != 0) continue;
    SceneFile spread;
    ASSERT_TRUE(spread.read(entry.path())) << file;
    // The spread's description: which of its pages run an activity.
    const std::unique_ptr<TiXmlDocument> description = load(book / (file.substr(0, file.size() - 9) + ".xml"));
    const TiXmlElement* list = description && description->RootElement()
                                   ? description->RootElement()->FirstChildElement("Pages")
                                   : nullptr;
    ASSERT_NE(list, nullptr) << "the description of " << file;
    std::map<std::string, bool> activity;
    for (const TiXmlElement* p = list->FirstChildElement("Page"); p; p = p->NextSiblingElement("Page"))
      activity[text(p, "FlashScene")] = p->FirstChildElement("Activity") != nullptr;
    for (const auto& [page, element] : spread.scenes()) {
      ++pages;
      if (activity[page]) {
        ++activities;
        continue;
      }
      std::vector<Drawn> drawn;
      spread.pictures(element, page, 0, 0, 1, 1, drawn);
      for (const Drawn& d : drawn) {
        if (d.path.find("/sun:") != std::string::npos) ++suns;
        if (backdrop(d.at)) continue;
        EXPECT_FALSE(d.at.overlaps(tag)) << d.path << " at " << d.at.x << ", " << d.at.y << " (" << d.at.w << " x "
                                         << d.at.h << ") under the read-mode tag at " << tag.x << ", " << tag.y;
      }
    }
  }
  // Every page of the book was looked at, its pictures found: the Tale
  // pages' sun and Meadow2's.
  EXPECT_EQ(pages, 18);
  EXPECT_EQ(activities, 8);
  EXPECT_EQ(suns, 4);
}

}  // namespace
