#pragma once
// The microphone widget's screen: where its parts are, in screen pixels, and
// their colours. The widget draws it, and the package's picture
// ("res/UI/Screen.png", drawn by the title's tools) shows the same parts.
#include <cstdint>

namespace micwidget {

inline constexpr int kScreenWidth = 480, kScreenHeight = 272;
inline constexpr std::uint32_t kBackground = 0x1E2832;
// The record indicator: a red disc that blinks while recording.
inline constexpr int kDotX = 130, kDotY = 110, kDotRadius = 44;
inline constexpr std::uint32_t kDotColour = 0xDC1E1E;
// The "done" area: a green square with a white tick; a touch in it stops.
inline constexpr int kDoneX = 290, kDoneY = 60, kDoneSize = 100;
inline constexpr std::uint32_t kDoneColour = 0x28B450, kTickColour = 0xFFFFFF;
// The time bar: how much of the time limit has gone.
inline constexpr int kBarX = 40, kBarY = 210, kBarWidth = 400, kBarHeight = 18;
inline constexpr std::uint32_t kBarColour = 0x505A64, kBarFillColour = 0xF0F0F0;

// The package's picture of the screen, relative to the package folder.
inline constexpr const char* kScreenPicture = "res/UI/Screen.png";

}  // namespace micwidget
