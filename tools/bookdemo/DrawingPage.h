#pragma once
// Where River1's pencil and the drawing popup's parts are: what
// DrawingPage.cpp builds and what the end-to-end drawing checks look for.
// Positions are screen positions (the popup covers the screen).
#include "GameSounds.h"
#include "LetterShapes.h"

#include <cstdint>

namespace bookdemo {

// The pencil on River1, right of the reading-level discs.
constexpr int kPencilSize = 40, kPencilX = 340, kPencilY = 196;
// The popup's canvas and its exit button.
constexpr int kCanvasX = 40, kCanvasY = 70, kCanvasW = 400, kCanvasH = 170;
constexpr int kExitSize = 32, kDrawExitX = 420, kDrawExitY = 34;
// Each letter of a word mode is traced stroke by stroke (LetterShapes.h),
// its 100 x 100 box drawn kLetterScale as big; the word's letters stand 100
// apart, the first box's corner at the canvas's (40, 5). A stroke's guide
// is kStrokeWidth wide, round at its ends, and the stroke counts from a
// box of that size round its start to one round its end.
constexpr float kLetterScale = 0.8f;
constexpr int kStrokeWidth = 16;
// The green dot on the start of the stroke to trace next.
constexpr int kStartDot = 14;
constexpr int LetterBoxX(int index) { return kCanvasX + 40 + 100 * index; }
constexpr int kLetterBoxY = kCanvasY + 5;
// A stroke of the letter at `index` in the word, in screen positions.
inline Stroke StrokeOnScreen(int index, const Stroke& s) {
  const float x = (float)LetterBoxX(index), y = (float)kLetterBoxY;
  Stroke out{x + s.x0 * kLetterScale, y + s.y0 * kLetterScale, x + s.x1 * kLetterScale, y + s.y1 * kLetterScale};
  for (const auto& [bx, by] : s.bends) out.bends.push_back({x + bx * kLetterScale, y + by * kLetterScale});
  return out;
}
// Each letter's guide has its own tint, half see-through so that ink shows
// under it; the mask lets ink land where the guide's alpha is above 120.
constexpr std::uint8_t kGuideAlpha = 160;
constexpr std::uint32_t LetterGuideColour(char letter) {
  return letter == 'b' ? 0xC8A0F0 : letter == 'a' ? 0xF0C8A0 : 0xA0F0C8;
}
constexpr std::uint32_t kDrawCardColour = 0xF5F0E6, kDrawInkColour = 0x2040C0;
// A stroke traced to its end sounds the zero-gravity game's catch, a short
// rising "got it". A wrong trace only wipes the canvas: the popup plays none
// of its scenes' labels then, so no sound of theirs can mark it.
inline constexpr const GameSound& kStrokeCompleteSound = kZgCatch;

}  // namespace bookdemo
