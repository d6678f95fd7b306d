// Accounts with salted password hashes; comparison of hashes takes the same
// time whatever bytes differ.
#include "pellnet/server/account_store.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace pelld {

bool AccountStore::Hash(const std::string& password, const uint8_t* salt, uint8_t* out) const {
    return PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, 16, m_iIterations, EVP_sha256(), 32,
                             out) == 1;
}

bool AccountStore::Add(const std::string& name, const std::string& password, const std::string& persona,
                       int32_t pendingContext) {
    if (name.empty()) return false;
    Account account;
    account.name = name;
    account.persona = persona.empty() ? name : persona;
    account.pendingContext = pendingContext;
    if (RAND_bytes(account.salt, sizeof(account.salt)) != 1) return false;
    if (!Hash(password, account.salt, account.hash)) return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Accounts.count(name)) return false;
    account.userId = m_iNextId++;
    m_Accounts.emplace(name, account);
    return true;
}

AuthResult AccountStore::Check(const std::string& name, const std::string& password, Account* pAccount) const {
    Account account;
    if (!Find(name, &account)) return AuthResult::NoAccount;
    uint8_t hash[32];
    if (!Hash(password, account.salt, hash) || CRYPTO_memcmp(hash, account.hash, sizeof(hash)) != 0)
        return AuthResult::BadPassword;
    if (pAccount) *pAccount = account;
    return AuthResult::Ok;
}

bool AccountStore::Find(const std::string& name, Account* pAccount) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Accounts.find(name);
    if (it == m_Accounts.end()) return false;
    if (pAccount) *pAccount = it->second;
    return true;
}

void AccountStore::ClearPendingContext(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Accounts.find(name);
    if (it != m_Accounts.end()) it->second.pendingContext = 0;
}

}  // namespace pelld
