/*
 * What pelld keeps in its data folder (ServerOptions::dataFolder), so that
 * a restart goes on where the last run ended: the accounts the sign-in's
 * form made (their salted password hashes, never a password), every
 * account's lists, the results board (and so the book of results), the
 * matches awaiting a report, with the reports that came, the address each
 * account last signed in from with its password (its owner's), and which
 * accounts the form made earned their standing. It is not kept:
 * the sessions and games, settings texts, the answers to the sign-in's
 * questions, leagues, rooms, and what a control request set up. The file
 * (kept_data.h) is written whole through a new file renamed over the old,
 * at most once a second when something changed and when the loop stops
 * (before its sessions close), so a crash loses at most the last second.
 * A restored match's report bound counts from the restart: pelld saw
 * nothing of its players while it was down. Server thread only, but for
 * ReadKeptFolder.
 */
#ifndef PELLNET_SERVER_KEPT_STATE_H
#define PELLNET_SERVER_KEPT_STATE_H

#include <cstdint>
#include <string>

#include "pellnet/server/kept_data.h"
#include "pellnet/server/lobby_server.h"

namespace pelld {

// What the folder keeps (made when missing); false with the reason. The
// file's hashes must have been made with `rounds` rounds.
bool ReadKeptFolder(const std::string& folder, int32_t rounds, KeptData* data, std::string* error);

// What the loop remembers of the file it wrote last.
struct KeptWriter {
    std::string folder;  // empty: nothing is written (none given, or it could not be read)
    bool written = false;
    uint64_t accountChanges = 0;
    uint64_t listChanges = 0;  // counted by the loop at every change of a list
    std::string boards;        // the results and matches as last written
    int64_t lastTryMs = 0;
    bool failureNoted = false;
};

// Puts the kept data back before the loop serves anyone.
void RestoreKept(LobbyServer::Impl& impl, const KeptData& data);
// Writes the folder's file when something kept changed (at most once a
// second unless `now`).
void WriteKept(LobbyServer::Impl& impl, bool now);

}  // namespace pelld

#endif
