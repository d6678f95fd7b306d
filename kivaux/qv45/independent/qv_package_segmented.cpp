/*
 * Loads an archive in two segments and hands out its assets. CreatePackage starts a thread per
 * load; Run reads the header, then the default segment as one block, then the entries behind the
 * "sg1" marker, each as an arena of its own. What was read passes to a QvPackageSegmented, which
 * gives default assets a pointer into the block and disposable ones a pointer to their arena,
 * counted through one QvDisposableSegment. The factory's destructor waits for the loader threads,
 * because they use the shared pool of file operations.
 */
#include "kivaux/qv45/independent/qv_package_segmented.h"

#include <cstdlib>
#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_format.h"
#include "engine/bigfile/big.h"
#include "engine/core/auxallocator/general_resource_allocator.h"
#include "engine/filesys/async_op.h"
#include "engine/filesys/queries.h"
#include "engine/stdc/string_convert.h"
#include "engine/stdc/string_functions.h"
#include "engine/thread/runnable.h"
#include "engine/thread/thread.h"
#include "kivaux/core/core.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_arena_id_generator.h"
#include "kivaux/qv45/independent/qv_asset.h"
#include "kivaux/qv45/independent/qv_async_load_manager.h"
#include "kivaux/qv45/independent/qv_core_allocator.h"
#include "kivaux/qv45/independent/qv_package.h"
#include "kivaux/qv45/independent/qv_report.h"

namespace Vy::kivaux::runtime {

namespace {

using qv::core::filesys::AsyncOp;

// Shared by every segmented factory: constructing another one empties the directory set through an
// earlier one.
char sSegmentedBaseDir[KIVAUX_MAX_BASE_DIR_LEN];
// Loads whose thread was started and has not finished. This is a counter of its own, apart from
// the one of the same name for whole-archive loads.
std::atomic<int> sLoadsInFlight{0};
// Bytes read ahead of an arena to ask it for its resource descriptor; also the least size accepted
// for a disposable entry and for its main image.
constexpr uint32_t kArenaHeaderSize = 152;

// The resource allocator that disposable arenas live in: the general
// resource allocator of the core allocator for category 17.
qv::IResourceAllocator* ArenaAllocator() {
    // A missing allocator or one of another type gives null: a load with disposable entries then
    // fails, and ReleaseArenas skips freeing the memory.
    auto* core = dynamic_cast<QvCoreAllocator*>(Core::GetAllocator(17));
    return core != nullptr ? core->GetResourceAllocator() : nullptr;
}

// A slot is null where a load stopped before filling it, and is set to null once released, so a
// second pass over the same data does nothing.
void ReleaseArenas(DisposableSegmentData* data, uint32_t count) {
    qv::IResourceAllocator* ra = ArenaAllocator();
    for (uint32_t i = 0; i < count; ++i) {
        if (data->nonDisp[i] == nullptr) continue;
        auto* arena = reinterpret_cast<qv::core::arena::Arena*>(data->nonDisp[i]);
        // Read while the arena still exists; the generator gets the id back after the memory is
        // gone.
        const uint32_t id = arena->GetArenaId();
        arena->Release();
        if (ra != nullptr) ra->Free(qv::Resource(data->nonDisp[i]));
        if (QvArenaIdGenerator* generator = QvArenaIdGenerator::GetInstance()) {
            [[maybe_unused]] const bool bOK = generator->Release(static_cast<int32_t>(id));
            QVAUX_CHECK(bOK, "(bOK)");
        }
        data->nonDisp[i] = nullptr;
    }
}

// Frees the arrays and the record but no arena: ReleaseArenas has to run first, while nonDisp
// still holds the pointers.
void FreeDisposableData(DisposableSegmentData* data) {
    if (data == nullptr) return;
    CoreFree(data->nonDisp);
    CoreFree(data->ids);
    CoreDelete(data);
}

void FreeDefaultData(DefaultSegmentData* data) {
    if (data == nullptr) return;
    // ReadDefaultSegment allocated the block from category 16, so it goes back there.
    if (Vy::Allocator::ICoreAllocator* allocator = Core::GetAllocator(16)) allocator->Free(data->mpBase, 0);
    CoreDelete(data);
}

// An asset whose data is the main memory of an arena. It takes no reference when made, because its
// owner's count already starts at the number of disposable entries.
class QvAssetDisposable final : public IAsset {
  public:
    QvAssetDisposable(uint32_t size, uint8_t* data, int32_t id, QvDisposableSegment* owner)
        : mSize(size), mpData(data), mId(id), mpOwner(owner) {}
    // This may free the arena behind mpData: the segment's last release can delete the package,
    // and the package deletes the segment.
    ~QvAssetDisposable() override { mpOwner->Release(); }
    uint32_t GetSize() const override { return mSize; }
    uint8_t* GetData() const override { return mpData; }
    int32_t GetId() const override { return mId; }
    IAssetPackage* GetPackage() const override { return mpOwner; }

  private:
    uint32_t mSize;
    uint8_t* mpData;
    int32_t mId;
    QvDisposableSegment* mpOwner;
};

// The loader thread waits for its operations itself, so nothing is left to do on completion.
void NoCompletion(AsyncOp*) {}

// One segmented load on a thread of its own.
class QvAsyncLoadPackageSegmented final : public Vy::Thread::IRunnable {
  public:
    // Takes over `path`, which the destructor frees. Without a pool mpOp stays null, and Run goes
    // straight to the failure callback.
    QvAsyncLoadPackageSegmented(char* path, IAssetPackageLoadedCallback* callback)
        : mpPath(path), mpCallback(callback) {
        if (QvAsyncLoadManager* pool = QvAsyncLoadManager::GetInstance()) mpOp = pool->GetAsyncOp();
    }
    ~QvAsyncLoadPackageSegmented() override {
        CoreFree(mpPath);
        if (QvAsyncLoadManager* pool = QvAsyncLoadManager::GetInstance()) pool->ReturnAsyncOp(mpOp);
    }
    int32_t Run(void*) override;
    Vy::Thread::Thread mThread;

  private:
    bool Ok() const { return mStatus == AsyncOp::OPSTATUS_COMPLETE; }
    void Read(void* destination, uint64_t position, uint64_t size);
    void ReadHeader();
    void ReadDefaultSegment();
    void ReadDisposableSegment();
    void Cleanup();

    char* mpPath;
    IAssetPackageLoadedCallback* mpCallback;
    AsyncOp* mpOp = nullptr;
    // Starts as failed, so that a Run that never gets to open the file reports a failure.
    int32_t mStatus = AsyncOp::OPSTATUS_FAILED;
    qv::core::filesys::Handle* mpHandle = nullptr;
    uint8_t mFirstBlock[16] = {};
    uint8_t* mpHeader = nullptr;
    uint32_t mHeaderSize = 0;
    uint64_t mFileSize = 0;
    DefaultSegmentData* mpDefaultSegmentData = CoreNew<DefaultSegmentData>("mpDefaultSegmentData");
    DisposableSegmentData* mpDisposableSegmentData = nullptr;
    // Index of the "sg1" entry; -1 means no marker, and then the whole file is the default
    // segment.
    int32_t mMarkerIndex = -1;
};

// Blocks the loader thread until the read ends. mStatus is overwritten by each read, so Ok() must
// be looked at before the next one, or a later success would hide the failure. Fewer bytes than
// asked for count as a failure.
void QvAsyncLoadPackageSegmented::Read(void* destination, uint64_t position, uint64_t size) {
    mpOp->Read(mpHandle, destination, position, size, NoCompletion, nullptr, 0);
    mStatus = mpOp->WaitForCompletion();
    QVAUX_CHECK(mStatus == AsyncOp::OPSTATUS_COMPLETE, "status == qv::core::filesys::AsyncOp::OPSTATUS_COMPLETE");
    if (Ok() && mpOp->GetResultSize() != size) {
        QVAUX_CHECK(false, "nBytes == mpAsyncOp->GetResultSize()");
        mStatus = AsyncOp::OPSTATUS_FAILED;
    }
}

void QvAsyncLoadPackageSegmented::ReadHeader() {
    QVAUX_CHECK(mpHeader == nullptr, "!mpHeader");
    const uint32_t nSize = qv::core::Big::GetHeaderSize(mFirstBlock, sizeof mFirstBlock);
    QVAUX_CHECK(nSize > 0, "nSize > 0");
    // The header size comes from the file's own data, so it is held against the real file size
    // before anything is allocated for it.
    if (nSize == 0 || nSize > mFileSize) {
        mStatus = AsyncOp::OPSTATUS_FAILED;
        return;
    }
    mpHeader = static_cast<uint8_t*>(CoreAlloc(nSize, "QvAsyncLoadPackageSegmented::mpHeader"));
    if (mpHeader == nullptr) {
        mStatus = AsyncOp::OPSTATUS_FAILED;
        return;
    }
    std::memset(mpHeader, 0, nSize);
    mHeaderSize = nSize;
    Read(mpHeader, 0, nSize);
}

void QvAsyncLoadPackageSegmented::ReadDefaultSegment() {
    qv::core::Big big;
    if (!big.SetFile(mpHeader, mHeaderSize)) {
        mStatus = AsyncOp::OPSTATUS_FAILED;
        return;
    }
    uint32_t offset = 0;
    uint32_t size = 0;
    qv::core::Big::Cursor cursor;
    // For a file of 10000 bytes with "sg1" at offset 6000, bytes 0 to 5999 are read. Starting at 0
    // keeps the header inside the block, so the offsets in the entry table index mpBase directly.
    uint64_t segment = mFileSize;
    if (big.LocateEntry("sg1", 0, &offset, &size, &cursor) != nullptr) {
        if (offset == 0 || offset > mFileSize) {
            mStatus = AsyncOp::OPSTATUS_FAILED;
            return;
        }
        segment = offset;
        mMarkerIndex = cursor.index;
    }
    Vy::Allocator::ICoreAllocator* allocator = Core::GetAllocator(16);
    mpDefaultSegmentData->mpBase =
        allocator != nullptr && segment > 0
            ? static_cast<uint8_t*>(allocator->Alloc(static_cast<size_t>(segment), "mpDefaultSegmentData:mpBase", 0, 16))
            : nullptr;
    if (mpDefaultSegmentData->mpBase == nullptr) {
        mStatus = AsyncOp::OPSTATUS_FAILED;
        return;
    }
    mpDefaultSegmentData->mnSize = static_cast<uint32_t>(segment);
    Read(mpDefaultSegmentData->mpBase, 0, segment);
}

void QvAsyncLoadPackageSegmented::ReadDisposableSegment() {
    qv::core::Big big;
    // The result is not looked at: Run comes here only after ReadDefaultSegment has set the same
    // header with success.
    big.SetFile(mpHeader, mHeaderSize);
    const int32_t n = static_cast<int32_t>(big.GetCount());
    // No marker, or nothing behind it, is a valid file without disposable entries: mStatus stays
    // complete and no record is made.
    if (mMarkerIndex < 0 || mMarkerIndex + 1 >= n) return;
    QVAUX_CHECK(mpDisposableSegmentData == nullptr, "!mpDisposableSegmentData");
    // With 7 entries and the marker at index 3, count is 3, and entries 4, 5 and 6 go to slots 0,
    // 1 and 2.
    const uint32_t count = static_cast<uint32_t>(n - mMarkerIndex - 1);
    mpDisposableSegmentData = CoreNew<DisposableSegmentData>("DisposableSegmentData");
    if (mpDisposableSegmentData == nullptr) {
        mStatus = AsyncOp::OPSTATUS_FAILED;
        return;
    }
    mpDisposableSegmentData->nonDisp =
        static_cast<uint8_t**>(CoreAlloc(sizeof(uint8_t*) * count, "DisposableSegmentData:NonDisp"));
    mpDisposableSegmentData->ids = static_cast<int32_t*>(CoreAlloc(sizeof(int32_t) * count, "DisposableSegmentData:Ids"));
    qv::IResourceAllocator* ra = ArenaAllocator();
    if (mpDisposableSegmentData->nonDisp == nullptr || mpDisposableSegmentData->ids == nullptr || ra == nullptr) {
        mStatus = AsyncOp::OPSTATUS_FAILED;
        return;
    }
    // Zeroed before count is stored, so that a Cleanup after a failure part-way finds null in the
    // slots not yet filled.
    std::memset(mpDisposableSegmentData->nonDisp, 0, sizeof(uint8_t*) * count);
    std::memset(mpDisposableSegmentData->ids, 0, sizeof(int32_t) * count);
    mpDisposableSegmentData->count = count;
    for (uint32_t j = 0; j < count && Ok(); ++j) {
        const int k = mMarkerIndex + 1 + static_cast<int>(j);
        uint32_t offset = 0;
        uint32_t nArenaSize = 0;
        const char* pName = big.LocateEntry(nullptr, k, &offset, &nArenaSize);
        QVAUX_CHECK(pName != nullptr && nArenaSize > 0, "pName != NULL && nArenaSize > 0");
        if (pName == nullptr || nArenaSize < kArenaHeaderSize) {
            mStatus = AsyncOp::OPSTATUS_FAILED;
            break;
        }
        alignas(16) uint8_t header[kArenaHeaderSize];
        // The sizes to allocate stand in the arena's own header, so that much is read first; the
        // main image is then read again from its start.
        Read(header, offset, kArenaHeaderSize);
        if (!Ok()) break;
        const qv::ResourceDescriptor d = reinterpret_cast<qv::core::arena::Arena*>(header)->GetResourceDescriptor();
        const uint64_t mainSize = d.GetBaseResourceDescriptor(0).GetSize();
        const uint64_t dispSize = d.GetBaseResourceDescriptor(1).GetSize();
        // The entry holds both images; the arena may claim no more.
        QVAUX_CHECK(mainSize + dispSize <= nArenaSize, "mnBytesRead <= mnFileSize");
        // An entry of 5000 bytes whose descriptor claims 3000 and 2500 is refused, since the
        // second read would run 500 bytes into whatever follows it.
        if (mainSize < kArenaHeaderSize || mainSize + dispSize > nArenaSize) {
            mStatus = AsyncOp::OPSTATUS_FAILED;
            break;
        }
        qv::Resource resource = ra->Allocate(d, "DisposableArena");
        if (resource.GetMainMemory() == nullptr || (dispSize > 0 && resource.GetBaseResource(1) == nullptr)) {
            ra->Free(resource);
            mStatus = AsyncOp::OPSTATUS_FAILED;
            break;
        }
        Read(resource.GetMainMemory(), offset, mainSize);
        // The disposable image lies directly behind the main one in the entry, and may be empty.
        if (Ok() && dispSize > 0) Read(resource.GetBaseResource(1), offset + mainSize, dispSize);
        if (!Ok()) {
            ra->Free(resource);
            break;
        }
        auto* main = static_cast<uint8_t*>(resource.GetMainMemory());
        // The id is replaced in the dump itself, before the arena is initialized from it. A base
        // id needs its low four bits clear: 0x120 gets a generated id, while 0x123 is reported and
        // kept, and the load goes on. Without a generator the id from the file stays.
        if (QvArenaIdGenerator* generator = QvArenaIdGenerator::GetInstance()) {
            const uint32_t base = QvAsset::ArenaId(main);
            if ((base & 0xF) != 0) {
                QVAUX_CHECK(false, "((pArena->id & 0xF) == 0)",
                            "QvAssetDisposable: base Arena ID is not valid.  Please check that base Arena ID value was "
                            "specified in pipeline, or else disable QvArenaIdGenerator.");
            } else {
                int32_t newId = 0;
                const bool bOK = generator->Generate(static_cast<int32_t>(base), &newId);
                QVAUX_CHECK(bOK, "(bOK)", "QvAssetDisposable: base Arena ID could not be generated.");
                if (bOK) QvAsset::SetArenaId(main, static_cast<uint32_t>(newId));
            }
        }
        if (qv::core::arena::Arena::InitializeFromMemoryDump(resource, nullptr,
                                                             qv::core::arena::GetDefaultArenaGroup()) == nullptr) {
            QVAUX_CHECK(false, "false");
            ra->Free(resource);
            mStatus = AsyncOp::OPSTATUS_FAILED;
            break;
        }
        // Recorded only once the arena is initialized, because ReleaseArenas calls into every slot
        // that is not null. Up to here each failure frees the resource itself.
        mpDisposableSegmentData->nonDisp[j] = main;
        ra->FreeDisposable(resource);
        // The entry named "12" becomes id 12, which CreateAsset compares with the id it is asked
        // for.
        mpDisposableSegmentData->ids[j] = qv::core::stdc::ConvertAToI(pName);
    }
}

// After a success Run has set the three pointers to null and nothing is left to free. After a
// failure whatever was read goes, the arenas before the arrays that point to them.
void QvAsyncLoadPackageSegmented::Cleanup() {
    if (mpDisposableSegmentData != nullptr && mpDisposableSegmentData->nonDisp != nullptr)
        ReleaseArenas(mpDisposableSegmentData, mpDisposableSegmentData->count);
    FreeDisposableData(mpDisposableSegmentData);
    FreeDefaultData(mpDefaultSegmentData);
    CoreFree(mpHeader);
    mpDisposableSegmentData = nullptr;
    mpDefaultSegmentData = nullptr;
    mpHeader = nullptr;
}

int32_t QvAsyncLoadPackageSegmented::Run(void*) {
    if (mpOp != nullptr && mpDefaultSegmentData != nullptr) {
        mpOp->Open(mpPath, 0, NoCompletion, nullptr, 0);
        mStatus = mpOp->WaitForCompletion();
        if (Ok()) {
            mpHandle = mpOp->GetResultHandle();
            mFileSize = qv::core::filesys::GetSize(mpHandle);
            if (mFileSize >= sizeof mFirstBlock) {
                Read(mFirstBlock, 0, sizeof mFirstBlock);
            } else {
                mStatus = AsyncOp::OPSTATUS_FAILED;
            }
        }
        if (Ok()) ReadHeader();
        if (Ok()) ReadDefaultSegment();
        if (Ok()) ReadDisposableSegment();
        // The file is closed after a failed step too. The outcome does not go into mStatus, so a
        // close that fails does not spoil a load whose data is already in memory.
        if (mpHandle != nullptr) {
            mpOp->Close(mpHandle, NoCompletion, nullptr, 0);
            mpOp->WaitForCompletion();
        }
    }
    QvPackageSegmented* package = nullptr;
    if (Ok()) {
        package = CoreNew<QvPackageSegmented>("QvPackageSegmented", mpHeader, mHeaderSize, mpDefaultSegmentData,
                                              mpDisposableSegmentData);
        // The package owns the three blocks from here; if the pointers stayed, Cleanup would free
        // them under it. When no package could be made they stay, and Cleanup frees them.
        if (package != nullptr) {
            mpHeader = nullptr;
            mpDefaultSegmentData = nullptr;
            mpDisposableSegmentData = nullptr;
        }
    }
    Cleanup();
    if (package != nullptr) {
        mpCallback->OnAssetPacakgeLoadComplete(package, 0);
    } else {
        mpCallback->OnAssetPacakgeLoadComplete(nullptr, -1);
    }
    // Deleting the loader returns its operation to the pool. The count goes down only afterwards,
    // since the factory's destructor releases the pool once it reads 0. After the delete no member
    // may be touched, only the static count.
    CoreDelete(this);
    sLoadsInFlight.fetch_sub(1);
    return 0;
}

}  // namespace

// ---- QvDisposableSegment

QvDisposableSegment::QvDisposableSegment(QvPackageSegmented* package, DisposableSegmentData* data)
    : mpPackage(package), mpData(data), mCount(static_cast<int32_t>(data != nullptr ? data->count : 0)) {}

QvDisposableSegment::~QvDisposableSegment() {
    if (mpData != nullptr) ReleaseArenas(mpData, mpData->count);
    FreeDisposableData(mpData);
}

// The count starts at the number of disposable entries, and a deleted asset takes one off: with 3
// entries and no further references, the third release reaches 0 and gives back the package
// reference CreateAsset took for the segment. That may delete the package and this object with it,
// so nothing may follow the call.
void QvDisposableSegment::Release() {
    if (mCount.fetch_sub(1) - 1 == 0) mpPackage->Release();
}

// A disposable asset names the segment as its package, but assets are loaded through the
// QvPackageSegmented only: here a load is reported and answered with null and -1.
int32_t QvDisposableSegment::LoadAsset(int32_t, IAsset** asset) {
    QVAUX_CHECK(false, "false");
    *asset = nullptr;
    return -1;
}

void QvDisposableSegment::LoadAsset(int32_t, IAssetLoadedCallback*) { QVAUX_CHECK(false, "false"); }

// Reported like a load, yet still answered, from the package behind the segment.
uint32_t QvDisposableSegment::GetNumAssets() const {
    QVAUX_CHECK(false, "false");
    return mpPackage->GetNumAssets();
}

IAssetIdTable* QvDisposableSegment::GetAssetIdTable() const {
    QVAUX_CHECK(false, "false");
    return mpPackage->GetAssetIdTable();
}

// ---- QvPackageSegmented

QvPackageSegmented::QvPackageSegmented(uint8_t* header, uint32_t headerSize, DefaultSegmentData* defaultData,
                                       DisposableSegmentData* disposableData)
    : mpHeader(header), mHeaderSize(headerSize), mpDefault(defaultData), mpDisposable(disposableData) {}

QvPackageSegmented::~QvPackageSegmented() {
    QVAUX_CHECK(mRefCount.load() == 0, "(muRefCount==0)");
    // Once made, the segment owns the disposable data and frees it in its destructor. Only a
    // package that never handed out a disposable asset releases the arenas itself; doing both
    // would free them twice.
    if (mpSegment != nullptr) {
        CoreDelete(mpSegment);
    } else if (mpDisposable != nullptr) {
        ReleaseArenas(mpDisposable, mpDisposable->count);
        FreeDisposableData(mpDisposable);
    }
    CoreFree(mpHeader);
    FreeDefaultData(mpDefault);
}

void QvPackageSegmented::Release() {
    if (mRefCount.fetch_sub(1) - 1 == 0) CoreDelete(this);
}

// Counts the entries of the header's table, the "sg1" marker among them when there is one.
uint32_t QvPackageSegmented::GetNumAssets() const {
    qv::core::Big big;
    return big.SetFile(mpHeader, mHeaderSize) ? big.GetCount() : 0;
}

IAssetIdTable* QvPackageSegmented::GetAssetIdTable() const {
    static QvAssetIdTable table;  // the segmented packages' own instance
    return &table;
}

int32_t QvPackageSegmented::LoadAsset(int32_t id, IAsset** asset) {
    *asset = nullptr;
    qv::core::Big big;
    if (!big.SetFile(mpHeader, mHeaderSize)) return -1;
    uint32_t offset = 0;
    uint32_t size = 0;
    const char* found;
    // Ids 0 and 1 are positions in the table, others are names: id 12 looks for the entry "12".
    // When none is found the asset stays null and the answer is -1.
    if (id == 0 || id == 1) {
        found = big.LocateEntry(nullptr, id, &offset, &size);
    } else {
        char name[16];
        qv::core::stdc::ConvertIToA(id, name, 10);
        found = big.LocateEntry(name, 0, &offset, &size);
    }
    if (found != nullptr) *asset = CreateAsset(offset, size, id);
    return *asset != nullptr ? 0 : -1;
}

void QvPackageSegmented::LoadAsset(int32_t id, IAssetLoadedCallback* callback) {
    IAsset* asset = nullptr;
    const int32_t result = LoadAsset(id, &asset);
    if (callback != nullptr) {
        callback->OnAssetLoadComplete(asset, result);
    } else {
        // Nobody takes the asset over, so it is deleted at once, which also gives its reference
        // back.
        CoreDelete(asset);
    }
}

IAsset* QvPackageSegmented::CreateAsset(uint32_t offset, uint32_t size, int32_t id) {
    IAsset* asset = nullptr;
    // The offset tells the two kinds apart. With a default segment of 6000 bytes, an entry at 5900
    // of size 300 becomes an asset of 100 bytes; one at 6000 or beyond is looked up among the
    // arenas.
    if (offset < mpDefault->mnSize) {
        // An entry that runs past the default segment is cut to it.
        const uint32_t kept = size <= mpDefault->mnSize - offset ? size : mpDefault->mnSize - offset;
        // Taken before the asset exists, so that a live asset always has its reference, and given
        // back if the creation fails.
        AddRef();
        asset = CoreNew<QvAsset>("QvPackageSegmented::CreateAssetNonDisp", kept, mpDefault->mpBase + offset, id, this);
        if (asset == nullptr) Release();
    } else if (mpDisposable != nullptr) {
        if (mpSegment == nullptr) {
            // One reference stands for the whole segment, however many assets it hands out; it is
            // taken at the first request for a disposable entry.
            AddRef();
            mpSegment = CoreNew<QvDisposableSegment>("QvDisposableSegment", this, mpDisposable);
            if (mpSegment == nullptr) Release();
        }
        for (uint32_t i = 0; mpSegment != nullptr && i < mpDisposable->count; ++i) {
            // The first slot with the id wins, and the asset points to the arena, not to a copy.
            if (mpDisposable->ids[i] == id && mpDisposable->nonDisp[i] != nullptr) {
                asset = CoreNew<QvAssetDisposable>("QvPackageSegmented::CreateAssetDisp", size,
                                                   mpDisposable->nonDisp[i], id, mpSegment);
                break;
            }
        }
    }
    QVAUX_CHECK(asset != nullptr, "pAsset");
    return asset;
}

// ---- the factory

QvAssetPackageFactorySegmented::QvAssetPackageFactorySegmented(bool createIdGenerator) : mszBaseDir(sSegmentedBaseDir) {
    mszBaseDir[0] = '\0';
    QvAsyncLoadManager::AddRef();
    if (createIdGenerator) QvArenaIdGenerator::CreateInstance();
}

// Waits without a time limit, since a loader still running would return its operation to a pool
// already released.
QvAssetPackageFactorySegmented::~QvAssetPackageFactorySegmented() {
    while (sLoadsInFlight.load() > 0) Vy::Thread::Sleep(1);
    QvAsyncLoadManager::Release();
    QvArenaIdGenerator::DestroyInstance();
}

void QvAssetPackageFactorySegmented::AddSearchPath(const char* path) { SetPackageSearchPath(mszBaseDir, path); }

void QvAssetPackageFactorySegmented::ClearSearchPath() { mszBaseDir[0] = '\0'; }

char* QvAssetPackageFactorySegmented::GetFullyQualifiedPath(const char* name) const {
    return AllocPackagePath(mszBaseDir, name, "QvAssetPackageFactorySegmented:filename");
}

// The callback is called once for each call that passes one: on this thread, before returning,
// when the load cannot be started, otherwise on the loader's thread, possibly before this returns.
void QvAssetPackageFactorySegmented::CreatePackage(const char* name, IAssetPackageLoadedCallback* callback) {
    if (callback == nullptr) return;
    char* pFileName = GetFullyQualifiedPath(name);
    if (pFileName == nullptr) {
        callback->OnAssetPacakgeLoadComplete(nullptr, -1);
        return;
    }
    QVAUX_CHECK(qv::core::filesys::Exists(pFileName), "qv::core::filesys::Exists(pFileName)",
                "QvAssetPackageFactorySegmented::CreatePackage: File not found: %s", pFileName);
    // The path belongs to the loader once that exists; only when its creation fails is it freed
    // here.
    auto* loader = CoreNew<QvAsyncLoadPackageSegmented>("QvAsyncLoadPackageSegmented", pFileName, callback);
    if (loader == nullptr) {
        CoreFree(pFileName);
        callback->OnAssetPacakgeLoadComplete(nullptr, -1);
        return;
    }
    // Raised before the start, because the thread may finish and lower the count before Start
    // returns.
    sLoadsInFlight.fetch_add(1);
    // Start answers 0 when no thread could be started, and the loader is then deleted here, path
    // included. After a success Run deletes it, so it must not be touched again.
    if (loader->mThread.Start(loader, nullptr) == 0) {
        sLoadsInFlight.fetch_sub(1);
        CoreDelete(loader);
        callback->OnAssetPacakgeLoadComplete(nullptr, -1);
    }
}

}  // namespace Vy::kivaux::runtime
