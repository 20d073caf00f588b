#pragma once
// One input event as the game states and scenes see it: built once per frame
// from the recorded device state and passed by const reference down the chain.
#include <cstdint>

enum InputMessageType : std::int32_t {
  IMT_KeyPressed = 1,
  IMT_KeyReleased = 2,
  IMT_KeyHeld = 3,
  IMT_TouchDown = 4,
  IMT_TouchUp = 5,
  IMT_TouchDrag = 6,
  IMT_OrientationChanged = 9,
  IMT_InputHalted = 11,
};

struct InputMessage {
  std::int32_t type;
  // Key messages: the one key bit; touch messages: the keys held now; else 0.
  std::uint32_t keys;
  union {
    // Key messages: 0; orientation: its code; input halted: 1 key, 4 touch.
    std::int32_t value;
    struct {
      std::int16_t x;
      std::int16_t y;
    } pos;
  };

  static InputMessage make(std::int32_t type, std::uint32_t keys, std::int32_t value) {
    InputMessage m;
    m.type = type;
    m.keys = keys;
    m.value = value;
    return m;
  }
  static InputMessage touch(std::int32_t type, std::uint32_t keys, int x, int y) {
    InputMessage m;
    m.type = type;
    m.keys = keys;
    m.pos.x = static_cast<std::int16_t>(x);
    m.pos.y = static_cast<std::int16_t>(y);
    return m;
  }
};
static_assert(sizeof(InputMessage) == 12, "InputMessage is 12 bytes");
