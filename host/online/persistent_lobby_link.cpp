#include "host/online/persistent_lobby_link.h"

#include <cstring>

#include "quib/core/base/game_facade.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/lobby/lobby_persistent.h"

namespace Voro {
namespace {

constexpr uint32_t kSpareCapacity = 64;

class SdkPersistentLobbyLink final : public PersistentLobbyLink {
 public:
  // The report is sent only once the lobby has placed the one-user game, a
  // few frames later, so the persistent lobby gets its own copy: the
  // caller's dictionary may live on its stack.
  void ReportOfflineGame(int32_t kind, Quib::Dictionary* report) override {
    Quib::LobbyPersistentConcrete* lobby = Quib::GetLobbyPersistent();
    if (lobby == nullptr || report == nullptr) return;
    Quib::MemoryStrategy* memory = Quib::GetPersistentMemoryStrategy();
    const char* text = report->GetData() != nullptr ? report->GetData() : "";
    auto* copy = new (__FILE__, __LINE__, 0, memory)
        Quib::DictionaryConcrete(static_cast<uint32_t>(strlen(text)) + kSpareCapacity, text, memory);
    if (copy == nullptr) return;
    Quib::RefPtr<Quib::Dictionary> kept = Quib::AutoRelease(copy);
    lobby->ReportOfflineGame(kind, kept);
  }
  void RequestKeepAlive() override {
    if (Quib::LobbyPersistentConcrete* lobby = Quib::GetLobbyPersistent()) lobby->AddKeepAliveRequest();
  }
  void WithdrawKeepAlive() override {
    Quib::LobbyPersistentConcrete* lobby = Quib::GetLobbyPersistent();
    if (lobby != nullptr && lobby->GetKeepAliveCount() > 0) lobby->RemoveKeepAliveRequest();
  }
};

SdkPersistentLobbyLink gLink;

}  // namespace

PersistentLobbyLink* GetSdkPersistentLobbyLink() { return &gLink; }

}  // namespace Voro
