// The fixed member-name tables of movie clips and text fields: each name
// maps to the member code that the character-instance handle's member read
// and write dispatch on. Movie-clip codes: 1-22 properties, 23-29 global
// names reachable through a clip, 100-131 methods and further properties,
// 200-218 clip event handlers. Names compare case-sensitively and exactly;
// no lookup allocates.
#pragma once

#include <cstdint>

struct KivMemberName {
    const char* name;
    int32_t code;
};

// Null when the name is not a member (or its length is outside 2-20).
const KivMemberName* LookupMovieClipMember(const char* name, int32_t length);
// Null when the name is not a property (or its length is outside 4-17).
const KivMemberName* LookupTextFieldProperty(const char* name, int32_t length);

constexpr int32_t kKivFirstEventCode = 200;
constexpr int32_t kKivLastEventCode = 218;
// The member-table event bit of an event-handler code (200-218); -1 for the
// focus events, which set none. A code outside the range is reported and
// gives 0.
int32_t KivEventBitOfCode(int32_t code);
