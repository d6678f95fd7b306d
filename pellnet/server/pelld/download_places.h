// The places of the update's file server, a bound in all shared between
// addresses: each address holds at most its own bound, and when every place
// is taken a newcomer takes one from the address that holds the most, as
// long as that address keeps at least as many as the newcomer's then holds;
// else the newcomer is turned away. So no crowd of one address or a few
// shuts another address out, and nobody loses a place to one who holds
// more. When every address holds no more than the newcomer's would, the
// newcomer still gets a place when a download gives way: the one that has
// moved the fewest bytes a second, past its first second (the file server
// picks it; with none, the newcomer is turned away). So a crowd of one slow
// download per address holds nothing for long. One thread (the file server's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace pelld {

struct DownloadBounds {
    size_t inAll = 64;
    size_t perAddress = 4;
};

class DownloadPlaces {
  public:
    struct Verdict {
        bool admitted = false;
        bool shed = false;       // admitted once a place of `from` is given up
        uint32_t from = 0;
        // Admitted once the slowest download gives its place up (and is
        // released): nobody holds more than the newcomer's share.
        bool slowest = false;
    };

    explicit DownloadPlaces(DownloadBounds bounds = {}) : m_Bounds(bounds) {}
    void SetBounds(DownloadBounds bounds) { m_Bounds = bounds; }

    // Whether a connection from `address` gets a place; an admitted one
    // holds it (and, when shed, the caller ends one of `from` and calls
    // Release for it).
    Verdict Take(uint32_t address);
    void Release(uint32_t address);
    size_t Held(uint32_t address) const;

  private:
    DownloadBounds m_Bounds;
    std::map<uint32_t, size_t> m_Held;
    size_t m_Total = 0;
};

}  // namespace pelld
