/*
 * Turns sound file names into buffers that hold an owned copy of the path and the kind of source,
 * without opening the file. A bank gives out two kinds with different owners: addSound caches heap
 * buffers, which the bank deletes, while addSoundByFileName builds one in the fixed pool, and its
 * user must hand it back through freeMemory. A buffer whose load fails is destroyed before it
 * reaches the caller.
 */
#include "GESound/GESoundBuffer.h"

#include "GEBase/Trace.h"
#include "GESound/GESoundSystem.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

namespace GESound {

const char* const kSoundLog = "SoundLog";

const char* SndErrorString(HSndErr code) {
  switch (code) {
    case kSndPartOk: return "part ok";
    case kSndOk: return "ok";
    case kSndFail: return "fail";
    case kSndBadParams: return "error parameters";
    case kSndEmptyPointer: return "empty pointers";
    case kSndNoFreeChannel: return "no free channels";
    default: return "unknown error";
  }
}

GESoundBuffer::~GESoundBuffer() = default;

// The last three characters are compared without asking for a dot, so "click.OGG" gives
// kSourceOgg, while ".ogg" alone, being four long, gives kSourceNone.
eSoundSourceType GESoundBuffer::getSourceTypeFromName(const char* name) {
  if (!name) return kSourceNone;
  std::size_t n = std::strlen(name);
  if (n <= 4) return kSourceNone;
  char ext[4];
  for (int i = 0; i < 3; ++i) ext[i] = (char)std::tolower((unsigned char)name[n - 3 + i]);
  ext[3] = 0;
  if (!std::strcmp(ext, "wav")) return kSourceWav;
  if (!std::strcmp(ext, "ogg")) return kSourceOgg;
  if (!std::strcmp(ext, "mid")) return kSourceMid;
  return kSourceNone;
}

HSndErr GESoundBuffer_TARN::load(const char* path, GESoundSystem* system) {
  if (!path || !system) return kSndEmptyPointer;
  if (!system->isInitialized()) return kSndFail;
  std::size_t n = std::strlen(path);
  if (n == 0) return kSndFail;
  if (n >= kMaxPath) {
    GE_TRACE("GESoundBuffer", "GESound : path too long for a sound buffer (%zu characters): %s\n", n, path);
    return kSndFail;
  }
  // A second load replaces the first path, so the old copy is freed before the new one is made.
  std::free(data);
  data = strdup(path);
  return data ? kSndOk : kSndFail;
}

HSndErr GESoundBuffer_TARN::release() {
  std::free(data);
  data = nullptr;
  return kSndOk;
}

HSndErr GESoundBuffer_TARN::reset() { return kSndOk; }

GESoundBuffer_TARN::~GESoundBuffer_TARN() { std::free(data); }

GESoundBank::GESoundBank() : bufferPool(sizeof(GESoundBuffer_TARN), kPoolSize) {}

GESoundBank::~GESoundBank() {
  // These are the heap buffers from addSound; pathMap holds the same pointers and must not delete
  // them again.
  for (GESoundBuffer* b : buffers) delete b;
  buffers.clear();
  pathMap.clear();
}

void GESoundBank::freeMemory(GESoundBuffer* buffer) {
  if (!buffer) return;
  // Placement new built the object in pool memory, so its destructor is run by hand to free the
  // path before the block goes back.
  buffer->~GESoundBuffer();
  bufferPool.Free(buffer);
}

GESoundBuffer* GESoundBank_TARN::addSound(const char* path, GESoundSystem* system) {
  if (!path || !system || !system->isInitialized()) return nullptr;
  auto it = pathMap.find(path);
  if (it != pathMap.end()) return it->second;
  eSoundSourceType type = GESoundBuffer::getSourceTypeFromName(path);
  if (type == kSourceNone) return nullptr;
  GESoundBuffer* buffer = new GESoundBuffer_TARN();
  buffer->sourceType = type;
  if (buffer->load(path, system) != kSndOk) {
    delete buffer;
    return nullptr;
  }
  pathMap[path] = buffer;
  buffers.push_back(buffer);
  return buffer;
}

GESoundBuffer* GESoundBank_TARN::addSoundByFileName(const char* path, GESoundSystem* system) {
  // A null path ends here, as it has no source type.
  eSoundSourceType type = GESoundBuffer::getSourceTypeFromName(path);
  if (type == kSourceNone) return nullptr;
  void* block = bufferPool.Malloc();
  if (!block) return nullptr;
  GESoundBuffer* buffer = new (block) GESoundBuffer_TARN();
  buffer->sourceType = type;
  if (buffer->load(path, system) != kSndOk) {
    freeMemory(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace GESound
