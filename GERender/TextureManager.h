#pragma once
// The one place where textures are created, shared by name, counted against a
// fixed budget of texture memory, evicted and released. Loads and creations
// of one name share one texture and count references; callers hold plain
// pointers and give them back with ReleaseTexture, never deleting them.
// Before every upload a texture asks Require(bytes), which evicts the content
// of the file textures idle longest until the bytes fit.
#include "GEBase/Singleton.h"
#include "GERender/GLTexture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class GLTextureManager2 : public Singleton<GLTextureManager2, Tag_Singleton_Manual> {
public:
  static constexpr std::int32_t kDefaultBudget = 0x900000;
  // A texture used more recently than this is never evicted.
  static constexpr double kMinIdleSeconds = 0.2;

  GLTextureManager2();
  ~GLTextureManager2();

  GLTexture* LoadTexture(const char* path, bool alphaMask);
  GLTexture* GetTexture(const char* path);
  // Images decoded ahead of their use (by the loading worker), kept until
  // a load of their path uploads them instead of decoding the file again,
  // whichever caller asks first; DropDecoded lets the rest go.
  void KeepDecoded(const std::string& path, std::unique_ptr<ImageData> image);
  void DropDecoded();
  // The image kept for exactly this path, no longer kept; null when none is
  // (the caller decodes the file itself). For callers that want the pixels
  // rather than a texture, a mini-game's pictures say.
  std::unique_ptr<ImageData> TakeDecoded(const std::string& path);
  int GetDecodedCount() const { return (int)mDecoded.size(); }
  // Tries the path as it is when it ends in a known extension, else with
  // ".udi", ".tga", ".bmp", ".png" and ".jpg" appended, in this order. A found
  // texture is renamed to `alias` when one is given (it stays listed under
  // its file path).
  GLTexture* LoadTextureNoExpand(const char* path, const char* alias, unsigned* reserved,
                                 bool alphaMask);
  GLTexture* CreateTexture(const char* name, unsigned width, unsigned height, const void* pixels,
                           unsigned bpp, unsigned formatCode, unsigned paletteKind, bool alphaMask);
  // Drops one reference; the last one frees the texture with its GL content.
  // A name that is not a map key is also looked for among the textures'
  // own names (aliases).
  void ReleaseTexture(const char* name);
  void ReleaseTexture(GLTexture* texture);
  GLTexture* FindTexture(const std::string& name);
  void MarkTextureUnUsed(const std::string& name);
  void MarkTextureUsed(const std::string& name);

  bool Require(int bytes);
  std::int32_t GetFreeVRamSize() const;
  std::int32_t GetVramInUse() const;
  int GetTextureInMemorycount() const;
  int GetTextureCount() const { return (int)mTextures.size(); }
  GLTexture* GetUnusedTexture() const;
  void AddGLTexture(GLTexture* texture);
  void RemoveTextureFromMap(const char* name);
  void Dump() const;
  void DisplayInfos(const char*, const char*) {}

  std::int32_t budget() const { return mBudget; }
  // For tests and tools; the title keeps the default.
  void setBudget(std::int32_t bytes) { mBudget = bytes; }

  // Copied into every new texture. The text engine changes them around the
  // creation of its glyph pages and restores them afterwards.
  GLTexture::TextureParam mDefaultParam;

private:
  using Map = std::map<std::string, GLTexture*>;
  Map::iterator findEntry(const char* name);
  Map::iterator findEntry(GLTexture* texture);
  void releaseEntry(Map::iterator it);
  static void destroyTexture(GLTexture* texture);

  Map mTextures;
  std::map<std::string, std::unique_ptr<ImageData>> mDecoded;
  // Picture files refused in this run, by path, with the size and change
  // time they had: a damaged file is decoded and reported once, not for
  // every frame that draws it. Bounded: when full it starts again.
  static constexpr std::size_t kMostRefused = 4096;
  std::map<std::string, std::string> mRefused;
  std::int32_t mBudget = kDefaultBudget;
};

// The budgeted texture manager, created on first call and kept for the life
// of the process.
GLTextureManager2* gxGetTextureManager2();
