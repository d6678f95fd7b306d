/*
 * What pelld keeps in its data folder (ServerOptions::dataFolder), so that
 * a restart goes on where the last run ended: the accounts the sign-in's
 * form made (their salted password hashes, never a password), every
 * account's lists, the results board (and so the book of results), the
 * matches awaiting a report, with the reports that came, where the match
 * numbers go on, the address each account last signed in from with its
 * password (its owner's), and which accounts the form made earned their
 * standing. It is not kept: the sessions and games, settings
 * texts, the answers to the sign-in's questions, leagues, rooms, and what a
 * control request set up. One pelld a folder: it holds the lock of
 * DIR/pelld.lock (naming its process) from its start to its end. Once a
 * second, what changed is handed to the file's writer (kept_file_writer.h),
 * which writes the file off the server's thread, so that a crash loses at
 * most the last second and the write it ran. At a stop the last changes
 * are written before the sessions close, and the stop says what is lost
 * when that write fails. A restored match's report bound counts from the
 * restart: pelld saw nothing of its players while it was down. Server
 * thread only, but for LockKeptFolder and ReadKeptFolder.
 */
#ifndef PELLNET_SERVER_KEPT_STATE_H
#define PELLNET_SERVER_KEPT_STATE_H

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pellnet/server/kept_data.h"
#include "pellnet/server/kept_file_writer.h"
#include "pellnet/server/lobby_server.h"

namespace pelld {

// Takes the folder's lock (the folder made when missing): its descriptor,
// held until closed; -1 with why when another pelld holds it.
int LockKeptFolder(const std::string& folder, std::string* error);
// What the folder keeps; false with the reason. The file's hashes must have
// been made with `rounds` rounds.
bool ReadKeptFolder(const std::string& folder, int32_t rounds, KeptData* data, std::string* error);

// What the loop remembers of what it handed to the writer.
struct KeptWriter {
    std::unique_ptr<KeptFileWriter> file;  // null: nothing is kept
    std::set<std::string> changedLists;    // accounts whose lists changed since the last hand-over
    std::set<std::string> changedOwners;   // accounts whose owner's address changed (or went) since
    std::set<std::string> earnedStanding;  // accounts the form made that became established since
    uint64_t resultChanges = 0;
    std::vector<KeptMatch> matches;
    uint64_t nextMatch = 0;
    int64_t lastHandMs = 0;
    std::string failureNoted;  // the failure last logged
};

// Puts the kept data back before the loop serves anyone, and starts the
// writer of the folder's file.
void StartKept(LobbyServer::Impl& impl, const std::string& folder, const KeptData& data);
// The account's lists changed (or went): the next hand-over takes them.
void KeptListsChanged(LobbyServer::Impl& impl, const std::string& account);
// The account's owner's address changed or went; the account earned its
// standing: the next hand-over takes them.
void KeptOwnerChanged(LobbyServer::Impl& impl, const std::string& account);
void KeptStandingEarned(LobbyServer::Impl& impl, const std::string& account);
// Hands what changed to the writer (at most once a second) and logs a
// write's failure and its end.
void HandKept(LobbyServer::Impl& impl);
// The last hand-over and write, at the loop's end: what is lost when it
// failed (LobbyServer::KeptLost), else empty.
std::string FinishKept(LobbyServer::Impl& impl);

}  // namespace pelld

#endif
