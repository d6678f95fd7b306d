// The users' settings: 'sget' answers TEXT, the account's settings text (empty
// when none was stored); 'sset' stores TEXT under the text rule of messages
// (client_text.h). A text longer than the client's settings buffer is
// refused ('size'), so a later 'sget' always fits. 'qdef'
// answers the server's default quick messages (QMSG0..), none here.
#include "pellnet/server/lobby_server_impl.h"
#include "pellnet/server/settings_service.h"
#include "pellnet/settingapi.h"

namespace pelld {

bool ServeSettings(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body, Answer* answer) {
    if (command == Code("sget")) {
        // Quoting may triple a text's bytes.
        std::vector<char> reply(3 * LOBBYSETTING_TEXT_SIZE + 16, '\0');
        TagFieldSetString(reply.data(), int32_t(reply.size()), "TEXT", impl.settings.texts[s.account].c_str());
        *answer = Answer{command, 0, reply.data()};
        return true;
    }
    if (command == Code("qdef")) {
        *answer = Answer{command, 0, ""};
        return true;
    }
    if (command == Code("sset")) {
        std::string text;
        if (!impl.TakeText(s, command, body, "TEXT", TextKind::kMessage, LOBBYSETTING_TEXT_SIZE - 1, &text, answer))
            return true;
        impl.settings.texts[s.account] = text;
        *answer = Answer{command, 0, ""};
        return true;
    }
    return false;
}

}  // namespace pelld
