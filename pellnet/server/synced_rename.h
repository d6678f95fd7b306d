/*
 * The last step of pelld's whole-file writes (the data file, the file of
 * match numbers): a new file, synced, renamed over the old one, and the
 * folder synced after the rename, so that the rename itself is on the disk
 * and a crash leaves the one file or the other. Any thread.
 */
#ifndef PELLNET_SERVER_SYNCED_RENAME_H
#define PELLNET_SERVER_SYNCED_RENAME_H

#include <string>

namespace pelld {

// Renames the synced file `from` over `to` and syncs their folder; 0, or
// the errno value of the step that failed.
[[nodiscard]] int RenameSynced(const std::string& from, const std::string& to);

}  // namespace pelld

#endif
