// Conversions between the layer's values and their stored forms, short
// names, column types and the escape of texts placed in command texts.
#include <cstring>

#include "kodb/engine/base/kdb_types.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"

namespace Vy::Kodb {

namespace {
constexpr int kDayNumberOrigin = 2299160;  // Julian day before 15 October 1582
}

int DBoManager_c::SetDate(const DBoDate_s* date) {
    DBO_ASSERT(date != nullptr, "date");
    if (date == nullptr) return 0;
    const int y = date->year;
    const int m = date->month;
    const int d = date->day;
    const int a = (m - 14) / 12;
    const int jdn = (1461 * (y + 4800 + a)) / 4 + (367 * (m - 2 - 12 * a)) / 12 -
                    (3 * ((y + 4900 + a) / 100)) / 4 + d - 32075;
    return jdn - kDayNumberOrigin;
}

int DBoManager_c::GetDate(int dayNumber, DBoDate_s* out) {
    DBO_ASSERT(out != nullptr, "out");
    if (out == nullptr) return -DBOERROR_SUCCESS;
    int l = dayNumber + kDayNumberOrigin + 68569;
    const int k = (4 * l) / 146097;
    l = l - (146097 * k + 3) / 4;
    const int i = (4000 * (l + 1)) / 1461001;
    l = l - (1461 * i) / 4 + 31;
    const int j = (80 * l) / 2447;
    out->day = uint8_t(l - (2447 * j) / 80);
    l = j / 11;
    out->month = uint8_t(j + 2 - 12 * l);
    out->year = uint16_t(100 * k + i + l - 4900);
    return -DBOERROR_SUCCESS;
}

int DBoManager_c::SetTime(const DBoTime_s* time) {
    DBO_ASSERT(time != nullptr, "time");
    if (time == nullptr) return 0;
    return time->hour * 3600 + time->minute * 60 + time->second;
}

int DBoManager_c::GetTime(int seconds, DBoTime_s* out) {
    DBO_ASSERT(out != nullptr, "out");
    if (out == nullptr) return -DBOERROR_SUCCESS;
    out->hour = uint8_t(seconds / 3600);
    out->minute = uint8_t((seconds / 60) % 60);
    out->second = uint8_t(seconds % 60);
    return -DBOERROR_SUCCESS;
}

void DBoManager_c::GetUTF8String(const char* utf8, qv::core::String* out) {
    DBO_ASSERT(utf8 != nullptr && out != nullptr, "string");
    if (utf8 != nullptr && out != nullptr) *out = utf8;
}

char* DBoManager_c::SetUTF8String(const qv::core::String* text) {
    DBO_ASSERT(text != nullptr, "string");
    return text == nullptr ? nullptr : const_cast<char*>(text->c_str());
}

int DBoManager_c::GetShortname(unsigned shortname, char* out) {
    DBO_ASSERT(out != nullptr, "DBoManager_c::GetShortname() out_aShortname can not be NULL.");
    if (out == nullptr) return 0;
    out[0] = char(shortname >> 24);
    out[1] = char(shortname >> 16);
    out[2] = char(shortname >> 8);
    out[3] = char(shortname);
    out[4] = 0;
    return 0;
}

int32_t DBoManager_c::FieldTypeToColumnType(unsigned fieldType) {
    switch (fieldType & DBOFIELDTYPES_MASK) {
        case DBOFIELDTYPE_INTEGER: return KDB_COLTYPE_UINT;
        case DBOFIELDTYPE_STRING: return KDB_COLTYPE_STRING;
        case DBOFIELDTYPE_REAL: return KDB_COLTYPE_FLOAT;
        case DBOFIELDTYPE_DATE: return KDB_COLTYPE_UINT;
        case DBOFIELDTYPE_TIME: return KDB_COLTYPE_UINT;
        default: return KDB_COLTYPE_NULL;
    }
}

int KODBVESK_EscapeString(char* text, char** out, bool& allocated) {
    allocated = false;
    DBO_ASSERT(text != nullptr && out != nullptr, "text");
    if (out == nullptr) return -DBOERROR_SUCCESS;
    *out = text;
    if (text == nullptr) return -DBOERROR_SUCCESS;
    const size_t length = std::strlen(text);
    size_t escapes = 0;
    for (size_t i = 0; i < length; ++i)
        if (text[i] == '\\' || text[i] == ']') ++escapes;
    if (escapes == 0) return -DBOERROR_SUCCESS;
    char* result = static_cast<char*>(
        DBoAlloc(2 * length + 1, "AttribExpr::CreateQuery::Temporary string for character replacement."));
    if (result == nullptr) return -DBOERROR_SUCCESS;
    char* to = result;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\\' || text[i] == ']') *to++ = '\\';
        *to++ = text[i];
    }
    *to = 0;
    *out = result;
    allocated = true;
    return -DBOERROR_SUCCESS;
}

}  // namespace Vy::Kodb
