// Installing an update's files as one change: the product is found old or
// new, whole, at every moment, whenever the process ends.
//
// The deployment saves its record ("_PATCH_DEPLOY" in the game-data
// directory) before it moves anything: a "MOVING" line, then one line
// "<type> <existed> <N> <target>" per file. Each installed file is moved
// aside to "<target>.replacedN", N the first name free when the record was
// saved (recorded, so the undo takes that copy and no other: a name taken
// belongs to somebody else), and the new one moved in; the asides stay until
// every file is in and the record says "INSTALLED" (saved by the replacing
// save, so the record is either line, never half of one). Only then do the
// asides and the record go.
//
// RecoverDeployment reads the record and puts things right: a "MOVING"
// record is undone (each aside put back, each file that did not exist
// before removed), an "INSTALLED" one finished (the asides dropped). Each
// step can be cut off and run again; the record goes last. The product's
// start runs it before anything reads the files (FinishInterruptedUpdate),
// and so does every clean-up of an update.
#pragma once

#include <cstdint>

namespace Quib {

class DebugClient;

// One file of a deployment: where it goes and the new file that goes there.
struct DeploymentFile {
    const char* directory;  // the directory of its type
    int32_t type;
    const char* target;     // relative to the directory
    const char* newFile;    // the unpacked file that takes the target's place
};

// The record's file name in the game-data directory.
extern const char kDeploymentRecordName[];
// What the name of every temporary file of an update begins with.
extern const char kTemporaryFilePrefix[];

// A deployment record as read: its state and its files, in the order they
// were moved. Parsing keeps pointers into the text it was given.
struct DeploymentRecord {
    struct Line {
        int32_t type;
        bool existed;        // an installed file was there before
        int32_t aside;       // the N of its "<target>.replacedN", -1 when none was there
        const char* target;  // relative to its type's directory, checked
    };
    static constexpr uint32_t kMaxLines = 33;
    // "MOVING"; "INSTALLED": every file is in; "ON TRIAL": every file is in
    // and no start has run on them yet; "TRIED": a start began with them
    // and has not loaded every movie it loads (yet).
    enum State : int32_t { kMoving, kInstalled, kOnTrial, kTried };
    int32_t state = kMoving;
    uint32_t count = 0;
    Line lines[kMaxLines];
    uint32_t skipped = 0;    // lines that were not a file's, or past the most
};

// Reads the record's text, splitting it in place; a line that is not a
// file's (or names a path outside its directory) is counted and skipped.
void ParseDeploymentRecord(char* text, DeploymentRecord* record);

// Installs every file or none; false when it could not (the installed
// files are then as they were). `contentDirectory` and `gameDataDirectory`
// are the directories of types 0 and non-zero.
[[nodiscard]] bool DeployFiles(const DeploymentFile* files, uint32_t count, const char* contentDirectory,
                               const char* gameDataDirectory, DebugClient& debug);

// Undoes or finishes what a deployment cut off left, by its record; true
// when nothing is left to do (the record is gone or never was, or an
// update is on trial). A start (`atStart`) marks an update on trial as
// tried (this start is its trial); a record of one tried whose start never
// passed is undone.
[[nodiscard]] bool RecoverDeployment(const char* contentDirectory, const char* gameDataDirectory, bool atStart,
                                     DebugClient& debug);

// Whether this start is an update's trial, not yet passed or undone.
bool UpdateOnTrial();

// The trial start passed (every movie it loads loaded, the main movie ran
// its first frame): the update stays, its old copies go. True when it
// finished one.
bool ConfirmMainMovieLoaded();

// A movie of the trial start did not load: the update is undone now, so
// the start can go on with the old files. True when it undid one.
bool UndoUpdateOnTrial();

// Deletes the update's temporary files ("_PATCH_*") of the game-data
// directory, all but the record, which only the recovery removes.
void DeleteTemporaryFiles(const char* gameDataDirectory, DebugClient& debug);

// The product's start: what an update cut off by the end of the process
// left in the update directory is undone or finished, and its temporary
// files go. True when the update directory holds the old or the new
// product whole.
[[nodiscard]] bool FinishInterruptedUpdate();

}  // namespace Quib
