// pelld's accounts file: the accounts the server creates at its start, one a
// line, "NAME PASSWORD PERSONA" separated by blanks (so no field holds a
// blank: a line of four fields is refused); blank lines and lines
// starting with '#' are skipped. Nothing in the file is trusted: a line of
// another shape, a field too long for the lobby, a name or a persona that an
// earlier line took (personas compare as the lobby compares them, without
// regard to case) refuses the whole file, naming the line.
#pragma once

#include <string>
#include <vector>

#include "pellnet/server/account_store.h"
#include "pellnet/server/client_text.h"

namespace pelld {

struct AccountLine {
    int line = 0;  // from 1
    std::string name, password, persona;
};

// Longest fields the lobby takes, in bytes (UTF-8): a persona is what users
// find each other by (15 bytes on the wire); a name and a password, what a
// game sends at sign-in (account_store.h).
constexpr size_t kMaxAccountName = kMaxSignInName;
constexpr size_t kMaxAccountPassword = kMaxSignInPassword;
constexpr size_t kMaxAccountPersona = kMaxPersonaText;

// The accounts of `text`; false with `error` ("line N: why") when the text
// is refused.
bool ParseAccounts(const std::string& text, std::vector<AccountLine>* accounts, std::string* error);

}  // namespace pelld
