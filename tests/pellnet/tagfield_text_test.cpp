// Reading texts as other programs and people write them, buffers that are
// too small, and the whole-text operations (delete, merge, duplicate).
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "pellnet/tagfield.h"

namespace {

std::string GetString(const char* text, const char* key, const char* def = "?") {
    char out[128];
    TagFieldGetString(TagFieldFind(text, key), out, sizeof(out), def);
    return out;
}

TEST(TagFieldFind, FieldsAreFoundOnlyAtTheirOwnKeys) {
    const char* text =
        "\r\n  USERS=1\tASYNC=1\r\nword \"quoted A=2 word\" B=\"x C=3\" D==4 users=5 USERS=6 E= F=\"open";
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text, "USERS"), -1), 1);  // the first of two
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text, "users"), -1), 5);  // case matters
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text, "ASYNC"), -1), 1);
    EXPECT_EQ(TagFieldFind(text, "A"), nullptr);
    EXPECT_EQ(TagFieldFind(text, "C"), nullptr);
    EXPECT_EQ(TagFieldFind(text, "word"), nullptr);
    EXPECT_EQ(GetString(text, "B"), "x C=3");
    EXPECT_EQ(GetString(text, "D"), "=4");
    EXPECT_EQ(GetString(text, "E"), "");
    EXPECT_EQ(GetString(text, "F"), "open");  // an unclosed quote runs to the end
    EXPECT_EQ(TagFieldFind(text, ""), nullptr);
    EXPECT_EQ(TagFieldFind(nullptr, "A"), nullptr);
    EXPECT_EQ(TagFieldFind("USERS", "USERS"), nullptr);
}

TEST(TagFieldFind, NextWalksTheFieldsInTextOrder) {
    const char* text = " A=1 word B=\"x C=3\" LONGKEY=2 ";
    std::string seen;
    char key[5];
    const char* field = nullptr;
    for (const char* cursor = TagFieldNext(text, key, sizeof(key), &field); cursor;
         cursor = TagFieldNext(cursor, key, sizeof(key), &field)) {
        char value[16];
        TagFieldGetString(field, value, sizeof(value), nullptr);
        seen += std::string(key) + ":" + value + ";";
    }
    EXPECT_EQ(seen, "A:1;B:x C=3;LONG:2;");  // a long key is cut
    EXPECT_EQ(TagFieldNext("", key, sizeof(key), &field), nullptr);
    EXPECT_EQ(TagFieldNext(nullptr, key, sizeof(key), &field), nullptr);
}

TEST(TagFieldFind, SampleOptionsFileParses) {
    const char* voroIni =
        "ServerAddress=127.0.0.1\r\n"
        "ServerPort=30440\r\n"
        "LobbyVersion=PC/ZARN09\r\n"
        "ProductDisplayName=\"ZARN Online\"\r\n"
        "Startup_SoundTrack=false\r\n"
        "Startup_SilentSignin=25\r\n"
        "Asserts=yes\r\n"
        "RevealWebOfferTeamName=Reds,Blues,Greens\r\n";
    EXPECT_EQ(GetString(voroIni, "ServerAddress"), "127.0.0.1");
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(voroIni, "ServerPort"), 0), 30440);
    EXPECT_EQ(GetString(voroIni, "LobbyVersion"), "PC/ZARN09");
    EXPECT_EQ(GetString(voroIni, "ProductDisplayName"), "ZARN Online");
    EXPECT_EQ(GetString(voroIni, "Startup_SoundTrack"), "false");
    EXPECT_EQ(GetString(voroIni, "Asserts"), "yes");
    EXPECT_EQ(GetString(voroIni, "KickStartNumPLayers", "2"), "2");
    char team[16];
    EXPECT_EQ(TagFieldGetDelim(TagFieldFind(voroIni, "RevealWebOfferTeamName"), team, sizeof(team), "", 1, ','), 5);
    EXPECT_STREQ(team, "Blues");
}

TEST(TagFieldRead, NumbersFlagsAndFloatsFromHandWrittenValues) {
    struct Case {
        const char* value;
        int32_t number;
        uint32_t flags;
    };
    const Case cases[] = {
        {"12", 12, 12},
        {"-12", -12, uint32_t(-12)},
        {"+7", 7, 7},
        {"0x1F", 31, 31},
        {"0XfF", 255, 255},
        {"\"42\"", 42, 42},
        {"12abc", 12, 12},
        {"99999999999", INT32_MAX, UINT32_MAX},
        {"-99999999999", INT32_MIN, uint32_t(INT32_MIN)},
        {"0x", 0, 0},
        {"abc", -5, 5},
        {"", -5, 5},
        {"-", -5, 5},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("N=") + c.value;
        EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text.c_str(), "N"), -5), c.number) << c.value;
        EXPECT_EQ(TagFieldGetFlags(TagFieldFind(text.c_str(), "N"), 5), c.flags) << c.value;
    }
    EXPECT_EQ(TagFieldGetNumber(nullptr, -5), -5);
    EXPECT_FLOAT_EQ(TagFieldGetFloat(TagFieldFind("F=1.5", "F"), 0), 1.5f);
    EXPECT_FLOAT_EQ(TagFieldGetFloat(TagFieldFind("F=+2e3", "F"), 0), 2000.0f);
    EXPECT_FLOAT_EQ(TagFieldGetFloat(TagFieldFind("F=x", "F"), 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(TagFieldGetFloat(TagFieldFind("F=1e99", "F"), 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(TagFieldGetFloat(nullptr, 0.25f), 0.25f);
}

TEST(TagFieldRead, Dates) {
    EXPECT_EQ(TagFieldGetEpoch(TagFieldFind("E=86400", "E"), 7), 86400u);
    EXPECT_EQ(TagFieldGetEpoch(TagFieldFind("E=1970-01-02T00:00:00", "E"), 7), 86400u);
    for (const char* bad : {"E=2001-02-29T00:00:00Z", "E=2000-13-01T00:00:00Z", "E=2000-01-01T24:00:00Z",
                            "E=1969-12-31T23:59:59Z", "E=2106-02-07T06:28:16Z", "E=2000-01-01", "E=99999999999",
                            "E=2000-01-01T00:00:00Zjunk", "E=x"})
        EXPECT_EQ(TagFieldGetEpoch(TagFieldFind(bad, "E"), 7), 7u) << bad;
    // No field: the current time.
    const uint32_t before = uint32_t(std::time(nullptr));
    const uint32_t now = TagFieldGetEpoch(nullptr, 0);
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
}

TEST(TagFieldRead, StringBufferTooSmallIsCutAndNegative) {
    const char* field = TagFieldFind("S=\"hello world\"", "S");
    char out[6] = "zzzzz";
    EXPECT_EQ(TagFieldGetString(field, out, sizeof(out), nullptr), TAGFIELD_ERR_NOSPACE);
    EXPECT_STREQ(out, "hello");
    char exact[12];
    EXPECT_EQ(TagFieldGetString(field, exact, sizeof(exact), nullptr), 11);
    EXPECT_EQ(TagFieldGetString(field, out, 0, nullptr), TAGFIELD_ERR_NOSPACE);
    EXPECT_EQ(TagFieldGetString(nullptr, out, 3, "default"), TAGFIELD_ERR_NOSPACE);
    EXPECT_STREQ(out, "de");
    EXPECT_EQ(TagFieldGetString(nullptr, out, sizeof(out), nullptr), 0);
    EXPECT_STREQ(out, "");
}

TEST(TagFieldRead, DelimitedItems) {
    struct Case {
        const char* text;
        int32_t index;
        char delim;
        const char* def;
        int32_t result;
        const char* item;
    };
    const Case cases[] = {
        {"0,1,,3", 0, ',', "d", 1, "0"},
        {"0,1,,3", 2, ',', "d", 0, ""},  // an empty item exists
        {"0,1,,3", 3, ',', "d", 1, "3"},
        {"0,1,,3", 4, ',', "d", 1, "d"},  // past the end: the default
        {"0,1,,3", 4, ',', nullptr, TAGFIELD_ERR_NOTFOUND, ""},
        {"0,1,,3", -1, ',', nullptr, TAGFIELD_ERR_NOTFOUND, ""},
        {"a,", 1, ',', "d", 0, ""},
        {"", 0, ',', "d", 1, "d"},  // an empty value has no items
        {"~|40|1", 0, '|', "", 1, "~"},
        {"!12|40|1", 1, '|', "", 2, "40"},
        {"no-delimiter", 0, ',', "", 12, "no-delimiter"},
        {"one-item-much-too-long", 0, ',', "", TAGFIELD_ERR_NOSPACE, "one-item-much-t"},
        {"\"x,y z\",w", 1, ',', "", 3, "y z"},  // a quoted value is decoded first
        // A blank delimiter reads a plain list to the end of the text.
        {"http://a/1\r\nhttp://b/2\n\n*http://c/3", 0, '\n', nullptr, 10, "http://a/1"},
        {"http://a/1\r\nhttp://b/2\n\n*http://c/3", 1, '\n', nullptr, 10, "http://b/2"},
        {"http://a/1\r\nhttp://b/2\n\n*http://c/3", 2, '\n', nullptr, 0, ""},
        {"http://a/1\r\nhttp://b/2\n\n*http://c/3", 3, '\n', nullptr, 11, "*http://c/3"},
        {"http://a/1\r\nhttp://b/2\n\n*http://c/3", 4, '\n', nullptr, TAGFIELD_ERR_NOTFOUND, ""},
        {"one two", 1, ' ', nullptr, 3, "two"},
    };
    for (const Case& c : cases) {
        char out[16];
        EXPECT_EQ(TagFieldGetDelim(c.text, out, sizeof(out), c.def, c.index, c.delim), c.result)
            << c.text << " #" << c.index;
        EXPECT_STREQ(out, c.item) << c.text << " #" << c.index;
    }
    // Inside a tag-field text the item list ends with the value.
    const char* text = "O_TKfilter=3,5 NEXT=9,9";
    char out[16];
    EXPECT_EQ(TagFieldGetDelim(TagFieldFind(text, "O_TKfilter"), out, sizeof(out), "0", 1, ','), 1);
    EXPECT_STREQ(out, "5");
    EXPECT_EQ(TagFieldGetDelim(TagFieldFind(text, "O_TKfilter"), out, sizeof(out), "0", 2, ','), 1);
    EXPECT_STREQ(out, "0");
    EXPECT_EQ(TagFieldGetDelim(nullptr, out, sizeof(out), "-1", 0, ','), 2);
}

TEST(TagFieldRead, BinaryBufferTooSmallAndMalformedValues) {
    char text[64] = "";
    const uint8_t data[] = {1, 2, 3, 4, 5};
    TagFieldSetBinary(text, sizeof(text), "B", data, sizeof(data));
    uint8_t out[4] = {};
    EXPECT_EQ(TagFieldGetBinary(TagFieldFind(text, "B"), out, sizeof(out)), TAGFIELD_ERR_NOSPACE);
    EXPECT_EQ(std::memcmp(out, data, 4), 0);
    EXPECT_EQ(TagFieldGetBinary(nullptr, out, sizeof(out)), 0);
    EXPECT_EQ(TagFieldGetBinary(TagFieldFind("B=$AAA!", "B"), out, sizeof(out)), TAGFIELD_ERR_BADVALUE);
    EXPECT_EQ(TagFieldGetBinary(TagFieldFind("B=$A", "B"), out, sizeof(out)), TAGFIELD_ERR_BADVALUE);
    EXPECT_EQ(TagFieldGetBinary(TagFieldFind("B=$YWJj", "B"), out, sizeof(out)), 3);  // "abc"
    EXPECT_EQ(TagFieldGetBinary(TagFieldFind("B=^%4", "B"), out, sizeof(out)), 2);    // a stray '%' stays
    EXPECT_EQ(TagFieldGetBinary(TagFieldFind("B=xyz", "B"), out, sizeof(out)), 3);   // plain bytes
}

// Every writer, at one byte short and at exactly enough room.
TEST(TagFieldWrite, BufferTooSmallLeavesTheTextUnchanged) {
    static const uint8_t bytes[] = {0, 1, 2, 250};
    static const int32_t longs[] = {-1, 2};
    using Write = int32_t (*)(char*, int32_t);
    const Write writers[] = {
        [](char* t, int32_t c) { return TagFieldSetNumber(t, c, "KEY", -123456); },
        [](char* t, int32_t c) { return TagFieldSetFloat(t, c, "KEY", 0.1f); },
        [](char* t, int32_t c) { return TagFieldSetFlags(t, c, "KEY", 0x06010084u); },
        [](char* t, int32_t c) { return TagFieldSetEpoch(t, c, "KEY", 951782400u); },
        [](char* t, int32_t c) { return TagFieldSetString(t, c, "KEY", "needs \"quotes\" 100%"); },
        [](char* t, int32_t c) { return TagFieldSetRaw(t, c, "KEY", "a,b,c"); },
        [](char* t, int32_t c) { return TagFieldSetBinary(t, c, "KEY", bytes, sizeof(bytes)); },
        [](char* t, int32_t c) { return TagFieldSetBinary7(t, c, "KEY", bytes, sizeof(bytes)); },
        [](char* t, int32_t c) { return TagFieldSetStructure(t, c, "KEY", longs, sizeof(longs), "l*"); },
        [](char* t, int32_t c) { return TagFieldMerge(t, c, "KEY=1 OTHER=\"x y\""); },
        [](char* t, int32_t c) { return TagFieldDupl(t, c, "KEY=1 OTHER=2"); },
    };
    for (size_t i = 0; i < std::size(writers); ++i) {
        char big[256] = "A=1";
        const int32_t length = writers[i](big, sizeof(big));
        ASSERT_GT(length, 3) << i;
        char small[256] = "A=1";
        EXPECT_EQ(writers[i](small, length), TAGFIELD_ERR_NOSPACE) << i;
        EXPECT_STREQ(small, "A=1") << i;
        char exact[256] = "A=1";
        EXPECT_EQ(writers[i](exact, length + 1), length) << i;
        EXPECT_STREQ(exact, big) << i;
    }
}

TEST(TagFieldWrite, RefusesBadKeysAndTextsEndingInAnOpenQuote) {
    char text[64] = "A=1";
    for (const char* key : {"", "two words", "K=V", "K\"", "tab\t", "\x01"})
        EXPECT_EQ(TagFieldSetNumber(text, sizeof(text), key, 1), TAGFIELD_ERR_BADKEY) << key;
    EXPECT_EQ(TagFieldSetNumber(text, sizeof(text), nullptr, 1), TAGFIELD_ERR_BADKEY);
    EXPECT_EQ(TagFieldSetString(nullptr, 10, "K", "v"), TAGFIELD_ERR_BADARG);
    EXPECT_EQ(TagFieldSetString(text, sizeof(text), "K", nullptr), TAGFIELD_ERR_BADARG);
    EXPECT_EQ(TagFieldSetString(text, 0, "K", "v"), TAGFIELD_ERR_NOSPACE);
    char unterminated[4] = {'A', '=', '1', '2'};
    EXPECT_EQ(TagFieldSetNumber(unterminated, sizeof(unterminated), "K", 1), TAGFIELD_ERR_BADARG);
    // Values read from the text's own buffer would change while it grows.
    char self[64] = "A=abc";
    EXPECT_EQ(TagFieldSetString(self, sizeof(self), "B", self + 2), TAGFIELD_ERR_BADARG);
    EXPECT_EQ(TagFieldSetBinary(self, sizeof(self), "B", self + 60, 4), TAGFIELD_ERR_BADARG);
    EXPECT_EQ(TagFieldMerge(self, sizeof(self), self), TAGFIELD_ERR_BADARG);
    EXPECT_STREQ(self, "A=abc");
    // A field appended behind an open quote would be swallowed by it.
    char open[64] = "A=\"never closed";
    EXPECT_EQ(TagFieldSetNumber(open, sizeof(open), "K", 1), TAGFIELD_ERR_BADTEXT);
    EXPECT_EQ(TagFieldMerge(open, sizeof(open), "K=1"), TAGFIELD_ERR_BADTEXT);
    EXPECT_STREQ(open, "A=\"never closed");
    EXPECT_STREQ(text, "A=1");
}

TEST(TagFieldWrite, SettersAppendAndDeleteRemovesEveryOccurrence) {
    char text[128] = "";
    TagFieldSetNumber(text, sizeof(text), "A", 1);
    TagFieldSetString(text, sizeof(text), "B", "x y");
    TagFieldSetNumber(text, sizeof(text), "A", 2);
    TagFieldSetNumber(text, sizeof(text), "C", 3);
    EXPECT_STREQ(text, "A=1 B=\"x y\" A=2 C=3");
    EXPECT_EQ(TagFieldDelete(text, "A"), 2);
    EXPECT_STREQ(text, "B=\"x y\" C=3");
    EXPECT_EQ(TagFieldDelete(text, "x"), 0);  // text inside a value is no key
    EXPECT_EQ(TagFieldDelete(text, "C"), 1);
    EXPECT_STREQ(text, "B=\"x y\" ");
    TagFieldSetNumber(text, sizeof(text), "D", 4);
    EXPECT_STREQ(text, "B=\"x y\" D=4");
    char words[64] = "lead A=1 word A=2\ttail";
    EXPECT_EQ(TagFieldDelete(words, "A"), 2);
    EXPECT_STREQ(words, "lead word tail");
}

TEST(TagFieldWrite, MergeReplacesKeysAndTheLastRepeatWins) {
    struct Case {
        const char* text;
        const char* other;
        const char* merged;
    };
    const Case cases[] = {
        {"", "A=1 B=2", "A=1 B=2"},
        {"A=1 B=2", "", "A=1 B=2"},
        {"A=1 B=2 C=3", "B=9", "A=1 C=3 B=9"},
        {"A=1 B=2", "C=\"x y\" C=4 word", "A=1 B=2 C=4"},
        {"A=1 A=1 B=2", "A=5", "B=2 A=5"},
        {"A=1 ", "B=2", "A=1 B=2"},
    };
    for (const Case& c : cases) {
        char text[64];
        std::strcpy(text, c.text);
        EXPECT_EQ(TagFieldMerge(text, sizeof(text), c.other), int32_t(std::strlen(c.merged))) << c.other;
        EXPECT_STREQ(text, c.merged);
    }
    // A merge that only fits because it replaces a long value.
    char text[24] = "LONG=aaaaaaaaaaaaaaaa";
    EXPECT_EQ(TagFieldMerge(text, sizeof(text), "LONG=b"), 6);
    EXPECT_STREQ(text, "LONG=b");
}

TEST(TagFieldWrite, DuplCopiesWhenItFits) {
    char text[8] = "A=1";
    EXPECT_EQ(TagFieldDupl(text, sizeof(text), "B=22222"), 7);
    EXPECT_STREQ(text, "B=22222");
    EXPECT_EQ(TagFieldDupl(text, sizeof(text), "B=222222"), TAGFIELD_ERR_NOSPACE);
    EXPECT_STREQ(text, "B=22222");
    EXPECT_EQ(TagFieldDupl(text, sizeof(text), text), 7);  // onto itself
}

}  // namespace
