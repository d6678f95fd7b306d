/*
 * Carries a match's packets between peers and turns silence, departures and loss of the server
 * into one connection state for a listener. Packets go either over tagged streams or, in link
 * mode, straight over the peers' game links; the mode is chosen once at construction. Update
 * drives the work: it first hears peers that left early, then reads incoming packets, then
 * measures the silence since the last one. SDK callbacks change the same state between updates and
 * notify the same listener. The listener may call Stop from inside a callback, so the stopped flag
 * is checked again after such calls.
 */
#include "host/game/network_monitor.h"

#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/core/random/random_generator.h"
#include "host/framework/app_clock.h"
#include "host/framework/options.h"
#include "host/framework/quib_access.h"
#include "host/game/field.h"
#include "platform/debug/debug_output.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/game/peer/peer_connection_manager.h"

namespace Voro {
namespace {

constexpr int32_t kSuspended = Quib::QUIB_STATE_SUSPENDED;
constexpr int32_t kConnectedToIsp = Quib::QUIB_STATE_CONNECTED_TO_ISP;

// The state value is the index into this table, so the names must stay in the order of the state
// constants. GetStateName answers "UNKNOWN" past the end, so with eight names a state of 8 is
// still printable.
const char* const kStateNames[] = {
    "CONNECTIONSTATE_GREEN",     "CONNECTIONSTATE_YELLOW",    "CONNECTIONSTATE_RED",
    "CONNECTIONSTATE_SERVER_DISC", "CONNECTIONSTATE_PEER_DISC", "CONNECTIONSTATE_HOST_DISC",
    "CONNECTIONSTATE_CLIENT_DISC", "CONNECTIONSTATE_INVALID",
};

}  // namespace

const char* NetworkMonitor::GetStateName(uint32_t state) {
  return state < sizeof(kStateNames) / sizeof(kStateNames[0]) ? kStateNames[state] : "UNKNOWN";
}

// Asks the manager anew on each call instead of keeping a pointer, and answers null without a
// manager. Callers must therefore handle a missing session at any time.
Quib::GameSessionPersistent* NetworkMonitor::CurrentSession() {
  Quib::PeerConnectionManagerConcrete* peers = Quib::GetPeerConnectionManagerConcrete();
  return peers != nullptr ? peers->GetPersistentSession() : nullptr;
}

Quib::List<Quib::PeerConnection>* NetworkMonitor::PeerConnections() {
  Quib::PeerConnectionManagerConcrete* peers = Quib::GetPeerConnectionManagerConcrete();
  return peers != nullptr ? peers->GetPeerConnections() : nullptr;
}

NetworkMonitor::NetworkMonitor(NetworkMonitorListener* listener)
    : m_pListener(listener),
      m_LastPacketMs(GetAppMilliseconds()),
      m_bLinkMode(!Options::ReadSwitch("UseNetGameDistInGame", true)) {
  // The state is read before Suspend is called, and both tests below judge that earlier value.
  QuibAccess& quib = GetQuibAccess();
  const int32_t state = quib.GetState();
  if (state <= kSuspended)
    m_uDisconnectCause = kCauseConnectionLost;
  else
    quib.Suspend();
  // Without the server there is nothing to observe: no observer is added and no stream opened, and
  // the state makes Stop skip its disconnect as well.
  if (state < kConnectedToIsp) {
    m_uState = CONNECTIONSTATE_SERVER_DISC;
    return;
  }
  Quib::GameSessionPersistent* session = CurrentSession();
  if (session != nullptr) qv::SeedGlobalRandom(uint32_t(session->GetRecordWord()));
  if (Quib::Facade* facade = Quib::Facade::GetInstance()) {
    if (Quib::ActivityManager* activity = facade->GetActivityManager()) activity->AddDisconnectObserver(this);
    facade->AddStateObserver(this);
    // Remembered so that the destructor takes back only the registrations made here; the early
    // return above leaves none.
    m_bObservingSdk = true;
  }
  if (Quib::List<Quib::PeerConnection>* connections = PeerConnections()) {
    for (uint32_t i = 0; i < connections->GetNumberOfElements(); ++i) {
      Quib::PeerConnection* connection = connections->GetElementAt(i);
      if (connection == nullptr) continue;
      // Every connection is observed in both modes, since departures are reported through it even
      // where packets take another way.
      connection->AddObserver(this);
      if (m_bLinkMode) {
        connection->DestroyNetGameDist();
        continue;
      }
      // Goes on instead of leaving the loop, so that connections beyond the stream limit still get
      // their observer in the passes that follow.
      if (m_uStreamCount >= kMaxStreams) continue;
      Quib::RefPtr<Quib::PeerConnectionStreamedConcrete> streamed = OpenStream(connection);
      if (streamed != nullptr) m_Streams[m_uStreamCount++] = streamed;
    }
  }
  // Departures are only collected here. The listener hears them at the first Update, not from
  // within this constructor.
  TakeEarlyDepartures();
  m_bUsingRebroadcaster = session != nullptr && session->IsRebroadcasterMode();
  char line[128];
  snprintf(line, sizeof line, "NetworkMonitor: the match's packets go over %s%s\n",
           m_bLinkMode ? "the peers' game links" : "\"quib\" streams", m_bUsingRebroadcaster ? ", relayed" : "");
  platform::DebugOutput(line);
}

// Stop does nothing when it already ran, and it leaves the streams alone when the server was lost.
// ClearStreams therefore has to follow here, so that no stream keeps this object as its observer.
NetworkMonitor::~NetworkMonitor() {
  Stop();
  ReleaseProbe();
  if (m_bObservingSdk) {
    if (Quib::Facade* facade = Quib::Facade::GetInstance()) {
      if (Quib::ActivityManager* activity = facade->GetActivityManager()) activity->RemoveDisconnectObserver(this);
      facade->RemoveStateObserver(this);
    }
  }
  ClearStreams();
  ForgetEarlyDepartures();
}

Quib::RefPtr<Quib::PeerConnectionStreamedConcrete> NetworkMonitor::OpenStream(Quib::PeerConnection* connection) {
  Quib::RefPtr<Quib::PeerConnectionStreamedConcrete> streamed =
      Quib::PeerConnectionStreamedConcrete::Create(connection, false, Quib::GetPersistentMemoryStrategy());
  if (streamed == nullptr) return nullptr;
  // Both sides must use the same tag: Send addresses it and StreamMessageReceived drops messages
  // under any other.
  streamed->CreateStream(kStreamTag, kStreamBufferSize, 0);
  streamed->AddObserver(this);
  return streamed;
}

void NetworkMonitor::TakeEarlyDepartures() {
  Quib::PeerConnectionManagerConcrete* peers = Quib::GetPeerConnectionManagerConcrete();
  if (peers == nullptr) return;
  // Past the bound the rest stay with the manager, which forgets them when
  // the match's connections end.
  while (m_uEarlyDepartureCount < kMaxStreams) {
    Quib::RefPtr<Quib::PeerConnection> departed = peers->TakeDepartedConnection();
    if (departed == nullptr) return;
    m_EarlyDepartures[m_uEarlyDepartureCount++] = departed;
  }
}

// Empties the member array before the first callback, so that neither a later Update nor
// ForgetEarlyDepartures handles the same connection twice. Once the listener has stopped the
// monitor, the remaining peers are not announced, but their link objects are still destroyed.
void NetworkMonitor::HearEarlyDepartures() {
  // Held here: the listener, hearing one, may end the match and stop this
  // monitor; the connections' handles go in any case.
  Quib::RefPtr<Quib::PeerConnection> departed[kMaxStreams];
  const uint32_t count = m_uEarlyDepartureCount;
  for (uint32_t i = 0; i < count; ++i) {
    departed[i] = m_EarlyDepartures[i];
    m_EarlyDepartures[i] = nullptr;
  }
  m_uEarlyDepartureCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!m_bStopped) HearDeparture(departed[i]);
    departed[i]->DestroyNetGameDist();
  }
}

// Replays a departure in its natural order, last messages first and the disconnect after. In
// stream mode a short-lived stream is opened just to deliver what had arrived; in link mode
// PeerDisconnected reads the link itself.
void NetworkMonitor::HearDeparture(Quib::PeerConnection* connection) {
  Quib::GameUser* user = connection->GetGameUser();
  QV_TRACE("VORO", "NetworkMonitor: %s went before the match started here; its last messages are read",
           user != nullptr ? user->GetName() : "a peer");
  if (!m_bLinkMode) {
    if (Quib::RefPtr<Quib::PeerConnectionStreamedConcrete> streamed = OpenStream(connection)) {
      streamed->DeliverWhatArrived();
      streamed->RemoveObserver(this);
    }
  }
  // One of the messages just delivered may have made the listener stop the monitor, in which case
  // the departure is no longer reported.
  if (!m_bStopped) PeerDisconnected(connection);
}

void NetworkMonitor::ForgetEarlyDepartures() {
  for (uint32_t i = 0; i < m_uEarlyDepartureCount; ++i) {
    m_EarlyDepartures[i]->DestroyNetGameDist();
    m_EarlyDepartures[i] = nullptr;
  }
  m_uEarlyDepartureCount = 0;
}

// Compares the users by name through IsSameUser, not by pointer. Without a session, a local user
// or a host user the answer is false, so this side then acts as a client.
bool NetworkMonitor::IsHost() {
  Quib::GameSessionPersistent* session = CurrentSession();
  if (session == nullptr) return false;
  Quib::GameUser* local = session->GetLocalUser();
  Quib::GameUser* host = session->GetHostUser();
  return local != nullptr && host != nullptr && Quib::Facade::IsSameUser(local->GetName(), host->GetName());
}

// Only a client's departure remembers the state before it, because the host can carry on from
// that. GREEN to CLIENT_DISC saves GREEN; a following change to YELLOW replaces the saved state
// with INVALID, and ResetState then leaves YELLOW in place.
void NetworkMonitor::ChangeState(uint32_t newState) {
  QV_TRACE("VORO", "NetworkMonitor changing state from %s to %s", GetStateName(m_uState), GetStateName(newState));
  m_uSavedState = newState == CONNECTIONSTATE_CLIENT_DISC ? m_uState : uint32_t(CONNECTIONSTATE_INVALID);
  m_uState = newState;
}

void NetworkMonitor::ResetState() {
  if (m_uSavedState == CONNECTIONSTATE_INVALID) {
    QV_TRACE("VORO", "NetworkMonitor not resetting state from %s, it has been changed since it was set.",
             GetStateName(m_uState));
    return;
  }
  QV_TRACE("VORO", "NetworkMonitor resetting state from %s to %s", GetStateName(m_uState),
           GetStateName(m_uSavedState));
  m_uState = m_uSavedState;
}

void NetworkMonitor::SuspendPeerMonitoring() {
  QV_TRACE("VORO", "NetworkMonitor::SuspendPeerMonitoring");
  m_bMonitoring = false;
}

void NetworkMonitor::ResumePeerMonitoring() {
  QV_TRACE("VORO", "NetworkMonitor::ResumePeerMonitoring");
  m_bMonitoring = true;
  // The silence clock restarts too, otherwise the time spent suspended would count as silence and
  // could turn the state red at the next check.
  m_LastPacketMs = GetAppMilliseconds();
}

void NetworkMonitor::Send(uint32_t kind, const void* data, uint32_t size) {
  if (!m_bLinkMode) {
    for (uint32_t i = 0; i < m_uStreamCount; ++i)
      if (m_Streams[i] != nullptr) m_Streams[i]->SendStreamMessage(kStreamTag, int32_t(kind), data, size);
    return;
  }
  if (size + kLinkHeaderSize > sizeof(m_LinkPacket.aBody)) {
    QV_TRACE("VORO", "NetworkMonitor::Send: a packet of kind %u and %u bytes does not fit a link packet, not sent",
             kind, size);
    return;
  }
  m_LinkPacket.uLen = uint16_t(size + kLinkHeaderSize);
  m_LinkPacket.uKind = kLinkPacketKind;
  // The header holds three words: a zero that ReadLink does not look at, the packet's kind and the
  // payload size.
  const uint32_t head[3] = {0, kind, size};
  memcpy(m_LinkPacket.aBody, head, sizeof(head));
  if (size != 0) memcpy(m_LinkPacket.aBody + kLinkHeaderSize, data, size);
  Quib::List<Quib::PeerConnection>* connections = PeerConnections();
  if (connections == nullptr) return;
  // Each peer gets its own copy of the packet, and a link that refuses it does not keep the others
  // from receiving theirs.
  for (uint32_t i = 0; i < connections->GetNumberOfElements(); ++i) {
    Quib::PeerConnection* connection = connections->GetElementAt(i);
    NetGameLinkRefT* link = connection != nullptr ? connection->GetNetGameLink() : nullptr;
    if (link == nullptr) continue;
    // 0: the link's window of unacknowledged packets is full; negative: the
    // peer is gone. The packet is lost either way, and the silence check
    // follows what that means for the match.
    const int32_t sent = NetGameLinkSend(link, &m_LinkPacket, NETGAMELINK_SEND_RELIABLE);
    if (sent <= 0) {
      Quib::GameUser* user = connection->GetGameUser();
      QV_TRACE("VORO", "NetworkMonitor::Send: the link to %s did not take the packet of kind %u (%d)",
               user != nullptr ? user->GetName() : "?", kind, sent);
    }
  }
}

void NetworkMonitor::ReadLinks(Quib::List<Quib::PeerConnection>* connections) {
  bool heard = false;
  // ReadLink stands before the "||" on purpose: the other way round, the first link with a packet
  // would short-circuit the rest and leave them unread in this frame.
  for (uint32_t i = 0; i < connections->GetNumberOfElements(); ++i) heard = ReadLink(connections->GetElementAt(i)) || heard;
  if (heard) m_LastPacketMs = GetAppMilliseconds();
}

// Drains one link and tells whether anything arrived. The loop tests the state on each pass
// because a packet's handling can change it; a client's departure does not end the reading, as the
// host still has other clients to hear.
bool NetworkMonitor::ReadLink(Quib::PeerConnection* connection) {
  NetGameLinkRefT* link = connection != nullptr ? connection->GetNetGameLink() : nullptr;
  if (link == nullptr) return false;
  bool heard = false;
  while (m_uState != CONNECTIONSTATE_PEER_DISC && m_uState != CONNECTIONSTATE_HOST_DISC &&
         NetGameLinkRecv(link, &m_LinkPacket, NETGAMELINK_RECV_TAKE) > 0) {
    // Set before the packet is examined: even one that is skipped below shows that the peer is
    // alive, and so ends the silence.
    heard = true;
    // The length test must precede the subtraction below, which is unsigned and would wrap for a
    // shorter packet. With a length of header plus 8, a claimed size of 8 passes and 9 is skipped.
    if (m_LinkPacket.uKind != kLinkPacketKind || m_LinkPacket.uLen < kLinkHeaderSize) continue;  // not one of ours
    uint32_t head[3];
    memcpy(head, m_LinkPacket.aBody, sizeof(head));
    // The size comes from the peer: never past what the record holds.
    if (head[2] > uint32_t(m_LinkPacket.uLen) - kLinkHeaderSize) continue;
    // The listener gets a pointer into m_LinkPacket, the buffer that Send and the next receive
    // also fill, so the data holds only until either of them runs.
    m_pListener->PacketReceived(head[1], m_LinkPacket.aBody + kLinkHeaderSize, head[2]);
  }
  return heard;
}

void NetworkMonitor::Update() {
  if (m_uEarlyDepartureCount > 0) {
    // The listener may stop this monitor on hearing them.
    HearEarlyDepartures();
    // A stopped monitor must not go on to read connections or judge silence in this frame.
    if (m_bStopped) return;
  }
  if (m_uState == CONNECTIONSTATE_PEER_DISC) ResetState();
  Quib::List<Quib::PeerConnection>* connections = PeerConnections();
  if (connections == nullptr || connections->GetNumberOfElements() == 0) {
    // With no connections left the listener is told on every update, without a change of state, so
    // it has to bear repeated calls.
    m_pListener->ConnectionStateChanged();
  } else if (m_bLinkMode) {
    ReadLinks(connections);
  } else {
    // The count is read again on each pass, because a message's handling may stop the monitor and
    // empty the array.
    for (uint32_t i = 0; i < m_uStreamCount; ++i)
      if (m_Streams[i] != nullptr) m_Streams[i]->Process();
  }
  CheckSilence();
}

// Answers 0 when the last packet's time is not before now; the unsigned difference would otherwise
// wrap to a huge silence.
uint64_t NetworkMonitor::GetSilenceMs() const {
  const uint64_t now = GetAppMilliseconds();
  return now > m_LastPacketMs ? now - m_LastPacketMs : 0;
}

// Grades the silence and tells the listener only when the state changes. Nothing is judged while
// monitoring is suspended or before a field is set.
void NetworkMonitor::CheckSilence() {
  if (!m_bMonitoring || m_pField == nullptr) return;
  const uint64_t silence = GetAppMilliseconds() - m_LastPacketMs;
  bool changed = false;
  // Before play only the long waiting limit counts: there is no yellow stage and no probe.
  if (m_pField->GetState() == Field::kWaiting) {
    if (silence >= kWaitingRedSilenceMs) {
      ChangeState(CONNECTIONSTATE_RED);
      m_bMonitoring = false;
      changed = true;
    }
  } else if (silence < kYellowSilenceMs) {
    if (m_uState != CONNECTIONSTATE_GREEN) {
      ChangeState(CONNECTIONSTATE_GREEN);
      m_bProbeRunning = false;
      changed = true;
    }
  } else if (silence < kRedSilenceMs) {
    if (m_uState != CONNECTIONSTATE_YELLOW) {
      ChangeState(CONNECTIONSTATE_YELLOW);
      changed = true;
      // The probe tests the connection while the peer is quiet. PeerDisconnected later uses its
      // result to choose the cause, so the old answer is cleared before a new probe starts; one
      // still pending is left to finish.
      if (m_pPendingProbe == nullptr) {
        m_bProbeAnswered = false;
        m_bProbeRunning = true;
        if (Quib::GameSessionPersistent* session = CurrentSession())
          m_pPendingProbe = session->StartLatencyCheck(kProbeTimeLimitMs, this);
      }
    }
  } else {
    ChangeState(CONNECTIONSTATE_RED);
    // Red switches the monitoring off, so it is reported once and not every frame.
    // ResumePeerMonitoring turns it on again.
    m_bMonitoring = false;
    changed = true;
  }
  if (changed) m_pListener->ConnectionStateChanged();
}

void NetworkMonitor::Stop() {
  if (m_bStopped) return;
  m_bStopped = true;
  // The connections forget the monitor whatever the state: a server lost
  // while a peer's connection stays would otherwise keep it past its end.
  if (Quib::List<Quib::PeerConnection>* connections = PeerConnections())
    for (uint32_t i = 0; i < connections->GetNumberOfElements(); ++i)
      if (Quib::PeerConnection* connection = connections->GetElementAt(i)) connection->RemoveObserver(this);
  // With the server lost, the streams are left to the destructor and the manager is not asked to
  // disconnect.
  if (m_uState == CONNECTIONSTATE_SERVER_DISC) return;
  for (uint32_t i = 0; i < m_uStreamCount; ++i) {
    if (m_Streams[i] == nullptr || !m_Streams[i]->HasStream(kStreamTag)) continue;
    m_Streams[i]->DestroyStream(kStreamTag);
    m_Streams[i]->RemoveObserver(this);
  }
  ClearStreams();
  if (Quib::PeerConnectionManagerConcrete* peers = Quib::GetPeerConnectionManagerConcrete()) peers->Disconnect(0);
}

void NetworkMonitor::ClearStreams() {
  for (uint32_t i = 0; i < m_uStreamCount; ++i) {
    if (m_Streams[i] != nullptr) m_Streams[i]->RemoveObserver(this);
    m_Streams[i] = nullptr;
  }
  m_uStreamCount = 0;
}

void NetworkMonitor::RemoveStream(Quib::PeerConnection* connection) {
  for (uint32_t i = 0; i < m_uStreamCount; ++i) {
    if (m_Streams[i] == nullptr || m_Streams[i]->GetPeerConnection() != connection) continue;
    m_Streams[i]->RemoveObserver(this);
    // Closes the gap so that the used entries stay contiguous. Removing the first of three moves
    // the second and third down, clears the last slot and leaves a count of 2.
    for (uint32_t j = i + 1; j < m_uStreamCount; ++j) m_Streams[j - 1] = m_Streams[j];
    m_Streams[--m_uStreamCount] = nullptr;
    return;
  }
}

void NetworkMonitor::ReleaseProbe() { m_pPendingProbe = nullptr; }

void NetworkMonitor::OnLatency(int32_t) {
  // m_bProbeRunning stays set after the answer, so "running and not answered" is false from here
  // on and a departure counts as the peer's leaving. Releasing the handle lets the next yellow
  // stage start a new probe.
  m_bProbeAnswered = true;
  ReleaseProbe();
}

void NetworkMonitor::OnLatencyFailed(int32_t) {
  m_bProbeAnswered = false;
  ReleaseProbe();
}

void NetworkMonitor::StreamMessageReceived(Quib::PeerConnectionStreamed*, int32_t, uint32_t tag, int32_t kind,
                                           const void* data, uint32_t size) {
  if (tag != kStreamTag) return;
  m_pListener->PacketReceived(uint32_t(kind), data, size);
  // Taken after the listener returns, so the time it spends on the message does not count as
  // silence.
  m_LastPacketMs = GetAppMilliseconds();
}

void NetworkMonitor::PeerDisconnected(Quib::PeerConnection* connection) {
  // What the peer sent before its link closed (its word of leaving) is
  // heard before its departure; the streams were read before this call.
  if (m_bLinkMode) ReadLink(connection);
  m_pLastDepartedPeer = connection;
  // A lost server, a departed host or a departed peer is final here: a later departure does not
  // overwrite the state or the cause, though the listener is still called.
  if (m_uState != CONNECTIONSTATE_PEER_DISC && m_uState != CONNECTIONSTATE_SERVER_DISC &&
      m_uState != CONNECTIONSTATE_HOST_DISC) {
    uint32_t next = CONNECTIONSTATE_PEER_DISC;
    if (IsHost()) {
      next = CONNECTIONSTATE_CLIENT_DISC;
    } else if (Quib::GameSessionPersistent* session = CurrentSession()) {
      Quib::GameUser* departed = connection != nullptr ? connection->GetGameUser() : nullptr;
      Quib::GameUser* host = session->GetHostUser();
      if (departed != nullptr && host != nullptr && Quib::Facade::IsSameUser(departed->GetName(), host->GetName()))
        next = CONNECTIONSTATE_HOST_DISC;
    }
    ChangeState(next);
    if (connection != nullptr) connection->RemoveObserver(this);
    RemoveStream(connection);
    SuspendPeerMonitoring();
    // A probe that was started and has had no answer points to a broken connection; with no probe,
    // or an answered one, the peer is taken to have left.
    m_uDisconnectCause = m_bProbeRunning && !m_bProbeAnswered ? kCauseConnectionLost : kCausePeerLeft;
  }
  m_pListener->ConnectionStateChanged();
}

void NetworkMonitor::QuibDisconnected(int32_t) {
  ChangeState(CONNECTIONSTATE_SERVER_DISC);
  m_uDisconnectCause = kCauseConnectionLost;
  // Keeps later silence checks from replacing the lost-server state with green, yellow or red.
  SuspendPeerMonitoring();
  m_pListener->ConnectionStateChanged();
}

void NetworkMonitor::StateChanged(int32_t oldState, int32_t newState) {
  // Only the crossing from suspended or above to below it counts as losing the server; moves
  // between two lower states are not reported again.
  if (oldState >= kSuspended && newState < kSuspended) {
    ChangeState(CONNECTIONSTATE_SERVER_DISC);
    m_uDisconnectCause = kCauseConnectionLost;
    m_pListener->ConnectionStateChanged();
  }
}

}  // namespace Voro
