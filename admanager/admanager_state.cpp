// The view settings shared with the kit's callbacks.
#include "admanager/admanager_state.h"

#include <mutex>

namespace AdManager {
namespace {
std::mutex s_Lock;  // guards s_Settings
AdViewSettings s_Settings;
}  // namespace

AdViewSettings GetAdViewSettings() {
    std::lock_guard<std::mutex> lock(s_Lock);
    return s_Settings;
}

void SetAdViewSettings(const AdViewSettings& settings) {
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Settings = settings;
}

}  // namespace AdManager
