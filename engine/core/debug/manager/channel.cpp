// Channels: registration, device slots and the fan-out of each message.
#include "engine/core/debug/manager/channel.h"

#include "engine/core/debug/assert.h"
#include "engine/core/debug/manager/debug_memory.h"
#include "engine/core/debug/manager/device.h"
#include "engine/core/debug/manager/manager.h"
#include "engine/stdc/string_functions.h"

namespace qv::core::debug {

void* Channel::operator new(size_t size) noexcept {
    return detail::AllocateDebugMemory(
        size, "qv::core::debug::Channel",
        "Set the debug Manager allocator (using Manager::CreateInstance()) before creating any debug channels");
}

void Channel::operator delete(void* block) { detail::FreeDebugMemory(block); }

Channel::Channel(const char* name, Device* device, uint32_t flags) {
    if (name != nullptr) stdc::StringnCopy(mName, name, kNameSize - 1);
    mName[kNameSize - 1] = 0;
    if (Manager* manager = Manager::GetInstance()) manager->RegisterChannel(this);
    mFormat = Manager::GetDefaultFormat();
    if (flags & FLAG_THREADSAFE) mLock.Initialize();
    if (device != nullptr) AddDevice(device);
}

Channel::~Channel() {
    if (Manager* manager = Manager::GetInstance()) manager->DeleteChannel(this);
    mLock.Delete();
    mFile = nullptr;
}

bool Channel::AddDevice(Device* device) {
    {
        ScopedCriticalSection lock(mLock);
        for (Device*& slot : mDevices) {
            if (slot == nullptr) {
                slot = device;
                ++mDeviceCount;
                return true;
            }
        }
    }
    // Reported after the lock is released, so "system" is never locked inside another channel.
    QV_TRACE("system", "Channel::AddDevice: out of devices, ignored (maximum is %d)", kMaxDevices);
    return false;
}

bool Channel::RemoveDevice(Device* device) {
    {
        ScopedCriticalSection lock(mLock);
        for (Device*& slot : mDevices) {
            if (slot != nullptr && slot == device) {
                slot = nullptr;
                --mDeviceCount;
                return true;
            }
        }
    }
    QV_TRACE("system", "Channel::RemoveDevice: device not found");
    return false;
}

Device* Channel::GetFirstDevice() {
    mDeviceIterator = 0;
    return GetNextDevice();
}

Device* Channel::GetNextDevice() {
    while (mDeviceIterator < kMaxDevices) {
        Device* device = mDevices[mDeviceIterator++];
        if (device != nullptr) return device;
    }
    return nullptr;
}

void Channel::Printf(const char* format, ...) {
    if (!mEnabled || mDeviceCount == 0) return;
    va_list args;
    va_start(args, format);
    VPrint(format, args);
    va_end(args);
    mLocationSet = false;
}

void Channel::VPrint(const char* format, va_list args) {
    if (!mEnabled || mDeviceCount == 0 || format == nullptr) return;
    ScopedCriticalSection lock(mLock);
    for (Device* device : mDevices) {
        if (device == nullptr || !device->IsEnabled()) continue;
        va_list copy;
        va_copy(copy, args);  // each device reads the arguments afresh
        device->Print(this, format, copy);
        va_end(copy);
    }
}

void Channel::Output(const char* text, uint32_t length) {
    if (!mEnabled || mDeviceCount == 0) return;
    ScopedCriticalSection lock(mLock);
    for (Device* device : mDevices)
        if (device != nullptr && device->IsEnabled()) device->Write(text, length);
}

void Channel::Flush() {
    ScopedCriticalSection lock(mLock);
    for (Device* device : mDevices)
        if (device != nullptr && device->IsEnabled()) device->Flush();
}

void Channel::SetLocation(const char* file, int32_t line) {
    mFile = file;
    mLine = line;
    mLocationSet = true;
}

void Channel::SetFormat(const FormatFlags& flags) {
    ScopedCriticalSection lock(mLock);
    mFormat = flags;
}

}  // namespace qv::core::debug
