// The loopback auth server of the tests: listens on one 127.0.0.x address,
// accepts any number of connections on its own thread and serves each with
// a MsgPeer that checks the 16-byte preamble, keys as every message peer
// does and speaks protocol 3 through the mirrored tables, following the
// script given for that connection (the n-th added script serves the n-th
// connection). A connection beyond the scripts is only checked for its
// preamble and held until the client closes it (the client refuses a
// second session before keying); one that the client closes before sending
// any byte is no fault, since the refusal may come before the preamble left.
//
// Records are in the client's receive-record form (AuthRecord builds them).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MsgPeer.h"

// The preamble every auth connection starts with.
MsgPeerBytes AuthPeerPreamble();

class AuthPeer {
public:
    // ip in network order; port 0 takes an ephemeral one.
    explicit AuthPeer(uint32_t ipNetworkOrder, uint16_t port = 0);
    ~AuthPeer();
    AuthPeer(const AuthPeer &) = delete;
    AuthPeer &operator=(const AuthPeer &) = delete;

    uint16_t Port() const { return m_port; }
    // Before Start: serve another protocol with another preamble (the game
    // server's role: protocol 0 after the 64-byte opening record).
    void SetRole(uint32_t protocol, MsgPeerBytes preamble) {
        m_protocol = protocol;
        m_preamble = std::move(preamble);
    }
    // Before Start: another preamble of the role's size that opens a
    // connection too.
    void AlsoAccept(MsgPeerBytes preamble) { m_otherPreambles.push_back(std::move(preamble)); }
    // Before Start.
    void Add(std::vector<MsgPeerStep> script, MsgPeerFault fault = MsgPeerFault::kNone, uint32_t faultValue = 0);
    // Before Start: the last added script also serves every connection after
    // it, and each step of a script may wait ms for the client (a server
    // that runs until stopped). A client's close before keying is no fault,
    // nor one between messages within the first idleSteps steps (a program
    // that ends or is stopped while it waits at the front end may leave at
    // any point of the opening), nor one while the server writes, at any
    // step (a program stopped in the game leaves in the middle of a reply).
    void RepeatLast(uint32_t stepTimeoutMs, uint32_t idleSteps = 0) {
        m_repeatLast = true;
        m_stepTimeoutMs = stepTimeoutMs;
        m_idleSteps = idleSteps;
    }
    void Start();
    // While it runs: the last script serves the connections that come from
    // now on (those before keep theirs); a client may leave it anywhere.
    void ReplaceLast(std::vector<MsgPeerStep> script);

    uint32_t Accepted();
    // Scripted connections that completed at least steps steps of their script.
    uint32_t SessionsPast(uint32_t steps);
    // True when the first n connections ended (scripted ones their script,
    // plain ones their close) within waitMs.
    bool WaitDone(uint32_t n, uint32_t waitMs = 10000);
    // Whether connection index has been accepted and has ended.
    bool Done(uint32_t index);
    // The scripted connection n (after WaitDone), null for a plain one.
    MsgPeer *Session(uint32_t n);
    // Every failure of a connection, "" when none.
    std::string Errors();

private:
    struct Plain {
        std::thread thread;
        bool done = false;
        std::string error;
        int fd = -1;
    };
    void Main();
    void ServePlain(Plain *plain);

    int m_listen = -1;
    uint16_t m_port = 0;
    uint32_t m_protocol = 3;
    MsgPeerBytes m_preamble = AuthPeerPreamble();
    std::vector<MsgPeerBytes> m_otherPreambles;
    bool m_repeatLast = false;
    uint32_t m_idleSteps = 0;
    uint32_t m_stepTimeoutMs = 10000;
    std::thread m_thread;
    std::mutex m_lock;
    bool m_stop = false;
    struct Script {
        std::vector<MsgPeerStep> steps;
        MsgPeerFault fault;
        uint32_t value;
    };
    std::vector<Script> m_scripts;
    std::vector<std::unique_ptr<MsgPeer>> m_sessions;  // null entries for plain connections
    std::vector<std::unique_ptr<Plain>> m_plain;        // by connection index, null for scripted ones
};

// Builds a record {u32 code, fields in place at full room}.
class AuthRecord {
public:
    explicit AuthRecord(uint32_t code) { Int(code); }
    AuthRecord &Int(uint32_t v);
    AuthRecord &Blob(const void *data, uint32_t n);
    AuthRecord &Zero(uint32_t n);
    AuthRecord &Str(const std::u16string &text, uint32_t max);
    // count, then the data at the room of max elements of size each.
    AuthRecord &Array(const void *data, uint32_t count, uint32_t max, uint32_t size);
    MsgPeerBytes Bytes() const { return m_bytes; }
    operator MsgPeerBytes() const { return m_bytes; }

private:
    MsgPeerBytes m_bytes;
};
