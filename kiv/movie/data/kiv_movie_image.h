// KivMovieImage: a delivered movie in its run-time form. Fix-up checks the
// data buffer, gives every character a side record (KivCharacter), loads the
// host's geometry and sounds, fixes the action streams up (their constants
// become runtime values in the interpreter's side table), builds the label
// tables and finds the files the movie imports. Import resolution then puts
// the imported characters into the character table. Un-fix releases all of
// it; the data buffer is never written, so it goes back to the host as it
// came.
//
// A record that does not fit the data, or has an unknown type, is reported
// and its table entry left empty; every walk skips empty entries.
#pragma once

#include <cstdint>

#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_layout.h"
#include "kiv/movie/data/kiv_timeline.h"
#include "kiv/script/interp/kiv_action_stream.h"

class KivValue;

class KivMovieImage {
  public:
    // Fixes the movie up; null (reported) when the constant buffer or the
    // main character record is unusable or the pool refuses.
    static KivMovieImage* Fixup(KivFile* file, const uint8_t* data, uint32_t dataSize, const uint8_t* constants,
                                uint32_t constantSize, void* hostHandle, KivFileOwner* owner);
    // Un-fix: releases everything fix-up and resolution made, then frees the
    // image.
    static void Unfix(KivMovieImage* image);

    // Lets go of the imported files of a movie that never resolved (its
    // imports wait on each other); nothing once resolved.
    void ReleaseUnresolvedImports();
    // Fills the imported entries of the character table; once, after every
    // imported movie resolved.
    void ResolveImports();

    int32_t FindImport(int32_t characterId) const;
    int32_t FindCharacterIndex(const KivCharacter* character) const;
    int32_t FindImportedExport(int32_t importIndex) const;
    // Runs the init actions that placing `characterId` needs, on `instance`.
    void RunInitActions(KivValue* instance, int32_t characterId);
    // Arms the init actions and the package exports again.
    void RearmInitActions();

    const KivMovieBytes& Bytes() const { return mBytes; }
    KivFile* GetFile() const { return mFile; }
    void* GetHostHandle() const { return mHostHandle; }
    int32_t GetScriptVersion() const { return mScriptVersion; }
    int32_t GetCharacterCount() const { return mCharacterCount; }
    // The character table entry (own, imported or null).
    KivCharacter* GetCharacter(int32_t id) const;
    KivCharacter* GetMainCharacter() const { return mOwn; }
    KivTimeline* GetTimeline() const { return mOwn->GetTimeline(); }
    bool IsImported(int32_t id) const;
    int32_t GetStageWidth() const;
    int32_t GetStageHeight() const;
    // Milliseconds per frame of the movie's timeline (0 when not stored).
    int32_t GetFrameDuration() const;

    int32_t GetImportCount() const { return mImportCount; }
    const char* GetImportMovieName(int32_t i) const;
    const char* GetImportExportName(int32_t i) const;
    int32_t GetImportId(int32_t i) const;
    KivFile* GetImportFile(int32_t i) const;
    int32_t GetExportCount() const { return mExportCount; }
    const char* GetExportName(int32_t i) const;
    int32_t GetExportId(int32_t i) const;
    // Whether the package init actions of export `i` ran since the last arm.
    bool HasExportRun(int32_t i) const { return mExportRan[i] != 0; }

    // The fixed-up stream at `offset`, or null (not a stream of this movie).
    const KivActionStream* FindStream(uint32_t offset) const;
    // Whether the init-action control at `control` ran since the last arm.
    bool HasInitActionRun(uint32_t control) const;
    // Runs the init-action control at `control` of the main timeline, of
    // any frame, on `instance` when it has not run since the last arm.
    void RunFrameInitAction(uint32_t control, KivValue* instance);

  private:
    struct InitMark {
        uint32_t control;
        int32_t sprite;
        bool ran;
        bool firstFrame;  // only frame 0's run on a placement
    };

    KivMovieImage() = default;
    bool FixupCharacters();
    bool FixupCharacter(int32_t i, uint32_t offset);
    void FixupImports(KivFileOwner* owner);
    void FixupStream(uint32_t offset);
    void NoteInitAction(uint32_t control, int32_t sprite, bool firstFrame);
    void UnfixCharacter(KivCharacter& c);
    const char* SoundExportName(int32_t id) const;
    InitMark* FindInitMark(int32_t sprite);
    void RunInitActionsOf(KivValue* instance, int32_t characterId);
    void RunPackageInitActions(KivValue* instance);
    void RunStream(uint32_t streamOffset, KivValue* instance, const char* blockName);
    void Release();

    friend class KivTimeline;
    KivMovieBytes mBytes;
    KivFile* mFile = nullptr;
    void* mHostHandle = nullptr;
    int32_t mScriptVersion = 6;
    uint32_t mMain = 0;
    int32_t mCharacterCount = 0;
    uint32_t mCharacters = 0;
    KivCharacter* mOwn = nullptr;     // one side record per index
    KivCharacter** mTable = nullptr;  // the character table
    int32_t mImportCount = 0;
    uint32_t mImports = 0;
    KivFilePtr* mImportFiles = nullptr;
    int32_t mExportCount = 0;
    uint32_t mExports = 0;
    uint8_t* mExportRan = nullptr;
    KivTimeline* mTimelines = nullptr;
    int32_t mTimelineCount = 0;
    int32_t mTimelineCapacity = 0;
    KivMovieActions mActions;
    KivActionStream* mStreams = nullptr;  // sorted by start after fix-up
    uint32_t mStreamCount = 0;
    uint32_t mStreamCapacity = 0;
    InitMark* mInitMarks = nullptr;  // in control order
    uint32_t mInitMarkCount = 0;
    uint32_t mInitMarkCapacity = 0;
    bool mResolved = false;
};
