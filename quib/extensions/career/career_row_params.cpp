/*
 * Cuts single fields out of '|' separated text on each call, without allocating or changing the
 * text.
 */
#include "quib/extensions/career/career_row_params.h"

#include <cstring>

#include "pellnet/wire_values.h"

namespace Quib {

int32_t CareerParamField(const char* params, int32_t index, char* buffer, int32_t size, const char* fallback) {
    if (buffer == nullptr || size <= 0) return -1;
    const char* start = params != nullptr ? params : "";
    for (int32_t i = 0; i < index && start != nullptr; ++i) {
        start = strchr(start, '|');
        if (start != nullptr) ++start;
    }
    size_t length = 0;
    // An empty field is still a field: in "5||7" field 1 gives "" with length 0, while field 3
    // runs out of separators and takes the fallback, as does a negative index. Null parameters
    // count as one empty field 0.
    if (start == nullptr || index < 0) {
        start = fallback != nullptr ? fallback : "";
        length = strlen(start);
    } else {
        const char* end = strchr(start, '|');
        length = end != nullptr ? size_t(end - start) : strlen(start);
    }
    const size_t copied = length < size_t(size) ? length : size_t(size) - 1;
    memcpy(buffer, start, copied);
    buffer[copied] = '\0';
    return copied == length ? int32_t(length) : -1;
}

bool IsCareerAdminParams(const char* params) {
    return params != nullptr && params[0] == '~' && (params[1] == '\0' || params[1] == '|');
}

int32_t CareerParamInt(const char* text) { return pellnet::ParseWireValue(text, 0); }

}  // namespace Quib
