// The advertising kit stand-in: one lock for the kit's process-wide state (the
// subscriber list, the allocator, the media folder), one worker per client.
#include "platform/adkit/adkit.h"

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace adkit {
namespace {

// Serves local media files to registered subscribers from a worker thread owned by each client
// that found its service folder. The owner drives a client's state through EnterZone, Tick,
// ExitZone, Suspend and Resume, while the worker wakes about every 5 ms, reads that state and
// walks the shared subscriber list under this lock. A subscriber is offered media once and gets a
// view update on each serve; ExitZone and Stop clear that mark, so media is offered afresh. The
// mutex is not recursive, so a callback must not call Register, Unregister or another function
// here that locks it.
std::mutex g_Lock;  // guards everything in this block and every subscriber's fields
Subscriber* g_pSubscribers = nullptr;
std::string g_strMediaFolder;
uint8_t* g_pBuffer = nullptr;
size_t g_uBufferLeft = 0;
AllocateFunction g_pAllocate = nullptr;
FreeFunction g_pFree = nullptr;
uint32_t g_uNextAsset = 0;

constexpr size_t kAlignment = alignof(std::max_align_t);

// Callers hold g_Lock.
void* Allocate(size_t size) {
    if (g_pBuffer != nullptr) {
        // The outer remainder turns a full step into zero. With an alignment of 16, an address
        // that leaves remainder 5 gets pad 11, so a 20-byte block uses up 31 bytes; an aligned
        // address gets 16 % 16 = 0.
        const size_t pad = (kAlignment - reinterpret_cast<uintptr_t>(g_pBuffer) % kAlignment) % kAlignment;
        if (pad + size > g_uBufferLeft) return nullptr;
        void* block = g_pBuffer + pad;
        g_pBuffer += pad + size;
        g_uBufferLeft -= pad + size;
        return block;
    }
    if (g_pAllocate != nullptr) return g_pAllocate(size);
    return malloc(size);
}

void Free(void* block) {
    // The allocation mode in force now picks the branch, not the one the block came from, so
    // buffer and hooks must stay unchanged between a block's Allocate and its Free.
    if (block == nullptr || g_pBuffer != nullptr) return;  // a buffer is never given back
    if (g_pFree != nullptr)
        g_pFree(block);
    else if (g_pAllocate == nullptr)
        free(block);
}

bool ServiceExists(const char* service) {
    // The service must be one plain folder name, so that the path stays a direct child of the
    // media folder: "ads/x" and ".." are refused before the disk is touched.
    if (g_strMediaFolder.empty() || service[0] == '\0' || strchr(service, '/') != nullptr ||
        strcmp(service, "..") == 0 || strcmp(service, ".") == 0)
        return false;
    DIR* dir = opendir((g_strMediaFolder + "/" + service).c_str());
    if (dir == nullptr) return false;
    closedir(dir);
    return true;
}

}  // namespace

class Client {
  public:
    explicit Client(const StartupRecord& record) : m_Record(record) {}

    void Run() {
        while (!m_bStop.load()) {
            {
                std::lock_guard<std::mutex> lock(g_Lock);
                Serve();
            }
            // Sleeps after the inner scope has released g_Lock, which leaves room for the owner's
            // locking calls.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Under g_Lock.
    void Serve() {
        const int32_t state = m_iState.load();
        // By number, 11, 12 and 15 upwards pass, so a zone request is served even before Tick
        // confirms it. Connected (10) and Paused (3) stop here.
        if (state < kStateEnterZone || state == kStateExitZone || state == kStateExitZoneRequest) return;
        for (Subscriber* s = g_pSubscribers; s != nullptr; s = s->m_pNextSubscriber) {
            if (s->m_uServedAsset == 0) {
                m_iState = kStateMediaDownload;
                const uint32_t asset = ++g_uNextAsset;
                // Marked before the outcome is known, so a refused or failed download is not tried
                // again on the next serve.
                s->m_uServedAsset = asset;
                if (s->MediaDownload(asset)) {
                    uint32_t type = 0, size = 0;
                    void* data = ReadMedia(s->GetName(), &size, &type);
                    s->MediaDownloadComplete(data, size, type, asset);
                    // The data is valid only during MediaDownloadComplete; a subscriber that needs
                    // it longer must copy it.
                    Free(data);
                } else {
                    s->MediaDownloadComplete(nullptr, 0, 0, asset);
                }
            }
            s->ViewUpdate();
            // Counts serves, not separate sightings: a surface that stays in view gains one on
            // every pass.
            if (s->m_iViewState > 0) ++s->m_uImpressions;
        }
        m_iState = kStateMediaIdle;
    }

    // The first file "<name>.*" of the service's folder, read whole.
    void* ReadMedia(const char* name, uint32_t* size, uint32_t* type) {
        const std::string folder = g_strMediaFolder + "/" + m_Record.strService;
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) return nullptr;
        std::string path;
        const size_t length = strlen(name);
        while (dirent* entry = readdir(dir)) {
            // Equal leading characters guarantee that d_name[length] exists, at worst as the
            // terminator. Name "ad" takes "ad.png" but not "ad2.png"; among several matches the
            // order of readdir decides.
            if (strncmp(entry->d_name, name, length) == 0 && entry->d_name[length] == '.') {
                path = folder + "/" + entry->d_name;
                *type = DataTypeForExtension(entry->d_name + length + 1);
                break;
            }
        }
        closedir(dir);
        if (path.empty()) return nullptr;
        FILE* file = fopen(path.c_str(), "rb");
        if (file == nullptr) return nullptr;
        fseek(file, 0, SEEK_END);
        const long bytes = ftell(file);
        fseek(file, 0, SEEK_SET);
        // An empty file, a failed ftell (-1) and sizes from 67108864 bytes up all give null.
        void* data = bytes > 0 && bytes < (1L << 26) ? Allocate(size_t(bytes)) : nullptr;
        if (data != nullptr && fread(data, 1, size_t(bytes), file) == size_t(bytes)) {
            *size = uint32_t(bytes);
        } else {
            Free(data);
            data = nullptr;
        }
        fclose(file);
        return data;
    }

    // Under g_Lock: every subscriber is offered media again on its next serve.
    static void ForgetServedMedia() {
        for (Subscriber* s = g_pSubscribers; s != nullptr; s = s->m_pNextSubscriber) s->m_uServedAsset = 0;
    }

    StartupRecord m_Record;
    std::atomic<int32_t> m_iState{kStateInitializing};
    int32_t m_iStateBeforePause = kStateConnected;
    std::atomic<bool> m_bStop{false};
    std::thread m_Worker;
    char m_strZone[kNameSize] = {};
    uint32_t m_uOption = 0;
    uint32_t m_uSecondOption = 0;
};

Subscriber::Subscriber(const char* name) { snprintf(m_strName, sizeof m_strName, "%s", name != nullptr ? name : ""); }

Subscriber::~Subscriber() { Unregister(); }

void Subscriber::Register() {
    std::lock_guard<std::mutex> lock(g_Lock);
    // Inserting the list's head a second time would link it to itself, and the worker's walk would
    // never end.
    if (m_bRegistered) return;
    m_bRegistered = true;
    m_pNextSubscriber = g_pSubscribers;
    g_pSubscribers = this;
}

// Taking the lock waits out a serve in progress, so no callback is running once this returns. The
// walk goes over the links, not the nodes, so the head needs no special case.
void Subscriber::Unregister() {
    std::lock_guard<std::mutex> lock(g_Lock);
    if (!m_bRegistered) return;
    m_bRegistered = false;
    for (Subscriber** link = &g_pSubscribers; *link != nullptr; link = &(*link)->m_pNextSubscriber) {
        if (*link == this) {
            *link = m_pNextSubscriber;
            break;
        }
    }
}

// Called from the subscriber's own view update, under the kit's lock: shown
// at all means seen, and the visible share picks partly or fully.
void Subscriber::ReportView(const ViewReport& report) {
    // With uVisible set, an fValue of 0 gives 1, 0.5 gives 2 and 1.0 gives 3.
    if (report.uVisible == 0)
        m_iViewState = 0;
    else
        m_iViewState = report.fValue >= 1.0f ? 3 : report.fValue > 0.0f ? 2 : 1;
}

// The comparison is case-sensitive: "png" gives 3, while "PNG" falls through to 8194 like any
// unlisted extension.
uint32_t DataTypeForExtension(const char* extension) {
    static const struct {
        const char* extension;
        uint32_t type;
    } kTypes[] = {{"dds", 1}, {"tga", 2}, {"png", 3}, {"jpg", 4}, {"bik", 1025}, {"wav", 4097}, {"txt", 8193}};
    for (const auto& t : kTypes)
        if (strcmp(extension, t.extension) == 0) return t.type;
    return 8194;
}

void SetMediaFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(g_Lock);
    g_strMediaFolder = folder != nullptr ? folder : "";
}

void SetAllocationBuffer(void* buffer, size_t size) {
    std::lock_guard<std::mutex> lock(g_Lock);
    g_pBuffer = static_cast<uint8_t*>(buffer);
    g_uBufferLeft = buffer != nullptr ? size : 0;
}

void ClearAllocationBuffer() { SetAllocationBuffer(nullptr, 0); }

void SetAllocationHooks(AllocateFunction allocate, FreeFunction free) {
    std::lock_guard<std::mutex> lock(g_Lock);
    g_pAllocate = allocate;
    g_pFree = free;
}

Client* Start(const StartupRecord& record) {
    void* block;
    bool reachable;
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        block = Allocate(sizeof(Client));
        reachable = ServiceExists(record.strService);
    }
    if (block == nullptr) return nullptr;
    Client* client = new (block) Client(record);
    client->m_iState = reachable ? kStateConnected : kStateError;
    // The thread starts last because Run reads the state at once.
    if (reachable) client->m_Worker = std::thread([client] { client->Run(); });
    return client;
}

int32_t Stop(Client* client, int32_t, void*) {
    if (client == nullptr) return 0;
    client->m_bStop = true;
    // Joined without g_Lock, since the worker may need it to finish its pass. A client that found
    // no service has no thread to join.
    if (client->m_Worker.joinable()) client->m_Worker.join();
    // The client was built with placement new, so its destructor is called by hand and Free gives
    // back only raw memory.
    client->~Client();
    std::lock_guard<std::mutex> lock(g_Lock);
    Client::ForgetServedMedia();
    Free(client);
    return 1;
}

void Tick(Client* client, int32_t) {
    if (client == nullptr) return;
    int32_t expected = kStateEnterZoneRequest;
    // Swaps only while the request still stands, so a state the worker has set meanwhile, such as
    // MediaIdle, is not overwritten.
    client->m_iState.compare_exchange_strong(expected, kStateEnterZone);
}

int32_t GetState(const Client* client) { return client != nullptr ? client->m_iState.load() : kStateError; }

void EnterZone(Client* client, const char* zone) {
    if (client == nullptr || client->m_iState.load() == kStateError || zone == nullptr) return;
    std::lock_guard<std::mutex> lock(g_Lock);
    snprintf(client->m_strZone, sizeof client->m_strZone, "%s", zone);
    client->m_iState = kStateEnterZoneRequest;
}

void ExitZone(Client* client, const char* zone) {
    if (client == nullptr || client->m_iState.load() == kStateError) return;
    std::lock_guard<std::mutex> lock(g_Lock);
    client->m_strZone[0] = '\0';
    // Connected lies below the zone states, so the worker stops serving until the next EnterZone.
    client->m_iState = kStateConnected;
    Client::ForgetServedMedia();
}

void Suspend(Client* client) {
    // A second Suspend would save Paused as the state to return to, and Resume could then never
    // leave it.
    if (client == nullptr || client->m_iState.load() == kStatePaused) return;
    client->m_iStateBeforePause = client->m_iState.load();
    client->m_iState = kStatePaused;
}

void Resume(Client* client) {
    if (client == nullptr || client->m_iState.load() != kStatePaused) return;
    client->m_iState = client->m_iStateBeforePause;
}

void SetOption(Client* client, uint32_t value) {
    if (client != nullptr) client->m_uOption = value;
}
void SetSecondOption(Client* client, uint32_t value) {
    if (client != nullptr) client->m_uSecondOption = value;
}
uint32_t QueryOption(const Client* client) { return client != nullptr ? client->m_uOption : 0; }

const char* GetZone(const Client* client) { return client != nullptr ? client->m_strZone : ""; }

}  // namespace adkit
