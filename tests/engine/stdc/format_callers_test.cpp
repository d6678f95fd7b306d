// The engine's own formatter (engine/stdc/string_print.h) reads fewer
// conversions than the C library: no "%.*s", no length modifiers but "I64",
// precision only for f, e and g, and the flags ' ', '#' and '+' do nothing.
// The compiler checks these formats by the C library's rules, so a "%zu" in
// an engine check compiles and then prints the wrong text. This test reads
// every format literal of the product that reaches that formatter (engine
// checks and messages, the debug channels, the engine's print functions)
// and refuses the conversions it does not support.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The conversions of `format` the engine's formatter does not print as the
// C library would, each as written.
std::vector<std::string> UnsupportedConversions(const std::string& format) {
    std::vector<std::string> found;
    for (size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at)) {
        size_t p = at + 1;
        const auto isDigit = [&](size_t i) { return i < format.size() && format[i] >= '0' && format[i] <= '9'; };
        bool bad = false;
        if (p < format.size() && std::string("-0 #+").find(format[p]) != std::string::npos) {
            bad = format[p] == ' ' || format[p] == '#' || format[p] == '+';
            ++p;
        }
        if (p < format.size() && format[p] == '*') {
            ++p;
        } else {
            while (isDigit(p)) ++p;
        }
        bool precision = false;
        if (p < format.size() && format[p] == '.') {
            precision = true;
            ++p;
            if (p < format.size() && format[p] == '*') {
                bad = true;
                ++p;
            }
            while (isDigit(p)) ++p;
        }
        if (format.compare(p, 3, "I64") == 0) p += 3;
        const char conversion = p < format.size() ? format[p] : '\0';
        if (conversion == '%') {
            at = p + 1;
            continue;
        }
        if (std::string("diuoxXpcsSfeEgGn").find(conversion) == std::string::npos || conversion == '\0') bad = true;
        if (precision && std::string("feEgG").find(conversion) == std::string::npos) bad = true;
        const size_t end = conversion != '\0' ? p + 1 : p;
        if (bad) found.push_back(format.substr(at, end - at));
        at = end;
    }
    return found;
}

TEST(FormatCallers, TheCheckKnowsTheFormattersRules) {
    struct Case {
        const char* format;
        std::vector<std::string> unsupported;
    };
    const Case cases[] = {
        {"%d %i %u %o %x %X %p %c %s %S %n %%", {}},
        {"%-5d|%05d|%*d|%12.4f|%.0e|%g|%I64d|%I64u|%5%", {}},
        {"%zu of %zu", {"%z", "%z"}},
        {"name %.*s here", {"%.*s"}},
        {"%ld %lu %lld %hd %Lf %jd %td", {"%l", "%l", "%l", "%h", "%L", "%j", "%t"}},
        {"%.3s %5.2d %.2x", {"%.3s", "%5.2d", "%.2x"}},
        {"%+d %#x % d", {"%+d", "%#x", "% d"}},
        {"%a %F 100%", {"%a", "%F", "%"}},
    };
    for (const Case& c : cases) EXPECT_EQ(UnsupportedConversions(c.format), c.unsupported) << c.format;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The arguments of the call whose '(' is at `open`, split at the top level.
std::vector<std::string> CallArguments(const std::string& text, size_t open) {
    std::vector<std::string> arguments;
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                arguments.push_back(text.substr(start, i - start));
                return arguments;
            }
        } else if (c == ',' && depth == 1) {
            arguments.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return {};
}

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The format an argument spells when it is made only of string literals and
// <cinttypes> macros (as this target expands them); false for anything else.
bool LiteralFormat(const std::string& argument, std::string& format) {
    format.clear();
    bool any = false;
    size_t at = 0;
    const auto skipSpace = [&] {
        while (at < argument.size() && std::isspace(static_cast<unsigned char>(argument[at]))) ++at;
    };
    for (skipSpace(); at < argument.size(); skipSpace()) {
        size_t identifierEnd = at;
        while (identifierEnd < argument.size() && IsIdentifierChar(argument[identifierEnd])) ++identifierEnd;
        const std::string identifier = argument.substr(at, identifierEnd - at);
        if (identifierEnd < argument.size() && argument[identifierEnd] == '"' &&
            (identifier.empty() || identifier == "u8" || identifier == "u" || identifier == "L")) {
            size_t i = identifierEnd + 1;
            for (; i < argument.size() && argument[i] != '"'; ++i) {
                if (argument[i] == '\\' && i + 1 < argument.size()) format += argument[i++];
                format += argument[i];
            }
            if (i >= argument.size()) return false;
            at = i + 1;
        } else if (identifier.size() >= 4 && identifier.rfind("PRI", 0) == 0) {
            // PRIx64, PRIuPTR, ...: 'l' and the conversion on this target, but for 8 to 32 bits.
            const std::string width = identifier.substr(4);
            const bool wide = width == "64" || width == "PTR" || width == "MAX" || width.find("64") != std::string::npos;
            format += std::string(wide ? "l" : "") + identifier[3];
            at = identifierEnd;
        } else {
            return false;
        }
        any = true;
    }
    return any;
}

struct Entry {
    const char* call;  // the name called, followed by '('
    size_t formatArgument;
};

// Every way a format reaches the engine's formatter. Engine checks and
// messages go through the dispatch hooks to the debug Manager, whose channels
// and assert handler print through it.
const Entry kEntries[] = {
    {"QV_ASSERT_MSG", 1},
    {"QV_FAIL_MSG", 0},
    {"QV_ASSERT_FLAGS", 2},
    {"QV_ASSERT_TEXT_MSG", 2},
    {"QVAUX_CHECK", 2},
    {"VORO_ASSERT_MSG", 1},
    {"QV_TRACE", 1},
    {"QV_PRINT", 1},
    {"QV_FILTER_REFUSE", 1},
    {"->Printf", 0},  // a debug channel
    {".Printf", 0},
    {"stdc::Sprintf", 1},
    {"stdc::Snprintf", 2},
    {"stdc::Wsprintf", 1},
    {"stdc::Wsnprintf", 2},
    {"Piece", 2},    // the movie event logger's dump lines
    {"AppendF", 3},  // the font's formatted text (16-bit form)
};

// The '(' positions of the calls of `name` in `text` (a whole name, then '(').
std::vector<size_t> Calls(const std::string& text, const std::string& name) {
    std::vector<size_t> opens;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        if (IsIdentifierChar(name[0]) && at > 0 && IsIdentifierChar(text[at - 1])) continue;
        size_t p = at + name.size();
        if (p < text.size() && IsIdentifierChar(text[p])) continue;
        while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        if (p < text.size() && text[p] == '(') opens.push_back(p);
    }
    return opens;
}

// Product sources that hand a format and its arguments on to the formatter,
// each the reason for entries above; a new one needs its entry.
const std::set<std::string> kForwarders = {
    "engine/core/debug/assert.cpp",
    "engine/core/debug/manager/assert_handler.cpp",
    "engine/core/debug/manager/channel.cpp",
    "engine/core/debug/manager/formatter.cpp",
    "engine/core/debug/manager/manager.cpp",
    "engine/core/string/basic_string.h",
    "engine/core/string/string_build.inl",
    "engine/core/string/string_query.inl",
    "engine/core/string/string_traits.h",
    "engine/font/text_draw_list.cpp",
    "engine/movie/movieplayer/event_logger.cpp",
};

const char* const kProductFolders[] = {"admanager", "allocator", "engine", "host",     "kiv",   "kivaux",
                                       "kodb",      "pellnet",   "platform", "quib",   "quibinterface", "tools"};

template <typename Visit>
void ForEachSource(const fs::path& top, Visit visit) {
    for (const char* folder : kProductFolders) {
        if (!fs::exists(top / folder)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".inl")) continue;
            const std::string relative = fs::relative(entry.path(), top).generic_string();
            // The formatter itself.
            if (relative.rfind("engine/stdc/", 0) == 0) continue;
            visit(relative, ReadWhole(entry.path()));
        }
    }
}

fs::path SourceTop() {
    const char* top = std::getenv("ZQ_SOURCE_DIR");
    return top != nullptr ? fs::path(top) : fs::path();
}

TEST(FormatCallers, EveryFormatThatReachesTheEngineFormatterUsesItsConversions) {
    const fs::path top = SourceTop();
    if (top.empty()) GTEST_SKIP() << "ZQ_SOURCE_DIR names no source tree";
    size_t checked = 0;
    std::vector<std::string> faults;
    ForEachSource(top, [&](const std::string& file, const std::string& text) {
        for (const Entry& entry : kEntries) {
            for (const size_t open : Calls(text, entry.call)) {
                const std::vector<std::string> arguments = CallArguments(text, open);
                std::string format;
                if (arguments.size() <= entry.formatArgument) continue;
                if (!LiteralFormat(arguments[entry.formatArgument], format)) continue;
                ++checked;
                for (const std::string& bad : UnsupportedConversions(format)) {
                    const auto line = std::count(text.begin(), text.begin() + std::ptrdiff_t(open), '\n') + 1;
                    faults.push_back(file + ":" + std::to_string(line) + ": \"" + bad + "\" in \"" + format + "\"");
                }
            }
        }
    });
    EXPECT_GT(checked, 1000u) << "the product's engine checks were found";
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

TEST(FormatCallers, EverySourceThatForwardsToTheFormatterHasItsEntries) {
    const fs::path top = SourceTop();
    if (top.empty()) GTEST_SKIP() << "ZQ_SOURCE_DIR names no source tree";
    // A format and its argument list handed on: the formatter's argument-list
    // forms, the check and message dispatch, a channel's VPrint, the string's SprintfV.
    const char* const kForwarding[] = {"stdc::Vsnprintf", "stdc::Vsprintf",   "stdc::Wvsnprintf", "stdc::Wvsprintf",
                                       "Traits::Vsnprintf", "DispatchAssert", "DispatchMessage", "DispatchTrace",
                                       "VPrint",           "SprintfV"};
    std::set<std::string> found;
    ForEachSource(top, [&](const std::string& file, const std::string& text) {
        for (const char* name : kForwarding)
            if (!Calls(text, name).empty()) found.insert(file);
    });
    for (const std::string& file : found)
        EXPECT_TRUE(kForwarders.count(file) != 0 || file.rfind("engine/core/debug/", 0) == 0)
            << file << " hands formats on to the engine's formatter: give its entry points an entry here";
    for (const std::string& file : kForwarders) EXPECT_TRUE(found.count(file) != 0) << file << " no longer forwards";
}

}  // namespace
