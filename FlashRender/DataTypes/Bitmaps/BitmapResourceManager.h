#pragma once
// The bitmap table of a scene file: names, by which bitmap keyframes refer to
// images, and the image paths. An entry holds no texture: every draw asks the
// texture manager for it by path, so a bitmap costs nothing until drawn.
#include "FlashRender/DataTypes/Animation/FlashBinary.h"

#include <string>
#include <vector>

class FlashMatrix;
class TiXmlElement;

class BitmapResource {
public:
  void Load(const char* name, const char* path);
  const char* GetName() const { return m_name.c_str(); }
  const char* GetPath() const { return m_path.c_str(); }
  void Free();
  // Queues the whole image as one quad at the node's origin, one unit per
  // texel, linearly filtered, through the renderer's current matrix (the
  // argument is not used). Nothing when the image cannot be loaded.
  void Draw(FlashMatrix& matrix);

private:
  std::string m_name;
  std::string m_path;
};

class BitmapResourceManager {
public:
  // `count` empty entries (the earlier ones are released).
  void Init(int count);
  // Entry `index` from an XML entry: "Name", and "Path" relative to the base
  // folder; `source` is the scene file, for the trace of a refused path.
  void LoadBitmapResource(int index, const TiXmlElement* element, const char* baseFolder,
                          const char* source = nullptr);
  // The first entry of that name; null for a null or unknown name.
  BitmapResource* GetBitmapResource(const char* name);
  int GetCount() const { return (int)m_resources.size(); }
  BitmapResource* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_resources[(size_t)i] : nullptr; }
  void Free() { m_resources.clear(); }
  bool SaveBin(FlashBinaryWriter& w) const;
  // False when the table runs past the data. `folder` and `source`: where the binary scene was read from, for the
  // check of the picture paths it holds.
  bool LoadBin(FlashBinaryReader& r, const std::string& folder = std::string(), const char* source = nullptr);

private:
  std::vector<BitmapResource> m_resources;
};
