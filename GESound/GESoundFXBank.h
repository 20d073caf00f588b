#pragma once
// Effect definitions: named sounds of up to ten samples, mixed at random or
// played together, read from an XML effect list (the SFX list) and played by
// effect id. The effect bank owns the buffer bank the sound system plays from.
#include "GESound/GESoundBuffer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace GESound {

struct GESoundFX {
  static constexpr int kMaxSamples = 10;

  struct Sample {
    GESoundBuffer* buffer = nullptr;  // a cached buffer of the bank; null when it did not load
    std::uint8_t volume = 255;
    std::int8_t pan = 0;
    std::uint8_t priority = 128;
    std::uint8_t loopCount = 0;
    std::uint8_t playType = kPlayOnce;
    std::uint8_t probability = 128;  // weight for the random choice
  };

  GESoundFX();
  ~GESoundFX();
  GESoundFX(const GESoundFX&) = delete;
  GESoundFX& operator=(const GESoundFX&) = delete;

  bool isLoop() const;
  // Picks the sample the next random play uses, by weight; a weight of 0 is
  // never picked (all weights 0: the first sample).
  void genNextSampleRandom();

  std::uint32_t is3D : 1;
  std::uint32_t blend : 1;  // all samples together; else one chosen per play
  std::uint32_t soundType : 2;
  std::uint32_t nextSample : 4;
  std::uint32_t sampleNum : 24;
  std::int16_t maxDist = 0, minDist = 0;
  const char* name = nullptr;  // owned until registration, then the bank's map key
  Sample* samples = nullptr;
  bool ownsName = false;
};

class GESoundFXBank {
public:
  GESoundFXBank();
  ~GESoundFXBank();
  GESoundFXBank(const GESoundFXBank&) = delete;
  GESoundFXBank& operator=(const GESoundFXBank&) = delete;

  HSndErr initialize(GESoundSystem* system);
  void postInit();
  GESoundBuffer* loadSound(const char* fileName);
  void freeMemory(GESoundBuffer* buffer);
  GESoundFX* getSoundFX(SoundFXID id) const;
  const GESoundFX* getFXInfo(SoundFXID id) const { return getSoundFX(id); }
  SoundFXID getSoundFXID(const char* name) const;
  SoundFXID getSoundFXID(const std::string& name) const;
  bool addSoundFX(GESoundFX* effect);
  // Reads an SFX list; sample files are named by `folder` followed directly
  // by their "FileName". -1 when the file cannot be read.
  HSndErr loadSoundFXFile(const char* fileName, const char* folder);
  HSndErr saveToSoundFXBank(const char*) { return kSndOk; }
  HSndErr loadToSoundFXBank(const char*) { return kSndOk; }
  void release();

  const std::map<std::string, SoundFXID>& getNameMap() const { return nameMap; }
  GESoundBank* getBank() const { return bank; }
  std::size_t count() const { return effects.size(); }

private:
  GESoundSystem* system = nullptr;
  GESoundBank* bank = nullptr;
  std::map<std::string, SoundFXID> nameMap;
  std::vector<GESoundFX*> effects;
};

}  // namespace GESound
