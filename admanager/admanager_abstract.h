// The ad manager: the host names zones and, inside the current zone,
// elements; the manager connects them to the advertising kit. States: 0 not
// available, 1 initialised, 2 connected, 3 in a zone.
//
// Every public operation but GetState, GetVersion and the kit pass-throughs
// runs under one recursive mutex; the kit's callbacks on elements do not take
// it. Operations on a manager that was never initialised report and do nothing.
#pragma once

#include <cstdint>

#include "admanager/ad_element_pool.h"
#include "admanager/ad_zone.h"
#include "admanager/admanager_types.h"
#include "engine/thread/sync/mutex.h"

namespace AdManager {

inline constexpr const char kAdManagerVersion[] = "1.02.04";
inline constexpr size_t kAdServiceNameSize = 32;

class AdManagerAbstract {
  public:
    AdManagerAbstract();
    virtual ~AdManagerAbstract();

    virtual void Initialize(const AdManagerInitInfo* pInitInfo);
    virtual void Connect(const char* name);
    virtual void Tick();
    virtual void CreateAdElement(const char* name, AdElementObserver* observer, uint32_t context);
    virtual void DestroyAdElement(const char* name);
    virtual void Suspend();
    virtual void Resume();
    virtual void SetKitOption(uint32_t value) = 0;
    virtual void SetKitSecondOption(uint32_t value) = 0;
    virtual int32_t GetState() const { return m_iState; }
    virtual const char* GetVersion() const { return kAdManagerVersion; }
    virtual uint32_t QueryKitOption() const = 0;
    virtual const char* GetCurrentZone();
    virtual void ZoneEnter(const char* zone);
    virtual void ZoneLeave(const char* zone);
    virtual bool Disconnect(int32_t flag, void* object);
    virtual void Shutdown();

    // Hooks of the kit binding.
    virtual bool ValidateInitStruct(const AdManagerInitInfo* pInitInfo);
    virtual void InitStructPrint(const AdManagerInitInfo* pInitInfo);
    virtual void FillClientInitRecord(const AdManagerInitInfo* pInitInfo) = 0;
    virtual bool ClientConnect(const char* name, const char* service) = 0;
    virtual bool ClientDisconnect(int32_t flag, void* object) = 0;
    virtual void ClientEnterZone(const char* zone) = 0;
    virtual void ClientExitZone(const char* zone) = 0;
    virtual void ClientShutdown() = 0;
    virtual void ClientSuspend() = 0;
    virtual void ClientResume() = 0;
    virtual void* GetKitReservedRecord() = 0;
    virtual void AdClientTick() = 0;

    bool IsInitialized() const { return m_bInitialized; }
    const AdElementPool* GetElementPool() const { return m_pElementPool; }
    AdElement* FindAdElement(const char* name) const;

    AdManagerAbstract(const AdManagerAbstract&) = delete;
    AdManagerAbstract& operator=(const AdManagerAbstract&) = delete;

  protected:
    void SetState(int32_t newState);
    bool CheckInitialized() const;
    void DestroyElementPool();

    bool m_bInitialized = false;
    bool m_bSuspended = false;
    bool m_bConnectRequested = false;
    AdElementPool* m_pElementPool = nullptr;
    AdZoneConcrete m_ZoneMap;
    AdManagerCallback* m_pCallback = nullptr;
    int32_t m_iState = 0;
    char m_strService[kAdServiceNameSize] = {};
    char m_strConnectName[kAdServiceNameSize] = {};
    uint16_t m_uScreenHeight = 0;
    uint16_t m_uScreenWidth = 0;
    mutable Vy::Thread::Mutex m_Mutex;
};

// The process-wide state last seen by Tick, and whether an unknown element
// was already reported as an assertion (later ones are warnings).
void ResetAdManagerProcessState();

}  // namespace AdManager
