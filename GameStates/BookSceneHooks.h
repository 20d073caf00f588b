#pragma once
// Parts of the book scene that other parts of the title provide: the
// picture-dictionary popup, the spread HUD, the per-frame steps of the UI
// and of the touch hints, and the video player. The title fills them in
// as it starts (bookscene::WireTitle, bookscene::RegisterPictureDictionary);
// an empty entry is skipped, so the scene runs with what the title holds.
// The script classes are not among them: the scene's entry registers them
// itself (TitleScripts.h).
#include <functional>

struct InputMessage;
struct Word;

namespace bookscene {

// The picture-dictionary popup as the scene drives it.
class IPictureDictionary {
public:
  virtual ~IPictureDictionary() = default;
  virtual void Play(const Word& word) = 0;
  virtual bool IsPlaying() const = 0;
  virtual void Update(float dt) = 0;
  virtual bool InputMsgHandler(const InputMessage& msg) = 0;
};

struct Hooks {
  // Makes the picture-dictionary popup; the scene owns it.
  std::function<IPictureDictionary*()> createPictureDictionary;
  // Builds the spread HUD (the UI manager's spread UI).
  std::function<void()> createSpreadUI;
  // Per-frame steps while a spread plays.
  std::function<void(float)> updateUI;
  std::function<void(float)> updateIndicators;
  // The video on screen: whether one plays, whether a touch may break it
  // off, and its per-frame render call.
  std::function<bool()> isVideoPlaying;
  std::function<bool()> isVideoBreakable;
  std::function<void()> renderVideo;
};

Hooks& hooks();

}  // namespace bookscene
