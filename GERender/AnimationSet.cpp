/*
 * Decodes an animation set from a file and answers lookups by name, index and time. LoadFromMemory
 * empties the set, reads the header, animations with their keys, layer names, boxes and sound
 * names in that order, and stores the results in the members only at the end. Sound numbers become
 * ids through the active hooks during the load, so the hooks have to be installed beforehand, and
 * later changes to them do not reach a loaded set. The set owns its arrays, so pointers to
 * animations and keys end with the next load or Clear.
 */
#include "GEBase/Trace.h"
#include "GERender/ASFXHandler.h"
#include "GERender/AnimatedSpriteManager.h"
#include "GERender/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace anim2d {

namespace {

constexpr std::uint32_t kAnimMagic = 0x414E494D;  // "MINA"
// Three 32-bit values, a float, four 16-bit values, four event bytes and the sound: 12 + 4 + 8 + 4
// + 4.
constexpr std::size_t kKeyRecordSize = 32;
constexpr std::size_t kAnimationHeaderSize = 32;
constexpr std::size_t kBoxRecordSize = 16;

// A 16-byte name field, terminated within 17 bytes whatever the file holds.
bool readName(ByteReader& in, char (&out)[kNameLength + 1]) {
  if (!in.bytes(out, kNameLength)) return false;
  out[kNameLength] = 0;
  return true;
}

bool readKey(ByteReader& in, KeyFrame& key) {
  std::uint32_t v1, v2, v3, sound;
  std::uint8_t event[4];
  if (!in.u32(v1) || !in.u32(v2) || !in.u32(v3) || !in.f32(key.time)) return false;
  for (std::int16_t& v : key.value4to7)
    if (!in.s16(v)) return false;
  if (!in.bytes(event, 4) || !in.u32(sound)) return false;
  // The file's 32-bit values keep their low 16 bits, so 0xFFFFFFFF becomes -1.
  key.value1 = (std::int16_t)v1;
  key.value2 = (std::int16_t)v2;
  key.value3 = (std::int16_t)v3;
  key.eventCode = event[0];
  key.eventParam = event[1];
  key.sound = (std::int16_t)sound;
  return true;
}

}  // namespace

const Box AnimationSet::emptyRect = {0, 0, 0, 0};

// ---------------------------------------------------------------- one animation

AnimationData::~AnimationData() { delete[] keys; }

const KeyFrame* AnimationData::GetKeyFrame(unsigned index) const {
  if (index >= m_uiKeyNum || !keys) {
    // Content with a key number out of range is refused, not fatal.
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace("AnimatedSpriteManager", 131, false, false, false, "index < m_uiKeyNum");
    return nullptr;
  }
  return &keys[index];
}

unsigned AnimationData::searchKey(float time) const {
  // A binary search that needs the keys in rising time order. With times 0, 0.5, 1 and 1.5, a time
  // of 0.7 moves lo to 1, then hi to 2, and returns 1. A time equal to a later key's time still
  // belongs to the key before it, so 0.5 returns 0. Without keys, hi would wrap around.
  unsigned hi = m_uiKeyNum - 1, lo = 0, mid = hi / 2;
  while (lo != mid) {
    if (time > keys[mid].time)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  return lo;
}

const KeyFrame* AnimationData::FindKeyFrame(const float& time, unsigned* index) const {
  if (m_uiKeyNum == 0 || !keys) {
    if (index) *index = 0xFFFFFFFFu;
    return nullptr;
  }
  const unsigned k = searchKey(time);
  if (index) *index = k;
  return &keys[k];
}

// ---------------------------------------------------------------- the set

AnimationSet::~AnimationSet() { clearAll(); }

void AnimationSet::Clear() {
  // The count stays as it is, so lookups must test the pointer as well.
  delete[] mAnimations;
  mAnimations = nullptr;
}

void AnimationSet::clearAll() {
  Clear();
  mAnimationCount = 0;
  delete[] mBoxes;
  mBoxes = nullptr;
  mBoxCount = 0;
  std::memset(mHeaderNames, 0, sizeof mHeaderNames);
  std::memset(mLayerNames, 0, sizeof mLayerNames);
}

bool AnimationSet::Load(const char* path) {
  std::vector<unsigned char> bytes;
  if (!path || !readFileBytes(path, bytes)) {
    clearAll();
    return false;
  }
  return LoadFromMemory(bytes.data(), bytes.size());
}

bool AnimationSet::LoadFromMemory(const void* data, std::size_t size) {
  clearAll();
  ByteReader in(data, size);
  std::uint32_t magic = 0, count = 0;
  if (!in.u32(magic) || magic != kAnimMagic) return false;
  unsigned char header[32];
  // The limit of 100 also keeps animation indexes distinct from kNoAnimation, 255.
  if (!in.skip(1) || !in.u32(count) || !in.bytes(header, sizeof header) || count > kMaxAnimations) return false;

  // Everything is read into locals first: a damaged file leaves the set empty.
  AnimationData* animations = new AnimationData[count ? count : 1];
  Box* boxes = nullptr;
  std::uint32_t boxCount = 0;
  char layerNames[kLayerCount][kNameLength + 1] = {};
  bool ok = true;
  for (std::uint32_t a = 0; ok && a < count; ++a) {
    AnimationData& anim = animations[a];
    std::uint32_t keyCount = 0;
    // The key count is checked against the remaining bytes before the array is allocated.
    ok = in.u32(keyCount) && in.u32(anim.storedValue) && in.f32(anim.length) && in.f32(anim.storedFloat) &&
         readName(in, anim.name) && keyCount <= in.remaining() / kKeyRecordSize;
    if (!ok) break;
    // At length 0 a looping track would reach its end on each forward step.
    if (anim.length == 0.0f) anim.length = 1.0f;
    anim.keys = keyCount ? new KeyFrame[keyCount] : nullptr;
    anim.m_uiKeyNum = keyCount;
    for (std::uint32_t k = 0; ok && k < keyCount; ++k) ok = readKey(in, anim.keys[k]);
  }
  for (unsigned d = 0; ok && d < kLayerCount; ++d) ok = readName(in, layerNames[d]);
  if (ok) ok = in.u32(boxCount) && boxCount <= in.remaining() / kBoxRecordSize;
  if (ok && boxCount) {
    boxes = new Box[boxCount];
    for (std::uint32_t b = 0; b < boxCount; ++b) {
      std::uint32_t v[4];
      // The box count was checked against the remaining bytes, so these reads cannot run out of
      // data.
      for (std::uint32_t& x : v) in.u32(x);
      const std::int16_t x0 = (std::int16_t)v[0], y0 = (std::int16_t)v[1], x1 = (std::int16_t)v[2],
                         y1 = (std::int16_t)v[3];
      // Corners may come in either order: x values 40 and 8 give left 8 and right 40.
      boxes[b] = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    }
  }
  if (!ok) {
    GE_TRACE("AnimatedSpriteManager", "anim2d : damaged animation set");
    delete[] animations;
    delete[] boxes;
    return false;
  }

  // The sound name list: every ";" ends a name; the text after the last one
  // does not count.
  if (in.remaining() > 0) {
    std::vector<std::string> names;
    const char* text = (const char*)in.here();
    std::size_t start = 0;
    for (std::size_t i = 0; i < in.remaining(); ++i) {
      if (text[i] != ';') continue;
      // The text "hit;jump;x" yields hit and jump, and sound number 2 means jump, since the
      // numbers count from 1.
      names.emplace_back(text + start, i - start);
      start = i + 1;
    }
    for (std::uint32_t a = 0; a < count; ++a) {
      for (std::uint32_t k = 0; k < animations[a].m_uiKeyNum; ++k) {
        KeyFrame& key = animations[a].keys[k];
        if (key.sound == 0) continue;
        // A number outside the list names no sound the hooks could know.
        key.sound = key.sound > 0 && (std::size_t)key.sound <= names.size()
                        ? (std::int16_t)SFXFeatures::Get()->getSFXID(names[key.sound - 1].c_str())
                        : (std::int16_t)-1;
      }
    }
  }

  mAnimations = animations;
  mAnimationCount = count;
  std::memcpy(mHeaderNames, header, sizeof header);
  std::memcpy(mLayerNames, layerNames, sizeof layerNames);
  mBoxes = boxes;
  mBoxCount = boxCount;
  return true;
}

unsigned AnimationSet::GetAnimIndexByName(const char* name) const {
  if (!name || !mAnimations) return kNoAnimation;
  // Names match exactly, and the first of two equal names wins.
  for (std::uint32_t a = 0; a < mAnimationCount; ++a)
    if (std::strcmp(mAnimations[a].name, name) == 0) return a;
  return kNoAnimation;
}

AnimationData* AnimationSet::FindAnimationDataByName(const char* name) {
  const unsigned index = GetAnimIndexByName(name);
  return index == kNoAnimation ? nullptr : &mAnimations[index];
}

const KeyFrame* AnimationSet::GetKeyframe(unsigned animation, const float& time) const {
  const AnimationData* anim = this->animation(animation);
  return anim ? anim->FindKeyFrame(time, nullptr) : nullptr;
}

const Box& AnimationSet::GetBoxData(unsigned index) const {
  // An index out of range yields the shared empty box, so the caller gets a valid reference either
  // way.
  return mBoxes && index < mBoxCount ? mBoxes[index] : emptyRect;
}

}  // namespace anim2d
