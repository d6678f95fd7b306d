// Who may come into a room or a game; see admission.h.
#include "pellnet/server/admission.h"

#include "pellnet/server/lobby_server_impl.h"

namespace pelld {

uint32_t AdmissionRefusal(const Door& door, const Session& newcomer, const char* request, int32_t seatsWanted) {
    if (door.turnedOut != nullptr &&
        std::find(door.turnedOut->begin(), door.turnedOut->end(), newcomer.userId) != door.turnedOut->end())
        return Code("kick");
    const bool host = door.hostUser != 0 && door.hostUser == newcomer.userId;
    // Read whole: a cut password could match another one.
    std::string given;
    if (!door.password.empty() && !host && (!Credential(request, "PASS", &given) || given != door.password))
        return Code("pass");
    if (!door.inside && door.seats > 0 && int64_t(door.taken) + seatsWanted > door.seats) return Code("full");
    return 0;
}

}  // namespace pelld
