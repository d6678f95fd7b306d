// Member-name tables.
#include "kiv/script/natives/names/kiv_member_names.h"

#include <cstring>

#include "kiv/script/core/kiv_assert.h"

namespace {

constexpr KivMemberName kMovieClipMembers[] = {
    {"_x", 1},          {"_y", 2},          {"_xscale", 3},       {"_yscale", 4},        {"_currentframe", 5},
    {"_totalframes", 6}, {"_alpha", 7},     {"_visible", 8},      {"_width", 9},         {"_height", 10},
    {"_rotation", 11},  {"_target", 12},    {"_framesloaded", 13}, {"_name", 14},        {"_droptarget", 15},
    {"_url", 16},       {"_highquality", 17}, {"_focusrect", 18}, {"_soundbuftime", 19}, {"_quality", 20},
    {"_xmouse", 21},    {"_ymouse", 22},
    {"extern", 23},     {"setInterval", 24}, {"clearInterval", 25}, {"isNaN", 26},      {"unescape", 27},
    {"escape", 28},     {"Boolean", 29},
    {"attachMovie", 100}, {"duplicateMovieClip", 101}, {"getURL", 102}, {"gotoAndPlay", 103},
    {"gotoAndStop", 104}, {"loadMovie", 105}, {"loadVariables", 106}, {"play", 107}, {"prevFrame", 108},
    {"removeMovieClip", 109}, {"stop", 110}, {"getBytesLoaded", 111}, {"getBytesTotal", 112},
    {"nextFrame", 113}, {"createTextField", 114}, {"getDepth", 115}, {"createEmptyMovieClip", 116},
    {"getBounds", 117}, {"hitTest", 118}, {"removeTextField", 119}, {"swapDepths", 120}, {"unloadMovie", 121},
    {"setMask", 122}, {"getNewTextFormat", 123}, {"getTextFormat", 124}, {"setTextFormat", 125},
    {"startDrag", 126}, {"localToGlobal", 127}, {"_z", 128}, {"_xrotation", 129}, {"_yrotation", 130},
    {"_renderflags", 131},
    {"onData", 200}, {"onDragOut", 201}, {"onDragOver", 202}, {"onEnterFrame", 203}, {"onKeyDown", 204},
    {"onKeyUp", 205}, {"onKillFocus", 206}, {"onLoad", 207}, {"onMouseDown", 208}, {"onMouseMove", 209},
    {"onMouseUp", 210}, {"onPress", 211}, {"onRelease", 212}, {"onReleaseOutside", 213}, {"onRollOut", 214},
    {"onRollOver", 215}, {"onSetFocus", 216}, {"onUnload", 217}, {"onMouseWheel", 218},
};
static_assert(sizeof kMovieClipMembers / sizeof kMovieClipMembers[0] == 80, "80 movie-clip members");

constexpr KivMemberName kTextFieldProperties[] = {
    {"autoSize", 1},  {"background", 2}, {"backgroundColor", 3}, {"border", 4},      {"borderColor", 5},
    {"hscroll", 6},   {"length", 7},     {"maxChars", 8},        {"maxscroll", 9},   {"multiline", 10},
    {"scroll", 11},   {"text", 12},      {"textColor", 13},      {"textHeight", 14}, {"textWidth", 15},
    {"type", 16},     {"variable", 17},  {"wordWrap", 18},       {"_height", 19},    {"_width", 20},
    {"mouseWheelEnabled", 21},
};

// The event bits of the member tables, by code - 200.
constexpr int32_t aSpriteGperfToActionFlag[19] = {
    0x100,   0x10000, 0x8000, 0x2,    0x40,   0x80,   -1,     0x1,    0x10,    0x8,
    0x20,    0x400,   0x800,  0x1000, 0x4000, 0x2000, -1,     0x4,    0x80000,
};

template <size_t N>
const KivMemberName* Find(const KivMemberName (&table)[N], const char* name, int32_t length, int32_t shortest,
                          int32_t longest) {
    if (name == nullptr || length < shortest || length > longest) return nullptr;
    for (const KivMemberName& entry : table) {
        if (entry.name[0] == name[0] && std::strlen(entry.name) == static_cast<size_t>(length) &&
            std::strncmp(entry.name, name, static_cast<size_t>(length)) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

const KivMemberName* LookupMovieClipMember(const char* name, int32_t length) {
    return Find(kMovieClipMembers, name, length, 2, 20);
}

const KivMemberName* LookupTextFieldProperty(const char* name, int32_t length) {
    return Find(kTextFieldProperties, name, length, 4, 17);
}

int32_t KivEventBitOfCode(int32_t code) {
    const int32_t index = code - kKivFirstEventCode;
    constexpr int32_t count = static_cast<int32_t>(sizeof aSpriteGperfToActionFlag / sizeof aSpriteGperfToActionFlag[0]);
    KIV_ASSERT_AS(index >= 0 && index < count, "nTableIndex >= 0 && nTableIndex < KIV_ARRAYSIZE(aSpriteGperfToActionFlag)");
    return index >= 0 && index < count ? aSpriteGperfToActionFlag[index] : 0;
}
