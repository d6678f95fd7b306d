// What the custom rendering tests share: a started graphics device on the
// recording back end, the runtime's pools and transform stack, an SDK facade
// that can be put into or out of the lobby, fake images and web offers, and
// the manager itself over a counting resource allocator.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/active_state.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/shader.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "kivaux/core/render_interfaces.h"
#include "quib/content/image/image.h"
#include "quib/weboffer/weboffer_concrete.h"
#include "quibinterface/common/adaptors/i_web_offer.h"
#include "quibinterface/common/renderer/qv45/custom_render_manager_qv45.h"
#include "quibinterface/common/webmedia/web_media_manager.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/engine/imageoperate/test_allocator.h"
#include "tests/quib/core/facade/facade_fixture.h"
#include "tests/support/kiv_host.h"

namespace QuibTest {

// The rectangle of a custom control.
class RectangleUnit final : public Vy::kivaux::runtime::IGeometry {
  public:
    RectangleUnit(float x0, float y0, float x1, float y1) : m_Bounds{x0, y0, x1, y1} {}
    int32_t GetId() const override { return 1; }
    bool HasBitmaps() const override { return false; }
    void GetBounds(Vy::kivaux::runtime::GeometryBounds* bounds) const override { *bounds = m_Bounds; }
    void SetTextureSource(Vy::kivaux::runtime::TextureSource*) override {}
    void Render(const Vy::kivaux::runtime::BaseRenderParams&) override {}
    void Flush() override {}

  private:
    Vy::kivaux::runtime::GeometryBounds m_Bounds;
};

// An image of a given size whose pixels are made on Decode; it tells its
// release hook when it dies, as the SDK's images do.
class FakeImage final : public Quib::Image {
  public:
    FakeImage(const char* name, int16_t width, int16_t height) : m_Name(name), m_iWidth(width), m_iHeight(height) {}
    ~FakeImage() override { Release(); }
    bool Decode() override {
        ++decodes;
        m_Pixels.assign(size_t(m_iWidth > 0 ? m_iWidth : 0) * size_t(m_iHeight > 0 ? m_iHeight : 0), 0xFF102030u);
        return true;
    }
    bool DecodeFromBuffer(const void*, uint32_t) override { return false; }
    bool DecodeHeader() override { return true; }
    bool DecodeHeaderFromBuffer(const void*, uint32_t) override { return false; }
    void SetBuffer(const void*, uint32_t) override {}
    void SetName(const char* name) override { m_Name = name; }
    const char* GetName() override { return m_Name.c_str(); }
    int16_t GetHeight() override { return m_iHeight; }
    int16_t GetWidth() override { return m_iWidth; }
    void* GetPixels() override { return m_Pixels.empty() ? nullptr : m_Pixels.data(); }
    void SetUserValue(uint32_t value) override { m_uUser = value; }
    uint32_t GetUserValue() override { return m_uUser; }
    void SetUserValue2(uint32_t) override {}
    uint32_t GetUserValue2() override { return 0; }
    void ReleaseData() override { m_Pixels.clear(); }
    void Release() override {
        ReleaseData();
        if (m_pHook != nullptr) m_pHook(this);
    }
    void Initialize(Quib::MemoryStrategy*) override {}
    void SetReleaseHook(ReleaseHook hook) override { m_pHook = hook; }

    int decodes = 0;

  private:
    std::string m_Name;
    int16_t m_iWidth;
    int16_t m_iHeight;
    std::vector<uint32_t> m_Pixels;
    uint32_t m_uUser = 0;
    ReleaseHook m_pHook = nullptr;
};

// A web offer module whose images the test lists; counts what is asked.
class ImageModule final : public Quib::WebOfferConcrete {
  public:
    Quib::Image* ResourceFetch(const char* name) override {
        asked.push_back(name);
        auto found = images.find(name);
        return found != images.end() ? found->second : nullptr;
    }
    std::map<std::string, Quib::Image*> images;
    std::vector<std::string> asked;
};

// A web offer service that only hands out its module.
class ModuleOnlyWebOffer final : public IWebOffer {
  public:
    explicit ModuleOnlyWebOffer(Quib::WebOffer* module) : m_pModule(module) {}
    void Terminate() override {}
    void Initialize() override {}
    Quib::WebOffer* GetWebOffer() override { return m_pModule; }
    bool WebOfferQuery(uint8_t, int32_t) override { return false; }
    bool WebOfferInstigate(uint8_t, int32_t) override { return false; }
    int32_t Process() override { return 0; }
    void AlertGetDetails(ISetDataCollection*) override {}
    void AlertRespond(int32_t) override {}
    void ArticlesGetDetails(ISetDataCollection*) override {}
    const char* ArticlesGetBackupImageInfo(const char*) override { return ""; }
    void GetArticles(ISetDataCollectionVector*) override {}
    void ArticlesRespond(int32_t) override {}
    void HTTPGetDetails(ISetDataCollection*) override {}
    void HTTPRespond(int32_t) override {}
    void CreditGetDetails(ISetDataCollection*) override {}
    void CreditRespond(int32_t, IGetDataCollection*) override {}
    void PromoGetDetails(ISetDataCollection*) override {}
    void PromoRespond(int32_t, const char*) override {}
    void NewsGetDetails(ISetDataCollection*) override {}
    const char* GetWordIndex(uint32_t, char*, uint32_t) override { return ""; }
    uint32_t GetNumWords() override { return 0; }
    void NewsRespond(int32_t) override {}
    void StoryGetDetails(ISetDataCollection*) override {}
    void StoryRespond(int32_t) override {}
    void MediaGetDetails(ISetDataCollection*) override {}
    void MediaRespond(int32_t) override {}
    const char* ResourceGetList() override { return nullptr; }
    void MenuGetDetails(ISetDataCollection*) override {}
    void MenuRespond(int32_t) override {}
    bool ValidateString(int32_t, const char*) override { return false; }
    void ResourceCleanup() override {}
    void ClearOffer() override {}
    void FormGetInfo(ISetDataCollection*) override {}
    void FormRespond(int32_t, IGetDataCollection*) override {}
    bool IsInitialized() override { return true; }

  private:
    Quib::WebOffer* m_pModule;
};

// What reached the host's own custom-control callback.
inline std::vector<std::string> gPreviousCalls;
inline void PreviousRender(const char* type, const char*, void*, const char* properties, int32_t, int32_t) {
    gPreviousCalls.push_back(std::string(type) + "|" + properties);
}

inline uint32_t FakeValueSize(const void*) { return 24; }

class RenderTest : public zqtest::GraphicsDeviceTest {
  protected:
    static bool Dispatched(qv::graphics::Shader*, const qv::graphics::Mesh*) { return true; }

    void SetUp() override {
        GraphicsDeviceTest::SetUp();
        shaders[0].Initialize(0x80000001, Dispatched);
        shaders[1].Initialize(0x80000003, Dispatched);
        shaders[2].Initialize(0x80000006, Dispatched);
        ASSERT_TRUE(qv::graphics::ImmediateMode::Initialize());
        qv::graphics::DirectDispatch::Initialize();
        ASSERT_TRUE(qv::graphics::Device::SceneBegin());

        uint32_t sizes[KivVFT_NumVFTs];
        for (uint32_t& s : sizes) s = 24;
        ASSERT_TRUE(KivCreateRuntimePools(zqtest::KivHost::Functions(), 4096, 4096, 8192, 4096, sizes, FakeValueSize));
        ASSERT_TRUE(KivMath::InitStack(4));
        gKivFuncs.pfnCustomControlRender = &PreviousRender;
        gPreviousCalls.clear();

        InstallRecorded(std::make_integer_sequence<uint32_t, Quib::kGroupModuleCount>());
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LoginSlot, Quib::GroupModuleFactory{&CreateLoginSlot});
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::Hud, Quib::GroupModuleFactory{&CreateHud});
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySetup, Quib::GroupModuleFactory{&CreateLobbySetup});
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySettingStorage,
                                    Quib::GroupModuleFactory{&CreateSettingStorage});
        Quib::Facade::CreateFacade();
        facade = Quib::FacadeConcrete::GetInstanceConcrete();
        ASSERT_NE(facade, nullptr);
        facade->SetQuibState(Quib::QUIB_STATE_CONNECTED_TO_LOBBY);

        manager = new CustomRenderManagerQV45(&allocator);
    }
    void TearDown() override {
        delete manager;
        EXPECT_EQ(gKivFuncs.pfnCustomControlRender, &PreviousRender);
        EXPECT_EQ(allocator.live, 0);
        if (Quib::Facade::IsQuibAvailable()) Quib::Facade::DestroyFacade();
        Quib::ClearGroupModuleFactories();
        gLoginSlot = nullptr;
        gHud = nullptr;
        gLobbySetup = nullptr;
        KivMath::FreeStack();
        KivDestroyRuntimePools();

        qv::graphics::GlobalState::D3D9SetRaster(0, nullptr);
        qv::graphics::GlobalState::D3D9FlushPending();
        qv::graphics::Device::SceneEnd();
        qv::graphics::ImmediateMode::Release();
        for (qv::graphics::Shader& s : shaders) s.Release();
        qv::graphics::ActiveState::SetVertexDescriptor(nullptr);
        qv::graphics::D3D9ActiveState::m_shader = nullptr;
        GraphicsDeviceTest::TearDown();
    }

    // The runtime drawing one custom control.
    void Control(const char* type, const char* properties, void* unit) {
        gKivFuncs.pfnCustomControlRender(type, "_level0.control", unit, properties, 0, 0);
    }
    uint32_t Draws() const { return Count(d3d9::Call::DrawPrimitive); }
    // An image on the heap, as the SDK's are; deleting it is its death.
    std::unique_ptr<FakeImage> NewImage(const std::string& name, int16_t width, int16_t height) {
        return std::unique_ptr<FakeImage>(new (__FILE__, __LINE__, 0, &game.defaultHeap)
                                              FakeImage(name.c_str(), width, height));
    }

    zqtest::KivHost host;
    FilledGameFacade game;
    qv::graphics::Shader shaders[3];
    zqtest::CountingResourceAllocator allocator;
    Quib::FacadeConcrete* facade = nullptr;
    CustomRenderManagerQV45* manager = nullptr;
};

}  // namespace QuibTest
