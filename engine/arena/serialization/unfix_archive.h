// basic_unfix_archive: serialises an object's members into its stored form
// for an arena save. Members are never written into the object while they
// are serialised: they go, converted to the stored byte order, into a
// zero-filled copy of the object's bytes, and Close copies the written range
// (up to the highest byte written) back over the object. Bytes between
// members that nothing wrote therefore end up zero; bytes past the highest
// member keep their values. A snapshot taken at construction lets Close
// report code that changed the object directly instead of through the
// archive. Two blocks of the context's size come from the iterator's
// allocator and go back when the archive ends. Lives on one callback's stack.
#pragma once

#include <cstdint>

#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/serialization/serialization.h"
#include "engine/arena/serialization/unfixed_copy.h"
#include "engine/core/debug/assert_text.h"

namespace qv::core::arena {

// Where the long size messages point the reader.
#define QV_SERIALIZATION_HELP_PAGE "docs/atoms.md (Serialisable objects in arenas)"

template <typename Converter>
class basic_unfix_archive {
  public:
    basic_unfix_archive(void* base, UnfixContextImpl* context, bool noRefixCopy)
        : mSaveRefixCopy(!noRefixCopy),
          mArena(context != nullptr && context->iterator != nullptr ? context->iterator->GetArena() : nullptr),
          mIterator(context != nullptr ? context->iterator : nullptr),
          mBase(static_cast<uint8_t*>(base)),
          mMaximumSize(context != nullptr ? context->size : 0),
          mHighWaterMark(static_cast<uint8_t*>(base)) {
        QV_ASSERT(context);
        QV_ASSERT(mIterator);
        qv::IResourceAllocator* allocator = mIterator != nullptr ? mIterator->GetAllocator() : nullptr;
        mCopy.Initialize(base, mMaximumSize, allocator, true);
        mOriginal.Initialize(base, mMaximumSize, allocator, false);
        QV_ASSERT_TEXT_MSG(context == nullptr || 0 == context->extraSize, "0 == context->extraSize",
                           "The extraSize member of the UnfixContext must be zero.");
    }
    ~basic_unfix_archive() {
        if (!mClosed) Close();
        mOriginal.Reset();
        mCopy.Reset();
    }
    basic_unfix_archive(const basic_unfix_archive&) = delete;
    basic_unfix_archive& operator=(const basic_unfix_archive&) = delete;

    bool CanSerialize() const { return true; }
    void BeginObject(uint32_t version, uint32_t flags, const char* className) {}
    void EndObject(uint32_t flags, const char* className) {}

    basic_unfix_archive& operator&(const Vy::Serialization::NameValuePair<uint32_t>& member) {
        Write(&member.value, 1);
        return *this;
    }
    basic_unfix_archive& operator&(const Vy::Serialization::ArrayNameValuePair<uint32_t>& array) {
        Write(array.first, array.count);
        return *this;
    }

    bool Close() {
        if (mClosed) return true;
        mClosed = true;
        QV_ASSERT_MSG(!mOriginal.DiffersFromOriginal(),
                      "The user has modified the source data, and not modified it via a call to the archive. "
                      "Bypassing the archive like this is not supported as non-memory imaging archives will not "
                      "spot these changes.");
        const uint32_t size = GetActualMainMemorySize();
        if (mSaveRefixCopy && mIterator != nullptr) mIterator->GetRefixCopyList().SaveCopy(mBase, size);
        mCopy.UpdateOriginal(size);
        return true;
    }

    // Bytes from the object's start to the highest byte written, never more
    // than the context's size (a larger count is reported).
    uint32_t GetActualMainMemorySize() const {
        const uint64_t size = static_cast<uint64_t>(mHighWaterMark - mBase);
        QV_ASSERT_MSG(size <= mMaximumSize,
                      "serialized %d bytes but UnfixContext indicated at most %d bytes expected.Make sure that when "
                      "you unfix a sub-object that you set the size parameter in the context to be the size of the "
                      "sub-object. See " QV_SERIALIZATION_HELP_PAGE " for further information.",
                      static_cast<int>(size), static_cast<int>(mMaximumSize));
        return size <= mMaximumSize ? static_cast<uint32_t>(size) : mMaximumSize;
    }

    void UpdateHighWaterMark(const void* address, uint32_t size) {
        if (mWriteInPlace != 0) return;
        const uint8_t* startAddress = static_cast<const uint8_t*>(address);
        QV_ASSERT_MSG(MainMemoryContains(startAddress, size),
                      "Trying to update the high water point from an address (0x%x) not in the main memory of the "
                      "original resource (%d bytes from 0x%x).Make sure that when you unfix a sub-object that you "
                      "set the size parameter in the context to be the size of the sub-object. See "
                      QV_SERIALIZATION_HELP_PAGE " for further information.",
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(startAddress) + size - 1),
                      static_cast<int>(mMaximumSize), static_cast<unsigned>(reinterpret_cast<uintptr_t>(mBase)));
        const uintptr_t end = reinterpret_cast<uintptr_t>(startAddress) + size;
        if (end > reinterpret_cast<uintptr_t>(mHighWaterMark))
            mHighWaterMark = mBase + (end - reinterpret_cast<uintptr_t>(mBase));
    }

    bool MainMemoryContains(const void* address, uint32_t size) const {
        const uintptr_t start = reinterpret_cast<uintptr_t>(address);
        const uintptr_t base = reinterpret_cast<uintptr_t>(mBase);
        return start >= base && start - base <= mMaximumSize && size <= mMaximumSize - (start - base);
    }

    bool IsOK() const { return mError == 0; }

  private:
    // Stores `count` converted values of the members at `first` into the
    // copy. Only values whose place lies inside the copy are stored.
    void Write(const uint32_t* first, uint32_t count) {
        const uint32_t bytes = 4u * count;
        if (mWriteInPlace != 0) {
            auto* out = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(first));
            for (uint32_t i = 0; i < count; ++i) Store(out + 4u * i, LoadValue(first, i));
            return;
        }
        uint8_t* rebasedPointer = mCopy.Rebase(first);
        QV_ASSERT_TEXT_MSG(mCopy.CopyContains(rebasedPointer, bytes), "CopyContains(rebasedPointer)");
        for (uint32_t i = 0; i < count; ++i)
            if (mCopy.CopyContains(rebasedPointer + 4u * i, 4)) Store(rebasedPointer + 4u * i, LoadValue(first, i));
        UpdateHighWaterMark(first, bytes);
    }
    static uint32_t LoadValue(const uint32_t* first, uint32_t index) {
        uint32_t value;
        __builtin_memcpy(&value, reinterpret_cast<const uint8_t*>(first) + 4u * index, 4);
        return value;
    }
    static void Store(uint8_t* out, uint32_t value) {
        value = Converter::Convert(value);
        __builtin_memcpy(out, &value, 4);
    }

    uint32_t mError = 0;  // no error is recorded by this archive
    bool mSaveRefixCopy;
    Arena* mArena;
    ArenaIterator* mIterator;
    uint8_t* mBase;
    uint32_t mMaximumSize;
    uint8_t* mHighWaterMark;
    bool mClosed = false;
    uint32_t mWriteInPlace = 0;
    UnfixedCopy mCopy;
    UnfixedCopy mOriginal;
};

using unfix_archive = basic_unfix_archive<Vy::Serialization::Endian::NativeEndianConverter>;

}  // namespace qv::core::arena
