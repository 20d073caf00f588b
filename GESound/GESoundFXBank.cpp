/*
 * Builds named effects from an XML list and hands them out by id, an index into effects that
 * nameMap finds from the name. loadSoundFXFile fills a GESoundFX per node, takes its sample
 * buffers from the buffer bank's path cache and registers it through addSoundFX, which takes
 * ownership. The buffers stay the property of the buffer bank, so initialize has to run before a
 * list is loaded, and release drops effects and bank together.
 */
#include "GESound/GESoundFXBank.h"

#include "GEBase/ContentPath.h"
#include "GEBase/Log.h"
#include "GEBase/SafeXml.h"
#include "GEBase/Trace.h"
#include "GESound/GESoundSystem.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace GESound {

GESoundFX::GESoundFX() : is3D(0), blend(0), soundType(0), nextSample(0), sampleNum(0) {}

GESoundFX::~GESoundFX() {
  delete[] samples;
  if (ownsName) std::free(const_cast<char*>(name));
}

bool GESoundFX::isLoop() const {
  for (std::uint32_t i = 0; i < sampleNum; ++i)
    if (samples[i].playType == kPlayLoop) return true;
  return false;
}

void GESoundFX::genNextSampleRandom() {
  if (sampleNum <= 1) {
    nextSample = 0;
    return;
  }
  int total = 0;
  for (std::uint32_t i = 0; i < sampleNum; ++i) total += samples[i].probability;
  if (total == 0) {
    nextSample = 0;
    return;
  }
  // r falls in 0 .. total - 1 (single precision may round rand() up to 2^31);
  // the first sample whose running sum passes r is picked, so each sample's
  // chance is its weight and a weight of 0 is never picked.
  int r = (int)((float)std::rand() * (1.0f / 2147483648.0f) * (float)total);
  // Without the upper bound, an r equal to total would be passed by no running sum and the loop
  // would fall through to sample 0.
  r = std::min(std::max(r, 0), total - 1);
  int sum = 0;
  // Weights 1 and 3 give a total of 4: r = 0 picks the first sample, and r = 1, 2 or 3 the second.
  for (std::uint32_t i = 0; i < sampleNum; ++i) {
    sum += samples[i].probability;
    if (sum > r) {
      nextSample = i;
      return;
    }
  }
  nextSample = 0;
}

GESoundFXBank::GESoundFXBank() = default;

GESoundFXBank::~GESoundFXBank() { release(); }

HSndErr GESoundFXBank::initialize(GESoundSystem* sys) {
  if (!sys) return kSndEmptyPointer;
  system = sys;
  // Replacing the buffer bank deletes its cached buffers, which samples of effects already loaded
  // would still point to.
  delete bank;
  bank = new GESoundBank_TARN();
  LogManager::instance().writeLog(kSoundLog, "GESoundFXBank::initialize\n");
  return kSndOk;
}

void GESoundFXBank::postInit() {
  // Forgets the paths but not the buffers, which the bank still owns through its vector; a later
  // addSound of the same path makes a new one.
  if (bank) bank->pathMap.clear();
}

GESoundBuffer* GESoundFXBank::loadSound(const char* fileName) {
  return bank ? bank->addSoundByFileName(fileName, system) : nullptr;
}

void GESoundFXBank::freeMemory(GESoundBuffer* buffer) {
  if (bank) bank->freeMemory(buffer);
}

GESoundFX* GESoundFXBank::getSoundFX(SoundFXID id) const {
  if (id < 0 || (std::size_t)id >= effects.size()) return nullptr;
  return effects[(std::size_t)id];
}

SoundFXID GESoundFXBank::getSoundFXID(const std::string& name) const {
  auto it = nameMap.find(name);
  if (it != nameMap.end()) return it->second;
  LogManager::instance().writeLog(kSoundLog, "GESoundFXBank::getSoundFXID failed: no found %s\n", name.c_str());
  return -1;
}

SoundFXID GESoundFXBank::getSoundFXID(const char* name) const {
  if (!name) return -1;
  return getSoundFXID(std::string(name));
}

// Registers an effect under the next index, so the third one gets id 2. On true the bank owns it;
// on false, for a null, nameless or duplicate effect, the caller still does and must delete it.
bool GESoundFXBank::addSoundFX(GESoundFX* effect) {
  if (!effect || !effect->name) return false;
  if (nameMap.count(effect->name)) {
    LogManager::instance().writeLog(kSoundLog, "SoundFX is ready exist! : %s, please delete it.", effect->name);
    return false;
  }
  auto placed = nameMap.emplace(effect->name, (SoundFXID)effects.size()).first;
  // A std::map key does not move when other names are added, so the effect can share the key's
  // text and its separate copy is freed.
  if (effect->ownsName) std::free(const_cast<char*>(effect->name));
  effect->ownsName = false;
  effect->name = placed->first.c_str();
  effects.push_back(effect);
  return true;
}

namespace {

// A field of an effect or sample: its attribute, else a child element's text.
const char* field(const TiXmlElement* e, const char* name) {
  if (const char* a = e->Attribute(name)) return a;
  const TiXmlElement* child = e->FirstChildElement(name);
  return child ? child->GetText() : nullptr;
}

// Text that does not start with a number gives the fallback, "12x" gives 12, and a value beyond
// int is held at its limit.
int intField(const TiXmlElement* e, const char* name, int fallback) {
  const char* text = field(e, name);
  if (!text) return fallback;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text) return fallback;
  return (int)std::max<long>(INT_MIN, std::min<long>(INT_MAX, v));
}

bool is(const char* text, const char* word) { return text && !std::strcmp(text, word); }

}  // namespace

// A node without a name or samples, or with a name already taken, is skipped and the rest of the
// list still loads. kSndFail means that the file could not be read or has no root element.
HSndErr GESoundFXBank::loadSoundFXFile(const char* fileName, const char* folder) {
  if (!fileName) return kSndFail;
  if (!folder) folder = "";
  LogManager& log = LogManager::instance();
  log.writeLog(kSoundLog, "loading sfxlist %s\n", fileName);
  TiXmlDocument doc;
  std::string error;
  if (!sbxml::LoadFile(doc, fileName, &error)) return kSndFail;
  const TiXmlElement* root = doc.FirstChildElement();
  if (!root) return kSndFail;

  for (const TiXmlElement* node = root->FirstChildElement("SFXNode"); node; node = node->NextSiblingElement("SFXNode")) {
    const char* name = field(node, "SFXName");
    if (!name || !*name) continue;
    int announced = intField(node, "SampleNum", 0);
    GESoundFX* fx = new GESoundFX();
    fx->name = strdup(name);
    fx->ownsName = true;
    fx->blend = is(field(node, "MixType"), "Blend") ? 1 : 0;
    const char* type = field(node, "SoundType");
    fx->soundType = is(type, "Music") ? kSoundMusic : is(type, "Speech") ? kSoundSpeech : is(type, "Ambient") ? kSoundAmbient : kSoundNormal;
    int maxDist = intField(node, "MaxDist", 0), minDist = intField(node, "MinDist", 0);
    // Both distances must be non-zero for a 3D effect; MaxDist 500 with MinDist 0 leaves is3D at
    // 0.
    if (maxDist != 0 && minDist != 0) {
      fx->is3D = 1;
      fx->maxDist = (std::int16_t)maxDist;
      fx->minDist = (std::int16_t)minDist;
    }

    GESoundFX::Sample samples[GESoundFX::kMaxSamples];
    int counted = 0;
    for (const TiXmlElement* s = node->FirstChildElement("SFXSample"); s; s = s->NextSiblingElement("SFXSample")) {
      const char* file = field(s, "FileName");
      if (!file) continue;
      // An eleventh sample with a file name ends the reading, and the effect keeps its first ten.
      if (counted == GESoundFX::kMaxSamples) {
        GE_TRACE("GESoundFXBank", "GESoundFXBank::loadSoundFXFile %s: sample is too many! must less than %d\n", name,
                 GESoundFX::kMaxSamples);
        log.writeLog(kSoundLog, "GESoundFXBank::loadSoundFXFile %s: sample is too many! must less than %d\n", name,
                     GESoundFX::kMaxSamples);
        break;
      }
      // The slot is taken before the path is checked, so a refused or too long path leaves a
      // sample with a null buffer that still has its weight in the random choice.
      GESoundFX::Sample& sample = samples[counted++];
      std::string path = std::string(folder) + file;
      if (path.size() > 255) {
        GE_TRACE("GESoundFXBank", "GESoundFXBank::loadSoundFXFile %s: sample path too long: %s\n", name, path.c_str());
      } else if (!contentpath::allowJoined(folder, path, fileName)) {
        // Refused with its trace: the sample plays nothing.
      } else if (bank) {
        sample.buffer = bank->addSound(path.c_str(), system);
      }
      const char* play = field(s, "PlayType");
      sample.playType = is(play, "Loop") ? kPlayLoop : is(play, "Repeat") ? kPlayRepeat : kPlayOnce;
      sample.volume = (std::uint8_t)std::min(255, std::max(0, intField(s, "Volume", 255)));
      sample.pan = (std::int8_t)std::min(127, std::max(-128, intField(s, "Pan", 0)));
      sample.priority = (std::uint8_t)intField(s, "Priority", 128);
      sample.loopCount = (std::uint8_t)intField(s, "LoopCount", 0);
      sample.probability = (std::uint8_t)intField(s, "Probability", 128);
    }
    if (counted != announced)
      log.writeLog(kSoundLog, "GESoundFXBank::loadSoundFXFile %s: sfx->sampleNum[%d] != sampleNum[%d] \n", name,
                   announced, counted);
    if (counted == 0) {
      delete fx;
      continue;
    }
    fx->sampleNum = (std::uint32_t)counted;
    fx->samples = new GESoundFX::Sample[counted];
    std::copy(samples, samples + counted, fx->samples);
    if (!addSoundFX(fx)) {
      delete fx;
      continue;
    }
    // Draws the sample for the first play, since a play uses nextSample and then draws the
    // following one.
    fx->genNextSampleRandom();
  }
  effects.shrink_to_fit();
  return kSndOk;
}

void GESoundFXBank::release() {
  // The effects go first, as their samples point into the bank deleted below. The null bank makes
  // later loadSound calls return null until initialize runs again.
  for (GESoundFX* fx : effects) delete fx;
  effects.clear();
  nameMap.clear();
  delete bank;
  bank = nullptr;
}

}  // namespace GESound
