// pelld's data file; see kept_data.h.
#include "pellnet/server/kept_data.h"

#include <arpa/inet.h>

#include <set>

#include "pellnet/lobbyapi.h"
#include "pellnet/server/account_store.h"
#include "pellnet/server/client_text.h"
#include "pellnet/server/kept_values.h"
#include "pellnet/server/lobby_names.h"

namespace pelld {
namespace {

// Turns a KeptData into the lines of the data file and reads such a text back. EachKeptLine hands
// out the lines that the Kept...Line functions build, and WriteKeptData joins them. ParseKeptData
// checks the header, splits each later line at its blanks and gives the fields to the reader that
// kKeptRecords names for the first of them. Readers return null or a reason, and the first reason
// ends the reading with its line number. A KeptSeen lives for one parse and carries what repeats
// are checked against from line to line. A change to a line's form needs the same change in its
// reader.
constexpr const char kKeptHeader[] = "PELLD DATA 1 ROUNDS ";
// Counted in bytes after the hex is decoded, so the field itself may have up to 62 digits.
constexpr size_t kMaxKeptLeague = 31;       // an online league's "OLID"

const char kKeptHex[] = "0123456789abcdef";

// Two digits a byte, the high half first: the byte 165 becomes "a5".
std::string KeptHex(const uint8_t* bytes, size_t size) {
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += kKeptHex[bytes[i] >> 4];
        out += kKeptHex[bytes[i] & 15];
    }
    return out;
}

// Capitals are refused, so a byte has just one spelling in the file.
int KeptHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// An empty text is valid and gives an empty string, so a caller that needs bytes must test for
// that itself. On false, `out` may hold the bytes decoded before the bad digit.
bool FromKeptHex(const std::string& text, std::string* out) {
    if (text.size() % 2 != 0) return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = KeptHexDigit(text[i]), low = KeptHexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        // "a5" gives 10 << 4 | 5, which is 165; both digits were checked first, so no -1 gets into
        // the shift.
        out->push_back(char(high << 4 | low));
    }
    return true;
}

// For the fixed arrays of an account. The length must match exactly, and decoding goes through a
// local string, so `bytes` is untouched when the text is refused.
bool FromKeptHex(const std::string& text, uint8_t* bytes, size_t size) {
    std::string decoded;
    if (text.size() != 2 * size || !FromKeptHex(text, &decoded)) return false;
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(decoded[i]);
    return true;
}

// A decimal without sign or leading zero, within [0, most].
bool KeptDecimal(const std::string& text, uint64_t most, uint64_t* value) {
    // Nineteen digits are at most 9999999999999999999, which is below 2^64, so the sum below
    // cannot wrap before it is compared with `most`. "0" passes, while "" and "07" do not.
    if (text.empty() || text.size() > 19 || (text[0] == '0' && text.size() > 1)) return false;
    uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + uint64_t(c - '0');
    }
    if (n > most) return false;
    *value = n;
    return true;
}

// Keeps empty parts: "a,,b" gives "a", "" and "b", and an empty text gives one empty part. The
// result thus has at least one element, which lets ParseKeptData look at the first field without a
// size check.
std::vector<std::string> SplitKept(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The fault functions return null for a good text, else a reason; the readers here give their own
// wording instead.
bool IsKeptName(const std::string& text) { return AccountNameFault(text) == nullptr; }
bool IsKeptPersona(const std::string& text) { return PersonaFault(text) == nullptr; }

// A score of 3 to 1 with nobody vanished and the league "A1" becomes "3,1,0,0,4131". The league
// goes out as hex so that no blank or comma in it can split the field; "-" is no hex digit, so it
// can stand for an empty league.
std::string KeptReportText(const MatchReport& report) {
    if (!report.in) return "-";
    return std::to_string(report.score[0]) + "," + std::to_string(report.score[1]) + "," +
           (report.vanished[0] ? "1" : "0") + "," + (report.vanished[1] ? "1" : "0") + "," +
           (report.league.empty() ? "-" : KeptHex(reinterpret_cast<const uint8_t*>(report.league.data()), report.league.size()));
}

// `in` is set only after every part has passed, so a refused text leaves a report that does not
// count as received.
bool ReadKeptReport(const std::string& text, MatchReport* report) {
    *report = MatchReport{};
    if (text == "-") return true;
    const std::vector<std::string> parts = SplitKept(text, ',');
    uint64_t n[4] = {};
    if (parts.size() != 5 || !KeptDecimal(parts[0], kMaxReportScore, &n[0]) ||
        !KeptDecimal(parts[1], kMaxReportScore, &n[1]) ||
        !KeptDecimal(parts[2], 1, &n[2]) || !KeptDecimal(parts[3], 1, &n[3]))
        return false;
    // An empty fifth part decodes without complaint to an empty league, hence the separate test: a
    // report without a league has to say "-".
    if (parts[4] != "-" && (!FromKeptHex(parts[4], &report->league) || report->league.empty() ||
                            report->league.size() > kMaxKeptLeague || report->league.find('\0') != std::string::npos))
        return false;
    report->in = true;
    report->score[0] = int32_t(n[0]);
    report->score[1] = int32_t(n[1]);
    report->vanished[0] = n[2] != 0;
    report->vanished[1] = n[3] != 0;
    return true;
}

// Personas without regard to ASCII case, as the lobby compares them.
using KeptPersonaLess = LobbyNameLess;

// What the reader has seen so far of the records that may come once.
struct KeptSeen {
    // Account names are compared exactly, the persona sets below without regard to case. Lists,
    // standings and owners need no set here, since their containers in KeptData already show a
    // repeat.
    std::set<std::string> names;
    std::set<std::string, KeptPersonaLess> personas, boardPersonas;
    std::set<uint64_t> numbers;
    // A flag of its own marks that the record came.
    bool nextMatch = false;
};

using Fields = std::vector<std::string>;

// Each record's reader: null when taken into `data`, else why not.
const char* ReadAccount(const Fields& f, KeptData* data, KeptSeen* seen) {
    Account a;
    uint64_t made = 0;
    // The count of fields is checked before any field is read by its index; the kind itself is
    // field 0, so five values make six.
    if (f.size() != 6) return "ACCOUNT takes name persona salt hash madeUnusedMs";
    a.name = f[1];
    a.persona = f[2];
    if (!IsKeptName(a.name)) return "not an account's name";
    if (!IsKeptPersona(a.persona)) return "not a persona";
    if (!FromKeptHex(f[3], a.salt, sizeof a.salt) || !FromKeptHex(f[4], a.hash, sizeof a.hash))
        return "a salt of 32 and a hash of 64 hex digits";
    if (!KeptDecimal(f[5], uint64_t(INT64_MAX), &made)) return "not a time";
    a.madeUnusedMs = int64_t(made);
    // The sets take copies, so the account can still be moved into `data` afterwards. A refusal
    // here may leave the name noted, which does no harm as the whole parse ends with it.
    if (!seen->names.insert(a.name).second) return "an account's name twice";
    if (!seen->personas.insert(a.persona).second) return "an account's persona twice";
    data->accounts.push_back(std::move(a));
    return nullptr;
}

const char* ReadList(const Fields& f, KeptData* data, KeptSeen*) {
    if (f.size() != 4) return "LIST takes account tag personas";
    if (!IsKeptName(f[1]) || ListTagFault(f[2]) != nullptr) return "not an account's name and a tag";
    // Makes the account's entry if this is its first list. No ACCOUNT record is asked for, so a
    // list may belong to an account that has none in the file.
    auto& tags = data->lists[f[1]];
    if (tags.count(f[2]) != 0) return "an account's list twice";
    // Tested before the new tag goes in: an account that already has kMaxListTags lists gets no
    // further one.
    if (tags.size() >= kMaxListTags) return "more lists of an account than it may have";
    std::vector<std::string> entries;
    if (!SplitListText(f[3], &entries) || ListFault(entries) != nullptr) return "a list of personas, each once";
    tags[f[2]] = std::move(entries);
    return nullptr;
}

const char* ReadResult(const Fields& f, KeptData* data, KeptSeen* seen) {
    uint64_t n[3] = {};
    if (f.size() != 5) return "RESULT takes persona won lost drawn";
    if (!IsKeptPersona(f[1])) return "not a persona";
    for (int i = 0; i < 3; ++i)
        if (!KeptDecimal(f[size_t(2 + i)], uint64_t(kMaxResultCount), &n[i])) return "not a count";
    if (!seen->boardPersonas.insert(f[1]).second) return "a board's persona twice";
    // Appended as read, because the order of the lines is the order of the board. The counts fit
    // the casts, being at most kMaxResultCount.
    data->results.push_back(ResultRow{f[1], int32_t(n[0]), int32_t(n[1]), int32_t(n[2])});
    return nullptr;
}

const char* ReadMatch(const Fields& f, KeptData* data, KeptSeen* seen) {
    KeptMatch m;
    uint64_t when = 0, removed[2] = {};
    if (f.size() != 10) return "MATCH takes number when host account0 account1 removed0 removed1 report0 report1";
    // Zero is refused because it stands for no match, as in KeptData::nextMatch.
    if (!KeptDecimal(f[1], MatchNumbers::kMaxNext, &m.number) || m.number == 0) return "not a match number";
    if (!KeptDecimal(f[2], UINT32_MAX, &when) || when == 0) return "not a start second";
    m.when = uint32_t(when);
    m.host = f[3];
    m.accounts[0] = f[4];
    m.accounts[1] = f[5];
    // The two accounts must differ and the host must be one of them: with players "a" and "b", the
    // host "c" is refused.
    if (!IsKeptName(m.host) || !IsKeptName(m.accounts[0]) || !IsKeptName(m.accounts[1]) ||
        m.accounts[0] == m.accounts[1] || (m.host != m.accounts[0] && m.host != m.accounts[1]))
        return "not two players' accounts, one of them the host";
    if (!KeptDecimal(f[6], 1, &removed[0]) || !KeptDecimal(f[7], 1, &removed[1])) return "removed is 0 or 1";
    m.removed[0] = removed[0] != 0;
    m.removed[1] = removed[1] != 0;
    if (!ReadKeptReport(f[8], &m.reports[0]) || !ReadKeptReport(f[9], &m.reports[1])) return "not a report";
    // Noted only once all the other fields have passed, so a line with several faults is refused
    // for the earlier one.
    if (!seen->numbers.insert(m.number).second) return "the match number twice";
    data->matches.push_back(std::move(m));
    return nullptr;
}

const char* ReadNextMatch(const Fields& f, KeptData* data, KeptSeen* seen) {
    if (f.size() != 2) return "NEXTMATCH takes a number";
    // Reads straight into `data`; zero is refused since there it means that no number was kept. A
    // second record overwrites the first before the next test refuses the file.
    if (!KeptDecimal(f[1], MatchNumbers::kMaxNext, &data->nextMatch) || data->nextMatch == 0)
        return "not a match number";
    if (seen->nextMatch) return "NEXTMATCH twice";
    seen->nextMatch = true;
    return nullptr;
}

const char* ReadStanding(const Fields& f, KeptData* data, KeptSeen*) {
    if (f.size() != 2 || !IsKeptName(f[1])) return "STANDING takes an account's name";
    // The insertion is the test for a repeat as well: `second` is false when the name was there
    // already.
    if (!data->standing.insert(f[1]).second) return "an account's standing twice";
    return nullptr;
}

const char* ReadOwner(const Fields& f, KeptData* data, KeptSeen*) {
    in_addr address{};
    if (f.size() != 3) return "OWNER takes account address";
    if (!IsKeptName(f[1])) return "not an account's name";
    // Dotted decimal as written, four parts: inet_pton takes no other form.
    if (inet_pton(AF_INET, f[2].c_str(), &address) != 1) return "not an IPv4 address";
    // s_addr is in network order, as KeptData::owners holds it, and is stored without conversion.
    if (!data->owners.emplace(f[1], address.s_addr).second) return "an account's owner twice";
    return nullptr;
}

// Every record a file may hold, by its first field.
const struct {
    // Compared with the whole first field, capitals included. A new kind needs its row here and
    // its line in EachKeptLine, or a file written with it would be refused at the next reading.
    const char* kind;
    const char* (*read)(const Fields&, KeptData*, KeptSeen*);
} kKeptRecords[] = {
    {"ACCOUNT", ReadAccount}, {"LIST", ReadList}, {"RESULT", ReadResult}, {"MATCH", ReadMatch},
    {"NEXTMATCH", ReadNextMatch}, {"STANDING", ReadStanding}, {"OWNER", ReadOwner},
};

// Returns false so that the parser can refuse and leave in one statement. Lines count from 1.
bool RefuseKept(std::string* error, size_t line, const std::string& why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

}  // namespace

// `rounds` has to lie within 1 and 10000000, the range ParseKeptData takes.
std::string KeptHeaderLine(int32_t rounds) { return kKeptHeader + std::to_string(rounds) + "\n"; }

// The name and persona go out as they are, so they must already keep the rules that ReadAccount
// checks; a blank in one would shift the fields after it.
std::string KeptAccountLine(const Account& a) {
    return "ACCOUNT " + a.name + " " + a.persona + " " + KeptHex(a.salt, sizeof a.salt) + " " +
           KeptHex(a.hash, sizeof a.hash) + " " + std::to_string(a.madeUnusedMs) + "\n";
}

// The comma goes before each persona but the first: "ann" and "bob" give "ann,bob". An empty list
// would leave an empty last field, which the parser refuses, so EachKeptLine leaves such lists
// out.
std::string KeptListLine(const std::string& account, const std::string& tag, const std::vector<std::string>& personas) {
    std::string joined;
    for (const std::string& persona : personas) joined += (joined.empty() ? "" : ",") + persona;
    return "LIST " + account + " " + tag + " " + joined + "\n";
}

std::string KeptResultLine(const ResultRow& r) {
    return "RESULT " + r.persona + " " + std::to_string(r.won) + " " + std::to_string(r.lost) + " " +
           std::to_string(r.drawn) + "\n";
}

// The fields stand in the order in which ReadMatch takes them by index, from 1 to 9.
std::string KeptMatchLine(const KeptMatch& m) {
    return "MATCH " + std::to_string(m.number) + " " + std::to_string(m.when) + " " + m.host + " " + m.accounts[0] +
           " " + m.accounts[1] + " " + (m.removed[0] ? "1" : "0") + " " + (m.removed[1] ? "1" : "0") + " " +
           KeptReportText(m.reports[0]) + " " + KeptReportText(m.reports[1]) + "\n";
}

std::string KeptNextMatchLine(uint64_t next) { return "NEXTMATCH " + std::to_string(next) + "\n"; }

std::string KeptStandingLine(const std::string& account) { return "STANDING " + account + "\n"; }

std::string KeptOwnerLine(const std::string& account, uint32_t address) {
    // INET_ADDRSTRLEN has room for the longest dotted address and its end, so the conversion fits.
    char dotted[INET_ADDRSTRLEN] = "";
    const in_addr a{address};
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    return "OWNER " + account + " " + dotted + "\n";
}

void EachKeptLine(const KeptData& data, const std::function<void(const std::string& line)>& take) {
    take(KeptHeaderLine(data.rounds));
    for (const Account& a : data.accounts) take(KeptAccountLine(a));
    for (const auto& [account, tags] : data.lists)
        for (const auto& [tag, personas] : tags)
            if (!personas.empty()) take(KeptListLine(account, tag, personas));
    for (const ResultRow& r : data.results) take(KeptResultLine(r));
    for (const KeptMatch& m : data.matches) take(KeptMatchLine(m));
    // Zero means none is kept, and its line would be refused when read.
    if (data.nextMatch != 0) take(KeptNextMatchLine(data.nextMatch));
    for (const std::string& account : data.standing) take(KeptStandingLine(account));
    for (const auto& [account, address] : data.owners) take(KeptOwnerLine(account, address));
}

std::string WriteKeptData(const KeptData& data) {
    std::string text;
    EachKeptLine(data, [&](const std::string& line) { text += line; });
    return text;
}

// On false, `data` may hold the records read before the refused line and is not to be used.
bool ParseKeptData(const std::string& text, KeptData* data, std::string* error) {
    *data = KeptData{};
    // A file cut off within a line is caught here. The line end at the very end also means that
    // each search for one in the loop succeeds.
    if (text.empty() || text.back() != '\n') return RefuseKept(error, 1, "not whole (no line end at its end)");
    KeptSeen seen;
    size_t start = 0;
    for (size_t number = 1; start < text.size(); ++number) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (number == 1) {
            uint64_t rounds = 0;
            // A line shorter than the header text fails the comparison, so the substr after it
            // starts within the line. The terminator is left out of the length.
            if (line.compare(0, sizeof kKeptHeader - 1, kKeptHeader) != 0 ||
                !KeptDecimal(line.substr(sizeof kKeptHeader - 1), 10000000, &rounds) || rounds == 0)
                return RefuseKept(error, number, "not a pelld data file (\"PELLD DATA 1 ROUNDS n\")");
            data->rounds = int32_t(rounds);
            continue;
        }
        const Fields f = SplitKept(line, ' ');
        // Two blanks in a row, a blank at either end and an empty line all show up as an empty
        // field, so no reader is given one.
        for (const std::string& field : f)
            if (field.empty()) return RefuseKept(error, number, "an empty field (one blank between fields)");
        // Stands unless a record's kind matches; the reader's answer then replaces it, with null
        // for a line that was taken.
        const char* why = "no record of a pelld data file";
        for (const auto& record : kKeptRecords)
            if (f[0] == record.kind) why = record.read(f, data, &seen);
        if (why != nullptr) return RefuseKept(error, number, why);
    }
    return true;
}

}  // namespace pelld
