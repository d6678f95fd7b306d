/*
 * Who may come into a room or a game: the one check that every way in
 * makes ('move', 'rcre' and 'room' with IGNEXIST into a room that exists,
 * 'gjon', quick join, the game a matchup or an invitation leads to). A
 * newcomer gives the password unless it is the account that hosts the
 * place, finds a seat for itself and the guests it brings, and is no
 * account the place turned out. Server thread only.
 */
#ifndef PELLNET_SERVER_ADMISSION_H
#define PELLNET_SERVER_ADMISSION_H

#include <cstdint>
#include <string>
#include <vector>

namespace pelld {

struct Session;

// What a room or a game asks of whoever comes in.
struct Door {
    std::string password;  // empty: none
    int32_t hostUser = 0;  // the account that passes without the password; 0 none
    int32_t seats = 0;     // 0: no bound
    int32_t taken = 0;     // seats taken now
    bool inside = false;   // the newcomer is in already: it takes no new seat
    const std::vector<int32_t>* turnedOut = nullptr;  // accounts that may not come back; null none
};

// 0 when the newcomer may come in with `seatsWanted` seats, else the
// refusal's code: 'kick' an account turned out, 'pass' no password or a
// wrong one (read whole from the request's PASS), 'full' no seat left.
uint32_t AdmissionRefusal(const Door& door, const Session& newcomer, const char* request, int32_t seatsWanted = 1);

}  // namespace pelld

#endif
