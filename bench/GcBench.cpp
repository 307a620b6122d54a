// The auth server's road on loopback, side by side with OpenSSL:
//   - session set-up (connect, key exchange, hello until the session is
//     current) against a TLS 1.3 handshake with X25519;
//   - the receive road (socket thread, posted notification, dispatcher,
//     decipher, decode, handler) for 200 MB of keep-alive messages against a
//     plain recv loop of 2,920-byte blocks deciphered with OpenSSL's RC4.
// The server halves run on their own threads in the same process: the test
// peer's auth mode for the program, plain sockets for the references.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/rc4.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "App/EvtContext.h"
#include "AuthPeer.h"
#include "Net/gc/GcPriv.h"

namespace {

// ---------------------------------------------------------------------------
// The game's event context, run on the benchmark's thread.
// ---------------------------------------------------------------------------
uint64_t Perf() {
    // Nanoseconds over 100 give counts of 100 ns, so 1 ms is 10,000 counts. Tick's divisor depends
    // on that unit.
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count() / 100);
}
// Milliseconds: 25,000,000 counts over 10,000 are 2,500. The cast to 32 bits wraps after about
// 49.7 days, and as the steady clock's start is arbitrary only differences mean anything.
uint32_t Tick() { return static_cast<uint32_t>(Perf() / 10000); }
uint64_t FileTime() { return 0x01DB000000000000ull; }
// The sleeps and pumps do nothing, so a wait asked for through the platform table returns at once
// and adds no idle time to the figures.
void Sleep(uint32_t) {}
void Pump(ExePumpProc) {}
void RunStop() {}
const EvtPlatform kPlatform = {Perf, Tick, FileTime, Sleep, Sleep, Pump, Pump, RunStop};

// Set by Entry and also read by Once as the mark that the context already exists.
EvtContext *g_context = nullptr;
// The receive benchmark's two signals: 1 means the session is up, 2 that the whole flood has been
// handled. It has to be zeroed before each Connect.
std::atomic<uint32_t> g_hellos{0};

// Counts hello notifications by their code alone; the values carried by the hellos are not looked
// at.
void Record(EvtInfo *, const void *payload) {
    EvtNotifyHead head;
    memcpy(&head, payload, sizeof head);
    if (head.code == kGcNotifyHello)
        ++g_hellos;
}
void Service(EvtInfo *, const void *) { GcConnListService(); }
// Must have run by the end of Once's first Frame, because InContext dereferences g_context
// straight after it.
void Entry(EvtInfo *, const void *) {
    g_context = EvtGetContext();
    EvtRegister(kEvtNotify, Record, 0);
    EvtRegister(kEvtTick, Service, 0);
}

// Takes a plain function pointer, so only lambdas without captures fit. It leaves the property
// context null rather than restoring an earlier one, so a nested call would strip the context from
// the rest of the outer code.
void InContext(void (*code)()) {
    PropSetContext(g_context->prop);
    code();
    PropSetContext(nullptr);
}

void Frame() { EvtSchedulerPump(Tick(), 1); }

void Once() {
    if (g_context)
        return;
    EvtResetForTest();
    EvtSetPlatformForTest(&kPlatform);
    EvtRunContext(Entry, 0, nullptr);
    Frame();
    // GcInit starts the connections and the server layer too; each
    // benchmark connection starts and ends them itself (Connect, Disconnect).
    InContext([] {
        GcInit(0);
        GcConnShutdown();
        GcSrvShutdown();
    });
    GcConnWaitAll();
}

// Sets the context by hand, since a lambda without captures could not write the status into a
// local.
int32_t AuthStatus() {
    int32_t status = 0;
    PropSetContext(g_context->prop);
    uint32_t id;
    status = GcServerStatus(kGcServerAuth, &id);
    PropSetContext(nullptr);
    return status;
}

// Starts an auth connection to a fixed loopback address.
void Connect(uint16_t port) {
    // The order matters: the reset comes first, then the address, and the reconnect last, once the
    // connection and server layers are up.
    GcConnResetForTest();
    const std::string text = "127.0.0.1:" + std::to_string(port);
    GcConnSetAuthAddress(std::u16string(text.begin(), text.end()).c_str());
    InContext([] {
        GcConnInit(1);
        GcSrvInit();
        GcAuthReconnect(0);
    });
}

// The wait comes after both shutdowns and outside the property context, so an iteration's
// connections are finished before the next Connect resets the layer.
void Disconnect() {
    InContext([] {
        GcConnShutdown();
        GcSrvShutdown();
    });
    GcConnWaitAll();
}

MsgPeerBytes Hello(uint32_t value) {
    return AuthRecord(1).Int(0x1234).Int(value).Int(0).Int(0);
}

// ---------------------------------------------------------------------------
// Session set-up.
// ---------------------------------------------------------------------------
void BM_AuthSessionSetup_Vd(benchmark::State &state) {
    Once();
    for (auto _ : state) {
        state.PauseTiming();
        auto peer = std::make_unique<AuthPeer>(htonl(INADDR_LOOPBACK));
        // The peer's script: two messages expected from the program, then the hello that makes the
        // session current.
        peer->Add({MsgPeerExpect(1), MsgPeerExpect(2), MsgPeerSend(Hello(1)), MsgPeerDrain()});
        peer->Start();
        state.ResumeTiming();
        Connect(peer->Port());
        while (AuthStatus() != 0)
            Frame();
        // Teardown stays off the clock, and the program's side is closed before the peer is
        // destroyed.
        state.PauseTiming();
        Disconnect();
        peer.reset();
        state.ResumeTiming();
    }
}
// Wall time, because much of the set-up runs on the peer's and socket threads, which this thread's
// processor time would miss.
BENCHMARK(BM_AuthSessionSetup_Vd)->Unit(benchmark::kMillisecond)->UseRealTime();

// Key, certificate and both contexts are made once, before the loop, so an iteration pays for the
// handshake and not for key generation.
struct Tls {
    SSL_CTX *server = nullptr;
    SSL_CTX *client = nullptr;
    Tls() {
        EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        X509 *cert = X509_new();
        // The version field counts from zero, so 2 means X.509 v3.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME *name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("bench"), -1, -1,
                                   0);
        // Issuer equals subject, which makes the certificate self-signed. All fields must be set
        // before X509_sign, as the signature covers them.
        X509_set_issuer_name(cert, name);
        // No digest is given because Ed25519 does its own hashing.
        X509_sign(cert, key, nullptr);
        server = SSL_CTX_new(TLS_server_method());
        client = SSL_CTX_new(TLS_client_method());
        for (SSL_CTX *ctx : {server, client}) {
            SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
            SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
            SSL_CTX_set1_groups_list(ctx, "X25519");
        }
        // Session tickets would be extra messages written after the handshake, which the
        // comparison does not want.
        SSL_CTX_set_num_tickets(server, 0);
        SSL_CTX_use_certificate(server, cert);
        SSL_CTX_use_PrivateKey(server, key);
        // The self-signed certificate has no chain the client could check, so a verifying client
        // would refuse the handshake.
        SSL_CTX_set_verify(client, SSL_VERIFY_NONE, nullptr);
        // The contexts hold their own references, so the local ones can go.
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    ~Tls() {
        SSL_CTX_free(server);
        SSL_CTX_free(client);
    }
};

int Listen(uint16_t *port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sin;
    // The port is still zero here, so the system picks a free one and getsockname reads it back.
    bind(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin);
    listen(fd, 8);
    getsockname(fd, reinterpret_cast<sockaddr *>(&sin), &len);
    *port = ntohs(sin.sin_port);
    return fd;
}

int Dial(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(port);
    connect(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin);
    // Without Nagle's delay, small handshake messages leave at once instead of waiting for
    // acknowledgements.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

void BM_AuthSessionSetup_Tls13X25519(benchmark::State &state) {
    Tls tls;
    uint16_t port;
    const int listener = Listen(&port);
    for (auto _ : state) {
        // A server thread per connection, as the test peer has.
        std::thread server([&] {
            const int fd = accept(listener, nullptr, nullptr);
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            SSL *ssl = SSL_new(tls.server);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) != 1)
                state.SkipWithError("SSL_accept failed");
            // SSL_set_fd does not hand over the descriptor, so it is closed separately.
            SSL_free(ssl);
            close(fd);
        });
        const int fd = Dial(port);
        SSL *ssl = SSL_new(tls.client);
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) != 1)
            state.SkipWithError("SSL_connect failed");
        // In TLS 1.3 the client finishes first, with its last message still on the way. Joining
        // puts the server's half inside the iteration too.
        server.join();
        SSL_free(ssl);
        close(fd);
    }
    close(listener);
}
BENCHMARK(BM_AuthSessionSetup_Tls13X25519)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------
// The receive road: 200 MB of code-0 messages (6 bytes each).
// ---------------------------------------------------------------------------
constexpr uint32_t kMessages = 200u * 1000 * 1000 / 6;
const MsgPeerBytes kKeepAlive = {0, 0, 0x11, 0x22, 0x33, 0x44};

void BM_AuthReceiveRoad_Vd(benchmark::State &state) {
    Once();
    for (auto _ : state) {
        AuthPeer peer(htonl(INADDR_LOOPBACK));
        // The pause lets this thread see the first hello and start its clock before the flood. The
        // second hello follows the flood in the same stream, so its notification marks the end.
        peer.Add({MsgPeerExpect(1), MsgPeerExpect(2), MsgPeerSend(Hello(1)), MsgPeerPause(20),
                  MsgPeerFlood(kKeepAlive, kMessages), MsgPeerSend(Hello(2)), MsgPeerDrain()});
        peer.Start();
        // A count of 2 left from the iteration before would end both loops at once.
        g_hellos = 0;
        Connect(peer.Port());
        while (g_hellos == 0)
            Frame();
        const auto start = std::chrono::steady_clock::now();
        while (g_hellos < 2)
            Frame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        Disconnect();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessages * 6);
}
BENCHMARK(BM_AuthReceiveRoad_Vd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_AuthReceiveRoad_RecvRc4(benchmark::State &state) {
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (auto _ : state) {
        uint16_t port;
        const int listener = Listen(&port);
        // The server enciphers as it sends, in 64 KiB runs, as the peer does.
        std::thread server([&] {
            const int fd = accept(listener, nullptr, nullptr);
            RC4_KEY rc4;
            RC4_set_key(&rc4, 16, key);
            std::vector<uint8_t> run, out;
            // Whole messages only: 65536 / 6 is 10,922, a run of 65,532 bytes.
            for (int i = 0; i < 65536 / 6; ++i)
                run.insert(run.end(), kKeepAlive.begin(), kKeepAlive.end());
            out.resize(run.size());
            // 3,051 full runs leave 61,866 bytes for the last one. The cipher state carries on
            // from run to run.
            for (uint64_t left = uint64_t(kMessages) * 6; left;) {
                const size_t n = left < run.size() ? size_t(left) : run.size();
                RC4(&rc4, n, run.data(), out.data());
                for (size_t at = 0; at < n;) {
                    // send may take only part of the run, hence the loop. MSG_NOSIGNAL turns a
                    // closed peer into an error return instead of a signal that ends the process.
                    const ssize_t sent = send(fd, out.data() + at, n - at, MSG_NOSIGNAL);
                    if (sent <= 0)
                        return;
                    at += size_t(sent);
                }
                left -= n;
            }
            // Closing ends the stream, which the receiver sees as recv returning 0.
            close(fd);
        });
        const int fd = Dial(port);
        RC4_KEY rc4;
        RC4_set_key(&rc4, 16, key);
        uint8_t block[2920], plain[2920];
        uint64_t total = 0, sum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const ssize_t n = recv(fd, block, sizeof block, 0);
            if (n <= 0)
                break;
            // Blocks may be shorter than 2,920 bytes and split messages; the running key stream
            // only needs the bytes in order.
            RC4(&rc4, size_t(n), block, plain);
            // Using a byte of each block, with DoNotOptimize below, keeps the deciphering from
            // being dropped as unused.
            sum += plain[0];
            total += uint64_t(n);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(sum);
        server.join();
        close(fd);
        close(listener);
        // The byte rate below assumes full streams, so a short one is reported as an error.
        if (total != uint64_t(kMessages) * 6)
            state.SkipWithError("short stream");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessages * 6);
}
BENCHMARK(BM_AuthReceiveRoad_RecvRc4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
