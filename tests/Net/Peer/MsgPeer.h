// The loopback test server of message connections and the client harness
// that drives the program's real MsgConn over the executive's sockets.
//
// MsgPeer listens on 127.0.0.1 (an ephemeral port), accepts one connection on
// its own thread with plain POSIX sockets, plays the server half of the key
// exchange with the test private key (TEST KEY: it keys nothing real),
// ciphers both directions and speaks the client's protocol through the
// mirrored channel: it sends by the client's receive layouts and reads by the
// client's send layouts. A script of expect/send steps drives it; faults can
// be injected at the key exchange and after it.
//
// Records on both sides have the program's receive-record form: a u32 code
// word, then the fields in place (strings and arrays at their full room, a
// repeat group at its maximum number of entries). The code word of a record
// the peer read keeps bit 15 as the client sent it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Net/Msg/MsgApi.h"

using MsgPeerBytes = std::vector<uint8_t>;

// The server's key record for a client key record {0, 2 + n, g^x mod p}:
// shared = X^private mod p with the test key; the cipher key is the nonce
// XOR the first 20 bytes of shared. Fills key and returns the reply
// {1, 22, nonce}; empty when the client record is malformed.
MsgPeerBytes MsgPeerKeyReply(const uint8_t *clientRecord, uint32_t size, const uint8_t nonce[20],
                             uint8_t key[20]);

// A listening TCP socket on ip (network order) and port (0: an ephemeral
// one), address reuse on; -1 on failure. *boundPort gets the port.
int MsgPeerListen(uint32_t ipNetworkOrder, uint16_t port, uint16_t *boundPort);

// The test block and its private half (test vectors of tests/Net/Msg).
MsgPeerBytes MsgPeerTestParams();
MsgPeerBytes MsgPeerTestPrivate();

// The record size of a layout (registration already checked its limits).
uint32_t MsgPeerRecordSize(const MsgLayout *layout);

// Encodes a record by a layout (no bit 15 on the code word): the fields in
// place, a group's entries one after another. Empty when the record is too
// short for what it holds or a count, string or group is over its maximum.
MsgPeerBytes MsgPeerEncode(const MsgLayout *layout, const MsgPeerBytes &record);

// Decodes one message from the front of plain bytes by the layouts that
// lookup returns for a code (bit 15 cleared). 1 = a whole message (used and
// record set), 0 = more bytes needed, -1 = malformed (why set).
int MsgPeerDecode(const std::function<const MsgLayout *(uint32_t)> &lookup, const uint8_t *data, size_t size,
                  size_t *used, MsgPeerBytes *record, std::string *why);

enum class MsgPeerFault : uint32_t {
    kNone,
    kSplitBytes,       // every byte the peer writes goes out on its own, 1 ms apart
    kBadKeyLength,     // the key record's length byte is faultValue (default 21) and it is that long
    kErrorRecord,      // {2, 6, u32 faultValue} instead of the key record
    kSilence,          // reads the client's key record, then answers nothing
    kGarbageAfterKey,  // faultValue (default 64) enciphered random bytes right after the key record
};

struct MsgPeerStep {
    enum Kind : uint32_t {
        kExpect,     // the next client message has this code; bytes: its record's expected start (may be empty)
        kSend,       // bytes: a record, encoded by the client's receive layout
        kSendBytes,  // bytes: plain bytes, enciphered
        kExpectEnd,  // the client closes with no byte after the last message
        kPause,      // ms
        kEcho,       // sends every deciphered byte back enciphered until the client closes
        kClose,      // the peer closes the connection
        kDrain,      // reads and keeps every client message until the client closes
        kFlood,      // bytes: plain bytes, enciphered and sent count times over (for benchmarks)
        kAwait,      // keeps client messages until one has this code (bytes as kExpect); a client that closes first ends the
                     // script there without a failure (a server that serves idle and busy clients alike)
        kPace,       // ms: waits until ms after the last pace step's due time (the first: after now), so a run of
                     // them keeps a real-time schedule however long the steps between them took; with respond
                     // (MsgPeerPaceListening), every client message that arrives meanwhile is kept and answered as
                     // kRespond does, and the client's close ends the script there without a failure
        kRespond,    // until the client closes: every client message is kept and answered with the records respond
                     // gives for it (none: no answer), a server that answers whatever a user does next
        kSendMade,   // the records respond gives for an empty record when the step is reached (none: nothing sent), a
                     // server whose script follows what its controller asks meanwhile
    };
    Kind kind;
    uint32_t code = 0;
    MsgPeerBytes bytes;
    uint32_t ms = 0;
    uint32_t count = 0;
    std::function<std::vector<MsgPeerBytes>(const MsgPeerBytes &record)> respond = {};
};
MsgPeerStep MsgPeerExpect(uint32_t code, MsgPeerBytes record = {});
MsgPeerStep MsgPeerSend(MsgPeerBytes record);
MsgPeerStep MsgPeerSendBytes(MsgPeerBytes plain);
MsgPeerStep MsgPeerExpectEnd();
MsgPeerStep MsgPeerPause(uint32_t ms);
MsgPeerStep MsgPeerEcho();
MsgPeerStep MsgPeerClose();
MsgPeerStep MsgPeerDrain();
MsgPeerStep MsgPeerFlood(MsgPeerBytes plain, uint32_t count);
MsgPeerStep MsgPeerAwait(uint32_t code, MsgPeerBytes record = {});
MsgPeerStep MsgPeerPace(uint32_t ms);
MsgPeerStep MsgPeerPaceListening(uint32_t ms,
                                 std::function<std::vector<MsgPeerBytes>(const MsgPeerBytes &record)> respond);
MsgPeerStep MsgPeerRespond(std::function<std::vector<MsgPeerBytes>(const MsgPeerBytes &record)> respond);
MsgPeerStep MsgPeerSendMade(std::function<std::vector<MsgPeerBytes>(const MsgPeerBytes &record)> make);

// Client records a server kept for whoever checks what the client sent, in
// order: the code, then the record's words after its code word.
struct MsgPeerRecordLog {
    std::mutex lock;
    std::vector<std::vector<uint32_t>> records;
    // Keeps a record (its code word without the high bit).
    void Add(const MsgPeerBytes &record);
    // "code:w,w,...;code:..." (decimal).
    std::string Text();
};

// A peer that speaks no protocol: it keys and then runs byte-level steps.
inline constexpr uint32_t kMsgPeerNoProtocol = ~0u;

class MsgPeer {
public:
    // protocol: a channel of version 0 registered before Run, or
    // kMsgPeerNoProtocol.
    explicit MsgPeer(uint32_t protocol, MsgPeerFault fault = MsgPeerFault::kNone, uint32_t faultValue = 0);
    // Serves a connection another server accepted: it must start with the
    // preamble (empty: none), then the key exchange and the script follow.
    MsgPeer(int connectedFd, uint32_t protocol, MsgPeerBytes preamble, MsgPeerFault fault, uint32_t faultValue);
    ~MsgPeer();
    MsgPeer(const MsgPeer &) = delete;
    MsgPeer &operator=(const MsgPeer &) = delete;

    uint16_t Port() const { return m_port; }
    ExeNetAddr Address() const;
    // Starts the peer's thread: accept one client, key, then the script.
    void Run(std::vector<MsgPeerStep> script);
    // True when the script ended (done or failed) within waitMs.
    bool Wait(uint32_t waitMs);

    // Script steps completed so far (any thread).
    uint32_t StepsDone() const { return m_stepsDone.load(); }
    // Read after Wait returned true.
    bool Ok() const { return m_error.empty(); }
    const std::string &Error() const { return m_error; }
    const std::vector<MsgPeerBytes> &Records() const { return m_records; }
    const uint8_t *Key() const { return m_key; }
    const MsgPeerBytes &ClientKeyRecord() const { return m_clientKeyRecord; }
    uint64_t EchoedBytes() const { return m_echoed; }
    // Every deciphered byte the client sent, in order.
    const MsgPeerBytes &PlainIn() const { return m_plainIn; }

    uint32_t stepTimeoutMs = 10000;
    // Before Run: other preambles of the preamble's size that open the
    // connection as well (a game server that serves several characters).
    std::vector<MsgPeerBytes> otherPreambles;

private:
    void Main(std::vector<MsgPeerStep> script);
    bool Accept();
    bool ReadPreamble();
    bool KeyExchange();
    bool DecodeNext(MsgPeerBytes *record, bool *eof);
    // 1: a whole record was in the bytes read so far; 0: none; -1: a bad one.
    int DecodeReady(MsgPeerBytes *record);
    bool Answer(const MsgPeerStep &step, MsgPeerBytes record);
    bool Step(const MsgPeerStep &step);
    bool Matches(const MsgPeerStep &step, MsgPeerBytes record);
    bool ReadMore(uint32_t waitMs, bool *eof);
    bool ReadExactRaw(uint8_t *out, size_t bytes);
    bool WriteAll(const uint8_t *data, size_t size);
    bool WriteEnciphered(const MsgPeerBytes &plain);
    bool Fail(std::string why);

    uint32_t m_protocol;
    MsgChannel *m_channel;
    MsgPeerFault m_fault;
    uint32_t m_faultValue;
    int m_listen = -1;
    int m_conn = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_doneChanged;
    bool m_done = false;

    MsgCipher m_send{};
    MsgCipher m_recv{};
    MsgPeerBytes m_in;  // deciphered bytes not yet decoded
    std::string m_error;
    std::vector<MsgPeerBytes> m_records;
    uint8_t m_key[20] = {};
    MsgPeerBytes m_clientKeyRecord;
    uint64_t m_echoed = 0;
    bool m_adopted = false;
    bool m_ended = false;  // an await step met the client's close
    std::chrono::steady_clock::time_point m_paceDue{};  // the last pace step's due time
    bool m_paced = false;
    std::atomic<uint32_t> m_stepsDone{0};
    MsgPeerBytes m_preamble;
    MsgPeerBytes m_plainIn;
};

// The client side: the program's MsgConn on an executive socket. Socket
// events run on the socket thread; every use of the connection goes through
// the harness's lock (a connection is used by one thread at a time).
// Receive layouts of a test protocol use MsgPeerClient::Keep as their
// handler: it stores each record in the harness.
class MsgPeerClient {
public:
    explicit MsgPeerClient(uint32_t protocol);
    // Destroys the connection and closes the socket.
    ~MsgPeerClient();
    MsgPeerClient(const MsgPeerClient &) = delete;
    MsgPeerClient &operator=(const MsgPeerClient &) = delete;

    // Connects; the connection is created (and sends its key record) once
    // the socket is connected. False when that failed within waitMs.
    bool Connect(const ExeNetAddr &address, uint32_t waitMs = 10000);
    // Runs f(conn) under the lock (conn may be null once destroyed).
    template <typename F>
    auto With(F f) {
        std::lock_guard<std::mutex> l(m_lock);
        return f(m_conn);
    }
    // Waits until pred() holds, pred run under the lock.
    bool WaitFor(const std::function<bool()> &pred, uint32_t waitMs = 10000);
    // Destroys the connection without closing the socket: later deliveries
    // reach nothing.
    void DestroyConn();
    // Shuts the socket down, waits for its close event and closes it.
    void Close();

    static int Keep(const void *record, void *arg);

    // Under the lock (or after Close).
    std::vector<uint32_t> keyCodes;  // every key callback
    MsgCipher keyedState{};          // the receive cipher right after keying
    std::vector<MsgPeerBytes> records;
    uint32_t deliveries = 0;  // data events that reached the connection
    uint64_t deliveredBytes = 0;
    uint32_t refused = 0;     // of them, refused by MsgConnReceive
    bool closed = false;      // the close event arrived

private:
    static uint32_t SocketProc(ExeSocket *socket, uint32_t event, void *info, uintptr_t *dataWord);
    static int KeyCallback(void *arg, uint32_t code);

    uint32_t m_protocol;
    std::mutex m_lock;
    std::condition_variable m_changed;
    ExeSocket *m_socket = nullptr;
    MsgConn *m_conn = nullptr;
    bool m_connectDone = false;
};
