// What the PSD reader and writer share: the module state and the layer
// record. Every multi-byte field of a PSD file is big-endian.
#pragma once

#include <cstdint>

namespace qv::graphics::imageoperate::psd {

struct LayerRecord {
    int32_t top, left, bottom, right;
    int32_t channelOffset[4];  // red, green, blue, transparency; -1 when absent
    int16_t channelCount;
    char name[256];
    uint8_t* channelData;  // writer: four planes, each behind a 16-bit compression
    uint8_t flags;
    uint8_t opacity;
    uint32_t blendKey;
    bool hasAlpha;
};

struct State {
    int32_t width, height;
    int16_t depth, channels, colourMode;
    uint8_t colourModeData[768];
    int32_t mergedPosition;
    int32_t resolution;  // 16.16 fixed point
    int32_t layerCount;
    LayerRecord* layers;
    // Writer only.
    uint8_t* composite;
    int32_t layersWritten;
    bool documentSet;
};

constexpr uint32_t Key(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 | static_cast<uint8_t>(d);
}

enum : int { PSD_UNSUPPORTED_MODE = -1005, PSD_HEADER_UNREADABLE = -1007, PSD_DATA_UNREADABLE = -1003 };

}  // namespace qv::graphics::imageoperate::psd
