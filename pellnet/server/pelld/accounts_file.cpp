/*
 * Turns the text of an accounts file into checked records, stopping at the first line at fault. A
 * line is split into fields, then held to the byte, length and client text rules, and last
 * compared with the names and personas taken so far; only then is it recorded. Both lookups hold
 * indexes into the output list, which lets a refusal name the earlier line. After a refusal that
 * list still holds the accounts before the fault, so it is of use only when the result is true.
 */
#include "pellnet/server/pelld/accounts_file.h"

#include <map>
#include <sstream>

#include "pellnet/lobbyapi.h"
#include "pellnet/server/client_text.h"
#include "pellnet/server/lobby_names.h"

namespace pelld {
namespace {

// The result is false in every case, so a check can give its reason and end the parse in one
// statement.
bool Refuse(std::string* error, int line, const std::string& why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

bool Printable(const std::string& field) {
    for (const char c : field)
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) return false;
    return true;
}

// "the name x is 21 bytes long; at most 19 (a game sends no more)": sizes in
// bytes, as a field of non-ASCII letters takes more bytes than letters.
std::string TooLong(const std::string& what, const std::string& field, size_t most) {
    return what + " is " + std::to_string(field.size()) + " bytes long; at most " + std::to_string(most) +
           (most == kMaxAccountPersona ? " (the lobby's limit)" : " (a game sends no more at sign-in)");
}


}  // namespace

bool ParseAccounts(const std::string& text, std::vector<AccountLine>* accounts, std::string* error) {
    accounts->clear();
    // To the index of the account that took it.
    std::map<std::string, size_t> names;
    ByLobbyName<size_t> personas;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // A blank line of a text with CRLF ends would otherwise count as an account line and be
        // refused for its missing fields.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        if (line.find('\0') != std::string::npos) return Refuse(error, number, "holds a zero byte");
        std::istringstream fields(line);
        AccountLine account;
        account.line = number;
        std::string extra;
        // A '#' starts a comment only as the line's first non-blank: "ann #pw Ann" gives the
        // password "#pw".
        if (!(fields >> account.name >> account.password >> account.persona))
            return Refuse(error, number, "expected NAME PASSWORD PERSONA");
        // The extra field is not shown: it may be a piece of a password.
        if (fields >> extra)
            return Refuse(error, number,
                          "more than NAME PASSWORD PERSONA; blanks separate the fields, so none (a password "
                          "neither) can hold a blank");
        if (!Printable(account.password)) return Refuse(error, number, "the password holds a control character");
        if (account.name.size() > kMaxAccountName)
            return Refuse(error, number, TooLong("the name " + account.name, account.name, kMaxAccountName));
        // Unlike the name and persona messages, this one gives only the size, so no password
        // reaches the error text.
        if (account.password.size() > kMaxAccountPassword)
            return Refuse(error, number, TooLong("the password", account.password, kMaxAccountPassword));
        if (account.persona.size() > kMaxAccountPersona)
            return Refuse(error, number, TooLong("the persona " + account.persona, account.persona, kMaxAccountPersona));
        // The rule of names and personas made over the wire holds here too.
        if (const char* fault = ClientTextFault(account.name, TextKind::kAccountName, kMaxAccountName))
            return Refuse(error, number, std::string("the name is ") + fault);
        if (const char* fault = ClientTextFault(account.persona, TextKind::kPersona, kMaxAccountPersona))
            return Refuse(error, number, std::string("the persona is ") + fault);
        // Names compare byte for byte, so "Ann" and "ann" are two names, while as personas they
        // would collide.
        if (const auto taken = names.find(account.name); taken != names.end())
            return Refuse(error, number,
                          "the name " + account.name + " is taken (line " +
                              std::to_string((*accounts)[taken->second].line) + ")");
        if (const auto taken = personas.find(account.persona); taken != personas.end()) {
            const AccountLine& earlier = (*accounts)[taken->second];
            return Refuse(error, number,
                          "the persona " + account.persona + " is taken by " + earlier.name + " (line " +
                              std::to_string(earlier.line) + ")");
        }
        // The size before the append is this account's index, 0 for the first. Both lookups copy
        // their key before the move below empties the record.
        names.emplace(account.name, accounts->size());
        personas.emplace(account.persona, accounts->size());
        accounts->push_back(std::move(account));
    }
    // A text with no account lines is accepted and gives an empty list.
    return true;
}

}  // namespace pelld
