// The global state's defaults, flushes and restores. Dirty sets are walked
// with the bit-scan table: while a word's low bit is clear it is shifted by
// the table entry of its low byte (up to 8 at a time), so a flush costs in
// proportion to the states that changed.
#include "engine/graphics/global_state.h"

#include <cstring>

#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;

// Render states travel as 32-bit words, so a float default is stored as its bit pattern rather
// than converted: F(1.0f) is 0x3F800000 and F(64.0f) is 0x42800000.
constexpr uint32_t F(float f) {
    return __builtin_bit_cast(uint32_t, f);
}

// One row of the defaults table. D3D9SetDefaults uses both fields, while D3D9RestoreDeviceState
// walks the same rows for their ids alone.
struct StateDefault {
    uint32_t state;
    uint32_t value;
};

// Every render state with a default, in id order.
constexpr StateDefault kRenderStateDefaults[] = {
    {7, 1},          {8, 3},           {9, 2},           {14, 1},          {15, 0},          {16, 1},
    {19, 5},         {20, 6},          {22, 2},          {23, 4},          {24, 0},          {25, 5},
    {26, 1},         {27, 0},          {28, 0},          {29, 0},          {34, 0xFFFFFFFF}, {35, 0},
    {36, F(0.0f)},   {37, F(1.0f)},    {38, F(1.0f)},    {48, 0},          {52, 0},          {53, 1},
    {54, 1},         {55, 1},          {56, 8},          {57, 0},          {58, 0xFFFFFFFF}, {59, 0xFFFFFFFF},
    {60, 0},         {128, 0},         {129, 0},         {130, 0},         {131, 0},         {132, 0},
    {133, 0},        {134, 0},         {135, 0},         {136, 1},         {137, 0},         {139, 0},
    {140, 0},        {141, 1},         {142, 0},         {143, 0},         {145, 0},         {146, 0},
    {147, 0},        {148, 0},         {151, 0},         {152, 0},         {154, F(64.0f)},  {155, F(0.0f)},
    {156, 0},        {157, 0},         {158, F(1.0f)},   {159, F(0.0f)},   {160, F(0.0f)},   {161, 1},
    {162, 0xFFFFFFFF}, {163, 0},       {165, 1},         {166, F(64.0f)},  {167, 0},         {168, 15},
    {170, F(0.0f)},  {171, 1},         {172, 3},         {173, 1},         {174, 0},         {175, 0},
    {176, 0},        {180, F(0.0f)},   {181, F(0.0f)},   {182, F(1.0f)},   {183, F(0.0f)},   {184, 0},
    {185, 0},        {186, 1},         {187, 1},         {188, 1},         {189, 8},         {190, 15},
    {191, 15},       {192, 15},        {193, 0xFFFFFFFF}, {194, 0},        {195, 0},         {198, 0},
    {199, 0},        {200, 0},         {201, 0},         {202, 0},         {203, 0},         {204, 0},
    {205, 0},        {206, 0},         {207, 2},         {208, 1},         {209, 1},
};

// Texture-stage ids with defaults besides CONSTANT (32).
constexpr uint32_t kTextureStageIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 22, 23, 24, 26, 27, 28};
// Kept out of kTextureStageIds because it is set and touched only where the device reports
// per-stage constants.
constexpr uint32_t kConstant = 32;
// Indexed directly by sampler state id, so entry 0 only pads the table. Ids 1 to 3, the address
// modes, default to 1 (wrap), and id 13 defaults to 256.
constexpr uint32_t kSamplerDefaults[14] = {0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 256};

// Asks the device caps at each call. D3D9SetDefaults and TouchStageDefaults both test it, so the
// constant is left out of both on devices without the capability.
bool HasPerStageConstant() {
    return (DevCapsManager::GetD3DCAPS9().PrimitiveMiscCaps & 0x8000) != 0;  // D3DPMISCCAPS_PERSTAGECONSTANT
}

// The first stage differs from the rest: its colour and alpha operations are SELECTARG1, while
// later stages start as DISABLE, so the fixed-function cascade ends after stage 0. Id 11 returns
// the stage number, so stage 3 reads texture coordinate set 3.
uint32_t StageDefault(uint32_t stage, uint32_t id) {
    switch (id) {
        case 1: case 4: return stage == 0 ? 2 : 1;  // COLOROP, ALPHAOP: SELECTARG1 or DISABLE
        case 3: case 6: return 1;                   // COLORARG2, ALPHAARG2: CURRENT
        case 11: return stage;                      // TEXCOORDINDEX
        case 26: case 27: case 28: return 1;        // CURRENT
        default: return 0;
    }
}

// Calls visit(index) for every set bit of word, lowest first.
template <class Visit>
void ForEachBit(uint32_t word, Visit visit) {
    // The table must be built before any walk. A zero entry would give a skip of 0 and the inner
    // loop would never end, which is why both flushes call D3D9BuildBitScanTable first.
    const uint8_t* table = GlobalState::D3D9GetBitScanTable();
    uint32_t index = 0;
    while (word != 0) {
        // Ends because word is nonzero here, so a set bit must arrive. For 0x00001400 the low byte
        // is 0 and the entry is 8, leaving 0x14; its entry is 2, leaving 5 with index 10. Bit 10
        // is visited, then bit 12 after one more skip.
        while ((word & 1) == 0) {
            const uint32_t skip = table[word & 0xFF];
            word >>= skip;
            index += skip;
        }
        visit(index);
        // Drops the visited bit. The index moves along with the word, so it stays the position in
        // the original word.
        word >>= 1;
        ++index;
    }
}

// Lets a flush pass over a whole group of states, and the copying of its words, when nothing in it
// is marked.
bool AnyNonZero(const uint32_t* words, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (words[i] != 0) return true;
    return false;
}

}  // namespace

// Packs two D3DBLEND factors into one code, source in the low 16 bits and destination in the high
// 16. Source 5 with destination 6 gives 0x60005. The range is only asserted; the value is packed
// as given.
uint32_t D3D9BlendModeConstruct(uint32_t source, uint32_t destination) {
    QV_ASSERT_MSG(source >= 1 && source <= 15, "Unknown source D3DBLEND");
    QV_ASSERT_MSG(destination >= 1 && destination <= 15, "Unknown destination D3DBLEND");
    return source | destination << 16;
}

// The local exists for the assertion and may go unused when assertions compile to nothing, so the
// result is worked out again in the return.
uint32_t D3D9BlendModeGetSource(uint32_t blendMode) {
    [[maybe_unused]] const uint32_t source = blendMode & 0xFFFF;
    QV_ASSERT_MSG(source >= 1 && source <= 15, "Invalid blend mode. See the D3D9ConstructBlendMode for details.");
    return blendMode & 0xFFFF;
}

// The shift alone isolates the destination, as it fills the top half: 0x60005 gives 6.
uint32_t D3D9BlendModeGetDestination(uint32_t blendMode) {
    [[maybe_unused]] const uint32_t destination = blendMode >> 16;
    QV_ASSERT_MSG(destination >= 1 && destination <= 15,
                  "Invalid blend mode. See the D3D9ConstructBlendMode for details.");
    return blendMode >> 16;
}

void GlobalState::D3D9BuildBitScanTable() {
    // Entry 0 is written last and doubles as the "already built" mark, which makes repeated calls
    // from the flushes cheap.
    if (s_bitScan[0] == 8) return;
    // Each entry is the number of trailing zero bits, so 0x28 maps to 3 and odd values map to 0.
    // Zero is left out because __builtin_ctz(0) is undefined; its entry is 8, a whole byte to
    // skip.
    for (uint32_t v = 1; v < 256; ++v) s_bitScan[v] = uint8_t(__builtin_ctz(v));
    s_bitScan[0] = 8;
}

// 0xFFFF0000 is the encoding of pixel shader version 0.0, so the blend-stage limit does not follow
// the shader version in the caps. The sampler limit below does, and the two may differ.
uint32_t GlobalState::NumBlendStages() { return Device::D3D9GetMaxSamplerStage(0xFFFF0000u); }
uint32_t GlobalState::NumSamplerStages() {
    return Device::D3D9GetMaxSamplerStage(DevCapsManager::GetD3DCAPS9().PixelShaderVersion);
}

// Records the value and marks it pending; the device sees it at a flush. The mark is set even if
// the value is unchanged, since the comparison with the active state happens when sending.
void GlobalState::D3D9SetTextureStageState(uint32_t stage, uint32_t textureStageState, uint32_t value) {
    QV_ASSERT(textureStageState >= qvgD3D9TSS_MIN);
    QV_ASSERT(textureStageState <= qvgD3D9TSS_MAX);
    QV_ASSERT(stage < QVGDRIVER_MAX_TEXTURES);
    if (stage >= QVGDRIVER_MAX_TEXTURES || textureStageState < qvgD3D9TSS_MIN || textureStageState > qvgD3D9TSS_MAX)
        return;
    s_textureStageStates[stage][textureStageState] = value;
    // Ids start at 1, so id n uses bit n - 1. That makes the largest id, CONSTANT (32), land on
    // bit 31 and one word per stage enough.
    s_textureStageDirty[stage] |= 1u << (textureStageState - 1);
}

uint32_t GlobalState::D3D9GetTextureStageState(uint32_t stage, uint32_t textureStageState) {
    QV_ASSERT(textureStageState >= qvgD3D9TSS_MIN);
    QV_ASSERT(textureStageState <= qvgD3D9TSS_MAX);
    // Repeats the asserted limits as a real test, so a bad stage or id reads as 0 instead of
    // indexing past the array when assertions are off.
    if (stage >= QVGDRIVER_MAX_TEXTURES || textureStageState < qvgD3D9TSS_MIN || textureStageState > qvgD3D9TSS_MAX)
        return 0;
    return s_textureStageStates[stage][textureStageState];
}

// Same scheme as the texture-stage setter, with a separate dirty word per stage. The walk in
// SendSamplerStates turns bit n back into id n + 1, so the shift here and the sum there must
// change together.
void GlobalState::SetRasterState(uint32_t stage, uint32_t samplerState, uint32_t value) {
    QV_ASSERT(samplerState >= static_cast<Raster::StateID>(qvgD3D9SAMP_MIN));
    QV_ASSERT(samplerState <= static_cast<Raster::StateID>(qvgD3D9SAMP_MAX));
    QV_ASSERT(stage < QVGDRIVER_MAX_TEXTURES);
    if (stage >= QVGDRIVER_MAX_TEXTURES || samplerState < qvgD3D9SAMP_MIN || samplerState > qvgD3D9SAMP_MAX) return;
    s_samplerStates[stage][samplerState] = value;
    s_samplerDirty[stage] |= 1u << (samplerState - 1);
}

uint32_t GlobalState::GetRasterState(uint32_t stage, uint32_t samplerState) {
    QV_ASSERT(samplerState >= static_cast<Raster::StateID>(qvgD3D9SAMP_MIN));
    QV_ASSERT(samplerState <= static_cast<Raster::StateID>(qvgD3D9SAMP_MAX));
    if (stage >= QVGDRIVER_MAX_TEXTURES || samplerState < qvgD3D9SAMP_MIN || samplerState > qvgD3D9SAMP_MAX) return 0;
    return s_samplerStates[stage][samplerState];
}

// Keeps only the pointer, so the raster has to stay alive while it is set here. Null is accepted
// and means no raster for the stage.
void GlobalState::D3D9SetRaster(uint32_t stage, Raster* raster) {
    QV_ASSERT(stage < QVGDRIVER_MAX_TEXTURES);
    if (stage >= QVGDRIVER_MAX_TEXTURES) return;
    s_rasters[stage] = raster;
    s_rasterDirty |= 1u << stage;
}

// Keeps the pointer without copying entries; they are read when the palette is sent.
void GlobalState::D3D9SetPalette(const Palette* palette) {
    s_palette = palette;
    s_paletteDirty = true;
}

void GlobalState::SetBlendMode(uint32_t blendMode) {
    // The off code touches only the enable state (27), so the stored source and destination
    // factors survive and apply again if state 27 is switched on directly.
    if (blendMode == kBlendModeOff) {
        SetDeviceState(27, 0);
        return;
    }
    SetDeviceState(27, 1);
    SetDeviceState(19, D3D9BlendModeGetSource(blendMode));
    SetDeviceState(20, D3D9BlendModeGetDestination(blendMode));
}

// Rebuilds the code from three separate render states, so it also reflects direct changes to them.
// While state 27 is 0 the factors are ignored: the table's defaults of 5 and 6 read as off, and as
// 0x60005 once blending is enabled.
uint32_t GlobalState::GetBlendMode() {
    if (GetDeviceState(27) == 0) return kBlendModeOff;
    return D3D9BlendModeConstruct(GetDeviceState(19), GetDeviceState(20));
}

// Sets the value and also records that this state has a default. D3D9Invalidate later copies the
// recorded set to decide which render states to send again.
void GlobalState::D3D9SetDefaultDeviceState(uint32_t state, uint32_t value) {
    SetDeviceState(state, value);
    if (!IsRenderState(state)) return;
    const uint32_t index = state - qvgD3D9RS_MIN;
    // Word and bit of the state's offset from the lowest id: offset 40 is word 1, bit 8.
    // SendRenderStates inverts this with 32 * w + bit + qvgD3D9RS_MIN.
    s_renderStateDefaults[index >> 5] |= 1u << (index & 31);
}

// Writes stage 0 only, but the recorded set stands for all stages: D3D9Invalidate applies it to
// each one. It holds because D3D9SetDefaults gives every stage the same ids, though not the same
// values.
void GlobalState::D3D9SetDefaultTextureStageState(uint32_t state, uint32_t value) {
    D3D9SetTextureStageState(0, state, value);
    if (state >= qvgD3D9TSS_MIN && state <= qvgD3D9TSS_MAX) s_textureStageDefaults |= 1u << (state - 1);
}

void GlobalState::D3D9SetDefaultRasterState(uint32_t samplerState, uint32_t value) {
    SetRasterState(0, samplerState, value);
    if (samplerState >= qvgD3D9SAMP_MIN && samplerState <= qvgD3D9SAMP_MAX) s_samplerDefaults |= 1u << (samplerState - 1);
}

// The matrix is kept by pointer and written through when dispatched, so it must stay valid and
// writable for as long as it is set. A reset or an invalidate dispatches it again without a new
// call here.
void GlobalState::D3D9SetTransform(float* matrix, uint32_t matrixType) {
    s_transform = matrix;
    s_matrixType = matrixType;
    s_softStateDirty |= qvgD3D9SOFTSTATE_TRANSFORM;
}
void GlobalState::D3D9SetMaterialColor(const float rgba[4]) {
    std::memcpy(s_materialColor, rgba, sizeof s_materialColor);
    s_softStateDirty |= qvgD3D9SOFTSTATE_MATERIALCOLOR;
}
void GlobalState::D3D9SetAmbient(const float rgb[3]) {
    std::memcpy(s_ambient, rgb, sizeof s_ambient);
    s_softStateDirty |= qvgD3D9SOFTSTATE_AMBIENTCOLOR;
}
void GlobalState::D3D9SetLight(uint32_t index, const Light* light) {
    QV_ASSERT(index < QVGDRIVER_MAX_LIGHTS);
    if (index >= QVGDRIVER_MAX_LIGHTS) return;
    s_lights[index] = light;
    // Each light has its own bit, so a dispatch copies only the slots that were set.
    s_softStateDirty |= qvgD3D9SOFTSTATE_LIGHT0 << index;
}
void GlobalState::D3D9SetUVMapping(uint32_t sampler, uint8_t set) {
    QV_ASSERT(sampler < QVGDRIVER_MAX_TEXTURES);
    if (sampler >= QVGDRIVER_MAX_TEXTURES) return;
    s_uvMapping[sampler] = set;
    // One bit covers the mapping of every sampler; the dispatch compares them all to find which
    // changed.
    s_softStateDirty |= qvgD3D9SOFTSTATE_UVMAPPING;
}
void GlobalState::D3D9SetFogType(uint32_t type) {
    s_fogType = type;
    s_softStateDirty |= qvgD3D9SOFTSTATE_FOGTYPE;
}
void GlobalState::D3D9SetFogColor(const float rgb[3]) {
    std::memcpy(s_fogColor, rgb, sizeof s_fogColor);
    s_softStateDirty |= qvgD3D9SOFTSTATE_FOGCOLOR;
}
void GlobalState::D3D9SetFogStart(float start) {
    s_fogStart = start;
    s_softStateDirty |= qvgD3D9SOFTSTATE_FOGSTART;
}
void GlobalState::D3D9SetFogEnd(float end) {
    s_fogEnd = end;
    s_softStateDirty |= qvgD3D9SOFTSTATE_FOGEND;
}

int GlobalState::Initialize() {
    D3D9BuildBitScanTable();
    D3D9SetDefaults();
    return 1;
}

// Clears the old marks first, then goes through the ordinary setters, so the closing flush sends
// the defaults and nothing left over. The default setters used for stage 0 also fill the recorded
// sets that D3D9Invalidate needs.
void GlobalState::D3D9SetDefaults() {
    std::memset(s_renderStateDirty, 0, sizeof s_renderStateDirty);
    s_softStateDirty = 0;
    s_matrixType = 4;  // qv::math::MATRIXTYPE_IDENTITY
    std::memset(s_identity, 0, sizeof s_identity);
    s_identity[0] = s_identity[5] = s_identity[10] = s_identity[15] = 1.0f;
    // Points at the class's own identity matrix, so there is a valid transform before any caller
    // supplies one. It must be writable because the dispatch rewrites its last column, with values
    // that leave an identity unchanged.
    s_transform = s_identity;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::memcpy(s_materialColor, white, sizeof s_materialColor);
    s_ambient[0] = s_ambient[1] = s_ambient[2] = 0.0f;
    for (const StateDefault& d : kRenderStateDefaults) D3D9SetDefaultDeviceState(d.state, d.value);
    const bool constant = HasPerStageConstant();
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
        D3D9SetRaster(stage, nullptr);
        if (stage == 0) D3D9SetPalette(nullptr);
        // These marks have to go before the setters below run, or the new defaults would lose
        // their own marks and never be sent.
        s_textureStageDirty[stage] = 0;
        s_samplerDirty[stage] = 0;
        for (uint32_t id : kTextureStageIds) {
            if (stage == 0)
                D3D9SetDefaultTextureStageState(id, StageDefault(0, id));
            else
                D3D9SetTextureStageState(stage, id, StageDefault(stage, id));
        }
        if (constant) {
            if (stage == 0)
                D3D9SetDefaultTextureStageState(kConstant, 0);
            else
                D3D9SetTextureStageState(stage, kConstant, 0);
        }
        for (uint32_t id = qvgD3D9SAMP_MIN; id <= qvgD3D9SAMP_MAX; ++id) {
            if (stage == 0)
                D3D9SetDefaultRasterState(id, kSamplerDefaults[id]);
            else
                SetRasterState(stage, id, kSamplerDefaults[id]);
        }
    }
    s_fogType = 0;
    s_fogStart = 0.0f;
    s_fogEnd = 1.0f;
    s_fogColor[0] = s_fogColor[1] = s_fogColor[2] = 1.0f;
    D3D9FlushPending();
    D3D9ClearPending();
}

// Sends the marked states whose value differs from the active copy. The active copy is updated
// even when there is no device, so it must be invalidated once a device appears or is reset.
void GlobalState::SendRenderStates(const uint32_t words[qvgD3D9RS_NUMBITFIELDS]) {
    d3d9::IDirect3DDevice9* device = S::m_d3d9Device;
    for (uint32_t w = 0; w < qvgD3D9RS_NUMBITFIELDS; ++w) {
        ForEachBit(words[w], [&](uint32_t bit) {
            const uint32_t id = 32 * w + bit + qvgD3D9RS_MIN;
            // The last word can have bits beyond the highest id. The return leaves only this
            // visit, not the walk.
            if (id > qvgD3D9RS_MAX) return;
            const uint32_t value = s_renderStates[id - qvgD3D9RS_MIN];
            if (value == S::m_renderStates[id]) return;
            if (device != nullptr) device->SetRenderState(static_cast<d3d9::D3DRENDERSTATETYPE>(id), value);
            S::m_renderStates[id] = value;
        });
    }
}

// Stages at or above the device's sampler limit are passed over, and their bits are not kept for
// later. A word of 5 sets stages 0 and 2.
void GlobalState::SendRasters(uint32_t word) {
    const uint32_t limit = NumSamplerStages();
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES && stage < limit; ++stage)
        if (word & (1u << stage)) ActiveState::D3D9SetRaster(stage, s_rasters[stage]);
}

void GlobalState::SendPalette() {
    // Compares pointers, not contents, so setting the palette that is already active sends nothing
    // even if its entries have changed.
    if (s_palette == S::m_palette) return;
    if (d3d9::IDirect3DDevice9* device = S::m_d3d9Device) {
        if (s_palette != nullptr) {
            device->SetPaletteEntries(0, reinterpret_cast<const d3d9::PALETTEENTRY*>(s_palette->GetEntries()));
            device->SetCurrentTexturePalette(0);
        } else {
            device->SetPaletteEntries(0, nullptr);
        }
    }
    S::m_palette = s_palette;
}

// Works on a copy of the dirty words made by the caller. Marks on stages past the blend limit are
// dropped without updating the active copy.
void GlobalState::SendTextureStageStates(const uint32_t words[QVGDRIVER_MAX_TEXTURES]) {
    d3d9::IDirect3DDevice9* device = S::m_d3d9Device;
    const uint32_t limit = NumBlendStages();
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES && stage < limit; ++stage) {
        ForEachBit(words[stage], [&](uint32_t bit) {
            const uint32_t id = bit + 1;
            const uint32_t value = s_textureStageStates[stage][id];
            if (value == S::m_textureStageStates[stage][id]) return;
            if (device != nullptr)
                device->SetTextureStageState(stage, static_cast<d3d9::D3DTEXTURESTAGESTATETYPE>(id), value);
            S::m_textureStageStates[stage][id] = value;
        });
    }
}

void GlobalState::SendSamplerStates(const uint32_t words[QVGDRIVER_MAX_TEXTURES]) {
    d3d9::IDirect3DDevice9* device = S::m_d3d9Device;
    const uint32_t limit = NumSamplerStages();
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES && stage < limit; ++stage) {
        ForEachBit(words[stage], [&](uint32_t bit) {
            const uint32_t id = bit + 1;
            // Guards the active and global arrays against bits above the last sampler id.
            if (id > qvgD3D9SAMP_MAX) return;
            const uint32_t value = s_samplerStates[stage][id];
            if (value == S::m_samplerStates[stage][id]) return;
            if (device != nullptr) device->SetSamplerState(stage, static_cast<d3d9::D3DSAMPLERSTATETYPE>(id), value);
            S::m_samplerStates[stage][id] = value;
        });
    }
}

void GlobalState::D3D9FlushPending() {
    D3D9BuildBitScanTable();
    // The dispatch asserts a nonzero set, so the test is required as well as cheap.
    if (s_softStateDirty != 0) {
        D3D9SoftStateDispatch(s_softStateDirty);
        s_softStateDirty = 0;
    }
    if (s_rasterDirty != 0) {
        // The set is copied and cleared before sending, as are the three groups below, so a mark
        // made during the send stays pending for the next flush.
        const uint32_t word = s_rasterDirty;
        s_rasterDirty = 0;
        SendRasters(word);
    }
    if (s_paletteDirty) {
        SendPalette();
        s_paletteDirty = false;
    }
    if (AnyNonZero(s_renderStateDirty, qvgD3D9RS_NUMBITFIELDS)) {
        uint32_t words[qvgD3D9RS_NUMBITFIELDS];
        std::memcpy(words, s_renderStateDirty, sizeof words);
        std::memset(s_renderStateDirty, 0, sizeof s_renderStateDirty);
        SendRenderStates(words);
    }
    if (AnyNonZero(s_textureStageDirty, QVGDRIVER_MAX_TEXTURES)) {
        uint32_t words[QVGDRIVER_MAX_TEXTURES];
        std::memcpy(words, s_textureStageDirty, sizeof words);
        std::memset(s_textureStageDirty, 0, sizeof s_textureStageDirty);
        SendTextureStageStates(words);
    }
    if (AnyNonZero(s_samplerDirty, QVGDRIVER_MAX_TEXTURES)) {
        uint32_t words[QVGDRIVER_MAX_TEXTURES];
        std::memcpy(words, s_samplerDirty, sizeof words);
        std::memset(s_samplerDirty, 0, sizeof s_samplerDirty);
        SendSamplerStates(words);
    }
}

// Sends pending values except where the active state is marked as touched. Touched states keep
// their present value for now and become the new pending set, so the next D3D9FlushPending puts
// the global values back.
void GlobalState::D3D9FlushPendingAfterCompiledState() {
    D3D9BuildBitScanTable();
    const bool anyTouched = S::m_touchedSoftStates != 0 ||
                            AnyNonZero(S::m_touchedRenderStates, qvgD3D9RS_NUMBITFIELDS) || S::m_touchedRasters != 0 ||
                            S::m_touchedPalette || AnyNonZero(S::m_touchedTextureStageStates, QVGDRIVER_MAX_TEXTURES) ||
                            AnyNonZero(S::m_touchedSamplerStates, QVGDRIVER_MAX_TEXTURES);
    if (!anyTouched) return;
    // send := pending and not touched; pending := touched; touched := empty.
    auto split = [](uint32_t& pending, uint32_t& touched) {
        // With pending 0110 and touched 0011, 0100 is sent, 0011 becomes pending and touched ends
        // at 0. A bit in both sets is not lost; it just waits.
        const uint32_t send = pending & ~touched;
        pending = touched;
        touched = 0;
        return send;
    };
    // Every set is split before the first send, so what is sent depends only on the local copies
    // from here on.
    const uint32_t soft = split(s_softStateDirty, S::m_touchedSoftStates);
    uint32_t renderStates[qvgD3D9RS_NUMBITFIELDS];
    for (uint32_t w = 0; w < qvgD3D9RS_NUMBITFIELDS; ++w)
        renderStates[w] = split(s_renderStateDirty[w], S::m_touchedRenderStates[w]);
    const uint32_t rasters = split(s_rasterDirty, S::m_touchedRasters);
    // The same split for a single flag. The result must be taken first, because the next two
    // statements overwrite both inputs.
    const bool palette = s_paletteDirty && !S::m_touchedPalette;
    s_paletteDirty = S::m_touchedPalette;
    S::m_touchedPalette = false;
    uint32_t textureStages[QVGDRIVER_MAX_TEXTURES], samplers[QVGDRIVER_MAX_TEXTURES];
    for (uint32_t s = 0; s < QVGDRIVER_MAX_TEXTURES; ++s) {
        textureStages[s] = split(s_textureStageDirty[s], S::m_touchedTextureStageStates[s]);
        samplers[s] = split(s_samplerDirty[s], S::m_touchedSamplerStates[s]);
    }
    if (soft != 0) D3D9SoftStateDispatch(soft);
    SendRenderStates(renderStates);
    if (rasters != 0) SendRasters(rasters);
    if (palette) SendPalette();
    SendTextureStageStates(textureStages);
    SendSamplerStates(samplers);
}

// Copies the marked soft states to the active state and reports them in m_softStateChanged. Bits
// are only added to that set here, so they build up over several dispatches until something else
// clears them.
void GlobalState::D3D9SoftStateDispatch(uint32_t softStateDirty) {
    QV_ASSERT(softStateDirty);
    // Shader and shader-data bits are masked out below and have no effect here, so a set holding
    // only those passes the assertion and does nothing.
    uint32_t bits = softStateDirty & ~(qvgD3D9SOFTSTATE_SHADER | qvgD3D9SOFTSTATE_SHADERDATA);
    if (bits & qvgD3D9SOFTSTATE_CAMERA) {
        // The global state holds no camera value; the change is only passed on.
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_CAMERA;
        bits &= ~qvgD3D9SOFTSTATE_CAMERA;
    }
    if (bits & qvgD3D9SOFTSTATE_TRANSFORM) {
        ActiveState::D3D9SetTransform(s_transform, s_matrixType);
        if (s_transform != nullptr) {
            // Forces the last column to 0, 0, 0, 1, the form of an affine matrix. This writes into
            // the caller's matrix, after the active state has been given the pointer.
            s_transform[3] = s_transform[7] = s_transform[11] = 0.0f;
            s_transform[15] = 1.0f;
        }
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_TRANSFORM;
        bits &= ~qvgD3D9SOFTSTATE_TRANSFORM;
    }
    // A transform or camera change alone ends here and skips all the tests below.
    if (bits == 0) return;
    if (bits & qvgD3D9SOFTSTATE_MATERIALCOLOR) {
        // Compared before the copy, since afterwards the two would always match. The change bit is
        // raised either way; the result only decides whether the white flag is worked out again.
        const bool changed = std::memcmp(S::m_materialColor, s_materialColor, sizeof s_materialColor) != 0;
        std::memcpy(S::m_materialColor, s_materialColor, sizeof s_materialColor);
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_MATERIALCOLOR;
        if (changed)
            S::m_materialIsWhite = s_materialColor[0] == 1.0f && s_materialColor[1] == 1.0f &&
                                   s_materialColor[2] == 1.0f && s_materialColor[3] == 1.0f;
    }
    if (bits & qvgD3D9SOFTSTATE_AMBIENTCOLOR) {
        // Unlike the material colour, an equal ambient colour raises no change bit, and the black
        // flag still fits because it depends on the colour alone.
        if (std::memcmp(S::m_ambientColor, s_ambient, sizeof s_ambient) != 0) {
            std::memcpy(S::m_ambientColor, s_ambient, sizeof s_ambient);
            S::m_softStateChanged |= qvgD3D9SOFTSTATE_AMBIENTCOLOR;
            S::m_ambientIsBlack = s_ambient[0] == 0.0f && s_ambient[1] == 0.0f && s_ambient[2] == 0.0f;
        }
    }
    if (bits & qvgD3D9SOFTSTATE_LIGHTS) {
        for (uint32_t i = 0; i < QVGDRIVER_MAX_LIGHTS; ++i)
            if (bits & (qvgD3D9SOFTSTATE_LIGHT0 << i)) S::m_light[i] = s_lights[i];
        S::m_softStateChanged |= bits & qvgD3D9SOFTSTATE_LIGHTS;
        // Runs once after all marked slots are copied, so it sees the complete set of lights
        // rather than one half updated.
        ActiveState::FindLights();
    }
    if (bits & qvgD3D9SOFTSTATE_UVMAPPING) {
        for (uint32_t i = 0; i < QVGDRIVER_MAX_TEXTURES; ++i) {
            if (S::m_uvMapping[i] != s_uvMapping[i]) {
                S::m_uvMapping[i] = s_uvMapping[i];
                S::m_softStateChanged |= qvgD3D9SOFTSTATE_UVMAPPING;
            }
        }
        // Tests the accumulated set, so the update also runs when the bit is still up from an
        // earlier dispatch, even if no sampler differed this time.
        if (S::m_softStateChanged & qvgD3D9SOFTSTATE_UVMAPPING) ActiveState::D3D9UpdateUVMapping();
    }
    if (bits & qvgD3D9SOFTSTATE_FOGTYPE) {
        S::m_fogType = s_fogType;
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_FOGTYPE;
    }
    if (bits & qvgD3D9SOFTSTATE_FOGCOLOR) {
        std::memcpy(S::m_fogColor, s_fogColor, sizeof s_fogColor);
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_FOGCOLOR;
    }
    if (bits & qvgD3D9SOFTSTATE_FOGSTART) {
        S::m_fogStart = s_fogStart;
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_FOGSTART;
    }
    if (bits & qvgD3D9SOFTSTATE_FOGEND) {
        S::m_fogEnd = s_fogEnd;
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_FOGEND;
    }
}

// Forgets the marks but keeps the values, so a state cleared here is not sent until it is set or
// touched again.
void GlobalState::D3D9ClearPending() {
    std::memset(s_renderStateDirty, 0, sizeof s_renderStateDirty);
    s_rasterDirty = 0;
    s_paletteDirty = false;
    std::memset(s_textureStageDirty, 0, sizeof s_textureStageDirty);
    std::memset(s_samplerDirty, 0, sizeof s_samplerDirty);
    s_softStateDirty = 0;
}

// Covers the same ids that D3D9SetDefaults sets for a stage. A default added to one must be added
// to the other, or it will not be sent again after a device reset.
void GlobalState::TouchStageDefaults(uint32_t stage) {
    for (uint32_t id : kTextureStageIds) D3D9TouchTextureStageState(stage, id);
    if (HasPerStageConstant()) D3D9TouchTextureStageState(stage, kConstant);
    for (uint32_t id = qvgD3D9SAMP_MIN; id <= qvgD3D9SAMP_MAX; ++id) D3D9TouchRasterState(stage, id);
}

void GlobalState::D3D9RestoreDeviceState() {
    // The device was reset: it holds none of our declarations, buffers or states.
    S::m_vertexDeclaration = nullptr;
    S::m_vertexDeclarationFormat = -1;
    S::m_vertexDescriptor = nullptr;
    if (d3d9::IDirect3DDevice9* device = S::m_d3d9Device) {
        device->SetIndices(nullptr);
        for (uint32_t stream = 0; stream < QVGDRIVER_MAX_STREAMS; ++stream) device->SetStreamSource(stream, nullptr, 0, 0);
    }
    S::m_indexBuffer = nullptr;
    // The active copies are emptied to match the device, which has just had its indices and
    // streams unbound.
    for (S::Stream& stream : S::m_streams) stream = {};
    S::m_numStreams = 0;

    // Pending marks are set aside so that this flush sends only what is marked below. Without the
    // copies, a pending state that has no default would be forgotten, as the marks are cleared
    // before the flush and again after it.
    const uint32_t savedSoft = s_softStateDirty;
    uint32_t savedRenderStates[qvgD3D9RS_NUMBITFIELDS];
    std::memcpy(savedRenderStates, s_renderStateDirty, sizeof savedRenderStates);
    std::memset(s_renderStateDirty, 0, sizeof s_renderStateDirty);
    ActiveState::D3D9Invalidate();
    // Marks soft-state bits 0 to 19, adding to those already pending, so the values are dispatched
    // again from the global copies.
    s_softStateDirty |= 0xFFFFF;
    // Has to follow the invalidation: a send skips any value equal to the active copy, so stale
    // copies would keep states from reaching the reset device.
    for (const StateDefault& d : kRenderStateDefaults) D3D9TouchDeviceState(d.state);
    const uint32_t savedRasters = s_rasterDirty;
    const bool savedPalette = s_paletteDirty;
    s_rasterDirty = 0;
    s_paletteDirty = false;
    D3D9SetRaster(0, nullptr);
    D3D9SetPalette(nullptr);
    uint32_t savedTextureStages[QVGDRIVER_MAX_TEXTURES], savedSamplers[QVGDRIVER_MAX_TEXTURES];
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
        savedTextureStages[stage] = s_textureStageDirty[stage];
        savedSamplers[stage] = s_samplerDirty[stage];
        s_textureStageDirty[stage] = 0;
        s_samplerDirty[stage] = 0;
        if (stage > 0) D3D9SetRaster(stage, nullptr);
        TouchStageDefaults(stage);
    }
    D3D9FlushPending();
    D3D9ClearPending();
    // Puts back the marks from before the reset. Some of these states were just sent; their next
    // send finds equal values and makes no device call.
    s_softStateDirty = savedSoft;
    std::memcpy(s_renderStateDirty, savedRenderStates, sizeof savedRenderStates);
    s_rasterDirty = savedRasters;
    s_paletteDirty = savedPalette;
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
        s_textureStageDirty[stage] = savedTextureStages[stage];
        s_samplerDirty[stage] = savedSamplers[stage];
    }
}

// Forgets what the device holds and marks the states for sending, but does not flush, unlike
// D3D9RestoreDeviceState. The device receives the values at the next flush.
void GlobalState::D3D9Invalidate() {
    S::m_vertexDeclaration = nullptr;
    S::m_vertexDeclarationFormat = -1;
    S::m_vertexDescriptor = nullptr;
    if (d3d9::IDirect3DDevice9* device = S::m_d3d9Device) {
        device->SetIndices(nullptr);
        for (uint32_t stream = 0; stream < QVGDRIVER_MAX_STREAMS; ++stream) device->SetStreamSource(stream, nullptr, 0, 0);
    }
    S::m_indexBuffer = nullptr;
    for (S::Stream& stream : S::m_streams) stream = {};
    S::m_numStreams = 0;
    ActiveState::D3D9Invalidate();
    s_softStateDirty = 0xFFFFF;
    std::memcpy(s_renderStateDirty, s_renderStateDefaults, sizeof s_renderStateDirty);
    // Bits 0 to 16, one for each of the 17 texture stages.
    s_rasterDirty = 0x1FFFF;
    s_paletteDirty = true;
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
        // The sets recorded from stage 0 are reused for every stage; each stage still sends its
        // own values.
        s_textureStageDirty[stage] = s_textureStageDefaults;
        s_samplerDirty[stage] = s_samplerDefaults;
    }
}

}  // namespace qv::graphics
