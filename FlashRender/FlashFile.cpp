#include "FlashRender/FlashFile.h"

#include "FlashRender/DataTypes/AnimatedElements/AnimatedElementLayer.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "GEBase/ContentPath.h"
#include "GEBase/File.h"
#include "GEBase/PassedOver.h"
#include "GEBase/SafeXml.h"
#include "GEBase/System.h"
#include "FlashRender/Core/FlashTrace.h"

#include "deviceplatform/Door.h"

#include <tinyxml.h>

#include <cmath>
#include <map>
#include <tuple>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

const char* const kSource = "FlashRender/FlashFile";
const char kTag[] = "FLB";

// The load-duration traces go out in every trace category; the category is
// passed with the message, so a load on the loader's worker leaves the main
// thread's category alone.
void traceDuration(const char* format, std::uint32_t startMs, unsigned line) {
  const double seconds = (double)(sys::getTimeMS() - startMs) / 1000.0;
  traceInCategory(0xFFFFFFFFu, kSource, line, false, false, false, format, seconds);
}

// Why the last binary form read on this thread was refused, when a value it
// holds (not its layout) said so.
thread_local std::string tRefusal;

std::string binaryValueProblem(FlashFile& file);
void traceMissingSheetFrames(FlashFile& file);

// Sprite sheets loaded on this thread, by name and path (and the title
// folder a relative path lies in), while a scene file holds them: the scene files that name one sheet (the UI pages drawn from
// one atlas) share it, read once. Kept per thread, so a sheet being loaded
// is never one another thread reads; one that loaded is kept, one that did
// not is tried again by the next file that names it.
using SheetKey = std::tuple<std::string, std::string, std::string>;
thread_local std::map<SheetKey, std::weak_ptr<SpriteSheet>> tLoadedSheets;

SheetKey sheetKey(const std::string& name, const std::string& path) {
  return SheetKey(name, path, path.empty() || path[0] == '/' ? std::string() : host::door::heldTitleFolder());
}

// Whether a scene file loaded on this thread holds the sheet (it is there).
bool sheetHeld(const std::string& name, const std::string& path) {
  auto found = tLoadedSheets.find(sheetKey(name, path));
  return found != tLoadedSheets.end() && !found->second.expired();
}

std::shared_ptr<SpriteSheet> sharedSheet(const std::string& name, const std::string& path, bool& loaded) {
  SheetKey key = sheetKey(name, path);
  auto found = tLoadedSheets.find(key);
  if (found != tLoadedSheets.end()) {
    if (std::shared_ptr<SpriteSheet> held = found->second.lock()) {
      loaded = true;
      return held;
    }
  }
  for (auto it = tLoadedSheets.begin(); it != tLoadedSheets.end();)
    it = it->second.expired() ? tLoadedSheets.erase(it) : std::next(it);
  auto sheet = std::make_shared<SpriteSheet>();
  loaded = sheet->Load(name, path) != 0;
  if (loaded) tLoadedSheets[std::move(key)] = sheet;
  return sheet;
}

void traceSheetNotLoaded(const std::string& source, const FlashFile::SpriteSheetEntry& e) {
  FLASH_TRACE(kSource, "Scene file %s: its sprite sheet \"%.64s\" (%s) is not loaded; its layers show nothing",
              source.c_str(), e.name.c_str(), e.path.c_str());
}

}  // namespace

std::string FlashFile::BinaryName(const std::string& xmlPath) { return FlashBinary::ReplaceExtension(xmlPath, ".flb"); }

void FlashFile::Free() {
  m_bitmaps.Free();
  m_sprites.clear();
  m_animations.clear();
  m_scenes.clear();
  m_spriteSheets.clear();
  m_sheets.clear();
}

bool FlashFile::Load(std::string path) {
  Free();
  if (LoadFromBin(BinaryName(path))) {
    // The XML the cache stands for is not read; something else in its place is named.
    passedover::name("Scene file", path.c_str(), ("its cache " + BinaryName(path) + " is read").c_str());
    return true;
  }
  const size_t slash = path.find_last_of('/');
  m_baseFolder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  m_source = path;
  TiXmlDocument doc;
  if (!sbxml::LoadFile(doc, path.c_str())) {
    GE_TRACE(kSource, "Scene %s not loaded: neither %s nor its XML could be read", path.c_str(),
             BinaryName(path).c_str());
    return false;
  }
  return loadXml(doc);
}

bool FlashFile::LoadXmlFromMemory(const void* bytes, unsigned size, const std::string& baseFolder) {
  Free();
  m_baseFolder = baseFolder;
  m_source = baseFolder + "/(scene XML in memory)";
  TiXmlDocument doc;
  if (!sbxml::LoadBuffer(doc, bytes, size)) return false;
  return loadXml(doc);
}

bool FlashFile::loadXml(TiXmlDocument& doc) {
  const TiXmlElement* root = doc.RootElement();
  if (!root) return false;
  // A rate below one frame a second (or not a number) cannot time a scene.
  const float rate = XmlReaderToolkit::GetAttributeFloatValue(root, "FrameRate", (float)kDefaultFrameRate);
  m_frameRate = rate >= 1.0f && rate <= 10000.0f ? (int)rate : kDefaultFrameRate;
  if (const TiXmlElement* e = root->FirstChildElement("Images")) LoadImageResources(e);
  if (const TiXmlElement* e = root->FirstChildElement("SpriteSheets")) LoadSpriteSheets(e);
  if (const TiXmlElement* e = root->FirstChildElement("AnimatedElements")) LoadAnimatedElements(e);
  if (const TiXmlElement* e = root->FirstChildElement("Sprites")) LoadSprites(e);
  if (const TiXmlElement* e = root->FirstChildElement("Scenes")) LoadScenes(e);
  bool sections = false;
  for (const char* section : {"Images", "SpriteSheets", "AnimatedElements", "Sprites", "Scenes"})
    sections = sections || root->FirstChildElement(section);
  // A document that parses into something else (a damaged declaration can
  // swallow the real root) gives no scene: said, or the page stays black.
  if (!sections)
    FLASH_TRACE(kSource, "Scene file %s holds no scene: its root element <%.64s> has none of the sections Images, "
                "SpriteSheets, AnimatedElements, Sprites, Scenes", m_source.c_str(), root->Value());
  traceMissingSheetFrames(*this);
  return true;
}

void FlashFile::LoadImageResources(const TiXmlElement* images) {
  const int count = XmlReaderToolkit::GetBoundedCount(images, "Count");
  m_bitmaps.Init(count);
  const TiXmlElement* child = images->FirstChildElement();
  for (int i = 0; i < count; ++i, child = child->NextSiblingElement())
    m_bitmaps.LoadBitmapResource(i, child, m_baseFolder.c_str(), m_source.c_str());
}

void FlashFile::LoadSpriteSheets(const TiXmlElement* sheets) {
  const std::uint32_t start = sys::getTimeMS();
  const int count = XmlReaderToolkit::GetBoundedCount(sheets, "Count");
  m_spriteSheets.assign((size_t)count, SpriteSheetEntry{});
  m_sheets.clear();
  for (int i = 0; i < count; ++i) m_sheets.push_back(std::make_shared<SpriteSheet>());
  const TiXmlElement* child = sheets->FirstChildElement();
  for (int i = 0; i < count; ++i, child = child->NextSiblingElement()) LoadSpriteSheet(i, child);
  traceDuration("--------------------Flash file::Load spriteSheet duration = %.4f", start, __LINE__);
}

bool FlashFile::LoadSpriteSheet(int index, const TiXmlElement* sheet) {
  if (!sheet || index < 0 || index >= (int)m_sheets.size()) return false;
  SpriteSheetEntry& entry = m_spriteSheets[(size_t)index];
  entry.name = XmlReaderToolkit::GetAttributeStringValue(sheet, "Name", "");
  // The sheet held here before is let go first: loaded again, it is read again.
  m_sheets[(size_t)index] = std::make_shared<SpriteSheet>();
  // A sheet outside the title folder is left unloaded.
  bool loaded = false;
  if (contentpath::join(m_baseFolder, XmlReaderToolkit::GetAttributeStringValue(sheet, "Path", ""), entry.path,
                        m_source.c_str())) {
    m_sheets[(size_t)index] = sharedSheet(entry.name, entry.path, loaded);
    if (!loaded) traceSheetNotLoaded(m_source, entry);
  }
  return true;
}

template <class T>
void FlashFile::loadTable(const TiXmlElement* section, std::vector<std::unique_ptr<T>>& table) {
  const int count = XmlReaderToolkit::GetBoundedCount(section, "Count");
  table.clear();
  const TiXmlElement* child = section->FirstChildElement();
  for (int i = 0; i < count; ++i, child = child->NextSiblingElement()) {
    table.push_back(std::make_unique<T>());
    table.back()->Load(this, child);
  }
}

void FlashFile::LoadAnimatedElements(const TiXmlElement* section) { loadTable(section, m_animations); }
void FlashFile::LoadSprites(const TiXmlElement* section) { loadTable(section, m_sprites); }
void FlashFile::LoadScenes(const TiXmlElement* section) { loadTable(section, m_scenes); }

bool FlashFile::LoadFromBin(const std::string& path) {
  FlashBinaryReader r;
  if (!r.Load(path)) {
    // No binary form is the usual case; one that is there but does not read
    // is said, with what it is when it is no file.
    if (passedover::name("Scene file", path.c_str(), "its XML is read instead")) return false;
    if (File::isFileExist(path.c_str())) GE_TRACE(kSource, "Scene file %s refused: it cannot be read", path.c_str());
    return false;
  }
  // Read where it was loaded, without a second copy of the bytes.
  Free();
  m_source = path;
  const bool read = readBinary(r);
  const std::string problem = read ? binaryValueProblem(*this) : tRefusal;
  if (read && problem.empty()) {
    traceMissingSheetFrames(*this);
    return true;
  }
  Free();
  if (!problem.empty())
    GE_TRACE(kSource, "Scene file %s refused: damaged (%s); its XML is read instead", path.c_str(), problem.c_str());
  else
    GE_TRACE(kSource, "Scene file %s refused: damaged or of another version; its XML is read instead", path.c_str());
  return false;
}

bool FlashFile::LoadFromMemory(const void* bytes, unsigned size) {
  m_source = "(binary scene in memory)";
  return readBinaryMemory(bytes, size);
}

bool FlashFile::readBinaryMemory(const void* bytes, unsigned size) {
  FlashBinaryReader r;
  r.LoadFromMemory(bytes, size);
  Free();
  if (readBinary(r) && binaryValueProblem(*this).empty()) return true;
  Free();
  return false;
}

template <class T>
bool FlashFile::readTable(FlashBinaryReader& r, std::vector<std::unique_ptr<T>>& table) {
  int count = 0;
  if (!FlashBinary::ReadCount(r, count, FlashBinary::kMinSymbolBytes)) return false;
  for (int i = 0; i < count; ++i) {
    table.push_back(std::make_unique<T>());
    if (!table.back()->LoadBin(this, r)) return false;
  }
  return true;
}

bool FlashFile::readBinary(FlashBinaryReader& r) {
  tRefusal.clear();
  std::string tag;
  std::uint32_t version = 0;
  if (!r.Read(tag) || tag != kTag || !r.Read(version)) return false;
  if (version != kVersionTables && version != kVersionWithFrameRate) return false;
  // The binary form holds its paths whole, each checked as it is read.
  const std::size_t slash = m_source.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : m_source.substr(0, slash);
  if (!m_bitmaps.LoadBin(r, folder, m_source.c_str())) return false;

  const std::uint32_t start = sys::getTimeMS();
  int sheets = 0;
  if (!FlashBinary::ReadCount(r, sheets, FlashBinary::kMinEntryBytes)) return false;
  m_spriteSheets.resize((size_t)sheets);
  // A sheet whose path leaves the title folder is refused (traced) and left
  // out, and the rest of the scene loads; a sheet path that names no file is
  // damage of this file, not of a sheet.
  for (SpriteSheetEntry& e : m_spriteSheets) {
    if (!r.Read(e.name) || !r.Read(e.path)) return false;
    if (!contentpath::allowJoined(folder, e.path, m_source.c_str())) {
      e.path.clear();
    } else if (!sheetHeld(e.name, e.path) && !File::isFileExist(e.path.c_str()) &&
               !File::isFileExist(SpriteSheet::BinaryName(e.path).c_str())) {
      tRefusal = "sprite sheet \"" + e.name.substr(0, 64) + "\" names no file";
      return false;
    }
  }
  loadSpriteSheets();
  traceDuration("--------------------Flash file::Load spriteSheet from bin duration = %.4f", start, __LINE__);

  if (!readTable(r, m_animations) || !readTable(r, m_sprites) || !readTable(r, m_scenes)) return false;
  if (version == kVersionTables) return r.Remaining() == 0;

  std::int32_t frameRate = 0;
  if (!r.Read(frameRate) || frameRate <= 0) return false;
  m_frameRate = frameRate;
  auto readPhysics = [&r](auto& table) {
    for (auto& symbol : table) {
      bool has = false;
      if (!r.Read(has)) return false;
      if (!has) continue;
      auto physics = std::make_unique<PhysicsInfo>();
      if (!physics->LoadFromBin(r)) return false;
      symbol->SetPhysicsInfo(std::move(physics));
    }
    return true;
  };
  return readPhysics(m_animations) && readPhysics(m_sprites) && readPhysics(m_scenes) && r.Remaining() == 0;
}

std::vector<unsigned char> FlashFile::SaveToMemory() const {
  FlashBinaryWriter w;
  w << std::string(kTag) << kVersionWithFrameRate;
  m_bitmaps.SaveBin(w);
  w << (std::uint32_t)m_spriteSheets.size();
  for (const SpriteSheetEntry& e : m_spriteSheets) w << e.name << SpriteSheet::FoldParentSteps(e.path);
  auto writeTable = [&w](const auto& table) {
    w << (std::uint32_t)table.size();
    for (const auto& symbol : table) symbol->SaveBin(w);
  };
  writeTable(m_animations);
  writeTable(m_sprites);
  writeTable(m_scenes);
  w << (std::int32_t)m_frameRate;
  auto writePhysics = [&w](const auto& table) {
    for (const auto& symbol : table) {
      const PhysicsInfo* physics = symbol->GetPhysicsInfo();
      w << (physics != nullptr);
      if (physics) physics->SaveToBin(w);
    }
  };
  writePhysics(m_animations);
  writePhysics(m_sprites);
  writePhysics(m_scenes);
  return std::vector<unsigned char>(w.GetData(), w.GetData() + w.GetPos());
}

bool FlashFile::SaveToBin(const std::string& path) const {
  const std::vector<unsigned char> bytes = SaveToMemory();
  return BinaryAccess::SaveDiskFile::Save(path, bytes.data(), (unsigned)bytes.size());
}

namespace {
template <class T>
T* findByName(const std::vector<std::unique_ptr<T>>& table, const char* name) {
  if (!name) return nullptr;
  for (const auto& symbol : table)
    if (symbol->GetName() == name) return symbol.get();
  return nullptr;
}

// The first value of a keyframe that no scene could use, in words; null when
// every one is usable.
const char* frameValueProblem(const FrameInfos& f) {
  const float numbers[] = {f.startTime, f.duration, f.position.x, f.position.y, f.scale.x, f.scale.y, f.skew.x,
                           f.skew.y, f.anchor.x, f.anchor.y, f.color.a, f.color.r, f.color.g, f.color.b,
                           f.p1x, f.p1y, f.p2x, f.p2y};
  for (float v : numbers)
    if (!std::isfinite(v)) return "a keyframe number that is not finite";
  if (f.startTime < 0.0f || f.duration < 0.0f) return "a keyframe time below zero";
  if (f.tweenType < TWEEN_NONE || f.tweenType > TWEEN_CUSTOM) return "an unknown tween";
  return nullptr;
}

// What a binary form just read into `file` holds that no scene could play (a
// name that refers to nothing in the file, a time or number out of range),
// in words; empty when every value is usable. The names are looked up in
// sets made once, and the words are made only for a refusal, so a whole
// cache costs a small part of its load.
std::string binaryValueProblem(FlashFile& file) {
  std::unordered_set<std::string_view> animations, sprites;
  animations.reserve((std::size_t)file.GetAnimationCount());
  for (int i = 0; i < file.GetAnimationCount(); ++i) animations.insert(file.GetAnimationAt(i)->GetName());
  sprites.reserve((std::size_t)file.GetSpriteCount());
  for (int i = 0; i < file.GetSpriteCount(); ++i) sprites.insert(file.GetSpriteAt(i)->GetName());
  auto name = [](const std::string& text) { return "\"" + text.substr(0, 64) + "\""; };
  auto checkLayer = [&](const AnimationDatas& symbol, const LayerInfos& layer) {
    auto where = [&] { return "symbol " + name(symbol.GetName()) + ", layer " + name(layer.GetName()) + ": "; };
    if (!std::isfinite(layer.GetDuration()) || layer.GetDuration() < 0.0f) return where() + "a duration out of range";
    const auto* elements = dynamic_cast<const AnimatedElementLayerDatas*>(&layer);
    const auto* spriteLayer = elements ? nullptr : dynamic_cast<const SpriteLayerDatas*>(&layer);
    const auto* sheets = elements || spriteLayer ? nullptr : dynamic_cast<const SpriteSheetLayerDatas*>(&layer);
    if (elements && !elements->GetAnimatedElementName().empty() && !animations.count(elements->GetAnimatedElementName()))
      return where() + "element " + name(elements->GetAnimatedElementName()) + " is not in the file";
    if (spriteLayer && !spriteLayer->GetSpriteDescriptorName().empty() &&
        !sprites.count(spriteLayer->GetSpriteDescriptorName()))
      return where() + "sprite " + name(spriteLayer->GetSpriteDescriptorName()) + " is not in the file";
    if (sheets && !sheets->sheetName.empty() && !file.GetSpriteSheet(sheets->sheetName))
      return where() + "sprite sheet " + name(sheets->sheetName) + " is not in the file";
    // Only an element's or a sprite's layer plays other animations by name.
    const bool plays = elements || spriteLayer;
    for (int i = 0; i < layer.GetFrameCount(); ++i) {
      const FrameInfos* frame = layer.GetFrameAt(i);
      if (const char* bad = frameValueProblem(*frame)) return where() + bad;
      if (!plays) continue;
      // A sheet frame name the sheet lacks shows nothing, in either form.
      if (const auto* play = dynamic_cast<const AnimatedElementLayerFrameDatas*>(frame)) {
        const std::string& animation = play->GetAnimationName();
        if (animation.empty()) continue;
        const bool found = dynamic_cast<const SpriteLayerFrameDatas*>(frame) ? sprites.count(animation) != 0
                                                                             : animations.count(animation) != 0;
        if (!found) return where() + "animation " + name(animation) + " is not in the file";
      }
    }
    return std::string();
  };
  auto checkSymbol = [&](const AnimationDatas& symbol) {
    if (!std::isfinite(symbol.GetDuration()) || symbol.GetDuration() < 0.0f)
      return "symbol " + name(symbol.GetName()) + ": a duration out of range";
    for (int i = 0; i < symbol.GetNamedFrameCount(); ++i)
      if (const char* bad = frameValueProblem(*const_cast<AnimationDatas&>(symbol).GetNamedFrameInfos(i)))
        return "symbol " + name(symbol.GetName()) + ", a named frame: " + bad;
    for (int i = 0; i < symbol.GetLayerCount(); ++i) {
      std::string bad = checkLayer(symbol, *symbol.GetLayerInfosAt(i));
      if (!bad.empty()) return bad;
    }
    if (const PhysicsInfo* physics = symbol.GetPhysicsInfo())
      for (const PhysicsObjectInfo& object : physics->objects)
        if (!object.animation.empty() && !animations.count(object.animation) && !sprites.count(object.animation))
          return "symbol " + name(symbol.GetName()) + ": physics object " + name(object.animation) + " is not in the file";
    return std::string();
  };
  std::string problem;
  for (int i = 0; i < file.GetAnimationCount(); ++i)
    if ((problem = checkSymbol(*file.GetAnimationAt(i))).size()) return problem;
  for (int i = 0; i < file.GetSpriteCount(); ++i)
    if ((problem = checkSymbol(*file.GetSpriteAt(i))).size()) return problem;
  for (int i = 0; i < file.GetSceneCount(); ++i)
    if ((problem = checkSymbol(*file.GetSceneAt(i))).size()) return problem;
  return problem;
}

// The symbols the file's scenes show: the scenes, and the elements and
// sprites their layers, keyframes and physics objects play, on down. (Code
// may make other symbols of the file by name; what they show is not known
// here.)
std::vector<const AnimationDatas*> symbolsScenesShow(FlashFile& file) {
  std::unordered_map<std::string_view, const AnimationDatas*> elements, sprites;
  for (int i = 0; i < file.GetAnimationCount(); ++i) elements.emplace(file.GetAnimationAt(i)->GetName(), file.GetAnimationAt(i));
  for (int i = 0; i < file.GetSpriteCount(); ++i) sprites.emplace(file.GetSpriteAt(i)->GetName(), file.GetSpriteAt(i));
  std::vector<const AnimationDatas*> shown;
  std::unordered_set<const AnimationDatas*> seen;
  auto reach = [&](const AnimationDatas* symbol) {
    if (symbol && seen.insert(symbol).second) shown.push_back(symbol);
  };
  auto byName = [&](const std::unordered_map<std::string_view, const AnimationDatas*>& table, const std::string& name) {
    const auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
  };
  for (int i = 0; i < file.GetSceneCount(); ++i) reach(file.GetSceneAt(i));
  for (std::size_t next = 0; next < shown.size(); ++next) {
    const AnimationDatas& symbol = *shown[next];
    for (int i = 0; i < symbol.GetLayerCount(); ++i) {
      const LayerInfos* layer = symbol.GetLayerInfosAt(i);
      if (const auto* e = dynamic_cast<const AnimatedElementLayerDatas*>(layer))
        reach(byName(elements, e->GetAnimatedElementName()));
      else if (const auto* s = dynamic_cast<const SpriteLayerDatas*>(layer))
        reach(byName(sprites, s->GetSpriteDescriptorName()));
      else
        continue;  // only an element's or a sprite's layer plays other symbols by name
      for (int k = 0; k < layer->GetFrameCount(); ++k)
        if (const auto* play = dynamic_cast<const AnimatedElementLayerFrameDatas*>(layer->GetFrameAt(k)))
          reach(byName(dynamic_cast<const SpriteLayerFrameDatas*>(play) ? sprites : elements, play->GetAnimationName()));
    }
    if (const PhysicsInfo* physics = symbol.GetPhysicsInfo())
      for (const PhysicsObjectInfo& object : physics->objects) {
        reach(byName(elements, object.animation));
        reach(byName(sprites, object.animation));
      }
  }
  return shown;
}

// Each keyframe of a sheet layer the scenes show should show a frame its
// sheet has. A sheet read from its binary atlas that lacks one is read from
// its XML instead (named), since an atlas damaged in a name holds everything
// else; a frame still missing then shows nothing, and the first is named
// (the rest counted).
void traceMissingSheetFrames(FlashFile& file) {
  auto name = [](const std::string& text) { return "\"" + text.substr(0, 64) + "\""; };
  std::string first;
  int missing = 0;
  for (const AnimationDatas* symbol : symbolsScenesShow(file))
    for (int i = 0; i < symbol->GetLayerCount(); ++i) {
      const auto* layer = dynamic_cast<const SpriteSheetLayerDatas*>(symbol->GetLayerInfosAt(i));
      SpriteSheet* sheet = layer && !layer->sheetName.empty() ? file.GetSpriteSheet(layer->sheetName) : nullptr;
      // A sheet that did not load at all has been named already.
      if (!sheet || sheet->GetFrameCount() == 0) continue;
      for (int k = 0; k < layer->GetFrameCount(); ++k) {
        const auto* key = dynamic_cast<const SpriteSheetLayerFrameDatas*>(layer->GetFrameAt(k));
        if (!key || key->Frame.empty() || sheet->GetFrame(key->Frame.c_str())) continue;
        const std::string where = "symbol " + name(symbol->GetName()) + ", layer " + name(layer->GetName());
        // Changed for this file alone: a sheet other files share is copied first.
        sheet = file.OwnSpriteSheet(layer->sheetName);
        if (sheet->ReadXmlInstead("it has no frame " + name(key->Frame) + " (" + where + " of " +
                                  file.GetSourceName() + ")") &&
            sheet->GetFrame(key->Frame.c_str()))
          continue;
        if (missing++ == 0)
          first = where + ": frame " + name(key->Frame) + " is not in sprite sheet " + name(layer->sheetName) + " (" +
                  sheet->GetPath() + ")";
      }
    }
  if (missing == 1)
    FLASH_TRACE(kSource, "Scene file %s: %s; it shows nothing there", file.GetSourceName().c_str(), first.c_str());
  else if (missing > 1)
    FLASH_TRACE(kSource, "Scene file %s: %s; it shows nothing there (and %d more keyframes show frames their sheets "
                "lack)", file.GetSourceName().c_str(), first.c_str(), missing - 1);
}

}  // namespace

SpriteSheet* FlashFile::OwnSpriteSheet(const std::string& name) {
  for (auto& sheet : m_sheets) {
    if (sheet->GetName() != name) continue;
    if (sheet.use_count() > 1) {
      // Read again for this file: the bytes are what the shared one was read from.
      auto own = std::make_shared<SpriteSheet>();
      own->Load(sheet->GetName(), sheet->GetPath());
      sheet = std::move(own);
    }
    return sheet.get();
  }
  return nullptr;
}

std::string FlashFile::UnplayableValue() { return binaryValueProblem(*this); }

void FlashFile::loadSpriteSheets() {
  m_sheets.clear();
  for (const SpriteSheetEntry& e : m_spriteSheets) {
    if (e.path.empty()) {
      m_sheets.push_back(std::make_shared<SpriteSheet>());
      continue;
    }
    bool loaded = false;
    m_sheets.push_back(sharedSheet(e.name, e.path, loaded));
    if (!loaded) traceSheetNotLoaded(m_source, e);
  }
}

SpriteSheet* FlashFile::GetSpriteSheet(const std::string& name) const {
  for (const auto& sheet : m_sheets)
    if (sheet->GetName() == name) return sheet.get();
  return nullptr;
}

AnimationDatas* FlashFile::GetAnimationDatas(const std::string& name) { return findByName(m_animations, name.c_str()); }
SpriteInfos* FlashFile::GetspriteInfos(const std::string& name) { return findByName(m_sprites, name.c_str()); }
AnimationDatas* FlashFile::GetSceneDatas(const char* name) { return findByName(m_scenes, name); }

FlashScene* FlashFile::CreateScene(const char* name) {
  auto* scene = new FlashScene();
  scene->SetFlashFile(this);
  scene->SetAnimationDatas(GetSceneDatas(name));
  return scene;
}

SpriteNode* FlashFile::CreateSprite(const std::string& name) {
  auto* sprite = new SpriteNode();
  sprite->SetAnimationDatas(GetspriteInfos(name));
  return sprite;
}

FlashAnimatedElement* FlashFile::CreateAnimatedNode(const std::string& name) {
  auto* element = new FlashAnimatedElement();
  AnimationDatas* animation = GetAnimationDatas(name);
  if (!animation)
    traceInCategory(0xFFFFFFFFu, kSource, __LINE__, false, true, false, "Can not find animation %s!!!", name.c_str());
  element->SetAnimationDatas(animation);
  return element;
}
