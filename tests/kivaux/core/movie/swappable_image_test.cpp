/*
 * Exercises images whose picture is picked by a library and an item id, from the request to the
 * texture's end. An image asks for its item when it is first rendered; the package answers through
 * a callback, and the texture factory turns the asset into a texture shared by all images of that
 * item. Deleted images and released textures pass through queues that ProcessQueues empties, so
 * complete removal can take two calls. The static count of live textures shows when one is really
 * gone. Two further tests cover asset descriptors and the unload queue itself.
 */
#include <cstring>
#include <vector>

#include "kiv/script/runtime/kiv_value_factory.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_value.h"
#include "kivaux/core/asset_interfaces.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/movie/swappable_image.h"
#include "kivaux/core/task_async_load.h"
#include "tests/kivaux/support/kivaux_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace Vy::kivaux::runtime;

class ItemAsset final : public IAsset {
  public:
    explicit ItemAsset(int32_t id) : mId(id) {}
    uint32_t GetSize() const override { return 4; }
    uint8_t* GetData() const override { return const_cast<uint8_t*>(mBytes); }
    int32_t GetId() const override { return mId; }
    IAssetPackage* GetPackage() const override { return nullptr; }

  private:
    int32_t mId;
    uint8_t mBytes[4] = {};
};

// Answers item requests at once, or holds them until Deliver().
class ItemPackage final : public IAssetPackage {
  public:
    // Only counts: the package is a member of the fixture and must not delete itself. It starts at
    // 1, and TearDown expects that number again once the factory has given its references back.
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    int32_t LoadAsset(int32_t, IAsset**) override { return -1; }
    // Unless held, the callback runs inside this call, so the requester must be ready for the
    // answer before LoadAsset returns.
    void LoadAsset(int32_t id, IAssetLoadedCallback* callback) override {
        ++requests;
        if (hold) {
            held.push_back({id, callback});
            return;
        }
        callback->OnAssetLoadComplete(CoreNew<ItemAsset>("asset", id), 0);
    }
    // The stored callbacks must still be alive here, even if their image was deleted meanwhile. A
    // callback must not cause another held request, since that would grow the list while it is
    // being walked.
    void Deliver() {
        for (auto& [id, callback] : held) callback->OnAssetLoadComplete(CoreNew<ItemAsset>("asset", id), 0);
        held.clear();
    }
    uint32_t GetNumAssets() const override { return 0; }
    IAssetIdTable* GetAssetIdTable() const override { return nullptr; }
    int refs = 1;
    int requests = 0;
    bool hold = false;
    std::vector<std::pair<int32_t, IAssetLoadedCallback*>> held;
};

class PlainTexture final : public ITexture {
  public:
    ~PlainTexture() override { --live; }
    PlainTexture() { ++live; }
    int32_t GetId() const override { return 0; }
    uint32_t GetSize() const override { return 0; }
    uint16_t GetWidth() const override { return 1; }
    uint16_t GetHeight() const override { return 1; }
    float GetScaleU() const override { return 1; }
    float GetScaleV() const override { return 1; }
    static inline int live = 0;
};

class PlainFactory final : public ITextureFactory {
  public:
    ITexture* CreateTexture(IAsset* asset) override {
        // The asset passes from the package through the callback to this factory, which is the
        // last to use it and so destroys it.
        CoreDelete(asset);
        ++made;
        return CoreNew<PlainTexture>("texture");
    }
    int made = 0;
};

class CountingGeometry final : public IGeometry {
  public:
    int32_t GetId() const override { return 0; }
    bool HasBitmaps() const override { return true; }
    void GetBounds(GeometryBounds*) const override {}
    void SetTextureSource(TextureSource* s) override {
        // Kept when the source is later set to null, so a test can still ask what was drawn. The
        // pointer serves for comparison and is not to be followed.
        if (s != nullptr) lastTexture = s->GetTexture(0);
    }
    void Render(const BaseRenderParams&) override { ++renders; }
    void Flush() override {}
    int renders = 0;
    ITexture* lastTexture = nullptr;
};

class SwappableImageTest : public zqtest::KivAuxTest {
  protected:
    void SetUp() override {
        KivAuxTest::SetUp();
        // The count is static and would otherwise carry over from an earlier test that failed.
        PlainTexture::live = 0;
        factory = CoreNew<SwappableImageFactory>("SwappableImageFactory", &textures, 3);
        factory->RegisterLibrary(5, "Crests", &package, true);
    }
    void TearDown() override {
        // Clears what the test left waiting before the factory goes; after that no texture may
        // live and the package must have its own single reference.
        factory->ProcessQueues();
        CoreDelete(factory);
        EXPECT_EQ(PlainTexture::live, 0);
        EXPECT_EQ(package.refs, 1);
        KivAuxTest::TearDown();
    }
    // Returns the value with one reference that the caller must release. Without `withLib` the
    // library member is left out altogether and `lib` has no effect.
    static KivValue* Ids(int32_t lib, int32_t item, bool withLib = true) {
        KivValue* value = KivExtObject::CreateNewKivObject();
        value->AddRef();
        KivNativeHash* hash = value->GetNativeHashVirtual();
        if (withLib) hash->Set(VyStringC("_nLib"), KivValueFactory::CreateInteger(lib));
        hash->Set(VyStringC("_nItem"), KivValueFactory::CreateInteger(item));
        return value;
    }
    SwappableImage* Image(KivValue* value, ICustomControl* previous = nullptr) {
        return static_cast<SwappableImage*>(factory->CreateCustomControl(value, previous));
    }

    ItemPackage package;
    PlainFactory textures;
    SwappableImageFactory* factory = nullptr;
    BaseRenderParams params;
    CountingGeometry geometry;
};

TEST_F(SwappableImageTest, ImagesOfOneItemShareOneHandleAndOneTexture) {
    KivValue* a = Ids(5, 2);
    KivValue* noLib = Ids(5, 2, false);
    EXPECT_EQ(Image(noLib), nullptr);
    SwappableImage* first = Image(a);
    SwappableImage* second = Image(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTextureRef(), second->GetTextureRef());
    EXPECT_EQ(Image(a, first), first);  // the same pair keeps the control
    first->Render(params, &geometry);
    second->Render(params, &geometry);
    EXPECT_EQ(textures.made, 1);
    EXPECT_EQ(geometry.renders, 2);
    // One reference for each of the two images.
    EXPECT_EQ(first->GetTextureRef()->GetRefCount(), 2);  // the load's reference went back

    // Setting the pair it already has must not swap the handle or load again.
    first->SetIds(5, 2);
    EXPECT_EQ(first->GetTextureRef(), second->GetTextureRef());
    CoreDelete(first);
    CoreDelete(second);
    factory->ProcessQueues();  // the images' records release the handle: its texture is queued
    EXPECT_EQ(PlainTexture::live, 1);
    factory->ProcessQueues();  // and destroyed at the render thread's next turn
    EXPECT_EQ(PlainTexture::live, 0);
    a->Release();
    noLib->Release();
}

TEST_F(SwappableImageTest, AnImageDestroyedWhileLoadingWaitsInTheUnloadQueue) {
    package.hold = true;
    KivValue* a = Ids(5, 7);
    SwappableImage* image = Image(a);
    image->Render(params, &geometry);  // starts the load; nothing to draw yet
    EXPECT_EQ(geometry.renders, 0);
    CoreDelete(image);
    factory->ProcessQueues();
    // The package still holds the callback of the unfinished load, so what the image left behind
    // cannot be destroyed yet and stays queued.
    EXPECT_EQ(SwappableImageFactory::GetUnloadQueueSize(), 1);
    package.Deliver();
    // The load has ended, so the entry can go; that releases the texture, which the next
    // ProcessQueues destroys.
    factory->ProcessQueues();
    EXPECT_EQ(SwappableImageFactory::GetUnloadQueueSize(), 0);
    factory->ProcessQueues();
    EXPECT_EQ(PlainTexture::live, 0);
    a->Release();
}

TEST_F(SwappableImageTest, APreloadedItemOutlivesItsImagesUntilUnloaded) {
    factory->PreloadLibraryItem(5, 3);
    KivValue* a = Ids(5, 3);
    SwappableImage* image = Image(a);
    image->Render(params, &geometry);
    ITexture* shown = geometry.lastTexture;
    CoreDelete(image);
    factory->ProcessQueues();
    // The preload holds a reference of its own, so the texture stays although its only image is
    // gone.
    EXPECT_EQ(PlainTexture::live, 1);
    SwappableImage* again = Image(a);
    again->Render(params, &geometry);
    // The texture was never destroyed in between, so an equal pointer means the same texture and
    // not a new one at the same address.
    EXPECT_EQ(geometry.lastTexture, shown);
    EXPECT_EQ(textures.made, 1);
    CoreDelete(again);
    // Gives up the preload's reference, the last one once the image is deleted. Two passes follow:
    // one to release the handle, one to destroy the texture.
    factory->UnloadLibraryItem(5, 3);
    factory->ProcessQueues();
    factory->ProcessQueues();
    EXPECT_EQ(PlainTexture::live, 0);
    a->Release();
}

TEST_F(SwappableImageTest, LimitsAndUnknownLibrariesAreHandled) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    KivValue* a = Ids(5, 1);
    SwappableImage* images[3];
    for (auto& image : images) image = Image(a);
    // No previous control is given, so this would need a fourth image.
    EXPECT_EQ(Image(a), nullptr);  // the factory's maximum is 3
    // Makes room again: the next image can be made only because deleted ones no longer count
    // towards the maximum.
    for (auto* image : images) CoreDelete(image);

    KivValue* unknown = Ids(9, 1);
    // An unknown library still yields a control, but one without a texture handle.
    SwappableImage* lost = Image(unknown);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->GetTextureRef(), nullptr);
    EXPECT_TRUE(capture.ReportedMessage("pLibrary is null"));
    // Half a pair is not accepted: one invalid id is reported, and the library id ends up invalid.
    lost->SetIds(INVALID_RESOURCE, 4);
    EXPECT_TRUE(capture.ReportedMessage("uLibrary, uItem are invalid: if either is INVALID_RESOURCE they both must be"));
    EXPECT_EQ(lost->GetLibraryId(), INVALID_RESOURCE);
    CoreDelete(lost);

    EXPECT_FALSE(factory->SetLibraryName(8, "Flags"));
    // The name was registered as "Crests", so the lookup ignores case. Id 8 now reaches the
    // library that id 5 also names, while "Flags" matched nothing.
    EXPECT_TRUE(factory->SetLibraryName(8, "CRESTS"));  // a second id for the same library
    EXPECT_TRUE(factory->IsLibraryLoaded(8));
    a->Release();
    unknown->Release();
}

TEST(AssetDescriptorTest, PathsAreCutAndTheDefaultResolverAnswersTheName) {
    zqtest::DispatchCapture capture;
    AssetDescriptor descriptor(nullptr, 1, 2);
    EXPECT_STREQ(descriptor.GetPath(), "");
    // The string is a temporary that is gone after this statement, so SetPath has to copy it. Of
    // the 1100 characters 1023 are kept.
    descriptor.SetPath(std::string(1100, 'p').c_str());
    EXPECT_EQ(std::strlen(descriptor.GetPath()), 1023u);
    // The cut is reported only in builds with the debug checks, so the test expects a report
    // exactly when they are compiled in.
    EXPECT_EQ(!capture.asserts.empty(), zqtest::kDebugChecksCompiled);
    AssetDescriptor resolved;
    EXPECT_TRUE(IAssetResolver::GetDefault()->Resolve("movie.vp6", &resolved));
    EXPECT_STREQ(resolved.GetPath(), "movie.vp6");
    EXPECT_EQ(resolved.GetSize(), 0u);
    EXPECT_EQ(resolved.GetOffset(), 0u);
}

TEST(UnloadQueueTest, ItemsAreDestroyedNewestFirst) {
    zqtest::TestGame game;
    Core::RegisterGame(&game);
    // Static because the destructor of a local struct cannot use the function's automatic
    // variables. It is cleared as it would keep its contents if the test ran again in the same
    // process.
    static std::vector<int> order;
    order.clear();
    struct Item : UnloadQueue::Item {
        explicit Item(int n) : n(n) {}
        ~Item() override { order.push_back(n); }
        int n;
    };
    {
        // The inner scope ends the queue before the allocator is checked and the game
        // unregistered, since its items are freed through the core.
        UnloadQueue queue;
        queue.Process();  // empty: returns at once
        queue.Push(CoreNew<Item>("item", 1));
        queue.Push(CoreNew<Item>("item", 2));
        queue.Process();
        // The queue works like a stack: 1 then 2 were pushed, so 2 is destroyed first.
        EXPECT_EQ(order, (std::vector<int>{2, 1}));
        queue.Push(CoreNew<Item>("item", 3));
    }  // the queue's destruction processes it
    EXPECT_EQ(order.back(), 3);
    EXPECT_EQ(game.allocator.Live(), 0);
    Core::UnregisterGame();
}

}  // namespace
