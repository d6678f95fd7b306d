// The deployment of an update's files as one change, and its recovery.
#include "quib/productupdate/deployment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/filesys/async_op.h"
#include "engine/filesys/directory_entry.h"
#include "engine/filesys/filesys_types.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/queries.h"
#include "quib/core/debug/debug_client.h"
#include "quib/productupdate/patch_file.h"
#include "quib/productupdate/product_update_info.h"
#include "quib/productupdate/product_update_steps.h"
#include "pellnet/wire_values.h"

namespace Quib {

namespace fs = qv::core::filesys;

const char kDeploymentRecordName[] = "_PATCH_DEPLOY";
const char kTemporaryFilePrefix[] = "_PATCH_";

namespace {

constexpr char kMoving[] = "MOVING";
constexpr char kInstalled[] = "INSTALLED";
constexpr char kOnTrial[] = "ON TRIAL";
constexpr char kTried[] = "TRIED";
// The archive of the product's main movie, at the top of the game-data directory.
// Names "<destination>.replacedN" tried for an installed file moved aside.
constexpr unsigned kAsideNames = 100;
constexpr size_t kPathSize = ProductUpdateInfo::kDirectorySize + ProductUpdateInfoFile::kPathSize + 24;
// One line per file and the state line.
constexpr size_t kRecordSize = (ProductUpdateInfo::kMaxFiles + 2) * (ProductUpdateInfoFile::kPathSize + 16);
// A record holds the update's files and its version.
static_assert(DeploymentRecord::kMaxLines == ProductUpdateInfo::kMaxFiles + 1);

void RecordPath(const char* gameDataDirectory, char* out, size_t size) {
    snprintf(out, size, "%s/%s", gameDataDirectory, kDeploymentRecordName);
}

bool DestinationOf(const char* directory, const char* target, char* out, size_t size) {
    const int n = snprintf(out, size, "%s/%s", directory, target);
    return n > 0 && size_t(n) < size;
}

bool AsideName(const char* destination, unsigned n, char* out, size_t size) {
    const int length = snprintf(out, size, "%s.replaced%u", destination, n);
    return length > 0 && size_t(length) < size;
}

// The first aside name of `destination` that nothing has, or -1: the one
// this deployment records and uses (names taken belong to somebody else).
int FreeAside(const char* destination) {
    char aside[kPathSize];
    for (unsigned n = 0; n < kAsideNames; ++n)
        if (AsideName(destination, n, aside, sizeof aside) && !fs::Exists(aside)) return int(n);
    return -1;
}

// The record's text, read whole; false when it is missing or cannot be read.
bool ReadRecord(const char* path, char* text, size_t size) {
    fs::AsyncOp op;
    op.Open(path, 0);
    fs::Handle* handle = op.WaitForCompletion() == fs::AsyncOp::OPSTATUS_COMPLETE ? op.GetResultHandle() : nullptr;
    if (handle == nullptr) return false;
    const uint64_t length = fs::GetSize(handle);
    bool read = length < size;
    if (read) {
        op.Read(handle, text, 0, length);
        read = op.WaitForCompletion() == fs::AsyncOp::OPSTATUS_COMPLETE && op.GetResultSize() == length;
    }
    op.Close(handle);
    op.WaitForCompletion();
    text[read ? length : 0] = '\0';
    return read;
}

// "<type> <existed> <aside> <target>"; false for a line that is not one.
bool ParseLine(char* line, DeploymentRecord::Line* out) {
    const char* end = nullptr;
    const int32_t type = pellnet::ParseWireValue(line, -1, &end);
    if (end == line || *end != ' ' || type < 0 || (end[1] != '0' && end[1] != '1') ||
        end[2] != ' ')
        return false;
    out->type = type;
    out->existed = end[1] == '1';
    char* asideText = line + (end + 3 - line);
    const int32_t aside = pellnet::ParseWireValue(asideText, -2, &end);
    if (end == asideText || *end != ' ' || aside < -1 || aside >= int32_t(kAsideNames) || (aside < 0) == out->existed)
        return false;
    out->aside = aside;
    out->target = asideText + (end + 1 - asideText);
    return IsContainedRelativePath(out->target);
}

bool SaveRecord(const char* gameDataDirectory, const char* state, const DeploymentFile* files, uint32_t count,
                const int* asides, DebugClient& debug) {
    static char text[kRecordSize];
    size_t length = size_t(snprintf(text, sizeof text, "%s\n", state));
    for (uint32_t i = 0; i < count; ++i) {
        for (const char* c = files[i].target; *c != '\0'; ++c) {
            if (static_cast<unsigned char>(*c) < 0x20) {
                debug.Print(1, "ProductUpdateDeployStrategy: The target of file %u cannot be recorded", i + 1);
                return false;
            }
        }
        const int n = snprintf(text + length, sizeof text - length, "%d %d %d %s\n", int(files[i].type),
                               asides[i] >= 0 ? 1 : 0, asides[i], files[i].target);
        if (n < 0 || size_t(n) >= sizeof text - length) return false;
        length += size_t(n);
    }
    char record[kPathSize];
    RecordPath(gameDataDirectory, record, sizeof record);
    const bool saved = fs::Save(record, text, length);
    if (!saved) debug.Print(1, "ProductUpdateDeployStrategy: Could not save the deployment record [%s]", record);
    return saved;
}

// Puts the installed file back from its aside (`aside`, -1 for a file that
// did not exist before the deployment, which goes). True when the
// destination is as it was.
bool UndoDestination(const char* destination, int aside, DebugClient& debug) {
    char asideName[kPathSize];
    // An installed file not moved aside yet is still in its place.
    if (aside >= 0 && AsideName(destination, unsigned(aside), asideName, sizeof asideName) && fs::Exists(asideName)) {
        // The rename refuses an existing name: the new file goes first. Cut
        // off between the two, the aside is still there for the next run.
        if (fs::Exists(destination) && !fs::Delete(destination)) {
            debug.Print(1, "ProductUpdateCleanupStrategy: Could not delete the new file [%s]", destination);
            return false;
        }
        const bool back = fs::Rename(asideName, destination);
        debug.Print(1, "ProductUpdateCleanupStrategy: %s the installed file [%s] back from [%s]",
                    back ? "Put" : "Could not put", destination, asideName);
        if (!back) return false;
    } else if (aside < 0 && fs::Exists(destination)) {
        const bool deleted = fs::Delete(destination);
        debug.Print(1, "ProductUpdateCleanupStrategy: %s the new file [%s]", deleted ? "Deleted" : "Could not delete",
                    destination);
        if (!deleted) return false;
    }
    return true;
}

// The new file stays; the installed one moved aside goes.
bool FinishDestination(const char* destination, int aside, DebugClient& debug) {
    char asideName[kPathSize];
    if (aside < 0 || !AsideName(destination, unsigned(aside), asideName, sizeof asideName) || !fs::Exists(asideName))
        return true;
    const bool deleted = fs::Delete(asideName);
    debug.Print(deleted ? 0 : 1, "ProductUpdateCleanupStrategy: %s the replaced file [%s]",
                deleted ? "Deleted" : "Could not delete", asideName);
    return deleted;
}

// Walks the record's files from the last to the first: undone in the
// reverse of the order they were moved in.
bool ApplyRecord(const DeploymentRecord& record, const char* contentDirectory, const char* gameDataDirectory,
                 DebugClient& debug) {
    bool done = true;
    for (uint32_t i = record.count; i-- > 0;) {
        const DeploymentRecord::Line& entry = record.lines[i];
        char destination[kPathSize];
        if (!DestinationOf(entry.type != 0 ? gameDataDirectory : contentDirectory, entry.target, destination,
                           sizeof destination))
            continue;
        done = (record.state == DeploymentRecord::kInstalled ? FinishDestination(destination, entry.aside, debug)
                                                             : UndoDestination(destination, entry.aside, debug)) &&
               done;
    }
    return done;
}

void UndoMoves(const DeploymentFile* files, uint32_t moved, const int* asides, DebugClient& debug, bool* clean) {
    for (uint32_t i = moved; i-- > 0;) {
        char destination[kPathSize];
        if (DestinationOf(files[i].directory, files[i].target, destination, sizeof destination))
            *clean = UndoDestination(destination, asides[i], debug) && *clean;
    }
}

// Makes the bytes of a written file reach the storage: a download or a
// patch result is closed unflushed, and must not take an installed file's
// place before it is on the disk.
bool FlushToStorage(const char* path) {
    fs::AsyncOp op;
    op.Open(path, fs::FOPEN_WRITE);
    fs::Handle* handle = op.WaitForCompletion() == fs::AsyncOp::OPSTATUS_COMPLETE ? op.GetResultHandle() : nullptr;
    if (handle == nullptr) return false;
    op.Flush(handle);
    const bool flushed = op.WaitForCompletion() == fs::AsyncOp::OPSTATUS_COMPLETE;
    op.Close(handle);
    return op.WaitForCompletion() == fs::AsyncOp::OPSTATUS_COMPLETE && flushed;
}

// The directories of the target below its type's directory.
bool CreateDirectories(const DeploymentFile& file, DebugClient& debug) {
    char relative[ProductUpdateInfoFile::kPathSize];
    ProductUpdateInfo::GetPath(file.target, relative, sizeof relative);
    debug.Print(1, "ProductUpdateDeployStrategy: Creating dir [%s]\n", relative);
    char built[kPathSize];
    snprintf(built, sizeof built, "%s", file.directory);
    bool ok = IsContainedRelativePath(file.target);
    const char* part = relative;
    for (const char* p = relative; ok && *p != '\0'; ++p) {
        if (*p != '/' && *p != '\\' && *p != ':') continue;
        if (p > part) {
            if (part[0] == '.') {
                debug.Print(1, "ProductUpdateDeployStrategy: Relative paths not currently supported\n");
                ok = false;
                break;
            }
            const size_t length = strlen(built);
            snprintf(built + length, sizeof built - length, "/%.*s", static_cast<int>(p - part), part);
            debug.Print(0, "ProductUpdateDeployStrategy: Creating Directory     [%s]", built);
            fs::CreateDirectory(built);
        }
        part = p + 1;
    }
    debug.Print(0, "ProductUpdateDeployStrategy: %s creating directory [%s]", ok ? "SUCCESS" : "FAILURE", relative);
    return ok;
}

// Moves the installed file aside (kept until the whole deployment is in)
// and the new file into its place.
bool MoveIn(const DeploymentFile& file, int asideNumber, DebugClient& debug) {
    char destination[kPathSize];
    if (!DestinationOf(file.directory, file.target, destination, sizeof destination)) return false;
    if (!fs::Exists(file.newFile)) {
        debug.Print(1, "ProductUpdateDeployStrategy: Move: [%s]-->[%s] failed, source file [%s] does not exist.",
                    file.newFile, destination, file.newFile);
        return false;
    }
    if (!FlushToStorage(file.newFile)) {
        debug.Print(1, "ProductUpdateDeployStrategy: Could not flush [%s] to the disk", file.newFile);
        return false;
    }
    if (fs::Exists(destination)) {
        char aside[kPathSize];
        const bool movedAside = asideNumber >= 0 && AsideName(destination, unsigned(asideNumber), aside, sizeof aside) &&
                                !fs::Exists(aside) && fs::Rename(destination, aside);
        debug.Print(1, "ProductUpdateDeployStrategy: Moving aside %s on file [%s]", movedAside ? "SUCCEEDED" : "FAILED",
                    destination);
        if (!movedAside) return false;
    } else {
        debug.Print(0, "ProductUpdateDeployStrategy: File [%s] does not exist yet.", destination);
    }
    const bool moved = fs::Rename(file.newFile, destination);
    debug.Print(moved ? 0 : 1,
                moved ? "ProductUpdateDeployStrategy: MoveFile [%s]-->[%s] Succeeded"
                      : "ProductUpdateDeployStrategy: Move: [%s]-->[%s] failed, could not move file.",
                file.newFile, destination);
    return moved;
}

}  // namespace

void ParseDeploymentRecord(char* text, DeploymentRecord* record) {
    *record = DeploymentRecord();
    if (text == nullptr) return;
    char* line = text;
    char* end = strchr(line, '\n');
    if (end != nullptr) *end = '\0';
    record->state = strcmp(line, kInstalled) == 0 ? DeploymentRecord::kInstalled
                    : strcmp(line, kOnTrial) == 0  ? DeploymentRecord::kOnTrial
                    : strcmp(line, kTried) == 0    ? DeploymentRecord::kTried
                                                   : DeploymentRecord::kMoving;
    while (end != nullptr) {
        line = end + 1;
        end = strchr(line, '\n');
        if (end != nullptr) *end = '\0';
        if (*line == '\0' && end == nullptr) break;
        DeploymentRecord::Line entry;
        if (record->count < DeploymentRecord::kMaxLines && ParseLine(line, &entry))
            record->lines[record->count++] = entry;
        else
            ++record->skipped;
    }
}

bool DeployFiles(const DeploymentFile* files, uint32_t count, const char* contentDirectory,
                 const char* gameDataDirectory, DebugClient& debug) {
    if (count > ProductUpdateInfo::kMaxFiles + 1) return false;
    // The aside each installed file moves to, recorded before anything moves.
    int asides[ProductUpdateInfo::kMaxFiles + 1] = {};
    for (uint32_t i = 0; i < count; ++i) {
        char destination[kPathSize];
        if (!IsContainedRelativePath(files[i].target) ||
            !DestinationOf(files[i].directory, files[i].target, destination, sizeof destination)) {
            debug.Print(1, "ProductUpdateDeployStrategy: FAILURE deploying [%s]-->[%s]", files[i].newFile, files[i].target);
            return false;
        }
        for (uint32_t j = 0; j < i; ++j) {
            if (strcmp(files[j].directory, files[i].directory) == 0 && strcmp(files[j].target, files[i].target) == 0) {
                debug.Print(1, "ProductUpdateDeployStrategy: Two files go to [%s]", destination);
                return false;
            }
        }
        asides[i] = -1;
        if (fs::Exists(destination) && (asides[i] = FreeAside(destination)) < 0) {
            debug.Print(1, "ProductUpdateDeployStrategy: No name to move [%s] aside", destination);
            return false;
        }
    }
    if (!SaveRecord(gameDataDirectory, kMoving, files, count, asides, debug)) return false;
    uint32_t moved = 0;
    bool ok = true;
    for (; moved < count && ok; ++moved) {
        ok = CreateDirectories(files[moved], debug) && MoveIn(files[moved], asides[moved], debug);
        debug.Print(1, ok ? "ProductUpdateDeployStrategy: Successful deploy [%s]-->[%s]"
                          : "ProductUpdateDeployStrategy: FAILURE deploying [%s]-->[%s]",
                    files[moved].newFile, files[moved].target);
    }
    // Every update is on trial: the installed copies stay until a start has
    // loaded every movie it loads and run the main movie's first frame
    // (ConfirmMainMovieLoaded); a start that cannot undoes it at once
    // (UndoUpdateOnTrial), or the next start does.
    const bool trial = count > 0;
    // The commit: from here a cut-off deployment is finished, not undone.
    ok = ok && SaveRecord(gameDataDirectory, trial ? kOnTrial : kInstalled, files, count, asides, debug);
    if (ok && trial) {
        debug.Print(1, "ProductUpdateDeployStrategy: The update is on trial until a start loads it");
        return true;
    }
    bool clean = true;
    if (ok) {
        for (uint32_t i = 0; i < count; ++i) {
            char destination[kPathSize];
            if (DestinationOf(files[i].directory, files[i].target, destination, sizeof destination))
                clean = FinishDestination(destination, asides[i], debug) && clean;
        }
    } else {
        UndoMoves(files, moved, asides, debug, &clean);
    }
    // A record that could not be carried out whole stays for the next run.
    if (clean) {
        char record[kPathSize];
        RecordPath(gameDataDirectory, record, sizeof record);
        fs::Delete(record);
    }
    return ok;
}

namespace {
// The record, read and parsed into `text`; false when there is none or it
// cannot be read.
bool LoadRecord(const char* gameDataDirectory, char* path, char* text, DeploymentRecord* parsed, DebugClient& debug) {
    RecordPath(gameDataDirectory, path, kPathSize);
    if (!fs::Exists(path)) return false;
    if (!ReadRecord(path, text, kRecordSize)) {
        debug.Print(1, "ProductUpdateCleanupStrategy: Could not read the deployment record [%s]", path);
        return false;
    }
    ParseDeploymentRecord(text, parsed);
    if (parsed->skipped != 0)
        debug.Print(1, "ProductUpdateCleanupStrategy: Skipped %u unreadable lines of the record [%s]", parsed->skipped,
                    path);
    return true;
}
}  // namespace

namespace {
// Whether this process's start is an update's trial (it marked it tried).
bool gTrialRunning = false;

// The record saved again with its first line (its state) replaced, by the
// same replacing save: the record is either state, never half of one.
bool SaveRecordState(const char* record, const char* state) {
    static char text[kRecordSize];
    if (!ReadRecord(record, text, sizeof text)) return false;
    const char* rest = strchr(text, '\n');
    char out[kRecordSize];
    const int n = snprintf(out, sizeof out, "%s%s", state, rest != nullptr ? rest : "\n");
    return n > 0 && size_t(n) < sizeof out && fs::Save(record, out, size_t(n));
}
}  // namespace

bool RecoverDeployment(const char* contentDirectory, const char* gameDataDirectory, bool atStart, DebugClient& debug) {
    if (atStart) gTrialRunning = false;  // each start is its own trial
    char record[kPathSize];
    RecordPath(gameDataDirectory, record, sizeof record);
    if (!fs::Exists(record)) return true;
    static char text[kRecordSize];
    DeploymentRecord parsed;
    if (!LoadRecord(gameDataDirectory, record, text, &parsed, debug)) return false;
    if (parsed.state == DeploymentRecord::kOnTrial) {
        if (!atStart) return true;
        // This start tries the update: unless it passes, the next start
        // undoes it.
        RecordPath(gameDataDirectory, record, sizeof record);
        const bool saved = SaveRecordState(record, kTried);
        debug.Print(1, "ProductUpdateCleanupStrategy: %s the update [%s]", saved ? "Trying" : "Could not try", record);
        gTrialRunning = saved;
        return saved;
    }
    if (parsed.state == DeploymentRecord::kTried)
        debug.Print(1, "ProductUpdateCleanupStrategy: The update's movies did not all load at the last start: undoing "
                       "the update [%s]",
                    record);
    else
        debug.Print(1, "ProductUpdateCleanupStrategy: %s the deployment that was cut off [%s]",
                    parsed.state == DeploymentRecord::kInstalled ? "Finishing" : "Undoing", record);
    if (!ApplyRecord(parsed, contentDirectory, gameDataDirectory, debug)) return false;
    return fs::Delete(record);
}

bool UpdateOnTrial() { return gTrialRunning; }

namespace {

// Ends the start's trial of the update on trial: `keep` commits it, else it
// is undone. False when no update was on trial or a step failed.
bool EndTrial(bool keep) {
    DebugClient debug("ProductUpdateModule");
    const char* directory = GetProductUpdateDirectory();
    char record[kPathSize];
    static char text[kRecordSize];
    DeploymentRecord parsed;
    gTrialRunning = false;
    if (!LoadRecord(directory, record, text, &parsed, debug) || parsed.state != DeploymentRecord::kTried) return false;
    if (keep) {
        debug.Print(1, "ProductUpdateCleanupStrategy: The update's movies loaded: the update stays [%s]", record);
        // The commit first: cut off from here on, the next start finishes the
        // update (the old copies may already be gone), never undoes it.
        if (!SaveRecordState(record, kInstalled)) return false;
        parsed.state = DeploymentRecord::kInstalled;
    } else {
        // Cut off here, the record still says tried: the next start undoes it.
        debug.Print(1, "ProductUpdateCleanupStrategy: A movie of the update did not load: undoing the update [%s]",
                    record);
    }
    return ApplyRecord(parsed, directory, directory, debug) && fs::Delete(record);
}

}  // namespace

bool ConfirmMainMovieLoaded() { return EndTrial(true); }

bool UndoUpdateOnTrial() { return EndTrial(false); }

void DeleteTemporaryFiles(const char* gameDataDirectory, DebugClient& debug) {
    char record[kPathSize];
    RecordPath(gameDataDirectory, record, sizeof record);
    char pattern[16];
    snprintf(pattern, sizeof pattern, "%s*", kTemporaryFilePrefix);
    // Names first, deletion after: the enumeration is not changed under it.
    constexpr uint32_t kMaxNames = 64;
    static char names[kMaxNames][ProductUpdateInfo::kDirectorySize];
    uint32_t count = 0;
    fs::DirectoryEntry entry;
    for (bool more = entry.OpenDirectory(gameDataDirectory, pattern); more && count < kMaxNames; more = entry.Next())
        snprintf(names[count++], sizeof names[0], "%s/%s", gameDataDirectory, entry.GetName());
    entry.CloseDirectory();
    for (uint32_t i = 0; i < count; ++i) {
        if (strcmp(names[i], record) == 0) continue;
        debug.Print(0, "ProductUpdateCleanupStrategy: Deleting file [%s]", names[i]);
        fs::Delete(names[i]);
    }
}

bool FinishInterruptedUpdate() {
    DebugClient debug("ProductUpdateModule");
    const char* directory = GetProductUpdateDirectory();
    const bool recovered = RecoverDeployment(directory, directory, true, debug);
    DeleteTemporaryFiles(directory, debug);
    return recovered;
}

}  // namespace Quib
