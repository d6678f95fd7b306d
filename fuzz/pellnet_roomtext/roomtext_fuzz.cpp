// Feeds arbitrary text to the readers of the lobby's room messages: a room
// ('+rom'), a category (inside the 'rcat' reply), a play record ('play') and
// a chat's flags. Every text field of a record must come out terminated
// inside its field, and the criteria count must stay within its values.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pellnet/playrecord.h"
#include "pellnet/roomapi.h"
#include "pellnet/tagfield.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

template <size_t N>
void CheckTerminated(const char (&field)[N]) {
    Check(memchr(field, '\0', N) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    // A terminated private copy: the readers take texts.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(strnlen(text.c_str(), text.size()));

    LobbyRoomT room;
    const int32_t result = LobbyRoomlistExtractRoom(&room, text.c_str());
    Check(result == 0 || result == -1);
    Check(result != 0 || room.iIdent > 0);
    CheckTerminated(room.strName);
    CheckTerminated(room.strDisplay);
    CheckTerminated(room.strHost);
    CheckTerminated(room.strDesc);
    Check(room.Entry.iCount >= 0 && room.Entry.iCount <= LOBBYAPI_ROOMCRIT_VALUES);

    LobbyCategoryT category;
    Check(LobbyRoomlistExtractCategory(&category, text.c_str()) == 0);
    CheckTerminated(category.strName);
    CheckTerminated(category.strPrefix);
    CheckTerminated(category.strDesc);
    for (const auto& resource : category.strRes) CheckTerminated(resource);

    LobbyPlayT play;
    Check(LobbyApiExtractPlayRecord(&play, text.c_str()) == 0);
    CheckTerminated(play.strAuth);

    // The entry check reads only the values the room counts.
    LobbyRoomEntryT user = {};
    int32_t failed = -2;
    if (LobbyApiCheckRoomEntry(&room.Entry, &user, &failed) == 0) Check(failed >= -1 && failed < room.Entry.iCount);
    (void)TagFieldGetFlags(TagFieldFind(text.c_str(), "F"), 0);
    return 0;
}
