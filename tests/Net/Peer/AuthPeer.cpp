/*
 * Accepts connections on one thread and gives each an index into two parallel vectors: m_sessions
 * holds a scripted peer or null, and m_plain holds the opposite. Role and scripts are set before
 * Start; afterwards the accept thread, the threads of plain connections and the test's queries
 * meet under m_lock. WaitDone polls until connections have ended, after which Errors has their
 * final results.
 */
#include "AuthPeer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

MsgPeerBytes AuthPeerPreamble() {
    // {0, 4, u16 12, u32 build 36852, u32 1, u32 4}
    return {0, 4, 12, 0, 0xF4, 0x8F, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};
}

AuthPeer::AuthPeer(uint32_t ipNetworkOrder, uint16_t port) {
    m_listen = MsgPeerListen(ipNetworkOrder, port, &m_port);
}

// The flag is set under the lock, but the joins happen outside it, because the threads take m_lock
// to see the flag. Main is joined first, so no slot can be added while the loop walks m_plain.
AuthPeer::~AuthPeer() {
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_stop = true;
    }
    if (m_thread.joinable())
        m_thread.join();
    for (auto &p : m_plain) {
        if (p && p->thread.joinable())
            p->thread.join();
        if (p && p->fd >= 0)
            close(p->fd);
    }
    m_sessions.clear();
    if (m_listen >= 0)
        close(m_listen);
}

void AuthPeer::Add(std::vector<MsgPeerStep> script, MsgPeerFault fault, uint32_t faultValue) {
    m_scripts.push_back({std::move(script), fault, faultValue});
}

void AuthPeer::ReplaceLast(std::vector<MsgPeerStep> script) {
    std::lock_guard<std::mutex> l(m_lock);
    // The tolerance only grows. With 3 idle steps and a new script of 8 it becomes 8, so under
    // RepeatLast a close before any step of the new script is excused in Errors.
    m_idleSteps = std::max(m_idleSteps, uint32_t(script.size()));
    if (m_scripts.empty())
        m_scripts.push_back({std::move(script), MsgPeerFault::kNone, 0});
    else
        m_scripts.back().steps = std::move(script);
}

void AuthPeer::Start() {
    m_thread = std::thread([this] { Main(); });
}

void AuthPeer::Main() {
    for (;;) {
        {
            std::lock_guard<std::mutex> l(m_lock);
            if (m_stop)
                return;
        }
        pollfd p{m_listen, POLLIN, 0};
        // The 20 ms limit bounds how long this wait can delay noticing m_stop.
        if (poll(&p, 1, 20) != 1)
            continue;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> l(m_lock);
        const size_t n = m_sessions.size();
        if (n < m_scripts.size() || (m_repeatLast && !m_scripts.empty())) {
            // With two scripts, connection 1 gets script 1, and under RepeatLast connection 5 gets
            // it too, as min(5, 1) is 1.
            const Script &script = m_scripts[std::min(n, m_scripts.size() - 1)];
            auto peer = std::make_unique<MsgPeer>(fd, m_protocol, m_preamble, script.fault, script.value);
            peer->stepTimeoutMs = m_stepTimeoutMs;
            peer->otherPreambles = m_otherPreambles;
            peer->Run(script.steps);
            m_sessions.push_back(std::move(peer));
            // Both branches push to both vectors under one lock hold, so an index names the same
            // connection in each.
            m_plain.push_back(nullptr);
        } else {
            auto plain = std::make_unique<Plain>();
            plain->fd = fd;
            // The Plain object stays at its heap address when m_plain grows or the unique_ptr
            // moves, so the thread can keep this pointer.
            Plain *raw = plain.get();
            plain->thread = std::thread([this, raw] { ServePlain(raw); });
            m_sessions.push_back(nullptr);
            m_plain.push_back(std::move(plain));
        }
    }
}

void AuthPeer::ServePlain(Plain *plain) {
    MsgPeerBytes got;
    uint8_t buffer[4096];
    std::string error;
    for (;;) {
        {
            std::lock_guard<std::mutex> l(m_lock);
            if (m_stop)
                break;
        }
        pollfd p{plain->fd, POLLIN, 0};
        if (poll(&p, 1, 20) != 1)
            continue;
        const ssize_t n = recv(plain->fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    // A client may drop a connection it does not need before its first
    // byte left: its owner can shut the socket down as soon as it hears of
    // the connect, before the socket thread sends the buffered preamble. So a
    // connection that carried nothing is no fault; one that carried anything
    // must carry the whole preamble.
    const MsgPeerBytes preamble = m_preamble;
    // Only the start is compared, so bytes after a whole preamble are accepted.
    const auto opens = [&got](const MsgPeerBytes &p) {
        return got.size() >= p.size() && std::equal(p.begin(), p.end(), got.begin());
    };
    // With a 16-byte preamble, 10 matching bytes are cut short, while 10 bytes with a wrong one
    // fall to the next test and differ.
    if (!got.empty() && got.size() < preamble.size() && std::equal(got.begin(), got.end(), preamble.begin()))
        error = "the preamble is cut short";
    else if (!got.empty() && !opens(preamble) && std::none_of(m_otherPreambles.begin(), m_otherPreambles.end(), opens))
        error = "the preamble differs";
    // The error is stored in the same lock hold as done, so a caller that sees done also sees the
    // final error.
    std::lock_guard<std::mutex> l(m_lock);
    plain->error = error;
    plain->done = true;
}

uint32_t AuthPeer::Accepted() {
    std::lock_guard<std::mutex> l(m_lock);
    return static_cast<uint32_t>(m_sessions.size());
}

uint32_t AuthPeer::SessionsPast(uint32_t steps) {
    std::lock_guard<std::mutex> l(m_lock);
    uint32_t n = 0;
    for (const auto &session : m_sessions)
        n += session && session->StepsDone() >= steps;
    return n;
}

// The state is tested before the deadline, so waitMs 0 still checks once. The lock is released
// before each sleep so that Main can add connections and plain threads can finish.
bool AuthPeer::WaitDone(uint32_t n, uint32_t waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        bool all = false;
        {
            std::lock_guard<std::mutex> l(m_lock);
            if (m_sessions.size() >= n) {
                all = true;
                for (uint32_t i = 0; i < n && all; ++i)
                    all = m_sessions[i] ? m_sessions[i]->Wait(0) : m_plain[i]->done;
            }
        }
        if (all)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        usleep(2000);
    }
}

bool AuthPeer::Done(uint32_t index) {
    std::lock_guard<std::mutex> l(m_lock);
    if (index >= m_sessions.size())
        return false;
    return m_sessions[index] ? m_sessions[index]->Wait(0) : m_plain[index]->done;
}

MsgPeer *AuthPeer::Session(uint32_t n) {
    std::lock_guard<std::mutex> l(m_lock);
    return n < m_sessions.size() ? m_sessions[n].get() : nullptr;
}

std::string AuthPeer::Errors() {
    std::lock_guard<std::mutex> l(m_lock);
    std::string out;
    for (size_t i = 0; i < m_sessions.size(); ++i) {
        // A scripted connection reports only once it has ended, and a plain one has no text until
        // its thread finishes, so a call made too early returns less.
        std::string e = m_sessions[i] ? (m_sessions[i]->Wait(0) ? m_sessions[i]->Error() : "") : m_plain[i]->error;
        // A server of any number of clients: a client may drop a connection
        // it does not need before keying (the client keeps one session).
        if (m_repeatLast && e.rfind("the client closed during the key exchange", 0) == 0)
            e.clear();
        // With 3 idle steps, a client that closes after 2 completed steps is excused and one that
        // closes after 3 is reported. The rfind call at position 0 is a prefix test.
        if (m_repeatLast && m_sessions[i] && m_sessions[i]->StepsDone() < m_idleSteps &&
            e.rfind("the client closed before code ", 0) == 0)
            e.clear();
        // A program stopped while the server answers it leaves mid-reply:
        // that is the client's choice at any step, not the server's fault.
        if (m_repeatLast && e == "the client closed while the server wrote")
            e.clear();
        if (!e.empty())
            out += "connection " + std::to_string(i) + ": " + e + "; ";
    }
    return out;
}

AuthRecord &AuthRecord::Int(uint32_t v) {
    return Blob(&v, 4);
}

AuthRecord &AuthRecord::Blob(const void *data, uint32_t n) {
    const auto *p = static_cast<const uint8_t *>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
    return *this;
}

AuthRecord &AuthRecord::Zero(uint32_t n) {
    m_bytes.insert(m_bytes.end(), n, 0);
    return *this;
}

// Always takes 2 * max bytes and copies at most max - 1 units, so the text ends in a zero: six
// letters at max 4 become three letters and a zero unit. max must be at least 1, as max - 1 is
// unsigned.
AuthRecord &AuthRecord::Str(const std::u16string &text, uint32_t max) {
    MsgPeerBytes room(2 * max, 0);
    memcpy(room.data(), text.data(), 2 * std::min<size_t>(text.size(), max - 1));
    m_bytes.insert(m_bytes.end(), room.begin(), room.end());
    return *this;
}

// The count is written as given, while the data is limited to max: count 5, max 3 and size 8 give
// the number 5 and then 24 bytes. data is not read when count is 0.
AuthRecord &AuthRecord::Array(const void *data, uint32_t count, uint32_t max, uint32_t size) {
    Int(count);
    MsgPeerBytes room(size_t(max) * size, 0);
    if (count)
        memcpy(room.data(), data, size_t(std::min(count, max)) * size);
    m_bytes.insert(m_bytes.end(), room.begin(), room.end());
    return *this;
}
