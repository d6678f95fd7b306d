// Test fixture of the binding layer over the SDK: the binding fixture plus
// an SDK facade whose module groups hold the real login and user modules,
// the facade tests' fake lobby setup and setting storage (every other module
// absent), and the
// binding facade created after it. The SDK state is moved with SetState.
#pragma once

#include "quib/core/facade/facade_concrete.h"
#include "quib/login/login_install.h"
#include "quib/users/users_install.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/common/quib_interface_facade_concrete.h"
#include "tests/quibinterface/support/binding_fixture.h"

namespace zqtest {

class SdkBindingTest : public BindingTest {
  protected:
    void SetUp() override {
        BindingTest::SetUp();
        QuibTest::gGroupEvents.clear();
        // Only stand-ins the state machine needs: the services cast the
        // modules they find to the real classes, so others stay absent.
        Quib::InstallLoginModules();
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySetup,
                                    Quib::GroupModuleFactory{&QuibTest::CreateLobbySetup});
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySettingStorage,
                                    Quib::GroupModuleFactory{&QuibTest::CreateSettingStorage});
        Quib::InstallUserModules();
        game.modulePersistence = Quib::MODULE_PERSISTENT;
        Quib::Facade::CreateFacade();
        sdk = Quib::FacadeConcrete::GetInstanceConcrete();
        ASSERT_NE(sdk, nullptr);
        QuibInterfaceFacadeConcrete::CreateInstance();
        binding = QuibInterfaceFacadeConcrete::GetInstance();
        ASSERT_NE(binding, nullptr);
    }
    void TearDown() override {
        QuibInterfaceFacadeConcrete::DestroyInstance();
        if (Quib::Facade::IsQuibAvailable()) Quib::Facade::DestroyFacade();
        Quib::ClearGroupModuleFactories();
        QuibTest::gLoginSlot = nullptr;
        QuibTest::gHud = nullptr;
        QuibTest::gLobbySetup = nullptr;
        BindingTest::TearDown();
    }
    void SetState(int32_t state) { sdk->SetQuibState(state); }
    // The adaptors' script names that the scripts can see now, in list order.
    std::string Published() {
        std::string names;
        for (uint32_t i = 0; i < binding->GetAdaptorCount(); ++i) {
            BaseOnlineAdaptor* adaptor = binding->GetAdaptorAt(i);
            if (KivValue::LookupMember(sRoot, VyStringC(adaptor->GetExtObjectName())) != adaptor) continue;
            names += names.empty() ? "" : " ";
            names += adaptor->GetExtObjectName();
        }
        return names;
    }

    Quib::FacadeConcrete* sdk = nullptr;
    QuibInterfaceFacadeConcrete* binding = nullptr;
};

}  // namespace zqtest
