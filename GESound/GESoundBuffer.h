#pragma once
// Sound buffers name one sound file for the device back end, which plays
// files by path; the buffer bank makes them, pooled for plays by file name or
// cached per path for effect definitions.
#include "GEBase/MemoryPool.h"
#include "GESound/GESoundTypes.h"

#include <map>
#include <string>
#include <vector>

namespace GESound {

class GESoundSystem;

class GESoundBuffer {
public:
  // The longest path a device buffer takes is one below this.
  static constexpr std::size_t kMaxPath = 128;

  virtual HSndErr load(const char* path, GESoundSystem* system) = 0;
  virtual HSndErr release() = 0;
  virtual HSndErr reset() = 0;
  virtual ~GESoundBuffer();

  // 0 for a name of four characters or fewer; else its last three characters,
  // in any case: "ogg", "wav", "mid".
  static eSoundSourceType getSourceTypeFromName(const char* name);

  char* data = nullptr;  // the file path, owned
  eSoundSourceType sourceType = kSourceNone;
};

class GESoundBuffer_TARN : public GESoundBuffer {
public:
  HSndErr load(const char* path, GESoundSystem* system) override;
  HSndErr release() override;
  HSndErr reset() override;
  ~GESoundBuffer_TARN() override;
};

class GESoundBank {
public:
  static constexpr unsigned kPoolSize = 32;

  GESoundBank();
  virtual ~GESoundBank();
  GESoundBank(const GESoundBank&) = delete;
  GESoundBank& operator=(const GESoundBank&) = delete;

  // A cached buffer per path (effect definitions); null when it cannot load.
  virtual GESoundBuffer* addSound(const char* path, GESoundSystem* system) = 0;
  // A new pooled buffer on every call (plays by file name); null when the
  // pool is used up or the file kind is not playable.
  virtual GESoundBuffer* addSoundByFileName(const char* path, GESoundSystem* system) = 0;
  // Gives a pooled buffer back.
  void freeMemory(GESoundBuffer* buffer);

  std::vector<GESoundBuffer*> buffers;
  std::map<std::string, GESoundBuffer*> pathMap;
  FXMemoryPool_Simple bufferPool;
};

class GESoundBank_TARN : public GESoundBank {
public:
  GESoundBuffer* addSound(const char* path, GESoundSystem* system) override;
  GESoundBuffer* addSoundByFileName(const char* path, GESoundSystem* system) override;
};

}  // namespace GESound
