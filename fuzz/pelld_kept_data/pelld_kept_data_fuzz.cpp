// pelld's data file as any bytes: what is taken keeps the server's bounds
// and the text rule of names, and writes back as a file that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pellnet/server/account_store.h"
#include "pellnet/server/client_text.h"
#include "pellnet/server/kept_data.h"
#include "pellnet/server/kept_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pelld::KeptData kept;
    std::string error;
    if (!pelld::ParseKeptData(text, &kept, &error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    if (kept.rounds <= 0) std::abort();
    for (const pelld::Account& a : kept.accounts)
        if (pelld::AccountNameFault(a.name) || pelld::PersonaFault(a.persona) || a.madeUnusedMs < 0) std::abort();
    // What a start takes, a request would have taken.
    for (const auto& [account, tags] : kept.lists) {
        if (pelld::AccountNameFault(account) || tags.size() > pelld::kMaxListTags) std::abort();
        for (const auto& [tag, personas] : tags)
            if (pelld::ListTagFault(tag) || pelld::ListFault(personas)) std::abort();
    }
    for (const pelld::KeptMatch& m : kept.matches)
        if (m.number == 0 || m.accounts[0] == m.accounts[1]) std::abort();
    const std::string written = pelld::WriteKeptData(kept);
    pelld::KeptData again;
    if (!pelld::ParseKeptData(written, &again, &error) || pelld::WriteKeptData(again) != written) std::abort();
    return 0;
}
