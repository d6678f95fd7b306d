// Accounts with salted password hashes; comparison of hashes takes the same
// time whatever bytes differ.
#include "pellnet/server/account_store.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "pellnet/lobbyapi.h"
#include "pellnet/server/kept_values.h"

namespace pelld {

bool HashPassword(const std::string& password, const uint8_t* salt, int32_t iterations, uint8_t* out) {
    return PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, 16, iterations, EVP_sha256(), 32, out) ==
           1;
}

bool SameHash(const uint8_t* a, const uint8_t* b) { return CRYPTO_memcmp(a, b, 32) == 0; }

bool MakeSalt(uint8_t* salt) { return RAND_bytes(salt, 16) == 1; }

bool AccountStore::Add(const std::string& name, const std::string& password, const std::string& persona,
                       int32_t pendingContext) {
    if (name.empty() || password.size() > kMaxSignInPassword) return false;
    Account account;
    account.name = name;
    account.persona = persona.empty() ? name : persona;
    account.pendingContext = pendingContext;
    if (!MakeSalt(account.salt)) return false;
    if (!HashPassword(password, account.salt, m_iIterations, account.hash)) return false;
    return AddHashed(std::move(account));
}

bool AccountStore::AddHashed(Account account) {
    // What the store holds, the data folder's reader takes (kept_values.h).
    if (AccountNameFault(account.name) != nullptr || PersonaFault(account.persona) != nullptr) return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Accounts.count(account.name) || m_Personas.count(account.persona)) return false;
    account.userId = m_iNextId++;
    const std::string name = account.name;
    m_Personas.emplace(account.persona, name);
    m_Users.emplace(account.userId, name);
    Changed(name);
    m_Accounts.emplace(name, std::move(account));
    return true;
}

bool AccountStore::PersonaTaken(const std::string& persona) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Personas.count(persona) != 0;
}

int32_t AccountStore::UserOfPersona(const std::string& persona) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Personas.find(persona);
    return it == m_Personas.end() ? 0 : m_Accounts.at(it->second).userId;
}

bool AccountStore::Find(const std::string& name, Account* pAccount) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Accounts.find(name);
    if (it == m_Accounts.end()) return false;
    if (pAccount) *pAccount = it->second;
    return true;
}

template <typename T>
void AccountStore::Clear(const std::string& name, T Account::*field) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Accounts.find(name);
    if (it == m_Accounts.end() || it->second.*field == 0) return;
    it->second.*field = 0;
    Changed(name);
}

void AccountStore::ClearPendingContext(const std::string& name) { Clear(name, &Account::pendingContext); }

void AccountStore::SignedInto(const std::string& name) { Clear(name, &Account::madeUnusedMs); }

std::vector<std::string> AccountStore::MadeUnusedBefore(int64_t beforeMs) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> names;
    for (const auto& [name, account] : m_Accounts)
        if (account.madeUnusedMs != 0 && account.madeUnusedMs < beforeMs) names.push_back(name);
    return names;
}

bool AccountStore::Remove(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Accounts.find(name);
    if (it == m_Accounts.end()) return false;
    m_Personas.erase(it->second.persona);
    m_Users.erase(it->second.userId);
    Changed(name);
    m_Accounts.erase(it);
    return true;
}

std::vector<Account> AccountStore::MadeByForm() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<Account> made;
    for (const auto& entry : m_Accounts)
        if (entry.second.madeByForm) made.push_back(entry.second);
    return made;
}

std::string AccountStore::NameOfUser(int32_t userId) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Users.find(userId);
    return it == m_Users.end() ? std::string() : it->second;
}

void AccountStore::Changed(const std::string& name) {
    ++m_Changes;
    if (m_bKeepChanged) m_Changed.insert(name);
}

void AccountStore::KeepChangedNames() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bKeepChanged = true;
}

std::vector<std::string> AccountStore::TakeChangedNames() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> names(m_Changed.begin(), m_Changed.end());
    m_Changed.clear();
    return names;
}

bool AccountStore::FromAccountsFile(int32_t userId) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Users.find(userId);
    if (it == m_Users.end()) return false;
    const auto account = m_Accounts.find(it->second);
    return account != m_Accounts.end() && !account->second.madeByForm;
}

uint64_t AccountStore::Changes() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Changes;
}

}  // namespace pelld
