// Texts from servers and configuration files go through the SDK's token,
// case, copy and number helpers; this feeds them arbitrary bytes. The first
// byte picks the delimiter set, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quib/core/util/hash.h"
#include "quib/core/util/safe_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kDelimiterSets[] = {", ", "=;\n", "\t\r\n ", "", "\x7f\xff"};
    if (size == 0) return 0;
    const char* delimiters = kDelimiterSets[data[0] % (sizeof kDelimiterSets / sizeof kDelimiterSets[0])];
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');

    size_t total = 0;
    size_t length = 0;
    for (const char* token = Quib::StringFindToken(text.data(), delimiters, &length); token != nullptr;
         token = Quib::StringFindNextToken(token, delimiters, &length)) {
        if (length == 0 || token < text.data() || token + length > text.data() + text.size() - 1) abort();
        total += length;
        if (total > text.size()) abort();
    }

    std::vector<char> out(text.size());
    Quib::StringToMixedCase(out.data(), text.data(), delimiters);
    if (strlen(out.data()) != strlen(text.data())) abort();
    char small[7];
    Quib::StringnCopyTerminated(small, text.data(), sizeof small);
    if (strnlen(small, sizeof small) == sizeof small) abort();

    (void)Quib::ConvertAToI(text.data());
    (void)Quib::ConvertAToF(text.data());
    (void)Quib::HashString(text.data(), Quib::kFnvOffsetBasis);
    return 0;
}
