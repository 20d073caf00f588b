// SFX lists: any bytes are refused or read into effects whose every field
// stays in range.
#include "FuzzSupport.h"
#include "GESound/GESoundFXBank.h"
#include "GESound/GESoundSystem.h"

#include <cstdlib>

namespace {
// Created once before the first input and shared by the bank of every run.
GESound::GESoundSystem* gSystem = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  GESound::GESoundSystem::create(&gSystem);
  gSystem->initialize(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = sbfuzz::writeFile(data, size, "sfx.xml");
  GESound::GESoundFXBank bank;
  bank.initialize(gSystem);
  // The result is not tested: whatever entries the bank holds after a refused or partial load must
  // pass the same checks.
  bank.loadSoundFXFile(path.c_str(), "Sounds/");
  for (const auto& entry : bank.getNameMap()) {
    GESound::GESoundFX* fx = bank.getSoundFX(entry.second);
    // At least one sample is required because the index drawn below must be less than sampleNum:
    // with 3 samples, only 0, 1 or 2 passes.
    if (!fx || fx->sampleNum < 1 || fx->sampleNum > (unsigned)GESound::GESoundFX::kMaxSamples) std::abort();
    fx->genNextSampleRandom();
    if (fx->nextSample >= fx->sampleNum) std::abort();
  }
  return 0;
}
