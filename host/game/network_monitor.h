// The network monitor of a networked match: it carries the match's packets
// between this machine and the peers of the current persistent game session
// and turns silence, departed peers and a lost server into a connection
// state that the network field reacts to. Packets travel either on a "quib"
// stream of each peer connection (stream mode) or as raw packets on the
// connections' game links (link mode); the option "UseNetGameDistInGame"
// (default on) chooses the streams.
//
// Game's thread only: the network library is called inside Update and Send.
#pragma once

#include <cstdint>

#include "quib/core/activity/activity_manager.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/facade/latency_operation.h"
#include "quib/core/operation/operation.h"
#include "pellnet/netgamelink.h"
#include "quib/core/state/quib_state.h"
#include "quib/game/peer/game_session_persistent.h"
#include "quib/game/peer/peer_connection.h"
#include "quib/game/peer/peer_connection_streamed.h"

namespace Voro {

class Field;

// How the monitor reaches the network field.
class NetworkMonitorListener {
 public:
  virtual ~NetworkMonitorListener() = default;
  // Called whenever the monitor's state changed (and on every departure).
  virtual void ConnectionStateChanged() = 0;
  virtual void PacketReceived(uint32_t kind, const void* data, uint32_t size) = 0;
};

class NetworkMonitor : public Quib::DisconnectObserver,
                       public Quib::PeerConnectionObserver,
                       public Quib::LatencyObserver,
                       public Quib::PeerConnectionStreamedObserver,
                       public Quib::QuibStateChangeObserver {
 public:
  enum ConnectionState : uint32_t {
    CONNECTIONSTATE_GREEN = 0,
    CONNECTIONSTATE_YELLOW = 1,
    CONNECTIONSTATE_RED = 2,
    CONNECTIONSTATE_SERVER_DISC = 3,
    CONNECTIONSTATE_PEER_DISC = 4,
    CONNECTIONSTATE_HOST_DISC = 5,
    CONNECTIONSTATE_CLIENT_DISC = 6,
    CONNECTIONSTATE_INVALID = 7,
  };
  enum DisconnectCause : uint32_t { kCauseNone = 0, kCausePeerLeft = 1, kCauseConnectionLost = 2 };

  static constexpr uint32_t kStreamTag = 0x71756962;  // "quib"
  static constexpr int32_t kStreamBufferSize = 4096;
  static constexpr uint64_t kYellowSilenceMs = 500;
  static constexpr uint64_t kRedSilenceMs = 12000;
  static constexpr uint64_t kWaitingRedSilenceMs = 20000;
  static constexpr uint32_t kProbeTimeLimitMs = 5000;
  static constexpr uint32_t kMaxStreams = 16;
  // Link mode: the packet record's body holds 0, the kind, the size and the data.
  static constexpr uint32_t kLinkHeaderSize = 12;
  static constexpr uint8_t kLinkPacketKind = 1;

  static const char* GetStateName(uint32_t state);

  explicit NetworkMonitor(NetworkMonitorListener* listener);
  ~NetworkMonitor() override;
  NetworkMonitor(const NetworkMonitor&) = delete;
  NetworkMonitor& operator=(const NetworkMonitor&) = delete;

  // The field whose state chooses the time limits.
  void SetField(Field* field) { m_pField = field; }
  uint32_t GetState() const { return m_uState; }
  uint32_t GetDisconnectCause() const { return m_uDisconnectCause; }
  bool UsingRebroadcaster() const { return m_bUsingRebroadcaster; }
  bool IsMonitoring() const { return m_bMonitoring; }
  // Milliseconds since the last packet from a peer (or since monitoring
  // resumed).
  uint64_t GetSilenceMs() const;
  bool UsingLinks() const { return m_bLinkMode; }
  Quib::PeerConnection* GetLastDepartedPeer() const { return m_pLastDepartedPeer.Get(); }
  // The local user is the session's host user.
  bool IsHost();

  void ChangeState(uint32_t newState);
  // Back to the state before a client left, unless it changed since.
  void ResetState();
  void SuspendPeerMonitoring();
  void ResumePeerMonitoring();
  // To every peer; the caller has checked kind and size.
  void Send(uint32_t kind, const void* data, uint32_t size);
  void Update();
  void Stop();

  void QuibDisconnected(int32_t cause) override;
  void PeerDisconnected(Quib::PeerConnection* connection) override;
  void ChatMessageReceived(Quib::PeerConnection*, const char*) override {}
  void OnLatency(int32_t milliseconds) override;
  void OnLatencyFailed(int32_t code) override;
  void StreamMessageReceived(Quib::PeerConnectionStreamed* streamed, int32_t subChannel, uint32_t tag, int32_t kind,
                             const void* data, uint32_t size) override;
  void StateChanging(int32_t, int32_t) override {}
  void StateChanged(int32_t oldState, int32_t newState) override;

 private:
  static Quib::GameSessionPersistent* CurrentSession();
  static Quib::List<Quib::PeerConnection>* PeerConnections();
  void CheckSilence();
  void ReadLinks(Quib::List<Quib::PeerConnection>* connections);
  // Hands the listener what waits on one connection's link; true when anything came.
  bool ReadLink(Quib::PeerConnection* connection);
  void ReleaseProbe();
  // The match's stream over the connection, this monitor observing it.
  Quib::RefPtr<Quib::PeerConnectionStreamedConcrete> OpenStream(Quib::PeerConnection* connection);
  // Peers that went between the start of the match and this monitor: their
  // last messages (a word of leaving) and their departure are heard in the
  // first update, as if they had come a moment later.
  void TakeEarlyDepartures();
  void HearEarlyDepartures();
  void HearDeparture(Quib::PeerConnection* connection);
  void ForgetEarlyDepartures();
  void RemoveStream(Quib::PeerConnection* connection);
  void ClearStreams();

  NetworkMonitorListener* m_pListener;
  Field* m_pField = nullptr;
  uint32_t m_uState = CONNECTIONSTATE_GREEN;
  uint32_t m_uSavedState = CONNECTIONSTATE_INVALID;
  uint32_t m_uDisconnectCause = kCauseNone;
  bool m_bProbeAnswered = false;
  bool m_bProbeRunning = false;
  bool m_bMonitoring = true;
  uint64_t m_LastPacketMs;
  Quib::RefPtr<Quib::Operation> m_pPendingProbe;
  bool m_bUsingRebroadcaster = false;
  bool m_bStopped = false;
  bool m_bObservingSdk = false;
  bool m_bLinkMode = false;
  NetGamePacketT m_LinkPacket{};  // one record for sending and receiving in link mode
  // The streamed connections of the peers, in the SDK's persistent memory.
  Quib::RefPtr<Quib::PeerConnectionStreamedConcrete> m_Streams[kMaxStreams];
  uint32_t m_uStreamCount = 0;
  Quib::RefPtr<Quib::PeerConnection> m_pLastDepartedPeer;
  Quib::RefPtr<Quib::PeerConnection> m_EarlyDepartures[kMaxStreams];
  uint32_t m_uEarlyDepartureCount = 0;
};

}  // namespace Voro
