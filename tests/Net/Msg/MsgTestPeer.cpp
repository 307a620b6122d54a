/*
 * Replaces the connections' socket layer with callbacks that record into the peer, so client
 * writes stay in memory. KeyReply needs the client's first write and must come before the other
 * two calls, since it keys both cipher states. Encipher and TakeReceived each advance their own
 * state, so bytes must pass through in stream order.
 */
#include "MsgTestPeer.h"

#include <cstring>
#include <string>

#include "MsgPeer.h"
#include "TestSupport/TestSupport.h"

namespace {
MsgTestPeer *g_peer = nullptr;
}  // namespace

MsgTestPeer::MsgTestPeer() {
    static const MsgSocketOps ops = {Send, Close, SetDelay};
    g_peer = this;
    m_previous = MsgSetSocketOps(&ops);
}

MsgTestPeer::~MsgTestPeer() {
    MsgSetSocketOps(m_previous);
    g_peer = nullptr;
}

void MsgTestPeer::Send(ExeSocket *s, const void *data, uint32_t size) {
    auto *peer = reinterpret_cast<MsgTestPeer *>(s);
    const auto *p = static_cast<const uint8_t *>(data);
    peer->writes.emplace_back(p, p + size);
}
void MsgTestPeer::Close(ExeSocket *s) { ++reinterpret_cast<MsgTestPeer *>(s)->closes; }
void MsgTestPeer::SetDelay(ExeSocket *s, uint32_t) { ++reinterpret_cast<MsgTestPeer *>(s)->delays; }

std::vector<uint8_t> MsgTestPeer::KeyReply() {
    EXPECT_FALSE(writes.empty());
    const std::vector<uint8_t> &rec = writes.at(0);
    uint8_t nonce[20], key[20];
    for (uint32_t n = 0; n < 20; ++n)
        nonce[n] = static_cast<uint8_t>(0xA5 + 7 * n);
    const std::vector<uint8_t> reply = MsgPeerKeyReply(rec.data(), uint32_t(rec.size()), nonce, key);
    EXPECT_FALSE(reply.empty()) << "malformed client key record";
    MsgCipherInit(&m_send, 20, key);
    // Copied before either direction has ciphered a byte, so both start from the same keyed state
    // and then advance apart.
    m_recv = m_send;
    return reply;
}

std::vector<uint8_t> MsgTestPeer::Encipher(const std::vector<uint8_t> &plain) {
    std::vector<uint8_t> out(plain.size());
    MsgCipherCrypt(&m_send, uint32_t(plain.size()), plain.data(), out.data());
    return out;
}

std::vector<uint8_t> MsgTestPeer::TakeReceived() {
    std::vector<uint8_t> out;
    // m_read outlives the call, so each write is deciphered once and a repeat call with no new
    // writes returns nothing.
    for (; m_read < writes.size(); ++m_read) {
        std::vector<uint8_t> plain(writes[m_read].size());
        MsgCipherCrypt(&m_recv, uint32_t(plain.size()), writes[m_read].data(), plain.data());
        out.insert(out.end(), plain.begin(), plain.end());
    }
    return out;
}
