// KivLoader: a target's file list. It asks the host for the data of new
// files, fixes delivered data up, and resolves a movie's imports once every
// movie it imports is resolved. Every operation takes the file-list lock to
// read or change the list and the files' states, and lets it go before it
// calls the host or its listener (see kiv_file_list_lock.h): those calls
// may deliver, queue, unload or drop files. The list holds plain pointers:
// a file lives while some KivFilePtr holds it (a link, an import, the
// host's pending load) and leaves the list when it is destroyed.
#pragma once

#include <cstdint>

#include "kiv/movie/containers/kiv_slist.h"
#include "kiv/movie/data/kiv_file.h"

// What the loader tells the target's linker.
class KivLoadListener {
  public:
    // A file became resolved: place it where it is linked.
    virtual void AddPending(KivFile* file) = 0;
    // Whether a linked file imports `file` (so unloading must keep it).
    virtual bool IsImportedByLinkedFile(const KivFile* file) = 0;

  protected:
    ~KivLoadListener() = default;
};

class KivLoader final : public KivFileOwner {
  public:
    KivLoader() = default;
    ~KivLoader();
    KivLoader(const KivLoader&) = delete;
    KivLoader& operator=(const KivLoader&) = delete;

    void SetListener(KivLoadListener* listener) { mListener = listener; }

    // Names compare as file names (ASCII case and slashes folded).
    KivFile* FindByName(const char* name);
    // Only a file that is Resolved or Zombie.
    KivFile* FindResolved(const char* name);
    KivFilePtr FindOrCreate(const char* name) override;

    // The host's delivery. Null data (a failed load) leaves the file waiting.
    // Otherwise the data is fixed up, the file waits for its imports and the
    // constant buffer goes back to the host.
    void SetAnimationData(const KivFilePtr& file, const uint8_t* data, uint32_t dataSize, const uint8_t* constants,
                          uint32_t constantSize, void* hostHandle);
    void DeliverData(const KivFilePtr& file, const uint8_t* data, uint32_t dataSize, const uint8_t* constants,
                     uint32_t constantSize, void* hostHandle) override {
        SetAnimationData(file, data, dataSize, constants, constantSize, hostHandle);
    }
    // Requests queued files and resolves files whose imports are resolved.
    void Process();
    bool AllImportsResolved(const KivFile* file);
    // Lets go of a file by name and of the movies only it imports.
    void Unload(const char* name);
    void UnloadAll();
    void RemoveFile(KivFile* file) override;
    // Counted pointers to every file, newest first; returns how many.
    int32_t GetFiles(KivFilePtr* files, int32_t capacity);
    bool Empty() const { return mFiles.Empty(); }

  private:
    // What a walk of the list found for the host or the listener to hear.
    struct Step {
        KivFilePtr file;
        bool request = false;  // a request to the host; else the file was resolved
        explicit operator bool() const { return static_cast<bool>(file); }
    };
    // Under the lock: the next file, after `after` (from the front when null
    // or no longer listed), that is to be requested (it now waits for data)
    // or that became resolved.
    Step NextStep(const KivFile* after);
    KivFilePtr FindHeld(const char* name);

    KivSList<KivFile*> mFiles;
    KivLoadListener* mListener = nullptr;
};

// The host's answer to pfnLoadAnimation: the list that holds `file` takes
// the data. Null data (a failed load) leaves the file waiting.
void KivSetAnimationData(const KivFilePtr& file, const uint8_t* data, uint32_t dataSize, const uint8_t* constants,
                         uint32_t constantSize, void* hostHandle);

// The file-state note of the loaded-files dump.
extern const char kKivFileStateNote[];
