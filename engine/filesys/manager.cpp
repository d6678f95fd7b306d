// The manager singleton: creation with its built-in devices, device
// registration, and the allocation functions of the whole file system.
#include "engine/filesys/manager.h"

#include <atomic>
#include <cstddef>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/filesys/device.h"
#include "engine/filesys/filesys_allocator.h"
#include "engine/filesys/pc_driver.h"
#include "engine/stdc/string_functions.h"
#include "platform/file/native_file.h"

namespace qv::core::filesys {
namespace {

// Alignment 4 on the 32-bit design, where it was the pointer size; here the
// file system's records hold 64-bit fields and pointers.
constexpr unsigned kAllocationAlignment = alignof(std::max_align_t);
// Records from Allocate hold pointers, so the common alignment must not be smaller than one.
static_assert(kAllocationAlignment >= sizeof(void*));

std::atomic<Manager*> sInstance{nullptr};
// Null outside a manager's lifetime; Allocate and Free then fall back to the default allocator. A
// block has to be freed while the allocator that supplied it is still the selected one.
Vy::Allocator::ICoreAllocator* sAllocator = nullptr;

// Gives null when the allocation fails, without running a constructor; Initialize relies on this
// to report failure.
template <typename T, typename... Args>
T* New(Args... args) {
    void* memory = Manager::Allocate(sizeof(T));
    return memory != nullptr ? new (memory) T(args...) : nullptr;
}

template <typename T>
void Delete(T* object) {
    if (object == nullptr) return;
    object->~T();
    Manager::Free(object);
}

}  // namespace

void* Manager::Allocate(size_t size) {
    Vy::Allocator::ICoreAllocator* allocator = sAllocator != nullptr ? sAllocator : GetDefaultFileSystemAllocator();
    return allocator->Alloc(size, "qv::core::filesystem::Manager::Allocate", 0, kAllocationAlignment);
}

void Manager::Free(void* block) {
    if (block == nullptr) return;
    Vy::Allocator::ICoreAllocator* allocator = sAllocator != nullptr ? sAllocator : GetDefaultFileSystemAllocator();
    allocator->Free(block);
}

// Being noexcept, a null result makes the new expression skip the constructor and yield null,
// which CreateInstance tests. The size check refuses a derived class of another size.
void* Manager::operator new(size_t size) noexcept {
    QV_ASSERT_MSG(size == sizeof(Manager), "new called with incorrect size");
    if (size != sizeof(Manager)) return nullptr;
    return Allocate(size);
}

void Manager::operator delete(void* block) noexcept { Free(block); }

Manager* Manager::CreateInstance(const Options& options) {
    QV_ASSERT_MSG(sInstance.load() == nullptr, "instance already exists.");
    // A second call returns the existing manager and ignores the new options.
    if (sInstance.load() != nullptr) return sInstance.load();
    QV_ASSERT(options.mMaxSearchLocations != 0);
    QV_ASSERT(options.mMaxSearchPathLength != 0);
    if (options.mMaxSearchLocations == 0 || options.mMaxSearchPathLength == 0) return nullptr;
    // Must precede the new expression, since Manager's operator new already allocates through
    // sAllocator.
    sAllocator = options.mpAllocator != nullptr ? options.mpAllocator : GetDefaultFileSystemAllocator();
    Manager* manager = new Manager(options);
    if (manager == nullptr) return nullptr;
    // Published before Initialize so that PeekInstance works during set-up, and because
    // DestroyInstance, which undoes a failed set-up, finds the manager through sInstance.
    sInstance.store(manager);
    if (!manager->Initialize()) {
        DestroyInstance();
        return nullptr;
    }
    return manager;
}

Manager* Manager::GetInstance() {
    Manager* manager = sInstance.load();
    if (manager == nullptr) manager = CreateInstance(Options());
    return manager;
}

Manager* Manager::PeekInstance() { return sInstance.load(); }

void Manager::DestroyInstance() {
    Manager* manager = sInstance.load();
    QV_ASSERT_MSG(manager != nullptr, "instance does not exist, call Manager::CreateInstance() first.");
    if (manager == nullptr) return;
    // The destructor and operator delete still free through sAllocator, so it is cleared last.
    delete manager;
    sInstance.store(nullptr);
    sAllocator = nullptr;
}

Manager::Manager(const Options& options)
    : mMaxSearchPathLength(options.mMaxSearchPathLength), mMaxSearchLocations(options.mMaxSearchLocations) {
    mThreadParameters.mnPriority = Vy::Thread::kThreadPriorityDefault + 2;
    mThreadParameters.mpName = "FileSys Device";
    mCurrentDirectory[0] = '\0';
}

// Devices go first: UnregisterDevice walks the search location records, and a driver must outlive
// its device. Only then are the records, the path text and the two built-in drivers released. A
// half-finished Initialize is handled too, as Free and Delete accept null.
Manager::~Manager() {
    while (Device* device = mDevices.GetHead()) UnregisterDevice(device);
    mpDefaultDevice = nullptr;
    Free(mpSearchPathInfo);
    Free(mpSearchPath);
    Delete(mpNullDriver);
    Delete(mpDriveDriver);
}

// Registration order matters: the null driver's device comes first and becomes the default, and
// the drive's device follows directly, which makes it the one GetDeviceAfterDefault returns. On
// failure the members built so far are left for the destructor.
bool Manager::Initialize() {
    mpSearchPath = static_cast<char*>(Allocate(mMaxSearchPathLength));
    mpSearchPathInfo = static_cast<SearchLocation*>(Allocate(sizeof(SearchLocation) * mMaxSearchLocations));
    if (mpSearchPath == nullptr || mpSearchPathInfo == nullptr) return false;
    mpSearchPath[0] = '\0';

    mpNullDriver = New<NullDeviceDriver>();
    if (mpNullDriver == nullptr) return false;
    mpDefaultDevice = RegisterDevice(mpNullDriver, 0);
    if (mpDefaultDevice == nullptr) return false;

    // The host has one drive: "C:" is its root directory.
    mpDriveDriver = New<PCFileDeviceDriver>("C:", "/");
    if (mpDriveDriver == nullptr || RegisterDevice(mpDriveDriver, 0) == nullptr) return false;

    // The process's directory exists: it is taken without SetCWD's check.
    char hostDirectory[kMaxCurrentDirectoryLength - 2];
    // The host buffer is two bytes shorter than mCurrentDirectory to leave room for "C:": 2
    // characters, at most 509 from the host and the terminator make 512. A host directory
    // "/home/x" becomes "C:/home/x".
    stdc::StringCopy(mCurrentDirectory, "C:");
    if (platform::GetNativeCurrentDirectory(hostDirectory, sizeof(hostDirectory)))
        stdc::StringCat(mCurrentDirectory, hostDirectory);
    else
        stdc::StringCat(mCurrentDirectory, "/");
    // The current directory can be longer than the configured search path buffer; the drive's root
    // then takes its place.
    if (!SetSearchPath(mCurrentDirectory)) SetSearchPath("C:/");
    return true;
}

Device* Manager::RegisterDevice(DeviceDriver* driver, uint32_t flags) {
    QV_ASSERT(driver != nullptr);
    if (driver == nullptr) return nullptr;
    Device* device = new Device(driver, (flags & kDeviceFlagVirtual) != 0);
    if (device == nullptr) return nullptr;
    // Adding at the tail keeps registration order, on which both GetDeviceAfterDefault and
    // FindDevice depend.
    mDevices.AddTail(device);
    return device;
}

// The device is unlinked and the pointers to it are cleared before it is deleted. A search
// location that used it keeps its text and its index but has a null mDevice afterwards, so readers
// of the records must expect null.
bool Manager::UnregisterDevice(Device* device) {
    if (device == nullptr || !mDevices.Remove(device)) return false;
    if (device == mpDefaultDevice) mpDefaultDevice = nullptr;
    for (uint32_t i = 0; i < mNumSearchLocations; ++i)
        if (mpSearchPathInfo[i].mDevice == device) mpSearchPathInfo[i].mDevice = nullptr;
    delete device;
    return true;
}

Device* Manager::GetDeviceAfterDefault() const {
    return mpDefaultDevice != nullptr ? mpDefaultDevice->mpNext : nullptr;
}

// The name need not end at length, so a caller can pass a whole path: "c:/data" with length 2
// finds "C:". Lengths of 0 or of 16 and more match nothing, and of two devices with equal names
// the one registered first is returned.
Device* Manager::FindDevice(const char* name, size_t length) const {
    if (length == 0 || length >= MAX_DEVICE_NAME_LENGTH) return nullptr;
    for (Device* device = mDevices.GetHead(); device != nullptr; device = device->mpNext) {
        const char* driverName = device->GetDriver()->GetName();
        if (stdc::StringLength(driverName) == length &&
            stdc::StringnNoCaseCompare(driverName, name, static_cast<uint32_t>(length)) == 0)
            return device;
    }
    return nullptr;
}

// The pointer refers to the manager's own record, not a copy, and is null past the last location.
const Manager::SearchLocation* Manager::GetSearchLocation(uint32_t index) const {
    return index < mNumSearchLocations ? &mpSearchPathInfo[index] : nullptr;
}

}  // namespace qv::core::filesys
