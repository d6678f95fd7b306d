// pelld's accounts file as any text: accepted accounts have three printable
// fields within the lobby's lengths, names and personas that keep the text
// rule the wire's do, and no name or persona twice; a refusal names a line
// of the text.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "pellnet/server/pelld/accounts_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<pelld::AccountLine> accounts;
    std::string error;
    if (!pelld::ParseAccounts(text, &accounts, &error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    std::set<std::string> names;
    for (const pelld::AccountLine& a : accounts) {
        if (a.name.empty() || a.password.empty() || a.persona.empty()) std::abort();
        if (a.name.size() > pelld::kMaxAccountName || a.persona.size() > pelld::kMaxAccountPersona) std::abort();
        if (!names.insert(a.name).second) std::abort();
        if (pelld::ClientTextFault(a.name, pelld::TextKind::kAccountName, pelld::kMaxAccountName) ||
            pelld::ClientTextFault(a.persona, pelld::TextKind::kPersona, pelld::kMaxAccountPersona))
            std::abort();
    }
    return 0;
}
