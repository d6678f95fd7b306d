/*
 * One framed TCP connection of the client to the lobby server, on the
 * loopback interface only. Everything is non-blocking: Connect starts the
 * connection, Pump moves bytes both ways, NextFrame answers the frames that
 * have arrived. A frame the codec refuses closes the link. Internal to
 * pellnet; used on the game's thread only.
 */
#ifndef PELLNET_FRAME_LINK_H
#define PELLNET_FRAME_LINK_H

#include "pellnet/bytebuf.h"
#include "pellnet/frame.h"

namespace pellnet {

enum class LinkState { Closed, Connecting, Open };

class FrameLink {
public:
    FrameLink() = default;
    FrameLink(const FrameLink&) = delete;
    FrameLink& operator=(const FrameLink&) = delete;
    ~FrameLink();

    // pHost must name the loopback interface ("127.0.0.1" or "localhost");
    // any other address is refused, so nothing connects beyond this machine.
    bool Connect(const char* pHost, uint16_t uPort);
    bool Send(uint32_t uCommand, uint32_t uIdent, uint32_t uCode, const char* pBody);
    // Moves bytes; false once the link has closed (by the peer or an error).
    bool Pump();
    // The next complete frame, its body copied and terminated in pBody (which
    // stays valid until the next call); false when none is complete.
    bool NextFrame(PellFrameT* pFrame, const char** pBody);
    void Close();
    LinkState State() const { return m_eState; }
    // Whether the link was ever open since its last Connect: a link closed
    // after that reached its peer, one closed before never did.
    bool Reached() const { return m_bReached; }
    // Milliseconds of NetConnElapsed when bytes were last queued for sending.
    int32_t LastSend() const { return m_iLastSend; }

private:
    int m_iSocket = -1;
    LinkState m_eState = LinkState::Closed;
    bool m_bReached = false;
    ByteBuf m_In;
    ByteBuf m_Out;
    char* m_pBody = nullptr;  // terminated copy of the last frame's body
    int32_t m_iBodyCapacity = 0;
    int32_t m_iLastSend = 0;
};

}  // namespace pellnet

#endif
