// Reference counting, CPU-memory storage and locking of the recording
// back end's resources. Every lock goes through the same rule checks:
// one open lock per level or buffer, DISCARD and NOOVERWRITE only on dynamic
// resources, no locks on render targets and non-lockable depth buffers.
#include "platform/d3d9/recording_objects.h"

#include <cstring>
#include <limits>

#include "platform/d3d9/d3d9_handles.h"
#include "platform/d3d9/recording_backend.h"
#include "platform/d3d9/recording_device.h"

namespace d3d9 {

// ---- Counting ----------------------------------------------------------------------

RecordedObject::RecordedObject(RecordingDevice* device, bool blocksReset)
    : m_device(device), m_blocksReset(blocksReset) {
    m_device->AddRef();  // the application's first reference holds the device
    // The tracking and the live-object count taken here are undone in the destructor, so a step
    // added on one side needs its opposite on the other.
    m_device->Track(this);
    m_device->Backend().ObjectCreated();
}

// The sink hears of the end first, while the handle is still registered. Each step uses m_device,
// so the device must outlive this body; AppRelease sees to that by giving up its device reference
// only after Destroy.
RecordedObject::~RecordedObject() {
    if (RenderSink* sink = m_device->Sink()) sink->ObjectDestroyed(m_handle);
    UnregisterHandle(m_handle);
    m_device->Untrack(this);
    m_device->Backend().ObjectDestroyed();
}

// Separate from the constructor, so the handle is not set until this runs. Logging, sink messages
// and the destructor all identify the object by it.
void RecordedObject::Register(IUnknown* self) { m_handle = RegisterHandle(self); }

ULONG RecordedObject::AppAddRef() {
    // Only the step from no application reference to the first one takes a device reference, so
    // the test must come before the increment. An object kept alive by a binding alone can be
    // picked up again this way.
    if (!HeldByApplication()) m_device->AddRef();
    return ++m_refs;
}

// Gives up one application reference. The device reference goes with the last of these, even when
// bindings still keep the object itself alive.
ULONG RecordedObject::AppRelease() {
    // References held by bindings are not the application's to release. Without this test a
    // surplus Release would take a binding's reference, and the later BindRelease would work on a
    // destroyed object.
    if (!HeldByApplication()) {
        m_device->Refuse(Rule::InvalidArgument, Call::Release, m_handle, "Release of an unreferenced %s",
                         KindName());
        return m_refs;
    }
    // Destroy may delete this object, so the device, the remaining count and the decision to drop
    // the device are all copied to locals first. Nothing after Destroy may touch a member.
    RecordingDevice* device = m_device;
    ULONG refs = --m_refs;
    bool dropDevice = !HeldByApplication();
    if (refs == 0) {
        // Reported with AddViolation and not Refuse, because the release still goes ahead: the
        // violation is noted and the object destroyed. KindName must be read before that.
        if (AnyLockOpen()) {
            device->Backend().AddViolation(Rule::ReleasedWhileLocked, Call::Release,
                                           std::string(KindName()) + " released with a lock open");
        }
        Destroy();
    }
    if (dropDevice) device->Release();  // last, since it may end the device
    return refs;
}

// Raising both counts leaves their difference, the references that are not bindings, unchanged. No
// device reference is taken, so a bound object does not keep its own device alive in a cycle.
void RecordedObject::BindAddRef() {
    ++m_refs;
    ++m_bindRefs;
}

// Must pair with BindAddRef. If the application let go earlier, this is the last reference and
// destroys the object; the device reference was already returned by AppRelease, so none is
// released here.
void RecordedObject::BindRelease() {
    --m_bindRefs;
    if (--m_refs == 0) Destroy();
}

// ---- Levels and locks ------------------------------------------------------------------

bool BuildLevels(const ImageDescription& description, uint32_t width, uint32_t height, uint32_t depth,
                 uint32_t levels, uint32_t pitchAlignment, std::vector<ImageLevel>* out) {
    // Each level halves the sizes and stops at 1. An image of 8 by 2 gives 8x2, 4x1 and then 2x1,
    // where the shifted height of 0 is raised to 1. A requested size of 0 is also treated as 1.
    for (uint32_t level = 0; level < levels; ++level) {
        ImageLevel image;
        image.width = width > 1 ? width >> level : 1;
        image.height = height > 1 ? height >> level : 1;
        image.depth = depth > 1 ? depth >> level : 1;
        if (image.width == 0) image.width = 1;
        if (image.height == 0) image.height = 1;
        if (image.depth == 0) image.depth = 1;
        image.rowPitch = LevelRowPitch(description.info, image.width, pitchAlignment);
        image.rowCount = LevelRowCount(description.info, image.height);
        // Multiplied in 64 bits so that the limit test sees the true size. A row pitch of 65536
        // with 65536 rows gives 4294967296, one more than 32 bits hold, and the build fails
        // instead of allocating a wrapped size.
        uint64_t slice = uint64_t(image.rowPitch) * image.rowCount;
        uint64_t total = slice * image.depth;
        // Levels appended before the failing one stay in `out`; a caller that builds several must
        // clear them itself.
        if (total > std::numeric_limits<uint32_t>::max()) return false;
        // The narrowing loses nothing: depth is at least 1, so a slice is never larger than the
        // total just tested.
        image.slicePitch = static_cast<uint32_t>(slice);
        image.bytes.assign(static_cast<size_t>(total), 0);
        out->push_back(std::move(image));
    }
    return true;
}

namespace {

// The checks of every image lock; on success the level is locked.
HRESULT LockLevel(RecordingDevice* device, Call call, uint32_t handle, const ImageDescription& description,
                  ImageLevel* level, const D3DBOX& box, bool wholeLevel, DWORD flags, uint8_t** bits) {
    HRESULT injected;
    // Callers pass the result of a level lookup straight in, so a missing level or face is refused
    // here, before anything reads through the pointer.
    if (level == nullptr) return device->Refuse(Rule::InvalidArgument, call, handle, "no such level or face");
    if (level->locked) return device->Refuse(Rule::LockWhileLocked, call, handle, "level is already locked");
    if (!description.lockable) {
        return device->Refuse(Rule::InvalidArgument, call, handle, "render targets and depth buffers cannot be locked");
    }
    // Default-pool images need D3DUSAGE_DYNAMIC to be locked, but a description of type
    // D3DRTYPE_SURFACE is exempt, since Direct3D 9 lets plain default-pool surfaces be locked.
    if (description.pool == D3DPOOL_DEFAULT && (description.usage & D3DUSAGE_DYNAMIC) == 0 &&
        description.type != D3DRTYPE_SURFACE) {
        return device->Refuse(Rule::InvalidArgument, call, handle, "a static default-pool texture cannot be locked");
    }
    if ((flags & D3DLOCK_DISCARD) != 0 && (description.usage & D3DUSAGE_DYNAMIC) == 0) {
        return device->Refuse(Rule::DiscardOnStaticResource, call, handle, "D3DLOCK_DISCARD on a static image");
    }
    if ((flags & D3DLOCK_DISCARD) != 0 && (flags & D3DLOCK_READONLY) != 0) {
        return device->Refuse(Rule::InvalidArgument, call, handle, "D3DLOCK_DISCARD with D3DLOCK_READONLY");
    }
    // A whole-level lock skips the region test, so its caller may pass a box with no extent. The
    // offset below still reads Left, Top and Front, which must then be 0.
    if (!wholeLevel) {
        // The strict comparisons refuse empty and reversed boxes. Right, Bottom and Back are
        // exclusive, so a 64-wide level accepts Right 64 and refuses 65.
        bool inside = box.Left < box.Right && box.Top < box.Bottom && box.Front < box.Back &&
                      box.Right <= level->width && box.Bottom <= level->height && box.Back <= level->depth;
        // Compressed formats store blocks of 4 by 4 pixels, and a pointer can only address the
        // start of a block. Left 4 is accepted, Left 6 refused. The right and bottom edges are not
        // held to this.
        bool blockAligned = description.info.blockBytes == 0 || (box.Left % 4 == 0 && box.Top % 4 == 0);
        if (!inside || !blockAligned) {
            return device->Refuse(Rule::InvalidArgument, call, handle, "lock region outside the level");
        }
    }
    // Asked after the rule checks and before the lock is set: a broken rule is reported as such
    // even when a fault is planned, and an injected failure leaves the level unlocked with `bits`
    // untouched.
    if (device->Injected(call, &injected)) return device->Record(call, injected, handle, flags);
    size_t offset = size_t(box.Front) * level->slicePitch;
    // With 8-byte blocks and a row pitch of 64, Top 8 and Left 4 give 2 * 64 + 1 * 8 = 136. With
    // 32 bits per pixel and the same pitch, Top 3 and Left 5 give 3 * 64 + 5 * 32 / 8 = 212.
    if (description.info.blockBytes != 0) {
        offset += size_t(box.Top / 4) * level->rowPitch + size_t(box.Left / 4) * description.info.blockBytes;
    } else {
        offset += size_t(box.Top) * level->rowPitch + size_t(box.Left) * description.info.bitsPerPixel / 8;
    }
    // Set last, once nothing can fail any more. The pointer handed out goes directly into `bytes`,
    // so that vector must not be resized while the lock is open.
    level->locked = true;
    *bits = level->bytes.data() + offset;
    return device->Record(call, D3D_OK, handle, flags);
}

// Mirror of LockLevel. An injected failure returns before the flag is cleared, so the level stays
// locked and the caller can unlock it again.
HRESULT UnlockLevel(RecordingDevice* device, Call call, uint32_t handle, ImageLevel* level) {
    HRESULT injected;
    if (level == nullptr) return device->Refuse(Rule::InvalidArgument, call, handle, "no such level or face");
    if (!level->locked) return device->Refuse(Rule::UnlockWithoutLock, call, handle, "level is not locked");
    if (device->Injected(call, &injected)) return device->Record(call, injected, handle);
    level->locked = false;
    return device->Record(call, D3D_OK, handle);
}

// Tells the drawing back end that an unlocked image of `owner` changed.
HRESULT ChangedOnSuccess(RecordingDevice* device, uint32_t owner, HRESULT result) {
    // Only a successful unlock is announced. Read-only locks are announced too, because the level
    // keeps no note of the flags it was locked with.
    if (SUCCEEDED(result)) {
        if (RenderSink* sink = device->Sink()) sink->ImageChanged(owner);
    }
    return result;
}

HRESULT LockRectOf(RecordingDevice* device, uint32_t handle, const ImageDescription& description, ImageLevel* level,
                   D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // Tested here because LockLevel knows nothing of the output structure; its own `bits` is
    // always a local of the caller.
    if (locked == nullptr) return device->Refuse(Rule::InvalidArgument, Call::LockRect, handle, "no output");
    // Back is 1 so that a rectangle becomes a box one slice deep, which passes the depth test of
    // LockLevel. For a null rectangle the zero origin yields offset 0.
    D3DBOX box{0, 0, 0, 0, 0, 1};
    if (rect != nullptr) {
        // Only the left and top edges need a test before the conversion to unsigned. A negative
        // right or bottom turns into a huge value, -1 into 4294967295, and fails the bounds test
        // in LockLevel.
        if (rect->left < 0 || rect->top < 0) {
            return device->Refuse(Rule::InvalidArgument, Call::LockRect, handle, "negative lock rectangle");
        }
        box = {UINT(rect->left), UINT(rect->top), UINT(rect->right), UINT(rect->bottom), 0, 1};
    }
    uint8_t* bits = nullptr;
    HRESULT hr = LockLevel(device, Call::LockRect, handle, description, level, box, rect == nullptr, flags, &bits);
    // On failure the caller's structure is left as it was. On success `level` cannot be null,
    // since LockLevel refuses that.
    if (SUCCEEDED(hr)) {
        locked->Pitch = static_cast<INT>(level->rowPitch);
        locked->pBits = bits;
    }
    return hr;
}

void FillSurfaceDesc(const ImageDescription& description, const ImageLevel& level, D3DSURFACE_DESC* desc) {
    desc->Format = description.format;
    // Stated as a surface even for a level of a texture, because the structure describes the
    // single level and not its container.
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = description.usage;
    desc->Pool = description.pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = level.width;
    desc->Height = level.height;
}

HRESULT GiveDevice(RecordingDevice* device, IDirect3DDevice9** out) {
    if (out == nullptr) return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it, as COM requires of returned
    // interfaces.
    device->AddRef();
    *out = device;
    return D3D_OK;
}

// A buffer lock: whole buffer for offset 0 and size 0.
HRESULT LockBuffer(RecordingDevice* device, uint32_t handle, BufferStore& store, UINT offset, UINT size, void** data,
                   DWORD flags) {
    const Call call = Call::LockBuffer;
    HRESULT injected;
    if (data == nullptr) return device->Refuse(Rule::InvalidArgument, call, handle, "no output");
    // A buffer has one lock at a time, even for ranges that do not overlap, since the store keeps
    // a single flag and range.
    if (store.locked) return device->Refuse(Rule::LockWhileLocked, call, handle, "buffer is already locked");
    bool dynamic = (store.usage & D3DUSAGE_DYNAMIC) != 0;
    if ((flags & D3DLOCK_DISCARD) != 0 && !dynamic) {
        return device->Refuse(Rule::DiscardOnStaticResource, call, handle, "D3DLOCK_DISCARD on a static buffer");
    }
    if ((flags & D3DLOCK_NOOVERWRITE) != 0 && !dynamic) {
        return device->Refuse(Rule::NoOverwriteOnStaticResource, call, handle,
                              "D3DLOCK_NOOVERWRITE on a static buffer");
    }
    if ((flags & D3DLOCK_READONLY) != 0 && (flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) != 0) {
        return device->Refuse(Rule::InvalidArgument, call, handle, "D3DLOCK_READONLY with a write hint");
    }
    size_t length = store.bytes.size();
    // With a 256-byte buffer, offset 0 and size 0 become a lock of all 256 bytes. The replaced
    // size is also what is logged and later reported to the sink.
    if (offset == 0 && size == 0) size = static_cast<UINT>(length);
    // The end may equal the length: in 256 bytes, offset 192 with size 64 is accepted and size 65
    // refused.
    if (size_t(offset) + size > length) {
        return device->Refuse(Rule::InvalidArgument, call, handle, "lock of bytes %u to %zu beyond %zu", offset,
                              size_t(offset) + size, length);
    }
    if (device->Injected(call, &injected)) return device->Record(call, injected, handle, offset, size, flags);
    // The range is kept because unlocking takes no arguments, yet UnlockBuffer has to tell the
    // sink which bytes may have changed.
    store.locked = true;
    store.lockOffset = offset;
    store.lockSize = size;
    *data = store.bytes.data() + offset;
    return device->Record(call, D3D_OK, handle, offset, size, flags);
}

HRESULT UnlockBuffer(RecordingDevice* device, uint32_t handle, BufferStore& store) {
    HRESULT injected;
    if (!store.locked) return device->Refuse(Rule::UnlockWithoutLock, Call::UnlockBuffer, handle, "not locked");
    if (device->Injected(Call::UnlockBuffer, &injected)) return device->Record(Call::UnlockBuffer, injected, handle);
    store.locked = false;
    // Sent after the lock is cleared and only when the unlock succeeds. An injected failure above
    // keeps both the lock and its range for another try.
    if (RenderSink* sink = device->Sink()) sink->BufferChanged(handle, store.lockOffset, store.lockSize);
    return device->Record(Call::UnlockBuffer, D3D_OK, handle);
}

}  // namespace

// ---- Surfaces --------------------------------------------------------------------------

RecordingSurface::RecordingSurface(RecordingDevice* device, const ImageDescription& description, uint32_t width,
                                   uint32_t height, bool ownedByDevice)
    : Recorded<RecordingSurfaceBase>(device, description.pool == D3DPOOL_DEFAULT || ownedByDevice),
      m_description(description),
      m_ownedByDevice(ownedByDevice) {
    // A surface is a single level of depth 1. If it cannot be built the list stays empty, which
    // GetDesc answers with an error and the lock methods treat as a missing level.
    if (!BuildLevels(m_description, width, height, 1, 1, device->PitchAlignment(), &m_levels)) m_levels.clear();
    if (ownedByDevice) {
        // The device holds its own surfaces without counting: no reference,
        // and so no reference on the device either.
        RecordedObject::AppRelease();
    }
}

// Reached when the count falls to 0. A surface of the device survives that and can be referenced
// again, which takes a new device reference through AppAddRef; during construction this test also
// stops AppRelease from deleting the half-built object.
void RecordingSurface::Destroy() {
    if (!m_ownedByDevice) delete this;
}

// The way for a device-owned surface to end, since Destroy leaves it alone. It looks at no count,
// so the caller must know that nobody still uses the surface.
void RecordingSurface::DeleteOwned() { delete this; }

HRESULT RecordingSurface::GetDevice(IDirect3DDevice9** device) { return GiveDevice(m_device, device); }

HRESULT RecordingSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr || m_levels.empty()) return D3DERR_INVALIDCALL;
    FillSurfaceDesc(m_description, m_levels[0], desc);
    return D3D_OK;
}

HRESULT RecordingSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    m_device->PollFaults();
    // A lockable back buffer shows what was drawn into it.
    RenderSink* sink = m_device->Sink();
    // Other surfaces hold only what was written through locks, so a read-back would bring nothing.
    bool drawnInto = (m_description.usage & D3DUSAGE_RENDERTARGET) != 0 && m_description.lockable;
    // Done before locking, so the memory handed out already holds the drawn image. A level that is
    // already locked is skipped: the application may be writing there, and the lock below is
    // refused anyway.
    if (sink != nullptr && drawnInto && !m_levels.empty() && !m_levels[0].locked) sink->ReadBack(*m_device, *this);
    return LockRectOf(m_device, Handle(), m_description, m_levels.empty() ? nullptr : &m_levels[0], locked, rect,
                      flags);
}

HRESULT RecordingSurface::UnlockRect() {
    ImageLevel* level = m_levels.empty() ? nullptr : &m_levels[0];
    return ChangedOnSuccess(m_device, Handle(), UnlockLevel(m_device, Call::UnlockRect, Handle(), level));
}

ContainedSurface::ContainedSurface(RecordingDevice* device, RecordedObject& container, IUnknown*,
                                   const ImageDescription& description, ImageLevel& level)
    : m_device(device), m_container(container), m_description(description), m_level(level) {
    // The surface has a handle of its own, apart from its container's, so log entries for its
    // locks name the surface itself.
    m_handle = RegisterHandle(this);
}

ContainedSurface::~ContainedSurface() { UnregisterHandle(m_handle); }

HRESULT ContainedSurface::GetDevice(IDirect3DDevice9** device) { return GiveDevice(m_device, device); }

HRESULT ContainedSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    FillSurfaceDesc(m_description, m_level, desc);
    return D3D_OK;
}

HRESULT ContainedSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    m_device->PollFaults();
    return LockRectOf(m_device, m_handle, m_description, &m_level, locked, rect, flags);
}

HRESULT ContainedSurface::UnlockRect() {
    HRESULT result = UnlockLevel(m_device, Call::UnlockRect, m_handle, &m_level);
    // The change is reported under the container's handle, as the sink is told about whole images.
    // The same level can be locked through the texture, and both routes share one ImageLevel and
    // so one lock flag.
    return ChangedOnSuccess(m_device, m_container.Handle(), result);
}

// ---- Textures ----------------------------------------------------------------------------

bool TextureStore::Build(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t pitchAlignment) {
    m_levelCount = levels;
    // All levels of face 0 come first, then those of face 1, and so on. Find and Surface rely on
    // this order and on each face having the same number of levels.
    for (uint32_t face = 0; face < m_faces; ++face) {
        if (!BuildLevels(m_description, width, height, depth, levels, pitchAlignment, &m_levels)) {
            m_levels.clear();
            return false;
        }
    }
    // One empty slot per level, under the same index as m_levels. Surfaces created later keep
    // references into m_levels, so the levels must not be rebuilt once a surface exists.
    m_surfaces.assign(m_levels.size(), nullptr);
    return true;
}

// The store owns the surfaces it created; slots never asked for are null, which delete accepts.
TextureStore::~TextureStore() {
    for (ContainedSurface* surface : m_surfaces) delete surface;
}

ImageLevel* TextureStore::Find(uint32_t face, uint32_t level) {
    // Both indices are tested separately, since a level that is too high would otherwise land in
    // the next face. With 4 levels per face, face 2 level 1 is entry 2 * 4 + 1 = 9.
    if (face >= m_faces || level >= m_levelCount) return nullptr;
    return &m_levels[size_t(face) * m_levelCount + level];
}

bool TextureStore::AnyLockOpen() const {
    for (const ImageLevel& level : m_levels) {
        if (level.locked) return true;
    }
    return false;
}

ContainedSurface* TextureStore::Surface(uint32_t face, uint32_t level, RecordingDevice* device,
                                        RecordedObject& owner, IUnknown* ownerInterface) {
    ImageLevel* image = Find(face, level);
    if (image == nullptr) return nullptr;
    // A reference to the slot, so the assignment below fills the cache. Later requests for the
    // same level return the same object, which keeps interface pointers and handles stable for the
    // life of the store.
    ContainedSurface*& surface = m_surfaces[size_t(face) * m_levelCount + level];
    if (surface == nullptr) surface = new ContainedSurface(device, owner, ownerInterface, m_description, *image);
    return surface;
}

RecordingTexture::RecordingTexture(RecordingDevice* device, const ImageDescription& description)
    : Recorded<IDirect3DTexture9>(device, description.pool == D3DPOOL_DEFAULT), m_store(description, 1) {}

HRESULT RecordingTexture::GetDevice(IDirect3DDevice9** device) { return GiveDevice(m_device, device); }

HRESULT RecordingTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    ImageLevel* image = m_store.Find(0, level);
    if (image == nullptr || desc == nullptr) return D3DERR_INVALIDCALL;
    FillSurfaceDesc(m_store.Description(), *image, desc);
    return D3D_OK;
}

HRESULT RecordingTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    ContainedSurface* found = m_store.Surface(0, level, m_device, *this, this);
    if (found == nullptr || surface == nullptr) {
        return m_device->Refuse(Rule::InvalidArgument, Call::GetSurfaceLevel, Handle(), "no level %u", level);
    }
    // The store's own pointer is not counted, so the reference for the caller is added here,
    // before the pointer is handed out.
    found->AddRef();
    *surface = found;
    return m_device->Record(Call::GetSurfaceLevel, D3D_OK, Handle(), level);
}

HRESULT RecordingTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    m_device->PollFaults();
    // The lookup may give null for a level out of range; the lock helpers turn that into a refusal
    // with a log entry.
    return LockRectOf(m_device, Handle(), m_store.Description(), m_store.Find(0, level), locked, rect, flags);
}

HRESULT RecordingTexture::UnlockRect(UINT level) {
    HRESULT result = UnlockLevel(m_device, Call::UnlockRect, Handle(), m_store.Find(0, level));
    return ChangedOnSuccess(m_device, Handle(), result);
}

RecordingCubeTexture::RecordingCubeTexture(RecordingDevice* device, const ImageDescription& description)
    : Recorded<IDirect3DCubeTexture9>(device, description.pool == D3DPOOL_DEFAULT), m_store(description, 6) {}

HRESULT RecordingCubeTexture::GetDevice(IDirect3DDevice9** device) { return GiveDevice(m_device, device); }

HRESULT RecordingCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    // Face 0 stands for all six, as they are built with the same sizes.
    ImageLevel* image = m_store.Find(0, level);
    if (image == nullptr || desc == nullptr) return D3DERR_INVALIDCALL;
    FillSurfaceDesc(m_store.Description(), *image, desc);
    return D3D_OK;
}

HRESULT RecordingCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) {
    // The face serves directly as an index: Direct3D numbers the six faces from 0 to 5, and Find
    // refuses higher values.
    ContainedSurface* found = m_store.Surface(face, level, m_device, *this, this);
    if (found == nullptr || surface == nullptr) {
        return m_device->Refuse(Rule::InvalidArgument, Call::GetCubeMapSurface, Handle(), "no face %u level %u",
                                face, level);
    }
    found->AddRef();
    *surface = found;
    return m_device->Record(Call::GetCubeMapSurface, D3D_OK, Handle(), face, level);
}

HRESULT RecordingCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                       DWORD flags) {
    m_device->PollFaults();
    return LockRectOf(m_device, Handle(), m_store.Description(), m_store.Find(face, level), locked, rect, flags);
}

HRESULT RecordingCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    return ChangedOnSuccess(m_device, Handle(),
                            UnlockLevel(m_device, Call::UnlockRect, Handle(), m_store.Find(face, level)));
}

RecordingVolumeTexture::RecordingVolumeTexture(RecordingDevice* device, const ImageDescription& description)
    : Recorded<IDirect3DVolumeTexture9>(device, description.pool == D3DPOOL_DEFAULT), m_store(description, 1) {}

HRESULT RecordingVolumeTexture::GetDevice(IDirect3DDevice9** device) { return GiveDevice(m_device, device); }

HRESULT RecordingVolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) {
    ImageLevel* image = m_store.Find(0, level);
    if (image == nullptr || desc == nullptr) return D3DERR_INVALIDCALL;
    const ImageDescription& description = m_store.Description();
    *desc = {description.format, D3DRTYPE_VOLUME, description.usage, description.pool, image->width, image->height,
             image->depth};
    return D3D_OK;
}

HRESULT RecordingVolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) {
    m_device->PollFaults();
    if (locked == nullptr) return m_device->Refuse(Rule::InvalidArgument, Call::LockBox, Handle(), "no output");
    ImageLevel* image = m_store.Find(0, level);
    uint8_t* bits = nullptr;
    // A null box means the whole level, and the empty box passed in its place supplies the zero
    // origin. Unlike rectangles, a given box can start at a deeper slice: Front 2 moves the
    // pointer on by two slice pitches.
    HRESULT hr = LockLevel(m_device, Call::LockBox, Handle(), m_store.Description(), image,
                           box != nullptr ? *box : D3DBOX{}, box == nullptr, flags, &bits);
    if (SUCCEEDED(hr)) {
        locked->RowPitch = static_cast<INT>(image->rowPitch);
        locked->SlicePitch = static_cast<INT>(image->slicePitch);
        locked->pBits = bits;
    }
    return hr;
}

HRESULT RecordingVolumeTexture::UnlockBox(UINT level) {
    HRESULT result = UnlockLevel(m_device, Call::UnlockBox, Handle(), m_store.Find(0, level));
    return ChangedOnSuccess(m_device, Handle(), result);
}

// ---- Buffers ----------------------------------------------------------------------------

RecordingVertexBuffer::RecordingVertexBuffer(RecordingDevice* device, UINT length, DWORD usage, DWORD fvf,
                                             D3DPOOL pool)
    : Recorded<IDirect3DVertexBuffer9>(device, pool == D3DPOOL_DEFAULT), m_fvf(fvf) {
    m_store.usage = usage;
    m_store.pool = pool;
    // Contents start as zeros, so reading bytes that were never written gives repeatable results.
    m_store.bytes.assign(length, 0);
}

HRESULT RecordingVertexBuffer::GetDevice(IDirect3DDevice9** device) { return GiveDevice(m_device, device); }

HRESULT RecordingVertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    m_device->PollFaults();
    // The bytes live in the store, which vertex and index buffers share in form, so both follow
    // the same lock rules and are logged under the same call.
    return LockBuffer(m_device, Handle(), m_store, offset, size, data, flags);
}

HRESULT RecordingVertexBuffer::Unlock() { return UnlockBuffer(m_device, Handle(), m_store); }

HRESULT RecordingVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, m_store.usage, m_store.pool, UINT(m_store.bytes.size()), m_fvf};
    return D3D_OK;
}

RecordingIndexBuffer::RecordingIndexBuffer(RecordingDevice* device, UINT length, DWORD usage, D3DFORMAT format,
                                           D3DPOOL pool)
    : Recorded<IDirect3DIndexBuffer9>(device, pool == D3DPOOL_DEFAULT), m_format(format) {
    m_store.usage = usage;
    m_store.pool = pool;
    // The length is in bytes, not indices; m_format alone tells whether an index takes two bytes
    // or four.
    m_store.bytes.assign(length, 0);
}

HRESULT RecordingIndexBuffer::GetDevice(IDirect3DDevice9** device) { return GiveDevice(m_device, device); }

HRESULT RecordingIndexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    m_device->PollFaults();
    return LockBuffer(m_device, Handle(), m_store, offset, size, data, flags);
}

HRESULT RecordingIndexBuffer::Unlock() { return UnlockBuffer(m_device, Handle(), m_store); }

HRESULT RecordingIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = {m_format, D3DRTYPE_INDEXBUFFER, m_store.usage, m_store.pool, UINT(m_store.bytes.size())};
    return D3D_OK;
}

// ---- Declarations, shaders, queries, swap chains ---------------------------------------

RecordingVertexDeclaration::RecordingVertexDeclaration(RecordingDevice* device,
                                                       std::vector<D3DVERTEXELEMENT9> elements)
    : Recorded<IDirect3DVertexDeclaration9>(device, false), m_elements(std::move(elements)) {}

HRESULT RecordingVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
    if (count == nullptr) return D3DERR_INVALIDCALL;
    *count = static_cast<UINT>(m_elements.size() + 1);
    if (elements != nullptr) {
        std::memcpy(elements, m_elements.data(), m_elements.size() * sizeof(D3DVERTEXELEMENT9));
        elements[m_elements.size()] = D3DDECL_END();
    }
    return D3D_OK;
}

template <class Interface>
HRESULT RecordingShader<Interface>::GetFunction(void* data, UINT* size) {
    if (size == nullptr) return D3DERR_INVALIDCALL;
    UINT bytes = static_cast<UINT>(m_tokens.size() * sizeof(DWORD));
    // A null `data` asks for the size alone. Five tokens report 20 bytes; a buffer of 16 then gets
    // D3DERR_MOREDATA, with neither the buffer nor `*size` changed.
    if (data != nullptr) {
        if (*size < bytes) return this->m_device->Record(Call::GetFunction, D3DERR_MOREDATA, this->Handle());
        std::memcpy(data, m_tokens.data(), bytes);
    }
    *size = bytes;
    return this->m_device->Record(Call::GetFunction, D3D_OK, this->Handle(), bytes);
}

// The template's body is in this source file, so both shader kinds are instantiated here for code
// elsewhere to link against.
template class RecordingShader<IDirect3DVertexShader9>;
template class RecordingShader<IDirect3DPixelShader9>;

RecordingQuery::RecordingQuery(RecordingDevice* device, D3DQUERYTYPE type)
    : Recorded<IDirect3DQuery9>(device, true), m_type(type) {}

HRESULT RecordingQuery::Issue(DWORD flags) {
    m_device->PollFaults();
    HRESULT injected;
    if (flags != D3DISSUE_END) {
        return m_device->Refuse(Rule::InvalidArgument, Call::Issue, Handle(), "event queries take D3DISSUE_END only");
    }
    if (m_device->Injected(Call::Issue, &injected)) return m_device->Record(Call::Issue, injected, Handle(), flags);
    m_issued = true;
    // The number of busy answers is taken anew at each Issue, so issuing again restarts the wait.
    m_busyPolls = m_device->EventBusyPolls();
    if (RenderSink* sink = m_device->Sink()) sink->QueryIssued(Handle());
    return m_device->Record(Call::Issue, D3D_OK, Handle(), flags);
}

HRESULT RecordingQuery::GetData(void* data, DWORD size, DWORD flags) {
    m_device->PollFaults();
    HRESULT injected;
    // A null `data` is a pure poll and needs no size. Otherwise a BOOL must fit, since that is
    // what gets written.
    if (data != nullptr && size < sizeof(BOOL)) {
        return m_device->Refuse(Rule::InvalidArgument, Call::GetData, Handle(), "result buffer of %u bytes", size);
    }
    if (m_device->Injected(Call::GetData, &injected)) return m_device->Record(Call::GetData, injected, Handle(), flags);
    // Tested before the busy count, so a lost device ends a caller's polling loop with an error
    // and uses up none of the busy answers.
    if (m_device->Lost()) return m_device->Record(Call::GetData, D3DERR_DEVICELOST, Handle(), flags);
    // With a busy count of 2, two polls answer S_FALSE and the third goes on to ask the sink. A
    // query that was never issued skips both waits and reports done at once.
    if (m_issued && m_busyPolls > 0) {
        --m_busyPolls;
        return m_device->Record(Call::GetData, S_FALSE, Handle(), flags);
    }
    RenderSink* sink = m_device->Sink();
    // Without a sink there is no real work to wait for, so the configured polls are the only
    // delay.
    if (m_issued && sink != nullptr && !sink->QueryDone(Handle())) {
        return m_device->Record(Call::GetData, S_FALSE, Handle(), flags);
    }
    if (data != nullptr) {
        BOOL done = 1;
        std::memcpy(data, &done, sizeof done);
    }
    return m_device->Record(Call::GetData, S_OK, Handle(), flags);
}

RecordingSwapChain::RecordingSwapChain(RecordingDevice* device, const D3DPRESENT_PARAMETERS& parameters,
                                       const ImageDescription& back, uint32_t width, uint32_t height)
    : Recorded<IDirect3DSwapChain9>(device, true), m_parameters(parameters) {
    if (BuildLevels(back, width, height, 1, 1, device->PitchAlignment(), &m_level)) {
        // The surface keeps a reference to m_level[0], so that vector must not change while the
        // surface exists.
        m_surface = new ContainedSurface(device, *this, this, back, m_level[0]);
    }
}

// The swap chain owns the surface although GetBackBuffer hands out counted references to it.
RecordingSwapChain::~RecordingSwapChain() { delete m_surface; }

HRESULT RecordingSwapChain::Present(const RECT*, const RECT*, HWND overrideWindow, const void*, DWORD flags) {
    m_device->PollFaults();
    HRESULT injected;
    if (m_device->Injected(Call::SwapChainPresent, &injected)) {
        return m_device->Record(Call::SwapChainPresent, injected, Handle(), flags);
    }
    if (m_device->Lost()) return m_device->Record(Call::SwapChainPresent, D3DERR_DEVICELOST, Handle(), flags);
    // Counts only presents that get through; injected failures and a lost device return before
    // this.
    ++m_presents;
    if (RenderSink* sink = m_device->Sink()) {
        // The window passed to this call takes precedence over the one from creation.
        sink->Present(*m_device, *m_surface, overrideWindow != nullptr ? overrideWindow : m_parameters.hDeviceWindow);
    }
    return m_device->Record(Call::SwapChainPresent, D3D_OK, Handle(), flags);
}

HRESULT RecordingSwapChain::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
    // There is a single back buffer, so index 0 is the only valid one. A surface that could not be
    // built is refused in the same way.
    if (index != 0 || type != D3DBACKBUFFER_TYPE_MONO || surface == nullptr || m_surface == nullptr) {
        return m_device->Refuse(Rule::InvalidArgument, Call::GetBackBuffer, Handle(), "back buffer %u of type %u",
                                index, type);
    }
    m_surface->AddRef();
    *surface = m_surface;
    return m_device->Record(Call::GetBackBuffer, D3D_OK, Handle(), index);
}

HRESULT RecordingSwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) {
    if (parameters == nullptr) return D3DERR_INVALIDCALL;
    *parameters = m_parameters;
    return D3D_OK;
}

}  // namespace d3d9
