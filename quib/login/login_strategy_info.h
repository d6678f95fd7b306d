// LoginStrategyInfo: the state one login's stages share: the network
// library's lobby-login handle, the current login context, the alert flags,
// the terms flag and the user's account entries. It builds the Alert of a
// server alert, names contexts and statuses for the log and computes the
// server address. The platform derives it to supply the login parameters.
//
// The account password is a secret: it is never printed, and it is wiped
// when the information is reset or destroyed.
#pragma once

#include <cstdint>

#include "pellnet/lobbylogin.h"
#include "quib/core/debug/debug_client.h"

namespace Quib {

class Alert;
class Dictionary;
class LoginStrategy;

class LoginStrategyInfo : public DebugClient {
  public:
    static constexpr uint32_t kEmailSize = 257;
    static constexpr uint32_t kPasswordSize = 65;
    static constexpr uint32_t kServerAddressSize = 64;

    LoginStrategyInfo();
    ~LoginStrategyInfo() override;

    // A new dictionary with the first submission's parameters, handed to the
    // collector.
    virtual Dictionary* GetParametersForLoginContext(int32_t slotIndex) = 0;

    void Reset();

    LobbyLoginRefT* GetLobbyLogin() const { return m_pLobbyLogin; }
    void SetLobbyLogin(LobbyLoginRefT* login) { m_pLobbyLogin = login; }
    // Destroys the handle and forgets it.
    void DestroyLobbyLogin();
    int32_t GetCurrentContext() const { return m_iCurrentContext; }
    void SetCurrentContext(int32_t context) { m_iCurrentContext = context; }
    bool IsTermsAccepted() const { return m_bTermsAccepted; }
    void SetTermsAccepted(bool accepted) { m_bTermsAccepted = accepted; }
    bool IsAlertPending() const { return m_bAlertPending; }
    void SetAlertPending(bool pending) { m_bAlertPending = pending; }
    bool IsAlertFatal() const { return m_bAlertFatal; }
    void ClearAlertFlags() {
        m_bAlertPending = false;
        m_bAlertFatal = false;
        m_pOwnAlert = nullptr;
    }
    // Raises a fatal alert of the login's own, one the server has no part
    // in (an account text that did not fit); GetAlert then builds it.
    void RaiseOwnAlert(const LobbyLoginAlertT* record) {
        m_pOwnAlert = record;
        m_bAlertPending = true;
    }
    // The game's account texts the login refuses before it connects.
    static const LobbyLoginAlertT kUserNameTooLong;
    static const LobbyLoginAlertT kPasswordTooLong;
    // The link to the lobby went (or the SDK closed it) before the login's end.
    static const LobbyLoginAlertT kConnectionLost;

    const char* GetAccountEmail() const { return m_strAccountEmail; }
    const char* GetAccountPassword() const { return m_strAccountPassword; }
    const char* GetAccountParentEmail() const { return m_strParentEmail; }
    void SetAccountEmail(const char* text);
    void SetAccountPassword(const char* text);
    void SetAccountParentEmail(const char* text);

    void GetServerAddress(char* buffer, uint32_t size);
    // A new alert for the pending server alert, with one action bound to
    // the login, or null.
    Alert* GetAlert(LoginStrategy* strategy);

    static const char* GetContextString(int32_t context);
    static const char* GetStatusString(int32_t status);
    static const LobbyLoginAlertT* GetAlertTable();
    // Passed with the information to every submission; only logs.
    static void SubmitCallback(LobbyLoginRefT* login, int32_t previousContext, int32_t status, void* context);

  private:
    LobbyLoginRefT* m_pLobbyLogin = nullptr;
    int32_t m_iCurrentContext = LOBBYLOGIN_CONTEXT_INVALID;
    bool m_bTermsAccepted = false;
    bool m_bAlertPending = false;
    bool m_bAlertFatal = false;
    const LobbyLoginAlertT* m_pOwnAlert = nullptr;  // static records only
    char m_strAccountEmail[kEmailSize] = {};
    char m_strAccountPassword[kPasswordSize] = {};
    char m_strParentEmail[kEmailSize] = {};
};

// This platform's information: the facade's user name, password and persona.
class LoginStrategyInfoConcrete final : public LoginStrategyInfo {
  public:
    LoginStrategyInfoConcrete();
    ~LoginStrategyInfoConcrete() override;
    Dictionary* GetParametersForLoginContext(int32_t slotIndex) override;
};

// Formats a four-character code top byte first, '?' for a byte outside
// 32..122, into five bytes.
void FormatFourCharacters(uint32_t code, char (&out)[5]);

}  // namespace Quib
