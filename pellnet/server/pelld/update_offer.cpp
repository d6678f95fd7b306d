// pelld's product update offer: its server files and its HTTP file server.
#include "pellnet/server/pelld/update_offer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pelld {
namespace {

// A request line and its headers: anything longer is refused.
constexpr size_t kMaxRequest = 4096;
// A client has this long to send its request and take each piece of the
// answer: a silent one holds the server no longer.
constexpr int kClientTimeoutSeconds = 5;

// Names that go into an address and a server file's text unchanged.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 63 || name[0] == '.') return false;
    for (const char c : name)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

// A path below the client's update directory, of plain names.
bool IsPlainTarget(const std::string& target) {
    if (target.empty() || target.size() > 200) return false;
    size_t start = 0;
    while (start <= target.size()) {
        const size_t end = std::min(target.find('/', start), target.size());
        if (!IsPlainName(target.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// The checksum the client compares a download with: FNV-1 over the bytes,
// a zero byte taken as 2.
uint32_t DownloadChecksum(const std::string& bytes) {
    uint32_t hash = 0x811C9DC5u;
    for (const char c : bytes) {
        const uint8_t byte = static_cast<uint8_t>(c);
        hash = (hash * 16777619u) ^ (byte == 0 ? 2u : byte);
    }
    return hash;
}

bool SendAll(int connection, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = send(connection, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

}  // namespace

bool UpdateOffer::ParseFileArgument(const char* text, UpdateFile* file, std::string* why) {
    const std::string argument = text != nullptr ? text : "";
    const size_t colon = argument.find(':');
    file->name = argument.substr(0, colon);
    file->target = colon == std::string::npos ? file->name : argument.substr(colon + 1);
    if (!IsPlainName(file->name)) {
        *why = "--update-file takes NAME or NAME:TARGET, NAME a file of --files (letters, digits, '.', '_', '-'), not \"" +
               argument + "\"";
        return false;
    }
    if (!IsPlainTarget(file->target)) {
        *why = "--update-file: the target \"" + file->target +
               "\" must be a relative path of such names, separated by '/'";
        return false;
    }
    return true;
}

bool UpdateOffer::ReadFiles(const char* directory, std::vector<UpdateFile>* files, std::string* why) {
    if (files->size() > kMaxFiles) {
        *why = "an update has at most " + std::to_string(kMaxFiles) + " files";
        return false;
    }
    for (UpdateFile& file : *files) {
        const std::string path = std::string(directory) + "/" + file.name;
        struct stat info {};
        FILE* in = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && size_t(info.st_size) <= kMaxFileBytes
                       ? fopen(path.c_str(), "rb")
                       : nullptr;
        if (in == nullptr) {
            *why = "--update-file: cannot read " + path + " (a file of --files of at most 64 MiB)";
            return false;
        }
        file.bytes.resize(size_t(info.st_size));
        file.bytes.resize(fread(file.bytes.data(), 1, file.bytes.size(), in));
        const bool whole = ferror(in) == 0 && file.bytes.size() == size_t(info.st_size);
        fclose(in);
        if (!whole) {
            *why = "--update-file: cannot read " + path;
            return false;
        }
    }
    return true;
}

bool UpdateOffer::Start(std::vector<UpdateFile> files, std::string* why) {
    m_Files = std::move(files);
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_Listener, 16) != 0 || getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        *why = std::string("the update's file server cannot listen on 127.0.0.1: ") + strerror(errno);
        if (m_Listener >= 0) close(m_Listener);
        m_Listener = -1;
        return false;
    }
    m_Port = ntohs(address.sin_port);
    m_Stop = false;
    m_Thread = std::thread([this] { Serve(); });
    return true;
}

void UpdateOffer::Stop() {
    if (!m_Thread.joinable()) return;
    m_Stop = true;
    m_Thread.join();
    close(m_Listener);
    m_Listener = -1;
}

void UpdateOffer::AddServerFiles(const std::string& version,
                                 std::vector<std::pair<std::string, std::string>>* files) const {
    const std::string versionLine = "QUIB_PRODUCTUPDATE_VERSION=" + version + "\n";
    bool merged = false;
    for (auto& [name, text] : *files) {
        if (name != "quib_core.cfg") continue;
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += versionLine;
        merged = true;
    }
    if (!merged) files->emplace_back("quib_core.cfg", versionLine);
    std::string description = "RETRIES=2\n";
    for (size_t i = 0; i < m_Files.size(); ++i) {
        const UpdateFile& file = m_Files[i];
        const std::string n = std::to_string(i + 1);
        char checksum[16];
        snprintf(checksum, sizeof checksum, "%u", DownloadChecksum(file.bytes));
        description += "URL" + n + "=http://127.0.0.1:" + std::to_string(m_Port) + "/" + file.name + "\nTYP" + n +
                       "=1\nFMT" + n + "=0\nCRC" + n + "=" + checksum + "\nTGT" + n + "=" + file.target + "\n";
    }
    for (auto& [name, text] : *files)
        if (name == "quib_patch.cfg") text = description;
    bool described = false;
    for (const auto& entry : *files) described = described || entry.first == "quib_patch.cfg";
    if (!described) files->emplace_back("quib_patch.cfg", description);
}

void UpdateOffer::Serve() {
    while (!m_Stop) {
        pollfd listener {m_Listener, POLLIN, 0};
        if (poll(&listener, 1, 200) <= 0) continue;
        const int connection = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        timeval timeout {kClientTimeoutSeconds, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        Answer(connection);
        close(connection);
    }
}

// "GET /NAME ..." of a served file: the file; anything else 404, and a
// request that does not end within its bounds gets no answer.
void UpdateOffer::Answer(int connection) {
    std::string request;
    char chunk[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (request.size() > kMaxRequest || m_Stop) return;
        const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0) return;
        request.append(chunk, size_t(got));
    }
    const UpdateFile* found = nullptr;
    if (request.compare(0, 5, "GET /") == 0) {
        const size_t end = request.find(' ', 5);
        const std::string name = request.substr(5, end == std::string::npos ? 0 : end - 5);
        for (const UpdateFile& file : m_Files)
            if (file.name == name) found = &file;
    }
    char head[160];
    if (found == nullptr) {
        const int n = snprintf(head, sizeof head, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        SendAll(connection, head, size_t(n));
        return;
    }
    const int n = snprintf(head, sizeof head,
                           "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: %zu\r\n"
                           "Connection: close\r\n\r\n",
                           found->bytes.size());
    if (SendAll(connection, head, size_t(n))) SendAll(connection, found->bytes.data(), found->bytes.size());
}

}  // namespace pelld
