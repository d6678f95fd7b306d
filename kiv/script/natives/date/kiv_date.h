// KivDate (type 21): one moment held twice, as a local and as a UTC
// broken-down time, plus the zone offset in whole hours (local minus UTC),
// fixed at construction. The host's pfnGetRealTimeClock gives the current
// time; a host that does not fill the records leaves them zero.
#pragma once

#include <cstdint>

#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/value/kiv_object.h"

class KivDate : public KivObject {
  public:
    // -1 takes the current value of a field.
    KivDate(int32_t year, int32_t month, int32_t day, int32_t hours, int32_t minutes, int32_t seconds,
            int32_t milliseconds);

    // From the script arguments of `new Date(...)` (up to seven, each
    // toInteger, -1 when missing); null when the value pool refuses.
    static KivDate* CreateFromArguments(int32_t count);

    KivValue* GetMember(const VyStringC& name) override;
    bool SetMember(const VyStringC&, KivValue*) override { return false; }

    KivTimeRecord& Local() { return mLocal; }
    KivTimeRecord& Utc() { return mUtc; }
    int32_t GetZoneOffset() const { return mnZoneOffset; }
    // Rebuilds the other record after a change of one.
    void LocalChanged();
    void UtcChanged();
    void ToText(VyStringC& out) const;

  private:
    KivTimeRecord mLocal = {};
    KivTimeRecord mUtc = {};
    int32_t mnZoneOffset = 0;
};

namespace KivDateNatives {
KivValue* GetMember(const VyStringC& name);
void TypeText(const KivValue* value, VyStringC& out);
void ReleaseStatics();
}  // namespace KivDateNatives
