#pragma once
// One scene file: its bitmap table, its sprite-sheet entries and three
// tables of symbols (animated elements, sprites, scenes). Load is given the
// XML form's path and reads the binary form of the same name (".flb") first.
//
// The binary form is versioned: 4096 holds the tables only; 4097, which
// SaveToBin writes, adds the frame rate and each symbol's physics block at
// the end, so a scene keeps both whichever form was loaded.
#include "FlashRender/DataTypes/Animation/AnimationDatas.h"
#include "FlashRender/DataTypes/Bitmaps/BitmapResourceManager.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"

#include <memory>
#include <string>
#include <vector>

class FlashAnimatedElement;
class FlashScene;
class SpriteNode;

class FlashFile {
public:
  static constexpr std::uint32_t kVersionTables = 4096;
  static constexpr std::uint32_t kVersionWithFrameRate = 4097;
  static constexpr int kDefaultFrameRate = 24;

  // One entry of the sprite-sheet table: the sheet's name and file.
  struct SpriteSheetEntry {
    std::string name;
    std::string path;
  };

  FlashFile() = default;
  ~FlashFile() { Free(); }
  FlashFile(const FlashFile&) = delete;
  FlashFile& operator=(const FlashFile&) = delete;

  // True when the binary or the XML form was read.
  bool Load(std::string path);
  // False for a missing file, a wrong tag or version, or damaged content
  // (then the tables are empty again).
  bool LoadFromBin(const std::string& path);
  bool LoadFromMemory(const void* bytes, unsigned size);
  // The XML form from bytes in memory; the base folder is given.
  bool LoadXmlFromMemory(const void* bytes, unsigned size, const std::string& baseFolder);
  // True when every byte was written.
  bool SaveToBin(const std::string& path) const;
  // The binary form in memory.
  std::vector<unsigned char> SaveToMemory() const;
  // Every table emptied; base folder and frame rate stay.
  void Free();

  // The binary form's name: the file name's extension replaced by ".flb".
  static std::string BinaryName(const std::string& xmlPath);
  // What this file holds that no scene could play (a name that refers to
  // nothing in the file, a time or number out of range), in words; empty
  // when every value is usable. A binary form holding such a value is refused.
  std::string UnplayableValue();

  BitmapResource* GetBitmapResource(const char* name) { return m_bitmaps.GetBitmapResource(name); }
  BitmapResourceManager& GetBitmaps() { return m_bitmaps; }
  const std::vector<SpriteSheetEntry>& GetSpriteSheetEntries() const { return m_spriteSheets; }
  // The loaded sheet of that name; null when the table has none.
  SpriteSheet* GetSpriteSheet(const std::string& name) const;
  // The sheet `name` as this file's own, to be changed: one shared with
  // other scene files is first replaced by one read for this file alone, so
  // what changes in it changes no other. Null when there is none.
  SpriteSheet* OwnSpriteSheet(const std::string& name);
  int GetSpriteSheetCount() const { return (int)m_sheets.size(); }
  // The i-th sheet of the table; null outside 0 to count - 1.
  SpriteSheet* GetSpriteSheetAt(int i) const {
    return i >= 0 && i < (int)m_sheets.size() ? m_sheets[(size_t)i].get() : nullptr;
  }
  AnimationDatas* GetAnimationDatas(const std::string& name);
  SpriteInfos* GetspriteInfos(const std::string& name);
  AnimationDatas* GetSceneDatas(const char* name);
  int GetAnimationCount() const { return (int)m_animations.size(); }
  int GetSpriteCount() const { return (int)m_sprites.size(); }
  int GetSceneCount() const { return (int)m_scenes.size(); }
  AnimationDatas* GetAnimationAt(int i) { return at(m_animations, i); }
  SpriteInfos* GetSpriteAt(int i) { return at(m_sprites, i); }
  AnimationDatas* GetSceneAt(int i) { return at(m_scenes, i); }
  // New nodes playing the record of that name; each is always made, without
  // animation data when there is no such record (the animated element's
  // case is traced). The caller owns the node.
  FlashScene* CreateScene(const char* name);
  SpriteNode* CreateSprite(const std::string& name);
  FlashAnimatedElement* CreateAnimatedNode(const std::string& name);

  int GetFrameRate() const { return m_frameRate; }
  const std::string& GetBaseFolder() const { return m_baseFolder; }
  // The file being read or last read (its path, or a note for bytes given
  // in memory): the traces about its records name it.
  const std::string& GetSourceName() const { return m_source; }

  // The XML sections, each from its element.
  void LoadImageResources(const TiXmlElement* images);
  void LoadSpriteSheets(const TiXmlElement* sheets);
  // Table entry `index` from its element ("Name", and "Path" under the base
  // folder), its sheet loaded; false for an index outside the table.
  bool LoadSpriteSheet(int index, const TiXmlElement* sheet);
  void LoadAnimatedElements(const TiXmlElement* section);
  void LoadSprites(const TiXmlElement* section);
  void LoadScenes(const TiXmlElement* section);

private:
  template <class T>
  static T* at(std::vector<std::unique_ptr<T>>& table, int i) {
    return i >= 0 && i < (int)table.size() ? table[(size_t)i].get() : nullptr;
  }
  bool readBinary(FlashBinaryReader& r);
  bool readBinaryMemory(const void* bytes, unsigned size);
  template <class T>
  bool readTable(FlashBinaryReader& r, std::vector<std::unique_ptr<T>>& table);
  template <class T>
  void loadTable(const TiXmlElement* section, std::vector<std::unique_ptr<T>>& table);
  bool loadXml(class TiXmlDocument& doc);
  // Loads the sheet of every table entry (an unreadable one stays empty).
  void loadSpriteSheets();

  BitmapResourceManager m_bitmaps;
  std::string m_baseFolder;
  std::string m_source;
  std::vector<std::unique_ptr<SpriteInfos>> m_sprites;
  std::vector<std::unique_ptr<AnimationDatas>> m_animations;
  std::vector<std::unique_ptr<AnimationDatas>> m_scenes;
  std::vector<SpriteSheetEntry> m_spriteSheets;
  // Shared with the other scene files loaded on the same thread that name
  // the same sheet at the same path, while one holds it (read once).
  std::vector<std::shared_ptr<SpriteSheet>> m_sheets;
  int m_frameRate = kDefaultFrameRate;
};
