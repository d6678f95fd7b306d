// The steps of a product update, in the order of the chain:
//   1 system info   finds the update directories on a worker thread;
//   0 clean-up      removes the temporary files of an earlier update;
//   2 server info   fetches the update description from the lobby;
//   3 download      fetches every file and checks its checksum;
//   4 apply         turns binary patches into new files on a worker thread;
//   5 deploy        moves the results into their directories;
//   6 clean-up      removes the temporary files again.
// Every temporary file is named "_PATCH_..." in the game-data directory.
// The deployment installs every file or none (deployment.h); each clean-up
// first undoes or finishes a deployment that was cut off.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/thread/thread.h"
#include "pellnet/lobbyapi.h"
#include "quib/productupdate/download_streamer.h"
#include "quib/productupdate/patch_file.h"
#include "quib/productupdate/product_update_file.h"
#include "quib/productupdate/product_update_strategy.h"

namespace Quib {

// The directory the update works in: "d:/patch", a folder of the installed
// product on the file system's "d:" drive.
const char* GetProductUpdateDirectory();

// The version the last installed update wrote ("<directory>/version"); false,
// with an empty text, when no update was installed or it cannot be read.
bool ReadInstalledVersion(char* version, uint32_t size);

// A temporary file "<game-data directory>/_PATCH_<kind><name>" of the
// update's file `index`; numbered when an earlier file has that name.
void TemporaryFileName(ProductUpdateInfo& info, uint32_t index, const char* kind, const char* name, char* path,
                       uint32_t size);

// Makes the update's folder unless it is there; false when it cannot.
bool MakeUpdateDirectory(const char* directory, DebugClient& debug);

class ProductUpdateGetSystemInfoStrategy final : public ProductUpdateStage {
  public:
    explicit ProductUpdateGetSystemInfoStrategy(ProductUpdateManagerStrategy* manager);
    ~ProductUpdateGetSystemInfoStrategy() override;
    int32_t Process() override;

  private:
    static int32_t ThreadMain(void* context);
    // Written by the worker under the process-wide mutex, read after.
    char m_strDirectory[ProductUpdateInfo::kDirectorySize] = {};
};

class ProductUpdateCleanupStrategy final : public ProductUpdateStage {
  public:
    ProductUpdateCleanupStrategy(ProductUpdateManagerStrategy* manager, uint32_t number, int32_t phase);
    ~ProductUpdateCleanupStrategy() override;
    int32_t Process() override;

};

class ProductUpdateGetServerInfoStrategy final : public ProductUpdateStage {
  public:
    explicit ProductUpdateGetServerInfoStrategy(ProductUpdateManagerStrategy* manager);
    ~ProductUpdateGetServerInfoStrategy() override;
    int32_t Process() override;

  private:
    static void Reply(LobbyApiRefT* lobby, const LobbyMsgT* message, void* context);
    void Request(const char* text);
    int32_t m_iRequest = -1;
};

class ProductUpdateDownloadStrategy final : public ProductUpdateStage {
  public:
    enum State : int32_t { kNextFile, kStarted, kStreaming, kRetry, kComplete, kFailed };
    static constexpr int32_t kStreamBufferSize = 262144;
    static constexpr uint32_t kCopyBufferSize = 32768;
    explicit ProductUpdateDownloadStrategy(ProductUpdateManagerStrategy* manager);
    ~ProductUpdateDownloadStrategy() override;
    int32_t Process() override;

  private:
    void StartFile();
    // The attempt failed for the streamer's reason: retried, or the step fails.
    void NoteFailure(int32_t streamerFailure);
    uint32_t m_uFile = 0;  // 1-based once started
    int32_t m_iAttempts = 0;
    int32_t m_iLastFailure = 0;  // the last attempt's cause
    DownloadStreamer m_Streamer;
};

class ProductUpdateApplyStrategy final : public ProductUpdateStage {
  public:
    enum State : int32_t { kNotStarted, kApplying, kSucceeded, kFailed };
    explicit ProductUpdateApplyStrategy(ProductUpdateManagerStrategy* manager);
    // Stops the worker's file operations and waits for it.
    ~ProductUpdateApplyStrategy() override;
    int32_t Process() override;

    // For the worker: applies one patch file; false on any failure.
    bool ApplyPatch(ProductUpdateInfoFile& file);

  private:
    static int32_t ThreadMain(void* context);
    bool VerifyChecksum(const char* path, uint32_t expected, const char* what);

    Vy::Thread::Thread m_Thread;
    bool m_bThreadStarted = false;
    std::atomic<int32_t> m_iWorkerState{kNotStarted};
    std::atomic<bool> m_bContinue{true};
    ProductUpdateFile m_PatchFile{&m_bContinue};
    ProductUpdateFile m_SourceFile{&m_bContinue};
    ProductUpdateFile m_TargetFile{&m_bContinue};
    PatchFileInfo m_Header;
};

class ProductUpdateDeployStrategy final : public ProductUpdateStage {
  public:
    explicit ProductUpdateDeployStrategy(ProductUpdateManagerStrategy* manager);
    int32_t Process() override;
};

}  // namespace Quib
