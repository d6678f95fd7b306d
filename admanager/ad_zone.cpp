// Parsing and look-up of the zone map.
#include "admanager/ad_zone.h"

#include <cstring>

#include "admanager/admanager_debug.h"
#include "admanager/admanager_memory.h"

namespace AdManager {

namespace {

// The terminator does not count as a line end, so loops that skip a run of line ends stop at the
// end of the text.
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Copies up to the first stop character or the line end, keeping at most
// kAdNameSize - 1 characters; answers the position of the stop.
const char* CopyName(char* dest, const char* source, char stop) {
    size_t n = 0;
    const char* p = source;
    // The scan goes on past a full buffer, so the tail of a long name is not taken for the next
    // one: of 40 characters the first 31 are stored and the answer still points at the stop.
    for (; *p != '\0' && *p != stop && !IsLineEnd(*p); ++p)
        if (n < kAdNameSize - 1) dest[n++] = *p;
    dest[n] = '\0';
    return p;
}

}  // namespace

const char* AdManagerStrChr(const char* text, int character) {
    if (!AD_ASSERT_AS(text != nullptr, "pSource != NULL",
                      "AdManagerStrChr, Error: NULL Pointer passed as the source parameter"))
        return nullptr;
    // As with strchr, searching for '\0' finds the terminator rather than giving null.
    return strchr(text, character);
}

AdZoneConcrete::~AdZoneConcrete() { Clear(); }

void AdZoneConcrete::Clear() {
    // Records and names share the map's block, so one release covers them. The current zone points
    // into that block and has to be dropped with it.
    if (m_pZoneMap != nullptr) AdManagerMemoryManagerConcrete::GetInstance().AdFree(m_pZoneMap);
    m_pZoneMap = nullptr;
    m_pCurrentZone = nullptr;
}

void AdZoneConcrete::ParseZoneMapString(const char* text) {
    // The old map goes first, so a null text or a failed allocation leaves an empty map and no
    // current zone.
    Clear();
    if (!AD_ASSERT(text != NULL, "%s", kNullObjectMessage)) return;

    // Count pass: every line, and the names after each line's first "=".
    uint32_t lines = 0, elements = 0;
    for (const char* p = text; *p != '\0';) {
        while (IsLineEnd(*p)) ++p;
        if (*p == '\0') break;
        ++lines;
        const char* end = p;
        while (*end != '\0' && !IsLineEnd(*end)) ++end;
        // The search is bounded by the line, so an "=" on a later line is not credited to this
        // one.
        const char* equals = static_cast<const char*>(memchr(p, '=', size_t(end - p)));
        if (equals != nullptr) {
            ++elements;
            // One name plus one per comma: "Z=a,,b" counts 1 + 2 = 3, the middle one empty, and
            // "Z=" counts 1. The fill pass stores exactly as many.
            for (const char* c = equals + 1; c < end; ++c) elements += *c == ',' ? 1 : 0;
        }
        p = end;
    }
    // The block holds the header, then the zone records, then the names. For "A=x,y" and "B=z"
    // that is 2 records and 3 names. Lines after one without "=" are counted too, so the block may
    // be larger than the map needs, but not smaller.
    const size_t size = sizeof(AdZoneMap) + lines * sizeof(AdZoneRecord) + elements * sizeof(AdElementName);
    AdPrint("AdManagerConcrete::ParseZoneMapString: Found [%u] zones and [%u] elements.  Allocating [%u] bytes for "
            "zone map.",
            lines, elements, static_cast<unsigned>(size));
    void* block = AdManagerMemoryManagerConcrete::GetInstance().AdMalloc(size, __FILE__, __LINE__);
    if (block == nullptr) return;
    memset(block, 0, size);
    m_pZoneMap = static_cast<AdZoneMap*>(block);
    m_pZoneMap->pZones = reinterpret_cast<AdZoneRecord*>(m_pZoneMap + 1);
    AdElementName* nextName = reinterpret_cast<AdElementName*>(m_pZoneMap->pZones + lines);

    // Fill pass.
    for (const char* p = text; *p != '\0';) {
        while (IsLineEnd(*p)) ++p;
        if (*p == '\0') break;
        // The name is written into the next free record before the "=" is known to exist. Room for
        // it is certain because the count pass counted this line as well, and the record joins the
        // map only when uNumZones is raised below.
        AdZoneRecord& zone = m_pZoneMap->pZones[m_pZoneMap->uNumZones];
        p = CopyName(zone.strName, p, '=');
        if (*p != '=') break;
        ++m_pZoneMap->uNumZones;
        // A zone's names lie side by side, so a first pointer and a count describe them. nextName
        // runs on across zones: in the example of two lines, A gets names 0 and 1 and B gets name
        // 2.
        zone.pElements = nextName;
        ++p;
        for (;;) {
            p = CopyName(*nextName++, p, ',');
            ++zone.uNumElements;
            // Stops at a line end or the terminator; p then stands there for the outer loop to
            // skip or finish on.
            if (*p != ',') break;
            ++p;
        }
    }
    Print();
}

void AdZoneConcrete::Print() const {
    AdPrint("AdZoneConcrete: Zone Map -------------------------------------------------");
    if (m_pZoneMap == nullptr) {
        AdPrint("\tEmpty Zone Map.");
    } else {
        AdPrint("Zone map contains [%u] zones.", m_pZoneMap->uNumZones);
        AdPrint(" ");
        for (uint32_t z = 0; z < m_pZoneMap->uNumZones; ++z) {
            const AdZoneRecord& zone = m_pZoneMap->pZones[z];
            AdPrint("\t\tZone               [ %s ]", zone.strName);
            for (uint32_t e = 0; e < zone.uNumElements; ++e) AdPrint("\t\t---Element         [ %s ]", zone.pElements[e]);
        }
    }
    AdPrint("AdZoneConcrete: ----------------------------------------------------------");
}

const AdZoneRecord* AdZoneConcrete::FindZone(const char* name) const {
    if (m_pZoneMap == nullptr || name == nullptr) return nullptr;
    // The comparison is exact and case-sensitive, and the first of several zones with one name
    // wins. Stored names have at most 31 characters, so a longer argument does not match.
    for (uint32_t z = 0; z < m_pZoneMap->uNumZones; ++z)
        if (strcmp(m_pZoneMap->pZones[z].strName, name) == 0) return &m_pZoneMap->pZones[z];
    return nullptr;
}

void AdZoneConcrete::SetCurrentZone(const char* name) {
    // Cleared before the search, so null or an unknown name leaves no current zone. ZoneEnter
    // depends on this to tell whether the zone was found.
    m_pCurrentZone = nullptr;
    if (!AD_ASSERT(m_pZoneMap != NULL, "%s", kNullObjectMessage)) return;
    if (name == nullptr) return;
    if (const AdZoneRecord* zone = FindZone(name)) {
        AdPrint("AdZoneConcrete::SetCurrentZone: Setting current zone to [%s]", name);
        m_pCurrentZone = zone;
    } else {
        AD_FAIL("pZone != NULL", "AdZoneConcrete::SetCurrentZone: Could not find zone [%s] in zone map.", name);
    }
}

bool AdZoneConcrete::DoesZoneExist(const char* name) const {
    if (!AD_ASSERT(m_pZoneMap != NULL, "%s", kNullObjectMessage)) return false;
    if (name == nullptr) return false;
    if (FindZone(name) != nullptr) return true;
    // A missing zone is just printed here, since absence is a normal answer to the question;
    // SetCurrentZone reports it as a failure.
    AdPrint("AdZoneConcrete::DoesZoneExist: Could not find zone [%s] in zone map.", name);
    return false;
}

bool AdZoneConcrete::DoesElementExist(const char* element, const char* zoneName) const {
    if (element == nullptr) return false;
    // The current zone serves when no zone is named; with neither, the answer is false without a
    // message.
    const AdZoneRecord* zone = m_pCurrentZone;
    if (zoneName != nullptr) {
        zone = FindZone(zoneName);
        if (zone == nullptr) {
            AdPrint("AdZoneConcrete::DoesElementExist: Could not find zone [%s] in zone map.", zoneName);
            return false;
        }
    }
    if (zone == nullptr) return false;
    for (uint32_t e = 0; e < zone->uNumElements; ++e)
        if (strcmp(zone->pElements[e], element) == 0) return true;
    AdPrint("AdZoneConcrete::DoesElementExist: Could not find element [%s] in zone [%s].", element, zone->strName);
    return false;
}

}  // namespace AdManager
