#pragma once
// Where the demo book's drag toy is: what Toy.cpp builds and what the
// end-to-end drag check looks for in the screenshots.
#include <cstdint>

namespace bookdemo {

inline const char* const kToyPage = "Meadow2";
// The toy is a square block of this many pixels across; its sprite's origin
// is its top left corner.
constexpr int kToySize = 48;
constexpr int kToyStartX = 216, kToyStartY = 40;
// The meadow's floor in the page's physics world: the toy comes to rest on
// it, its top kToySize above.
constexpr int kToyFloorY = 224;
constexpr std::uint32_t kToyColour = 0xD23C28;

}  // namespace bookdemo
