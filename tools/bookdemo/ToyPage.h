#pragma once
// Where the demo book's drag toy and the page's camera are: what Toy.cpp
// builds and what the end-to-end checks look for in the screenshots and
// the photos.
#include <cstdint>

namespace bookdemo {

inline const char* const kToyPage = "Meadow2";
// The toy is the fox's ball, kToySize pixels across (kToyRadius its radius,
// clear around it); its sprite's origin is the top left corner of its
// square.
constexpr int kToySize = 48, kToyRadius = kToySize / 2 - 1;
constexpr int kToyStartX = 216, kToyStartY = 40;
// The meadow's floor in the page's physics world: the toy comes to rest on
// it, its top kToySize above.
constexpr int kToyFloorY = 224;
// The ball is red (kToyColour) out to kToyRedRadius and in shade
// (kToyShadeColour) round its rim; a light (kToyLightColour) shines above its middle.
constexpr std::uint32_t kToyColour = 0xD23C28, kToyShadeColour = 0x8C2318, kToyLightColour = 0xE8735F;
constexpr int kToyRedRadius = kToyRadius - 5;
// How far either side of the ball's middle column the row `dy` below its
// middle reaches within `radius`: -1 where it does not.
constexpr int toyHalfWidth(int radius, int dy) {
  int half = -1;
  while ((half + 1) * (half + 1) + dy * dy <= radius * radius) ++half;
  return half;
}

// The camera button (top left, right of the film button) takes a photo of
// the page (Scripts/Photo.lua): a 480 x 272 picture of the meadow with the
// sun tile in the sky and the toy where the child left it, saved as
// kPhotoName in the player's "Photos/" folder. The meadow (the page's
// backdrop, the screen's size and not scaled up, since the photo copies
// pictures as they are), its band, the toy, the sun and the camera are
// frames of a 5-5-5-1 sheet, the kind of picture the photo can copy (its
// clear pixels left out, so the ball copies round).
constexpr int kCameraX = 64, kCameraY = 36, kCameraW = 32, kCameraH = 24;
constexpr int kSunX = 360, kSunY = 34, kSunSize = 40;
constexpr std::uint32_t kSkyColour = 0x8CC8FF, kSunColour = 0xFFD232;
// The meadow's green, the backdrop of the spread's pages.
constexpr std::uint32_t kMeadowColour = 0x8CC864;
inline const char* const kPhotoName = "Meadow.png";
// What a child sees and hears as the photo is taken: a white flash over the
// page (the element "flash", a frame of the spread's sheet scaled to the
// screen, kFlashAlpha opaque, fading out within kFlashSeconds) and the
// shutter's click (a cue of package 0 and its sound file).
constexpr double kFlashSeconds = 0.35, kFlashAlpha = 0.9;
inline const char* const kShutterCue = "CameraShutter";
inline const char* const kShutterFile = "camera_shutter.wav";

}  // namespace bookdemo
