#pragma once
// What the scene-driven mini-games share: finding their nodes in the page's
// scene, playing labels null-safely, the page events they send, and the
// optional "CountDown" text some of them run down.
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"

#include <string>

class FlashGroupNode;
class FlashNode;
class TextNode;

namespace minigame {

// A child of `parent` by name (direct only, or searched through the whole
// subtree); null when the parent is null or nothing has that name.
FlashNode* findNode(FlashGroupNode* parent, const char* name, bool recursive);
// The same, kept only when the node is an animated element (sprites too).
FlashAnimatedElement* findAnim(FlashGroupNode* parent, const char* name, bool recursive);
FlashGroupNode* findGroup(FlashGroupNode* parent, const char* name, bool recursive);

// Plays a label once (pay mode 2, nested elements stopped at the end) or in
// the mode given; nothing for a null element.
void play(FlashAnimatedElement* e, const char* label, FlashAnimationPayMode mode = FLASH_PLAY_ONCE_2);
// Plays the label with that index (digit nodes number their labels 0..9).
void playNumber(FlashAnimatedElement* e, int index);
// Plays the label named by the decimal text of `n`.
void playNumberLabel(FlashAnimatedElement* e, int n);
bool isPlaying(const FlashAnimatedElement* e);
void show(FlashNode* node, bool visible);
void moveTo(FlashNode* node, float x, float y);

// Hands (name, value) to the current spread page's script through the
// mini-games' host, the one way every game sends its page events.
void sendSpreadEvent(const char* name, int value);

// A text node whose authored text is a number of seconds, run down to 0 and
// written back with two decimals every frame.
class CountdownText {
public:
  // Takes "CountDown" under `root` when it is a text node: keyframes no
  // longer write its text, and its number becomes the seconds (kept as they
  // were when the text is not a finite number). False when there is none.
  bool attach(FlashGroupNode* root);
  // With a node and seconds >= 0: seconds -= dt, floored at 0, then the text.
  void tick(float dt);
  TextNode* node() const { return mNode; }
  float seconds() const { return mSeconds; }
  void setSeconds(float s) { mSeconds = s; }

private:
  TextNode* mNode = nullptr;
  float mSeconds = 0.0f;
};

// "%.2f" of a value, with a '.' whatever the process locale.
std::string twoDecimals(float value);

}  // namespace minigame
