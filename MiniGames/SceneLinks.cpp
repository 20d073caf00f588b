/*
 * Lets a mini-game run on a page that lacks some of its nodes: a failed lookup gives null, and the
 * play, show and move helpers then do nothing. CountdownText builds on these lookups; attach takes
 * the starting seconds from the node's own text, and tick does nothing until a node has been
 * attached.
 */
#include "MiniGames/SceneLinks.h"

#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "GeneralLibrary/ConfigSystem/NumberText.h"
#include "MiniGames/MiniGameHost.h"

#include <charconv>
#include <cmath>

namespace minigame {

FlashNode* findNode(FlashGroupNode* parent, const char* name, bool recursive) {
  return parent ? parent->GetChild(name, recursive) : nullptr;
}

FlashAnimatedElement* findAnim(FlashGroupNode* parent, const char* name, bool recursive) {
  // The cast of a null stays null, so a missing node and one of another type look the same to the
  // caller.
  return dynamic_cast<FlashAnimatedElement*>(findNode(parent, name, recursive));
}

FlashGroupNode* findGroup(FlashGroupNode* parent, const char* name, bool recursive) {
  return dynamic_cast<FlashGroupNode*>(findNode(parent, name, recursive));
}

void play(FlashAnimatedElement* e, const char* label, FlashAnimationPayMode mode) {
  if (e) e->PlayAnimation(label, mode, FLASH_CHILD_STOP_AT_END, 0);
}

void playNumber(FlashAnimatedElement* e, int index) {
  if (e) e->PlayAnimation(index, FLASH_PLAY_ONCE_2);
}

void playNumberLabel(FlashAnimatedElement* e, int n) {
  const std::string label = std::to_string(n);
  play(e, label.c_str());
}

bool isPlaying(const FlashAnimatedElement* e) { return e && e->IsPlaying(); }

void show(FlashNode* node, bool visible) {
  if (node) node->SetVisible(visible, false);
}

void moveTo(FlashNode* node, float x, float y) {
  if (node) node->SetPosition(x, y);
}

void sendSpreadEvent(const char* name, int value) {
  MiniGameHost().SendSpreadEvent(name, value);
}

std::string twoDecimals(float value) {
  // A float has at most 39 digits before the point, so sign, point and two decimals fit easily.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, (double)value, std::chars_format::fixed, 2);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.00");
}

bool CountdownText::attach(FlashGroupNode* root) {
  mNode = dynamic_cast<TextNode*>(findNode(root, "CountDown", false));
  if (!mNode) return false;
  mNode->SetAnimationIgnoreFlag(FLASH_IGNORE_TEXT);
  const char* text = mNode->GetText().c_str();
  const char* end = text;
  const double value = parseDecimalReal(text, &end);
  // Not a number, or one no countdown can run down: the seconds stay.
  if (end != text && std::isfinite(value) && std::fabs(value) <= 1e9) mSeconds = (float)value;
  return true;
}

void CountdownText::tick(float dt) {
  // The negated comparison also stops a NaN given to setSeconds; a negative value leaves the text
  // as it is.
  if (!mNode || !(mSeconds >= 0.0f)) return;
  mSeconds -= dt;
  // With 0.01 left and a dt of 0.03 the result is -0.02, shown as "0.00".
  if (mSeconds < 0.0f) mSeconds = 0.0f;
  mNode->SetText(twoDecimals(mSeconds));
}

}  // namespace minigame
