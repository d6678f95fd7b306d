// The rules of what pelld keeps; see kept_values.h.
#include "pellnet/server/kept_values.h"

#include <set>

#include "pellnet/server/account_store.h"
#include "pellnet/server/client_text.h"

namespace pelld {

// Judges names, personas, tags and whole lists by handing each text to ClientTextFault with its
// kind and length limit. ListFault builds on PersonaFault, and SplitListText turns a request's
// text into the vector ListFault takes.
const char* AccountNameFault(const std::string& name) {
    return ClientTextFault(name, TextKind::kAccountName, kMaxSignInName);
}

const char* PersonaFault(const std::string& persona) {
    return ClientTextFault(persona, TextKind::kPersona, kMaxPersonaText);
}

const char* ListTagFault(const std::string& tag) { return ClientTextFault(tag, TextKind::kPersona, kMaxListTag); }

const char* ListFault(const std::vector<std::string>& personas) {
    if (personas.size() > kMaxListEntries) return "longer than a list holds";
    std::set<std::string> seen;
    for (const std::string& persona : personas) {
        if (const char* fault = PersonaFault(persona)) return fault;
        // Compared byte for byte, so two spellings that differ in case are two personas.
        if (!seen.insert(persona).second) return "a persona twice";
    }
    return nullptr;
}

// "a,,b" and "a," both give false, and `personas` then holds the parts read up to the empty one.
bool SplitListText(const std::string& text, std::vector<std::string>* personas) {
    personas->clear();
    if (text.empty()) return true;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        personas->push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (personas->back().empty()) return false;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace pelld
