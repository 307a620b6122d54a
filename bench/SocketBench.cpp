// Loopback TCP through the executive's socket thread against plain blocking
// sockets, side by side in one run: send and receive throughput (MB/s) and
// the round-trip time of a small message. Every peer is a thread of this
// program with blocking sockets on 127.0.0.1.
//
// Reference: the same transfer with plain blocking sockets on the calling
// thread (the *_Blocking figures; neither side enciphers, the cipher's cost
// is MsgBench's). Goals: the round trip of 64 bytes within 1.2x the blocking
// time, throughput at 1.0x or better.
//
// Where the round trip's time goes: a send is written from the calling
// thread at once when nothing waits before it, so the outbound leg is the
// blocking one. The reply takes one hop more: the socket thread reads it and
// calls the owner, which wakes the waiting thread; the blocking reader sleeps
// in its own recv. A sleeping thread's wake-up costs about 9 us on the
// virtual host measured (a round trip pays two even when blocking), so the
// socket thread's own wake-up was most of the difference: it polls awake for
// up to 50 us after a short idle stretch and hears a prompt reply without
// one. What is left is its read, the callback and the owner's wake-up of the
// waiter, about 3-5 us, and it grows with the host's load: a busy host makes
// the spinning thread wait for a processor, and the thread then backs off to
// sleeping.
//
// Figures (median of 5 interleaved repetitions, Release, 8-core virtual host
// shared with other builds):
//   round trip, before the socket thread polled awake: 49.0 us against
//     33.1 us blocking = 1.48x (load 4.7); 41.2 against 27.2 = 1.51x quiet.
//   round trip now: 44.2 us against 33.6 us = 1.32x (load 4.9); quiet
//     (load 1.2-1.4), five runs: 1.17x, 1.26x, 1.15x, 1.09x, 1.10x (median
//     1.15x; e.g. 36.8 us against 31.4 us).
//   ten alternating runs of the two builds at load 4 (median of the runs'
//     ratios): before 43.2 us against 31.8 us = 1.36x, now 38.3 us against
//     31.5 us = 1.18x. A spin limit of 100 us instead of 50 gained nothing.
//   pinned to one core (taskset -c 5, all three threads on it; six
//     alternating runs of each build, 0.3 s each, load 45 on 8 cores): the
//     owner woken through a condition variable 23.6 us against 12.9 us =
//     1.81x (spread 1.76-2.75x); woken through one futex word 21.8 us
//     against 12.8 us = 1.67x (1.64-1.73x). On all of cores 2-7 at that
//     load the runs scatter from 0.84x to 2.85x and say nothing.
//   Per round trip (strace -c -f): the blocking pair makes 4 system calls
//     (send and recv on each side) and 2 wake-ups. The socket thread makes 7
//     and 3: the caller's send and futex wait, the peer's recv and send, the
//     socket thread's epoll_wait, recv and the owner's futex wake; the
//     condition variable made an 8th (glibc takes the mutex back from a wait
//     as contended, and the unlock then enters the kernel to wake nobody).
//     Those 3 calls and 1 wake-up are the socket thread's one hop and the
//     floor of this design: on this virtual host a call costs 1-2 us and a
//     switch of threads about 3 us, so on one core the hop costs two thirds
//     of a blocking round trip and the 1.5x goal stays out of reach there.
//     Spinning awake (IdleSpin) changes nothing on one core (22.9 against
//     23.0 us without it): a spinner can only hear what ran while it yielded.
//   receive 3.99 GB/s against 2.30 = 1.73x (before 0.95x); send stream
//     1.07x; send burst 0.22x (unchanged: every byte beyond the system's
//     buffer is copied into the send buffer, and on a busy host its pages
//     are faulted in anew each time).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/futex.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Platform/PlatApi.h"

namespace {

constexpr size_t kChunk = 64 << 10;
constexpr size_t kStreamBytes = 64 << 20;
constexpr size_t kPingBytes = 64;

// A listener on 127.0.0.1 whose one connection is served by a thread.
class Peer {
public:
    enum Kind { kSink, kSource, kEcho };

    explicit Peer(Kind kind) : m_kind(kind) {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr *>(&sin), sizeof sin);
        listen(m_listener, 4);
        socklen_t len = sizeof sin;
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&sin), &len);
        m_port = ntohs(sin.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~Peer() {
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
    }
    uint16_t Port() const { return m_port; }
    ExeNetAddr Address() const {
        ExeNetAddr a{};
        a.family = kExeAddrFamilyInet;
        a.ip = htonl(INADDR_LOOPBACK);
        ExeAddrSetPort(m_port, &a);
        return a;
    }
    // Sink: bytes received so far.
    uint64_t Received() const { return m_received.load(); }
    // Source: asks for n more bytes to be sent.
    void Produce(uint64_t n) {
        std::lock_guard<std::mutex> l(m_lock);
        m_toSend += n;
        m_changed.notify_all();
    }

private:
    void Serve() {
        const int conn = accept(m_listener, nullptr, nullptr);
        if (conn < 0)
            return;
        int one = 1;
        setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::vector<char> buffer(kChunk, 'v');
        if (m_kind == kSource) {
            for (;;) {
                uint64_t n;
                {
                    std::unique_lock<std::mutex> l(m_lock);
                    m_changed.wait(l, [&] { return m_toSend > 0 || m_stop; });
                    if (m_stop && m_toSend == 0)
                        break;
                    n = m_toSend;
                    m_toSend = 0;
                }
                while (n) {
                    const size_t part = n < kChunk ? n : kChunk;
                    if (send(conn, buffer.data(), part, MSG_NOSIGNAL) <= 0) {
                        n = 0;
                        break;
                    }
                    n -= part;
                }
                if (m_stop)
                    break;
            }
        } else {
            for (;;) {
                const ssize_t n = recv(conn, buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    break;
                if (m_kind == kEcho)
                    send(conn, buffer.data(), static_cast<size_t>(n), MSG_NOSIGNAL);
                m_received.fetch_add(static_cast<uint64_t>(n));
            }
        }
        close(conn);
    }

public:
    void Stop() {
        std::lock_guard<std::mutex> l(m_lock);
        m_stop = true;
        m_changed.notify_all();
    }

private:
    Kind m_kind;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<uint64_t> m_received{0};
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_toSend = 0;
    bool m_stop = false;
};

int BlockingConnect(const Peer &peer) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ExeNetAddr a = peer.Address();
    sockaddr_in sin;
    memcpy(&sin, &a, sizeof sin);
    connect(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// The owner of a benchmark socket: counts received bytes and wakes the
// benchmark thread.
struct Owner {
    std::mutex lock;
    std::condition_variable changed;
    ExeSocket *socket = nullptr;
    bool failed = false;
    bool closed = false;
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> wanted{~0ull};  // a waiter wants a wake-up at this count
    std::atomic<uint32_t> dataSeq{0};     // futex word of data wake-ups
};

// Data wake-ups go through one futex word, as the blocking reference's
// sleep in recv is one kernel wait: a condition variable costs a third call
// per message, since glibc takes the mutex back from a wait as contended
// and its unlock then enters the kernel to wake nobody.
void FutexWait(std::atomic<uint32_t> *word, uint32_t seen) {
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}
void FutexWakeAll(std::atomic<uint32_t> *word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

uint32_t OwnerCallback(ExeSocket *socket, uint32_t event, void *info, uintptr_t *dataWord) {
    if (event == kExeSockConnected || event == kExeSockConnectFailed)
        *dataWord = static_cast<ExeSocketConnectInfo *>(info)->argument;
    auto *owner = reinterpret_cast<Owner *>(*dataWord);
    std::unique_lock<std::mutex> l(owner->lock, std::defer_lock);
    if (event != kExeSockData)
        l.lock();
    switch (event) {
    case kExeSockConnected: owner->socket = socket; break;
    case kExeSockConnectFailed: owner->failed = true; break;
    case kExeSockClosed: owner->closed = true; break;
    case kExeSockData: {
        auto *di = static_cast<ExeSocketDataInfo *>(info);
        di->consumed = di->bytes;
        if (owner->received.fetch_add(di->bytes) + di->bytes < owner->wanted.load())
            return 1;  // nobody waits for this yet: no wake-up
        owner->dataSeq.fetch_add(1);
        FutexWakeAll(&owner->dataSeq);
        return 1;
    }
    }
    if (!l.owns_lock())
        l.lock();
    // Woken after the lock is left, so the waiter does not wake into a held
    // lock: the blocking reference pays no such second sleep either.
    l.unlock();
    owner->changed.notify_all();
    return 1;
}

// Waits until the owner has received target bytes.
void WaitReceived(Owner &owner, uint64_t target) {
    for (;;) {
        const uint32_t seen = owner.dataSeq.load();
        owner.wanted.store(target);
        if (owner.received.load() >= target)
            break;
        FutexWait(&owner.dataSeq, seen);
    }
    owner.wanted.store(~0ull);
}

ExeSocket *ExeConnect(Owner &owner, const Peer &peer) {
    uint32_t id;
    ExeNetAddr a = peer.Address();
    ExeSocketConnect(&id, &a, OwnerCallback, reinterpret_cast<uintptr_t>(&owner), nullptr, 0, 0, 0);
    std::unique_lock<std::mutex> l(owner.lock);
    owner.changed.wait(l, [&] { return owner.socket || owner.failed; });
    if (owner.socket)
        ExeSocketSetDelay(owner.socket, 0);
    return owner.socket;
}

void ExeDisconnect(Owner &owner) {
    ExeSocketShutdown(owner.socket, 1);
    std::unique_lock<std::mutex> l(owner.lock);
    owner.changed.wait(l, [&] { return owner.closed; });
    l.unlock();
    ExeSocketClose(owner.socket);
}

// ---------------------------------------------------------------------------
// Send throughput: 64 MiB in 64 KiB sends to a sink. "Stream" keeps at most
// 1 MiB ahead of what the sink has read, as a protocol with a window does;
// "Burst" hands everything over at once, so the socket layer must buffer
// nearly all of it.
// ---------------------------------------------------------------------------
constexpr uint64_t kWindow = 1 << 20;

template <typename SendFn>
uint64_t Stream(Peer &sink, uint64_t base, uint64_t window, SendFn sendChunk) {
    for (uint64_t sent = 0; sent < kStreamBytes; sent += kChunk) {
        while (base + sent - sink.Received() > window)
            std::this_thread::yield();
        sendChunk();
    }
    const uint64_t target = base + kStreamBytes;
    while (sink.Received() < target)
        std::this_thread::yield();
    return target;
}

void BlockingSendAll(int fd, const char *data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void SendSocketThread(benchmark::State &state, uint64_t window) {
    Peer sink(Peer::kSink);
    Owner owner;
    ExeSocket *s = ExeConnect(owner, sink);
    std::vector<char> chunk(kChunk, 's');
    uint64_t target = 0;
    for (auto _ : state)
        target = Stream(sink, target, window, [&] { ExeSocketSend(s, chunk.data(), kChunk); });
    state.SetBytesProcessed(static_cast<int64_t>(target));
    ExeDisconnect(owner);
    ExeIoStopWorkers(kPlatInfinite);
}

void SendBlocking(benchmark::State &state, uint64_t window) {
    Peer sink(Peer::kSink);
    const int fd = BlockingConnect(sink);
    std::vector<char> chunk(kChunk, 's');
    uint64_t target = 0;
    for (auto _ : state)
        target = Stream(sink, target, window, [&] { BlockingSendAll(fd, chunk.data(), kChunk); });
    state.SetBytesProcessed(static_cast<int64_t>(target));
    close(fd);
}

void BM_SendStream_SocketThread(benchmark::State &state) {
    SendSocketThread(state, kWindow);
}
void BM_SendStream_Blocking(benchmark::State &state) {
    SendBlocking(state, kWindow);
}
void BM_SendBurst_SocketThread(benchmark::State &state) {
    SendSocketThread(state, kStreamBytes);
}
void BM_SendBurst_Blocking(benchmark::State &state) {
    SendBlocking(state, kStreamBytes);
}

// ---------------------------------------------------------------------------
// Receive throughput: a source sends 64 MiB; the receiver takes everything.
// ---------------------------------------------------------------------------
void BM_Receive_SocketThread(benchmark::State &state) {
    Peer source(Peer::kSource);
    Owner owner;
    ExeConnect(owner, source);
    uint64_t target = 0;
    for (auto _ : state) {
        target += kStreamBytes;
        source.Produce(kStreamBytes);
        WaitReceived(owner, target);
    }
    state.SetBytesProcessed(static_cast<int64_t>(target));
    source.Stop();
    ExeDisconnect(owner);
    ExeIoStopWorkers(kPlatInfinite);
}

void BM_Receive_Blocking(benchmark::State &state) {
    Peer source(Peer::kSource);
    const int fd = BlockingConnect(source);
    std::vector<char> buffer(kChunk);
    uint64_t target = 0, got = 0;
    for (auto _ : state) {
        target += kStreamBytes;
        source.Produce(kStreamBytes);
        while (got < target) {
            const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                break;
            got += static_cast<uint64_t>(n);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(target));
    source.Stop();
    close(fd);
}

// ---------------------------------------------------------------------------
// Round trip: 64 bytes out, the same 64 bytes back from an echo peer.
// ---------------------------------------------------------------------------
void BM_RoundTrip_SocketThread(benchmark::State &state) {
    Peer echo(Peer::kEcho);
    Owner owner;
    ExeSocket *s = ExeConnect(owner, echo);
    char ping[kPingBytes] = {};
    uint64_t target = 0;
    for (auto _ : state) {
        target += kPingBytes;
        ExeSocketSend(s, ping, kPingBytes);
        WaitReceived(owner, target);
    }
    ExeDisconnect(owner);
    ExeIoStopWorkers(kPlatInfinite);
}

void BM_RoundTrip_Blocking(benchmark::State &state) {
    Peer echo(Peer::kEcho);
    const int fd = BlockingConnect(echo);
    char ping[kPingBytes] = {};
    char pong[kPingBytes];
    for (auto _ : state) {
        send(fd, ping, kPingBytes, MSG_NOSIGNAL);
        for (size_t got = 0; got < kPingBytes;) {
            const ssize_t n = recv(fd, pong + got, kPingBytes - got, 0);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
    }
    close(fd);
}

BENCHMARK(BM_SendStream_SocketThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SendStream_Blocking)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SendBurst_SocketThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SendBurst_Blocking)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Receive_SocketThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Receive_Blocking)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoundTrip_SocketThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoundTrip_Blocking)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
