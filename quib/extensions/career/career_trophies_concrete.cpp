/*
 * Requests a player's trophies from the lobby, stores the records and swaps each record's image
 * name as its download proceeds. LoadTrophies creates a CareerTrophiesRequest, which sends the
 * command and later hands its outcome to TrophiesArrived or TrophiesFailed. TrophiesArrived fills
 * the records, starts the image downloads and then tells the caller, so success is reported
 * without waiting for the images. Each download ends in ImageDone, which updates the record before
 * it notifies the observer. m_pRequest and m_pRequestStrategy are set and cleared together,
 * because the second is a plain pointer that the first keeps valid.
 */
#include "quib/extensions/career/career_trophies_concrete.h"

#include <cstring>

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/operation/tolmo_operation.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/career/career_facade_concrete.h"
#include "quib/users/user_local.h"

namespace Quib {
namespace {
constexpr uint32_t kTrophyCommand = PELL_FOURCC('t', 'r', 'p', 'y');
constexpr int32_t kUnknownPersona = PELL_FOURCC('i', 'p', 'e', 'r');
constexpr size_t kImageLength = 35;

ResourceManager* Resources() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? static_cast<ResourceManager*>(facade->GetResourceManager()) : nullptr;
}

const CareerGameParameters* Parameters() {
    CareerFacadeConcrete* facade = CareerFacadeConcrete::PeekInstance();
    return facade != nullptr ? facade->GetCareerGameParameters() : nullptr;
}

// The name is put together in a separate buffer and then cut to 35 characters plus the terminator.
// A name of up to 31 characters keeps its whole ".swf"; one of 33 would make 37 characters and end
// in ".s".
void SetImage(LobbyTrophyT& trophy, const char* image, const char* suffix) {
    char text[sizeof trophy.strImage * 2];
    Snprintf(text, sizeof text, "%s%s", image != nullptr ? image : "", suffix);
    StringnCopyTerminated(trophy.strImage, text, kImageLength + 1);
}

}  // namespace

// Reports at most one outcome: the pointer to the loader is cleared before the loader is called,
// and later events find it null. Detach uses the same pointer to silence the request altogether.
class CareerTrophiesRequest final : public TolmoOperationAbstract {
  public:
    CareerTrophiesRequest(CareerTrophiesConcrete* trophies, const char* parameters) : m_pTrophies(trophies) {
        Send(kTrophyCommand, parameters, GetDefaultMemoryStrategy());
    }
    void Detach() { m_pTrophies = nullptr; }

    void OnError(int32_t) override { Failed(CAREER_FAILURE_ERROR); }
    void OnCancel() override { Failed(CAREER_FAILURE_ERROR); }
    bool OnReply(const LobbyMsgT* pMsg) override {
        if (m_pTrophies == nullptr) return false;
        // A reply of another kind is reported, but its code is still handled below.
        QUIB_CHECK_AS(pMsg->uKind == kTrophyCommand, "(pMsg->kind == 'trpy')",
                      "LoadUserOperation result Tolmo command mismatch.");
        if (pMsg->iCode == 0) {
            CareerTrophiesConcrete* trophies = m_pTrophies;
            m_pTrophies = nullptr;
            // A reply without data is read as an empty text, so the parser is not given a null
            // pointer.
            trophies->TrophiesArrived(pMsg->pData != nullptr ? pMsg->pData : "");
        } else if (pMsg->iCode == kUnknownPersona) {
            Failed(CAREER_FAILURE_NO_STATBOOK);
        } else {
            // The code is reported as four characters, highest byte first: 0x74696D65 comes out as
            // "time".
            const uint32_t code = uint32_t(pMsg->iCode);
            QUIB_FAIL("(0)", "LoadUserOperation result error code %c%c%c%c unexpected.", char(code >> 24),
                      char(code >> 16), char(code >> 8), char(code));
            Failed(CAREER_FAILURE_ERROR);
        }
        return false;
    }

  private:
    void Failed(int32_t code) {
        CareerTrophiesConcrete* trophies = m_pTrophies;
        m_pTrophies = nullptr;
        if (trophies != nullptr) trophies->TrophiesFailed(code);
    }
    CareerTrophiesConcrete* m_pTrophies;
};

CareerTrophiesConcrete::CareerTrophiesConcrete() : m_Observers(1, GetDefaultMemoryStrategy()) {}

CareerTrophiesConcrete::~CareerTrophiesConcrete() {
    // Nothing reaches a loader on its way out.
    if (m_pRequestStrategy != nullptr && m_pRequest != nullptr) m_pRequestStrategy->Detach();
    m_pCallback = nullptr;
    Cancel();
}

// Null is returned both when a request is already running and when the allocation fails, but only
// the first case also calls the callback. The persona is cut to 31 characters. When there is no
// login name to fall back on, an empty one is sent.
Operation* CareerTrophiesConcrete::LoadTrophies(const char* persona, CareerTrophiesCallback* callback) {
    if (m_pRequest != nullptr) {
        if (callback != nullptr) callback->CareerLoadFailure(CAREER_FAILURE_BUSY);
        return nullptr;
    }
    const char* name = persona != nullptr ? persona : "";
    if (name[0] == '\0') {
        UserLocal* local = GetUserLocal();
        const char* login = local != nullptr ? local->GetLoginName() : nullptr;
        name = login != nullptr ? login : "";
    }
    StringnCopyTerminated(m_strPersona, name, sizeof m_strPersona);
    m_pCallback = callback;
    char parameters[64] = "";
    TagFieldSetString(parameters, sizeof parameters, "PERS", m_strPersona);
    TagFieldSetNumber(parameters, sizeof parameters, "DEFAULTS", 1);
    auto* request = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) CareerTrophiesRequest(this, parameters);
    if (request == nullptr) {
        m_pCallback = nullptr;
        return nullptr;
    }
    AutoRelease(request);
    // A request that failed at once reports through the completion later.
    m_pRequest = request->GetOperation();
    m_pRequestStrategy = request;
    return m_pRequest;
}

void CareerTrophiesConcrete::TrophiesArrived(const char* reply) {
    const int32_t count = LobbyApiGetTrophyCount(reply);
    // The records are limited to the array: a reply with 70 trophies fills 64.
    const int32_t capacity = count < int32_t(kMaxTrophies) ? count : int32_t(kMaxTrophies);
    m_uNumTrophies = uint32_t(LobbyApiGetTrophies(reply, m_aTrophies, capacity));
    const CareerGameParameters* parameters = Parameters();
    ResourceManager* resources = Resources();
    for (uint32_t i = 0; i < m_uNumTrophies; ++i) {
        LobbyTrophyT& trophy = m_aTrophies[i];
        // An image the resource manager does not offer is not fetched, and the record keeps the
        // name from the reply.
        if (resources == nullptr || !resources->IsResourceAvailable(trophy.strImage)) continue;
        char image[sizeof trophy.strImage];
        // The name to fetch is copied out first because SetImage overwrites it in the record. The
        // loading image is set before the download starts, so it cannot replace a result that
        // comes back at once.
        StringnCopyTerminated(image, trophy.strImage, sizeof image);
        SetImage(trophy, parameters != nullptr ? parameters->m_strCareerParametersTrophyLoadingImage : "", "");
        // The trophy's index travels as the user data and tells the resource callbacks which
        // record to change.
        RefPtr<Operation> request = resources->LoadResource(image, 0, this, reinterpret_cast<void*>(uintptr_t(i)),
                                                            GetDefaultMemoryStrategy());
        // Beyond four the download runs on, but cannot be cancelled.
        for (PendingImage& pending : m_aPending) {
            if (pending.pRequest != nullptr || request == nullptr) continue;
            pending.iTrophy = int32_t(i);
            pending.pRequest = request;
            break;
        }
    }
    // The members are cleared before the callback runs, so the callback can start another load
    // without being told that one is busy.
    CareerTrophiesCallback* callback = m_pCallback;
    m_pCallback = nullptr;
    m_pRequest = nullptr;
    m_pRequestStrategy = nullptr;
    if (callback != nullptr) callback->CareerLoadSuccess(this);
}

// The records and their count from an earlier successful load are left untouched.
void CareerTrophiesConcrete::TrophiesFailed(int32_t code) {
    CareerTrophiesCallback* callback = m_pCallback;
    m_pCallback = nullptr;
    m_pRequest = nullptr;
    m_pRequestStrategy = nullptr;
    if (callback != nullptr) callback->CareerLoadFailure(code);
}

// Frees the remembered download, if there is one, and then changes the record. A free entry is
// known by its null request, not by iTrophy, since 0 is also a real index.
void CareerTrophiesConcrete::ImageDone(uint32_t trophy, const char* image, const char* suffix) {
    for (PendingImage& pending : m_aPending) {
        if (pending.pRequest == nullptr || pending.iTrophy != int32_t(trophy)) continue;
        pending.iTrophy = 0;
        pending.pRequest = nullptr;
        break;
    }
    // The index dates from when the download started, so it is checked against the current count.
    if (trophy >= m_uNumTrophies) return;
    SetImage(m_aTrophies[trophy], image, suffix);
    Observable::TraceEvent("CareerTrophiesObserver", "TrophyImageArrived");
    m_Observers.Notify([trophy](CareerTrophiesObserver* o) { o->TrophyImageArrived(trophy); });
}

void CareerTrophiesConcrete::ResourceAvailable(void* userData, const char* url, Resource*) {
    ImageDone(uint32_t(reinterpret_cast<uintptr_t>(userData)), url, ".swf");
}

// Without career parameters the image name becomes empty. The observer is notified just as for a
// success.
void CareerTrophiesConcrete::ResourceFailed(void* userData, const char*, int32_t) {
    const CareerGameParameters* parameters = Parameters();
    ImageDone(uint32_t(reinterpret_cast<uintptr_t>(userData)),
              parameters != nullptr ? parameters->m_strCareerParametersTrophyFailureImage : "", "");
}

// Counts only the remembered downloads, so the answer is at most 4 even when more are running.
uint32_t CareerTrophiesConcrete::GetPendingImageCount() const {
    uint32_t count = 0;
    for (const PendingImage& pending : m_aPending) count += pending.pRequest != nullptr ? 1 : 0;
    return count;
}

// Each member is emptied before its operation is cancelled, because a cancel can call back into
// this object. The local references keep the operations alive meanwhile. Records already received
// stay.
void CareerTrophiesConcrete::Cancel() {
    RefPtr<Operation> request = m_pRequest;
    m_pRequest = nullptr;
    m_pRequestStrategy = nullptr;
    if (request != nullptr) request->Cancel();
    for (PendingImage& pending : m_aPending) {
        RefPtr<Operation> image = pending.pRequest;
        pending.iTrophy = 0;
        pending.pRequest = nullptr;
        if (image != nullptr) image->Cancel();
    }
}

}  // namespace Quib
