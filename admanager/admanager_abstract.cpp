// The ad manager's public operations, its initialisation and its states.
#include "admanager/admanager_abstract.h"

#include <cstring>
#include <new>

#include "admanager/admanager_debug.h"
#include "admanager/admanager_memory.h"
#include "admanager/admanager_state.h"

namespace AdManager {

namespace {

// The state at the end of the last Tick that saw a change. Tick compares m_iState with it to
// notice changes made between ticks, and it outlives any one manager object.
int32_t s_iTickLastState = 0;
// Set after the first request for an unknown element, whatever its name, so later ones are
// reported with a lower first argument to AdReport.
bool s_bUnknownElementReported = false;

unsigned Low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Keeps at most size - 1 characters, so the copy is always terminated.
void CopyName(char* dest, size_t size, const char* source) {
    size_t n = 0;
    while (source != nullptr && n < size - 1 && source[n] != '\0') ++n;
    // A null source gives an empty string, which lets callers pass optional names straight
    // through.
    if (n > 0) memcpy(dest, source, n);
    dest[n] = '\0';
}

const char* AngleName(int32_t units) {
    static const char* const kNames[] = {"None", "Dot Product", "Radians", "Degrees"};
    // The range test guards the table index, because this also prints structures that failed
    // validation and may hold values outside 0 to 3.
    return units >= 0 && units <= 3 ? kNames[units] : "Unknown";
}

const char* SizeName(int32_t units) {
    static const char* const kNames[] = {"None", "Linear", "Pixels"};
    return units >= 0 && units <= 2 ? kNames[units] : "Unknown";
}

const char kDashes[] = "-----------------------------------------------------------------------------------";

}  // namespace

void ResetAdManagerProcessState() {
    // Without this a new manager would start from its predecessor's state. With 3 left over, a
    // manager that connects in its first Tick would fail the "last state below 2" test there, and
    // its waiting zone would not be entered.
    s_iTickLastState = 0;
    s_bUnknownElementReported = false;
    AdElementPool::ResetFollowedState();
}

AdManagerAbstract::AdManagerAbstract() { AdPrint("AdManagerAbstract: Constructor."); }

AdManagerAbstract::~AdManagerAbstract() {
    AdPrint("AdManagerAbstract: Destructor.");
    // The kit binding is gone by now; the derived destructor shut it down.
}

bool AdManagerAbstract::CheckInitialized() const {
    // Reports on each call as well as answering, so a public operation can simply return when this
    // is false.
    return AD_ASSERT(m_bInitialized, "AdManagerAbstract: AdManager not initialized, all operations are inoperative.");
}

AdElement* AdManagerAbstract::FindAdElement(const char* name) const {
    // The lock covers the search but not the use of the result: the pointer leads into a pool
    // slot, and the element there is destroyed by DestroyAdElement, ZoneLeave, Shutdown or a new
    // Initialize.
    Vy::Thread::ScopedLock lock(m_Mutex);
    return m_pElementPool != nullptr ? m_pElementPool->Find(name) : nullptr;
}

bool AdManagerAbstract::ValidateInitStruct(const AdManagerInitInfo* pInitInfo) {
    bool valid = true;
    // Records a failure and carries on, so one call names every bad parameter instead of stopping
    // at the first. The text is the condition as it appears in the report.
    auto check = [&valid](bool holds, const char* text) {
        if (holds) return;
        AdPrint("Error in init structure, parameter [%s]", text);
        AD_FAIL(text, "Error in init structure, parameter [%s]", text);
        valid = false;
    };
    check(pInitInfo != nullptr, "(pInitInfo != NULL)");
    // The checks below read through the pointer, so a null structure has to end here.
    if (pInitInfo == nullptr) return false;
    check(pInitInfo->pSKU != nullptr, "(pInitInfo->pSKU != NULL)");
    check(pInitInfo->pSKUVersion != nullptr, "(pInitInfo->pSKUVersion != NULL)");
    // There is no lower limit: 0 passes and gives a pool without entries.
    check(pInitInfo->uMaxElementsPerZone <= ADMANAGER_ELEMENTSPERZONE_MAX,
          "(pInitInfo->uMaxElementsPerZone <= ADMANAGER_ELEMENTSPERZONE_MAX)");
    check(pInitInfo->eAngleUnits != ADELEMENTANGLE_NONE, "(pInitInfo->eAngleUnits != AdManager::ADELEMENTANGLE_NONE)");
    check(pInitInfo->eSizeUnits != ADELEMENTSIZE_NONE, "(pInitInfo->eSizeUnits != AdManager::ADELEMENTSIZE_NONE)");
    check(pInitInfo->pZoneMap != nullptr, "(pInitInfo->pZoneMap != NULL)");
    check(pInitInfo->uScreenHeight > 0, "(pInitInfo->uScreenHeight > 0)");
    check(pInitInfo->uScreenWidth > 0, "(pInitInfo->uScreenWidth > 0)");
    return valid;
}

void AdManagerAbstract::InitStructPrint(const AdManagerInitInfo* p) {
    AdPrint("%s", kDashes);
    // Shows the flag as Initialize has just set it, so the printout also tells whether the
    // structure passed. As rejected structures are printed too, each pointer is tested before it
    // is read.
    AdPrint("AdManagerAbstract::InitStructPrint: (%s)", m_bInitialized ? "initialized" : "not initialized");
    if (p == nullptr) {
        AdPrint("<invalid init structure pointer>");
        AdPrint("%s", kDashes);
        return;
    }
    AdPrint("\t                          pSKU : [%s]", p->pSKU != nullptr ? p->pSKU : "");
    AdPrint("\t                   pSKUVersion : [%s]", p->pSKUVersion != nullptr ? p->pSKUVersion : "");
    uint32_t key = 0;
    if (p->pPublicKey != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(p->pPublicKey);
        // Byte 0 goes into the low end, and the line below prints from the high end, so key bytes
        // 01 02 03 04 appear as 04030201. The cast on byte 3 matters: a value of 0x80 or more
        // shifted by 24 does not fit a signed int.
        key = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }
    AdPrint("\t                    pPublicKey : [%02X%02X%02X%02X...]", key >> 24, (key >> 16) & 0xFF,
            (key >> 8) & 0xFF, key & 0xFF);
    AdPrint("\t                  Config Flags : ");
    auto flag = [p](uint32_t bit) { return (p->uConfigFlags & bit) != 0 ? "true " : "false"; };
    AdPrint("\t         bFlushMediaBuffer     : [%s]", flag(bFlushMediaBuffer));
    AdPrint("\t   bDownloadMediaImmediate     : [%s]", flag(bDownloadMediaImmediate));
    AdPrint("\t           bCreateDebugCSV     : [%s]", flag(bCreateDebugCSV));
    AdPrint("\t        bEnableFastNetwork     : [%s]", flag(bEnableFastNetwork));
    AdPrint("\t       bEnableSmallNetwork     : [%s]", flag(bEnableSmallNetwork));
    AdPrint("\t                 eLogLevelFile : [%d]", p->eLogLevelFile);
    AdPrint("\t              eLogLevelConsole : [%d]", p->eLogLevelConsole);
    AdPrint("\t          uImpressionFlushTime : [%u]", p->uImpressionFlushTime);
    AdPrint("\t           uMaxElementsPerZone : [%u]", p->uMaxElementsPerZone);
    AdPrint("\t                   eAngleUnits : [%s]", AngleName(p->eAngleUnits));
    AdPrint("\t                    eSizeUnits : [%s]", SizeName(p->eSizeUnits));
    AdPrint("\t            AdManager Callback : [%u]", Low32(p->pAdManagerCallback));
    AdPrint("\t                 uScreenHeight : [%u]", p->uScreenHeight);
    AdPrint("\t                  uScreenWidth : [%u]", p->uScreenWidth);
    AdPrint("%s", kDashes);
    if (p->pZoneMap == nullptr) {
        AdPrint("\t                       ZoneMap : <NULL>");
    } else {
        AdPrint("\t                       ZoneMap :");
        for (const char* line = p->pZoneMap; *line != '\0';) {
            while (*line == '\r' || *line == '\n') ++line;
            if (*line == '\0') break;
            // Takes the length up to the next CR or LF, or to the terminator on the last line,
            // which is what ends the loop.
            size_t length = strcspn(line, "\r\n");
            char text[256];
            CopyName(text, sizeof text, line);
            // CopyName knows nothing of line ends and may have copied part of the next line, so
            // the text is cut here: for a line of 10 characters, text[10] becomes the terminator.
            // A line of 300 is already cut at 255 characters, and the index would be out of range.
            if (length < sizeof text) text[length] = '\0';
            AdPrint("\t\t%s", text);
            // Advances by the full length and not by what was printed, so the rest of a long line
            // does not show up as a line of its own.
            line += length;
        }
    }
    AdPrint("%s", kDashes);
}

void AdManagerAbstract::Initialize(const AdManagerInitInfo* pInitInfo) {
    Vy::Thread::ScopedLock lock(m_Mutex);
    // Only reports; a second call goes on and sets the manager up again from the new structure.
    AD_ASSERT_AS(!m_bInitialized, "!m_bInitialized",
                 "AdManagerAbstract::Initialize called after module already initialized!");
    if (pInitInfo == nullptr) {
        AD_FAIL("pInitInfo != NULL", "AdManagerAbstract::Initialize called with NULL initialize structure.  AdManager "
                                     "will not be available for use.");
        m_bInitialized = false;
        // SetState informs the callback stored by an earlier successful Initialize, if there was
        // one. The callback of a rejected structure is not stored and hears nothing.
        SetState(0);
        return;
    }
    // Installed before validation, so that the messages about a bad structure come after the
    // host's interface is in place.
    if (pInitInfo->pDebugInterface != nullptr) SetDebugInterface(pInitInfo->pDebugInterface);
    m_bInitialized = ValidateInitStruct(pInitInfo);
    InitStructPrint(pInitInfo);
    if (!m_bInitialized) {
        AD_FAIL("m_bInitialized", "AdManagerAbstract::Initialize called with invalid startup parameters.  AdManager "
                                  "will not be available for use.");
        SetState(0);
        return;
    }
    AdPrint("AdManagerAbstract::Initialize OK - populating Massive init structure for later use (when connect is "
            "called)");

    AdManagerMemoryManagerConcrete& memory = AdManagerMemoryManagerConcrete::GetInstance();
    memory.Initialize(&pInitInfo->MemoryStrategy);
    DestroyElementPool();
    // The pool object itself comes from AdMalloc, which is why DestroyElementPool releases it by
    // hand. If the allocation fails, m_pElementPool stays null and initialisation still completes;
    // the other methods test for that.
    if (void* block = memory.AdMalloc(sizeof(AdElementPool), __FILE__, __LINE__))
        m_pElementPool = new (block) AdElementPool(pInitInfo->uMaxElementsPerZone);
    m_ZoneMap.ParseZoneMapString(pInitInfo->pZoneMap);

    // A null service is reported but does not stop initialisation; CopyName turns it into an empty
    // string.
    AD_ASSERT(pInitInfo->pService != NULL, "%s", kNullObjectMessage);
    CopyName(m_strService, sizeof m_strService, pInitInfo->pService);

    memory.ApplyToKit();
    FillClientInitRecord(pInitInfo);

    // Stored just before the state change, so the new callback is told of the move to state 1.
    m_pCallback = pInitInfo->pAdManagerCallback;
    m_uScreenHeight = pInitInfo->uScreenHeight;
    m_uScreenWidth = pInitInfo->uScreenWidth;
    // Comes last because it calls out to the host, which then finds the pool, the zone map and the
    // screen size already set.
    SetState(1);
}

void AdManagerAbstract::Connect(const char* name) {
    Vy::Thread::ScopedLock lock(m_Mutex);
    if (!CheckInitialized()) return;
    // Copies the name and leaves a request; the connection itself is made in Tick. A second call
    // before that replaces the name.
    CopyName(m_strConnectName, sizeof m_strConnectName, name);
    m_bConnectRequested = true;
}

void AdManagerAbstract::Tick() {
    Vy::Thread::ScopedLock lock(m_Mutex);
    // A failed attempt leaves the request set, so each later Tick tries again until one succeeds
    // or Disconnect withdraws it. At state 2 or 3 a request has no effect.
    if (m_iState <= 1 && m_bConnectRequested) {
        if (ClientConnect(m_strConnectName, m_strService)) {
            AdPrint("AdManagerAbstract::Connected [name=%s][service=%s]", m_strConnectName, m_strService);
            SetState(2);
            m_bConnectRequested = false;
        } else {
            AdPrint("AdManagerAbstract::Failed to connect [name=%s][service=%s]", m_strConnectName, m_strService);
        }
    }
    if (m_iState != s_iTickLastState) {
        AdPrint("AdManagerAbstract::Tick() - State has changed [%u] --> [%u]", static_cast<unsigned>(s_iTickLastState),
                static_cast<unsigned>(m_iState));
        // Enters a zone chosen while offline. Say ZoneEnter ran at state 1: this Tick connects and
        // sets 2, finds the last state 1 and a current zone, enters it and sets 3. Without a
        // current zone the state stays 2, and a later ZoneEnter makes the step to 3 itself.
        if (s_iTickLastState < 2 && m_iState >= 2 && m_ZoneMap.GetCurrentZoneName() != nullptr) {
            ClientEnterZone(m_ZoneMap.GetCurrentZoneName());
            SetState(3);
        }
        // Taken after the possible step to 3, so the next Tick does not see that step as another
        // change.
        s_iTickLastState = m_iState;
    }
    // Runs after the state has settled, so elements waiting for a zone are connected in the same
    // Tick that enters it. While the state is unchanged the call returns at once.
    if (m_pElementPool != nullptr) m_pElementPool->FollowState(m_iState);
    AdClientTick();
}

void AdManagerAbstract::SetState(int32_t newState) {
    AdPrint("AdManagerAbstract::SetState: [%02u] --> [%02u]", static_cast<unsigned>(m_iState),
            static_cast<unsigned>(newState));
    // Setting the present state again is logged above but does not reach the callback.
    if (newState == m_iState) return;
    const int32_t oldState = m_iState;
    // The callback is called twice around the assignment: m_iState is still the old state during
    // StateChanging and already the new one during StateChanged. Both run with m_Mutex held, since
    // each caller of SetState holds it.
    if (m_pCallback != nullptr) m_pCallback->StateChanging(oldState, newState);
    m_iState = newState;
    if (m_pCallback != nullptr) m_pCallback->StateChanged(oldState, newState);
}

void AdManagerAbstract::CreateAdElement(const char* name, AdElementObserver* observer, uint32_t context) {
    Vy::Thread::ScopedLock lock(m_Mutex);
    if (!CheckInitialized()) return;
    if (!AD_ASSERT_AS(name != nullptr, "pElementName != NULL",
                      "AdManagerAbstract: Attempt to create an AdElement with a <null> element name."))
        return;
    // Relies on the null test above, as it reads the first character.
    if (!AD_ASSERT_AS(name[0] != '\0', "pElementName[0] != 0",
                      "AdManagerAbstract: Attempt to create an AdElement with an empty [\"\"] name."))
        return;
    // A null zone means the current one, so ZoneEnter has to name a zone before its elements can
    // be created. Being online is not required.
    if (m_ZoneMap.DoesElementExist(name, nullptr)) {
        AdPrint("AdManagerAbstract: Creating Ad Element [%s], callback [0x%08X] context [0x%08X]", name, Low32(observer),
                context);
        // The pool connects the element at once when m_iState is 2 or 3; otherwise it waits for
        // FollowState. A full pool is reported there, and as nothing is returned here, the caller
        // gets the element through FindAdElement.
        if (m_pElementPool != nullptr) m_pElementPool->Create(name, observer, context, m_iState);
        return;
    }
    const char* zone = m_ZoneMap.GetCurrentZoneName();
    const char* format = "AdManagerAbstract: Requested element [%s] does not exist in the current zone [%s] listed in "
                         "the zone map provided to the initialize struct";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    AdReport(s_bUnknownElementReported ? 0 : 1, "bElementExists", __FILE__, __LINE__, format, name,
             zone != nullptr ? zone : "<null>");
#pragma GCC diagnostic pop
    s_bUnknownElementReported = true;
}

void AdManagerAbstract::DestroyAdElement(const char* name) {
    Vy::Thread::ScopedLock lock(m_Mutex);
    if (!CheckInitialized() || m_pElementPool == nullptr) return;
    if (name == nullptr) {
        AdPrint("AdManagerAbstract: Destroying All Ad Elements.");
        m_pElementPool->Free(nullptr);
        return;
    }
    // An unknown name is ignored without a message. When several elements share the name, one call
    // destroys the first of them.
    if (AdElement* element = m_pElementPool->Find(name)) {
        AdPrint("AdManagerAbstract: Destroying Ad Element [%s]", name);
        m_pElementPool->Free(element);
    }
}

void AdManagerAbstract::Suspend() {
    Vy::Thread::ScopedLock lock(m_Mutex);
    // The flag is not a counter: repeated calls reach the client once, and a single Resume ends
    // the suspension however often Suspend was called.
    if (m_bSuspended) return;
    AdPrint("AdManagerAbstract::Suspend");
    ClientSuspend();
    m_bSuspended = true;
}

void AdManagerAbstract::Resume() {
    Vy::Thread::ScopedLock lock(m_Mutex);
    // Without an earlier Suspend nothing is passed on, so the client sees suspend and resume
    // strictly in turn.
    if (!m_bSuspended) return;
    AdPrint("AdManagerAbstract::Resume");
    ClientResume();
    m_bSuspended = false;
}

const char* AdManagerAbstract::GetCurrentZone() {
    Vy::Thread::ScopedLock lock(m_Mutex);
    // Two different answers for "no zone": an empty string before initialisation, and null when no
    // zone is current. Otherwise the pointer leads into the zone map's block and lasts until the
    // map is replaced or cleared.
    if (!CheckInitialized()) return "";
    return m_ZoneMap.GetCurrentZoneName();
}

void AdManagerAbstract::ZoneEnter(const char* zone) {
    Vy::Thread::ScopedLock lock(m_Mutex);
    if (!CheckInitialized()) return;
    // An unknown name also drops the previous current zone, which is what the next test detects.
    // When a zone is current after this call, the argument is known not to be null, so the
    // branches below can print it.
    m_ZoneMap.SetCurrentZone(zone);
    if (m_ZoneMap.GetCurrentZoneName() == nullptr) {
        AdPrint("AdManagerAbstract::ZoneEnter - requested entry of unknown zone [%s]", zone != nullptr ? zone : "<null>");
    } else if (m_iState < 2) {
        AdPrint("AdManagerAbstract::ZoneEnter [%s] - waiting for the client to go online", zone);
    } else {
        AdPrint("AdManagerAbstract::ZoneEnter [%s]", zone);
        ClientEnterZone(zone);
        SetState(3);
    }
}

void AdManagerAbstract::ZoneLeave(const char* zone) {
    Vy::Thread::ScopedLock lock(m_Mutex);
    if (!CheckInitialized()) return;
    const char* current = m_ZoneMap.GetCurrentZoneName();
    // Without a current zone there is nothing to leave, even when the caller names one.
    if (current == nullptr) return;
    const char* leaving = zone;
    if (zone == nullptr) {
        AdPrint("AdManagerAbstract::ZoneLeave: Leaving current zone [%s]", current);
        leaving = current;
    } else if (m_ZoneMap.DoesZoneExist(zone)) {
        AdPrint("AdManagerAbstract::ZoneLeave [%s]", zone);
    } else {
        AD_FAIL("bZoneExists", "AdManagerAbstract::ZoneLeave Could not find zone [%s]", zone);
        return;
    }
    // Elements go before the client leaves the zone, so their subscribers are unregistered by
    // then. Every element in use is destroyed, and the host has to create them again after the
    // next ZoneEnter.
    if (m_pElementPool != nullptr) m_pElementPool->Free(nullptr);
    ClientExitZone(leaving);
    // Steps down from 3 to 2, still connected but in no zone. A lower state is left alone, as
    // raising it to 2 would claim a connection that does not exist.
    if (m_iState > 2) SetState(2);
}

bool AdManagerAbstract::Disconnect(int32_t flag, void* object) {
    Vy::Thread::ScopedLock lock(m_Mutex);
    // Withdraws a pending request, otherwise the next Tick would connect again.
    m_bConnectRequested = false;
    SetState(1);
    // Done here rather than left to the next Tick, so that after a followed state of 3 the
    // elements have dropped their subscribers before the client disconnects.
    if (m_pElementPool != nullptr) m_pElementPool->FollowState(m_iState);
    return ClientDisconnect(flag, object);
}

void AdManagerAbstract::DestroyElementPool() {
    if (m_pElementPool == nullptr) return;
    // Mirrors the placement new in Initialize: destructor first, which frees the elements and the
    // pool's own blocks, then the memory of the pool object. Nulling the pointer allows a repeated
    // call and tells the other methods that there is no pool.
    m_pElementPool->~AdElementPool();
    AdManagerMemoryManagerConcrete::GetInstance().AdFree(m_pElementPool);
    m_pElementPool = nullptr;
}

void AdManagerAbstract::Shutdown() {
    Vy::Thread::ScopedLock lock(m_Mutex);
    AdPrint("AdManagerAbstract::Shutdown");
    // Makes a second Shutdown, or one after a failed Initialize, return without touching the
    // client or the memory manager.
    if (!m_bInitialized) return;
    AdPrint("AdManagerAbstract::Shutdown killing all resources.");
    // From here on, operations that call CheckInitialized refuse to run.
    m_bInitialized = false;
    AdPrint("AdManagerAbstract::Shutdown: Shutting down element pool");
    // Precedes ClientShutdown because destroying the elements unregisters their subscribers from
    // the kit.
    DestroyElementPool();
    AdPrint("AdManagerAbstract::Shutdown: Shutdown of element pool complete");
    // The zone map's copy goes back while its memory manager still serves:
    // both are process-wide and the manager may be destroyed first at exit.
    m_ZoneMap.Clear();
    ClientShutdown();
    // Last, since the pool and the zone map have handed their blocks back to this manager just
    // above.
    AdManagerMemoryManagerConcrete::GetInstance().Shutdown();
}

}  // namespace AdManager
