/*
 * A bare TCP client of the lobby server for tests that write what the
 * library never sends: raw bytes, frames of any command and body, requests
 * of a session that plays by no rule. Loopback only; every read is bounded
 * by a deadline and answers false instead of hanging.
 */
#ifndef PELLNET_TESTING_RAW_SOCKET_H
#define PELLNET_TESTING_RAW_SOCKET_H

#include <cstdint>
#include <string>
#include <vector>

#include "pellnet/frame.h"

namespace pellnet::testing {

// One frame as read: its header fields and its body.
struct RawFrame {
    uint32_t command = 0;
    uint32_t ident = 0;
    uint32_t code = 0;
    std::string body;
};

// The frame's bytes ("abcd" commands as four characters).
std::vector<uint8_t> EncodeFrame(uint32_t command, uint32_t ident, const std::string& body);
uint32_t FourCC(const char* command);

class RawSocket {
public:
    // A receive buffer size (bytes), when given, is set before connecting;
    // so is the loopback address it connects from ("127.0.0.7"), when given.
    explicit RawSocket(uint16_t port, int receiveBuffer = 0, const char* fromAddress = nullptr);
    // The same, from another loopback address, as a client behind another
    // address would connect.
    RawSocket(uint16_t port, const std::string& fromAddress) : RawSocket(port, 0, fromAddress.c_str()) {}
    ~RawSocket();
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    bool connected = false;

    // False when the bytes could not all be sent.
    bool Write(const std::vector<uint8_t>& bytes);
    // Sends what the socket takes now, without waiting: the bytes taken
    // from the front of `bytes` (erased there); false once the connection is gone.
    bool WriteNow(std::vector<uint8_t>* bytes);
    // True when the server closes the connection within the deadline
    // (whatever it sent before is read and dropped).
    bool ClosedByPeer(int deadlineMs = 5000);
    // Reads one whole frame.
    bool ReadFrame(RawFrame* frame, int deadlineMs = 5000);
    // Reads at most `most` bytes of what has come, without waiting (a
    // client that reads slowly), and keeps the pushes among the whole
    // frames for Pushed; the bytes read, or -1 once the connection is gone.
    int64_t Trickle(size_t most);
    // Sends a request and reads frames until its answer (pushes before it
    // are kept for Pushed); the answer's code, or -1 when none came in time.
    int32_t Request(const char* command, const std::string& body, std::string* answer = nullptr,
                    int deadlineMs = 5000);
    // 'conn' and 'auth': true when the session signed in.
    bool SignIn(const std::string& name, const std::string& password);
    // The pushes of this type read so far, oldest first (taken out).
    std::vector<std::string> Pushed(const char* type);

private:
    std::vector<uint8_t> m_in;
    std::vector<RawFrame> m_pushes;
    uint32_t m_nextIdent = 1;
    int m_fd = -1;
};

}  // namespace pellnet::testing

#endif
