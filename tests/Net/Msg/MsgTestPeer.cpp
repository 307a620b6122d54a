#include "MsgTestPeer.h"

#include <cstring>
#include <string>

#include "TestSupport/TestSupport.h"

namespace {
#include "MsgVectors.inc"

std::vector<uint8_t> Hex(const char *hex) {
    std::vector<uint8_t> out;
    for (size_t n = 0; hex[n] && hex[n + 1]; n += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + n, 2), nullptr, 16)));
    return out;
}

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
    // The client's record {0, 2 + n, g^x mod p}; shared = X^y mod p.
    EXPECT_FALSE(writes.empty());
    const std::vector<uint8_t> &rec = writes.at(0);
    EXPECT_EQ(rec.at(0), 0);
    EXPECT_EQ(rec.at(1), rec.size());
    const std::vector<uint8_t> params = Hex(kMsgTestParamsHex);
    const std::vector<uint8_t> priv = Hex(kMsgTestPrivateHex);
    BigNum p, x, y, shared;
    BigNumInitBytes(&p, 64, params.data() + 8);
    BigNumInitBytes(&x, uint32_t(rec.size() - 2), rec.data() + 2);
    BigNumInitBytes(&y, 64, priv.data());
    BigNumInit(&shared);
    BigNumModExp(&shared, x, y, p);
    uint32_t bytes;
    const auto *s = static_cast<const uint8_t *>(BigNumGetBytes(shared, &bytes));
    uint8_t material[20] = {};
    memcpy(material, s, bytes < 20 ? bytes : 20);
    std::vector<uint8_t> reply = {1, 22};
    uint8_t key[20];
    for (uint32_t n = 0; n < 20; ++n) {
        const uint8_t nonce = static_cast<uint8_t>(0xA5 + 7 * n);
        reply.push_back(nonce);
        key[n] = nonce ^ material[n];
    }
    MsgCipherInit(&m_send, 20, key);
    m_recv = m_send;
    BigNumFree(&p);
    BigNumFree(&x);
    BigNumFree(&y);
    BigNumFree(&shared);
    return reply;
}

std::vector<uint8_t> MsgTestPeer::Encipher(const std::vector<uint8_t> &plain) {
    std::vector<uint8_t> out(plain.size());
    MsgCipherCrypt(&m_send, uint32_t(plain.size()), plain.data(), out.data());
    return out;
}

std::vector<uint8_t> MsgTestPeer::TakeReceived() {
    std::vector<uint8_t> out;
    for (; m_read < writes.size(); ++m_read) {
        std::vector<uint8_t> plain(writes[m_read].size());
        MsgCipherCrypt(&m_recv, uint32_t(plain.size()), writes[m_read].data(), plain.data());
        out.insert(out.end(), plain.begin(), plain.end());
    }
    return out;
}
