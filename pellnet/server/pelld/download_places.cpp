// The file server's shared places; see download_places.h.
#include "pellnet/server/pelld/download_places.h"

namespace pelld {

DownloadPlaces::Verdict DownloadPlaces::Take(uint32_t address) {
    Verdict verdict;
    const size_t mine = Held(address);
    if (mine >= m_Bounds.perAddress || m_Bounds.inAll == 0) return verdict;
    if (m_Total >= m_Bounds.inAll) {
        auto most = m_Held.end();
        for (auto it = m_Held.begin(); it != m_Held.end(); ++it)
            if (most == m_Held.end() || it->second > most->second) most = it;
        // After the move the holder keeps at least what the newcomer has;
        // else the slowest download of any address gives way.
        if (most == m_Held.end() || most->second < mine + 2) {
            verdict.slowest = true;
        } else {
            verdict.shed = true;
            verdict.from = most->first;
        }
    }
    verdict.admitted = true;
    ++m_Held[address];
    ++m_Total;
    return verdict;
}

void DownloadPlaces::Release(uint32_t address) {
    const auto it = m_Held.find(address);
    if (it == m_Held.end()) return;
    --m_Total;
    if (--it->second == 0) m_Held.erase(it);
}

size_t DownloadPlaces::Held(uint32_t address) const {
    const auto it = m_Held.find(address);
    return it == m_Held.end() ? 0 : it->second;
}

}  // namespace pelld
