// The zone map: zones named in the initialisation text, each with the names
// of its elements, in one zero-filled block from the ad manager's allocator,
// and the current zone.
//
// Text: lines split at any run of CR and LF; each "zone=element,element,...".
// Names are kept as they stand (an empty name between two commas is an
// element); the first line without "=" ends the map. A name keeps at most
// kAdNameSize - 1 characters, so every stored name is terminated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace AdManager {

inline constexpr size_t kAdNameSize = 32;

using AdElementName = char[kAdNameSize];

struct AdZoneRecord {
    char strName[kAdNameSize];
    AdElementName* pElements;  // the zone's first element name
    uint32_t uNumElements;
};

struct AdZoneMap {
    AdZoneRecord* pZones;
    uint32_t uNumZones;
};

// The first occurrence of the character, or null; a null text is reported.
const char* AdManagerStrChr(const char* text, int character);

class AdZoneConcrete {
  public:
    AdZoneConcrete() = default;
    virtual ~AdZoneConcrete();

    // Replaces the map with the one the text describes; null reports.
    void ParseZoneMapString(const char* text);
    void Clear();
    void SetCurrentZone(const char* name);
    bool DoesZoneExist(const char* name) const;
    // Looks in the current zone when `zone` is null.
    bool DoesElementExist(const char* element, const char* zone) const;
    const char* GetCurrentZoneName() const { return m_pCurrentZone != nullptr ? m_pCurrentZone->strName : nullptr; }
    const AdZoneMap* GetZoneMap() const { return m_pZoneMap; }
    void Print() const;

    AdZoneConcrete(const AdZoneConcrete&) = delete;
    AdZoneConcrete& operator=(const AdZoneConcrete&) = delete;

  private:
    const AdZoneRecord* FindZone(const char* name) const;

    AdZoneMap* m_pZoneMap = nullptr;
    const AdZoneRecord* m_pCurrentZone = nullptr;
};

}  // namespace AdManager
