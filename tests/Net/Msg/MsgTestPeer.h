// An in-memory server end for message connections: it plays the server half
// of the key exchange with the test key (TEST KEY: keys nothing real),
// ciphers both directions and records every write the client makes. Tests
// install it as the connections' socket layer.
#pragma once

#include <cstdint>
#include <vector>

#include "Net/Msg/MsgApi.h"

class MsgTestPeer {
public:
    MsgTestPeer();
    ~MsgTestPeer();

    // The fake socket the client connection writes to.
    ExeSocket *Socket() { return reinterpret_cast<ExeSocket *>(this); }

    // The server's key record for the client's first write: {1, 22, nonce}.
    std::vector<uint8_t> KeyReply();
    // Server to client: plain message bytes enciphered with the send stream.
    std::vector<uint8_t> Encipher(const std::vector<uint8_t> &plain);
    // Client writes after the key record, deciphered in order.
    std::vector<uint8_t> TakeReceived();

    std::vector<std::vector<uint8_t>> writes;  // every client write, raw
    uint32_t closes = 0;
    uint32_t delays = 0;

private:
    static void Send(ExeSocket *s, const void *data, uint32_t size);
    static void Close(ExeSocket *s);
    static void SetDelay(ExeSocket *s, uint32_t delay);
    MsgCipher m_send{};
    MsgCipher m_recv{};
    uint32_t m_read = 1;  // writes[0] is the key record
    const MsgSocketOps *m_previous;
};
