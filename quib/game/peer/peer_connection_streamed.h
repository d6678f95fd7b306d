// PeerConnectionStreamed: named message streams laid over one peer
// connection. The streams live on the connection's distribution handle; a
// connection registered for frames drives that handle once per frame, and
// every message that arrives is handed to the streamed connection's
// observers. A disconnect of the peer destroys every stream.
#pragma once

#include <cstdint>

#include "pellnet/netgamedist.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list_array.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/observer/observable.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/game/peer/peer_connection.h"

namespace Quib {

class PeerConnectionStreamed;

class PeerConnectionStreamedObserver {
  public:
    virtual void StreamMessageReceived(PeerConnectionStreamed* streamed, int32_t subChannel, uint32_t identifier,
                                       int32_t kind, const void* data, uint32_t length) = 0;
    virtual ~PeerConnectionStreamedObserver() = default;
};

class PeerConnectionStreamed : public Base {
  public:
    static constexpr uint32_t OBSERVER_CAPACITY = 4;
    explicit PeerConnectionStreamed(MemoryStrategy* memory) : m_Observers(OBSERVER_CAPACITY, memory) {}

    virtual void CreateStream(uint32_t identifier, int32_t size, int32_t extra) = 0;
    virtual void DestroyStream(uint32_t identifier) = 0;
    virtual bool HasStream(uint32_t identifier) = 0;
    virtual void SendStreamMessage(uint32_t identifier, int32_t kind, const void* data, uint32_t size) = 0;
    virtual PeerConnection* GetPeerConnection() = 0;
    virtual void Process() = 0;
    // A message this connection's stream took that its observer cannot
    // read: kept for a stream of the same identifier made later over the
    // same peer connection, which reads it before what comes after it.
    virtual void KeepForALaterStream(uint32_t, int32_t, int32_t, const void*, uint32_t) {}

    void AddObserver(PeerConnectionStreamedObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveObserver(PeerConnectionStreamedObserver* observer) { m_Observers.RemoveObserver(observer); }

  protected:
    ObserverList<PeerConnectionStreamedObserver> m_Observers;
};

class PeerConnectionStreamedConcrete final : public PeerConnectionStreamed,
                                             public ProcessObserver,
                                             public PeerConnectionObserver {
  public:
    static constexpr uint32_t STREAM_CAPACITY = 2;

    // A new streamed connection from `memory`, handed to the collector; with
    // `registerForFrames` it drives itself from the facade's frame.
    static PeerConnectionStreamedConcrete* Create(PeerConnection* connection, bool registerForFrames,
                                                  MemoryStrategy* memory);

    PeerConnectionStreamedConcrete(PeerConnection* connection, bool registerForFrames, MemoryStrategy* memory);
    ~PeerConnectionStreamedConcrete() override;

    void CreateStream(uint32_t identifier, int32_t size, int32_t extra) override;
    void DestroyStream(uint32_t identifier) override;
    bool HasStream(uint32_t identifier) override { return GetStream(identifier) != nullptr; }
    void SendStreamMessage(uint32_t identifier, int32_t kind, const void* data, uint32_t size) override;
    PeerConnection* GetPeerConnection() override { return m_pConnection; }
    void Process() override;
    void KeepForALaterStream(uint32_t identifier, int32_t subChannel, int32_t kind, const void* data,
                             uint32_t size) override;

    // What the link brought before it closed, handed out even though the
    // peer is gone (Process hands out nothing then): a departed peer's last
    // messages for a stream made after it went.
    void DeliverWhatArrived();

    void ProcessComplete() override { Process(); }
    void PeerDisconnected(PeerConnection* connection) override;
    void ChatMessageReceived(PeerConnection*, const char*) override {}

    uint32_t GetStreamCount() const { return m_Streams.GetNumberOfElements(); }

  private:
    static void OnReceive(NetGameDistStreamT* stream, int32_t subChannel, int32_t kind, const void* data,
                          uint32_t length);
    NetGameDistStreamT* GetStream(uint32_t identifier);
    NetGameDistStreamT* StreamAt(uint32_t index) const;
    void DestroyOneStream(NetGameDistStreamT* stream);
    void DestroyAllStreams();
    int32_t GetSubChannel();
    // What streamed connections made before this one kept for its streams.
    void DeliverEarlyMessages();
    PeerConnectionConcrete* Concrete() const;

    DebugClient m_DebugClient{"PeerConnectionModule"};
    RefPtr<PeerConnection> m_pConnection;
    ListArray m_Streams;
    bool m_bRegistered = false;
    bool m_bObserving = false;  // our PeerConnectionObserver part is registered
    uint32_t m_uNumber = 0;     // PeerConnectionConcrete::NumberNextStreamed
};

// Four characters of a code, top byte first, "?" for a byte outside 32..122.
void FormatStreamCode(uint32_t code, char text[5]);

}  // namespace Quib
