// The product update's steps and the chain that orders them.
#include "quib/productupdate/product_update_steps.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/filesys/async_op.h"
#include "engine/filesys/directory_entry.h"
#include "engine/filesys/filesys_types.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/queries.h"
#include "pellnet/tagfield.h"
#include "quib/core/activity/activity_manager.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/util/safe_string.h"
#include "quib/productupdate/deployment.h"
#include "quib/productupdate/product_update_observer.h"

namespace Quib {

namespace fs = qv::core::filesys;

namespace {

// The installed version, written by the update that installed it.
constexpr auto& kVersionFile = ProductUpdateInfo::kVersionFileName;
// The name begins with "_PATCH_", which is reserved for the update's own files, so no downloaded
// file can claim it as its target. The deployment moves it to the name in kVersionFile.
constexpr char kVersionTemporary[] = "_PATCH_VERSION";

// The directory the update works in, and the system-info step that waits
// for its worker; both under one process-wide mutex.
std::mutex g_SystemInfoMutex;
// The directory the update works in: a folder of the installed product on
// the file system's "d:" drive.
constexpr char kUpdateDirectory[] = "d:/patch";
// The sizeof counts the terminating zero, so the path fits whole into the directory buffers of
// ProductUpdateInfo.
static_assert(sizeof kUpdateDirectory <= ProductUpdateInfo::kDirectorySize);
// The step that a worker may still write to, or null. The worker is given no pointer of its own,
// since it can outlive the step that started it; it looks here under g_SystemInfoMutex instead.
ProductUpdateGetSystemInfoStrategy* g_pSystemInfoStep = nullptr;

// The update runs during a login, below the front end, where the game's
// default heap is switched off: its steps and texts use the persistent one.
template <class Step, class... Args>
ProductUpdateStage* NewStep(Args... args) {
    // A step that could not be allocated comes back as null, which the factory returns in the same
    // way as the end of the chain.
    MemoryStrategy* heap = GetPersistentMemoryStrategy();
    auto* step = new (__FILE__, __LINE__, 0, heap) Step(args...);
    return step != nullptr ? AutoRelease(step) : nullptr;
}

}  // namespace

const char* GetProductUpdateDirectory() { return kUpdateDirectory; }

// Picks the step after `current` from its number. The numbers are identities and not positions:
// the chain runs 1, 0, 2, 3, 4, 5, 6, that is system info, clean-up, server info, download, apply,
// deploy, clean-up. System info comes first because the later steps take their directories from
// it.
ProductUpdateStage* ProductUpdateStageFactory(ProductUpdateManagerStrategy* manager, ProductUpdateStage* current) {
    if (current == nullptr) return NewStep<ProductUpdateGetSystemInfoStrategy>(manager);
    switch (current->GetNumber()) {
        // The clean-up class serves twice under different numbers, 0 here and 6 after the
        // deployment. With a shared number the switch could not tell them apart, and the chain
        // would start over from the server info.
        case 1: return NewStep<ProductUpdateCleanupStrategy>(manager, 0u, 0);
        case 0: return NewStep<ProductUpdateGetServerInfoStrategy>(manager);
        case 2: return NewStep<ProductUpdateDownloadStrategy>(manager);
        case 3: return NewStep<ProductUpdateApplyStrategy>(manager);
        case 4: return NewStep<ProductUpdateDeployStrategy>(manager);
        case 5: return NewStep<ProductUpdateCleanupStrategy>(manager, 6u, 2);
        // Number 6, the last clean-up, lands here and ends the chain.
        default: return nullptr;
    }
}

// ---- System info ----------------------------------------------------------

ProductUpdateGetSystemInfoStrategy::ProductUpdateGetSystemInfoStrategy(ProductUpdateManagerStrategy* manager)
    : ProductUpdateStage(manager, 1, 0, "ProductUpdateGetSystemInfoStrategy") {
    // The step registers itself before Process can start the worker, so the worker finds it unless
    // it has been destroyed in the meantime.
    std::lock_guard<std::mutex> lock(g_SystemInfoMutex);
    g_pSystemInfoStep = this;
}

// Waits for a worker that is busy inside the mutex, then withdraws the step. The comparison keeps
// a newer step registered if one has taken the place since.
ProductUpdateGetSystemInfoStrategy::~ProductUpdateGetSystemInfoStrategy() {
    std::lock_guard<std::mutex> lock(g_SystemInfoMutex);
    if (g_pSystemInfoStep == this) g_pSystemInfoStep = nullptr;
}

// The mutex is held for the whole body, so the step cannot finish its destructor between the null
// test and the last write.
int32_t ProductUpdateGetSystemInfoStrategy::ThreadMain(void*) {
    std::lock_guard<std::mutex> lock(g_SystemInfoMutex);
    // The step may be gone already; the worker then touches nothing.
    if (g_pSystemInfoStep != nullptr) {
        StringnCopyTerminated(g_pSystemInfoStep->m_strDirectory, kUpdateDirectory,
                              sizeof g_pSystemInfoStep->m_strDirectory);
        // Set after the directory is copied and under the same lock: whoever reads 2 finds the
        // text complete.
        g_pSystemInfoStep->m_iState = 2;
    }
    return 0;
}

// The states are 0 not started, 1 worker running, 2 directory ready and 3 thread not started. The
// first call starts the worker and later calls poll, so the caller is not held up by the thread's
// work.
int32_t ProductUpdateGetSystemInfoStrategy::Process() {
    int32_t state;
    {
        std::lock_guard<std::mutex> lock(g_SystemInfoMutex);
        state = m_iState;
        // Moved to 1 before the thread exists. Set after the start, it could overwrite the 2 of a
        // worker that had already finished, and the step would wait for good.
        if (state == 0) m_iState = 1;
    }
    if (state == 0) {
        Vy::Thread::ThreadParameters parameters;
        parameters.mnPriority = -128;
        parameters.mpName = "ProductUpdateInitThread";
        // The thread runs on its own; its handle is released at once.
        Vy::Thread::Thread thread;
        if (thread.Start(&ThreadMain, nullptr, &parameters) == 0) {
            // The lock is taken again just for this write; it is not held across Start, where the
            // new thread may already be asking for it.
            std::lock_guard<std::mutex> lock(g_SystemInfoMutex);
            m_iState = 3;
        }
        return kRunning;
    }
    if (state == 2) {
        // Content information and game data get the same folder, so both directory types lead to
        // one place. The text can be read without the lock, because state 2 means that the worker
        // has written it.
        m_pManager->GetInfo().SetDirectories(m_strDirectory, m_strDirectory);
        return kSuccess;
    }
    return state == 3 ? kFailure : kRunning;
}

// ---- Clean-up -------------------------------------------------------------

namespace {
// Purely diagnostic: without a log function it returns before touching the file system.
void DumpFiles(const char* caption, const char* directory) {
    ModuleLogFunction log = GetDebugManagerLog();
    if (log == nullptr) return;
    char line[512];
    const char dashes[] = "-------------------------------------------------------------------";
    log("ProductUpdateModule", "ProductUpdateInfo: directory listing");
    log("ProductUpdateModule", dashes);
    snprintf(line, sizeof line, "[%s] [%s]", caption, directory);
    log("ProductUpdateModule", line);
    log("ProductUpdateModule", dashes);
    fs::DirectoryEntry entry;
    for (bool more = entry.OpenDirectory(directory, "*"); more; more = entry.Next()) {
        const bool isDirectory = (entry.GetAttributes() & fs::DeviceDriver::FindData::kAttributeDirectory) != 0;
        snprintf(line, sizeof line, "%-4s  %9u  %s/%s", isDirectory ? "DIR" : "FILE",
                 static_cast<unsigned>(entry.GetSize()), directory, entry.GetName());
        log("ProductUpdateModule", line);
    }
    log("ProductUpdateModule", dashes);
}
}  // namespace

// The directories are listed when the step is made and again when it is destroyed, so the log
// shows them before and after the clean-up. They must be set by then, which the system-info step
// has done.
ProductUpdateCleanupStrategy::ProductUpdateCleanupStrategy(ProductUpdateManagerStrategy* manager, uint32_t number,
                                                           int32_t phase)
    : ProductUpdateStage(manager, number, phase, "ProductUpdateCleanupStrategy") {
    DumpFiles("GameData", m_pManager->GetInfo().GetDirectory(1));
    DumpFiles("ContentInfo", m_pManager->GetInfo().GetDirectory(0));
}

ProductUpdateCleanupStrategy::~ProductUpdateCleanupStrategy() {
    DumpFiles("GameData", m_pManager->GetInfo().GetDirectory(1));
    DumpFiles("ContentInfo", m_pManager->GetInfo().GetDirectory(0));
}

// The first call does the work and returns kRunning; the next one reports success. An incomplete
// recovery is logged but does not fail the step, so the update goes on.
int32_t ProductUpdateCleanupStrategy::Process() {
    if (m_iState != 0) return kSuccess;
    ProductUpdateInfo& info = m_pManager->GetInfo();
    // A deployment cut off (the process ended, a move failed) is undone or
    // finished first; its record goes only once that is done.
    if (!RecoverDeployment(info.GetDirectory(0), info.GetDirectory(1), false, m_DebugClient))
        m_DebugClient.Print(1, "ProductUpdateCleanupStrategy: What an earlier update left could not all be put right");
    // Comes after the recovery, because a deployment moves temporary files into place and one that
    // was cut off may still have such files to deal with.
    DeleteTemporaryFiles(info.GetDirectory(1), m_DebugClient);
    m_iState = 2;
    return kRunning;
}

// ---- Server info ----------------------------------------------------------

ProductUpdateGetServerInfoStrategy::ProductUpdateGetServerInfoStrategy(ProductUpdateManagerStrategy* manager)
    : ProductUpdateStage(manager, 2, 0, "ProductUpdateGetServerInfoStrategy") {}

// A positive id means that a reply is still due. It would arrive with this object as its context,
// so it is cancelled before the object goes.
ProductUpdateGetServerInfoStrategy::~ProductUpdateGetServerInfoStrategy() {
    if (m_iRequest > 0)
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iRequest);
}

// Sends one request and keeps its id for the destructor. A missing lobby and a refused request end
// alike, in state 4. The caller must set its own state before the call, or it would overwrite that
// 4 and wait for a reply that cannot come.
void ProductUpdateGetServerInfoStrategy::Request(const char* text) {
    LobbyApiRefT* lobby = GetLobbyHandle();
    m_iRequest = lobby != nullptr ? LobbyApiRequestCB(lobby, PELL_FOURCC('n', 'e', 'w', 's'), text, &Reply, this) : -1;
    if (m_iRequest <= 0) {
        m_pManager->SetFailureCause(PRODUCTUPDATE_CAUSE_NO_DESCRIPTION);
        m_iState = 4;
    }
}

// The states are 0 not asked, 1 regional file asked for, 2 general file asked for, 3 description
// taken and 4 failed. After the first call the progress comes from Reply, and this method just
// reads the state.
int32_t ProductUpdateGetServerInfoStrategy::Process() {
    if (m_iState == 0) {
        FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
        const char* region = facade != nullptr ? facade->GetCoreGameParameters()->m_Client.m_pProductUpdateRegion : "";
        // A missing facade, a null region and an empty one all lead straight to the general file.
        // For a region "eu" the regional request is "NAME=quib_patch_eu.cfg".
        if (region != nullptr && region[0] != '\0') {
            char text[64];
            snprintf(text, sizeof text, "NAME=quib_patch_%s.cfg", region);
            m_iState = 1;
            Request(text);
        } else {
            m_iState = 2;
            Request("NAME=quib_patch.cfg");
        }
    }
    // Tested after the request is sent, so a request that fails at once is reported in the same
    // call.
    if (m_iState == 3) return kSuccess;
    if (m_iState == 4) return kFailure;
    return kRunning;
}

void ProductUpdateGetServerInfoStrategy::Reply(LobbyApiRefT*, const LobbyMsgT* message, void* context) {
    auto* step = static_cast<ProductUpdateGetServerInfoStrategy*>(context);
    // The request is over, so its id is dropped before anything else. A second request below
    // stores a new id, which must not be cleared afterwards.
    step->m_iRequest = -1;
    QUIB_CHECK_AS(message->uKind == PELL_FOURCC('n', 'e', 'w', 's'), "false", "Tolmo command mismatch.");
    if (message->iCode == 0) {
        const char* text = message->pData != nullptr ? message->pData : "";
        // The length passed includes the terminating zero. A reply without data becomes an empty
        // description and goes through Parse like any other. The dictionary lives just until the
        // end of this block.
        DictionaryConcrete description(static_cast<uint32_t>(strlen(text)) + 1, text, GetPersistentMemoryStrategy());
        ProductUpdateInfo& info = step->m_pManager->GetInfo();
        if (info.Parse(&description)) {
            step->m_iState = 3;
            return;
        }
        step->m_DebugClient.Print(1, "ProductUpdateGetServerInfoStrategy: The description is refused whole: %s.",
                                  info.GetRefusal());
        step->m_pManager->SetFailureCause(PRODUCTUPDATE_CAUSE_BAD_DESCRIPTION);
        step->m_iState = 4;
        return;
    }
    // The server has no such file. In state 1 that was the regional one, so the general file is
    // asked for once; in state 2 there is nothing left to try.
    if (message->iCode == PELL_FOURCC('n', 'f', 'n', 'd')) {
        if (step->m_iState == 1) {
            step->m_iState = 2;
            step->Request("NAME=quib_patch.cfg");
        } else {
            step->m_DebugClient.Print(2, "ProductUpdateGetServerInfoStrategy: News file not found.");
            step->m_pManager->SetFailureCause(PRODUCTUPDATE_CAUSE_NO_DESCRIPTION);
            step->m_iState = 4;
        }
        return;
    }
    // Turns the code into four letters for the report, highest byte first: 0x6E666E64 gives
    // "nfnd". Bytes outside 32 to 122 become '?', so the text stays printable.
    char code[5];
    const uint32_t value = static_cast<uint32_t>(message->iCode);
    for (int i = 0; i < 4; ++i) {
        const unsigned c = (value >> (24 - 8 * i)) & 0xFFu;
        code[i] = c >= 32 && c <= 122 ? static_cast<char>(c) : '?';
    }
    code[4] = '\0';
    QUIB_FAIL("false", "Error code %s unexpected.", code);
    step->m_pManager->SetFailureCause(PRODUCTUPDATE_CAUSE_NO_DESCRIPTION);
    step->m_iState = 4;
}

// ---- Download -------------------------------------------------------------

namespace {
void BeginNetworkActivity() {
    if (NetworkActivityListener* listener = GetNetworkActivityListener()) listener->NetworkActivityBegin();
}
void EndNetworkActivity() {
    if (NetworkActivityListener* listener = GetNetworkActivityListener()) listener->NetworkActivityEnd();
}
}  // namespace

ProductUpdateDownloadStrategy::ProductUpdateDownloadStrategy(ProductUpdateManagerStrategy* manager)
    : ProductUpdateStage(manager, 3, 1, "ProductUpdateDownloadStrategy"),
      m_Streamer(GetWebOfferMemoryStrategy() != nullptr ? GetWebOfferMemoryStrategy() : manager->GetHeap(),
                 kStreamBufferSize, kCopyBufferSize) {
    // Paired with the end call in the destructor, so the listener is told of the end however the
    // step finishes, including when it is dropped halfway.
    BeginNetworkActivity();
}

ProductUpdateDownloadStrategy::~ProductUpdateDownloadStrategy() { EndNetworkActivity(); }

namespace {
// Whether an earlier file of the update already has `path` as one of its
// temporary files.
bool TemporaryNameTaken(ProductUpdateInfo& info, uint32_t index, const char* path) {
    // Looks at the files before `index` and not at the file itself, so a name is judged against
    // those already given out. Names not yet set are empty and match no path.
    for (uint32_t i = 0; i < index; ++i) {
        const ProductUpdateInfoFile& other = info.GetFile(i);
        if (strcmp(other.patchFile, path) == 0 || strcmp(other.unpackedFile, path) == 0) return true;
    }
    return false;
}
}  // namespace

// Builds a flat name in the game-data directory from prefix, kind and base name. If the third file
// (index 2) is called "a.bin" like an earlier one, its name ends in "DL_3_a.bin" instead of
// "DL_a.bin". Files must be named in order, since the search covers the earlier entries.
void TemporaryFileName(ProductUpdateInfo& info, uint32_t index, const char* kind, const char* name, char* path,
                       uint32_t size) {
    snprintf(path, size, "%s/%s%s%s", info.GetDirectory(1), kTemporaryFilePrefix, kind, name);
    // Two files of one name (two URLs ending alike, two targets of one base
    // name) each get a file of their own: the later one is numbered.
    if (TemporaryNameTaken(info, index, path))
        snprintf(path, size, "%s/%s%s%u_%s", info.GetDirectory(1), kTemporaryFilePrefix, kind, index + 1, name);
}

namespace {
// Whether `path` names a directory: an entry of its parent listed as one.
bool IsDirectory(const char* path) {
    // The parent is listed with the name as the pattern: "d:/patch" becomes "d:/" and "patch". A
    // path that ends in a separator has no name left and counts as no directory.
    char parent[ProductUpdateInfo::kDirectorySize];
    char name[ProductUpdateInfo::kDirectorySize];
    ProductUpdateInfo::GetPath(path, parent, sizeof parent);
    ProductUpdateInfo::GetFileName(path, name, sizeof name);
    if (name[0] == '\0') return false;
    fs::DirectoryEntry entry;
    for (bool more = entry.OpenDirectory(parent, name); more; more = entry.Next())
        if ((entry.GetAttributes() & fs::DeviceDriver::FindData::kAttributeDirectory) != 0) return true;
    return false;
}
}  // namespace

// A folder that exists already is a success. After creating one the listing is asked again, so
// true means that the folder was really seen and not just that the call reported success.
bool MakeUpdateDirectory(const char* directory, DebugClient& debug) {
    if (IsDirectory(directory)) return true;
    const bool made = fs::CreateDirectory(directory) && IsDirectory(directory);
    debug.Print(made ? 0 : 1, "ProductUpdateDownloadStrategy: %s the update's folder [%s]",
                made ? "Made" : "Could not make", directory);
    return made;
}

// Starts one attempt at the current file, for the first try and for retries alike. m_uFile counts
// from 1 and is 0 before the first file, so it must have been raised before this is called.
void ProductUpdateDownloadStrategy::StartFile() {
    ProductUpdateInfo& info = m_pManager->GetInfo();
    ProductUpdateInfoFile& file = info.GetFile(m_uFile - 1);
    // The name is made once. A retry finds it set and downloads to the same path again.
    if (file.patchFile[0] == '\0') {
        char name[ProductUpdateInfoFile::kPathSize];
        ProductUpdateInfo::GetFileName(file.url, name, sizeof name);
        TemporaryFileName(info, m_uFile - 1, "DL_", name, file.patchFile, sizeof file.patchFile);
    }
    // Counts the first try too, which is why kRetry compares against the retries plus one.
    ++m_iAttempts;
    m_Streamer.Start(file.url, file.patchFile);
    m_iState = kStarted;
    // The screen says which file is on its way before its first byte comes.
    if (ProductUpdateObserver* observer = m_pManager->GetObserver())
        observer->ProductUpdateProgress(1, m_uFile, info.GetFileCount(), 0);
}

// Moves at most one state per call. A file goes from kNextFile through kStarted and kStreaming
// back to kNextFile; a failed attempt goes through kRetry, which starts the file again or gives
// up. The stage's result is returned on the call after kComplete or kFailed is set.
int32_t ProductUpdateDownloadStrategy::Process() {
    ProductUpdateInfo& info = m_pManager->GetInfo();
    switch (m_iState) {
        case kNextFile:
            // The product as first installed has no update folder yet.
            if (m_uFile == 0 && (!MakeUpdateDirectory(info.GetDirectory(1), m_DebugClient) ||
                                 !MakeUpdateDirectory(info.GetDirectory(0), m_DebugClient))) {
                m_pManager->SetFailureCause(PRODUCTUPDATE_CAUSE_NO_FOLDER);
                m_iState = kFailed;
                return kRunning;
            }
            // m_uFile is the number of files begun so far, so it is also the index of the next
            // one. A description with no files completes here at once.
            if (m_uFile < info.GetFileCount()) {
                m_iAttempts = 0;
                ++m_uFile;
                StartFile();
            } else {
                m_iState = kComplete;
            }
            return kRunning;
        case kStarted: {
            const int32_t status = m_Streamer.GetStatus();
            // A small file may be done before this is first polled. It still passes through
            // kStreaming, because that is where the checksum is compared.
            if (status == DownloadStreamer::kTransferring || status == DownloadStreamer::kDone) m_iState = kStreaming;
            if (status == DownloadStreamer::kFailed) NoteFailure(m_Streamer.GetFailure());
            return kRunning;
        }
        case kStreaming: {
            const int32_t status = m_Streamer.GetStatus();
            if (status == DownloadStreamer::kTransferring) {
                if (ProductUpdateObserver* observer = m_pManager->GetObserver())
                    observer->ProductUpdateProgress(1, m_uFile, info.GetFileCount(), m_Streamer.GetProgress());
            } else if (status == DownloadStreamer::kDone) {
                const ProductUpdateInfoFile& file = info.GetFile(m_uFile - 1);
                const uint32_t received = m_Streamer.GetHash();
                // A configured checksum of 0 accepts whatever arrived.
                const bool match = file.downloadChecksum == 0 || file.downloadChecksum == received;
                m_DebugClient.Print(0,
                                    "ProductUpdateDownloadStrategy::CheckDownloadedData: Comparing CRC values [Config/Downloaded]=[%08X/%08X] [%s]",
                                    file.downloadChecksum, received, match ? "MATCH" : "NO MATCH");
                if (match) {
                    m_iState = kNextFile;
                } else {
                    LogTelemetryEvent(PELL_FOURCC('U', 'P', 'D', 'T'), PELL_FOURCC('F', 'A', 'I', 'L'), "Retry");
                    // Kept as the last failure and not yet given to the manager: a later attempt
                    // may still succeed.
                    m_iLastFailure = PRODUCTUPDATE_CAUSE_CHECKSUM;
                    m_iState = kRetry;
                }
            } else {
                NoteFailure(m_Streamer.GetFailure());
            }
            return kRunning;
        }
        case kRetry:
            // With RETRIES at 2, the attempts made are 1, 2 and 3 on successive visits: 1 < 3 and
            // 2 < 3 start another, 3 < 3 does not. One file is thus tried three times.
            if (m_iAttempts < info.GetRetries() + 1) {
                m_DebugClient.Print(1, "ProductUpdateDownloadStrategy: Retrying [%s], attempt %d of %d", 
                                    info.GetFile(m_uFile - 1).url, m_iAttempts + 1, info.GetRetries() + 1);
                StartFile();
            } else {
                // The cause reported is that of the last attempt, even if earlier ones failed for
                // other reasons.
                m_pManager->SetFailureCause(m_iLastFailure);
                m_iState = kFailed;
            }
            return kRunning;
        case kComplete: m_DebugClient.Print(0, "ProductUpdateDownloadStrategy: Stage Complete!"); return kSuccess;
        case kFailed: m_DebugClient.Print(0, "ProductUpdateDownloadStrategy: Stage Failure!"); return kFailure;
        default:
            QUIB_FAIL("false", "Unknown product update download strategy stage!");
            return kFailure;
    }
}

// Translates the streamer's failure into the cause kept for the player and asks for a retry. A
// failure without a case of its own counts as not served.
void ProductUpdateDownloadStrategy::NoteFailure(int32_t failure) {
    switch (failure) {
        case DownloadStreamer::kStalled: m_iLastFailure = PRODUCTUPDATE_CAUSE_STALLED; break;
        case DownloadStreamer::kTooSlow: m_iLastFailure = PRODUCTUPDATE_CAUSE_TOO_SLOW; break;
        case DownloadStreamer::kTooLong: m_iLastFailure = PRODUCTUPDATE_CAUSE_TOO_LONG; break;
        case DownloadStreamer::kFileFailed: m_iLastFailure = PRODUCTUPDATE_CAUSE_NOT_WRITTEN; break;
        default: m_iLastFailure = PRODUCTUPDATE_CAUSE_NOT_SERVED; break;
    }
    m_iState = kRetry;
}

// ---- Patch application ----------------------------------------------------

ProductUpdateApplyStrategy::ProductUpdateApplyStrategy(ProductUpdateManagerStrategy* manager)
    : ProductUpdateStage(manager, 4, 2, "ProductUpdateApplyStrategy") {}

// The worker uses this object, its files and its flag, so the object may not go before the thread
// has ended. Clearing m_bContinue first makes the worker's loops stop early and keeps the wait
// short.
ProductUpdateApplyStrategy::~ProductUpdateApplyStrategy() {
    m_bContinue = false;
    if (m_bThreadStarted && m_Thread.GetStatus() != Vy::Thread::Thread::kStatusEnded) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Waiting for helper thread to finish.");
    }
    if (m_bThreadStarted) m_Thread.WaitForExit();
}

// Runs on the game thread and learns of the worker's progress through m_iWorkerState alone. The
// patching itself happens in ThreadMain.
int32_t ProductUpdateApplyStrategy::Process() {
    switch (m_iWorkerState.load()) {
        case kNotStarted: {
            // Set before the thread starts, so that it cannot overwrite the result of a worker
            // that finishes very quickly.
            m_iWorkerState = kApplying;
            Vy::Thread::ThreadParameters parameters;
            parameters.mnPriority = 5;
            parameters.mpName = "ProductUpdateApplyThread";
            m_bThreadStarted = m_Thread.Start(&ThreadMain, this, &parameters) != 0;
            if (!m_bThreadStarted) m_iWorkerState = kFailed;
            return kRunning;
        }
        case kSucceeded:
            m_DebugClient.Print(1, "ProductUpdateApplyStrategy: Success - waiting for patch thread to complete.");
            // The worker publishes its result just before it returns, so this wait is short.
            // Clearing the flag afterwards keeps the destructor from waiting for the same thread
            // again.
            if (m_bThreadStarted) m_Thread.WaitForExit();
            m_bThreadStarted = false;
            m_DebugClient.Print(1, "ProductUpdateApplyStrategy: Success - patch thread done.");
            return kSuccess;
        case kFailed:
            m_DebugClient.Print(1, "ProductUpdateApplyStrategy: Failed - waiting for patch thread to complete.");
            if (m_bThreadStarted) m_Thread.WaitForExit();
            m_bThreadStarted = false;
            m_DebugClient.Print(1, "ProductUpdateApplyStrategy: Failed - patch thread done.");
            return kFailure;
        default: return kRunning;
    }
}

// Takes the files in order and goes on after one that fails, so the log names each patch that
// could not be applied. Only a cleared m_bContinue ends the loop early.
int32_t ProductUpdateApplyStrategy::ThreadMain(void* context) {
    auto* step = static_cast<ProductUpdateApplyStrategy*>(context);
    step->m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Worker thread started.");
    ProductUpdateInfo& info = step->m_pManager->GetInfo();
    bool allApplied = true;
    for (uint32_t i = 0; i < info.GetFileCount() && step->m_bContinue.load(); ++i) {
        ProductUpdateInfoFile& file = info.GetFile(i);
        if (file.fileFormat == ProductUpdateInfoFile::kRaw) {
            // A raw file needs no unpacking: the download itself is what the deployment moves into
            // place. Its target path is left as the entry has it.
            StringnCopyTerminated(file.unpackedFile, file.patchFile, sizeof file.unpackedFile);
            step->m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Worker thread passing over raw file [%u][%s]", i,
                                      file.patchFile);
        } else if (file.fileFormat == ProductUpdateInfoFile::kBinPatch) {
            step->m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Worker thread applying patch [%u][%s]", i,
                                      file.patchFile);
            if (!step->ApplyPatch(file)) {
                step->m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Worker thread could not apply patch [%u][%s]", i,
                                          file.patchFile);
                allApplied = false;
            }
        } else {
            QUIB_FAIL("false", "Unknown file format [%d]", file.fileFormat);
            allApplied = false;
        }
    }
    // A stop request may end the loop with files untouched and none failed, so it counts as a
    // failure here; otherwise a partial set would go on to deployment.
    allApplied = allApplied && step->m_bContinue.load();
    if (!allApplied) step->m_pManager->SetFailureCause(PRODUCTUPDATE_CAUSE_NOT_APPLIED);
    step->m_DebugClient.Print(0, allApplied ? "ProductUpdateApplyStrategy: Worker thread applied all patches successfully."
                                            : "ProductUpdateApplyStrategy: Worker thread failed to apply patches.");
    // The last write to the step. The cause must be stored before it, because the game thread may
    // act on the failure as soon as it sees this state.
    step->m_iWorkerState = allApplied ? kSucceeded : kFailed;
    return 0;
}

namespace {
// What the progress callback needs; it lives on ApplyPatch's stack while the patch commands run.
struct ProgressContext {
    ProductUpdateObserver* observer;
    uint32_t fileCount;
};
// Called on the patch thread. A position of 512 in a size of 2048 gives 25 percent; a size of 0 is
// passed over to avoid dividing by it. The file number is reported as 0 in this phase.
void ReportPatchProgress(void* context, uint64_t position, uint64_t size) {
    auto* progress = static_cast<ProgressContext*>(context);
    if (progress->observer != nullptr && size > 0)
        progress->observer->ProductUpdateProgress(2, 0, progress->fileCount, static_cast<uint32_t>(position * 100 / size));
}
}  // namespace

// Hashes a whole file and compares. An expected value of 0 means no check and succeeds without
// opening the file. A stop request makes the check fail, since the file is then not read to its
// end.
bool ProductUpdateApplyStrategy::VerifyChecksum(const char* path, uint32_t expected, const char* what) {
    if (expected == 0) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: %s: no checksum to compare.", what);
        return true;
    }
    ProductUpdateFile file(&m_bContinue);
    if (file.Open(path, fs::FOPEN_SEQUENTIAL) != 0) {
        m_DebugClient.Print(1, "ProductUpdateApplyStrategy: %s: Could not open patched file.", what);
        return false;
    }
    const uint64_t size = file.Size();
    // The running value starts at the basis, and the result for one chunk is the start for the
    // next. An empty file therefore matches only if the basis itself is expected.
    uint32_t hash = kPatchHashBasis;
    uint8_t chunk[8192];
    uint64_t done = 0;
    while (done < size && m_bContinue.load()) {
        // The smaller of the rest and the buffer: 20000 bytes are read as 8192, 8192 and 3616.
        const unsigned want = static_cast<unsigned>(size - done < sizeof chunk ? size - done : sizeof chunk);
        const uint64_t got = file.Read(chunk, want);
        // A read that brings nothing ends the pass: it would never finish.
        if (got == 0) break;
        hash = PatchHash(chunk, static_cast<uint32_t>(got), hash);
        done += got;
    }
    file.Close(!m_bContinue.load());
    m_DebugClient.Print(0, "ProductUpdateApplyStrategy: %s: ExpectedFromHeader/GotFromFile [%08X/%08X]", what, expected,
                        hash);
    // Both halves are needed: the first turns down a pass cut short by a failed read or a stop,
    // whatever hash it had reached.
    return done == size && hash == expected;
}

// Runs on the worker thread: reads the header, checks the source file, rebuilds the target under a
// temporary name and checks the result. The installed file is only read here. The three file
// members serve one patch after another, so each way out closes what has been opened by then.
bool ProductUpdateApplyStrategy::ApplyPatch(ProductUpdateInfoFile& file) {
    ProductUpdateInfo& info = m_pManager->GetInfo();
    const char* directory = info.GetDirectory(1);
    // Prepare.
    if (m_PatchFile.Open(file.patchFile, 0) != 0) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Could not open patch file [%s]", file.patchFile);
        return false;
    }
    uint8_t header[PatchFileInfo::kMaxHeaderSize];
    // Asks for the largest header there can be. A shorter patch file yields fewer bytes, and the
    // parser is told how many really came.
    const uint64_t got = m_PatchFile.Read(header, sizeof header);
    if (got == 0) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Could not read header data [%u bytes] from patch file [%s]",
                            static_cast<unsigned>(sizeof header), file.patchFile);
        m_PatchFile.Close(!m_bContinue.load());
        return false;
    }
    // The paths come from outside: each must stay below its directory.
    if (!m_Header.Parse(header, static_cast<uint32_t>(got)) || !IsContainedRelativePath(m_Header.sourcePath) ||
        !IsContainedRelativePath(m_Header.targetPath) || ProductUpdateInfo::IsUpdateOwnName(m_Header.targetPath)) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Could not interpret header data from patch file [%s]",
                            file.patchFile);
        m_PatchFile.Close(!m_bContinue.load());
        return false;
    }
    // The read above usually ran past the header into the commands, so the position is set back to
    // where they begin.
    m_PatchFile.Seek(m_Header.headerLength, fs::IFileStream::kSeekBegin);
    char name[PatchFileInfo::kPathSize];
    // Just the base name is used: a target "data/a.bin" is unpacked as a file ending in
    // "UP_a.bin", with no subfolder needed.
    ProductUpdateInfo::GetFileName(m_Header.targetPath, name, sizeof name);
    // The index is worked out from the address, so `file` must be an element of the info's own
    // array and not a copy.
    TemporaryFileName(info, static_cast<uint32_t>(&file - &info.GetFile(0)), "UP_", name, file.unpackedFile,
                      sizeof file.unpackedFile);
    // For a patch, the target path and checksum come from its header and replace what the entry
    // held. The deployment reads this path later.
    StringnCopyTerminated(file.targetFile, m_Header.targetPath, sizeof file.targetFile);
    file.unpackedChecksum = m_Header.targetHash;
    char sourcePath[ProductUpdateInfo::kDirectorySize + PatchFileInfo::kPathSize];
    snprintf(sourcePath, sizeof sourcePath, "%s/%s", directory, m_Header.sourcePath);
    // Done before the output is opened: a patch rebuilds its target from one exact source, and
    // another version of the file would yield a wrong result.
    if (!VerifyChecksum(sourcePath, m_Header.sourceHash, "VerifySourceChecksum")) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Source file checksum does not match checksum from patch file [%s]",
                            file.patchFile);
        m_PatchFile.Close(!m_bContinue.load());
        return false;
    }
    if (m_SourceFile.Open(sourcePath, 0) != 0) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Could not open source file [%s]", sourcePath);
        m_PatchFile.Close(!m_bContinue.load());
        return false;
    }
    // A file left by an earlier attempt is emptied, so no old bytes can remain behind a shorter
    // result; a missing one is created.
    const uint32_t targetFlags =
        fs::FOPEN_WRITE | (fs::Exists(file.unpackedFile) ? fs::FOPEN_TRUNCATE : fs::FOPEN_CREATE_NEW);
    if (m_TargetFile.Open(file.unpackedFile, targetFlags) != 0) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Could not open target file [%s]", file.unpackedFile);
        m_SourceFile.Close(!m_bContinue.load());
        m_PatchFile.Close(!m_bContinue.load());
        return false;
    }
    // Run the commands.
    m_DebugClient.Print(0, "ProductUpdateApplyStrategy::Patch: header length [%u] data length [%u]", m_Header.headerLength,
                        static_cast<unsigned>(m_PatchFile.Size() - m_Header.headerLength));
    ProgressContext progress{m_pManager->GetObserver(), info.GetFileCount()};
    const PatchResult result =
        ApplyPatchCommands(m_PatchFile, m_SourceFile, m_TargetFile, &m_bContinue, &ReportPatchProgress, &progress);
    if (result != PATCH_OK) m_DebugClient.Print(0, "ProductUpdateApplyStrategy::Patch: failed (%d)", result);
    // Read once, after the commands, so that the three files are closed in the same manner.
    const bool force = !m_bContinue.load();
    m_PatchFile.Close(force);
    m_SourceFile.Close(force);
    m_TargetFile.Close(force);
    // The target has been closed above and is opened afresh for the check, which thus reads what
    // the file system holds. On failure the temporary file stays where it is.
    return result == PATCH_OK && VerifyChecksum(file.unpackedFile, file.unpackedChecksum, "VerifyUnpackedChecksum");
}

// ---- Deployment -----------------------------------------------------------

ProductUpdateDeployStrategy::ProductUpdateDeployStrategy(ProductUpdateManagerStrategy* manager)
    : ProductUpdateStage(manager, 5, 2, "ProductUpdateDeployStrategy") {}

// Every file goes in, with the installed version beside them, or none does.
int32_t ProductUpdateDeployStrategy::Process() {
    // The work is done in one call, which ends in state 2 or 3; the next call turns that into the
    // result.
    if (m_iState == 2) return kSuccess;
    if (m_iState == 3) return kFailure;
    ProductUpdateInfo& info = m_pManager->GetInfo();
    // One place more than the most files an update can have, for the installed version.
    DeploymentFile files[ProductUpdateInfo::kMaxFiles + 1];
    uint32_t count = 0;
    for (uint32_t i = 0; i < info.GetFileCount(); ++i) {
        const ProductUpdateInfoFile& file = info.GetFile(i);
        files[count++] = DeploymentFile{info.GetDirectory(file.fileType), file.fileType, file.targetFile,
                                        file.unpackedFile};
    }
    // Room for the directory, the separator and the name with its terminating zero. It is declared
    // outside the block below because DeployFiles still needs the path after that block ends.
    char versionFile[ProductUpdateInfo::kDirectorySize + sizeof kVersionTemporary + 1];
    bool ok = true;
    // Without a version from the server no version file is written or deployed, and the files go
    // in alone.
    if (info.GetVersion()[0] != '\0') {
        snprintf(versionFile, sizeof versionFile, "%s/%s", info.GetDirectory(1), kVersionTemporary);
        // Written without a terminating zero, which ReadInstalledVersion adds when it reads the
        // text back.
        ok = fs::Save(versionFile, info.GetVersion(), strlen(info.GetVersion()));
        files[count++] = DeploymentFile{info.GetDirectory(1), 1, kVersionFile, versionFile};
    }
    // If the version could not be saved, the deployment is not begun and the product stays as it
    // was.
    ok = ok && DeployFiles(files, count, info.GetDirectory(0), info.GetDirectory(1), m_DebugClient);
    if (!ok) m_pManager->SetFailureCause(PRODUCTUPDATE_CAUSE_NOT_INSTALLED);
    m_iState = ok ? 2 : 3;
    return kRunning;
}

// Reads the text that the deploy step saved and blocks until the file operations are done. The
// result is true only for a non-empty text that was read whole; the early refusals leave the
// buffer empty.
bool ReadInstalledVersion(char* version, uint32_t size) {
    if (version == nullptr || size == 0) return false;
    version[0] = '\0';
    // A file system without the update's drive has no update installed.
    const fs::Manager* files = fs::Manager::PeekInstance();
    if (files == nullptr || files->FindDevice(kUpdateDirectory, 2) == nullptr) return false;
    char path[ProductUpdateInfo::kDirectorySize + sizeof kVersionFile + 1];
    snprintf(path, sizeof path, "%s/%s", kUpdateDirectory, kVersionFile);
    if (!fs::Exists(path)) return false;
    const uint64_t length = fs::GetSize(path);
    // The length must leave room for the terminating zero: a buffer of 64 takes at most 63
    // characters. A longer text is refused and not cut, since a shortened version could compare
    // wrongly.
    if (length == 0 || length >= size) return false;
    fs::AsyncOp op;
    op.Open(path, 0);
    fs::Handle* handle = op.WaitForCompletion() == fs::AsyncOp::OPSTATUS_COMPLETE ? op.GetResultHandle() : nullptr;
    if (handle == nullptr) return false;
    op.Read(handle, version, 0, length);
    // A read that completes with fewer bytes than the file holds counts as failed.
    const bool read = op.WaitForCompletion() == fs::AsyncOp::OPSTATUS_COMPLETE && op.GetResultSize() == length;
    // The handle is closed whether the read succeeded or not, and the wait lets the close finish
    // before `op` goes out of scope.
    op.Close(handle);
    op.WaitForCompletion();
    version[read ? length : 0] = '\0';
    // A zero byte inside the file makes the text shorter than the file, and such a file is not
    // accepted as a version.
    return read && strlen(version) == length;
}

}  // namespace Quib
