// Installing an update's files as one change: the product is found old or
// new, whole, at every moment, whenever the process ends.
//
// The deployment saves its record ("_PATCH_DEPLOY" in the game-data
// directory) before it moves anything: a "MOVING" line, then one line
// "<type> <existed> <target>" per file. Each installed file is moved aside
// ("<target>.replacedN") and the new one moved in; the asides stay until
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

// Installs every file or none; false when it could not (the installed
// files are then as they were). `contentDirectory` and `gameDataDirectory`
// are the directories of types 0 and non-zero.
[[nodiscard]] bool DeployFiles(const DeploymentFile* files, uint32_t count, const char* contentDirectory,
                               const char* gameDataDirectory, DebugClient& debug);

// Undoes or finishes what a deployment cut off left, by its record; true
// when nothing is left to do (the record is gone or never was).
[[nodiscard]] bool RecoverDeployment(const char* contentDirectory, const char* gameDataDirectory, DebugClient& debug);

// Deletes the update's temporary files ("_PATCH_*") of the game-data
// directory; the record only when `keepRecord` is false.
void DeleteTemporaryFiles(const char* gameDataDirectory, bool keepRecord, DebugClient& debug);

// The product's start: what an update cut off by the end of the process
// left in the update directory is undone or finished, and its temporary
// files go. True when the update directory holds the old or the new
// product whole.
[[nodiscard]] bool FinishInterruptedUpdate();

}  // namespace Quib
