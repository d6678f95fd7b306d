// Feeds arbitrary lobby texts to the gamecast's readers: a found game's
// announcement ('+gam': ident, player count and names) and a watched
// game's update ('$cas': ident, final flag and the row of values). The
// first byte picks the reader and the row's length; names must come out
// terminated within the record and the row must never be overrun.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pellnet/pellnet_api.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/extensions/gamecast/gamecast_game_concrete.h"
#include "quib/extensions/gamecast/gamecast_manager_concrete.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

class RowCheck final : public Quib::GamecastObserver {
  public:
    void GamecastIncomingEvent(int32_t, bool, const int32_t* values, uint32_t count) override {
        if (count != expected) abort();
        uint32_t sum = 0;
        for (uint32_t i = 0; values != nullptr && i < count; ++i) sum += uint32_t(values[i]);
        (void)sum;
    }
    uint32_t expected = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 14) return 0;
    static QuibTest::TestGameFacade game;
    game.debug.Clear();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        Quib::RefPtr<Quib::GamecastGameConcrete> record =
            new (__FILE__, __LINE__, 0, &game.defaultHeap) Quib::GamecastGameConcrete(text.c_str());
        if (record->GetNumPlayers() > Quib::GamecastGameConcrete::kMaxPlayers) abort();
        for (uint32_t i = 0; i < record->GetNumPlayers(); ++i)
            if (strnlen(record->GetPlayerName(i), Quib::GamecastGameConcrete::kNameSize) ==
                Quib::GamecastGameConcrete::kNameSize)
                abort();
        return 0;
    }
    const uint32_t values = 1 + (data[0] >> 1) % 40;
    Quib::RefPtr<Quib::GamecastManagerConcrete> manager =
        new (__FILE__, __LINE__, 0, &game.persistentHeap) Quib::GamecastManagerConcrete(values);
    RowCheck check;
    check.expected = values;
    manager->AddObserver(&check);
    manager->LobbyMessageReceived(PELL_FOURCC('$', 'c', 'a', 's'), 0, text.c_str());
    manager->RemoveObserver(&check);
    return 0;
}
