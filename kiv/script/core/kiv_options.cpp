#include "kiv/script/core/kiv_options.h"

#include <atomic>

namespace {
std::atomic<uint32_t> sOptions{0};
}

void KivSetOptions(uint32_t bits) { sOptions.fetch_or(bits); }
void KivClearOptions(uint32_t bits) { sOptions.fetch_and(~bits); }
uint32_t KivGetOptions() { return sOptions.load(); }
