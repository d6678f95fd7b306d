// The pellnet test helpers. The server runs on its own thread; the client
// side is pumped on the calling (the test's "game") thread.
#include "pellnet/testing/lobby_fixture.h"

#include <ctime>

#include "pellnet/netconn.h"
#include "pellnet/tagfield.h"

namespace pellnet::testing {

namespace {

void SleepMs(int ms) {
    timespec pause{0, long(ms) * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

int64_t NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

std::string WithText(const std::string& fields, const char* key, const std::string& text) {
    char body[8192] = "";
    snprintf(body, sizeof body, "%s", fields.c_str());
    TagFieldSetString(body, sizeof body, key, text.c_str());
    return body;
}

int32_t FieldNumber(const std::string& text, const char* key) {
    return TagFieldGetNumber(TagFieldFind(text.c_str(), key), 0);
}

std::string FieldText(const std::string& text, const char* key) {
    char value[256] = {};
    TagFieldGetString(TagFieldFind(text.c_str(), key), value, sizeof value, "");
    return value;
}

std::string CreateAccountForm(const std::string& mail) {
    char form[256] = "";
    TagFieldSetNumber(form, sizeof form, "CONTEXT", LOBBYLOGIN_CONTEXT_CREATE);
    TagFieldSetString(form, sizeof form, "MAIL", mail.c_str());
    TagFieldSetString(form, sizeof form, "PASS", "pw");
    return form;
}

NetGameDistRefT* CreateDistribution(NetGameLinkRefT* link) {
    return NetGameDistCreate(link, &NetGameLinkStatus, &NetGameLinkSend, &NetGameLinkRecv, 16384, 8192);
}

bool PumpUntil(const std::function<bool()>& condition, int deadlineMs) {
    const int64_t deadline = NowMs() + deadlineMs;
    for (;;) {
        NetConnIdle();
        if (condition()) return true;
        if (NowMs() >= deadline) return false;
        SleepMs(1);
    }
}

void PumpFor(int milliseconds) {
    const int64_t deadline = NowMs() + milliseconds;
    while (NowMs() < deadline) {
        NetConnIdle();
        SleepMs(1);
    }
}

TestServer::TestServer(pelld::ServerOptions options) {
    options.control = true;
    options.hashIterations = 1000;  // salted and hashed as in production, only cheaper
    if (!options.log)
        options.log = [this](const char* line) {
            std::lock_guard<std::mutex> lock(m_LogMutex);
            m_LogLines.emplace_back(line);
        };
    m_Server = std::make_unique<pelld::LobbyServer>(options);
    m_bStarted = m_Server->Start();
}

TestServer::~TestServer() { m_Server->Stop(); }

bool TestServer::AddFreeAccount(const std::string& name, const std::string& password, const std::string& persona) {
    pelld::Account account;
    account.name = name;
    account.persona = persona;
    account.madeByForm = true;
    pelld::AccountStore& accounts = m_Server->Accounts();
    return pelld::MakeSalt(account.salt) &&
           pelld::HashPassword(password, account.salt, accounts.Iterations(), account.hash) &&
           accounts.AddHashed(account);
}

int TestServer::CountLogged(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_LogMutex);
    int count = 0;
    for (const std::string& line : m_LogLines) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

std::vector<std::string> TestServer::LogLines() const {
    std::lock_guard<std::mutex> lock(m_LogMutex);
    return m_LogLines;
}

TestClient::TestClient() {
    m_pLobby = LobbyApiCreate("VERS=1 SKU=Windows SLUS=TEST", nullptr, nullptr, nullptr);
    m_pLogin = LobbyLoginCreate(m_pLobby, nullptr);
}

TestClient::~TestClient() {
    LobbyLoginDestroy(m_pLogin);
    LobbyApiDestroy(m_pLobby);
}

bool TestClient::Connect(uint16_t port) {
    LobbyLoginSetContextCB(m_pLogin, LOBBYLOGIN_CONTEXT_CONNECT, nullptr, nullptr);
    char params[128] = "";
    TagFieldSetString(params, sizeof(params), "NAME", "127.0.0.1");
    TagFieldSetNumber(params, sizeof(params), "PORT", port);
    if (LobbyLoginSubmitCB(m_pLogin, LOBBYLOGIN_CONTEXT_CONNECT, params, nullptr, nullptr) != 0) return false;
    return PumpUntil([&] { return LobbyLoginGetContext(m_pLogin) == LOBBYLOGIN_CONTEXT_LOGIN; });
}

int32_t TestClient::SubmitAndWait(const char* pParams) {
    const int32_t context = LobbyLoginGetContext(m_pLogin);
    if (LobbyLoginSubmitCB(m_pLogin, context, pParams, nullptr, nullptr) != 0) return -1;
    int32_t status = -1;
    const bool answered = PumpUntil([&] {
        status = LobbyLoginGetStatus(m_pLogin, context);
        return status != LOBBYLOGIN_STATUS_NETWORK;
    });
    return answered ? status : -1;
}

bool TestClient::ConnectAndLogin(uint16_t port, const std::string& name, const std::string& password) {
    if (!Connect(port)) return false;
    char params[256] = "";
    TagFieldSetString(params, sizeof(params), "NAME", name.c_str());
    TagFieldSetString(params, sizeof(params), "PASS", password.c_str());
    if (SubmitAndWait(params) != LOBBYLOGIN_STATUS_GOTO) return false;
    return LobbyApiStatus(m_pLobby, PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0) == 1;
}

int32_t TestClient::Request(const char* command, const std::string& text, std::string* body) {
    struct Reply {
        bool done = false;
        int32_t code = -1;
        std::string body;
    } reply;
    const int32_t id = LobbyApiRequestCB(
        m_pLobby, PELL_FOURCC(command[0], command[1], command[2], command[3]), text.c_str(),
        [](LobbyApiRefT*, const LobbyMsgT* m, void* c) {
            auto* r = static_cast<Reply*>(c);
            r->done = true;
            r->code = m->iCode;
            r->body = m->pData != nullptr ? m->pData : "";
        },
        &reply);
    if (id <= 0 || !PumpUntil([&] { return reply.done; })) return -1;
    if (body != nullptr) *body = reply.body;
    return reply.code;
}

}  // namespace pellnet::testing
