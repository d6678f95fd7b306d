// The default-pool buffers handed out to dynamic buffer objects, shared by
// the index and vertex managers: a list of entries taken from the manager's
// free list, each a device buffer of a byte size, in use or free, with the
// owner's handle field, cleared when the buffer goes. A request reuses a free
// buffer of the same size, else remakes a free entry (the first large enough,
// else the last free one), else adds an entry. Rendering thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/graphics/free_list.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::graphics {

template <class Buffer>
class DynamicBufferList {
  public:
    // The block size of the free list the entries come from.
    static constexpr size_t EntrySize() { return sizeof(Entry); }

    // Makes a device buffer of `byteSize` bytes in `format` (the caller's
    // meaning); a Direct3D result.
    using Creator = int32_t (*)(uint32_t byteSize, uint32_t format, Buffer** out);

    // Empty; entries come from `entries`, which outlives the list.
    void Open(D3D9FreeList* entries, Creator create, uint32_t format) {
        m_entries = entries;
        m_create = create;
        m_format = format;
        m_head = nullptr;
    }

    // Releases every buffer and gives every entry back.
    void Close() {
        for (Entry* e = m_head; e != nullptr;) {
            Entry* next = e->next;
            if (e->buffer != nullptr) e->buffer->Release();
            m_entries->Free(e);
            e = next;
        }
        m_head = nullptr;
    }

    int32_t Allocate(uint32_t byteSize, Buffer** out, uint32_t* owner) {
        Entry* candidate = nullptr;
        Entry* lastFree = nullptr;
        for (Entry* e = m_head; e != nullptr; e = e->next) {
            if (e->inUse) continue;
            if (e->size == byteSize && e->buffer != nullptr) return Hand(*e, out, owner);
            if (candidate == nullptr && e->size >= byteSize) candidate = e;
            lastFree = e;
        }
        if (candidate == nullptr) candidate = lastFree;
        if (candidate != nullptr) {
            if (candidate->buffer != nullptr) candidate->buffer->Release();
            candidate->buffer = nullptr;
        } else {
            candidate = static_cast<Entry*>(m_entries->Alloc());
            if (candidate == nullptr) {
                QV_PRINT(nullptr, "Unable to allocate an entry on the free list\n");
                return d3d9::E_OUTOFMEMORY;
            }
            *candidate = Entry{nullptr, 0, 0, nullptr, m_head};
            m_head = candidate;
        }
        const int32_t hr = Create(*candidate, byteSize);
        return hr < 0 ? hr : Hand(*candidate, out, owner);
    }

    // Marks the buffer's entry free and clears its owner; false when the
    // buffer is not in this list.
    bool Free(Buffer* buffer) {
        for (Entry* e = m_head; e != nullptr; e = e->next) {
            if (e->buffer != buffer) continue;
            e->inUse = 0;
            if (e->owner != nullptr) *e->owner = 0;
            e->owner = nullptr;
            return true;
        }
        return false;
    }

    // The device is lost: every buffer goes. An owned entry stays in use (its
    // owner's handle cleared) to be made again by RestoreBuffers.
    void ReleaseBuffers() {
        for (Entry* e = m_head; e != nullptr; e = e->next) {
            if (e->buffer != nullptr) e->buffer->Release();
            e->buffer = nullptr;
            if (e->owner != nullptr)
                *e->owner = 0;
            else
                e->inUse = 0;
        }
    }

    void RestoreBuffers() {
        for (Entry* e = m_head; e != nullptr; e = e->next) {
            if (!e->inUse || e->buffer != nullptr) continue;
            if (Create(*e, e->size) >= 0 && e->owner != nullptr) *e->owner = e->buffer->GetHandle();
        }
    }

    // Gives back the entries not in use. `message` is printed for each
    // buffer released, with its byte size and `stride`.
    void Purge(const char* message, uint32_t stride) {
        Entry** link = &m_head;
        while (Entry* e = *link) {
            if (e->inUse) {
                link = &e->next;
                continue;
            }
            *link = e->next;
            if (e->owner != nullptr) *e->owner = 0;
            if (e->buffer != nullptr) {
                QV_PRINT(nullptr, message, int(e->size), int(stride));
                e->buffer->Release();
            }
            m_entries->Free(e);
        }
    }

  private:
    struct Entry {
        Buffer* buffer;
        uint32_t size;
        uint32_t inUse;
        uint32_t* owner;  // the owner's buffer handle field
        Entry* next;
    };

    int32_t Create(Entry& entry, uint32_t byteSize) {
        Buffer* buffer = nullptr;
        const int32_t hr = m_create(byteSize, m_format, &buffer);
        entry.buffer = hr < 0 ? nullptr : buffer;
        if (hr >= 0) entry.size = byteSize;
        return hr;
    }

    static int32_t Hand(Entry& entry, Buffer** out, uint32_t* owner) {
        entry.inUse = 1;
        entry.owner = owner;
        *out = entry.buffer;
        return d3d9::D3D_OK;
    }

    D3D9FreeList* m_entries = nullptr;
    Creator m_create = nullptr;
    uint32_t m_format = 0;
    Entry* m_head = nullptr;
};

}  // namespace qv::graphics
