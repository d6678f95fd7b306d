// What the recording back end pretends the machine has: adapters with their
// identifiers, display modes, device types, capability records and supported
// formats, plus the knobs of its memory layout and event queries. Presets
// give the configurations that the graphics tests run against.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/d3d9/d3d9_caps.h"
#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

struct BackBufferPair {
    D3DFORMAT display;
    D3DFORMAT backBuffer;
    bool fullScreenOnly;
};

struct RecordingAdapter {
    D3DADAPTER_IDENTIFIER9 identifier;
    bool identifiable = true;           // GetAdapterIdentifier fails when false
    HMONITOR monitor = nullptr;
    D3DDISPLAYMODE desktopMode;
    std::vector<D3DDISPLAYMODE> modes;  // every mode of every display format
    bool hasHal = true;
    bool hasRef = true;
    D3DCAPS9 halCaps;                   // REF reports the same with DeviceType REF
    std::vector<BackBufferPair> backBufferPairs;
    std::vector<D3DFORMAT> textureFormats;
    std::vector<D3DFORMAT> renderTargetFormats;
    std::vector<D3DFORMAT> depthFormats;
};

struct RecordingConfig {
    std::vector<RecordingAdapter> adapters;
    // Client size of every window, taken for a back buffer of size 0.
    UINT clientWidth = 800;
    UINT clientHeight = 600;
    // Row pitches of uncompressed levels are rounded up to this many bytes.
    UINT rowPitchAlignment = 1;
    // How many GetData calls on an issued event query answer S_FALSE first.
    UINT eventBusyPolls = 1;
    bool eventQueries = true;
    // Calls kept in the log; counters go on beyond it.
    size_t logCapacity = 1u << 16;
};

enum class CapsPreset {
    Full,                // HAL with shader model 3, cube, volume, non-power-of-two textures
    NoHal,               // the adapter offers the reference device only
    NoCubeMaps,          // Full without cube textures
    PowerOfTwoOnly,      // textures of every kind must have power-of-two sizes
    FourSamplerStages,   // pixel shader 1.1 with four texture stages
    NoPixelShaders,      // no pixel shader version at all
};

// The capability record of a preset for adapter `adapter` and device type `type`.
D3DCAPS9 MakePresetCaps(CapsPreset preset, UINT adapter, D3DDEVTYPE type);
// One adapter of a preset, with its modes and formats.
RecordingAdapter MakePresetAdapter(CapsPreset preset, UINT adapter);
// A machine with `adapterCount` adapters of one preset.
RecordingConfig MakeRecordingConfig(CapsPreset preset, UINT adapterCount = 1);

}  // namespace d3d9
