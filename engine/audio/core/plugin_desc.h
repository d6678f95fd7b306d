// Descriptors of plug-ins: the static run-time record through which the core
// knows a plug-in (functions, channel map, parameter table) and the tool-side
// records that name and explain it.
//
// A parameter block (constructor parameters, event parameters) is the values
// in descriptor order with no gaps; blocks are declared with 4-byte packing.
// Pointer parameters take the width of a pointer here (8 bytes).
#pragma once

#include <cstdint>

#include "engine/audio/core/audio_util.h"

namespace qv::audio::core {

class PlugIn;
class Mixer;
struct PlugInConfig;

enum ParameterDirection : int32_t { PARAMETERDIRECTION_INPUT = 0, PARAMETERDIRECTION_OUTPUT = 1 };

enum ParameterType : int32_t {
    PARAMETERTYPE_ENUM = 0,
    PARAMETERTYPE_FLOAT32 = 1,
    PARAMETERTYPE_FLOAT64 = 2,
    PARAMETERTYPE_POINTERTOSTRING = 3,
    PARAMETERTYPE_POINTER = 4,
    PARAMETERTYPE_UINT32 = 5,
};

// Bytes a value of the type takes in a parameter block; 0 for unknown types.
constexpr int kPointerParameterBytes = int(sizeof(void*));
constexpr int ParameterBlockSize(int type) {
    return type == PARAMETERTYPE_FLOAT64 ? 8
           : (type == PARAMETERTYPE_POINTERTOSTRING || type == PARAMETERTYPE_POINTER) ? kPointerParameterBytes
           : (type >= 0 && type <= 5) ? 4
                                      : 0;
}

enum PlugInType : uint8_t {
    PLUGINTYPE_INPUT_SOURCE = 0,
    PLUGINTYPE_INPUT_1 = 1,
    PLUGINTYPE_INPUT_2 = 2,
    PLUGINTYPE_INPUT_PROCESS = 3,
    PLUGINTYPE_STANDARD = 4,
};

enum BufferStatus : int { BUFFERSTATUS_UNAVAILABLE = 0, BUFFERSTATUS_AVAILABLE = 1 };

// Channel map bytes.
constexpr uint8_t CHANNELMAP_END = 0xFF;
constexpr uint8_t CHANNELMAP_ANY = 0xFE;
constexpr uint8_t CHANNELMAP_1246 = 0xFD;
constexpr uint8_t CHANNELMAP_SAME = 0xFC;

struct EnumMemberDescToolSide {
    const char* identifier;
    const char* displayName;
    const char* help;
    int32_t value;
};

struct EnumDescToolSide {
    const char* name;
    const char* help;
    int32_t count;
    const EnumMemberDescToolSide* members;
};

struct ParameterDescToolSide {
    const char* identifier;
    const char* displayName;
    const char* help;
    const char* units;
    double defaultValue;
    double minValue;
    double maxValue;
    const EnumDescToolSide* enumeration;
    const void* reserved;
};

struct EventDescToolSide {
    const char* cppEnum;
    const char* cppStruct;  // null for an event without parameters
    const char* displayName;
    const char* help;
};

struct PlugInDescToolSide {
    const char* help;
    const ParameterDescToolSide* parameters;
    const EventDescToolSide* events;
};

struct ParameterDescRunTime {
    int32_t direction;
    int32_t type;
    double minExtreme;
    double maxExtreme;
    const ParameterDescToolSide* toolSide;
    const void* reserved;
};

struct EventDescRunTime {
    int32_t numParameters;
    const EventDescToolSide* toolSide;
};

using PlugInSizeFunction = int (*)(const PlugInConfig* config);
using PlugInCreateFunction = bool (*)(PlugIn* plugIn, const void* pConstructorParams);
using PlugInPreProcessFunction = int (*)(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed, int samplesWanted);
using PlugInProcessFunction = int (*)(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);

struct PlugInDescRunTime {
    const char* name;
    PlugInSizeFunction sizeFunction;
    PlugInCreateFunction createFunction;
    PlugInPreProcessFunction preProcessFunction;
    PlugInProcessFunction processFunction;
    const uint8_t* channelMap;
    ParameterDescRunTime* parameters;
    EventDescRunTime* events;
    const PlugInDescToolSide* pPlugInDescToolSide;
    PlugInDescRunTime* registryLink;
    uint32_t guid;
    uint8_t type;
    uint8_t numConstructorParameters;
    uint8_t numAttributes;
    uint8_t numEvents;
    uint8_t channelFlag;
    uint8_t playerFlag;
    uint8_t registryIndex;
};

struct PlugInConfig {
    const void* pConstructorParams;
    PlugInDescRunTime* plugInHandle;
    uint8_t numOutputChannels;
};

}  // namespace qv::audio::core
