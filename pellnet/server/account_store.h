/*
 * The lobby server's accounts: name, persona, user id and a salted password
 * hash (PBKDF2 with SHA-256, 16 random salt bytes). The password itself is
 * never kept, logged or written anywhere. Thread-safe: one mutex guards the
 * table, since tests add accounts while the server thread reads them.
 */
#ifndef PELLNET_SERVER_ACCOUNT_STORE_H
#define PELLNET_SERVER_ACCOUNT_STORE_H

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "pellnet/server/lobby_names.h"

namespace pelld {

struct Account {
    std::string name;
    std::string persona;
    int32_t userId = 0;
    uint8_t salt[16] = {};
    uint8_t hash[32] = {};
    // Dialogue the next login must pass first (a login context number, 0 none).
    int32_t pendingContext = 0;
    // When the sign-in's form made it (milliseconds since 1970), until it is
    // first signed into after that; 0: kept for good (accounts of the
    // accounts file, and every account once signed into again).
    int64_t madeUnusedMs = 0;
    bool madeByForm = false;  // the data folder keeps it (accounts of the accounts file come from that)
};

// The stored hash of a password: PBKDF2-HMAC-SHA-256 over the 16-byte salt,
// 32 bytes out. Safe to call from any thread.
bool HashPassword(const std::string& password, const uint8_t* salt, int32_t iterations, uint8_t* out);
// Compares two stored hashes in the same time whatever bytes differ.
bool SameHash(const uint8_t* a, const uint8_t* b);
// Fills a new account's 16 salt bytes from the system's random source.
bool MakeSalt(uint8_t* salt);

// The longest account name and password a game sends at sign-in, in bytes
// (UTF-8): its buffers hold 20 with the terminator. The server holds no
// account that could never sign in.
constexpr size_t kMaxSignInName = 19;
constexpr size_t kMaxSignInPassword = 19;

class AccountStore {
public:
    explicit AccountStore(int32_t iIterations) : m_iIterations(iIterations > 0 ? iIterations : 1) {}
    // False when the name or the persona is taken or breaks the text rule
    // (kept_values.h: empty, longer than a game sends ...), or the password
    // is longer than a game sends.
    bool Add(const std::string& name, const std::string& password, const std::string& persona,
             int32_t pendingContext = 0);
    // Adds an account whose salt and hash are already made; false when the
    // name is taken or breaks the text rule, or another account has the
    // persona or it breaks the rule (personas compare as the lobby compares them, without
    // regard to ASCII case). The user id is given here.
    bool AddHashed(Account account);
    bool Find(const std::string& name, Account* pAccount) const;
    bool PersonaTaken(const std::string& persona) const;
    // The user id of the account with this persona, 0 when none has it.
    int32_t UserOfPersona(const std::string& persona) const;
    void ClearPendingContext(const std::string& name);
    // The account was signed into: it is kept for good.
    void SignedInto(const std::string& name);
    // The accounts the form made before `beforeMs` that were never signed
    // into since.
    std::vector<std::string> MadeUnusedBefore(int64_t beforeMs) const;
    // Removes the account, freeing its name and persona; false when none.
    bool Remove(const std::string& name);
    // The accounts the sign-in's form made, by name.
    std::vector<Account> MadeByForm() const;
    // The name of the account with this user id, empty when none has it.
    std::string NameOfUser(int32_t userId) const;
    // Whether the account with this user id came from the accounts file
    // (the operator's, not the form's); false when none has it.
    bool FromAccountsFile(int32_t userId) const;
    // Counts every change of the table: what is kept of it is written anew.
    uint64_t Changes() const;
    // From now on, the names of the accounts that change are noted, each
    // once until taken: what is kept of them is handed over anew.
    void KeepChangedNames();
    std::vector<std::string> TakeChangedNames();
    int32_t Iterations() const { return m_iIterations; }

private:
    // Sets the account's field to 0, counting the change when it was not.
    template <typename T>
    void Clear(const std::string& name, T Account::*field);
    void Changed(const std::string& name);  // with the mutex held

    mutable std::mutex m_Mutex;  // guards every member below but the rounds
    std::map<std::string, Account> m_Accounts;
    ByLobbyName<std::string> m_Personas;  // persona -> account name
    std::map<int32_t, std::string> m_Users;  // user id -> account name
    uint64_t m_Changes = 0;
    bool m_bKeepChanged = false;
    std::set<std::string> m_Changed;  // accounts changed since the last take, when kept (exact keys)
    int32_t m_iNextId = 1000;
    const int32_t m_iIterations;
};

}  // namespace pelld

#endif
