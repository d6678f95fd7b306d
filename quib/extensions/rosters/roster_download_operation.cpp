// The roster download; see roster_download_operation.h.
#include "quib/extensions/rosters/roster_download_operation.h"

#include "pellnet/pellnet_api.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/rosters/roster_strategy.h"
#include "quib/extensions/rosters/roster_telemetry.h"
#include "quib/extensions/rosters/rosters_manager.h"

namespace Quib {
namespace {

// Runs one roster download through the states start, loading and done. OperationProcess issues the
// resource load from the start state, and the resource observer calls move the state on: a stored
// roster or a failure ends it, while a refused store puts it back to start so that the next
// process call loads again. Both endings set the progress to 100 and the state to done before the
// callback runs, so the callback sees a finished download.
constexpr uint32_t kRost = PELL_FOURCC('R', 'O', 'S', 'T');
constexpr uint32_t kFail = PELL_FOURCC('F', 'A', 'I', 'L');

RosterStrategy* Strategy() {
    RostersGameFacade* game = RostersGameFacade::GetInstance();
    return game != nullptr ? game->GetRosterStrategy() : nullptr;
}

ResourceManager* GetResources() {
    if (!Facade::IsQuibAvailable() || !Facade::GetInstance()->IsResourceManagerAvailable()) return nullptr;
    return static_cast<ResourceManager*>(Facade::GetInstance()->GetResourceManager());
}

}  // namespace

RosterDownloadOperation::RosterDownloadOperation(const char* url, const char* version, MemoryStrategy* memory,
                                                 uint32_t* progress, RostersManagerCallback* callback, bool form)
    : m_pMemory(memory), m_pProgress(progress), m_pCallback(this, callback), m_bForm(form) {
    StringnCopyTerminated(m_strURL, url, sizeof m_strURL);
    StringnCopyTerminated(m_strVersion, version, sizeof m_strVersion);
}

bool RosterDownloadOperation::OperationProcess(Operation*) {
    if (m_iState == kStart) {
        // The counter goes up before each load, so a load starts with it at 0 and at 1. At 2 the
        // second store was refused too, and kFailed becomes the corrupt outcome in Fail.
        if (m_uAttempts > 1) {
            Fail(kFailed);
        } else {
            ++m_uAttempts;
            SetProgress(0);
            m_iState = kLoading;
            ResourceManager* resources = GetResources();
            // The load may answer at once; the state it leaves stands.
            Operation* request =
                resources != nullptr ? resources->LoadResource(m_strURL, 0, this, nullptr, m_pMemory) : nullptr;
            // Still loading means that no observer call came from inside LoadResource. The
            // returned operation is then kept for Stop to cancel; a null one would never answer,
            // so the download fails here.
            if (m_iState == kLoading) {
                m_pRequest = request;
                if (request == nullptr) Fail(kUndefined);
            }
        }
    }
    return m_iState != kDone;
}

void RosterDownloadOperation::Stop() {
    if (m_pRequest != nullptr) {
        // The local reference holds the operation through Cancel, because ResourceFailed clears
        // m_pRequest.
        RefPtr<Operation> request = m_pRequest;
        request->Cancel();
    } else if (m_iState != kDone) {
        Fail(kCancelled);
    }
}

void RosterDownloadOperation::ResourceProgress(void*, const char*, uint32_t total, uint32_t received) {
    // The product needs 64 bits, as received * 100 passes 32 bits from about 43 million bytes. 50
    // of 200 bytes give 25, and a total of 0 gives 0.
    uint32_t percent = total != 0 ? uint32_t(uint64_t(received) * 100 / total) : 0;
    SetProgress(percent > 100 ? 100 : percent);
}

void RosterDownloadOperation::ResourceAvailable(void*, const char*, Resource* resource) {
    uint32_t size = 0;
    void* data = resource->GetData(m_strURL, &size);
    RosterStrategy* strategy = Strategy();
    // The request is over. Left in place, it would make a later Stop cancel it instead of failing
    // the download.
    m_pRequest = nullptr;
    if (strategy != nullptr && strategy->StoreRoster(m_strURL, m_strVersion, data, size, m_bForm)) {
        char text[kRosterTelemetryTextSize];
        RosterTelemetryRight(m_strURL, text);
        RosterTelemetryLogSafe(text);
        LogTelemetryEvent(kRost, PELL_FOURCC('N', 'A', 'M', 'E'), text);
        RosterTelemetryRight(m_strVersion, text);
        LogTelemetryEvent(kRost, PELL_FOURCC('V', 'E', 'R', 'S'), text);
        SetProgress(100);
        m_iState = kDone;
        if (m_pCallback != nullptr) m_pCallback->Success();
        return;
    }
    // A missing strategy counts as a refused store too. The caller is not told; the next process
    // call loads again or gives up.
    LogTelemetryEvent(kRost, kFail, "Retry");
    m_iState = kStart;
}

void RosterDownloadOperation::ResourceFailed(void*, const char*, int32_t failure) {
    m_pRequest = nullptr;
    Fail(failure);
}

void RosterDownloadOperation::Fail(int32_t failure) {
    struct Outcome {
        int32_t code;
        const char* text;
    };
    // Codes without a case below keep this outcome.
    Outcome outcome{ROSTER_DOWNLOAD_UNKNOWN, "Err.Unknown"};
    switch (failure) {
        case kMissing: outcome = {ROSTER_DOWNLOAD_NOT_FOUND, "Err.NotFound"}; break;
        case kFailed: outcome = {ROSTER_DOWNLOAD_CORRUPT, "Err.Corrupt"}; break;
        case kTimeout: outcome = {ROSTER_DOWNLOAD_TIMEOUT, "Err.Timeout"}; break;
        case kCancelled: outcome = {ROSTER_DOWNLOAD_CANCELLED, "Err.Cancel"}; break;
        default: break;
    }
    LogTelemetryEvent(kRost, kFail, outcome.text);
    SetProgress(100);
    m_iState = kDone;
    if (m_pCallback != nullptr) m_pCallback->Failure(outcome.code);
}

}  // namespace Quib
