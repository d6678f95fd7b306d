// pelld's data file; see kept_data.h.
#include "pellnet/server/kept_data.h"

#include <arpa/inet.h>

#include <set>

#include "pellnet/lobbyapi.h"
#include "pellnet/server/account_store.h"
#include "pellnet/server/client_text.h"

namespace pelld {
namespace {

constexpr const char kKeptHeader[] = "PELLD DATA 1 ROUNDS ";
constexpr int32_t kMaxKeptScore = 1000000;  // as a report may carry
constexpr size_t kMaxKeptLeague = 31;       // an online league's "OLID"

const char kKeptHex[] = "0123456789abcdef";

std::string KeptHex(const uint8_t* bytes, size_t size) {
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += kKeptHex[bytes[i] >> 4];
        out += kKeptHex[bytes[i] & 15];
    }
    return out;
}

int KeptHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool FromKeptHex(const std::string& text, std::string* out) {
    if (text.size() % 2 != 0) return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = KeptHexDigit(text[i]), low = KeptHexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out->push_back(char(high << 4 | low));
    }
    return true;
}

bool FromKeptHex(const std::string& text, uint8_t* bytes, size_t size) {
    std::string decoded;
    if (text.size() != 2 * size || !FromKeptHex(text, &decoded)) return false;
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(decoded[i]);
    return true;
}

// A decimal without sign or leading zero, within [0, most].
bool KeptDecimal(const std::string& text, uint64_t most, uint64_t* value) {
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

bool IsKeptName(const std::string& text) { return !ClientTextFault(text, TextKind::kAccountName, kMaxSignInName); }
bool IsKeptPersona(const std::string& text) { return !ClientTextFault(text, TextKind::kPersona, kMaxPersonaText); }

std::string KeptReportText(const MatchReport& report) {
    if (!report.in) return "-";
    return std::to_string(report.score[0]) + "," + std::to_string(report.score[1]) + "," +
           (report.vanished[0] ? "1" : "0") + "," + (report.vanished[1] ? "1" : "0") + "," +
           (report.league.empty() ? "-" : KeptHex(reinterpret_cast<const uint8_t*>(report.league.data()), report.league.size()));
}

bool ReadKeptReport(const std::string& text, MatchReport* report) {
    *report = MatchReport{};
    if (text == "-") return true;
    const std::vector<std::string> parts = SplitKept(text, ',');
    uint64_t n[4] = {};
    if (parts.size() != 5 || !KeptDecimal(parts[0], kMaxKeptScore, &n[0]) || !KeptDecimal(parts[1], kMaxKeptScore, &n[1]) ||
        !KeptDecimal(parts[2], 1, &n[2]) || !KeptDecimal(parts[3], 1, &n[3]))
        return false;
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
struct KeptPersonaLess {
    bool operator()(const std::string& a, const std::string& b) const { return LobbyNameCmp(a.c_str(), b.c_str()) < 0; }
};

bool RefuseKept(std::string* error, size_t line, const std::string& why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

}  // namespace

std::string WriteKeptData(const KeptData& data) {
    std::string text = kKeptHeader + std::to_string(data.rounds) + "\n";
    for (const Account& a : data.accounts)
        text += "ACCOUNT " + a.name + " " + a.persona + " " + KeptHex(a.salt, sizeof a.salt) + " " +
                KeptHex(a.hash, sizeof a.hash) + " " + std::to_string(a.madeUnusedMs) + "\n";
    for (const auto& [account, tags] : data.lists)
        for (const auto& [tag, personas] : tags) {
            if (personas.empty()) continue;
            std::string joined;
            for (const std::string& persona : personas) joined += (joined.empty() ? "" : ",") + persona;
            text += "LIST " + account + " " + tag + " " + joined + "\n";
        }
    for (const ResultRow& r : data.results)
        text += "RESULT " + r.persona + " " + std::to_string(r.won) + " " + std::to_string(r.lost) + " " +
                std::to_string(r.drawn) + "\n";
    for (const KeptMatch& m : data.matches)
        text += "MATCH " + std::to_string(m.number) + " " + std::to_string(m.when) + " " + m.host + " " +
                m.accounts[0] + " " + m.accounts[1] + " " + (m.removed[0] ? "1" : "0") + " " +
                (m.removed[1] ? "1" : "0") + " " + KeptReportText(m.reports[0]) + " " + KeptReportText(m.reports[1]) + "\n";
    for (const std::string& account : data.standing) text += "STANDING " + account + "\n";
    for (const auto& [account, address] : data.owners) {
        char dotted[INET_ADDRSTRLEN] = "";
        const in_addr a{address};
        inet_ntop(AF_INET, &a, dotted, sizeof dotted);
        text += "OWNER " + account + " " + dotted + "\n";
    }
    return text;
}

bool ParseKeptData(const std::string& text, KeptData* data, std::string* error) {
    *data = KeptData{};
    if (text.size() > kMaxKeptFileBytes) return RefuseKept(error, 1, "larger than pelld writes");
    if (text.empty() || text.back() != '\n') return RefuseKept(error, 1, "not whole (no line end at its end)");
    std::set<std::string> names;
    std::set<std::string, KeptPersonaLess> personas, boardPersonas;
    std::set<uint64_t> numbers;
    size_t start = 0;
    for (size_t number = 1; start < text.size(); ++number) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (number == 1) {
            uint64_t rounds = 0;
            if (line.compare(0, sizeof kKeptHeader - 1, kKeptHeader) != 0 ||
                !KeptDecimal(line.substr(sizeof kKeptHeader - 1), 10000000, &rounds) || rounds == 0)
                return RefuseKept(error, number, "not a pelld data file (\"PELLD DATA 1 ROUNDS n\")");
            data->rounds = int32_t(rounds);
            continue;
        }
        const std::vector<std::string> f = SplitKept(line, ' ');
        for (const std::string& field : f)
            if (field.empty()) return RefuseKept(error, number, "an empty field (one blank between fields)");
        const std::string& kind = f[0];
        if (kind == "ACCOUNT") {
            Account a;
            uint64_t made = 0;
            if (f.size() != 6) return RefuseKept(error, number, "ACCOUNT takes name persona salt hash madeUnusedMs");
            a.name = f[1];
            a.persona = f[2];
            if (!IsKeptName(a.name)) return RefuseKept(error, number, "not an account's name");
            if (!IsKeptPersona(a.persona)) return RefuseKept(error, number, "not a persona");
            if (!FromKeptHex(f[3], a.salt, sizeof a.salt) || !FromKeptHex(f[4], a.hash, sizeof a.hash))
                return RefuseKept(error, number, "a salt of 32 and a hash of 64 hex digits");
            if (!KeptDecimal(f[5], uint64_t(INT64_MAX), &made)) return RefuseKept(error, number, "not a time");
            a.madeUnusedMs = int64_t(made);
            if (!names.insert(a.name).second) return RefuseKept(error, number, "the account " + a.name + " twice");
            if (!personas.insert(a.persona).second) return RefuseKept(error, number, "the persona " + a.persona + " twice");
            if (data->accounts.size() >= kMaxKeptAccounts) return RefuseKept(error, number, "too many accounts");
            data->accounts.push_back(std::move(a));
        } else if (kind == "LIST") {
            if (f.size() != 4) return RefuseKept(error, number, "LIST takes account tag personas");
            if (!IsKeptName(f[1]) || !IsKeptPersona(f[2])) return RefuseKept(error, number, "not an account's name and a tag");
            auto& tags = data->lists[f[1]];
            if (tags.count(f[2]) != 0) return RefuseKept(error, number, "the list " + f[2] + " of " + f[1] + " twice");
            if (tags.size() >= kMaxKeptListTags) return RefuseKept(error, number, "too many lists of " + f[1]);
            std::vector<std::string> entries = SplitKept(f[3], ',');
            std::set<std::string> seen;
            if (entries.size() > kMaxKeptListEntries) return RefuseKept(error, number, "too long a list");
            for (const std::string& entry : entries)
                if (!IsKeptPersona(entry) || !seen.insert(entry).second)
                    return RefuseKept(error, number, "a list of personas, each once");
            tags[f[2]] = std::move(entries);
        } else if (kind == "RESULT") {
            uint64_t n[3] = {};
            if (f.size() != 5) return RefuseKept(error, number, "RESULT takes persona won lost drawn");
            if (!IsKeptPersona(f[1])) return RefuseKept(error, number, "not a persona");
            for (int i = 0; i < 3; ++i)
                if (!KeptDecimal(f[size_t(2 + i)], kMaxKeptCount, &n[i])) return RefuseKept(error, number, "not a count");
            if (!boardPersonas.insert(f[1]).second) return RefuseKept(error, number, "the persona " + f[1] + " twice");
            if (data->results.size() >= kMaxKeptResults) return RefuseKept(error, number, "too many results");
            data->results.push_back(ResultRow{f[1], int32_t(n[0]), int32_t(n[1]), int32_t(n[2])});
        } else if (kind == "MATCH") {
            KeptMatch m;
            uint64_t when = 0, removed[2] = {};
            if (f.size() != 10) return RefuseKept(error, number, "MATCH takes number when host account0 account1 removed0 removed1 report0 report1");
            if (!KeptDecimal(f[1], MatchNumbers::kMaxNext, &m.number) || m.number == 0)
                return RefuseKept(error, number, "not a match number");
            if (!KeptDecimal(f[2], UINT32_MAX, &when) || when == 0) return RefuseKept(error, number, "not a start second");
            m.when = uint32_t(when);
            m.host = f[3];
            m.accounts[0] = f[4];
            m.accounts[1] = f[5];
            if (!IsKeptName(m.host) || !IsKeptName(m.accounts[0]) || !IsKeptName(m.accounts[1]) || m.accounts[0] == m.accounts[1] ||
                (m.host != m.accounts[0] && m.host != m.accounts[1]))
                return RefuseKept(error, number, "not two players' accounts, one of them the host");
            if (!KeptDecimal(f[6], 1, &removed[0]) || !KeptDecimal(f[7], 1, &removed[1]))
                return RefuseKept(error, number, "removed is 0 or 1");
            m.removed[0] = removed[0] != 0;
            m.removed[1] = removed[1] != 0;
            if (!ReadKeptReport(f[8], &m.reports[0]) || !ReadKeptReport(f[9], &m.reports[1]))
                return RefuseKept(error, number, "not a report");
            if (!numbers.insert(m.number).second) return RefuseKept(error, number, "the match number twice");
            if (data->matches.size() >= kMaxKeptMatches) return RefuseKept(error, number, "too many matches");
            data->matches.push_back(std::move(m));
        } else if (kind == "STANDING") {
            if (f.size() != 2 || !IsKeptName(f[1])) return RefuseKept(error, number, "STANDING takes an account's name");
            if (data->standing.count(f[1]) != 0) return RefuseKept(error, number, "the standing of " + f[1] + " twice");
            if (data->standing.size() >= kMaxKeptAccounts) return RefuseKept(error, number, "too many standings");
            data->standing.insert(f[1]);
        } else if (kind == "OWNER") {
            in_addr address{};
            if (f.size() != 3) return RefuseKept(error, number, "OWNER takes account address");
            if (!IsKeptName(f[1])) return RefuseKept(error, number, "not an account's name");
            // Dotted decimal as written, four parts: inet_pton takes no other form.
            if (inet_pton(AF_INET, f[2].c_str(), &address) != 1) return RefuseKept(error, number, "not an IPv4 address");
            if (data->owners.count(f[1]) != 0) return RefuseKept(error, number, "the owner of " + f[1] + " twice");
            if (data->owners.size() >= kMaxKeptOwners) return RefuseKept(error, number, "too many owners");
            data->owners[f[1]] = address.s_addr;
        } else {
            return RefuseKept(error, number, "no record of a pelld data file");
        }
    }
    return true;
}

}  // namespace pelld
