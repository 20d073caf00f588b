#pragma once
// Where the demo book's drag toy and the page's camera are: what Toy.cpp
// builds and what the end-to-end checks look for in the screenshots and
// the photos.
#include <cstdint>

namespace bookdemo {

inline const char* const kToyPage = "Meadow2";
// The toy is a square block of this many pixels across; its sprite's origin
// is its top left corner. Its face (kToyColour) fills it but for a light rim
// kToyRim pixels wide.
constexpr int kToySize = 48, kToyRim = 3;
constexpr int kToyStartX = 216, kToyStartY = 40;
// The meadow's floor in the page's physics world: the toy comes to rest on
// it, its top kToySize above.
constexpr int kToyFloorY = 224;
constexpr std::uint32_t kToyColour = 0xD23C28;

// The camera button (top left, right of the film button) takes a photo of
// the page (Scripts/Photo.lua): a 480 x 272 picture of the meadow with the
// sun tile in the sky and the toy where the child left it, saved as
// kPhotoName in the player's "Photos/" folder. The meadow (the page's
// backdrop, the screen's size and not scaled up, since the photo copies
// pictures as they are), its band, the toy, the sun and the camera are
// frames of a 5-6-5 sheet, the kind of picture the photo can copy.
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
