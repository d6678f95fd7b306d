// pelld's product update offer: its server files and its HTTP file server.
#include "pellnet/server/pelld/update_offer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace pelld {
namespace {

// A request line and its headers: anything longer is refused.
constexpr size_t kMaxRequest = 4096;
// How long the thread sleeps at most: Stop takes no longer than this.
constexpr int kPollMs = 200;
// A download younger than this keeps its place: an honest one has sent its
// request and taken its first bytes by then.
constexpr int64_t kProveMs = 1000;

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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

// Ends a connection whose time is up or whose place went to another at
// once: what the kernel still holds of its answer is dropped, not sent on.
void Abort(int connection) {
    const linger drop {1, 0};
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
    close(connection);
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

bool UpdateOffer::Start(std::vector<UpdateFile> files, std::string* why, DownloadDeadlines deadlines,
                        DownloadBounds places) {
    m_Files = std::move(files);
    m_Deadlines = deadlines;
    m_Places.SetBounds(places);
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_Listener, 64) != 0 || getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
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

struct UpdateOffer::Download {
    int connection = -1;
    uint32_t address = 0;
    int64_t startMs = 0;
    int64_t deadlineMs = 0;  // the request's, then the whole answer's
    std::string request;
    std::string head;
    const std::string* body = nullptr;
    size_t sent = 0;  // of head and body
    bool answering = false;
};

void UpdateOffer::Serve() {
    std::vector<Download> downloads;
    while (!m_Stop) {
        std::vector<pollfd> ready;
        ready.push_back(pollfd{m_Listener, POLLIN, 0});
        for (const Download& d : downloads)
            ready.push_back(pollfd{d.connection, short(d.answering ? POLLOUT : POLLIN), 0});
        int64_t wait = kPollMs;
        const int64_t now = SteadyMs();
        for (const Download& d : downloads) wait = std::min(wait, std::max<int64_t>(d.deadlineMs - now, 0));
        if (poll(ready.data(), ready.size(), int(wait)) < 0 && errno != EINTR) break;
        // Every connection steps, and goes once it ended or its time is up.
        const int64_t after = SteadyMs();
        for (size_t i = 0; i < downloads.size();) {
            Download& d = downloads[i];
            const bool going = ready[i + 1].revents == 0 || Step(d);
            if (going && after < d.deadlineMs) {
                ++i;
                continue;
            }
            if (going) Abort(d.connection);
            else close(d.connection);
            m_Places.Release(d.address);
            downloads.erase(downloads.begin() + std::ptrdiff_t(i));
            ready.erase(ready.begin() + std::ptrdiff_t(i + 1));
        }
        if ((ready[0].revents & POLLIN) != 0) Accept(&downloads);
    }
    for (const Download& d : downloads) Abort(d.connection);
}

// Every connection waiting; each gets a place or is closed unanswered.
void UpdateOffer::Accept(std::vector<Download>* downloads) {
    for (;;) {
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        const int connection =
            accept4(m_Listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) return;
        const uint32_t address = ntohl(peer.sin_addr.s_addr);
        const DownloadPlaces::Verdict verdict = m_Places.Take(address);
        if (verdict.slowest) {
            // Nobody holds more than its share: the download that moved the
            // fewest bytes a second past its first second gives way.
            const int64_t now = SteadyMs();
            auto slowest = downloads->end();
            double slowestRate = 0;
            for (auto it = downloads->begin(); it != downloads->end(); ++it) {
                const int64_t age = now - it->startMs;
                if (age < kProveMs) continue;
                const double rate = double(it->sent) / double(age);
                if (slowest == downloads->end() || rate < slowestRate) slowest = it, slowestRate = rate;
            }
            if (slowest == downloads->end()) {
                m_Places.Release(address);
                close(connection);
                continue;
            }
            Abort(slowest->connection);
            m_Places.Release(slowest->address);
            downloads->erase(slowest);
        }
        if (!verdict.admitted) {
            close(connection);
            continue;
        }
        if (verdict.shed) {
            // The oldest download of the address that holds the most.
            auto oldest = downloads->end();
            for (auto it = downloads->begin(); it != downloads->end(); ++it)
                if (it->address == verdict.from && (oldest == downloads->end() || it->startMs < oldest->startMs))
                    oldest = it;
            if (oldest != downloads->end()) {
                Abort(oldest->connection);
                downloads->erase(oldest);
            }
            m_Places.Release(verdict.from);
        }
        Download download;
        download.connection = connection;
        download.address = address;
        download.startMs = SteadyMs();
        download.deadlineMs = download.startMs + m_Deadlines.requestMs;
        downloads->push_back(std::move(download));
    }
}

bool UpdateOffer::Step(Download& d) {
    if (!d.answering) {
        char chunk[1024];
        const ssize_t got = recv(d.connection, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (got == 0) return false;
        d.request.append(chunk, size_t(got));
        if (d.request.find("\r\n\r\n") == std::string::npos) return d.request.size() <= kMaxRequest;
        Respond(d);
    }
    while (d.sent < d.head.size() + (d.body != nullptr ? d.body->size() : 0)) {
        const bool inHead = d.sent < d.head.size();
        const char* data = inHead ? d.head.data() + d.sent : d.body->data() + (d.sent - d.head.size());
        const size_t size = inHead ? d.head.size() - d.sent : d.body->size() - (d.sent - d.head.size());
        const ssize_t sent = send(d.connection, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        d.sent += size_t(sent);
    }
    shutdown(d.connection, SHUT_WR);
    return false;
}

// "GET /NAME ..." of a served file: the file; anything else 404. The whole
// answer has its time from the connection on, by its size.
void UpdateOffer::Respond(Download& d) {
    d.answering = true;
    const UpdateFile* found = nullptr;
    if (d.request.compare(0, 5, "GET /") == 0) {
        const size_t end = d.request.find(' ', 5);
        const std::string name = d.request.substr(5, end == std::string::npos ? 0 : end - 5);
        for (const UpdateFile& file : m_Files)
            if (file.name == name) found = &file;
    }
    char head[160];
    if (found == nullptr) {
        snprintf(head, sizeof head, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else {
        snprintf(head, sizeof head,
                 "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: %zu\r\n"
                 "Connection: close\r\n\r\n",
                 found->bytes.size());
        d.body = &found->bytes;
    }
    d.head = head;
    const size_t bytes = d.head.size() + (d.body != nullptr ? d.body->size() : 0);
    const size_t rate = std::max<size_t>(m_Deadlines.leastBytesPerSecond, 1);
    d.deadlineMs = d.startMs + m_Deadlines.requestMs + int64_t(bytes * 1000 / rate);
}

}  // namespace pelld
