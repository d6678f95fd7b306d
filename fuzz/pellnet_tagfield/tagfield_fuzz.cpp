// Feeds arbitrary bytes to the tag-field reader and writers as a text: every
// reader on the fields it holds, with small buffers guarded by canaries, and
// the writers into a bounded copy. A string written under a fresh key must
// always read back unchanged, whatever text it was appended to.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "pellnet/wire_values.h"
#include "fuzz/support/fuzz_check.h"

namespace {

constexpr uint8_t kCanary = 0xA5;
constexpr size_t kSlack = 16;

using zqfuzz::Check;

// A buffer of `size` bytes followed by canary bytes that must survive.
struct Guarded {
    std::vector<uint8_t> bytes;
    int32_t size;
    explicit Guarded(int32_t n) : bytes(size_t(n) + kSlack, kCanary), size(n) {}
    char* text() { return reinterpret_cast<char*>(bytes.data()); }
    void CheckCanary() const {
        for (size_t i = size_t(size); i < bytes.size(); ++i) Check(bytes[i] == kCanary);
    }
};

const char* const kKeys[] = {"A", "B", "NAME", "S", "E", "F", "N", "USERS", "ZQFUZZ"};

void ReadEverything(const char* field) {
    for (int32_t size : {0, 1, 3, 16}) {
        Guarded out(size);
        const int32_t n = TagFieldGetString(field, size ? out.text() : nullptr, size, "def");
        if (size && n >= 0) Check(std::strlen(out.text()) <= size_t(n));
        out.CheckCanary();
        Guarded binary(size);
        TagFieldGetBinary(field, size ? binary.text() : nullptr, size);
        binary.CheckCanary();
        Guarded structure(size);
        TagFieldGetStructure(field, structure.text(), size, "bwl*");
        structure.CheckCanary();
        for (char delim : {',', '|', '\n', ' '}) {
            Guarded item(size);
            TagFieldGetDelim(field, size ? item.text() : nullptr, size, delim == ',' ? nullptr : "d", size - 1, delim);
            item.CheckCanary();
        }
    }
    TagFieldGetNumber(field, 0);
    TagFieldGetFlags(field, 0);
    TagFieldGetFloat(field, 0);
    if (field) TagFieldGetEpoch(field, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const char* text = input.c_str();  // stops at the first NUL byte
    const size_t length = std::strlen(text);

    for (const char* key : kKeys) ReadEverything(TagFieldFind(text, key));
    // A count is never below 0 nor above its cap and, for items in the same
    // text, never above the count alone.
    for (const char* key : kKeys) {
        for (const int32_t cap : {0, 1, 7, 100000}) {
            const int32_t count = TagFieldGetCount(text, key, cap, nullptr);
            Check(count >= 0 && count <= cap);
            for (const char* item : {"PERS_%d", "?%d.*", "IDX1.%d", "%d", "C%d*"}) {
                const int32_t here = TagFieldGetCount(text, key, cap, item);
                Check(here >= 0 && here <= count);
            }
        }
    }
    char key[8];
    const char* field = nullptr;
    int fields = 0;
    for (const char* cursor = TagFieldNext(text, key, sizeof(key), &field); cursor && fields < 64;
         cursor = TagFieldNext(cursor, key, sizeof(key), &field), ++fields) {
        Check(std::strlen(key) < sizeof(key));
        ReadEverything(field);
    }
    ReadEverything(text);
    // The bare-number readers: the end lies within the text, and a count
    // is never above its cap nor what came.
    const char* end = nullptr;
    pellnet::ParseWireValue(text, 0, &end);
    Check(end >= text && end <= text + length);
    pellnet::ParseWireReal(text, 0.0);
    for (const int32_t came : {0, 1, 9}) {
        const int32_t count = pellnet::ReadWireCountNumber(text, pellnet::WireCount::kCareerRowsPerPage, came);
        Check(count >= 0 && count <= came);
    }
    for (int32_t id = 0; id < pellnet::kWireCountRows; ++id) {
        const int32_t count = pellnet::ReadWireCount(text, pellnet::WireCount(id), 1, 2);
        Check(count >= 0 && count <= pellnet::kWireCounts[id].iCap);
    }

    // Writers into a bounded copy.
    const int32_t capacity = int32_t(length + 48);
    Guarded copy(capacity);
    std::memcpy(copy.text(), text, length + 1);
    const bool fresh = TagFieldFind(copy.text(), "ZQFUZZ") == nullptr;
    const std::string value = input.substr(0, input.find('\0')).substr(0, 20);
    const int32_t written = TagFieldSetString(copy.text(), capacity, "ZQFUZZ", value.c_str());
    copy.CheckCanary();
    if (written >= 0) {
        Check(size_t(written) == std::strlen(copy.text()));
        if (fresh) {
            char back[64];
            Check(TagFieldGetString(TagFieldFind(copy.text(), "ZQFUZZ"), back, sizeof(back), nullptr) ==
                  int32_t(value.size()));
            Check(value == back);
        }
    } else {
        Check(std::strcmp(copy.text(), text) == 0);  // a failed write changes nothing
    }
    TagFieldSetNumber(copy.text(), capacity, "N", 7);
    TagFieldSetBinary7(copy.text(), capacity, "B", data, int32_t(size < 8 ? size : 8));
    TagFieldDelete(copy.text(), "A");
    copy.CheckCanary();

    char small[40] = "A=1 B=\"x y\" C=3";
    TagFieldMerge(small, sizeof(small), text);
    Check(std::memchr(small, 0, sizeof(small)) != nullptr);
    TagFieldMerge(copy.text(), capacity, "A=2 NAME=\"n m\"");
    copy.CheckCanary();
    return 0;
}
