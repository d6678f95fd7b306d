// Arithmetic is single precision as the four-lane vectors would do it; the
// reciprocal and reciprocal square roots are exact rather than estimates.
#include "engine/imageoperate/filters/dxtcompress/dxt_encode.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {
namespace {

constexpr uint32_t NumPixelsInBlock = 16;
// About 1/255, taking a byte channel to 0..1.
constexpr float kByteToChannel = 0.003921569f;

struct Vec3 {
    float x, y, z;
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
bool Equal(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// A zero vector comes back unchanged instead of dividing by zero.
Vec3 Normalize(Vec3 v) {
    const float d = Dot(v, v);
    return d > 0.0f ? v * (1.0f / std::sqrt(d)) : v;
}

struct DxtSourceVec3 {
    Vec3 colors[NumPixelsInBlock];
    uint32_t numColors;
    bool hasAlpha;
};

// The line fitted through the block's colours. axis and centroid first hold the principal axis and
// the mean; ComputeClusteredEndpoints reads those and then replaces them with values taken from
// the endpoints.
struct DxtProjectedSource {
    Vec3 centroid;
    Vec3 axis;
    Vec3 endpoint0, endpoint1;
    float projections[NumPixelsInBlock];
    uint32_t numColors;
    bool hasAlpha;
};

struct DxtBlockInfo {
    uint8_t endColor0[3];  // red, green, blue
    uint8_t endColor1[3];
    int32_t mode;  // 0 three colours, 1 four colours
    // Positions along the line from endpoint 0 to endpoint 1, not yet the codes stored in the
    // block: 0..2 with three colours, where 3 marks a transparent texel, and 0..3 with four.
    // ConstructColorDxtBlock translates them.
    int32_t indices[NumPixelsInBlock];
};

// The pitch is in bytes, so the row step is done on a byte pointer before the column is applied.
const ARGB8& Texel(const ARGB8* in, int32_t pitch, uint32_t r, uint32_t c) {
    return reinterpret_cast<const ARGB8*>(reinterpret_cast<const uint8_t*>(in) + static_cast<intptr_t>(r) * pitch)[c];
}

void ConstructDXTSourceVec3(DxtSourceVec3* out, const ARGB8* in, int32_t pitch) {
    out->hasAlpha = false;
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            const ARGB8& p = Texel(in, pitch, r, c);
            out->colors[4 * r + c] = {p.GetR() * kByteToChannel, p.GetG() * kByteToChannel, p.GetB() * kByteToChannel};
            // One texel below half alpha is enough to flag the whole block, which later forces
            // three-colour mode.
            if (p.GetA() * kByteToChannel < 0.5f) out->hasAlpha = true;
        }
    }
    out->numColors = NumPixelsInBlock;
}

// Finds the direction in which the 16 colours vary most: it builds their covariance matrix and
// applies it repeatedly to a start vector, which turns that vector toward the dominant
// eigenvector.
void ComputePrincipalAxisAndCentroid(Vec3* outAxis, Vec3* outCentroid, const DxtSourceVec3& source) {
    if (source.numColors == 0) {
        *outAxis = {1, 0, 0};
        return;
    }
    const Vec3* c = source.colors;
    Vec3 halves[2];
    for (int h = 0; h < 2; ++h) {
        const Vec3* q = c + 8 * h;
        // Float addition depends on its order, so regrouping these sums can change the low bits
        // and with them the encoded block.
        halves[h] = ((q[0] + q[1]) + (q[2] + q[3])) + ((q[4] + q[5]) + (q[6] + q[7]));
    }
    const Vec3 sum = halves[0] + halves[1];
    Vec3 lo = c[0], hi = c[0];
    Vec3 moment[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (uint32_t p = 0; p < NumPixelsInBlock; ++p) {
        lo = {std::fmin(lo.x, c[p].x), std::fmin(lo.y, c[p].y), std::fmin(lo.z, c[p].z)};
        hi = {std::fmax(hi.x, c[p].x), std::fmax(hi.y, c[p].y), std::fmax(hi.z, c[p].z)};
        for (int k = 0; k < 3; ++k) moment[k] = moment[k] + c[p] * c[p][k];
    }
    float m[3][3];
    for (int k = 0; k < 3; ++k) {
        // Covariance as mean of products minus product of means: 0.0625 is 1/16 and 0.00390625 is
        // 1/256. If red is 0 in eight texels and 1 in the other eight, its entry is 0.5 - 0.25 =
        // 0.25.
        const Vec3 row = moment[k] * 0.0625f - (sum * sum[k]) * 0.00390625f;
        for (int j = 0; j < 3; ++j) m[k][j] = row[j];
        // A variance cannot be negative, but rounding in the subtraction can make it so.
        if (m[k][k] < 0.0f) m[k][k] = 0.0f;
    }
    *outCentroid = sum * 0.0625f;
    for (int k = 0; k < 3; ++k) {
        // A constant channel has no variance; clearing its row and column removes rounding residue
        // that could tilt the axis.
        if (hi[k] == lo[k])
            for (int j = 0; j < 3; ++j) m[k][j] = m[j][k] = 0.0f;
    }
    // All colours are equal, so no direction stands out and a fixed one is returned.
    if ((m[0][0] + m[1][1]) + m[2][2] <= 0.0f) {
        *outAxis = {1, 0, 0};
        return;
    }
    int start = 0;
    // Starting on the channel with the widest range gives the iteration a direction in which the
    // colours do differ.
    for (int k = 1; k < 3; ++k)
        if (std::fabs(hi[k] - lo[k]) > std::fabs(hi[start] - lo[start])) start = k;
    Vec3 v = {start == 0 ? 1.0f : 0.0f, start == 1 ? 1.0f : 0.0f, start == 2 ? 1.0f : 0.0f};
    for (int i = 0; i < 20; ++i) {
        const Vec3 next = Vec3{m[0][0], m[0][1], m[0][2]} * v.x + Vec3{m[1][0], m[1][1], m[1][2]} * v.y +
                          Vec3{m[2][0], m[2][1], m[2][2]} * v.z;
        const float d = Dot(next, next);
        if (!(d > 0.0f)) break;  // the start vector has no component the matrix keeps
        v = next * (1.0f / std::sqrt(d));
    }
    *outAxis = Normalize(v);
}

// Splits the texels by the plane through the centroid across the axis and makes one endpoint from
// each side. Needs axis and centroid from ComputePrincipalAxisAndCentroid, and must run before the
// projections, which use the new endpoint and axis.
void ComputeClusteredEndpoints(DxtProjectedSource* out, const DxtSourceVec3& source) {
    QV_ASSERT(source.numColors == NumPixelsInBlock);
    float weight[2] = {0, 0};
    Vec3 sum[2] = {{0, 0, 0}, {0, 0, 0}};
    Vec3 low[2] = {{1, 1, 1}, {1, 1, 1}};
    Vec3 high[2] = {{0, 0, 0}, {0, 0, 0}};
    // 3 is the squared length of white and 0 that of black, the values low and high start with, so
    // a texel equal to the start value need not replace it.
    float lowLength[2] = {3, 3};
    float highLength[2] = {0, 0};
    for (uint32_t p = 0; p < NumPixelsInBlock; ++p) {
        const Vec3 c = source.colors[p];
        // Texels exactly on the plane go to side 0. In a block of one colour that is all 16, and
        // side 1 stays empty.
        const int k = Dot(out->axis, c - out->centroid) <= 0.0f ? 0 : 1;
        const float length = Dot(c, c);
        weight[k] += 0.0625f;
        sum[k] = sum[k] + c * 0.0625f;
        if (length < lowLength[k]) {
            low[k] = c;
            lowLength[k] = length;
        }
        if (length > highLength[k]) {
            high[k] = c;
            highLength[k] = length;
        }
    }
    // Dividing by the weight turns the partial sum into the mean of its side: four texels give
    // weight 0.25. An empty side counts as black here.
    Vec3 e0 = weight[0] > 0.0f ? sum[0] * (1.0f / weight[0]) : Vec3{0, 0, 0};
    Vec3 e1 = weight[1] > 0.0f ? sum[1] * (1.0f / weight[1]) : Vec3{0, 0, 0};
    // The brighter side is pulled halfway to its brightest texel and the darker side halfway to
    // its darkest, which widens the range between the endpoints. In a block of one non-black
    // colour, e0 stays that colour and the empty side yields mid grey, which no texel then
    // selects.
    if (Dot(e0, e0) > Dot(e1, e1)) {
        e0 = e0 * 0.5f + high[0] * 0.5f;
        e1 = e1 * 0.5f + low[1] * 0.5f;
    } else {
        e0 = e0 * 0.5f + low[0] * 0.5f;
        e1 = e1 * 0.5f + high[1] * 0.5f;
    }
    out->endpoint0 = e0;
    out->endpoint1 = e1;
    // Equal endpoints, as in an all-black block, give no direction, so the old axis stays;
    // ComputeDxtBlockInfo tests for the same case and ignores the projections.
    if (Equal(e0, e1)) {
        out->centroid = e0;
    } else {
        out->centroid = (e0 + e1) * 0.5f;
        out->axis = Normalize(e1 - e0);
    }
}

void ComputeProjectedSourceColors(DxtProjectedSource* out, const DxtSourceVec3& source) {
    // Signed distance along the axis from endpoint 0; endpoint 1 lies at the length of the span
    // between them.
    for (uint32_t p = 0; p < NumPixelsInBlock; ++p) out->projections[p] = Dot(out->axis, source.colors[p] - out->endpoint0);
    out->numColors = source.numColors;
    out->hasAlpha = source.hasAlpha;
}

uint8_t ChannelByte(float v) {
    const float scaled = v * 255.0f;
    return static_cast<uint8_t>(std::fmin(std::fmax(scaled, 0.0f), 255.0f));
}

void ComputeDxtBlockInfo(DxtBlockInfo* out, const DxtProjectedSource& source) {
    for (int k = 0; k < 3; ++k) {
        out->endColor0[k] = ChannelByte(source.endpoint0[k]);
        out->endColor1[k] = ChannelByte(source.endpoint1[k]);
    }
    // Has to come before the division by the span's length, which would be zero.
    if (Equal(source.endpoint0, source.endpoint1)) {
        for (int32_t& index : out->indices) index = 0;
        out->mode = 0;
        return;
    }
    const Vec3 span = source.endpoint1 - source.endpoint0;
    const float invLength = 1.0f / std::sqrt(Dot(span, span));
    int32_t i3[NumPixelsInBlock], i4[NumPixelsInBlock];
    float error3 = 0.0f, error4 = 0.0f;
    // Tries both palettes and keeps the one with the smaller squared error; on a tie four colours
    // win. For t = 0.4, three colours pick 0.5 with error 0.01, four pick 1/3 with about 0.0044.
    for (uint32_t p = 0; p < NumPixelsInBlock; ++p) {
        const float t = source.projections[p] * invLength;
        const float f3 = std::floor(t * 2.0f + 0.5f);
        i3[p] = f3 < 0.0f ? 0 : (f3 > 2.0f ? 2 : static_cast<int32_t>(f3));
        const float d3 = t - static_cast<float>(i3[p]) * 0.5f;
        error3 += d3 * d3;
        // With alpha, i4 is left unset; that is sound only because hasAlpha also forces the choice
        // of i3 below.
        if (!source.hasAlpha) {
            const float f4 = std::floor(t * 3.0f + 0.5f);
            i4[p] = f4 < 0.0f ? 0 : (f4 > 3.0f ? 3 : static_cast<int32_t>(f4));
            const float d4 = t - static_cast<float>(i4[p]) * 0.333333f;
            error4 += d4 * d4;
        }
    }
    const bool three = source.hasAlpha || error3 < error4;
    out->mode = three ? 0 : 1;
    for (uint32_t p = 0; p < NumPixelsInBlock; ++p) out->indices[p] = three ? i3[p] : i4[p];
}

// Overwrites positions with 3, the transparent entry of three-colour mode. It must run after
// ComputeDxtBlockInfo, which sets all indices, and only for blocks flagged with alpha, since in
// four-colour mode 3 means endpoint 1.
void MarkTransparentTexels(DxtBlockInfo* info, const ARGB8* in, int32_t pitch) {
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            if (Texel(in, pitch, r, c).GetA() < 127) info->indices[4 * r + c] = 3;
}

// Writes the low byte first whatever the byte order of the host.
void Store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Keeps the top 5, 6 and 5 bits and drops the rest: (255, 128, 0) becomes 0xFC00.
uint16_t Pack565(const uint8_t rgb[3]) {
    return static_cast<uint16_t>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
}

// Writes the two endpoints and 16 two-bit codes. In DXT1 the order of the endpoints selects the
// mode, c0 > c1 for four colours and otherwise three, so endpoints may be swapped, and the table
// then maps each position to the code that matches.
void ConstructColorDxtBlock(uint8_t* outBlock, const DxtBlockInfo& info) {
    uint16_t c0 = Pack565(info.endColor0);
    uint16_t c1 = Pack565(info.endColor1);
    static const uint8_t kSame4[4] = {0, 0, 0, 0};
    static const uint8_t kSame3[4] = {1, 1, 1, 3};
    static const uint8_t kBlack3[4] = {0, 0, 0, 3};
    // Codes 0 and 1 are the endpoints themselves and 2 and 3 the steps between them, so the
    // positions 0, 1, 2, 3 along the line become 0, 2, 3, 1.
    static const uint8_t kOrdered4[4] = {0, 2, 3, 1};
    static const uint8_t kSwapped4[4] = {1, 3, 2, 0};
    static const uint8_t kOrdered3[4] = {0, 2, 1, 3};
    static const uint8_t kSwapped3[4] = {1, 2, 0, 3};
    const uint8_t* table;
    // Different endpoints can still pack to the same 16 bits, so this is tested on the packed
    // values and not on the bytes.
    if (c0 == c1) {
        if (info.mode == 1) {
            table = kSame4;
        } else if (c0 != 0) {
            // Lowering c0 keeps it below c1, and code 1 then picks c1, which still holds the true
            // colour. At c0 = 0 nothing can be subtracted, so c1 is raised instead and code 0
            // picks black.
            c0 = static_cast<uint16_t>(c0 - 1);
            table = kSame3;
        } else {
            c1 = 1;
            table = kBlack3;
        }
    } else if (info.mode == 1) {
        table = c0 > c1 ? kOrdered4 : kSwapped4;
        if (c0 < c1) std::swap(c0, c1);
    } else {
        table = c0 < c1 ? kOrdered3 : kSwapped3;
        if (c0 > c1) std::swap(c0, c1);
    }
    Store16(outBlock, c0);
    Store16(outBlock + 2, c1);
    for (uint32_t r = 0; r < 4; ++r) {
        uint8_t byte = 0;
        // Runs from the last column so that column 0 ends in the lowest two bits: codes 0, 2, 3, 1
        // give 0x78.
        for (int c = 3; c >= 0; --c) byte = static_cast<uint8_t>((byte << 2) | table[info.indices[4 * r + c] & 3]);
        outBlock[4 + r] = byte;
    }
}

void ConstructDxt3AlphaBlock(uint8_t* outBlock, const ARGB8* in, int32_t pitch) {
    for (uint32_t r = 0; r < 4; ++r) {
        uint16_t word = 0;
        // Four bits per texel with column 0 lowest: alphas 255, 128, 16, 0 give 0x018F.
        for (uint32_t c = 0; c < 4; ++c) word = static_cast<uint16_t>(word | ((Texel(in, pitch, r, c).GetA() >> 4) << (4 * c)));
        Store16(outBlock + 2 * r, word);
    }
}

// Interpolated 8- or 6-point block of one byte of each texel.
template <class Channel>
void ConstructInterpolatedBlock(uint8_t* outBlock, const ARGB8* in, int32_t pitch, Channel channel) {
    uint8_t values[NumPixelsInBlock];
    for (uint32_t p = 0; p < NumPixelsInBlock; ++p) values[p] = channel(Texel(in, pitch, p / 4, p % 4));
    uint8_t minValue = values[0], maxValue = values[0];
    // A value of 0 or 255 switches the block to six points, where codes 6 and 7 stand for exactly
    // 0 and 255 and the other codes span minValue to maxValue.
    bool sixPoint = false;
    for (uint8_t v : values) {
        if (v == 0 || v == 255) sixPoint = true;
        else if (v < minValue) minValue = v;
        else if (v > maxValue) maxValue = v;
    }
    QV_ASSERT(minValue <= maxValue);
    // With a single value the range is zero; scale 0 then sends each texel to the same code, and
    // both stored ends hold that value.
    const float scale = minValue == maxValue ? 0.0f : 1.0f / static_cast<float>(maxValue - minValue);
    // The order of the two ends tells the decoder the mode: first greater than second means eight
    // points, otherwise six.
    outBlock[0] = sixPoint ? minValue : maxValue;
    outBlock[1] = sixPoint ? maxValue : minValue;
    uint64_t codes = 0;
    for (uint32_t p = 0; p < NumPixelsInBlock; ++p) {
        const float h = static_cast<float>(values[p] - minValue) * scale;
        uint32_t code;
        if (!sixPoint) {
            // Counts steps down from the maximum, then maps them to codes, where 0 and 1 are the
            // ends and 2..7 the steps between. With ends 190 and 50, the value 170 is one step
            // down and gets code 2, which decodes to (6 * 190 + 50) / 7 = 170.
            const float f = std::floor((1.0f - h) * 7.0f + 0.5f);
            const uint32_t m = f < 0.0f ? 0 : (f > 7.0f ? 7 : static_cast<uint32_t>(f));
            code = m == 0 ? 0 : (m == 7 ? 1 : m + 1);
        } else if (values[p] == 0) {
            code = 6;
        } else if (values[p] == 255) {
            code = 7;
        } else {
            // Here the steps count up from the minimum, because it is stored first. With ends 50
            // and 200, the value 80 is one step up and gets code 2.
            const float f = std::floor(h * 5.0f + 0.5f);
            const uint32_t m = f < 0.0f ? 0 : (f > 5.0f ? 5 : static_cast<uint32_t>(f));
            code = m == 0 ? 0 : (m == 5 ? 1 : m + 1);
        }
        codes |= static_cast<uint64_t>(code) << (3 * p);
    }
    // The 16 three-bit codes fill 48 bits, stored lowest byte first with texel 0 in the lowest
    // bits.
    for (int i = 0; i < 6; ++i) outBlock[2 + i] = static_cast<uint8_t>(codes >> (8 * i));
}

void ConstructDxt5AlphaBlock(uint8_t* outBlock, const ARGB8* in, int32_t pitch) {
    ConstructInterpolatedBlock(outBlock, in, pitch, [](const ARGB8& p) { return p.GetA(); });
}

void ConstructDxnChannelFromRed(uint8_t* outBlock, const ARGB8* in, int32_t pitch) {
    ConstructInterpolatedBlock(outBlock, in, pitch, [](const ARGB8& p) { return p.GetR(); });
}

// Exchanges the two bytes of each 16-bit word for the swapped formats; bytes must be even.
void SwapWords(uint8_t* block, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 2) std::swap(block[i], block[i + 1]);
}

}  // namespace

// Encodes one block of 4 by 4 texels, with pitch in bytes. All 16 texels must be readable, so
// smaller edge pieces go through QvDxtExpandToBlockSize first. DXT1 writes 8 bytes, the other
// formats 16; null pointers and unknown formats write nothing.
void QvDxtCompress(const DxtTargetFormat& target, uint8_t* out, const ARGB8* in, int32_t pitch) {
    QV_ASSERT(in != NULL);
    QV_ASSERT(out != NULL);
    if (in == nullptr || out == nullptr) return;
    const uint32_t f = target.format;
    const bool dxt1 = f == Image::FORMAT_DXT1 || f == Image::FORMAT_DXT1_SWAPPED;
    const bool dxt3 = f == Image::FORMAT_DXT2 || f == Image::FORMAT_DXT3 || f == Image::FORMAT_DXT2_SWAPPED ||
                      f == Image::FORMAT_DXT3_SWAPPED;
    const bool dxt5 = f == Image::FORMAT_DXT4 || f == Image::FORMAT_DXT5 || f == Image::FORMAT_DXT4_SWAPPED ||
                      f == Image::FORMAT_DXT5_SWAPPED;
    if (!dxt1 && !dxt3 && !dxt5 && f != Image::FORMAT_DXN) {
        QV_ASSERT_MSG(0, "Unknown image format specified: %d.", static_cast<int>(f));
        return;
    }
    DxtSourceVec3 source;
    ConstructDXTSourceVec3(&source, in, pitch);
    // The other formats do not carry alpha in the colour codes, so transparent texels must not
    // force three-colour mode there.
    if (!dxt1) source.hasAlpha = false;
    DxtProjectedSource projected;
    projected.centroid = {0, 0, 0};
    ComputePrincipalAxisAndCentroid(&projected.axis, &projected.centroid, source);
    ComputeClusteredEndpoints(&projected, source);
    ComputeProjectedSourceColors(&projected, source);
    DxtBlockInfo info;
    ComputeDxtBlockInfo(&info, projected);
    if (source.hasAlpha) MarkTransparentTexels(&info, in, pitch);

    if (f == Image::FORMAT_DXN) {
        // DXN stores two interpolated channels, red in the first 8 bytes and alpha in the second;
        // green and blue are not stored.
        ConstructDxnChannelFromRed(out, in, pitch);
        ConstructDxt5AlphaBlock(out + 8, in, pitch);
    } else if (dxt1) {
        ConstructColorDxtBlock(out, info);
        if (f == Image::FORMAT_DXT1_SWAPPED) SwapWords(out, 8);
    } else {
        // The colour half comes second; the first 8 bytes hold the alpha.
        ConstructColorDxtBlock(out + 8, info);
        if (dxt3) ConstructDxt3AlphaBlock(out, in, pitch);
        else ConstructDxt5AlphaBlock(out, in, pitch);
        if (f == Image::FORMAT_DXT2_SWAPPED || f == Image::FORMAT_DXT3_SWAPPED || f == Image::FORMAT_DXT4_SWAPPED ||
            f == Image::FORMAT_DXT5_SWAPPED)
            SwapWords(out, 16);
    }
}

// Copies up to 4 by 4 texels and fills the rest of the block with their average. The average lies
// within each channel's range, so the padding adds no new extremes to the endpoint fit. out needs
// four rows of outPitch bytes.
void QvDxtExpandToBlockSize(ARGB8* out, int32_t outPitch, const ARGB8* in, int32_t inPitch, uint32_t width,
                            uint32_t height) {
    QV_ASSERT(width <= 4);
    QV_ASSERT(height <= 4);
    width = width > 4 ? 4 : width;
    height = height > 4 ? 4 : height;
    // An empty piece has no average; leaving here avoids a division by zero and keeps out
    // untouched.
    if (width == 0 || height == 0) return;
    auto outRow = [&](uint32_t r) {
        return reinterpret_cast<ARGB8*>(reinterpret_cast<uint8_t*>(out) + static_cast<intptr_t>(r) * outPitch);
    };
    uint32_t sums[4] = {0, 0, 0, 0};
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t c = 0; c < width; ++c) {
            const ARGB8& p = Texel(in, inPitch, r, c);
            outRow(r)[c] = p;
            sums[0] += p.GetA();
            sums[1] += p.GetR();
            sums[2] += p.GetG();
            sums[3] += p.GetB();
        }
    }
    const uint32_t n = width * height;
    // Integer division rounds down: alphas 10 and 15 give 12.
    const ARGB8 fill(static_cast<uint8_t>(sums[0] / n), static_cast<uint8_t>(sums[1] / n),
                     static_cast<uint8_t>(sums[2] / n), static_cast<uint8_t>(sums[3] / n));
    // The first loop pads the copied rows on the right, the second fills the whole rows below
    // them; for a full block neither writes anything.
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = width; c < 4; ++c) outRow(r)[c] = fill;
    for (uint32_t r = height; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c) outRow(r)[c] = fill;
}

}  // namespace qv::graphics::imageoperate
