/*
 * Plays the server end of message connections for tests: a peer thread accepts or adopts a socket,
 * checks an optional preamble, agrees on a cipher key and then works through a list of scripted
 * steps. Incoming bytes are deciphered once into m_in, from which the decoder takes whole messages
 * as fixed-size records; outgoing records go through the encoder and the send cipher. The first
 * error is kept and stops the script, and Wait reports when the thread is through. MsgPeerClient
 * is the opposite end, driving connection code from socket callbacks under one lock.
 */
#include "MsgPeer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

#include "Net/Msg/MsgPriv.h"

namespace {
#include "../Msg/MsgVectors.inc"

MsgPeerBytes Hex(const char *hex) {
    MsgPeerBytes out;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t n = 0; hex[n] && hex[n + 1]; n += 2)
        out.push_back(static_cast<uint8_t>(nibble(hex[n]) << 4 | nibble(hex[n + 1])));
    return out;
}

uint32_t Load32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Writes the low byte first and drops higher ones without a check: 0x1234 in 2 bytes becomes 34
// 12. bytes may be at most 4, or the shift passes the width of value.
void Put(MsgPeerBytes *out, uint32_t value, uint32_t bytes) {
    for (uint32_t n = 0; n < bytes; ++n)
        out->push_back(static_cast<uint8_t>(value >> (8 * n)));
}

// The record bytes of the fixed-size types: U32, U32b, U64, U96.
constexpr uint32_t kWordBytes[4] = {4, 4, 8, 12};

}  // namespace

// Port 0 lets the system pick a free port, which getsockname then reads back for boundPort. On
// failure the result is -1 and boundPort stays 0; on success the caller owns the descriptor.
int MsgPeerListen(uint32_t ipNetworkOrder, uint16_t port, uint16_t *boundPort) {
    *boundPort = 0;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = ipNetworkOrder;
    sin.sin_port = htons(port);
    socklen_t len = sizeof sin;
    if (bind(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&sin), &len) != 0) {
        close(fd);
        return -1;
    }
    *boundPort = ntohs(sin.sin_port);
    return fd;
}

MsgPeerBytes MsgPeerTestParams() { return Hex(kMsgTestParamsHex); }
MsgPeerBytes MsgPeerTestPrivate() { return Hex(kMsgTestPrivateHex); }

// Computes the server's half of a Diffie-Hellman exchange. The client's record is a 0, its own
// total length and a public value of 1 to 64 bytes, hence sizes 3 to 66. That value raised to the
// private exponent modulo p is the shared secret, and its first 20 bytes XORed with the nonce
// become the key. The reply is {1, 22} and the nonce, 22 bytes in all. A malformed record yields
// an empty reply and leaves key untouched.
MsgPeerBytes MsgPeerKeyReply(const uint8_t *rec, uint32_t size, const uint8_t nonce[20], uint8_t key[20]) {
    if (size < 3 || size > 66 || rec[0] != 0 || rec[1] != size)
        return {};
    const MsgPeerBytes params = MsgPeerTestParams();
    const MsgPeerBytes priv = MsgPeerTestPrivate();
    BigNum p, x, y, shared;
    BigNumInitBytes(&p, 64, params.data() + 8);
    BigNumInitBytes(&x, size - 2, rec + 2);
    BigNumInitBytes(&y, 64, priv.data());
    BigNumInit(&shared);
    BigNumModExp(&shared, x, y, p);
    uint32_t bytes;
    const auto *s = static_cast<const uint8_t *>(BigNumGetBytes(shared, &bytes));
    uint8_t material[20] = {};
    memcpy(material, s, bytes < 20 ? bytes : 20);
    MsgPeerBytes reply = {1, 22};
    for (uint32_t n = 0; n < 20; ++n) {
        reply.push_back(nonce[n]);
        key[n] = nonce[n] ^ material[n];
    }
    BigNumFree(&p);
    BigNumFree(&x);
    BigNumFree(&y);
    BigNumFree(&shared);
    return reply;
}

uint32_t MsgPeerRecordSize(const MsgLayout *layout) {
    return MsgLayoutRecordSize(layout->desc, layout->count, kMsgFieldLimitLarge);
}

// Packs a record, in which arrays and strings take their maximum room, into wire bytes that carry
// just the used part. pos starts behind the 4-byte code word, and the wire code comes from the
// layout, not from the record. An empty result means that the record is too short or breaks a
// limit; a good one has at least the 2 code bytes, so the caller can tell them apart.
MsgPeerBytes MsgPeerEncode(const MsgLayout *layout, const MsgPeerBytes &record) {
    const uint8_t *r = record.data();
    size_t pos = 4;
    // Whether the record holds that many more bytes at pos.
    auto has = [&](size_t bytes) { return record.size() >= pos && record.size() - pos >= bytes; };
    MsgPeerBytes out;
    Put(&out, layout->desc[0], 2);
    uint32_t arrayBytes = 0, arrayRoom = 0, groupFirst = 0, groupLeft = 0;
    for (uint32_t n = 1; n < layout->count;) {
        const MsgFieldDesc d = layout->desc[n];
        const uint32_t type = MsgFieldTypeOf(d), shift = MsgFieldShiftOf(d), max = MsgFieldSizeOf(d);
        switch (type) {
        case kMsgFieldU32: case kMsgFieldU32b: case kMsgFieldU64: case kMsgFieldU96:
            if (!has(kWordBytes[type]))
                return {};
            out.insert(out.end(), r + pos, r + pos + kWordBytes[type]);
            pos += kWordBytes[type];
            break;
        case kMsgFieldInt: case kMsgFieldInt2:
            if (!has(4))
                return {};
            Put(&out, Load32(r + pos), max);
            pos += 4;
            break;
        case kMsgFieldBlob: case kMsgFieldBlob2:
            if (!has(max))
                return {};
            out.insert(out.end(), r + pos, r + pos + max);
            pos += max;
            break;
        // Sets the sizes for the array field that follows. With count 3, max 8 and shift 1 the
        // wire gets 6 bytes while the record moves on by 16, so later fields keep their offset
        // whatever the count.
        case kMsgFieldCount: {
            if (!has(4))
                return {};
            const uint32_t c = Load32(r + pos);
            if (c > max)
                return {};
            Put(&out, c, 2);
            pos += 4;
            arrayBytes = c << shift;
            arrayRoom = max << shift;
            break;
        }
        case kMsgFieldArray: case kMsgFieldArray2:
            if (!has(arrayRoom))
                return {};
            out.insert(out.end(), r + pos, r + pos + arrayBytes);
            pos += arrayRoom;
            break;
        // The length is found by looking for the zero unit, which has to lie within max. "Hero"
        // with max 20 becomes the count 4 and 8 bytes on the wire and takes 40 bytes in the
        // record; 20 units without a zero are refused.
        case kMsgFieldString: {
            if (!has(2 * max))
                return {};
            uint32_t units = 0;
            while (units < max && (r[pos + 2 * units] | r[pos + 2 * units + 1]))
                ++units;
            if (units >= max)
                return {};
            Put(&out, units, 2);
            out.insert(out.end(), r + pos, r + pos + 2 * units);
            pos += 2 * max;
            break;
        }
        // The fields after this one, up to the end of the layout, are the group and repeat g
        // times. With g 0 nothing is left to send, so the message is complete here.
        case kMsgFieldGroup: {
            if (!has(4))
                return {};
            const uint32_t g = Load32(r + pos);
            if (g > max)
                return {};
            Put(&out, g, 1);
            pos += 4;
            if (g == 0)
                return out;
            groupFirst = n + 1;
            groupLeft = g;
            break;
        }
        default:
            return {};
        }
        // Jumps back at the end of the layout while passes remain. With g 3, groupLeft runs 3, 2,
        // 1, so the group's fields are walked three times.
        if (++n == layout->count && groupLeft > 1) {
            --groupLeft;
            n = groupFirst;
        }
    }
    return out;
}

// Takes one message from the front of data. The result is 1 with used and record set, 0 when the
// bytes end too early, or -1 with why set when more input can't help. On 0 nothing is kept, so the
// caller has to leave data in place and call again with more behind it; the parse then starts over
// from the code.
int MsgPeerDecode(const std::function<const MsgLayout *(uint32_t)> &lookup, const uint8_t *data, size_t size,
                  size_t *used, MsgPeerBytes *record, std::string *why) {
    size_t in = 0;
    auto take = [&](size_t bytes) -> const uint8_t * {
        if (size - in < bytes)
            return nullptr;
        in += bytes;
        return data + in - bytes;
    };
    auto uint = [](const uint8_t *p, uint32_t bytes) {
        uint32_t v = 0;
        for (uint32_t n = 0; n < bytes; ++n)
            v |= uint32_t(p[n]) << (8 * n);
        return v;
    };
    const uint8_t *p = take(2);
    if (!p)
        return 0;
    const uint32_t word = uint(p, 2);
    // The top bit is masked for the look-up alone. The word goes whole into the record, so readers
    // of the record have to mask it themselves.
    const MsgLayout *layout = lookup(word & 0x7FFF);
    if (!layout) {
        *why = "unknown code " + std::to_string(word);
        return -1;
    }
    MsgPeerBytes rec(MsgPeerRecordSize(layout), 0);
    memcpy(rec.data(), &word, 4);
    size_t pos = 4;
    uint32_t arrayBytes = 0, arrayRoom = 0, groupFirst = 0, groupLeft = 0;
    for (uint32_t n = 1; n < layout->count;) {
        const MsgFieldDesc d = layout->desc[n];
        const uint32_t type = MsgFieldTypeOf(d), shift = MsgFieldShiftOf(d), max = MsgFieldSizeOf(d);
        uint32_t bytes = 0, room = 0;
        switch (type) {
        case kMsgFieldU32: case kMsgFieldU32b: case kMsgFieldU64: case kMsgFieldU96:
            bytes = room = kWordBytes[type];
            break;
        case kMsgFieldInt: case kMsgFieldInt2:
            if (!(p = take(max)))
                return 0;
            memcpy(&rec[pos], p, max);  // zero-extended: the record starts zeroed
            pos += 4;
            break;
        case kMsgFieldBlob: case kMsgFieldBlob2:
            bytes = room = max;
            break;
        case kMsgFieldCount: {
            if (!(p = take(2)))
                return 0;
            const uint32_t c = uint(p, 2);
            if (c > max) {
                *why = "array count " + std::to_string(c) + " above " + std::to_string(max);
                return -1;
            }
            memcpy(&rec[pos], &c, 4);
            pos += 4;
            arrayBytes = c << shift;
            arrayRoom = max << shift;
            break;
        }
        case kMsgFieldArray: case kMsgFieldArray2:
            bytes = arrayBytes;
            room = arrayRoom;
            break;
        case kMsgFieldString: {
            if (!(p = take(2)))
                return 0;
            const uint32_t units = uint(p, 2);
            // A length equal to max is refused too, since the zero unit after the text needs the
            // last place.
            if (units >= max) {
                *why = "string of " + std::to_string(units) + " units, maximum " + std::to_string(max);
                return -1;
            }
            bytes = 2 * units;
            room = 2 * max;
            break;
        }
        case kMsgFieldGroup: {
            if (!(p = take(1)))
                return 0;
            const uint32_t g = p[0];
            if (g > max) {
                *why = "repeat count " + std::to_string(g) + " above " + std::to_string(max);
                return -1;
            }
            memcpy(&rec[pos], &g, 4);
            pos += 4;
            // Without repeats the walk ends here; the test of n against the count further down
            // keeps n from being advanced past the end.
            if (g == 0)
                n = layout->count;
            groupFirst = n + 1;
            groupLeft = g;
            break;
        }
        default:
            *why = "bad layout";
            return -1;
        }
        // The copy shared by the fields that set room. The test is on room, not on bytes, so that
        // an empty string or array still moves pos over its reserved space; Int, Count and Group
        // have moved pos themselves and leave room 0.
        if (room) {
            if (!(p = take(bytes)))
                return 0;
            memcpy(&rec[pos], p, bytes);
            pos += room;
        }
        if (n < layout->count && ++n == layout->count && groupLeft > 1) {
            --groupLeft;
            n = groupFirst;
        }
    }
    *used = in;
    *record = std::move(rec);
    return 1;
}

MsgPeerStep MsgPeerExpect(uint32_t code, MsgPeerBytes record) {
    return {MsgPeerStep::kExpect, code, std::move(record), 0};
}
MsgPeerStep MsgPeerSend(MsgPeerBytes record) { return {MsgPeerStep::kSend, 0, std::move(record), 0}; }
MsgPeerStep MsgPeerSendBytes(MsgPeerBytes plain) { return {MsgPeerStep::kSendBytes, 0, std::move(plain), 0}; }
MsgPeerStep MsgPeerExpectEnd() { return {MsgPeerStep::kExpectEnd, 0, {}, 0}; }
MsgPeerStep MsgPeerPause(uint32_t ms) { return {MsgPeerStep::kPause, 0, {}, ms}; }
MsgPeerStep MsgPeerPace(uint32_t ms) { return {MsgPeerStep::kPace, 0, {}, ms}; }
MsgPeerStep MsgPeerPaceListening(uint32_t ms,
                                 std::function<std::vector<MsgPeerBytes>(const MsgPeerBytes &record)> respond) {
    return {MsgPeerStep::kPace, 0, {}, ms, 0, std::move(respond)};
}
MsgPeerStep MsgPeerEcho() { return {MsgPeerStep::kEcho, 0, {}, 0}; }
MsgPeerStep MsgPeerClose() { return {MsgPeerStep::kClose, 0, {}, 0}; }
MsgPeerStep MsgPeerDrain() { return {MsgPeerStep::kDrain, 0, {}, 0}; }
MsgPeerStep MsgPeerAwait(uint32_t code, MsgPeerBytes record) { return {MsgPeerStep::kAwait, code, std::move(record), 0}; }
MsgPeerStep MsgPeerRespond(std::function<std::vector<MsgPeerBytes>(const MsgPeerBytes &record)> respond) {
    return {MsgPeerStep::kRespond, 0, {}, 0, 0, std::move(respond)};
}
// make runs when the step is reached, not when the script is built, so its records can depend on
// what happened in between. It is handed an empty record.
MsgPeerStep MsgPeerSendMade(std::function<std::vector<MsgPeerBytes>(const MsgPeerBytes &record)> make) {
    return {MsgPeerStep::kSendMade, 0, {}, 0, 0, std::move(make)};
}
MsgPeerStep MsgPeerFlood(MsgPeerBytes plain, uint32_t count) {
    return {MsgPeerStep::kFlood, 0, std::move(plain), 0, count};
}

// Writes a record as its code, a colon and the other words between commas, with semicolons between
// records: 56, 1, 5 followed by a lone 9 gives "56:1,5;9".
std::string MsgPeerRecordLog::Text() {
    std::lock_guard<std::mutex> l(lock);
    std::string out;
    for (const std::vector<uint32_t> &r : records) {
        if (!out.empty())
            out += ";";
        for (size_t i = 0; i < r.size(); ++i)
            out += (i == 0 ? "" : i == 1 ? ":" : ",") + std::to_string(r[i]);
    }
    return out;
}

void MsgPeerRecordLog::Add(const MsgPeerBytes &record) {
    std::vector<uint32_t> words(record.size() / 4);
    memcpy(words.data(), record.data(), words.size() * 4);
    if (!words.empty())
        words[0] &= 0x7FFF;
    std::lock_guard<std::mutex> l(lock);
    records.push_back(std::move(words));
}

// ---------------------------------------------------------------------------
// The server.
// ---------------------------------------------------------------------------
MsgPeer::MsgPeer(uint32_t protocol, MsgPeerFault fault, uint32_t faultValue)
    : m_protocol(protocol), m_fault(fault), m_faultValue(faultValue) {
    m_channel = protocol == kMsgPeerNoProtocol ? nullptr : MsgChannelAcquire(protocol, 0, nullptr);
    // Listening begins here rather than in Run, so the port is known and a client can already
    // connect and wait in the backlog before the thread starts.
    m_listen = MsgPeerListen(htonl(INADDR_LOOPBACK), 0, &m_port);
}

MsgPeer::MsgPeer(int connectedFd, uint32_t protocol, MsgPeerBytes preamble, MsgPeerFault fault, uint32_t faultValue)
    : m_protocol(protocol), m_fault(fault), m_faultValue(faultValue), m_conn(connectedFd), m_adopted(true),
      m_preamble(std::move(preamble)) {
    m_channel = protocol == kMsgPeerNoProtocol ? nullptr : MsgChannelAcquire(protocol, 0, nullptr);
}

// The thread uses the sockets and the channel, so it is told to stop and joined before they go.
// Its polling waits look at m_stop about every 20 ms.
MsgPeer::~MsgPeer() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_conn >= 0)
        close(m_conn);
    if (m_listen >= 0)
        close(m_listen);
    if (m_channel)
        MsgChannelRelease(m_channel);
}

ExeNetAddr MsgPeer::Address() const {
    ExeNetAddr a{};
    a.family = kExeAddrFamilyInet;
    a.ip = htonl(INADDR_LOOPBACK);
    ExeAddrSetPort(m_port, &a);
    return a;
}

// To be called once per peer: assigning to a std::thread that is still joinable terminates the
// program.
void MsgPeer::Run(std::vector<MsgPeerStep> script) {
    m_thread = std::thread([this, s = std::move(script)]() mutable { Main(std::move(s)); });
}

// True means that the thread is through, whether the script succeeded or failed; false means that
// waitMs ran out first.
bool MsgPeer::Wait(uint32_t waitMs) {
    std::unique_lock<std::mutex> l(m_lock);
    return m_doneChanged.wait_for(l, std::chrono::milliseconds(waitMs), [&] { return m_done; });
}

bool MsgPeer::Fail(std::string why) {
    if (m_error.empty())
        m_error = std::move(why);
    return false;
}

// Runs on the peer's thread. The chain of conditions follows the order on the wire: connection,
// preamble, key exchange, then messages. A step that fails or finds the client gone (m_ended)
// leaves the loop before it is counted in m_stepsDone.
void MsgPeer::Main(std::vector<MsgPeerStep> script) {
    if (!m_channel && m_protocol != kMsgPeerNoProtocol)
        Fail("protocol not registered");
    else if ((m_adopted || Accept()) && ReadPreamble() && KeyExchange()) {
        for (const MsgPeerStep &step : script) {
            if (!Step(step) || m_ended)
                break;
            ++m_stepsDone;
        }
    }
    // Reached on failure as well, so that Wait does not sit out its time. Setting m_done under the
    // lock also makes the thread's earlier writes visible to a waiter that sees it.
    std::lock_guard<std::mutex> l(m_lock);
    m_done = true;
    m_doneChanged.notify_all();
}

bool MsgPeer::Accept() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stepTimeoutMs);
    while (!m_stop && std::chrono::steady_clock::now() < until) {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 20) == 1) {
            m_conn = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (m_conn < 0)
                return Fail("accept failed");
            const int one = 1;
            setsockopt(m_conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return true;
        }
    }
    return Fail("no client connected");
}

// Reads as many bytes as the main preamble has, so an entry of otherPreambles with another length
// can't match. With an empty preamble nothing is read.
bool MsgPeer::ReadPreamble() {
    if (m_preamble.empty())
        return true;
    MsgPeerBytes got(m_preamble.size());
    if (!ReadExactRaw(got.data(), got.size()))
        return false;
    if (got == m_preamble || std::find(otherPreambles.begin(), otherPreambles.end(), got) != otherPreambles.end())
        return true;
    // The first differing 32-bit word, which names the field that differs.
    size_t at = 0;
    while (at < got.size() && got[at] == m_preamble[at])
        ++at;
    // Rounds down to the start of the word: a difference at byte 14 is reported at 12. The min
    // below keeps a partial last word within the buffers.
    at &= ~size_t(3);
    uint32_t was = 0, wanted = 0;
    memcpy(&was, got.data() + at, std::min<size_t>(4, got.size() - at));
    memcpy(&wanted, m_preamble.data() + at, std::min<size_t>(4, m_preamble.size() - at));
    return Fail("the preamble differs at byte " + std::to_string(at) + " (" + std::to_string(was) + ", not " +
                std::to_string(wanted) + ")");
}

// Reads bytes undeciphered, for the stages before a key exists. The time limit starts anew for
// each piece received, so it bounds a silence and not the whole read.
bool MsgPeer::ReadExactRaw(uint8_t *out, size_t bytes) {
    size_t got = 0;
    while (got < bytes) {
        bool eof = false;
        pollfd p{m_conn, POLLIN, 0};
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stepTimeoutMs);
        while (!m_stop && poll(&p, 1, 20) != 1) {
            if (std::chrono::steady_clock::now() >= until)
                return Fail("timed out reading the key record");
        }
        if (m_stop)
            return Fail("stopped");
        const ssize_t n = recv(m_conn, out + got, bytes - got, 0);
        eof = n == 0;
        if (n <= 0)
            return Fail(eof ? "the client closed during the key exchange" : "read failed");
        got += size_t(n);
    }
    return true;
}

// send may take just a part of the data, hence the loop. With kSplitBytes each byte goes out alone
// with a millisecond's pause, which makes the client put messages together from fragments.
bool MsgPeer::WriteAll(const uint8_t *data, size_t size) {
    const size_t piece = m_fault == MsgPeerFault::kSplitBytes ? 1 : size;
    for (size_t at = 0; at < size;) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a signal that
        // would end the program by default.
        const ssize_t n = send(m_conn, data + at, std::min(piece, size - at), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A reset or a broken pipe is the client gone, which a server of
            // many clients tells apart from its own socket failing.
            return Fail(errno == EPIPE || errno == ECONNRESET ? "the client closed while the server wrote"
                                                              : "write failed");
        }
        at += size_t(n);
        if (piece == 1)
            usleep(1000);
    }
    return true;
}

// The cipher state moves on with the data, so whatever follows the key reply has to pass through
// here once and in sending order, or the client deciphers the rest wrongly.
bool MsgPeer::WriteEnciphered(const MsgPeerBytes &plain) {
    MsgPeerBytes out(plain.size());
    MsgCipherCrypt(&m_send, uint32_t(plain.size()), plain.data(), out.data());
    return WriteAll(out.data(), out.size());
}

bool MsgPeer::KeyExchange() {
    uint8_t head[2];
    if (!ReadExactRaw(head, 2))
        return false;
    m_clientKeyRecord.assign(head, head + 2);
    if (head[0] != 0 || head[1] < 3 || head[1] > 66)
        return Fail("malformed client key record");
    m_clientKeyRecord.resize(head[1]);
    if (!ReadExactRaw(m_clientKeyRecord.data() + 2, head[1] - 2u))
        return false;

    std::mt19937 rng(m_port);
    uint8_t nonce[20];
    for (uint8_t &b : nonce)
        b = static_cast<uint8_t>(rng());
    MsgPeerBytes reply =
        MsgPeerKeyReply(m_clientKeyRecord.data(), uint32_t(m_clientKeyRecord.size()), nonce, m_key);
    switch (m_fault) {
    // Keeps the connection open and says nothing until the peer is stopped, which leaves the
    // client waiting for its key reply.
    case MsgPeerFault::kSilence:
        while (!m_stop)
            usleep(10000);
        return false;
    case MsgPeerFault::kErrorRecord: {
        MsgPeerBytes error = {2, 6};
        Put(&error, m_faultValue, 4);
        WriteAll(error.data(), error.size());
        return false;
    }
    case MsgPeerFault::kBadKeyLength: {
        // One byte short of the right 22 by default. The reply is cut, or padded with 0x33, and
        // its length byte changed along with it.
        const uint32_t length = m_faultValue ? m_faultValue : 21;
        reply.resize(length < 2 ? 2 : length, 0x33);
        reply[1] = static_cast<uint8_t>(length);
        WriteAll(reply.data(), reply.size());
        return false;
    }
    default:
        break;
    }
    MsgCipherInit(&m_send, 20, m_key);
    m_recv = m_send;  // both directions start from one state, as the client does
    // The reply itself goes out unenciphered, as the client needs its nonce to work out the key.
    if (!WriteAll(reply.data(), reply.size()))
        return false;
    if (m_fault == MsgPeerFault::kGarbageAfterKey) {
        MsgPeerBytes garbage(m_faultValue ? m_faultValue : 64);
        for (uint8_t &b : garbage)
            b = static_cast<uint8_t>(rng());
        garbage[0] = 0xFF;  // a code word no protocol of the tests has
        garbage[1] = 0x7F;
        return WriteEnciphered(garbage);
    }
    return true;
}

// Waits for bytes, deciphers them and appends them to m_in. False has two meanings: with eof set
// the client closed or the read failed; without it the time ran out or the peer is stopping.
// m_plainIn gets a copy that decoding does not consume.
bool MsgPeer::ReadMore(uint32_t waitMs, bool *eof) {
    *eof = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    pollfd p{m_conn, POLLIN, 0};
    while (!m_stop && poll(&p, 1, 20) != 1) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
    }
    if (m_stop)
        return false;
    uint8_t raw[65536];
    const ssize_t n = recv(m_conn, raw, sizeof raw, 0);
    if (n <= 0) {
        *eof = true;
        return false;
    }
    const size_t old = m_in.size();
    m_in.resize(old + size_t(n));
    MsgCipherCrypt(&m_recv, uint32_t(n), raw, m_in.data() + old);
    m_plainIn.insert(m_plainIn.end(), m_in.begin() + ptrdiff_t(old), m_in.end());
    return true;
}

int MsgPeer::DecodeReady(MsgPeerBytes *record) {
    if (!m_channel) {
        Fail("a message step without a protocol");
        return -1;
    }
    const auto lookup = [this](uint32_t code) -> const MsgLayout * {
        // The client's send layouts are the peer's receive layouts.
        uint32_t count = 0;
        const MsgLayout *layouts = MsgChannelLayouts(m_channel, 1, &count);
        // Codes beyond the table and slots without fields count as unknown, which makes the
        // decoder refuse the message.
        return code < count && layouts[code].count ? &layouts[code] : nullptr;
    };
    size_t used = 0;
    std::string why;
    const int r = MsgPeerDecode(lookup, m_in.data(), m_in.size(), &used, record, &why);
    if (r < 0) {
        Fail("bad client message: " + why);
        return -1;
    }
    if (r > 0)
        m_in.erase(m_in.begin(), m_in.begin() + ptrdiff_t(used));
    return r > 0 ? 1 : 0;
}

// Tries the buffer before the socket, since one read may have brought several messages and waiting
// for more could then time out. On false the caller tells a bad message, a close and a timeout
// apart by m_error and eof.
bool MsgPeer::DecodeNext(MsgPeerBytes *record, bool *eof) {
    *eof = false;
    for (;;) {
        const int r = DecodeReady(record);
        if (r != 0)
            return r > 0;
        if (!ReadMore(stepTimeoutMs, eof))
            return false;
    }
}

// Keeps a client's record and sends the step's answers to it.
bool MsgPeer::Answer(const MsgPeerStep &step, MsgPeerBytes record) {
    // respond has to see the record before it is moved into m_records.
    const std::vector<MsgPeerBytes> replies = step.respond(record);
    m_records.push_back(std::move(record));
    for (const MsgPeerBytes &reply : replies)
        if (!Step(MsgPeerSend(reply)))
            return false;
    return true;
}

// Whether a record of the step's code starts with the step's bytes; keeps it.
bool MsgPeer::Matches(const MsgPeerStep &step, MsgPeerBytes record) {
    // The step's bytes are a prefix: an empty one accepts whatever record has the code, while a
    // code word and one integer compare the first 8 bytes and ignore the rest. A mismatch is shown
    // with up to 64 bytes of the record in hex.
    if (record.size() < step.bytes.size() || !std::equal(step.bytes.begin(), step.bytes.end(), record.begin())) {
        std::string hex;
        for (size_t i = 0; i < record.size() && i < 64; ++i) {
            static const char kDigits[] = "0123456789abcdef";
            hex += kDigits[record[i] >> 4];
            hex += kDigits[record[i] & 15];
        }
        return Fail("record of code " + std::to_string(step.code) + " differs: " + hex);
    }
    m_records.push_back(std::move(record));
    return true;
}

// Carries out one step. False stops the script as a failure; true with m_ended set stops it as
// well, but without an error.
bool MsgPeer::Step(const MsgPeerStep &step) {
    switch (step.kind) {
    case MsgPeerStep::kExpect: {
        MsgPeerBytes record;
        bool eof = false;
        if (!DecodeNext(&record, &eof))
            return Fail(!m_error.empty() ? m_error
                                         : (eof ? "the client closed before code " : "timed out waiting for code ") +
                                               std::to_string(step.code));
        const uint32_t code = Load32(record.data()) & 0x7FFF;
        if (code != step.code)
            return Fail("expected code " + std::to_string(step.code) + ", got " + std::to_string(code));
        return Matches(step, std::move(record));
    }
    case MsgPeerStep::kSend: {
        if (!m_channel)
            return Fail("a message step without a protocol");
        uint32_t count = 0;
        const MsgLayout *layouts = MsgChannelLayouts(m_channel, 0, &count);
        // The code is used as an index and is not masked here, so a record to send has to come
        // without the 0x8000 bit. A record shorter than 4 bytes gets ~0u, which is past the end of
        // the table.
        const uint32_t code = step.bytes.size() >= 4 ? Load32(step.bytes.data()) : ~0u;
        if (code >= count || !layouts[code].count)
            return Fail("no receive layout for the code to send (" + std::to_string(code & 0x7FFF) + ")");
        const MsgPeerBytes wire = MsgPeerEncode(&layouts[code], step.bytes);
        if (wire.empty())
            return Fail("record does not fit its layout");
        return WriteEnciphered(wire);
    }
    case MsgPeerStep::kSendBytes:
        return WriteEnciphered(step.bytes);
    case MsgPeerStep::kClose:
        // Ends both directions but keeps the descriptor, which the destructor still closes.
        shutdown(m_conn, SHUT_RDWR);
        return true;
    case MsgPeerStep::kFlood: {
        // In runs of about 64 KiB, enciphered as they go out.
        const size_t per = step.bytes.empty() ? 1 : std::max<size_t>(1, 65536 / step.bytes.size());
        MsgPeerBytes run;
        for (size_t i = 0; i < per; ++i)
            run.insert(run.end(), step.bytes.begin(), step.bytes.end());
        // For a message of 100 bytes a run holds 655, so a count of 1000 goes out as 655 and then
        // 345. m_stop is looked at between runs, which lets a long flood be cut short.
        for (uint32_t left = step.count; left && !m_stop;) {
            const uint32_t n = left < per ? left : static_cast<uint32_t>(per);
            if (!WriteEnciphered(MsgPeerBytes(run.begin(), run.begin() + ptrdiff_t(n * step.bytes.size()))))
                return false;
            left -= n;
        }
        return true;
    }
    // Succeeds when the client closes between messages. Unlike kAwait and kRespond it leaves
    // m_ended alone, so steps after it still run.
    case MsgPeerStep::kDrain: {
        for (;;) {
            MsgPeerBytes record;
            bool eof = false;
            if (!DecodeNext(&record, &eof))
                return eof && m_error.empty() && m_in.empty() ? true : Fail(m_error.empty() ? "drain ended early" : m_error);
            m_records.push_back(std::move(record));
        }
    }
    case MsgPeerStep::kRespond: {
        for (;;) {
            MsgPeerBytes record;
            bool eof = false;
            if (!DecodeNext(&record, &eof)) {
                if (eof && m_error.empty() && m_in.empty()) {
                    m_ended = true;
                    return true;
                }
                return Fail(!m_error.empty() ? m_error
                                             : (eof ? "the client closed in the middle of a message"
                                                    : "timed out waiting for the client"));
            }
            if (!Answer(step, std::move(record)))
                return false;
        }
    }
    // Messages of other codes are kept in m_records and passed over. A close between messages ends
    // the script without an error, while bytes left in m_in show that a message was cut off, which
    // is a failure.
    case MsgPeerStep::kAwait: {
        for (;;) {
            MsgPeerBytes record;
            bool eof = false;
            if (!DecodeNext(&record, &eof)) {
                if (eof && m_error.empty() && m_in.empty()) {
                    m_ended = true;
                    return true;
                }
                return Fail(!m_error.empty() ? m_error
                                             : (eof ? "the client closed in the middle of a message"
                                                    : "timed out waiting for code " + std::to_string(step.code)));
            }
            const uint32_t code = Load32(record.data()) & 0x7FFF;
            if (code == step.code)
                return Matches(step, std::move(record));
            m_records.push_back(std::move(record));
        }
    }
    // Bytes that arrive before the close are collected but not decoded, so an extra message at the
    // end shows up as a remainder in m_in.
    case MsgPeerStep::kExpectEnd: {
        bool eof = false;
        while (!eof) {
            if (!ReadMore(stepTimeoutMs, &eof) && !eof)
                return Fail("the client did not close");
        }
        if (!m_in.empty())
            return Fail(std::to_string(m_in.size()) + " bytes after the last message");
        return true;
    }
    case MsgPeerStep::kSendMade:
        for (const MsgPeerBytes &record : step.respond({}))
            if (!Step(MsgPeerSend(record)))
                return false;
        return true;
    case MsgPeerStep::kPause:
        usleep(step.ms * 1000);
        return true;
    case MsgPeerStep::kPace: {
        const auto now = std::chrono::steady_clock::now();
        // The due time counts from the last one, not from now, so time spent in other steps does
        // not add up. With steps of 50 ms, one begun at 0 is due at 50; if the second begins at
        // 53, it is due at 100 and waits 47.
        m_paceDue = (m_paced ? m_paceDue : now) + std::chrono::milliseconds(step.ms);
        m_paced = true;
        if (!step.respond) {
            if (m_paceDue > now)
                std::this_thread::sleep_until(m_paceDue);
            return true;
        }
        // Answers what is buffered before looking at the clock, then reads for the time that is
        // left. Less than a whole millisecond counts as 0 and ends the step. If the client closes
        // meanwhile, the script ends too.
        for (;;) {
            MsgPeerBytes record;
            const int r = DecodeReady(&record);
            if (r < 0)
                return false;
            if (r > 0) {
                if (!Answer(step, std::move(record)))
                    return false;
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_paceDue -
                                                                                   std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return true;
            bool eof = false;
            if (!ReadMore(uint32_t(left.count()), &eof) && eof) {
                m_ended = true;
                return true;
            }
        }
    }
    // Works on the deciphered bytes as they come, so it needs no protocol. They are enciphered
    // again with the send state, and m_in is cleared so that they are not echoed twice. The step
    // ends when the client closes or the peer stops.
    case MsgPeerStep::kEcho: {
        bool eof = false;
        while (!m_stop && !eof) {
            if (ReadMore(100, &eof)) {
                m_echoed += m_in.size();
                if (!WriteEnciphered(m_in))
                    return false;
                m_in.clear();
            }
        }
        return true;
    }
    }
    return Fail("unknown step");
}

// ---------------------------------------------------------------------------
// The client harness.
// ---------------------------------------------------------------------------
MsgPeerClient::MsgPeerClient(uint32_t protocol) : m_protocol(protocol) {}

MsgPeerClient::~MsgPeerClient() {
    DestroyConn();
    Close();
}

// Passes this as the argument that SocketProc finds in the connect event. m_connectDone is set on
// failure too, so a refused connection returns without waiting out the time, and m_conn tells the
// two apart.
bool MsgPeerClient::Connect(const ExeNetAddr &address, uint32_t waitMs) {
    uint32_t id = 0;
    ExeSocketConnect(&id, &address, SocketProc, reinterpret_cast<uintptr_t>(this), nullptr, 0, 0, 0);
    return WaitFor([&] { return m_connectDone; }, waitMs) && m_conn != nullptr;
}

// pred is called with m_lock held, so it may read the shared fields but must not call a method
// that takes the lock.
bool MsgPeerClient::WaitFor(const std::function<bool()> &pred, uint32_t waitMs) {
    std::unique_lock<std::mutex> l(m_lock);
    return m_changed.wait_for(l, std::chrono::milliseconds(waitMs), pred);
}

// The lock keeps a socket callback from using the connection while it goes; data that comes later
// finds m_conn null and is consumed unread.
void MsgPeerClient::DestroyConn() {
    std::lock_guard<std::mutex> l(m_lock);
    MsgConnDestroy(m_conn, 0, 0);
    m_conn = nullptr;
}

void MsgPeerClient::Close() {
    ExeSocket *socket;
    {
        // Taking the pointer and clearing it makes a second Close do nothing. The lock is given up
        // before the wait, because WaitFor takes it again and SocketProc needs it to report the
        // close.
        std::lock_guard<std::mutex> l(m_lock);
        socket = m_socket;
        m_socket = nullptr;
    }
    if (!socket)
        return;
    ExeSocketShutdown(socket, 1);
    WaitFor([&] { return closed; }, 10000);
    ExeSocketClose(socket);
}

uint32_t MsgPeerClient::SocketProc(ExeSocket *socket, uint32_t event, void *info, uintptr_t *dataWord) {
    // The connect events bring the harness as their argument; storing it in the data word lets the
    // socket's later events find it.
    if (event == kExeSockConnected || event == kExeSockConnectFailed)
        *dataWord = static_cast<ExeSocketConnectInfo *>(info)->argument;
    auto *self = reinterpret_cast<MsgPeerClient *>(*dataWord);
    std::lock_guard<std::mutex> l(self->m_lock);
    uint32_t keep = 1;
    switch (event) {
    case kExeSockConnected: {
        self->m_socket = socket;
        uint32_t size;
        const void *params = MsgKeyExchangeParams(&size);
        self->m_conn = MsgConnCreate(socket, self->m_protocol, KeyCallback, size, params, 0, nullptr);
        self->m_connectDone = true;
        break;
    }
    case kExeSockConnectFailed:
        self->m_connectDone = true;
        break;
    case kExeSockData: {
        auto *di = static_cast<ExeSocketDataInfo *>(info);
        di->consumed = di->bytes;
        if (self->m_conn) {
            ++self->deliveries;
            self->deliveredBytes += di->bytes;
            if (!MsgConnReceive(self->m_conn, static_cast<const uint8_t *>(di->data), di->bytes, self))
                ++self->refused;
        }
        break;
    }
    case kExeSockClosed:
        self->closed = true;
        break;
    default:
        break;
    }
    self->m_changed.notify_all();
    return keep;
}

int MsgPeerClient::KeyCallback(void *arg, uint32_t code) {
    auto *self = static_cast<MsgPeerClient *>(arg);
    self->keyCodes.push_back(code);
    // Keeps the receive cipher as it stands when code 0 is reported, before later data moves it
    // on.
    if (code == 0)
        self->keyedState = self->m_conn->recvCipher;
    return 1;
}

int MsgPeerClient::Keep(const void *record, void *arg) {
    auto *self = static_cast<MsgPeerClient *>(arg);
    const auto *r = static_cast<const uint8_t *>(record);
    uint32_t count = 0;
    const MsgLayout *layouts = MsgChannelLayouts(self->m_conn->channel, 0, &count);
    const uint32_t code = Load32(r);
    // Copies the record at the size its layout gives, from the same table the peer encodes with in
    // kSend. A code outside the table keeps just its 4-byte code word.
    self->records.emplace_back(r, r + (code < count ? MsgPeerRecordSize(&layouts[code]) : 4));
    return 1;
}
