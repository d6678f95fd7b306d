// Bounded read of the configuration file.
#include "quib/core/debug/debug_configuration_text.h"

#include <cstdio>
#include <cstring>

namespace Quib {

bool DebugConfigurationText::Read(const char* path) {
    if (path == nullptr) return false;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return false;
    memset(m_strText, 0, sizeof m_strText);
    const size_t count = fread(m_strText, 1, kCapacity, file);
    fclose(file);
    m_strText[count] = 0;
    return true;
}

}  // namespace Quib
