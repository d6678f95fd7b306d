// The ad manager's kit binding.
#include "admanager/admanager_concrete.h"

#include <cstring>

#include "admanager/admanager_debug.h"
#include "admanager/admanager_state.h"

namespace AdManager {

namespace {

// Starting in the error state means that ticks before a client exists see no change, so they print
// nothing and leave the manager's state alone.
int32_t s_iClientLastState = adkit::kStateError;

// Copies at most size - 1 characters and then terminates, so a 32-byte destination keeps the first
// 31 characters of a longer name. A null source gives an empty name. The size must not be 0,
// because size - 1 would wrap.
void CopyName(char* dest, size_t size, const char* source) {
    size_t n = 0;
    while (source != nullptr && n < size - 1 && source[n] != '\0') ++n;
    if (n > 0) memcpy(dest, source, n);
    dest[n] = '\0';
}

}  // namespace

void ResetAdClientLastState() { s_iClientLastState = adkit::kStateError; }

AdManagerConcrete& AdManagerConcrete::GetInstance() {
    static AdManagerConcrete instance;
    return instance;
}

AdManagerConcrete::AdManagerConcrete() = default;

// Shutdown runs here because the client hooks still resolve to this class; once the base
// destructor has begun they would be pure virtual.
AdManagerConcrete::~AdManagerConcrete() { Shutdown(); }

// The state is the index into the table, so the names must stay in the kit's numeric order and run
// up to and including kStateMax. Values outside that range give "UNKNOWN".
const char* AdManagerConcrete::KitStateName(int32_t state) {
    static const char* const kNames[] = {
        "ERROR", "INITIALIZING", "READY", "PAUSED", "SHUTDOWN", "NOT_CONNECTED", "LOCATE_SERVICE",
        "LOCATE_SERVICE_REQUEST", "OPEN_SESSION", "OPEN_SESSION_REQUEST", "CONNECTED", "ENTERZONE",
        "ENTERZONE_REQUEST", "EXITZONE", "EXITZONE_REQUEST", "MEDIA_REQUEST", "MEDIA_DOWNLOAD",
        "MEDIA_DOWNLOAD_COMPLETE", "MEDIA_CLEAR_BUFFER", "MEDIA_IDLE", "MEDIA_ERROR", "ROTATE_ASSET", "MAX"};
    return state >= 0 && state <= adkit::kStateMax ? kNames[state] : "UNKNOWN";
}

void AdManagerConcrete::FillClientInitRecord(const AdManagerInitInfo* p) {
    m_ClientRecord.pSKU = p->pSKU;
    m_ClientRecord.pSKUVersion = p->pSKUVersion;
    m_ClientRecord.pPublicKey = p->pPublicKey;
    const uint32_t flags = p->uConfigFlags;
    // The kit's layout leaves a gap: the lowest three flags keep their bits, fast network moves
    // from bit 3 to bit 5 and small network from bit 4 to bit 6. A value of 0x0A becomes 0x22, and
    // 0x1F becomes 0x67. Higher host bits are dropped.
    m_ClientRecord.uFlags = static_cast<uint16_t>((flags & 0x7u) | ((flags & bEnableFastNetwork) != 0 ? 1u << 5 : 0u) |
                                                  ((flags & bEnableSmallNetwork) != 0 ? 1u << 6 : 0u));
    m_ClientRecord.iLogLevelFile = p->eLogLevelFile;
    m_ClientRecord.iLogLevelConsole = p->eLogLevelConsole;
    m_ClientRecord.uImpressionFlushTime = p->uImpressionFlushTime;
    // The kit numbers its units differently from the host, so these are mappings and not casts.
    // Dot product and unknown angle values share 0 with "none".
    m_ClientRecord.iAngleUnits = p->eAngleUnits == ADELEMENTANGLE_RADIANS   ? 1
                                 : p->eAngleUnits == ADELEMENTANGLE_DEGREES ? 2
                                                                            : 0;
    // Here 0 means linear, and "none" or an unknown size value becomes 2.
    m_ClientRecord.iSizeUnits = p->eSizeUnits == ADELEMENTSIZE_LINEAR ? 0 : p->eSizeUnits == ADELEMENTSIZE_PIXELS ? 1 : 2;
    AdViewSettings settings;
    settings.iKitAngleUnits = m_ClientRecord.iAngleUnits;
    settings.iKitSizeUnits = m_ClientRecord.iSizeUnits;
    settings.uScreenWidth = p->uScreenWidth;
    settings.uScreenHeight = p->uScreenHeight;
    SetAdViewSettings(settings);
}

// On failure m_pClient is left null, which the tick, suspend, resume and shutdown hooks take as
// having no client.
bool AdManagerConcrete::ClientConnect(const char* name, const char* service) {
    adkit::GetState(m_pClient);
    if (m_pClient != nullptr) {
        AD_FAIL("m_pClient == NULL", "Attempting to connect when a client is already started.");
        adkit::Stop(m_pClient, 0, nullptr);
        m_pClient = nullptr;
    }
    CopyName(m_ClientRecord.strName, sizeof m_ClientRecord.strName, name);
    CopyName(m_ClientRecord.strService, sizeof m_ClientRecord.strService, service);
    m_pClient = adkit::Start(m_ClientRecord);
    // A client that starts but is already in the error state counts as a failed connection too.
    if (m_pClient != nullptr && adkit::GetState(m_pClient) != adkit::kStateError) return true;
    adkit::Stop(m_pClient, 0, nullptr);
    m_pClient = nullptr;
    return false;
}

bool AdManagerConcrete::ClientDisconnect(int32_t flag, void* object) {
    const int32_t result = adkit::Stop(m_pClient, flag, object);
    // The pointer is dropped whatever Stop returned, so a false result does not mean that the
    // client can still be used.
    m_pClient = nullptr;
    return result != 0;
}

void AdManagerConcrete::ClientEnterZone(const char* zone) { adkit::EnterZone(m_pClient, zone); }
void AdManagerConcrete::ClientExitZone(const char* zone) { adkit::ExitZone(m_pClient, zone); }

void AdManagerConcrete::ClientShutdown() {
    // Makes a repeated shutdown harmless, for instance one by the host followed by the one in the
    // destructor.
    if (m_pClient == nullptr) return;
    adkit::ExitZone(m_pClient, "");
    adkit::Stop(m_pClient, 1, nullptr);
    m_pClient = nullptr;
}

void AdManagerConcrete::ClientSuspend() {
    if (m_pClient != nullptr) adkit::Suspend(m_pClient);
}
void AdManagerConcrete::ClientResume() {
    if (m_pClient != nullptr) adkit::Resume(m_pClient);
}

void AdManagerConcrete::SetKitOption(uint32_t value) { adkit::SetOption(m_pClient, value); }
void AdManagerConcrete::SetKitSecondOption(uint32_t value) { adkit::SetSecondOption(m_pClient, value); }
uint32_t AdManagerConcrete::QueryKitOption() const { return adkit::QueryOption(m_pClient); }

// Having no client counts as the error state, so losing the client is noticed here as a transition
// like any other.
void AdManagerConcrete::AdClientTick() {
    int32_t state = adkit::kStateError;
    if (m_pClient != nullptr) {
        adkit::Tick(m_pClient, 0);
        state = adkit::GetState(m_pClient);
    }
    if (state == s_iClientLastState) return;
    AdPrint("AdManagerConcrete::AdClientTick: Massive State [%s] --> [%s]", KitStateName(s_iClientLastState),
            KitStateName(state));
    AdPrint("AdManagerConcrete::AdClientTick: Massive State [%02u] --> [%02u]", static_cast<unsigned>(s_iClientLastState),
            static_cast<unsigned>(state));
    // Reached only on a change of state: going from CONNECTED to ERROR resets the manager once,
    // and later ticks in ERROR return above.
    if (state == adkit::kStateError) SetState(0);
    s_iClientLastState = state;
}

}  // namespace AdManager
