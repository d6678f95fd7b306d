// The lobby server's socket set-up and thread; the loop and the request
// handlers are in lobby_server_impl.h. Everything below Run is on the server
// thread; other threads touch only the atomics, the account store (locked)
// and the wake pipe that Stop writes.
#include "pellnet/server/kept_state.h"
#include "pellnet/server/lobby_server_impl.h"

namespace pelld {

LobbyServer::LobbyServer(ServerOptions options)
    : m_Options(std::move(options)),
      m_Accounts(m_Options.hashIterations),
      m_iDataLock(m_Options.dataFolder.empty() ? -1 : LockKeptFolder(m_Options.dataFolder, &m_DataError)),
      // A folder another pelld holds: its numbers are not touched either.
      m_MatchNumbers(m_DataError.empty() ? m_Options.matchNumbersFile : std::string()) {
    if (m_Options.dataFolder.empty() || !m_DataError.empty()) return;
    m_Kept = std::make_unique<KeptData>();
    ReadKeptFolder(m_Options.dataFolder, m_Accounts.Iterations(), m_Kept.get(), &m_DataError);
}

LobbyServer::~LobbyServer() {
    Stop();
    if (m_iDataLock >= 0) close(m_iDataLock);
    if (m_iListen >= 0) close(m_iListen);
    for (int fd : m_aWake)
        if (fd >= 0) close(fd);
}

bool LobbyServer::Bind() {
    if (m_iListen >= 0) return true;
    m_iBindError = 0;
    if (m_aWake[0] < 0 && pipe2(m_aWake, O_NONBLOCK | O_CLOEXEC) != 0) {
        m_iBindError = errno;
        return false;
    }
    m_iListen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_iListen < 0) {
        m_iBindError = errno;
        return false;
    }
    int one = 1;
    setsockopt(m_iListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_Options.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never beyond this machine
    socklen_t length = sizeof(addr);
    if (bind(m_iListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(m_iListen, 256) != 0 ||
        getsockname(m_iListen, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        m_iBindError = errno;
        close(m_iListen);
        m_iListen = -1;
        return false;
    }
    m_uPort = ntohs(addr.sin_port);
    return true;
}

bool LobbyServer::Start() {
    if (m_Thread.joinable() || !Bind()) return false;
    m_bStop.store(false);
    m_Thread = std::thread([this] { Run(); });
    return true;
}

void LobbyServer::Run() {
    if (m_iListen < 0) return;
    Impl impl(*this);
    impl.Loop();
}

void LobbyServer::Stop() {
    m_bStop.store(true);
    if (m_aWake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(m_aWake[1], &byte, 1);
    }
    if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) m_Thread.join();
}

}  // namespace pelld
