// Every tag-field value form written and read back, with hostile strings
// that must return unchanged and never show up as keys of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "pellnet/tagfield.h"

namespace {

constexpr int32_t kCapacity = 2048;

struct Text {
    char data[kCapacity] = "A=1";
};

// Keys that hostile values try to smuggle in.
const char* const kProbeKeys[] = {"PASS", "Y", "x", "key", "a", "b", "NAME2", "\"x", "A\"", "q"};

void ExpectOnlyOwnKeys(const char* text) {
    for (const char* probe : kProbeKeys) EXPECT_EQ(TagFieldFind(text, probe), nullptr) << probe << " in " << text;
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text, "A"), -1), 1) << text;
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text, "Z"), -1), 9) << text;
}

TEST(TagFieldRoundTrip, HostileStringsComeBackUnchangedWithoutAddingKeys) {
    const std::vector<std::string> values = {
        "plain",
        "",
        "two words",
        " leading and trailing ",
        "say \"hi\"",
        "\"",
        "\"\"",
        "=",
        "a=b",
        "PASS=secret",
        "x PASS=1",
        "key=\"v\" Y=2",
        "\" PASS=1 \"",
        "q=\"",
        "100%",
        "%41%",
        "%zz",
        "tab\there",
        "line\nfeed\r\n",
        "\x01\x02\x1f\x7f",
        "\xc3\xbcnic\xc3\xb6" "de",
        "NAME2=x",
        "b=",
        "a\"b c\"=d",
    };
    for (const std::string& value : values) {
        Text text;
        ASSERT_GT(TagFieldSetString(text.data, kCapacity, "NAME", value.c_str()), 0) << value;
        ASSERT_GT(TagFieldSetNumber(text.data, kCapacity, "Z", 9), 0);
        char out[256];
        EXPECT_EQ(TagFieldGetString(TagFieldFind(text.data, "NAME"), out, sizeof(out), "default"),
                  int32_t(value.size()));
        EXPECT_EQ(std::string(out), value) << text.data;
        EXPECT_EQ(TagFieldGetString(TagFieldFind(text.data, "NAME"), nullptr, 0, nullptr), int32_t(value.size()));
        ExpectOnlyOwnKeys(text.data);
        // A raw value refused or stored must not add keys either.
        Text raw;
        if (TagFieldSetRaw(raw.data, kCapacity, "R", value.c_str()) >= 0) {
            TagFieldSetNumber(raw.data, kCapacity, "Z", 9);
            ExpectOnlyOwnKeys(raw.data);
        }
    }
}

TEST(TagFieldRoundTrip, NumbersFlagsAndDates) {
    for (int32_t v : {0, 1, -1, 42, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        Text text;
        ASSERT_GT(TagFieldSetNumber(text.data, kCapacity, "N", v), 0);
        EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text.data, "N"), 7), v);
    }
    for (uint32_t v : {0u, 1u, 0x06010084u, 0x80000000u, 0xFFFFFFFFu}) {
        Text text;
        ASSERT_GT(TagFieldSetFlags(text.data, kCapacity, "F", v), 0);
        EXPECT_EQ(TagFieldGetFlags(TagFieldFind(text.data, "F"), 7), v);
    }
    // 1970, a leap day, the end of 1999, and the last second of 32 bits.
    for (uint32_t v : {0u, 951782400u, 946684799u, 0xFFFFFFFFu}) {
        Text text;
        ASSERT_GT(TagFieldSetEpoch(text.data, kCapacity, "E", v), 0);
        EXPECT_EQ(TagFieldGetEpoch(TagFieldFind(text.data, "E"), 7), v) << text.data;
    }
    Text text;
    TagFieldSetEpoch(text.data, kCapacity, "E", 951782400u);
    EXPECT_NE(std::strstr(text.data, "E=2000-02-29T00:00:00Z"), nullptr) << text.data;
}

TEST(TagFieldRoundTrip, FloatsReadBackBitForBit) {
    const float values[] = {0.0f, -0.0f, 0.1f, -1e-30f, 3.4028235e38f, 1.17549435e-38f, 1e-45f, 123456.789f,
                            std::numeric_limits<float>::infinity()};
    for (float v : values) {
        Text text;
        ASSERT_GT(TagFieldSetFloat(text.data, kCapacity, "F", v), 0);
        const float back = TagFieldGetFloat(TagFieldFind(text.data, "F"), 7.0f);
        EXPECT_EQ(std::memcmp(&back, &v, sizeof(v)), 0) << text.data;
    }
    Text text;
    TagFieldSetFloat(text.data, kCapacity, "F", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(TagFieldGetFloat(TagFieldFind(text.data, "F"), 7.0f)));
}

TEST(TagFieldRoundTrip, BinaryFormsCarryEveryByte) {
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
    const std::vector<std::vector<uint8_t>> payloads = {
        {}, {0}, {'a'}, {0xFF, 0xFE}, {'x', '=', '1'}, {' ', '"', '%', '='}, all,
        std::vector<uint8_t>(all.begin() + 1, all.end()),  // lengths that leave 1 and 2 bytes over
        std::vector<uint8_t>(all.begin() + 2, all.end()),
    };
    using Setter = int32_t (*)(char*, int32_t, const char*, const void*, int32_t);
    for (Setter set : {Setter(TagFieldSetBinary), Setter(TagFieldSetBinary7)}) {
        for (const auto& payload : payloads) {
            Text text;
            ASSERT_GT(set(text.data, kCapacity, "B", payload.data(), int32_t(payload.size())), 0);
            TagFieldSetNumber(text.data, kCapacity, "Z", 9);
            const char* field = TagFieldFind(text.data, "B");
            EXPECT_EQ(TagFieldGetBinary(field, nullptr, 0), int32_t(payload.size()));
            std::vector<uint8_t> back(payload.size() + 1, 0xAA);
            ASSERT_EQ(TagFieldGetBinary(field, back.data(), int32_t(back.size())), int32_t(payload.size()));
            back.pop_back();
            EXPECT_EQ(back, payload) << text.data;
            ExpectOnlyOwnKeys(text.data);
        }
    }
}

TEST(TagFieldRoundTrip, Binary7KeepsTextReadable) {
    Text text;
    const char data[] = "name: Ann\n";
    TagFieldSetBinary7(text.data, kCapacity, "B", data, int32_t(std::strlen(data)));
    EXPECT_STREQ(text.data, "A=1 B=^name:%20Ann%0A");
}

TEST(TagFieldRoundTrip, Structures) {
    struct Case {
        const char* format;
        std::vector<uint8_t> bytes;
    };
    const int32_t longs[] = {1, -2, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0};
    const uint16_t words[] = {0, 1, 0xFFFF};
    const uint8_t mixed[] = {7, 0xFF, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
    const auto bytes = [](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        return std::vector<uint8_t>(b, b + n);
    };
    const Case cases[] = {
        {"l*", bytes(longs, sizeof(longs))},
        {"lllll", bytes(longs, sizeof(longs))},
        {"w*", bytes(words, sizeof(words))},
        {"bbwl", bytes(mixed, sizeof(mixed))},
        {"b*", bytes(mixed, sizeof(mixed))},
        {"l*", {}},
    };
    for (const Case& c : cases) {
        Text text;
        ASSERT_GT(TagFieldSetStructure(text.data, kCapacity, "S", c.bytes.data(), int32_t(c.bytes.size()), c.format),
                  0);
        std::vector<uint8_t> back(c.bytes.size(), 0xAA);
        EXPECT_EQ(TagFieldGetStructure(TagFieldFind(text.data, "S"), back.data(), int32_t(back.size()), c.format),
                  int32_t(c.bytes.size()))
            << c.format;
        EXPECT_EQ(back, c.bytes) << c.format << " " << text.data;
    }
    Text text;
    TagFieldSetStructure(text.data, kCapacity, "S", longs, 12, "l*");
    EXPECT_STREQ(text.data, "A=1 S=1,-2,-2147483648");
}

TEST(TagFieldRoundTrip, StructureReadsFewerValuesThanAsked) {
    int32_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(TagFieldGetStructure(TagFieldFind("S=5,6", "S"), out, sizeof(out), "l*"), 8);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], 0);  // the rest is zeroed
    EXPECT_EQ(TagFieldGetStructure(nullptr, out, sizeof(out), "l*"), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(TagFieldGetStructure(TagFieldFind("S=5", "S"), out, sizeof(out), "lq"), TAGFIELD_ERR_BADARG);
    char text[16] = "";
    EXPECT_EQ(TagFieldSetStructure(text, sizeof(text), "S", out, 4, "*l"), TAGFIELD_ERR_BADARG);
    EXPECT_STREQ(text, "");
}

TEST(TagFieldRoundTrip, RawValuesAreStoredAsGiven) {
    Text text;
    EXPECT_GT(TagFieldSetRaw(text.data, kCapacity, "SET", "ann,bob,cy"), 0);
    EXPECT_GT(TagFieldSetRaw(text.data, kCapacity, "Q", "\"two words\""), 0);
    EXPECT_GT(TagFieldSetRaw(text.data, kCapacity, "E", ""), 0);
    EXPECT_STREQ(text.data, "A=1 SET=ann,bob,cy Q=\"two words\" E=");
    char out[32];
    TagFieldGetString(TagFieldFind(text.data, "Q"), out, sizeof(out), nullptr);
    EXPECT_STREQ(out, "two words");
    // Anything that would read as more than one value is refused.
    for (const char* bad : {"ann bob", "x PASS=1", "\"open", "\"a\" b=1", "\"a\"b\"", "tab\t", "\n"})
        EXPECT_EQ(TagFieldSetRaw(text.data, kCapacity, "R", bad), TAGFIELD_ERR_BADVALUE) << bad;
}

}  // namespace
