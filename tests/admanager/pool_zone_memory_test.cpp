// The ad manager's data: zone-map parsing, the element pool's limit, and the
// allocator over a buffer or the host's functions.
#include <cstdlib>
#include <string>
#include <vector>

#include "admanager/ad_element_pool.h"
#include "admanager/ad_zone.h"
#include "admanager/admanager_memory.h"
#include "tests/admanager/admanager_fixture.h"

namespace {

using AdManager::AdZoneConcrete;
using AdTest::AdManagerTest;

// Runs the data classes without initialising a manager, so SetUp has to provide the memory they
// allocate from.
class AdDataTest : public AdManagerTest {
  protected:
    // Runs after the fixture's constructor has filled the strategy. The allocator is shared by the
    // whole process, so this may replace what an earlier test left in it.
    void SetUp() override {
        AdManager::AdManagerMemoryManagerConcrete::GetInstance().Initialize(&info.MemoryStrategy);
    }

    static std::string Describe(const AdZoneConcrete& zones) {
        std::string out;
        const AdManager::AdZoneMap* map = zones.GetZoneMap();
        if (map == nullptr) return "<none>";
        for (uint32_t z = 0; z < map->uNumZones; ++z) {
            out += std::string(map->pZones[z].strName) + "=";
            for (uint32_t e = 0; e < map->pZones[z].uNumElements; ++e)
                out += std::string(e > 0 ? "," : "") + map->pZones[z].pElements[e];
            out += ";";
        }
        return out;
    }
};

// Compares the stored map with the printed counts, which can differ. In the second case "a,,b" has
// three elements, the middle one empty, and "c" makes four. In the third, all three lines count as
// zones, but the line without an equals sign ends the parsing, so B is counted and not stored.
TEST_F(AdDataTest, ZoneMapsParseLineByLine) {
    struct Case {
        const char* text;
        const char* map;
        const char* counted;
    } cases[] = {
        {"TestZone2=Test1,Test2", "TestZone2=Test1,Test2;", "Found [1] zones and [2] elements"},
        {"Z=a,,b\r\n\r\nY=c", "Z=a,,b;Y=c;", "Found [2] zones and [4] elements"},
        {"A=x\nno equals here\nB=y", "A=x;", "Found [3] zones and [2] elements"},
        {"Empty=", "Empty=;", "Found [1] zones and [1] elements"},
        {"", "", "Found [0] zones and [0] elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AdZoneConcrete zones;
        zones.ParseZoneMapString(c.text);
        EXPECT_EQ(Describe(zones), c.map);
        // Prints pile up over the loop; the pairs of counts differ from case to case, so an
        // earlier line cannot satisfy a later check.
        EXPECT_TRUE(debug.Printed(c.counted));
    }
    // Names are cut so that they stay terminated.
    AdZoneConcrete zones;
    // A 40-character name keeps its first 31 characters, and zone names and element names are cut
    // alike.
    const std::string longName(40, 'n');
    zones.ParseZoneMapString((longName + "=" + longName).c_str());
    EXPECT_EQ(std::string(zones.GetZoneMap()->pZones[0].strName), longName.substr(0, 31));
    EXPECT_EQ(std::string(zones.GetZoneMap()->pZones[0].pElements[0]), longName.substr(0, 31));
    // Parsing null is reported and also drops the map that this object held from the call before.
    zones.ParseZoneMapString(nullptr);
    EXPECT_EQ(zones.GetZoneMap(), nullptr);
    EXPECT_EQ(debug.Count("pObject should not be NULL"), 1);
}

TEST_F(AdDataTest, ElementLookUpUsesTheCurrentOrTheNamedZone) {
    AdZoneConcrete zones;
    zones.ParseZoneMapString("A=x,y\nB=z");
    // A null zone name means the current zone, and until one is set nothing can be found.
    EXPECT_FALSE(zones.DoesElementExist("x", nullptr));  // no current zone
    zones.SetCurrentZone("A");
    EXPECT_TRUE(zones.DoesElementExist("y", nullptr));
    EXPECT_FALSE(zones.DoesElementExist("z", nullptr));
    // A named zone is searched in place of the current one, which is still A here.
    EXPECT_TRUE(zones.DoesElementExist("z", "B"));
    EXPECT_FALSE(zones.DoesElementExist("z", "C"));
    EXPECT_TRUE(debug.Printed("AdZoneConcrete::DoesElementExist: Could not find zone [C] in zone map."));
    EXPECT_FALSE(zones.DoesElementExist(nullptr, nullptr));
    const char text[] = "a=b";
    // The answer points into the text that was passed; a character that is not there and a null
    // text both give null, but only the null is reported.
    EXPECT_EQ(AdManager::AdManagerStrChr(text, '='), text + 1);
    EXPECT_EQ(AdManager::AdManagerStrChr(text, ','), nullptr);
    EXPECT_EQ(AdManager::AdManagerStrChr(nullptr, '='), nullptr);
    EXPECT_EQ(debug.Count("AdManagerStrChr, Error: NULL Pointer passed as the source parameter"), 1);
}

// The elements share one name, since the pool limits their number and does not ask for unique
// names.
TEST_F(AdDataTest, ThePoolRefusesThe65thElement) {
    AdManager::AdElementPool pool(64);
    AdTest::ElementObserver observer;
    for (int i = 0; i < 64; ++i) ASSERT_NE(pool.Create("E", &observer, uint32_t(i), 1), nullptr);
    // The refusal leaves the 64 elements in place, as the count in use shows.
    EXPECT_EQ(pool.Create("E", &observer, 64, 1), nullptr);
    EXPECT_EQ(debug.Count("Out of Ad Elements in pool, returning NULL."), 1);
    EXPECT_EQ(pool.GetNumInUse(), 64u);
    // Find answers one of the elements with that name, so the count drops by one and not to zero.
    pool.Free(pool.Find("E"));
    EXPECT_EQ(pool.GetNumInUse(), 63u);
    // Null frees everything still in use, here the remaining 63.
    pool.Free(nullptr);
    EXPECT_EQ(pool.GetNumInUse(), 0u);
    // Long names are cut so that the element's name stays terminated.
    const std::string longName(80, 'q');
    AdManager::AdElement* element = pool.Create(longName.c_str(), &observer, 0, 1);
    // An element name keeps 63 characters, more than the 31 of a name in the zone map.
    EXPECT_EQ(std::string(element->GetName()), longName.substr(0, 63));
}

TEST_F(AdDataTest, ABufferHandsOutLessThanWhatIsLeft) {
    // Aligned to 16 bytes, so the first allocation needs no padding and can be compared with the
    // block's own address.
    alignas(16) static uint8_t block[1024];
    AdManager::AdMemoryStrategy strategy;
    strategy.uType = AdManager::ADMEMORY_BUFFER;
    strategy.Buffer.pBuffer = block;
    strategy.Buffer.uSize = sizeof block;
    AdManager::AdManagerMemoryManager memory;
    // Before Initialize an allocation answers null and is reported.
    EXPECT_EQ(memory.AdMalloc(16, "f", 1), nullptr);
    EXPECT_EQ(debug.Count("Call Initilize on AdManagerMemoryManager first."), 1);
    memory.Initialize(&strategy);
    // A request must be smaller than what is left: 1024 bytes out of 1024 are refused, and the
    // refusal uses up nothing.
    EXPECT_EQ(memory.AdMalloc(1024, "f", 1), nullptr);
    EXPECT_EQ(debug.Count("Not enough room left in buffer [1024 bytes] to allocate [1024 bytes].  Fatal."), 1);
    void* first = memory.AdMalloc(1000, "f", 1);
    EXPECT_EQ(first, block);
    // The first allocation ends at 1000, and this one must still start on an aligned address.
    void* second = memory.AdMalloc(4, "f", 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % AdManager::kAdAllocationAlignment, 0u);
    memory.AdFree(first);  // a buffer gives nothing back
    // 1024 less 1000 leaves 24, and the second allocation takes some of that. Had the free
    // returned the first block, far more would be left.
    EXPECT_LT(memory.GetRemainingBufferSize(), 24u);
}

// Plain globals, because the strategy takes bare function pointers with no context to carry a
// counter.
int gAllocations = 0;
int gFrees = 0;
void* CountingMalloc(size_t size, const char*, int) {
    ++gAllocations;
    return malloc(size);
}
void CountingFree(void* block) {
    ++gFrees;
    free(block);
}

TEST_F(AdDataTest, FunctionsServeTheManagerAndTheKit) {
    AdManager::AdMemoryStrategy strategy;
    strategy.uType = AdManager::ADMEMORY_FUNCTIONS;
    strategy.Functions.pMalloc = &CountingMalloc;
    strategy.Functions.pFree = &CountingFree;
    AdManager::AdManagerMemoryManagerConcrete& memory = AdManager::AdManagerMemoryManagerConcrete::GetInstance();
    // The count is compared with its value just before, because setting up this test may already
    // have added such a report.
    const int before = debug.Count("AdManagerMemoryManager already initialized.");
    memory.Initialize(&strategy);  // the process-wide manager stays initialised: reported, and taken
    EXPECT_EQ(debug.Count("AdManagerMemoryManager already initialized."), before + 1);
    // Cleared after Initialize, so that the counts below cover just the calls made by this test.
    gAllocations = gFrees = 0;
    void* block = memory.AdMalloc(40, "file", 7);
    memory.AdFree(block);
    EXPECT_EQ(gAllocations, 1);
    EXPECT_EQ(gFrees, 1);
    // The kit's client comes from the same functions once they are applied.
    memory.ApplyToKit();
    adkit::StartupRecord record;
    adkit::Client* client = adkit::Start(record);
    // One allocation for the block above and one for the client; Stop then has to give the second
    // one back through the same pair.
    EXPECT_EQ(gAllocations, 2);
    EXPECT_EQ(adkit::GetState(client), adkit::kStateError);  // no media folder: unreachable
    adkit::Stop(client, 0, nullptr);
    EXPECT_EQ(gFrees, 2);
    memory.Shutdown();
    EXPECT_TRUE(debug.Printed("AdManagerMemoryManagerConcrete: Shutdown."));

    // A strategy left at its defaults names no kind of memory and is refused.
    AdManager::AdMemoryStrategy none;
    memory.Initialize(&none);
    EXPECT_EQ(debug.Count("Illegal memory strategy provided to AdManager."), 1);
    // Puts the process-wide manager back on the fixture's buffer, as SetUp had it, before the
    // fixture's destructor runs.
    memory.Initialize(&info.MemoryStrategy);
}

}  // namespace
