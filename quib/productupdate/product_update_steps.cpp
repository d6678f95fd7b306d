// The product update's steps and the chain that orders them.
#include "quib/productupdate/product_update_steps.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/filesys/async_op.h"
#include "engine/filesys/directory_entry.h"
#include "engine/filesys/filesys_types.h"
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
#include "quib/productupdate/product_update_observer.h"

namespace Quib {

namespace fs = qv::core::filesys;

namespace {

constexpr char kTemporaryPrefix[] = "_PATCH_";
// The deployment's record in the game-data directory: one "<type> <target>"
// line per file it may move aside. It lives until a clean-up has put back or
// dropped every installed file a deployment left aside.
constexpr char kDeployRecord[] = "_PATCH_DEPLOY";
// Names "<destination>.replacedN" tried for an installed file moved aside.
constexpr unsigned kAsideNames = 100;

// The directory the update works in, and the system-info step that waits
// for its worker; both under one process-wide mutex.
std::mutex g_SystemInfoMutex;
// The directory the update works in: a folder of the installed product on
// the file system's "d:" drive.
constexpr char kUpdateDirectory[] = "d:/patch";
static_assert(sizeof kUpdateDirectory <= ProductUpdateInfo::kDirectorySize);
ProductUpdateGetSystemInfoStrategy* g_pSystemInfoStep = nullptr;

// The update runs during a login, below the front end, where the game's
// default heap is switched off: its steps and texts use the persistent one.
template <class Step, class... Args>
ProductUpdateStage* NewStep(Args... args) {
    MemoryStrategy* heap = GetPersistentMemoryStrategy();
    auto* step = new (__FILE__, __LINE__, 0, heap) Step(args...);
    return step != nullptr ? AutoRelease(step) : nullptr;
}

}  // namespace

const char* GetProductUpdateDirectory() { return kUpdateDirectory; }

ProductUpdateStage* ProductUpdateStageFactory(ProductUpdateManagerStrategy* manager, ProductUpdateStage* current) {
    if (current == nullptr) return NewStep<ProductUpdateGetSystemInfoStrategy>(manager);
    switch (current->GetNumber()) {
        case 1: return NewStep<ProductUpdateCleanupStrategy>(manager, 0u, 0);
        case 0: return NewStep<ProductUpdateGetServerInfoStrategy>(manager);
        case 2: return NewStep<ProductUpdateDownloadStrategy>(manager);
        case 3: return NewStep<ProductUpdateApplyStrategy>(manager);
        case 4: return NewStep<ProductUpdateDeployStrategy>(manager);
        case 5: return NewStep<ProductUpdateCleanupStrategy>(manager, 6u, 2);
        default: return nullptr;
    }
}

// ---- System info ----------------------------------------------------------

ProductUpdateGetSystemInfoStrategy::ProductUpdateGetSystemInfoStrategy(ProductUpdateManagerStrategy* manager)
    : ProductUpdateStage(manager, 1, 0, "ProductUpdateGetSystemInfoStrategy") {
    std::lock_guard<std::mutex> lock(g_SystemInfoMutex);
    g_pSystemInfoStep = this;
}

ProductUpdateGetSystemInfoStrategy::~ProductUpdateGetSystemInfoStrategy() {
    std::lock_guard<std::mutex> lock(g_SystemInfoMutex);
    if (g_pSystemInfoStep == this) g_pSystemInfoStep = nullptr;
}

int32_t ProductUpdateGetSystemInfoStrategy::ThreadMain(void*) {
    std::lock_guard<std::mutex> lock(g_SystemInfoMutex);
    // The step may be gone already; the worker then touches nothing.
    if (g_pSystemInfoStep != nullptr) {
        StringnCopyTerminated(g_pSystemInfoStep->m_strDirectory, kUpdateDirectory,
                              sizeof g_pSystemInfoStep->m_strDirectory);
        g_pSystemInfoStep->m_iState = 2;
    }
    return 0;
}

int32_t ProductUpdateGetSystemInfoStrategy::Process() {
    int32_t state;
    {
        std::lock_guard<std::mutex> lock(g_SystemInfoMutex);
        state = m_iState;
        if (state == 0) m_iState = 1;
    }
    if (state == 0) {
        Vy::Thread::ThreadParameters parameters;
        parameters.mnPriority = -128;
        parameters.mpName = "ProductUpdateInitThread";
        // The thread runs on its own; its handle is released at once.
        Vy::Thread::Thread thread;
        if (thread.Start(&ThreadMain, nullptr, &parameters) == 0) {
            std::lock_guard<std::mutex> lock(g_SystemInfoMutex);
            m_iState = 3;
        }
        return kRunning;
    }
    if (state == 2) {
        m_pManager->GetInfo().SetDirectories(m_strDirectory, m_strDirectory);
        return kSuccess;
    }
    return state == 3 ? kFailure : kRunning;
}

// ---- Clean-up -------------------------------------------------------------

namespace {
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

namespace {
// The record's text, read whole; false when it is missing or cannot be read.
bool ReadDeployRecord(const char* path, char* text, size_t size) {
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
}  // namespace

bool ProductUpdateCleanupStrategy::RecoverDeployment() {
    ProductUpdateInfo& info = m_pManager->GetInfo();
    char record[ProductUpdateInfo::kDirectorySize + sizeof kDeployRecord + 1];
    snprintf(record, sizeof record, "%s/%s", info.GetDirectory(1), kDeployRecord);
    if (!fs::Exists(record)) return true;
    static char text[ProductUpdateInfo::kMaxFiles * (ProductUpdateInfoFile::kPathSize + 16)];
    if (!ReadDeployRecord(record, text, sizeof text)) {
        m_DebugClient.Print(1, "ProductUpdateCleanupStrategy: Could not read the deployment record [%s]", record);
        return false;
    }
    bool recovered = true;
    for (char* line = text; *line != '\0';) {
        char* end = strchr(line, '\n');
        if (end != nullptr) *end = '\0';
        char* target = strchr(line, ' ');
        if (target == nullptr || !IsContainedRelativePath(target + 1)) {
            m_DebugClient.Print(1, "ProductUpdateCleanupStrategy: Skipping the unreadable record line [%s]", line);
        } else {
            char destination[ProductUpdateInfo::kDirectorySize + ProductUpdateInfoFile::kPathSize + 2];
            snprintf(destination, sizeof destination, "%s/%s", info.GetDirectory(atoi(line)), target + 1);
            recovered = RecoverDestination(destination) && recovered;
        }
        if (end == nullptr) break;
        line = end + 1;
    }
    return recovered;
}

// The installed file moved aside last is put back where the new file never
// arrived; where it did, the move is finished by dropping what was aside.
bool ProductUpdateCleanupStrategy::RecoverDestination(const char* destination) {
    char aside[ProductUpdateInfo::kDirectorySize + ProductUpdateInfoFile::kPathSize + 24];
    int latest = -1;
    for (unsigned n = 0; n < kAsideNames; ++n) {
        snprintf(aside, sizeof aside, "%s.replaced%u", destination, n);
        if (fs::Exists(aside)) latest = int(n);
    }
    if (latest < 0) return true;
    bool recovered = true;
    if (!fs::Exists(destination)) {
        snprintf(aside, sizeof aside, "%s.replaced%d", destination, latest);
        recovered = fs::Rename(aside, destination);
        m_DebugClient.Print(1, "ProductUpdateCleanupStrategy: %s the installed file [%s] back from [%s]",
                            recovered ? "Put" : "Could not put", destination, aside);
    }
    for (unsigned n = 0; recovered && n <= unsigned(latest); ++n) {
        snprintf(aside, sizeof aside, "%s.replaced%u", destination, n);
        if (!fs::Exists(aside)) continue;
        const bool deleted = fs::Delete(aside);
        m_DebugClient.Print(deleted ? 0 : 1, "ProductUpdateCleanupStrategy: %s the replaced file [%s]",
                            deleted ? "Deleted" : "Could not delete", aside);
        recovered = deleted && recovered;
    }
    return recovered;
}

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

int32_t ProductUpdateCleanupStrategy::Process() {
    if (m_iState != 0) return kSuccess;
    const char* directory = m_pManager->GetInfo().GetDirectory(1);
    // A deployment cut off (the process ended, a move failed) may have left
    // an installed file aside; its record goes only once none is left.
    const bool recovered = RecoverDeployment();
    char record[ProductUpdateInfo::kDirectorySize + sizeof kDeployRecord + 1];
    snprintf(record, sizeof record, "%s/%s", directory, kDeployRecord);
    char pattern[16];
    snprintf(pattern, sizeof pattern, "%s*", kTemporaryPrefix);
    // Names first, deletion after: the enumeration is not changed under it.
    constexpr uint32_t kMaxNames = 64;
    static char names[kMaxNames][ProductUpdateInfo::kDirectorySize];
    uint32_t count = 0;
    fs::DirectoryEntry entry;
    for (bool more = entry.OpenDirectory(directory, pattern); more && count < kMaxNames; more = entry.Next())
        snprintf(names[count++], sizeof names[0], "%s/%s", directory, entry.GetName());
    entry.CloseDirectory();
    for (uint32_t i = 0; i < count; ++i) {
        if (!recovered && strcmp(names[i], record) == 0) continue;
        m_DebugClient.Print(0, "ProductUpdateCleanupStrategy: Deleting file [%s]", names[i]);
        fs::Delete(names[i]);
    }
    m_iState = 2;
    return kRunning;
}

// ---- Server info ----------------------------------------------------------

ProductUpdateGetServerInfoStrategy::ProductUpdateGetServerInfoStrategy(ProductUpdateManagerStrategy* manager)
    : ProductUpdateStage(manager, 2, 0, "ProductUpdateGetServerInfoStrategy") {}

ProductUpdateGetServerInfoStrategy::~ProductUpdateGetServerInfoStrategy() {
    if (m_iRequest > 0)
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iRequest);
}

void ProductUpdateGetServerInfoStrategy::Request(const char* text) {
    LobbyApiRefT* lobby = GetLobbyHandle();
    m_iRequest = lobby != nullptr ? LobbyApiRequestCB(lobby, PELL_FOURCC('n', 'e', 'w', 's'), text, &Reply, this) : -1;
    if (m_iRequest <= 0) m_iState = 4;
}

int32_t ProductUpdateGetServerInfoStrategy::Process() {
    if (m_iState == 0) {
        FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
        const char* region = facade != nullptr ? facade->GetCoreGameParameters()->m_Client.m_pProductUpdateRegion : "";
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
    if (m_iState == 3) return kSuccess;
    if (m_iState == 4) return kFailure;
    return kRunning;
}

void ProductUpdateGetServerInfoStrategy::Reply(LobbyApiRefT*, const LobbyMsgT* message, void* context) {
    auto* step = static_cast<ProductUpdateGetServerInfoStrategy*>(context);
    step->m_iRequest = -1;
    QUIB_CHECK_AS(message->uKind == PELL_FOURCC('n', 'e', 'w', 's'), "false", "Tolmo command mismatch.");
    if (message->iCode == 0) {
        const char* text = message->pData != nullptr ? message->pData : "";
        DictionaryConcrete description(static_cast<uint32_t>(strlen(text)) + 1, text, GetPersistentMemoryStrategy());
        step->m_iState = step->m_pManager->GetInfo().Parse(&description) ? 3 : 4;
        return;
    }
    if (message->iCode == PELL_FOURCC('n', 'f', 'n', 'd')) {
        if (step->m_iState == 1) {
            step->m_iState = 2;
            step->Request("NAME=quib_patch.cfg");
        } else {
            step->m_DebugClient.Print(2, "ProductUpdateGetServerInfoStrategy: News file not found.");
            step->m_iState = 4;
        }
        return;
    }
    char code[5];
    const uint32_t value = static_cast<uint32_t>(message->iCode);
    for (int i = 0; i < 4; ++i) {
        const unsigned c = (value >> (24 - 8 * i)) & 0xFFu;
        code[i] = c >= 32 && c <= 122 ? static_cast<char>(c) : '?';
    }
    code[4] = '\0';
    QUIB_FAIL("false", "Error code %s unexpected.", code);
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
    BeginNetworkActivity();
}

ProductUpdateDownloadStrategy::~ProductUpdateDownloadStrategy() { EndNetworkActivity(); }

void ProductUpdateDownloadStrategy::StartFile() {
    ProductUpdateInfo& info = m_pManager->GetInfo();
    ProductUpdateInfoFile& file = info.GetFile(m_uFile - 1);
    if (file.patchFile[0] == '\0') {
        char name[ProductUpdateInfoFile::kPathSize];
        ProductUpdateInfo::GetFileName(file.url, name, sizeof name);
        snprintf(file.patchFile, sizeof file.patchFile, "%s/%s%s%s", info.GetDirectory(1), kTemporaryPrefix, "DL_", name);
    }
    ++m_iAttempts;
    m_Streamer.Start(file.url, file.patchFile);
    m_iState = kStarted;
}

int32_t ProductUpdateDownloadStrategy::Process() {
    ProductUpdateInfo& info = m_pManager->GetInfo();
    switch (m_iState) {
        case kNextFile:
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
            if (status == DownloadStreamer::kTransferring || status == DownloadStreamer::kDone) m_iState = kStreaming;
            if (status == DownloadStreamer::kFailed) m_iState = kRetry;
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
                const bool match = file.downloadChecksum == 0 || file.downloadChecksum == received;
                m_DebugClient.Print(0,
                                    "ProductUpdateDownloadStrategy::CheckDownloadedData: Comparing CRC values [Config/Downloaded]=[%08X/%08X] [%s]",
                                    file.downloadChecksum, received, match ? "MATCH" : "NO MATCH");
                if (match) {
                    m_iState = kNextFile;
                } else {
                    LogTelemetryEvent(PELL_FOURCC('U', 'P', 'D', 'T'), PELL_FOURCC('F', 'A', 'I', 'L'), "Retry");
                    m_iState = kRetry;
                }
            } else {
                m_iState = kRetry;
            }
            return kRunning;
        }
        case kRetry:
            if (m_iAttempts < info.GetRetries() + 1)
                StartFile();
            else
                m_iState = kFailed;
            return kRunning;
        case kComplete: m_DebugClient.Print(0, "ProductUpdateDownloadStrategy: Stage Complete!"); return kSuccess;
        case kFailed: m_DebugClient.Print(0, "ProductUpdateDownloadStrategy: Stage Failure!"); return kFailure;
        default:
            QUIB_FAIL("false", "Unknown product update download strategy stage!");
            return kFailure;
    }
}

// ---- Patch application ----------------------------------------------------

ProductUpdateApplyStrategy::ProductUpdateApplyStrategy(ProductUpdateManagerStrategy* manager)
    : ProductUpdateStage(manager, 4, 2, "ProductUpdateApplyStrategy") {}

ProductUpdateApplyStrategy::~ProductUpdateApplyStrategy() {
    m_bContinue = false;
    if (m_bThreadStarted && m_Thread.GetStatus() != Vy::Thread::Thread::kStatusEnded) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Waiting for helper thread to finish.");
    }
    if (m_bThreadStarted) m_Thread.WaitForExit();
}

int32_t ProductUpdateApplyStrategy::Process() {
    switch (m_iWorkerState.load()) {
        case kNotStarted: {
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

int32_t ProductUpdateApplyStrategy::ThreadMain(void* context) {
    auto* step = static_cast<ProductUpdateApplyStrategy*>(context);
    step->m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Worker thread started.");
    ProductUpdateInfo& info = step->m_pManager->GetInfo();
    bool allApplied = true;
    for (uint32_t i = 0; i < info.GetFileCount() && step->m_bContinue.load(); ++i) {
        ProductUpdateInfoFile& file = info.GetFile(i);
        if (file.fileFormat == ProductUpdateInfoFile::kRaw) {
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
    allApplied = allApplied && step->m_bContinue.load();
    step->m_DebugClient.Print(0, allApplied ? "ProductUpdateApplyStrategy: Worker thread applied all patches successfully."
                                            : "ProductUpdateApplyStrategy: Worker thread failed to apply patches.");
    step->m_iWorkerState = allApplied ? kSucceeded : kFailed;
    return 0;
}

namespace {
struct ProgressContext {
    ProductUpdateObserver* observer;
    uint32_t fileCount;
};
void ReportPatchProgress(void* context, uint64_t position, uint64_t size) {
    auto* progress = static_cast<ProgressContext*>(context);
    if (progress->observer != nullptr && size > 0)
        progress->observer->ProductUpdateProgress(2, 0, progress->fileCount, static_cast<uint32_t>(position * 100 / size));
}
}  // namespace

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
    uint32_t hash = kPatchHashBasis;
    uint8_t chunk[8192];
    uint64_t done = 0;
    while (done < size && m_bContinue.load()) {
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
    return done == size && hash == expected;
}

bool ProductUpdateApplyStrategy::ApplyPatch(ProductUpdateInfoFile& file) {
    ProductUpdateInfo& info = m_pManager->GetInfo();
    const char* directory = info.GetDirectory(1);
    // Prepare.
    if (m_PatchFile.Open(file.patchFile, 0) != 0) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Could not open patch file [%s]", file.patchFile);
        return false;
    }
    uint8_t header[PatchFileInfo::kMaxHeaderSize];
    const uint64_t got = m_PatchFile.Read(header, sizeof header);
    if (got == 0) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Could not read header data [%u bytes] from patch file [%s]",
                            static_cast<unsigned>(sizeof header), file.patchFile);
        m_PatchFile.Close(!m_bContinue.load());
        return false;
    }
    // The paths come from outside: each must stay below its directory.
    if (!m_Header.Parse(header, static_cast<uint32_t>(got)) || !IsContainedRelativePath(m_Header.sourcePath) ||
        !IsContainedRelativePath(m_Header.targetPath)) {
        m_DebugClient.Print(0, "ProductUpdateApplyStrategy: Could not interpret header data from patch file [%s]",
                            file.patchFile);
        m_PatchFile.Close(!m_bContinue.load());
        return false;
    }
    m_PatchFile.Seek(m_Header.headerLength, fs::IFileStream::kSeekBegin);
    char name[PatchFileInfo::kPathSize];
    ProductUpdateInfo::GetFileName(m_Header.targetPath, name, sizeof name);
    snprintf(file.unpackedFile, sizeof file.unpackedFile, "%s/%s%s%s", directory, kTemporaryPrefix, "UP_", name);
    StringnCopyTerminated(file.targetFile, m_Header.targetPath, sizeof file.targetFile);
    file.unpackedChecksum = m_Header.targetHash;
    char sourcePath[ProductUpdateInfo::kDirectorySize + PatchFileInfo::kPathSize];
    snprintf(sourcePath, sizeof sourcePath, "%s/%s", directory, m_Header.sourcePath);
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
    const bool force = !m_bContinue.load();
    m_PatchFile.Close(force);
    m_SourceFile.Close(force);
    m_TargetFile.Close(force);
    return result == PATCH_OK && VerifyChecksum(file.unpackedFile, file.unpackedChecksum, "VerifyUnpackedChecksum");
}

// ---- Deployment -----------------------------------------------------------

ProductUpdateDeployStrategy::ProductUpdateDeployStrategy(ProductUpdateManagerStrategy* manager)
    : ProductUpdateStage(manager, 5, 2, "ProductUpdateDeployStrategy") {}

// The record of what the deployment may move aside is saved before any move,
// so that a clean-up can undo a deployment cut off at any point.
bool ProductUpdateDeployStrategy::SaveRecord() {
    ProductUpdateInfo& info = m_pManager->GetInfo();
    static char text[ProductUpdateInfo::kMaxFiles * (ProductUpdateInfoFile::kPathSize + 16)];
    size_t length = 0;
    for (uint32_t i = 0; i < info.GetFileCount(); ++i) {
        const ProductUpdateInfoFile& file = info.GetFile(i);
        for (const char* c = file.targetFile; *c != '\0'; ++c) {
            if (static_cast<unsigned char>(*c) < 0x20) {
                m_DebugClient.Print(1, "ProductUpdateDeployStrategy: The target of file %u cannot be recorded", i + 1);
                return false;
            }
        }
        const int n = snprintf(text + length, sizeof text - length, "%d %s\n", int(file.fileType), file.targetFile);
        if (n < 0 || size_t(n) >= sizeof text - length) return false;
        length += size_t(n);
    }
    char record[ProductUpdateInfo::kDirectorySize + sizeof kDeployRecord + 1];
    snprintf(record, sizeof record, "%s/%s", info.GetDirectory(1), kDeployRecord);
    const bool saved = fs::Save(record, text, length);
    if (!saved) m_DebugClient.Print(1, "ProductUpdateDeployStrategy: Could not save the deployment record [%s]", record);
    return saved;
}

int32_t ProductUpdateDeployStrategy::Process() {
    if (m_iState == 2) return kSuccess;
    if (m_iState == 3) return kFailure;
    ProductUpdateInfo& info = m_pManager->GetInfo();
    bool ok = SaveRecord();
    for (uint32_t i = 0; i < info.GetFileCount() && ok; ++i) ok = Deploy(info.GetFile(i));
    m_iState = ok ? 2 : 3;
    return kRunning;
}

namespace {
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

// A name beside `destination` that no file holds: where the installed file
// waits while the new one moves into its place.
bool PickAsideName(const char* destination, char* aside, size_t size) {
    for (unsigned n = 0; n < kAsideNames; ++n) {
        const int length = snprintf(aside, size, "%s.replaced%u", destination, n);
        if (length < 0 || static_cast<size_t>(length) >= size) return false;
        if (!fs::Exists(aside)) return true;
    }
    return false;
}
}  // namespace

bool ProductUpdateDeployStrategy::Deploy(const ProductUpdateInfoFile& file) {
    const char* directory = m_pManager->GetInfo().GetDirectory(file.fileType);
    char relative[ProductUpdateInfoFile::kPathSize];
    ProductUpdateInfo::GetPath(file.targetFile, relative, sizeof relative);
    char destination[ProductUpdateInfo::kDirectorySize + ProductUpdateInfoFile::kPathSize + 2];
    snprintf(destination, sizeof destination, "%s%s%s", directory, "/", file.targetFile);
    bool ok = IsContainedRelativePath(file.targetFile);
    // Directories, from the type's directory down.
    m_DebugClient.Print(1, "ProductUpdateDeployStrategy: Creating dir [%s]\n", relative);
    char built[sizeof destination];
    StringnCopyTerminated(built, directory, sizeof built);
    const char* part = relative;
    for (const char* p = relative; ok && *p != '\0'; ++p) {
        if (*p != '/' && *p != '\\' && *p != ':') continue;
        if (p > part) {
            if (part[0] == '.') {
                m_DebugClient.Print(1, "ProductUpdateDeployStrategy: Relative paths not currently supported\n");
                ok = false;
                break;
            }
            const size_t length = strlen(built);
            snprintf(built + length, sizeof built - length, "/%.*s", static_cast<int>(p - part), part);
            m_DebugClient.Print(0, "ProductUpdateDeployStrategy: Creating Directory     [%s]", built);
            fs::CreateDirectory(built);
        }
        part = p + 1;
    }
    m_DebugClient.Print(0, "ProductUpdateDeployStrategy: %s creating directory [%s]", ok ? "SUCCESS" : "FAILURE", relative);
    // Move.
    if (ok && !fs::Exists(file.unpackedFile)) {
        m_DebugClient.Print(1, "ProductUpdateDeployStrategy: Move: [%s]-->[%s] failed, source file [%s] does not exist.",
                            file.unpackedFile, destination, file.unpackedFile);
        ok = false;
    }
    if (ok && !FlushToStorage(file.unpackedFile)) {
        m_DebugClient.Print(1, "ProductUpdateDeployStrategy: Could not flush [%s] to the disk", file.unpackedFile);
        ok = false;
    }
    // The installed file is moved aside under a name nothing else holds, the
    // new file takes its place, and only then is the aside deleted: a move
    // that fails puts the installed file back, so a failing disk never leaves
    // the game without it, and no other file beside the target is touched.
    char aside[sizeof destination + 16];
    bool movedAside = false;
    if (ok && fs::Exists(destination)) {
        ok = PickAsideName(destination, aside, sizeof aside) && fs::Rename(destination, aside);
        movedAside = ok;
        m_DebugClient.Print(1, "ProductUpdateDeployStrategy: Moving aside %s on file [%s]", ok ? "SUCCEEDED" : "FAILED",
                            destination);
    } else if (ok) {
        m_DebugClient.Print(0, "ProductUpdateDeployStrategy: File [%s] does not exist yet.", destination);
    }
    if (ok) {
        if (fs::Rename(file.unpackedFile, destination)) {
            m_DebugClient.Print(0, "ProductUpdateDeployStrategy: MoveFile [%s]-->[%s] Succeeded", file.unpackedFile,
                                destination);
            if (movedAside && !fs::Delete(aside))
                m_DebugClient.Print(1, "ProductUpdateDeployStrategy: Could not delete the replaced file [%s]", aside);
        } else {
            m_DebugClient.Print(1, "ProductUpdateDeployStrategy: Move: [%s]-->[%s] failed, could not move file.",
                                file.unpackedFile, destination);
            ok = false;
            if (movedAside && !fs::Rename(aside, destination))
                m_DebugClient.Print(1, "ProductUpdateDeployStrategy: Could not put back [%s], it is kept as [%s]",
                                    destination, aside);
        }
    }
    m_DebugClient.Print(1, ok ? "ProductUpdateDeployStrategy: Successful deploy [%s]-->[%s]"
                              : "ProductUpdateDeployStrategy: FAILURE deploying [%s]-->[%s]",
                        file.unpackedFile, destination);
    return ok;
}

}  // namespace Quib
