// The packed input word the host queues and saved input stores. Bits 0-1
// tell a key word (1) from a mouse-move word (0). A key word holds the
// device in bits 2-9 (0 keyboard, 1 mouse, 2 + n controller n), the state
// in bits 10-16 and the input type (key code, wheel amount, stick type) in
// bits 17-31. A mouse-move word holds y in bits 2-16 and x in bits 17-31,
// both signed 15-bit.
#pragma once

#include <cstdint>

enum KivInputState : int32_t {
    KivInputState_Pressed = 0,
    KivInputState_Released = 1,
    KivInputState_WheelUp = 3,
    KivInputState_WheelDown = 4,
    KivInputState_MouseMove = 5,
};

enum KivInputType : int32_t {
    KivInputType_MouseButton0 = 0,
    KivInputType_Left = 1,
    KivInputType_Right = 2,
    KivInputType_Up = 14,
    KivInputType_Down = 15,
    KivInputType_MouseMove = 200,
    KivInputType_LeftTrigger = 308,
    KivInputType_RightTrigger = 309,
    KivInputType_LeftAnalogStick = 501,
    KivInputType_RightAnalogStick = 502,
};

constexpr int32_t kKivDeviceKeyboard = 0;
constexpr int32_t kKivDeviceMouse = 1;

constexpr bool KivInputIsKey(uint32_t word) { return (word & 3u) == 1u; }
constexpr bool KivInputIsMouse(uint32_t word) { return (word & 3u) == 0u; }

constexpr uint32_t KivMakeKeyWord(int32_t type, int32_t state, int32_t device) {
    return (static_cast<uint32_t>(type) << 17) | ((static_cast<uint32_t>(state) << 10) & 0x1FFFFu) |
           ((static_cast<uint32_t>(device) * 4u + 1u) & 0x3FFu);
}
constexpr uint32_t KivMakeMouseWord(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(x) << 17) | ((static_cast<uint32_t>(y) * 4u) & 0x1FFFFu);
}

constexpr int32_t KivInputType(uint32_t word) { return static_cast<int32_t>(word >> 17); }
constexpr int32_t KivInputStateOf(uint32_t word) { return static_cast<int32_t>((word >> 10) & 0x7Fu); }
constexpr int32_t KivInputDevice(uint32_t word) { return static_cast<int32_t>((word >> 2) & 0xFFu); }
// Sign-extended 15-bit coordinates of a mouse-move word.
constexpr int32_t KivMouseX(uint32_t word) { return static_cast<int32_t>(word) >> 17; }
constexpr int32_t KivMouseY(uint32_t word) {
    return static_cast<int32_t>(static_cast<uint32_t>(word << 15)) >> 17;
}
