// Streams over a peer connection's distribution handle. The stream list
// holds the network library's stream handles; each handle's user pointer
// leads back here, so no stream may outlive this object (a stream the full
// list refused is destroyed at once).
#include "quib/game/peer/peer_connection_streamed.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/facade/facade.h"
#include "quib/game/peer/peer_connection_manager.h"

namespace Quib {

namespace {

// Sends and receives named messages for one peer connection, with streams created on that
// connection's distribution handle. Incoming messages reach the observers by two paths: the
// library calls OnReceive, or DeliverEarlyMessages takes what the PeerConnectionConcrete kept from
// before. Process and DeliverWhatArrived both run the early path first, so kept messages come
// ahead of fresh ones. Observer code runs inside these calls and may destroy streams or release
// this object, so the delivery code holds references and copies what it needs beforehand.
constexpr uint32_t kRebroadcasterStatus = uint32_t(MakeFourCharId('g', 's', 'm', 'd'));

}  // namespace

// The shifts are 24, 16, 8 and 0, so 0x41420043 gives "AB?C". A zero byte also becomes "?", which
// keeps the text at four characters for the %s in the log lines. The caller provides all five
// bytes.
void FormatStreamCode(uint32_t code, char text[5]) {
    for (int i = 0; i < 4; ++i) {
        const uint32_t c = (code >> (24 - 8 * i)) & 0xFF;
        text[i] = c >= 32 && c <= 122 ? char(c) : '?';
    }
    text[4] = '\0';
}

// The reference from new goes to AutoRelease, so a caller that keeps the object must take its own,
// for example in a RefPtr.
PeerConnectionStreamedConcrete* PeerConnectionStreamedConcrete::Create(PeerConnection* connection,
                                                                       bool registerForFrames, MemoryStrategy* memory) {
    return AutoRelease(new (__FILE__, __LINE__, 0, memory)
                           PeerConnectionStreamedConcrete(connection, registerForFrames, memory));
}

// Makes up to two registrations, with the connection and with the facade's frame, and sets a flag
// for each one made. The destructor undoes only what the flags record, so a null connection or an
// absent facade needs no other handling.
PeerConnectionStreamedConcrete::PeerConnectionStreamedConcrete(PeerConnection* connection, bool registerForFrames,
                                                               MemoryStrategy* memory)
    : PeerConnectionStreamed(memory),
      m_pConnection(connection),
      m_Streams(sizeof(NetGameDistStreamT*), STREAM_CAPACITY, memory) {
    if (m_pConnection != nullptr) {
        m_pConnection->AddObserver(this);
        m_bObserving = true;
    }
    if (PeerConnectionConcrete* concrete = Concrete()) m_uNumber = concrete->NumberNextStreamed();
    if (registerForFrames) {
        if (Facade* facade = Facade::GetInstance()) {
            facade->GetProcessObservers().AddObserver(this);
            m_bRegistered = true;
        }
    }
    m_DebugClient.Print(2, "PeerConnectionStreamedConcrete::PeerConnectionStreamedConcrete this:%p",
                        static_cast<void*>(this));
}

// The streams go while m_pConnection is still set, because DestroyOneStream gets the distribution
// handle through it. Clearing the pointer any earlier would make each of those calls fail its
// check and leave the stream in place.
PeerConnectionStreamedConcrete::~PeerConnectionStreamedConcrete() {
    m_DebugClient.Print(2, "PeerConnectionStreamedConcrete::~PeerConnectionStreamedConcrete this:%p",
                        static_cast<void*>(this));
    if (m_bRegistered) {
        if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().RemoveObserver(this);
    }
    if (m_pConnection != nullptr && m_bObserving) m_pConnection->RemoveObserver(this);
    DestroyAllStreams();
    m_pConnection = nullptr;
}

// The list's elements are the stream pointers themselves, so GetElementAt yields the address of a
// slot and one more dereference gives the stream. The index must be below the element count; it is
// not tested here.
NetGameDistStreamT* PeerConnectionStreamedConcrete::StreamAt(uint32_t index) const {
    return *static_cast<NetGameDistStreamT**>(m_Streams.GetElementAt(index));
}

// Yields 0 unless the status query answers exactly 1; then it is the player limit less one, so 3
// for a session of 4. An existing session manager decides alone: without a current session the
// result is 0, and the persistent session is not asked.
int32_t PeerConnectionStreamedConcrete::GetSubChannel() {
    PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete();
    ConnApiRefT* connApi = peers != nullptr ? peers->GetConnApi() : nullptr;
    if (connApi == nullptr || ConnApiStatus(connApi, kRebroadcasterStatus, nullptr, 0) != 1) return 0;
    if (GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete()) {
        GameSession* session = sessions->GetCurrentGameSession();
        return session != nullptr ? session->GetMaxPlayers() - 1 : 0;
    }
    GameSessionPersistentConcrete* match = peers->GetPersistentSession();
    return match != nullptr ? match->GetMaxPlayers() - 1 : 0;
}

void PeerConnectionStreamedConcrete::CreateStream(uint32_t identifier, int32_t size, int32_t extra) {
    char code[5];
    FormatStreamCode(identifier, code);
    NetGameDistRefT* dist = m_pConnection != nullptr ? m_pConnection->GetNetGameDist() : nullptr;
    NetGameDistStreamT* stream =
        dist != nullptr ? NetGameDistCreateStream(dist, GetSubChannel(), identifier, size, size, extra) : nullptr;
    m_DebugClient.Print(2, "PeerConnectionStreamedConcrete::StreamCreate this:%p uIdent:%s pStream:%p",
                        static_cast<void*>(this), code, static_cast<void*>(stream));
    if (!QUIB_CHECK(stream != NULL, "Unable to create stream")) return;
    if (m_Streams.GetNumberOfElements() >= m_Streams.GetCapacity()) {
        m_Streams.AddElement(&stream);  // reports the full list
        // Nobody could reach it again, and its receive hook would lead here.
        NetGameDistDestroyStream(dist, stream);
        return;
    }
    // Set only once the list is known to have room. OnReceive finds this object through pUserData,
    // and the list is what DestroyAllStreams walks to remove the stream before the object is gone.
    stream->Recv = &OnReceive;
    stream->pUserData = this;
    m_Streams.AddElement(&stream);
    m_DebugClient.Print(2, "PeerConnectionStreamedConcrete::CreateStream this:%p uIdent:%s pStream:%u",
                        static_cast<void*>(this), code, m_Streams.GetNumberOfElements());
}

// Callers take the stream out of the list first, so when the distribution handle is already gone
// this reports the failure and no stale entry stays behind.
void PeerConnectionStreamedConcrete::DestroyOneStream(NetGameDistStreamT* stream) {
    m_DebugClient.Print(2, "PeerConnectionStreamedConcrete::StreamDestroy this:%p pStream:%p", static_cast<void*>(this),
                        static_cast<void*>(stream));
    NetGameDistRefT* dist = m_pConnection != nullptr ? m_pConnection->GetNetGameDist() : nullptr;
    if (!QUIB_CHECK(dist != NULL, "NetGameDist already destroyed before calling StreamDestroy")) return;
    NetGameDistDestroyStream(dist, stream);
}

void PeerConnectionStreamedConcrete::DestroyStream(uint32_t identifier) {
    char code[5];
    FormatStreamCode(identifier, code);
    for (uint32_t i = 0; i < m_Streams.GetNumberOfElements(); ++i) {
        NetGameDistStreamT* stream = StreamAt(i);
        if (stream->uIdent != identifier) continue;
        // The pointer was copied out above because the slot is gone after this. Leaving the loop
        // right after the removal also means the shifted indexes do not matter.
        m_Streams.RemoveElementAt(i);
        DestroyOneStream(stream);
        break;
    }
    m_DebugClient.Print(2, "PeerConnectionStreamedConcrete::DestroyStream this:%p uIdent:%s pStream:%u",
                        static_cast<void*>(this), code, m_Streams.GetNumberOfElements());
}

// Removing the entry before destroying the stream makes the count fall on every pass, so the loop
// ends even if DestroyOneStream returns early.
void PeerConnectionStreamedConcrete::DestroyAllStreams() {
    while (m_Streams.GetNumberOfElements() > 0) {
        NetGameDistStreamT* stream = StreamAt(0);
        m_Streams.RemoveElementAt(0);
        DestroyOneStream(stream);
    }
}

// Returns the first match or null. The pointer holds only until that stream is destroyed, so look
// it up again after observers have run.
NetGameDistStreamT* PeerConnectionStreamedConcrete::GetStream(uint32_t identifier) {
    NetGameDistStreamT* found = nullptr;
    for (uint32_t i = 0; i < m_Streams.GetNumberOfElements() && found == nullptr; ++i)
        if (StreamAt(i)->uIdent == identifier) found = StreamAt(i);
    char code[5];
    FormatStreamCode(identifier, code);
    m_DebugClient.Print(2, "PeerConnectionStreamedConcrete::GetStream this:%p uIdent:%s pStream:%p",
                        static_cast<void*>(this), code, static_cast<void*>(found));
    return found;
}

// An identifier without a stream fails the check and sends nothing. The kind is made unsigned only
// for the log text; Send gets it unchanged.
void PeerConnectionStreamedConcrete::SendStreamMessage(uint32_t identifier, int32_t kind, const void* data,
                                                       uint32_t size) {
    NetGameDistStreamT* stream = GetStream(identifier);
    char code[5];
    char kindCode[5];
    FormatStreamCode(identifier, code);
    FormatStreamCode(uint32_t(kind), kindCode);
    m_DebugClient.Print(2, "PeerConnectionStreamedConcrete::SendStreamMessage this:%p uIdent:%s iKind:%s pStream:%p uSize:%u",
                        static_cast<void*>(this), code, kindCode, static_cast<void*>(stream), size);
    if (!QUIB_CHECK(stream != NULL, "Unable to find stream %s", code)) return;
    stream->Send(stream, 0, kind, data, size);
}

// Static, because the library stores a plain function pointer; the object comes back through
// pUserData. Observers get the library's data pointer as it is, so they must copy whatever they
// need after the call.
void PeerConnectionStreamedConcrete::OnReceive(NetGameDistStreamT* stream, int32_t subChannel, int32_t kind,
                                               const void* data, uint32_t length) {
    auto* self = stream != nullptr ? static_cast<PeerConnectionStreamedConcrete*>(stream->pUserData) : nullptr;
    if (self == nullptr) return;
    char kindCode[5];
    FormatStreamCode(uint32_t(kind), kindCode);
    self->m_DebugClient.Print(2, "PeerConnectionStreamedConcrete::HandleMesgRecv this:%p iSubChannel:%d iKind:%s nLength:%u",
                              static_cast<void*>(self), subChannel, kindCode, length);
    // An observer may drop the last reference to us.
    RefPtr<PeerConnectionStreamedConcrete> keep = self;
    // Read before the observers run: one of them may destroy this stream, and the next observer
    // still needs the identifier.
    const uint32_t identifier = stream->uIdent;
    self->m_Observers.Notify([&](PeerConnectionStreamedObserver* o) {
        o->StreamMessageReceived(self, subChannel, identifier, kind, data, length);
    });
}

// Null for a missing connection and for any other kind of PeerConnection. Numbering, keeping and
// early delivery are then skipped, and m_uNumber stays 0.
PeerConnectionConcrete* PeerConnectionStreamedConcrete::Concrete() const {
    return dynamic_cast<PeerConnectionConcrete*>(m_pConnection.Get());
}

// The message is stored with this object's number, and DeliverEarlyMessages asks with the number
// of the object that wants it. That lets the connection tell earlier streamed connections from
// later ones.
void PeerConnectionStreamedConcrete::KeepForALaterStream(uint32_t identifier, int32_t subChannel, int32_t kind,
                                                         const void* data, uint32_t size) {
    if (PeerConnectionConcrete* concrete = Concrete())
        concrete->KeepEarlyMessage(m_uNumber, identifier, subChannel, kind, data, size);
}

void PeerConnectionStreamedConcrete::DeliverEarlyMessages() {
    PeerConnectionConcrete* concrete = Concrete();
    if (concrete == nullptr || !concrete->HasEarlyMessages()) return;
    // An observer may drop the last reference to us, or destroy streams.
    RefPtr<PeerConnectionStreamedConcrete> keep = this;
    // Keeps the object behind the raw pointer `concrete` alive while observers run.
    RefPtr<PeerConnection> connection = m_pConnection;
    // A copy of the identifiers, since observers may add or remove streams and shift the list's
    // indexes during the loop. A stream added meanwhile gets its early messages on the next call.
    uint32_t identifiers[STREAM_CAPACITY];
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_Streams.GetNumberOfElements() && count < STREAM_CAPACITY; ++i)
        identifiers[count++] = StreamAt(i)->uIdent;
    // One buffer serves all messages and the next one overwrites it, so observers must not keep
    // the pointer.
    uint8_t data[PeerConnectionConcrete::EARLY_MESSAGE_BYTES];
    for (uint32_t i = 0; i < count; ++i) {
        int32_t subChannel = 0;
        int32_t kind = 0;
        uint32_t size = 0;
        // HasStream is asked again before each message and must come first: if an observer has
        // destroyed the stream, the next message stays with the connection and is not taken out
        // and lost.
        while (HasStream(identifiers[i]) &&
               concrete->TakeEarlyMessage(m_uNumber, identifiers[i], &subChannel, &kind, data, &size)) {
            m_Observers.Notify([&](PeerConnectionStreamedObserver* o) {
                o->StreamMessageReceived(this, subChannel, identifiers[i], kind, data, size);
            });
        }
    }
}

// Early messages are handed out whatever the state of the link. The distribution handle is updated
// only when the status query returns 0 and the link is open.
void PeerConnectionStreamedConcrete::Process() {
    m_DebugClient.Print(2, "PeerConnectionStreamedConcrete::Process this:%p", static_cast<void*>(this));
    if (m_pConnection == nullptr) return;
    DeliverEarlyMessages();
    NetGameLinkRefT* link = m_pConnection->GetNetGameLink();
    NetGameLinkStatT status{};
    if (link == nullptr || NetGameLinkStatus(link, &status) != 0 || status.bIsOpen == 0) return;
    if (NetGameDistRefT* dist = m_pConnection->GetNetGameDist()) NetGameDistUpdate(dist);
}

// Differs from Process only in skipping the link test. PeerDisconnected has destroyed the older
// streams, so after a disconnect this serves streams created since.
void PeerConnectionStreamedConcrete::DeliverWhatArrived() {
    if (m_pConnection == nullptr) return;
    DeliverEarlyMessages();
    if (NetGameDistRefT* dist = m_pConnection->GetNetGameDist()) NetGameDistUpdate(dist);
}

// Clearing m_bObserving stops the destructor from removing the observer a second time.
// m_pConnection stays set: DestroyOneStream needs it here, and a later CreateStream can still use
// it. The frame registration also stays until destruction.
void PeerConnectionStreamedConcrete::PeerDisconnected(PeerConnection* connection) {
    m_DebugClient.Print(2, "PeerConnectionStreamedConcrete::PeerDisconnected");
    if (connection != nullptr && m_bObserving) connection->RemoveObserver(this);
    m_bObserving = false;
    DestroyAllStreams();
}

}  // namespace Quib
