// The ad manager's binding to the advertising kit: the kit's start-up record
// filled from the initialisation structure, and its client.
#pragma once

#include "admanager/admanager_abstract.h"
#include "platform/adkit/adkit.h"

namespace AdManager {

class AdManagerConcrete : public AdManagerAbstract {
  public:
    // The process-wide manager, built on first use.
    static AdManagerConcrete& GetInstance();

    AdManagerConcrete();
    ~AdManagerConcrete() override;

    void SetKitOption(uint32_t value) override;
    void SetKitSecondOption(uint32_t value) override;
    uint32_t QueryKitOption() const override;

    void FillClientInitRecord(const AdManagerInitInfo* pInitInfo) override;
    bool ClientConnect(const char* name, const char* service) override;
    bool ClientDisconnect(int32_t flag, void* object) override;
    void ClientEnterZone(const char* zone) override;
    void ClientExitZone(const char* zone) override;
    void ClientShutdown() override;
    void ClientSuspend() override;
    void ClientResume() override;
    void* GetKitReservedRecord() override { return m_ClientRecord.aReserved; }
    void AdClientTick() override;

    const adkit::StartupRecord& GetClientRecord() const { return m_ClientRecord; }
    adkit::Client* GetClient() const { return m_pClient; }

    static const char* KitStateName(int32_t state);

  private:
    adkit::Client* m_pClient = nullptr;
    adkit::StartupRecord m_ClientRecord;
};

// The kit state last seen by AdClientTick is process-wide, as the manager is.
void ResetAdClientLastState();

}  // namespace AdManager
