#include "quib/extensions/onlineleagues/online_leagues_api_handle.h"

#include "pellnet/memgroup.h"

namespace Quib {

OnlineLeaguesApiHandle::OnlineLeaguesApiHandle(LobbyApiRefT* lobby) {
    if (lobby == nullptr) return;
    PellMemGroupEnter(PELL_FOURCC('m', 'd', 'e', 'f'));
    m_pApi = OnlineLeaguesApiCreate(lobby);
    PellMemGroupLeave();
}

OnlineLeaguesApiHandle::~OnlineLeaguesApiHandle() {
    if (m_pApi != nullptr) OnlineLeaguesApiDestroy(m_pApi);
}

}  // namespace Quib
