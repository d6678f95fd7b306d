// pelld's product update offer (--update VERSION, --update-file NAME[:TARGET]):
// the clients' configuration names the version the server offers
// ("QUIB_PRODUCTUPDATE_VERSION" in "quib_core.cfg"), the server file
// "quib_patch.cfg" describes the update, and its files, each a file of
// --files, are served over HTTP on 127.0.0.1 (an ephemeral port) by a
// thread of their own. It serves many downloads at once, each with a
// deadline for its whole request and answer (download_places.h says who
// gets a place when all are taken), so a client that dribbles its request
// or reads its answer slowly holds nobody else up. Every file is installed
// as it is (a raw file of the update), with the checksum the client checks
// it by.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pellnet/server/pelld/download_places.h"

namespace pelld {

// How long a download may take, in all: its request within requestMs of
// the connection, the whole answer within that and the time its bytes take
// at leastBytesPerSecond.
struct DownloadDeadlines {
    int64_t requestMs = 5000;
    size_t leastBytesPerSecond = 256u << 10;
};

struct UpdateFile {
    std::string name;    // the file of --files, and its address on the server
    std::string target;  // where the client installs it, below its update directory
    std::string bytes;
};

class UpdateOffer {
  public:
    static constexpr size_t kMaxFileBytes = 64u << 20;
    static constexpr size_t kMaxFiles = 32;

    UpdateOffer() = default;
    ~UpdateOffer() { Stop(); }
    UpdateOffer(const UpdateOffer&) = delete;
    UpdateOffer& operator=(const UpdateOffer&) = delete;

    // "NAME" or "NAME:TARGET"; false with the reason.
    static bool ParseFileArgument(const char* text, UpdateFile* file, std::string* why);
    // The update's files, read from `directory` (any bytes, at most
    // kMaxFileBytes each); false with the reason.
    static bool ReadFiles(const char* directory, std::vector<UpdateFile>* files, std::string* why);

    // Listens on 127.0.0.1 and serves the files; false with the reason.
    bool Start(std::vector<UpdateFile> files, std::string* why, DownloadDeadlines deadlines = {},
               DownloadBounds places = {});
    // Ends every download and the thread, within the thread's poll (0.2 s).
    void Stop();
    uint16_t Port() const { return m_Port; }

    // The server files that offer the update to `version`, added to (or
    // merged into) `files`: "quib_core.cfg" gains the version key, and
    // "quib_patch.cfg" describes the update.
    void AddServerFiles(const std::string& version, std::vector<std::pair<std::string, std::string>>* files) const;

  private:
    struct Download;
    void Serve();
    void Accept(std::vector<Download>* downloads);
    // Reads or sends what the connection is ready for; false once it ends.
    bool Step(Download& download);
    void Respond(Download& download);

    std::vector<UpdateFile> m_Files;
    DownloadDeadlines m_Deadlines;
    DownloadPlaces m_Places;
    int m_Listener = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

}  // namespace pelld
