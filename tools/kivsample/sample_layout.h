// Where the sample main menu puts things and in which colours, in stage
// pixels (640 by 480). The end-to-end tests compute the pixels they expect
// from the same numbers.
#pragma once

#include <cstdint>

struct SampleRect {
    float x0, y0, x1, y1;
};

constexpr uint32_t kSampleBackground = 0xFF102040u;
constexpr SampleRect kSampleTitleBar{0, 0, 640, 64};
// R5G6B5 ends of the title bar's gradient: pure red to pure blue.
constexpr uint16_t kSampleGradientLeft = 0xF800, kSampleGradientRight = 0x001F;
constexpr SampleRect kSamplePanel{40, 96, 600, 360};
constexpr uint32_t kSamplePanelColour = 0xFF2E7D32u;
constexpr uint32_t kSampleOutlineColour = 0xFFFFFFFFu;
constexpr SampleRect kSampleButton{220, 376, 420, 424};
constexpr uint32_t kSampleButtonColour = 0xFFC62828u;
constexpr SampleRect kSampleSecondPanel{40, 96, 600, 360};
constexpr uint32_t kSampleSecondColour = 0xFF6A1B9Au;
constexpr float kSampleStatusX = 64, kSampleStatusY = 120;
