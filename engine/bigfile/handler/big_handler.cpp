// The archive device: registering archives, looking entries up, reading them
// through the entry reader, and listing them by pattern.
#include "engine/bigfile/handler/big_handler.h"

#include <algorithm>
#include <new>

#include "engine/bigfile/handler/big_handler_records.h"
#include "engine/core/debug/assert.h"
#include "engine/filesys/async_op.h"
#include "engine/filesys/handle.h"
#include "engine/filesys/path_text.h"
#include "engine/filesys/queries.h"
#include "engine/stdc/string_functions.h"
#include "engine/stdc/string_print.h"

namespace qv::core {
namespace {

// Keeps a linked list of registered archives, each with its table of contents in memory, and
// serves their entries as files. AddArchiveFromFile loads a table and appends the archive; Open
// searches from the head, so the earliest registration wins when several hold the same name. Each
// opened entry has its own source and reader: Read and Seek give the source the parent they were
// passed, and the reader pulls archive bytes through it. FindFirst and FindNext walk the same list
// with a record of archive, index and table position.
constexpr const char* kRecordName = "BigFileHandler";

// Constructs a T in allocator memory; null, with no constructor run, when the allocation fails.
// Pair it with Unmake on the same type and allocator, since the block is freed with sizeof(T).
template <typename T, typename... Args>
T* Make(Vy::Allocator::ICoreAllocator* allocator, const char* name, Args&&... args) {
    void* memory = allocator->Alloc(sizeof(T), name, 0, alignof(T));
    return memory != nullptr ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

template <typename T>
void Unmake(Vy::Allocator::ICoreAllocator* allocator, T* object) {
    if (object == nullptr) return;
    object->~T();
    allocator->Free(object, sizeof(T));
}

filesys::Handle* OpenBlocking(const char* path) {
    filesys::AsyncOp op;
    op.Open(path, 0, nullptr, nullptr, 0);
    return op.GetResultHandle();
}

// Null is accepted, so error paths can call this whether or not an open succeeded.
void CloseBlocking(filesys::Handle* handle) {
    if (handle == nullptr) return;
    filesys::AsyncOp op;
    op.Close(handle);
    op.WaitForCompletion();
}

// "<path without its last extension>.bh".
bool HeaderFileName(const char* path, char* out, size_t outSize) {
    // The backward scan stops at a separator or colon, so only the file name's own extension is
    // cut: "data/x.big" gives "data/x.bh", while "v1.2/x" has none and gives "v1.2/x.bh".
    size_t cut = stdc::StringLength(path);
    for (size_t i = cut; i > 0; --i) {
        const char c = path[i - 1];
        if (c == '.') {
            cut = i - 1;
            break;
        }
        if (filesys::IsSeparator(c) || c == ':') break;
    }
    return filesys::PathBuilder(out, outSize).Append(path, cut).Append(".bh").Ok();
}

// '\' becomes '/', trailing '/' go.
void NormaliseEntryPath(const char* text, char* out, size_t outSize) {
    filesys::PathBuilder builder(out, outSize);
    for (const char* c = text; *c != '\0'; ++c) builder.Append(*c == '\\' ? '/' : *c);
    // For "dir\sub\" the buffer now holds "dir/sub/", 8 characters, and the cut at 7 leaves
    // "dir/sub".
    size_t length = builder.Length();
    while (length > 0 && out[length - 1] == '/') --length;
    builder.Truncate(length);
}

// '?' one character, '*' any run ('/' included), letters exactly; pattern
// characters left over when the name ends never match, '*' included.
bool MatchesEntry(const char* pattern, const char* name) {
    // The latest '*' and the name position its run has reached; a mismatch lengthens the run by
    // one and retries from there. "*.b" on "x.a.b" first tries the dot after 'x', fails on 'a',
    // and matches once the run covers "x.a".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        // Tested before the literal case, because a '*' in the name would otherwise use up the
        // pattern's '*' as a plain character.
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' && (*pattern == '?' || *pattern == *name)) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    return *pattern == '\0';
}

const char* AfterDevice(const char* text) {
    const size_t prefix = filesys::DevicePrefixLength(text);
    return text + prefix;
}

// Guards the calls that take an open file's handle. The result is returned as well as asserted, so
// each caller can also refuse a bad handle with its own failure value.
bool CheckSignature(const BigHandler::OpenFile* file) {
    const bool valid = file != nullptr && file->signature == BigHandler::OpenFile::kSignature;
    QV_ASSERT_MSG(valid, "invalid signature");
    return valid;
}

}  // namespace

// Two routes to the archive's bytes. With a parent driver set, the read is a seek and a read on
// that driver, so no position left by an earlier read is relied on; otherwise an operation on the
// archive's own handle carries the offset and is waited for.
int64_t ArchiveFileSource::ReadAt(uint64_t offset, void* buffer, uint32_t size) {
    if (mpFile == nullptr) return -1;
    if (mpParentDriver != nullptr) {
        if (mpParentDriver->Seek(mpParentHandle, offset, filesys::FSEEK_BEGIN, mpParentDriver, mpParentHandle) ==
            filesys::kSeekFailed)
            return -1;
        return mpParentDriver->Read(mpParentHandle, buffer, size, mpParentDriver, mpParentHandle);
    }
    filesys::AsyncOp op;
    op.Read(mpFile, buffer, offset, size);
    if (op.WaitForCompletion() != filesys::AsyncOp::OPSTATUS_COMPLETE) return -1;
    return static_cast<int64_t>(op.GetResultSize());
}

// With no file the size is 0, which makes BigTableOfContents::Load refuse the table.
uint64_t ArchiveFileSource::GetSize() { return mpFile != nullptr ? filesys::GetSize(mpFile) : 0; }

BigHandler::BigHandler(Vy::Allocator::ICoreAllocator* allocator) : DeviceDriver("big:"), mAllocator(allocator) {
    QV_ASSERT(allocator != nullptr);
}

// Registered archives are not released here; each must have gone through RemoveArchive before.
BigHandler::~BigHandler() { QV_ASSERT_MSG(mBigfileList.count == 0, "Remove all open archive files first."); }

// Registers an archive and returns the handle RemoveArchive expects, or null with everything
// opened or allocated on the way given back. The archive joins the list only after the last step
// that can fail, so Open never meets a half-built one.
void* BigHandler::AddArchiveFromFile(const char* path, uint32_t flags) {
    if (path == nullptr) return nullptr;
    filesys::Handle* file = nullptr;
    bool fromHeader = false;
    if ((flags & kArchiveSeparateHeader) != 0) {
        char headerPath[filesys::kMaxPathLength];
        if (HeaderFileName(path, headerPath, sizeof(headerPath))) file = OpenBlocking(headerPath);
        fromHeader = file != nullptr;
    }
    // A header path that does not fit or cannot be opened falls back to the table inside the
    // archive itself.
    if (file == nullptr) file = OpenBlocking(path);
    if (file == nullptr) return nullptr;

    Archive* archive = Make<Archive>(mAllocator, kRecordName, mAllocator);
    if (archive == nullptr) {
        CloseBlocking(file);
        return nullptr;
    }
    char allocationName[filesys::kMaxPathLength + 64];
    stdc::Snprintf(allocationName, sizeof(allocationName), "qv::core::BigHandler::AddArchiveFromFile (%s)", path);
    archive->source.SetFile(file);
    const bool loaded = archive->toc.Load(archive->source, allocationName);
    // A separate header has served its purpose once loaded, so the archive proper is opened in its
    // place. A header that opened but failed to load is refused, without trying the archive's own
    // table.
    if (fromHeader || !loaded) {
        CloseBlocking(file);
        file = loaded ? OpenBlocking(path) : nullptr;
    }
    // Not an archive, or a header whose archive cannot be opened: refused.
    if (file == nullptr || !archive->reader.SetFile(nullptr, 0, archive->toc.GetBytes(), archive->toc.GetSize())) {
        CloseBlocking(file);
        Unmake(mAllocator, archive);
        return nullptr;
    }
    // The reader was given only the header image, which toc owns, so toc has to keep its bytes for
    // as long as the archive is registered. Entry bytes come from this file.
    archive->file = file;
    // Needed after a separate header: the source still refers to the header's handle, which is
    // closed by now.
    archive->source.SetFile(file);
    // RemoveArchive frees the name with its length plus one, so the text must keep its length
    // while registered.
    const size_t nameSize = stdc::StringLength(path) + 1;
    archive->name = static_cast<char*>(mAllocator->Alloc(nameSize, allocationName, 0, 1));
    if (archive->name == nullptr) {
        CloseBlocking(file);
        Unmake(mAllocator, archive);
        return nullptr;
    }
    stdc::StringCopy(archive->name, path);
    archive->baseLocation = filesys::GetLocation(file);
    archive->layout = archive->reader.GetType();
    if (mBigfileList.tail != nullptr)
        mBigfileList.tail->next = archive;
    else
        mBigfileList.head = archive;
    // Appending at the tail keeps registration order, which is also the search order.
    mBigfileList.tail = archive;
    ++mBigfileList.count;
    return archive;
}

// The handle is only compared until it is found in the list, so an unknown one is never
// dereferenced. Open files and find records point to their archive, so finish with them before
// removing it.
void BigHandler::RemoveArchive(void* handle) {
    Archive* archive = static_cast<Archive*>(handle);
    if (archive == nullptr) return;
    Archive* previous = nullptr;
    Archive* current = mBigfileList.head;
    while (current != nullptr && current != archive) {
        previous = current;
        current = current->next;
    }
    QV_ASSERT_MSG(current != nullptr, "This bigfile was not found in the active list");
    if (current == nullptr) return;
    if (previous != nullptr)
        previous->next = archive->next;
    else
        mBigfileList.head = archive->next;
    // Removing the sole archive leaves previous null, so head and tail both become null.
    if (mBigfileList.tail == archive) mBigfileList.tail = previous;
    --mBigfileList.count;
    archive->toc.Release();
    CloseBlocking(archive->file);
    mAllocator->Free(archive->name, stdc::StringLength(archive->name) + 1);
    Unmake(mAllocator, archive);
}

// Gathers the name hashes of all "Viv4" archives and sorts them, which puts equal values side by
// side: 7, 3, 7 becomes 3, 7, 7 and the last pair is a hit. True means no collision was found, and
// is also the answer when the work array cannot be allocated.
bool BigHandler::Hash16CollisionCheck(uint32_t flags) {
    uint32_t total = 0;
    for (Archive* a = mBigfileList.head; a != nullptr; a = a->next)
        if (a->layout == BFTYPE_HASH16) total += a->reader.GetCount();
    if (total < 2) return true;
    uint32_t* hashes = static_cast<uint32_t*>(
        mAllocator->Alloc(sizeof(uint32_t) * total, "qv::core::BigHandler::Hash16CollisionCheck", 0, 4));
    if (hashes == nullptr) return true;
    uint32_t n = 0;
    for (Archive* a = mBigfileList.head; a != nullptr; a = a->next)
        if (a->layout == BFTYPE_HASH16)
            for (uint32_t i = 0; i < a->reader.GetCount(); ++i)
                hashes[n++] = a->reader.GetHashValueByIndex(static_cast<int>(i));
    std::sort(hashes, hashes + n);
    bool collision = false;
    uint32_t value = 0;
    for (uint32_t i = 1; i < n && !collision; ++i) {
        if (hashes[i] == hashes[i - 1]) {
            collision = true;
            value = hashes[i];
        }
    }
    mAllocator->Free(hashes, sizeof(uint32_t) * total);
    if (collision && (flags & kReportCollision) != 0) {
        // The archives of the first and the second entry with the value.
        [[maybe_unused]] const char* names[2] = {"", ""};
        // The sorted array no longer tells where a hash came from, so the tables are walked again.
        // Both names are the same when one archive holds the value twice.
        int found = 0;
        for (Archive* a = mBigfileList.head; a != nullptr && found < 2; a = a->next) {
            if (a->layout != BFTYPE_HASH16) continue;
            for (uint32_t i = 0; i < a->reader.GetCount() && found < 2; ++i)
                if (a->reader.GetHashValueByIndex(static_cast<int>(i)) == value) names[found++] = a->name;
        }
        QV_ASSERT_MSG(false, "Collision detected between bigfiles %s and %s (Name hash value 0x%08x)", names[0],
                      names[1], value);
    }
    return !collision;
}

void* BigHandler::Open(const char* path, uint32_t openFlags, void** parentHandle) {
    // Cleared first, so every failure below leaves the caller with a null parent.
    if (parentHandle != nullptr) *parentHandle = nullptr;
    if (path == nullptr) return nullptr;
    if (stdc::StringnNoCaseCompare(path, "big:", 4) == 0) path += 4;
    if (filesys::IsSeparator(*path)) ++path;

    // "archive|entry" limits the search to archives registered under that name.
    const char* bar = stdc::FindFirstCharInString(path, '|');
    // "big:/data.big|a/b.txt" arrives here as "data.big|a/b.txt", giving entry "a/b.txt" and an
    // archive name length of 8.
    const char* entry = bar != nullptr ? bar + 1 : path;
    const size_t archiveNameLength = bar != nullptr ? static_cast<size_t>(bar - path) : 0;

    Archive* found = nullptr;
    uint32_t offset = 0, storedSize = 0, size = 0;
    for (Archive* a = mBigfileList.head; a != nullptr && found == nullptr; a = a->next) {
        if (bar != nullptr) {
            const char* registered = AfterDevice(a->name);
            // Lengths are compared first, since the bounded compare alone would accept a longer
            // registered name that merely begins with the requested one.
            if (stdc::StringLength(registered) != archiveNameLength ||
                stdc::StringnCompare(registered, path, static_cast<uint32_t>(archiveNameLength)) != 0)
                continue;
        }
        if (a->layout == BFTYPE_HASH16) {
            if (a->reader.FindFileByName(entry, &offset, &size, &storedSize)) found = a;
        } else {
            if (a->reader.LocateEntry(entry, 0, &offset, &storedSize) != nullptr) found = a;
            else if (bar != nullptr) break;  // the named archive lacks it
        }
    }
    if (found == nullptr) return nullptr;

    OpenFile* file = Make<OpenFile>(mAllocator, kRecordName, mAllocator, found, openFlags, uint64_t(offset));
    if (file == nullptr) return nullptr;
    // "Viv4" tables supply both sizes: 60 stored and 100 unpacked opens as compressed, 100 and 100
    // as stored. The other layouts give only the stored size, so the entry's first bytes are
    // probed, and a failed probe read fails the open.
    const bool opened = found->layout == BFTYPE_HASH16
                            ? file->reader.OpenSized(&file->source, offset, storedSize, size, openFlags)
                            : file->reader.OpenProbed(&file->source, offset, storedSize, openFlags);
    if (!opened) {
        Unmake(mAllocator, file);
        return nullptr;
    }
    if (parentHandle != nullptr) *parentHandle = found->file;
    return file;
}

void BigHandler::Close(void* driverHandle) {
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    if (!CheckSignature(file)) return;
    file->reader.Close();
    file->signature = 0;
    Unmake(mAllocator, file);
}

int64_t BigHandler::Read(void* driverHandle, void* buffer, uint32_t size, DeviceDriver* parentDriver,
                         void* parentHandle) {
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    if (!CheckSignature(file)) return filesys::kIOFailed;
    // The parent comes with each call, so it is set again before the reader touches the source.
    file->source.SetParent(parentDriver, parentHandle);
    const int64_t count = file->reader.Read(buffer, size);
    return count < 0 ? filesys::kIOFailed : count;
}

uint64_t BigHandler::Seek(void* driverHandle, uint64_t offset, int whence, DeviceDriver* parentDriver,
                          void* parentHandle) {
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    // Only absolute positions are taken. A stored entry accepts one past its end, and the next
    // read then delivers 0 bytes.
    if (!CheckSignature(file) || whence != filesys::FSEEK_BEGIN) return filesys::kSeekFailed;
    file->source.SetParent(parentDriver, parentHandle);
    const int64_t position = file->reader.Seek(offset);
    return position < 0 ? filesys::kSeekFailed : static_cast<uint64_t>(position);
}

uint64_t BigHandler::GetSize(void* driverHandle) {
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    // The decompressed size, known since Open without decoding the entry.
    return CheckSignature(file) ? file->reader.GetSize() : 0;
}

uint64_t BigHandler::QueryLocation(void* driverHandle) {
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    // The archive's own location plus the entry's offset in it: 1000 and 64 give 1064. An invalid
    // handle gives 0.
    return CheckSignature(file) ? file->archive->baseLocation + file->offset : 0;
}

void* BigHandler::FindFirst(const char* searchPath, FindData* findData) {
    if (searchPath == nullptr || findData == nullptr) return nullptr;
    const char* pattern = AfterDevice(searchPath);
    if (filesys::IsSeparator(*pattern)) ++pattern;
    FindRecord* record = Make<FindRecord>(mAllocator, "BigHandler::FindStruct");
    if (record == nullptr) return nullptr;
    record->archive = mBigfileList.head;
    // FindNext advances before it looks, so -1 makes entry 0 the first one examined.
    record->index = -1;
    record->cursor = Big::Cursor();
    NormaliseEntryPath(pattern, record->pattern, sizeof(record->pattern));
    if (!FindNext(record, findData)) {
        FindClose(record);
        return nullptr;
    }
    return record;
}

// Advances to the next matching entry, moving on to the next archive when one runs out. A name
// held by two archives is reported twice, though Open reaches only the first. Once the list is
// exhausted, further calls keep returning false.
bool BigHandler::FindNext(void* findHandle, FindData* findData) {
    QV_ASSERT_MSG(findHandle != nullptr, "Find handle is NULL");
    QV_ASSERT_MSG(findData != nullptr, "Internal error - findData is NULL");
    FindRecord* record = static_cast<FindRecord*>(findHandle);
    if (record == nullptr || findData == nullptr) return false;
    while (record->archive != nullptr) {
        Archive* archive = record->archive;
        // Listing walks entries by index, which hash tables do not offer.
        const bool walkable = archive->layout != BFTYPE_HASH16;
        ++record->index;
        uint32_t offset = 0, size = 0;
        // The cursor lets a "BIG" table resume after the last entry instead of being walked from
        // the top for every index.
        const char* name = walkable && static_cast<uint32_t>(record->index) < archive->reader.GetCount()
                               ? archive->reader.LocateEntry(nullptr, record->index, &offset, &size, &record->cursor)
                               : nullptr;
        if (name == nullptr) {
            record->archive = archive->next;
            record->index = -1;
            // A cursor holds an offset into one particular table, so it must not carry over to the
            // next archive.
            record->cursor = Big::Cursor();
            continue;
        }
        char normalised[256];
        NormaliseEntryPath(name, normalised, sizeof(normalised));
        // The pattern is tested against the whole entry path, though only the last component is
        // reported: "a/b/c.txt" must match in full and is returned as "c.txt".
        if (!MatchesEntry(record->pattern, normalised)) continue;
        const char* base = normalised;
        for (const char* c = normalised; *c != '\0'; ++c)
            if (*c == '/') base = c + 1;
        findData->mAttributes = FindData::kAttributeReadOnly;
        findData->mCreationTime = findData->mLastAccessTime = findData->mLastWriteTime = 0;
        // This is the stored size from the table, so for a compressed entry it differs from what
        // GetSize reports after Open.
        findData->mSize = size;
        filesys::PathBuilder(findData->mName, sizeof(findData->mName)).Append(base);
        return true;
    }
    return false;
}

// Ends a listing at any point; FindFirst also calls it when nothing matches, so a null result from
// there needs no close.
bool BigHandler::FindClose(void* findHandle) {
    FindRecord* record = static_cast<FindRecord*>(findHandle);
    if (record == nullptr) return false;
    Unmake(mAllocator, record);
    return true;
}

}  // namespace qv::core
