/*
 * Keeps textures in one map by path or name and takes them from loading to destruction.
 * LoadTexture answers from the map first, then from the list of refused files, and only then
 * uploads an image decoded ahead or reads the file; CreateTexture lists textures made from the
 * caller's pixels. Releases find the entry by name or pointer and pass through releaseEntry, which
 * unlists a texture before destroying it. Require makes room by unloading content while the
 * texture objects stay listed, so pointers held elsewhere remain valid.
 */
#include "GERender/TextureManager.h"

#include "GEBase/ContentPath.h"
#include "GEBase/File.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "GERender/Image.h"
#include "GERender/RenderHeader.h"

#include <GLES/gl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

GLTextureManager2* gxGetTextureManager2() { return &GLTextureManager2::instance(); }

GLTextureManager2::GLTextureManager2() : mDefaultParam{GL_LINEAR, GL_CLAMP_TO_EDGE} {}

// Nothing calls it: the manager lives as long as the process. Entries are
// forgotten, not destroyed, since callers may still hold their pointers.
GLTextureManager2::~GLTextureManager2() { mTextures.clear(); }

// The counterpart of newTexture: the object was constructed in place in render heap memory, so the
// destructor is called by hand and the block given back. The map is not touched; a listed texture
// must be erased from it first.
void GLTextureManager2::destroyTexture(GLTexture* texture) {
  if (!texture) return;
  texture->~GLTexture();
  RH_MemFree(texture);
}

namespace {
GLTexture* newTexture(bool alphaMask) {
  void* memory = RH_ALLOC(sizeof(GLTexture));
  if (!memory) return nullptr;
  return new (memory) GLTexture(alphaMask, 10);
}
}  // namespace

namespace {
// The file's path, size and change time, or false when there is no file:
// asked of the door, beneath the title folder, only for a path refused
// before (a texture that loads costs its one open and read, nothing more).
bool fileStamp(const char* path, std::string& stamp) {
  std::string fixed(path);
  struct stat st;
  if (!File::checkFilePath(fixed, 1) || !contentpath::statFile(fixed.c_str(), &st)) return false;
  char tail[64];
  // The stamp joins path, size and change time, as in "a.png|1024|1700000000.000000005". The
  // nanoseconds are padded to nine digits, so a rewrite within the same second still gives a
  // different stamp.
  std::snprintf(tail, sizeof tail, "|%lld|%lld.%09ld", (long long)st.st_size, (long long)st.st_mtim.tv_sec,
                (long)st.st_mtim.tv_nsec);
  stamp = fixed + tail;
  return true;
}
}  // namespace

GLTexture* GLTextureManager2::LoadTexture(const char* path, bool alphaMask) {
  if (!path) return nullptr;
  // A listed texture gains a reference and is returned as it is; alphaMask has no effect on it. A
  // caller that needs the mask must check alphaMask() itself, as LoadTextureByIndex does.
  Map::iterator it = mTextures.find(path);
  if (it != mTextures.end()) {
    it->second->addRef();
    return it->second;
  }
  // A file refused before is decoded again only once it has changed.
  auto refused = mRefused.find(path);
  if (refused != mRefused.end()) {
    std::string stamp;
    // Two cases end here without decoding: the file is gone, or it still has the stamp it was
    // refused with. A changed file loses its entry and is tried afresh below.
    if (!fileStamp(path, stamp) || stamp == refused->second) return nullptr;
    mRefused.erase(refused);
  }
  // An image decoded ahead for this path is uploaded instead of the file.
  std::unique_ptr<ImageData> decoded = TakeDecoded(path);
  GLTexture* texture = newTexture(alphaMask);
  if (!texture) return nullptr;
  // The decoded image has already left mDecoded at this point, so if its upload fails, a later
  // attempt reads the file.
  const int rc = decoded ? texture->LoadFromDecoded(path, *decoded) : texture->LoadFromfile(path);
  if (rc != TEX_OK) {
    destroyTexture(texture);
    // No file there is no refusal (names are tried with several endings).
    // Want of room passes once other textures are let go; a file that does
    // not decode stays as it is.
    std::string stamp;
    if (!fileStamp(path, stamp)) return nullptr;
    // Running out of memory is reported below but not remembered, so the next call tries the file
    // again.
    if (rc != TEX_E_OUTOFMEMORY) {
      // Forgetting the whole list costs one more failed decoding for each file that is still
      // damaged.
      if (mRefused.size() >= kMostRefused) mRefused.clear();
      mRefused[path] = stamp;
    }
    TraceCategoryGuard guard(2);
    trace(nullptr, 0, false, false, false, "GLTextureManager::LoadTexture failed! : %s\n", path);
    return nullptr;
  }
  // The map key is the path whatever name the texture carries, which is why findEntry also
  // searches by own name.
  if (texture->name().empty()) texture->setName(path);
  mTextures[path] = texture;
  return texture;
}

// A listed texture is only marked as used and gains no reference here; one that is not listed goes
// through LoadTexture without an alpha mask.
GLTexture* GLTextureManager2::GetTexture(const char* path) {
  if (!path) return nullptr;
  Map::iterator it = mTextures.find(path);
  if (it == mTextures.end()) return LoadTexture(path, false);
  it->second->MarkUsed();
  return it->second;
}

void GLTextureManager2::DropDecoded() { mDecoded.clear(); }

// Ownership passes to the caller and the entry goes, so a second call for the same path returns
// null.
std::unique_ptr<ImageData> GLTextureManager2::TakeDecoded(const std::string& path) {
  auto ahead = mDecoded.find(path);
  if (ahead == mDecoded.end()) return nullptr;
  std::unique_ptr<ImageData> image = std::move(ahead->second);
  mDecoded.erase(ahead);
  return image;
}

// A later image for the same path replaces the kept one; a null image changes nothing.
void GLTextureManager2::KeepDecoded(const std::string& path, std::unique_ptr<ImageData> image) {
  if (image) mDecoded[path] = std::move(image);
}

GLTexture* GLTextureManager2::LoadTextureNoExpand(const char* path, const char* alias,
                                                  unsigned* /*reserved*/, bool alphaMask) {
  if (!path) return nullptr;
  static const char* const kExtensions[] = {"udi", "tga", "bmp", "png", "jpg"};
  const std::size_t len = std::strlen(path);
  // The length test asks for at least one character before the dot: "a.png" passes, ".png" does
  // not. The comparison is case-sensitive, so "a.PNG" goes on to the loop and is tried as
  // "a.PNG.udi" first.
  if (len > 4 && path[len - 4] == '.') {
    for (const char* ext : kExtensions)
      if (std::strcmp(path + len - 3, ext) == 0) return LoadTexture(path, alphaMask);
  }
  char buffer[260];
  GLTexture* found = nullptr;
  for (const char* ext : kExtensions) {
    // The buffer takes paths of up to 255 characters: 255 + dot + 3 letters + terminator = 260.
    int n = std::snprintf(buffer, sizeof buffer, "%s.%s", path, ext);
    if (n < 0 || n >= (int)sizeof buffer) return nullptr;  // the path is too long to try
    found = LoadTexture(buffer, alphaMask);
    if (found) break;
  }
  if (found && alias) found->setName(alias);
  return found;
}

GLTexture* GLTextureManager2::CreateTexture(const char* name, unsigned width, unsigned height,
                                            const void* pixels, unsigned bpp, unsigned formatCode,
                                            unsigned paletteKind, bool alphaMask) {
  if (!name) return nullptr;
  // Either code being non-zero selects the typed upload, which skips the bit depth test: bpp 16
  // with both codes zero is refused, with a format code it is passed on to Load.
  const bool typed = formatCode != 0 || paletteKind != 0;
  // A bit depth no upload takes is refused before any reference is taken.
  if (!typed && bpp < 24) return nullptr;
  Map::iterator it = mTextures.find(name);
  if (it != mTextures.end()) {
    it->second->addRef();
    return it->second;  // already has content: the new pixels are ignored
  }
  GLTexture* texture = newTexture(alphaMask);
  if (!texture) return nullptr;
  int rc = typed ? texture->Load(pixels, width, height, bpp, name, formatCode, paletteKind)
                 : texture->Load(pixels, width, height, bpp, name);
  if (rc != TEX_OK) {
    destroyTexture(texture);
    return nullptr;
  }
  if (texture->name().empty()) texture->setName(name);
  AddGLTexture(texture);
  return texture;
}

// Map keys win over own names. Among textures sharing an alias, the first in key order is found.
GLTextureManager2::Map::iterator GLTextureManager2::findEntry(const char* name) {
  if (!name) return mTextures.end();
  Map::iterator it = mTextures.find(name);
  if (it != mTextures.end()) return it;
  // A texture renamed to an alias is still listed under its file path.
  for (it = mTextures.begin(); it != mTextures.end(); ++it)
    if (it->second->name() == name) return it;
  return mTextures.end();
}

// The pointer must still refer to a live texture, because its name is read before the map is
// consulted. The entry found under that name is compared by pointer, since another texture may be
// listed there; the scan then covers textures listed under a different key.
GLTextureManager2::Map::iterator GLTextureManager2::findEntry(GLTexture* texture) {
  if (!texture) return mTextures.end();
  Map::iterator it = mTextures.find(texture->name());
  if (it != mTextures.end() && it->second == texture) return it;
  for (it = mTextures.begin(); it != mTextures.end(); ++it)
    if (it->second == texture) return it;
  return mTextures.end();
}

// Takes the end iterator, so releasing a null or unknown texture does nothing. The entry is erased
// before the object is destroyed, which keeps freed pointers out of the map.
void GLTextureManager2::releaseEntry(Map::iterator it) {
  if (it == mTextures.end()) return;
  GLTexture* texture = it->second;
  if (texture->refCount() <= 0) return;
  if (texture->Release() == 0) {
    mTextures.erase(it);
    destroyTexture(texture);
  }
}

void GLTextureManager2::ReleaseTexture(const char* name) { releaseEntry(findEntry(name)); }

void GLTextureManager2::ReleaseTexture(GLTexture* texture) { releaseEntry(findEntry(texture)); }

// Looks at map keys only, not at aliases, and takes no reference. The two mark functions below
// therefore do nothing for an alias.
GLTexture* GLTextureManager2::FindTexture(const std::string& name) {
  Map::iterator it = mTextures.find(name);
  return it == mTextures.end() ? nullptr : it->second;
}

void GLTextureManager2::MarkTextureUnUsed(const std::string& name) {
  if (GLTexture* texture = FindTexture(name)) texture->MarkUnUsed();
}

void GLTextureManager2::MarkTextureUsed(const std::string& name) {
  if (GLTexture* texture = FindTexture(name)) texture->MarkUsed();
}

std::int32_t GLTextureManager2::GetVramInUse() const {
  std::int32_t used = 0;
  for (const auto& entry : mTextures)
    if (entry.second->InVRAM()) used += entry.second->contentBytes();
  return used;
}

// Can be negative, for instance after setBudget goes below what is already in use.
std::int32_t GLTextureManager2::GetFreeVRamSize() const { return mBudget - GetVramInUse(); }

int GLTextureManager2::GetTextureInMemorycount() const {
  int count = 0;
  for (const auto& entry : mTextures)
    if (entry.second->InVRAM()) ++count;
  return count;
}

GLTexture* GLTextureManager2::GetUnusedTexture() const {
  const std::uint32_t now = sys::getTimeMS();
  GLTexture* best = nullptr;
  double bestIdle = kMinIdleSeconds;
  for (const auto& entry : mTextures) {
    GLTexture* texture = entry.second;
    if (!texture->InVRAM() || !texture->IsFromFile()) continue;
    // The unsigned difference survives the wrap of the millisecond clock: lastUse 4294967290 and
    // now 194 give 200 ms. That is 0.2 s, not more than kMinIdleSeconds, so the texture is still
    // kept; 201 ms would qualify.
    double idle = (std::uint32_t)(now - texture->lastUse()) / 1000.0;
    if (idle > bestIdle) {
      bestIdle = idle;
      best = texture;
    }
  }
  return best;
}

// With 9437184 bytes of budget and 9000000 in use, a request for 1000000 finds 437184 free;
// unloading an idle texture of 600000 leaves 1037184 and succeeds. The loop relies on
// UnloadContent ending InVRAM(), or the same victim would be picked again. On false, content
// already unloaded stays unloaded.
bool GLTextureManager2::Require(int bytes) {
  for (;;) {
    if (GetFreeVRamSize() >= bytes) return true;
    GLTexture* victim = GetUnusedTexture();
    if (!victim) return false;
    victim->UnloadContent();
  }
}

// emplace leaves an existing entry of that name in place; CreateTexture has looked its name up
// beforehand.
void GLTextureManager2::AddGLTexture(GLTexture* texture) {
  if (!texture) return;
  mTextures.emplace(texture->name(), texture);
}

// Only unlists: no reference is dropped and the texture is not destroyed.
void GLTextureManager2::RemoveTextureFromMap(const char* name) {
  if (name) mTextures.erase(name);
}

void GLTextureManager2::Dump() const {
  TraceCategoryGuard guard(0xFFFFFFFFu);
  trace(__FILE__, __LINE__, false, false, false, "*****");
  trace(__FILE__, __LINE__, false, false, false, " Texture Manager Dump");
  trace(__FILE__, __LINE__, false, false, false, "Texture Loaded Count = %d", GetTextureCount());
  trace(__FILE__, __LINE__, false, false, false, "Texture In Memory = %d", GetTextureInMemorycount());
  trace(__FILE__, __LINE__, false, false, false, "Used VRAN = %d", GetVramInUse());
  trace(__FILE__, __LINE__, false, false, false, "Texture Details :");
  for (const auto& entry : mTextures)
    trace(__FILE__, __LINE__, false, false, false, " Name:%s , Size=%.2f , TextureId=%d",
          entry.second->name().c_str(), entry.second->contentBytes() / 1048576.0,
          (int)entry.second->glName());
  trace(__FILE__, __LINE__, false, false, false, "*****");
}
