#pragma once
// Texture atlases: pages (image files beside the sheet) and named frames,
// each frame a list of rectangles cut from the pages and placed at an offset
// in the frame's own coordinates. A sheet is read from its binary form
// (".ssb", tried first) or from its XML; loading only reads data, and page
// textures are fetched by path from the texture manager when drawn.
//
// Damaged data is refused as a whole: a count larger than what follows, a
// frame without a name, a page of no size or a region naming a page the
// sheet does not have leaves the sheet empty. A region that does not lie in
// its page (or has no size) refuses a binary atlas, whose XML is then read;
// in the XML it is left out of its frame, named with its value.
#include "FlashRender/Core/Types/FlashMatrix.h"
#include "FlashRender/DataTypes/Animation/FlashBinary.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class GLTexture;
class StringCollection;
class TiXmlElement;

class SpriteSheetTexturePage {
public:
  SpriteSheetTexturePage() = default;
  ~SpriteSheetTexturePage() { Free(); }
  SpriteSheetTexturePage(const SpriteSheetTexturePage&) = delete;
  SpriteSheetTexturePage& operator=(const SpriteSheetTexturePage&) = delete;

  // `sheet` is the sheet file that names the page, for the trace of a page
  // path that leads out of the title folder (the page then has no texture).
  void Load(const TiXmlElement* e, const std::string& folder, const char* sheet = nullptr);
  bool LoadFromBin(FlashBinaryReader& r, const std::string& folder, const char* sheet = nullptr);
  void SaveToBin(FlashBinaryWriter& w) const;
  void GenerateFullPath(const std::string& folder, const char* sheet = nullptr);
  // The page texture, loaded by the texture manager on first use.
  GLTexture* GetTexture();
  // Gives back the reference this page took, if it took one.
  void Free();

  const std::string& GetFullPath() const { return m_fullPath; }

  std::string Path;
  int Width = 0;
  int Height = 0;

private:
  std::string m_fullPath;
  bool m_fetched = false;
};

class SpriteFrameRegion {
public:
  static constexpr int kAbsentDelta = -999999;

  void Load(const TiXmlElement* e);
  // The eight values in record order; stops at the first one that is missing.
  bool LoadFromBin(FlashBinaryReader& r);
  void SaveToBin(FlashBinaryWriter& w) const;
  void SetTexturePage(SpriteSheetTexturePage* page);
  void SetUV();
  SpriteSheetTexturePage* GetTexturePage() const { return page; }
  // Tiled sheets draw as any other; the flag is handed on and kept nowhere.
  void SetTileUsage(bool) {}
  // Queues the rectangle; the renderer's current matrix places it.
  void Draw(const FlashMatrix&);
  // Maps the corners through m (kept in `corners`) and tests the truncated
  // bounding box against the screen.
  bool IsOnScreen(const FlashMatrix& m);

  int PageIndex = 0;
  int filter = 0x2601;  // GL_LINEAR
  int X = 0, Y = 0, Width = 0, Height = 0;
  int DeltaX = kAbsentDelta, DeltaY = kAbsentDelta;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  FlashMatrix::Point corners[4] = {};
  SpriteSheetTexturePage* page = nullptr;
};

class SpriteFrame {
public:
  // False for a frame without "Name" or with fewer region elements than
  // "RegionCount" says.
  bool Load(const TiXmlElement* e);
  bool LoadFromBin(FlashBinaryReader& r);
  void SaveToBin(FlashBinaryWriter& w) const;
  void Draw(const FlashMatrix& m);
  // Any region on screen, through m followed by the camera view when given.
  bool IsOnScreen(const FlashMatrix& m, const FlashMatrix* cameraView);
  void GetNeededTexturesPath(StringCollection& list) const;
  void Free() { regions.clear(); }

  int GetRegionCount() const { return (int)regions.size(); }
  SpriteFrameRegion& GetRegion(int i) { return regions[(size_t)i]; }

  std::string name;
  std::vector<SpriteFrameRegion> regions;
};

class SpriteSheet {
public:
  static constexpr std::uint32_t kVersion = 4096;

  SpriteSheet() = default;
  ~SpriteSheet() { Free(); }
  SpriteSheet(const SpriteSheet&) = delete;
  SpriteSheet& operator=(const SpriteSheet&) = delete;

  // 1 when the ".ssb" or the XML was read, else 0 (the sheet stays empty).
  int Load(std::string name, std::string path);
  // The sheet's entry of a binary scene file: name and path, then Load.
  // False only when the entry itself is cut short.
  bool LoadBin(FlashBinaryReader& r);
  // The entry with the path's "/.." steps folded.
  void SaveBin(FlashBinaryWriter& w) const;
  // Writes the sheet as ".ssb"; false when the file could not be written.
  bool SaveToBin(const std::string& path) const;
  std::vector<unsigned char> SaveToMemory() const;
  bool LoadFromBin(std::string name, std::string ssbPath);
  // Whether the sheet was read from its binary atlas.
  bool FromBinary() const { return m_fromBinary; }
  // A binary atlas found wanting after it loaded (a frame its scenes show is
  // not in it): the sheet is read from its XML instead, the atlas named with
  // `why`. False, the sheet as it was, when it was not read from an atlas or
  // its XML does not load.
  bool ReadXmlInstead(const std::string& why);
  // The binary form from bytes; on refusal the sheet is empty again.
  bool LoadFromMemory(const void* bytes, unsigned size);
  // The XML form from bytes; on refusal the sheet is empty again.
  bool LoadXmlFromMemory(const void* bytes, unsigned size);

  bool LoadPages(const TiXmlElement* pages);
  bool LoadFrames(const TiXmlElement* frames);
  bool LoadPagesFromBin(FlashBinaryReader& r);
  bool LoadFramesFromBin(FlashBinaryReader& r);
  void EvaluateIstiled();
  // Binds every region to its page; false when a region names no page.
  bool SetFrameRegionProperties();
  bool SetFrameRegionProperties(SpriteFrame* frame);
  bool UseTile() const { return m_tiled; }

  int GetPageCount() const { return (int)m_pages.size(); }
  // Null outside the pages.
  SpriteSheetTexturePage* GetPageAt(int i) const;
  int GetFrameCount() const { return (int)m_frames.size(); }
  SpriteFrame* GetFrame(int i) const;
  SpriteFrame* GetFrame(const char* name) const;
  void GetTextureList(StringCollection& list) const;
  void Free();

  const std::string& GetName() const { return m_name; }
  const std::string& GetPath() const { return m_path; }
  const std::string& GetFolder() const { return m_folder; }

  // The ".ssb" beside a sheet file: the file name's extension replaced (a
  // "." in a folder name is not an extension), ".ssb" appended without one.
  static std::string BinaryName(const std::string& path);
  // "/.." steps folded into the text before them: a/../b.xml gives a/b.xml.
  static std::string FoldParentSteps(std::string path);

private:
  // The tag, the version and the tables of an atlas loaded into r.
  bool readLoaded(FlashBinaryReader& r);
  bool readBinary(FlashBinaryReader& r);
  bool loadXml(class TiXmlDocument& doc);
  // The regions of the XML's frames (under `frames`) that do not fit their
  // page left out, each named (a few, then a count).
  void leaveOutUnfitRegions(const TiXmlElement* frames);
  // The first region that does not fit its page, in words; empty when none.
  std::string unfitRegion() const;
  void setNameAndPath(const std::string& name, const std::string& path);
  // The frames by name, the first of equal names kept: rebuilt whenever
  // frames are read, so a lookup by name does not walk the frames.
  void indexFrames();

  std::string m_name;
  std::string m_path;
  std::string m_folder;
  std::vector<std::unique_ptr<SpriteSheetTexturePage>> m_pages;
  std::vector<std::unique_ptr<SpriteFrame>> m_frames;
  std::unordered_map<std::string, SpriteFrame*> m_frameByName;
  bool m_tiled = false;
  bool m_fromBinary = false;
  // Why the form being read was refused, when its values (not its layout)
  // said so; the file being read, for the traces.
  std::string m_refusal;
  std::string m_reading;
};
