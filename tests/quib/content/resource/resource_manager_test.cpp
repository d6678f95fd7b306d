// The resource manager against the tests' HTTP server: one transfer per URL
// whatever follows its '#', resources pruned once nobody holds them, loads
// into caller buffers, cancels, list loads and the resource service's cache.
#include <string>
#include <vector>

#include "quib/content/resource/resource_manager_concrete.h"
#include "quib/core/operation/operation_concrete.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "tests/quib/content/support/content_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// One outcome as the observer heard it. The code stays 0 for a success. The resource pointer holds
// no reference, so it is good for comparing identity but must not be followed once the resource
// may be gone.
struct Event {
    std::string kind;  // "available", "failed", "progress"
    std::string url;
    int32_t code = 0;
    std::string data;
    Resource* resource = nullptr;
};

// Stores outcomes in the order they arrive. With keep set before the load ends, it also holds a
// reference to the resource, which saves it from being pruned.
class ResourceRecorder final : public ResourceObserver {
  public:
    // Progress is just counted. As an event it would end a Wait before the load has an outcome.
    void ResourceProgress(void*, const char* url, uint32_t, uint32_t) override { ++progress; (void)url; }
    void ResourceAvailable(void*, const char* url, Resource* resource) override {
        uint32_t size = 0;
        // The bytes are copied inside the callback, because a resource that nobody holds is
        // dropped by a later frame.
        const char* data = static_cast<const char*>(resource->GetData("test", &size));
        events.push_back({"available", url, 0, std::string(data != nullptr ? data : "", size), resource});
        if (keep) held = resource;
    }
    void ResourceFailed(void*, const char* url, int32_t failure) override {
        events.push_back({"failed", url, failure, "", nullptr});
    }
    std::vector<Event> events;
    int progress = 0;
    bool keep = false;
    RefPtr<Resource> held;
};

// Each test gets a manager of its own with its protocols running. Bodies are allocated from a
// separate counting strategy, so a resource that is not freed shows up in its balance.
class ResourceTest : public ContentTest {
  protected:
    void SetUp() override {
        ContentTest::SetUp();
        auto* configuration = static_cast<DictionaryCollection*>(facade->GetDictionaryCollection());
        // The base address for items of the "netres:" scheme: the item logo.bin is fetched from
        // /netres/logo.bin on the tests' server.
        const std::string text = "NETRESOURCE=" + http.Url("/netres/");
        // The address is in the configuration before the protocols start, under the tag that core
        // settings use.
        configuration->SetDictionary(PELL_FOURCC('c', 'o', 'r', 'e'),
                                     DictionaryConcrete::CreateFromText(256, text.c_str(), nullptr));
        game.debugManager.configuration = "ResourceModule_enabled=1 ResourceModule_verbosity=0";
        manager = AutoRelease(new (__FILE__, __LINE__, 0, &game.defaultHeap) ResourceManagerConcrete());
        manager->StartProtocols();
    }
    void TearDown() override {
        // Some tests stop and drop the manager themselves, hence the check. The protocols are
        // stopped before the last reference goes.
        if (manager != nullptr) manager->StopProtocols();
        manager = nullptr;
        ContentTest::TearDown();
    }
    // Counts every event since the recorder was made or cleared, so a recorder used twice has to
    // be cleared or given a higher count.
    bool Wait(ResourceRecorder& r, size_t count = 1) { return PumpUntil([&] { return r.events.size() >= count; }); }

    RefPtr<ResourceManagerConcrete> manager;
    CountingMemoryStrategy downloads{MakeFourCharId('m', 'd', 'e', 'f')};
};

TEST_F(ResourceTest, OneTransferServesEveryLoadOfAUrlWhateverFollowsItsHash) {
    http.Serve("/pictures/logo.png", "logo bytes");
    ResourceRecorder first, second;
    RefPtr<Operation> a = manager->LoadResource(http.Url("/pictures/logo.png#one").c_str(), 0, &first, nullptr, &downloads);
    // The second load starts while the first is still running and joins it, since both URLs are
    // equal up to the '#'.
    RefPtr<Operation> b = manager->LoadResource(http.Url("/pictures/logo.png#two").c_str(), 0, &second, nullptr, &downloads);
    ASSERT_NE(a.Get(), nullptr);
    ASSERT_TRUE(Wait(first));
    ASSERT_TRUE(Wait(second));
    EXPECT_EQ(http.Requests(), 1);
    ASSERT_EQ(first.events[0].kind, "available");
    EXPECT_EQ(first.events[0].data, "logo bytes");
    // Both observers are given the same object, not two copies of the data.
    EXPECT_EQ(first.events[0].resource, second.events[0].resource);
    // The observer sees the URL without its '#' part, so it cannot compare it directly with the
    // text it asked for.
    EXPECT_EQ(first.events[0].url, http.Url("/pictures/logo.png"));
}

TEST_F(ResourceTest, AResourceLivesWhileSomebodyHoldsIt) {
    const std::string url = http.Url("/data.bin");
    http.Serve("/data.bin", "data");
    // GetResource looks up what is already loaded and starts nothing, as the request count of 0
    // shows.
    EXPECT_EQ(manager->GetResource(url.c_str(), &downloads), nullptr);
    EXPECT_EQ(manager->GetRequestCount(), 0u);

    ResourceRecorder r;
    r.keep = true;
    RefPtr<Operation> load = manager->LoadResource(url.c_str(), 0, &r, nullptr, &downloads);
    ASSERT_TRUE(Wait(r));
    // Lets some frames pass while the recorder holds the resource, so that pruning has its chance
    // to take it wrongly.
    PumpFor(10);
    RefPtr<Resource> held = manager->GetResource(url.c_str(), &downloads);
    ASSERT_NE(held.Get(), nullptr);
    // The test's own reference was taken just before, so the resource passes from one holder to
    // the other without a gap.
    r.held = nullptr;
    EXPECT_EQ(held.Get(), r.events[0].resource);
    PumpFor(10);
    EXPECT_EQ(manager->GetResource(url.c_str(), &downloads), held.Get());

    // Released: the next frame drops it, and a later load fetches it again.
    held = nullptr;
    Frame();
    // The variable load still holds its operation here, so holding an operation does not keep the
    // resource alive.
    EXPECT_EQ(manager->GetRequestCount(), 0u);
    EXPECT_EQ(downloads.Outstanding(), 0u);
    ResourceRecorder again;
    RefPtr<Operation> reload = manager->LoadResource(url.c_str(), 0, &again, nullptr, &downloads);
    ASSERT_TRUE(Wait(again));
    // The second request shows that a pruned resource really is fetched again from the web server.
    EXPECT_EQ(http.Requests(), 2);
}

TEST_F(ResourceTest, URLsWithoutARegisteredSchemeLoadNothing) {
    ResourceRecorder r;
    // Schemes are compared with their case: "HTTP" is refused here, while "https" in lower case is
    // accepted below.
    for (const std::string url : {"HTTP://127.0.0.1/x", "no-scheme-here", "ftp://127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(manager->LoadResource(url.c_str(), 0, &r, nullptr, &downloads), nullptr);
        EXPECT_FALSE(manager->IsResourceAvailable(url.c_str()));
        // Two calls were made with this URL, but just one message appears.
        EXPECT_EQ(game.debug.Count("Resource protocol not registered for *" + url + ")."), 1);
    }
    // Nothing is served under these names. The answer speaks of the scheme alone, not of whether
    // the item exists.
    EXPECT_TRUE(manager->IsResourceAvailable("https://127.0.0.1/x"));
    EXPECT_TRUE(manager->IsResourceAvailable("netres:item"));
}

TEST_F(ResourceTest, CallerBuffersHoldWhatFitsAndRefuseLongerKnownBodies) {
    http.ServeUnsized("/short", std::string(300, 's'));
    http.ServeUnsized("/long", std::string(1500, 'l'));
    http.Serve("/known", std::string(1500, 'k'));
    struct Case {
        const char* path;
        std::string kind;
        size_t size;
        int32_t code;
    };
    // With room for 1000 bytes, 300 fit, 1500 of unknown length are cut to 1000 and count as a
    // success, and 1500 announced beforehand fail with no data.
    for (const Case& c : {Case{"/short", "available", 300, 0}, Case{"/long", "available", 1000, 0},
                          Case{"/known", "failed", 0, ResourceObserver::kFailed}}) {
        SCOPED_TRACE(c.path);
        // Declared before the load, so the buffer is still there when the operation is released at
        // the end of each round.
        std::vector<char> buffer(1000);
        ResourceRecorder r;
        RefPtr<Operation> load =
            manager->LoadResourceToBuffer(http.Url(c.path).c_str(), 0, &r, nullptr, buffer.data(), 1000);
        ASSERT_TRUE(Wait(r));
        EXPECT_EQ(r.events[0].kind, c.kind);
        EXPECT_EQ(r.events[0].data.size(), c.size);
        EXPECT_EQ(r.events[0].code, c.code);
    }
    EXPECT_EQ(game.debug.Count("Not enough room in external buffer of size [1000] to store download of size [1500]"), 1);
}

TEST_F(ResourceTest, MissingFilesFailAsMissing) {
    ResourceRecorder r;
    RefPtr<Operation> load = manager->LoadResource(http.Url("/nothing").c_str(), 0, &r, nullptr, &downloads);
    ASSERT_TRUE(Wait(r));
    EXPECT_EQ(r.events[0].kind, "failed");
    // A file the server does not have gets its own code, so callers can tell it from the general
    // kFailed.
    EXPECT_EQ(r.events[0].code, ResourceObserver::kMissing);
    Frame();
    // A failed request is pruned by the next frame just as a released resource is.
    EXPECT_EQ(manager->GetRequestCount(), 0u);
}

TEST_F(ResourceTest, ACancelReachesOnlyItsOwnObserverOnce) {
    http.Serve("/shared", "shared");
    ResourceRecorder kept, cancelled;
    RefPtr<Operation> a = manager->LoadResource(http.Url("/shared").c_str(), 0, &kept, nullptr, &downloads);
    RefPtr<Operation> b = manager->LoadResource(http.Url("/shared").c_str(), 0, &cancelled, nullptr, &downloads);
    // Both loads share one transfer. Cancelling this one must leave the transfer running for the
    // other, and the second call must not report again.
    b->Cancel();
    b->Cancel();
    ASSERT_TRUE(Wait(kept));
    PumpFor(20);
    // Exactly one event, the cancel: the data that arrives later for the other observer must not
    // reach this one.
    ASSERT_EQ(cancelled.events.size(), 1u);
    EXPECT_EQ(cancelled.events[0].code, ResourceObserver::kCancelled);
    ASSERT_EQ(kept.events.size(), 1u);
    EXPECT_EQ(kept.events[0].kind, "available");
}

TEST_F(ResourceTest, AListLoadReportsOnlyTheOutcomeOfItsLastTry) {
    http.Serve("/b", "second");
    {
        ResourceRecorder r;
        const std::string a = http.Url("/a"), b = http.Url("/b");
        // The array borrows its pointers from the two strings, which stay alive until the block
        // ends.
        const char* urls[] = {a.c_str(), b.c_str()};
        RefPtr<Operation> list = manager->LoadResourceList(2, urls, 0, &r, nullptr, &downloads);
        ASSERT_TRUE(Wait(r));
        PumpFor(20);
        // The first URL fails because nothing is served there, but the list moves on to the next
        // without telling the observer.
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].kind, "available");
        EXPECT_EQ(r.events[0].url, b);
    }
    {
        ResourceRecorder r;
        const std::string a = http.Url("/a"), c = http.Url("/c");
        const char* urls[] = {a.c_str(), c.c_str()};
        RefPtr<Operation> list = manager->LoadResourceList(2, urls, 0, &r, nullptr, &downloads);
        ASSERT_TRUE(Wait(r));
        PumpFor(20);
        // When every URL fails, the observer still hears of one failure, the last, with that URL.
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].kind, "failed");
        EXPECT_EQ(r.events[0].url, c);
    }
}

TEST_F(ResourceTest, ServiceItemsComeFromTheCacheOnceFetched) {
    http.Serve("/netres/logo.bin", "cached item");
    ResourceRecorder first;
    RefPtr<Operation> load = manager->LoadResource("netres:logo.bin", 0, &first, nullptr, &downloads);
    ASSERT_TRUE(Wait(first));
    ASSERT_EQ(first.events[0].kind, "available");
    EXPECT_EQ(first.events[0].data, "cached item");
    EXPECT_TRUE(game.debug.Printed("ResourceServer::Process: Item [netres:logo.bin] not in cache."));
    // The operation is released and the next frame prunes the request. Otherwise the second load
    // could be served by the live resource and would say nothing about the cache.
    load = nullptr;
    first.events.clear();
    Frame();
    // Makes sure the manager has forgotten the item before it is asked for again.
    ASSERT_EQ(manager->GetRequestCount(), 0u);

    ResourceRecorder second;
    RefPtr<Operation> reload = manager->LoadResource("netres:logo.bin", 0, &second, nullptr, &downloads);
    ASSERT_TRUE(Wait(second));
    EXPECT_EQ(second.events[0].data, "cached item");
    EXPECT_TRUE(game.debug.Printed("ResourceServer::Process: Item [netres:logo.bin] is already cached."));
    // The second load sent no request. The data came from the service's cache, which outlasts the
    // manager's own entry.
    EXPECT_EQ(http.Requests(), 1);

    ResourceRecorder missing;
    RefPtr<Operation> none = manager->LoadResource("netres:none.bin", 0, &missing, nullptr, &downloads);
    ASSERT_TRUE(Wait(missing));
    EXPECT_EQ(missing.events[0].code, ResourceObserver::kMissing);
}

TEST_F(ResourceTest, DestroyingTheManagerCancelsItsRunningLoads) {
    http.Serve("/netres/late.bin", "late item");
    http.Serve("/late.bin", "late file");
    ResourceRecorder service, web;
    // One load goes through the resource service and one straight to the web server, since both
    // kinds have to be cancelled.
    RefPtr<Operation> a = manager->LoadResource("netres:late.bin", 0, &service, nullptr, &downloads);
    RefPtr<Operation> b = manager->LoadResource(http.Url("/late.bin").c_str(), 0, &web, nullptr, &downloads);
    manager->StopProtocols();
    manager = nullptr;
    // Nothing is pumped in between, so both cancels must have been reported before the two
    // statements above returned.
    ASSERT_EQ(service.events.size(), 1u);
    EXPECT_EQ(service.events[0].code, ResourceObserver::kCancelled);
    ASSERT_EQ(web.events.size(), 1u);
    EXPECT_EQ(web.events[0].code, ResourceObserver::kCancelled);
    // The operations are still held by the test. Pumping on shows that neither a late answer nor a
    // second cancel reaches the observer.
    PumpFor(30);
    EXPECT_EQ(service.events.size(), 1u);
}

TEST_F(ResourceTest, AListLoadOutlivedByItsManagerEndsFailedWithoutStartingALoad) {
    http.Serve("/late.bin", "late file");
    ResourceRecorder r;
    const std::string late = http.Url("/late.bin");
    const char* urls[] = {late.c_str()};
    // Queued: its first load starts at the next pass, when the manager is gone.
    RefPtr<Operation> list = manager->LoadResourceList(1, urls, 0, &r, nullptr, &downloads);
    ASSERT_NE(list, nullptr);
    manager->StopProtocols();
    manager = nullptr;
    // IsCancelled is reached through the concrete class, and the cast relies on the list's
    // operation being one.
    auto* ended = static_cast<OperationConcrete*>(list.Get());
    ASSERT_TRUE(PumpUntil([&] { return ended->IsCancelled(); }));
    PumpFor(5);
    // The observer hears nothing at all in this case, unlike a load that was already running,
    // which reports kCancelled.
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(http.Requests(), 0);
}

}  // namespace
}  // namespace QuibTest
