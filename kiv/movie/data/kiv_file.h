// KivFile: one movie the runtime knows, by name, with its load state and,
// once the host delivered them, its data buffer and the fixed-up movie
// (KivMovieImage). Files are counted; KivFilePtr holds one reference. The
// release that drops the last reference takes the file out of its list
// under the file-list lock; the rest of its destruction (the un-fix, its
// data back to the host) runs once the releasing thread holds that lock no
// more.
#pragma once

#include <atomic>
#include <cstdint>

#include "kiv/script/gc/kiv_file_list_lock.h"
#include "kiv/script/string/vy_string.h"

class KivFile;
class KivFilePtr;
class KivMovieImage;
class KivCharacter;

// The list a file belongs to (the loader): told when a file goes, and asked
// for the files a movie imports.
class KivFileOwner {
  public:
    virtual void RemoveFile(KivFile* file) = 0;
    virtual KivFilePtr FindOrCreate(const char* name) = 0;
    // The host's delivery of a file's data (see KivLoader::SetAnimationData);
    // a list that loads nothing ignores it.
    virtual void DeliverData(const KivFilePtr& file, const uint8_t* data, uint32_t dataSize,
                             const uint8_t* constants, uint32_t constantSize, void* hostHandle) {}

  protected:
    ~KivFileOwner() = default;
};

class KivFile {
  public:
    enum FileState : int32_t {
        Invalid = 0,
        Queued = 1,
        WaitingForData = 2,
        WaitingForImports = 3,
        Resolved = 4,
        Zombie = 5,
        Unloaded = 6,
    };

    // A new file in state Queued with no reference yet; null when the pool
    // refuses. `owner` may be null (a file outside any list).
    static KivFile* Create(const char* name, KivFileOwner* owner);

    void AddRef() { mRefCount.fetch_add(1, std::memory_order_relaxed); }
    // Under the file-list lock; the last release destroys the file (see the
    // head of this file).
    void Release();
    int32_t GetRefCount() const { return mRefCount.load(std::memory_order_relaxed); }

    const VyStringC& GetName() const { return mName; }
    FileState GetState() const { return mState; }
    FileState GetPreviousState() const { return mPreviousState; }
    void SetState(FileState state) {
        mPreviousState = mState;
        mState = state;
    }

    // Fixes the delivered buffers up (the caller checked the state). The
    // data buffer is kept; the constant buffer is only read here.
    void SetData(const uint8_t* data, uint32_t dataSize, const uint8_t* constants, uint32_t constantSize,
                 void* hostHandle);
    const uint8_t* GetData() const { return mData; }
    // Gives delivered data back to the host now (a movie the fix-up refused,
    // unloaded while its file keeps waiting), so destruction does not again.
    void GiveDataBack();
    uint32_t GetDataSize() const { return mDataSize; }
    KivMovieImage* GetImage() const { return mImage; }
    // Character 0 of the movie; null before delivery.
    KivCharacter* GetMainCharacter() const;
    void* GetHostHandle() const { return mHostHandle; }
    KivFileOwner* GetOwner() const { return mOwner; }
    // Set while the loader unloads the file, so imports that lead back to
    // it end the recursion.
    bool IsUnloading() const { return mUnloading; }
    void SetUnloading(bool on) { mUnloading = on; }
    void DetachOwner() { mOwner = nullptr; }
    // Whether the load ended without a movie: the host delivered none (the
    // archive could not be read) or data that is no movie. The file keeps
    // waiting; the host may start again without it.
    bool LoadFailed() const { return mLoadFailed.load(std::memory_order_relaxed); }
    void MarkLoadFailed() { mLoadFailed.store(true, std::memory_order_relaxed); }

    // The character the movie exports under `name` (exact comparison); null,
    // with a message, when it does not.
    KivCharacter* FindExport(const char* name) const;
    // Whether some import of this movie names `other`'s movie.
    bool ImportsFile(const KivFile* other) const;

  private:
    KivFile(const char* name, KivFileOwner* owner);
    ~KivFile();
    void Destroy();

    std::atomic<int32_t> mRefCount{0};
    VyStringC mName;
    FileState mState = Queued;
    FileState mPreviousState = Queued;
    const uint8_t* mData = nullptr;
    uint32_t mDataSize = 0;
    KivMovieImage* mImage = nullptr;
    void* mHostHandle = nullptr;
    KivFileOwner* mOwner = nullptr;
    bool mUnloading = false;
    std::atomic<bool> mLoadFailed{false};
    KivFileListWork mDestruction;  // Destroy, deferred past the file-list lock
};

// Counted pointer to a file. Copying adds a reference; destruction and
// reassignment release one (under the file-list lock).
class KivFilePtr {
  public:
    KivFilePtr() = default;
    explicit KivFilePtr(KivFile* file) : mFile(file) {
        if (mFile != nullptr) mFile->AddRef();
    }
    KivFilePtr(const KivFilePtr& other) : KivFilePtr(other.mFile) {}
    KivFilePtr(KivFilePtr&& other) noexcept : mFile(other.mFile) { other.mFile = nullptr; }
    ~KivFilePtr() { Reset(); }
    KivFilePtr& operator=(const KivFilePtr& other) {
        Assign(other.mFile);
        return *this;
    }
    KivFilePtr& operator=(KivFilePtr&& other) noexcept {
        if (this != &other) {
            Reset();
            mFile = other.mFile;
            other.mFile = nullptr;
        }
        return *this;
    }
    void Assign(KivFile* file) {
        if (file == mFile) return;
        if (file != nullptr) file->AddRef();
        KivFile* old = mFile;
        mFile = file;
        if (old != nullptr) old->Release();
    }
    void Reset() {
        KivFile* old = mFile;
        mFile = nullptr;
        if (old != nullptr) old->Release();
    }
    KivFile* Get() const { return mFile; }
    KivFile* operator->() const { return mFile; }
    explicit operator bool() const { return mFile != nullptr; }
    bool operator==(const KivFilePtr& other) const { return mFile == other.mFile; }

  private:
    KivFile* mFile = nullptr;
};
