// Writing and reading the compiler's token wrapper.
#include "platform/d3dx/shader_blob.h"

#include <cstring>

#include "platform/d3d9/shader_bytecode.h"

namespace d3dx {
namespace {

// Packs a shader's version, inputs and GLSL text into a Direct3D 9 token stream and unpacks them
// again. The writer cuts the text into as many comments as it needs; the reader has the stream
// scanned first, then steps from comment to comment by their lengths and joins the text pieces in
// stream order.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kInputsTag = FourCC('I', 'N', 'P', 'T');
constexpr uint32_t kGlslTag = FourCC('G', 'L', 'S', 'L');
// The length field has 15 bits. Less two tokens, 32765 remain for text, or 131060 bytes.
constexpr uint32_t kMaxCommentTokens = 0x7FFF;
// Text bytes per GLSL comment: the payload less its tag and length tokens.
constexpr size_t kGlslBytesPerComment = (kMaxCommentTokens - 2) * 4;

// The payload must not exceed kMaxCommentTokens, or its size would spill into bit 31, which the
// reader masks off.
void AppendComment(std::vector<uint32_t>* tokens, const std::vector<uint32_t>& payload) {
    tokens->push_back(0xFFFEu | static_cast<uint32_t>(payload.size()) << 16);
    tokens->insert(tokens->end(), payload.begin(), payload.end());
}

}  // namespace

std::vector<uint32_t> WriteShaderBlob(const ShaderBlob& blob) {
    std::vector<uint32_t> tokens;
    tokens.push_back(blob.version);
    std::vector<uint32_t> payload = {kInputsTag, static_cast<uint32_t>(blob.inputs.size())};
    for (const ShaderInput& input : blob.inputs) payload.push_back(input.usage | input.usageIndex << 16);
    AppendComment(&tokens, payload);
    size_t at = 0;
    // The body runs once even for empty text, because the reader refuses a stream without a GLSL
    // comment.
    do {
        const size_t chunk = blob.glsl.size() - at < kGlslBytesPerComment ? blob.glsl.size() - at : kGlslBytesPerComment;
        // Rounds up to whole tokens: 5 bytes take 2 + 2 = 4 tokens, and the zero fill pads the
        // last one.
        payload.assign(2 + (chunk + 3) / 4, 0);
        payload[0] = kGlslTag;
        payload[1] = static_cast<uint32_t>(chunk);
        if (chunk > 0) std::memcpy(&payload[2], blob.glsl.data() + at, chunk);
        AppendComment(&tokens, payload);
        at += chunk;
    } while (at < blob.glsl.size());
    tokens.push_back(d3d9::kShaderEndToken);
    return tokens;
}

bool ReadShaderBlob(const uint32_t* tokens, size_t maxTokens, ShaderBlob* blob) {
    d3d9::ShaderBytecodeInfo info{};
    if (!d3d9::ScanShaderBytecode(tokens, maxTokens, &info)) return false;
    blob->version = info.version;
    // From here on a false return can leave the blob partly filled.
    blob->inputs.clear();
    blob->glsl.clear();
    bool sawInputs = false;
    bool sawGlsl = false;
    size_t at = 1;
    while (at + 1 < info.tokenCount) {
        const uint32_t token = tokens[at];
        if ((token & 0xFFFFu) != 0xFFFEu) return false;  // the wrapper holds comments only
        const uint32_t length = (token >> 16) & 0x7FFFu;
        const uint32_t* payload = tokens + at + 1;
        if (length >= 2 && payload[0] == kInputsTag) {
            const uint32_t count = payload[1];
            // The count must fill the payload exactly, and a second input list is refused, while
            // text comments add up.
            if (sawInputs || count != length - 2) return false;
            for (uint32_t i = 0; i < count; ++i) {
                blob->inputs.push_back({payload[2 + i] & 0xFFFFu, payload[2 + i] >> 16});
            }
            sawInputs = true;
        } else if (length >= 2 && payload[0] == kGlslTag) {
            const uint32_t bytes = payload[1];
            // The byte count may fall short of the payload by its padding but must not reach past
            // it.
            if (bytes > (length - 2) * 4u) return false;
            blob->glsl.append(reinterpret_cast<const char*>(payload + 2), bytes);
            sawGlsl = true;
        }
        // One token for the comment's head plus its payload; a comment with another tag is skipped
        // this way.
        at += 1 + length;
    }
    return sawInputs && sawGlsl;
}

}  // namespace d3dx
