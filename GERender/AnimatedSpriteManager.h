#pragma once
// 2D animated sprites: an animation set per sprite (".anim": animations made
// of key frames with display values, events and sounds), up to ten image
// layers per sprite (".tal": sprite images as 16 x 16 tiles packed into
// texture pages), the manager that owns the loaded sprites, and the
// controller that plays one animation of a set and reports what happened.
// Nothing draws here: the owner of a controller reads its output frame and
// draws the sprite's layers. Main thread only.
#include "GEBase/Singleton.h"
#include "GERender/SimpleManager.h"
#include "GERender/TilingTexture.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GLTexture;

namespace anim2d {

// ---------------------------------------------------------------- animation sets

struct KeyFrame {
  float time;  // seconds on the animation's time line
  std::int16_t value1, value2, value3;
  std::int16_t sound;  // 0 none; after loading the id of the get-sound-id hook
  std::uint8_t eventCode;  // 0 none; above 240 playback commands
  std::uint8_t eventParam;
  std::int16_t value4to7[4];
};

constexpr unsigned kNameLength = 16;   // names in the files: 16 bytes
constexpr unsigned kMaxAnimations = 100;
constexpr unsigned kLayerCount = 10;
constexpr unsigned kNoAnimation = 255;

struct AnimationData {
  std::uint32_t m_uiKeyNum = 0;
  std::uint32_t storedValue = 0;
  float length = 1.0f;  // never 0
  float storedFloat = 0.0f;
  KeyFrame* keys = nullptr;
  char name[kNameLength + 1] = {};  // always terminated

  AnimationData() = default;
  ~AnimationData();
  AnimationData(const AnimationData&) = delete;
  AnimationData& operator=(const AnimationData&) = delete;

  // Key number index, or null (with a trace) when it is out of range.
  const KeyFrame* GetKeyFrame(unsigned index) const;
  // The key in force at time; its number through index (0xFFFFFFFF and null
  // without keys).
  const KeyFrame* FindKeyFrame(const float& time, unsigned* index) const;
  // Number of the key whose interval holds time (never the last of two or
  // more). Needs at least one key.
  unsigned searchKey(float time) const;
};

struct Box {
  std::int16_t left, top, right, bottom;
};

class AnimationSet {
public:
  AnimationSet() = default;
  ~AnimationSet();
  AnimationSet(const AnimationSet&) = delete;
  AnimationSet& operator=(const AnimationSet&) = delete;

  // Replaces the content with the file's. On failure the set is left empty
  // and usable.
  bool Load(const char* path);
  bool LoadFromMemory(const void* data, std::size_t size);
  unsigned GetAnimIndexByName(const char* name) const;
  AnimationData* FindAnimationDataByName(const char* name);
  const KeyFrame* GetKeyframe(unsigned animation, const float& time) const;
  const Box& GetBoxData(unsigned index) const;
  // Frees the animations with their keys.
  void Clear();

  std::uint32_t animationCount() const { return mAnimationCount; }
  AnimationData* animation(unsigned index) const {
    return index < mAnimationCount && mAnimations ? &mAnimations[index] : nullptr;
  }
  // Layer name d, empty for an empty slot.
  const char* layerName(unsigned d) const { return d < kLayerCount ? mLayerNames[d] : ""; }
  std::uint32_t boxCount() const { return mBoxCount; }
  const unsigned char* headerNames() const { return mHeaderNames; }

  static const Box emptyRect;

private:
  void clearAll();

  std::uint32_t mAnimationCount = 0;
  unsigned char mHeaderNames[32] = {};
  char mLayerNames[kLayerCount][kNameLength + 1] = {};
  AnimationData* mAnimations = nullptr;
  Box* mBoxes = nullptr;
  std::uint32_t mBoxCount = 0;
};

// ---------------------------------------------------------------- sprite layers

enum eImageLayerDefine {
  eImageLayer0 = 0,
  eImageLayer1,
  eImageLayer2,
  eImageLayer3,
  eImageLayer4,
  eImageLayer5,
  eImageLayer6,
  eImageLayer7,
  eImageLayer8,
  eImageLayer9,
};

struct SpriteInfo {
  TilingTexture::TiTextureTileInfo* tiles = nullptr;
  std::uint16_t width = 0, height = 0;
  std::uint16_t further1 = 0, further2 = 0;  // record form 2 only
  std::uint16_t tileCount = 0;
  std::uint8_t minColumn = 255, minRow = 255, maxColumn = 0, maxRow = 0;

  SpriteInfo() = default;
  ~SpriteInfo();
  SpriteInfo(const SpriteInfo&) = delete;
  SpriteInfo& operator=(const SpriteInfo&) = delete;
  void computeCellRect();
};

struct LayerHeader {
  std::uint32_t magic;
  std::uint32_t spriteCount;
  std::uint32_t recordForm;
  std::uint32_t fourth;
};

class AnimatedSpriteData : public TManagedItem<std::string> {
public:
  explicit AnimatedSpriteData(const char* name);
  ~AnimatedSpriteData() override;

  // Lives in the render-layer heap, where the manager makes it.
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  bool Load(const char* name);
  bool loadAnimationSet(const char* name);
  // Reads layer d from the bytes of a layer file: the sprites and the page
  // count. False (the layer untouched) for a wrong magic or a damaged file.
  bool readLayer(unsigned layer, const void* data, std::size_t size);
  GLTexture* GetLayerTexture(eImageLayerDefine layer, int page) const;
  SpriteInfo* GetSpriteInfo(eImageLayerDefine layer, int index) const;

  AnimationSet* animationSet() const { return mAnimationSet; }
  const LayerHeader& layerHeader(unsigned d) const { return mHeaders[d]; }
  std::size_t layerPageCount(unsigned d) const { return d < kLayerCount ? mTextures[d].size() : 0; }
  std::size_t layerSpriteCount(unsigned d) const { return d < kLayerCount ? mSprites[d].size() : 0; }

private:
  void freeLayerSprites(unsigned d);
  void releaseLayerTextures(unsigned d);

  LayerHeader mHeaders[kLayerCount] = {};
  std::vector<GLTexture*> mTextures[kLayerCount];
  std::vector<SpriteInfo*> mSprites[kLayerCount];
  unsigned mPageCount[kLayerCount] = {};
  AnimationSet* mAnimationSet = nullptr;
};

// ---------------------------------------------------------------- the manager

class AnimatedSpriteDataManager : public SimpleManager,
                                  public Singleton<AnimatedSpriteDataManager, Tag_Singleton_Manual> {
public:
  AnimatedSpriteDataManager();
  ~AnimatedSpriteDataManager() override;

  // Made and freed in the render-layer heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  int add(const std::string& name) override;
  bool LoadSpriteName2ID(const char* path);
  bool reLoadSpriteName2ID();
  int getSpriteIDByName(const std::string& name) const;
  const char* getSpriteNameByID(int id) const;
  AnimatedSpriteData* sprite(int handle) const { return static_cast<AnimatedSpriteData*>(item(handle)); }

  // The sprite root directory, "Data/AnimatedSprites".
  static char sPath[256];

private:
  std::map<int, std::string> mNamesById;
  std::map<std::string, int> mIdsByName;
};

// ---------------------------------------------------------------- playback

struct AnimationTrack {
  float speed;
  float time;
  std::uint32_t value;
  std::uint8_t animation;
  std::uint8_t playMode;  // 0 once, 1 loop, 2 ping-pong
  std::uint8_t reverse;
  std::uint8_t eventCode;
  std::uint8_t eventParam;
  bool playing;
  std::int16_t sound;
};

struct AnimOutput : KeyFrame {
  void copy(const KeyFrame& key) { static_cast<KeyFrame&>(*this) = key; }
};

enum AnimationEventType : unsigned {
  kEventPlay = 1,
  kEventStop = 2,
  kEventLoopEnd = 3,
  kEventLoopStart = 4,
  kEventTurn = 5,
  kEventKey = 6,
  kEventSound = 7,
};

class AnimationEventListener {
public:
  virtual void OnAnimationEvent(unsigned type, const AnimationTrack* track) = 0;

protected:
  ~AnimationEventListener() = default;
};

class AnimationSoundHandler {
public:
  virtual void OnAnimationSound(int* currentSoundId, short sound, const AnimationTrack* track) = 0;

protected:
  ~AnimationSoundHandler() = default;
};

class AnimationController {
public:
  static constexpr unsigned kEventCapacity = 30;
  struct QueuedEvent {
    std::uint32_t type;
    AnimationTrack track;
  };

  AnimationController();
  ~AnimationController() {}

  // A controller in the render-layer heap; the owner frees it with RH_MemFree.
  static AnimationController* CreateAnimationController(AnimationSet* set);

  bool GetTrackDesc(AnimationTrack* out) const;
  bool SetTrackDesc(const AnimationTrack* track);
  void ResetTime();
  void Stop();
  bool GotoFrame(unsigned key);
  const KeyFrame* GetKeyFrame(unsigned animation, unsigned key) const;
  void AdvanceTime(float dt);

  AnimationEventListener* mListener = nullptr;
  AnimationSoundHandler* mSoundHandler = nullptr;
  AnimationSet* mSet = nullptr;
  AnimationTrack mTrack;
  AnimOutput mOutput;
  bool mUpdated = false;
  bool mKeyChanged = false;
  std::uint8_t mLastKey = 255;
  AnimationSet* mLastSet = nullptr;
  int mState = 1;  // 1 running, 0 stopped, 2 frozen
  int mCurrentSoundId = -1;

  // Shared by every controller: events of one advance, dispatched at its end.
  static QueuedEvent eventTrackArray[kEventCapacity];
  static unsigned eventCount;

private:
  const AnimationData* currentAnimation() const;
  // Moves the time and the track's event fields to key number `key`.
  bool jumpToKey(unsigned key);
  void queue(std::uint32_t type);
  void takeEvent(const KeyFrame& key);
  void takeSound(const KeyFrame& key);
  void dispatch(bool tiny);
};

}  // namespace anim2d
