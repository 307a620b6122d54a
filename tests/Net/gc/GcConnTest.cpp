// The connection layer: finding the auth server, retries, the preferred
// address, the two steps of a close, and the loopback auth server's
// connections beyond its scripts.
#include <arpa/inet.h>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Base/rtl/Time.h"
#include "GcFixture.h"

using namespace gctest;

namespace {

class ServerConn : public GcFixture {};

// A loopback port that refuses connections: bound, never listening.
struct ClosedPort {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    uint16_t port = 0;
    ClosedPort() {
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sin;
        bind(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin);
        getsockname(fd, reinterpret_cast<sockaddr *>(&sin), &len);
        port = ntohs(sin.sin_port);
    }
    ~ClosedPort() { close(fd); }
};

// A loopback port whose accept queue is full: the kernel drops further
// connection requests, so a connect to it stays pending.
struct FullPort {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int filler = socket(AF_INET, SOCK_STREAM, 0);
    uint16_t port = 0;
    explicit FullPort(uint32_t ip) {
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = ip;
        socklen_t len = sizeof sin;
        bind(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin);
        getsockname(fd, reinterpret_cast<sockaddr *>(&sin), &len);
        port = ntohs(sin.sin_port);
        listen(fd, 0);
        connected = connect(filler, reinterpret_cast<sockaddr *>(&sin), sizeof sin) == 0;
    }
    ~FullPort() {
        close(filler);
        close(fd);
    }
    bool connected = false;
};

struct Call {
    uint32_t type;
    uint32_t frame;
};
std::vector<Call> g_calls;
uint32_t g_refuse = 0;

int GameCallback(uint32_t type, ExeSocket *, uint32_t size, const void *, void **session) {
    g_calls.push_back({type, GcFixture::self->FrameNumber()});
    if (type == kGcConnUp) {
        EXPECT_EQ(size, sizeof(GcConnectedPayload));
        *session = &g_calls;
        return !g_refuse;
    }
    return 1;
}

size_t Count(const std::string &log, const std::string &line) {
    size_t n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST_F(ServerConn, RetryLinesThenUnreachable) {
    ClosedPort closed;
    g_calls.clear();
    LogCapture log;
    Start(closed.port);
    GcSrvSetGameCallback(GameCallback);
    // Start's own connection to the auth server is the one watched: a
    // reconnect asked for here could come after that attempt has already
    // failed on a slow machine and start a second one.
    InContext([&] {
        const ExeNetAddr target = Addr(1, 1);
        GcConnOpen(kGcServerGame, &target, "g", 1);
    });
    // The auth server: one retry, then unreachable (no address remembered).
    ASSERT_TRUE(WaitFor([&] {
        return AuthStatus() == 58 && !g_calls.empty() && Read(kGcMachineFileId, kGcAddressStream).size() == 28;
    }));
    const std::string lines = log.Take();
    EXPECT_EQ(Count(lines, "Retrying auth server connection"), 1u);
    EXPECT_EQ(Count(lines, "Retrying game server connection"), 2u);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].type, kGcConnFailed);
    const std::vector<uint8_t> remembered = Read(kGcMachineFileId, kGcAddressStream);
    ASSERT_EQ(remembered.size(), 28u);
    EXPECT_EQ(std::count(remembered.begin(), remembered.begin() + 24, 0), 24);
    EXPECT_EQ(GcAuthPreferredAddress()->ip, 0u);
}

// Closing a connection whose connect is still pending ends the attempt; the
// game layer hears that it failed and no new connection is opened for it.
TEST_F(ServerConn, ConnectClosedWhilePendingIsNotRetried) {
    FullPort full(Ip(6));
    ASSERT_TRUE(full.connected);
    g_calls.clear();
    LogCapture log;
    Start(full.port);
    GcSrvSetGameCallback(GameCallback);
    InContext([&] {
        const ExeNetAddr target = Addr(6, 1);
        GcConnOpen(kGcServerGame, &target, "g", 1);
    });
    Settle(100);
    ASSERT_TRUE(g_calls.empty()) << "the connect is pending";
    InContext([] { GcConnCloseKind(kGcServerGame); });
    ASSERT_TRUE(WaitFor([&] { return !g_calls.empty(); })) << log.Take();
    EXPECT_EQ(g_calls[0].type, kGcConnFailed);
    Settle(100);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(Count(log.Take(), "Retrying game server connection"), 0u);
}

TEST_F(ServerConn, CloseGivesType2ThenType3) {
    AuthPeer peer(Ip(1));
    peer.Start();
    g_calls.clear();
    g_refuse = 1;
    Start(peer.Port());
    GcSrvSetGameCallback(GameCallback);
    uint8_t preamble[16];
    GcAuthPreamble(preamble);
    InContext([&] {
        const ExeNetAddr target = Addr(1, 1);
        GcConnOpen(kGcServerGame, &target, preamble, sizeof preamble);
    });
    // The start's own auth connection stays; the game connection goes.
    ASSERT_TRUE(WaitFor([&] { return g_calls.size() >= 3 && GcConnLiveCount() == 1; }));
    g_refuse = 0;
    Settle(50);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0].type, kGcConnUp);
    EXPECT_EQ(g_calls[1].type, kGcConnClosed);
    EXPECT_EQ(g_calls[2].type, kGcConnGone);
    EXPECT_GT(g_calls[2].frame, g_calls[1].frame);
    ASSERT_TRUE(WaitFor([&] { return peer.Accepted() >= 2 && (peer.Done(0) || peer.Done(1)); }));
    EXPECT_EQ(peer.Errors(), "");
}

TEST_F(ServerConn, PreferredAddressWins) {
    AuthPeer first(Ip(2));
    AuthPeer preferred(Ip(3), first.Port());
    AuthPeer third(Ip(4), first.Port());
    const uint16_t port = first.Port();
    ASSERT_NE(port, 0);
    ASSERT_EQ(preferred.Port(), port);
    ASSERT_EQ(third.Port(), port);
    for (int i = 0; i < 2; ++i)
        preferred.Add(Opening() + std::vector<MsgPeerStep>{MsgPeerClose()});
    first.Start();
    preferred.Start();
    third.Start();
    Hosts({"127.0.0.2", "127.0.0.3", "127.0.0.4"});
    const auto remember = [&](uint8_t last) {
        uint8_t stored[28];
        const ExeNetAddr address = Addr(last, port);
        memcpy(stored, &address, 24);
        const uint32_t now = TimeGetSeconds();
        memcpy(stored + 24, &now, 4);
        Write(kGcMachineFileId, kGcAddressStream, stored, sizeof stored);
    };
    remember(3);
    Start(port);
    InContext([] { GcAuthReconnect(0); });
    // Twice in a row to the remembered address.
    for (uint32_t round = 1; round <= 2; ++round) {
        ASSERT_TRUE(WaitFor([&] { return preferred.WaitDone(round, 0) && AuthStatus() == 58; })) << round;
        if (round == 1)
            InContext([] { GcAuthReconnect(1); });
    }
    EXPECT_EQ(first.Accepted() + third.Accepted(), 0u);
    // An address that was not resolved: a random one of the three.
    GcAuthResetForTest();
    remember(9);
    InContext([] { GcAuthReconnect(1); });
    ASSERT_TRUE(WaitFor([&] { return first.Accepted() + preferred.Accepted() + third.Accepted() == 3; }));
    EXPECT_EQ(preferred.Errors() + first.Errors() + third.Errors(), "");
}

TEST_F(ServerConn, AuthSrvOptionFixesTheAddressOrIsLogged) {
    const struct {
        const char16_t *text;
        const char *line;
        int32_t status;
    } kCases[] = {
        {u"127.0.0.1", "AuthSrv (127.0.0.1)", 58},
        {u"127.0.0.1:7000", "AuthSrv (127.0.0.1:7000)", 58},
        {u"1.2.3", "AuthSrv (1.2.3)", 58},  // missing octets are 0
        {u"Auth1.example", "AuthSrv invalid (Auth1.example)", 26},
        {u"", "AuthSrv invalid ()", 26},
    };
    for (const auto &c : kCases) {
        GcConnResetForTest();
        LogCapture log;
        GcConnSetAuthAddress(c.text);
        EXPECT_NE(log.Take().find(c.line), std::string::npos) << c.line;
        EXPECT_EQ(AuthStatus(), c.status) << c.line;
    }
    // A fixed address keeps its own port and is used without a look-up.
    AuthPeer peer(Ip(1));
    peer.Add(Opening() + std::vector<MsgPeerStep>{MsgPeerDrain()});
    peer.Start();
    GcConnResetForTest();
    Hosts({});
    const std::string text = "127.0.0.1:" + std::to_string(peer.Port());
    GcConnSetAuthAddress(std::u16string(text.begin(), text.end()).c_str());
    Start(1);
    InContext([] { GcAuthReconnect(0); });
    ASSERT_TRUE(WaitFor([&] { return AuthStatus() == 0; }));
    Settle(50);
    InContext([] { GcConnShutdown(); });
    ASSERT_TRUE(peer.WaitDone(1));
    EXPECT_EQ(peer.Errors(), "");
}

TEST_F(ServerConn, ShutdownLeavesNothingLiveWhateverIsInFlight) {
    AuthPeer peer(Ip(1));
    peer.Start();
    Start(peer.Port());
    // No frame runs: the look-up ends and the socket connects, and their
    // events (the connected one holds a reference) wait undispatched.
    InContext([] { GcAuthReconnect(0); });
    for (int i = 0; i < 5000 && peer.Accepted() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(peer.Accepted(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(GcConnLiveCount(), 0u);
    InContext([] {
        GcConnShutdown();
        GcSrvShutdown();
    });
    for (int i = 0; i < 5000 && GcConnLiveCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(GcConnLiveCount(), 0u);
    GcConnWaitAll();
    ASSERT_TRUE(peer.WaitDone(1));
    EXPECT_EQ(peer.Errors(), "");
}

// A server of any number of clients takes a client that ends while it waits
// at the front end (after its codes 1 and 2, before the server's hello) for
// no fault, as long as the close falls within the idle steps it was given;
// the same close after them is reported.
class IdleLeave : public GcFixture, public testing::WithParamInterface<std::pair<uint32_t, bool>> {};

TEST_P(IdleLeave, ACloseWhileWaitingForTheHelloIsAFaultOnlyPastTheIdleSteps) {
    const auto [idleSteps, fault] = GetParam();
    AuthPeer peer(Ip(1));
    // No hello is sent, so the client waits after its codes 1 and 2.
    peer.Add({MsgPeerExpect(1), MsgPeerExpect(2), MsgPeerExpect(0)});
    peer.RepeatLast(10000, idleSteps);
    peer.Start();
    Start(peer.Port());
    ASSERT_TRUE(WaitFor([&] { return peer.Session(0) && peer.Session(0)->StepsDone() == 2; }));
    InContext([] {
        GcConnShutdown();
        GcSrvShutdown();
    });
    GcConnWaitAll();
    ASSERT_TRUE(peer.WaitDone(1));
    const std::string errors = peer.Errors();
    EXPECT_EQ(errors.find("connection 0: the client closed before code 0") != std::string::npos, fault) << errors;
}

INSTANTIATE_TEST_SUITE_P(ServerConn, IdleLeave,
                         testing::Values(std::pair<uint32_t, bool>{3, false}, std::pair<uint32_t, bool>{2, true},
                                         std::pair<uint32_t, bool>{0, true}));

// The loopback auth server's connections beyond its scripts: a client that
// refuses a connection the moment it connects may close it before its
// preamble left, which is no fault; bytes that do arrive must be the whole
// preamble.
namespace {

// An owner that refuses its socket in the connected callback, as the
// dispatcher refuses a second auth session, and waits for the close.
struct RefusingOwner {
    std::mutex lock;
    std::condition_variable changed;
    ExeSocket *socket = nullptr;
    bool closed = false;
    bool failed = false;

    static uint32_t Proc(ExeSocket *socket, uint32_t event, void *info, uintptr_t *dataWord) {
        if (event == kExeSockConnected || event == kExeSockConnectFailed)
            *dataWord = static_cast<ExeSocketConnectInfo *>(info)->argument;
        auto *self = reinterpret_cast<RefusingOwner *>(*dataWord);
        std::lock_guard<std::mutex> l(self->lock);
        uint32_t keep = 1;
        if (event == kExeSockConnected) {
            self->socket = socket;
            keep = 0;
        } else if (event == kExeSockConnectFailed) {
            self->failed = true;
        } else if (event == kExeSockClosed) {
            self->closed = true;
        } else if (event == kExeSockData) {
            static_cast<ExeSocketDataInfo *>(info)->consumed = static_cast<ExeSocketDataInfo *>(info)->bytes;
        }
        self->changed.notify_all();
        return keep;
    }
};

// Connects a plain socket to the peer, sends bytes and closes.
void SendAndCloseForPlainPeer(uint16_t port, const MsgPeerBytes &bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = Ip(1);
    sin.sin_port = htons(port);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin), 0);
    if (!bytes.empty()) {
        EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    close(fd);
}

}  // namespace

TEST(AuthPeerPlain, AConnectionRefusedAsItConnectsIsNoFault) {
    AuthPeer peer(Ip(1));
    peer.Start();
    uint8_t preamble[kGcAuthPreambleBytes];
    GcAuthPreamble(preamble);
    const ExeNetAddr address = Addr(1, peer.Port());
    RefusingOwner owner;
    uint32_t id = 0;
    ExeSocketConnect(&id, &address, RefusingOwner::Proc, reinterpret_cast<uintptr_t>(&owner), preamble,
                     sizeof preamble, 0, 0);
    {
        std::unique_lock<std::mutex> l(owner.lock);
        ASSERT_TRUE(owner.changed.wait_for(l, std::chrono::seconds(10), [&] { return owner.closed || owner.failed; }));
        ASSERT_FALSE(owner.failed);
    }
    ExeSocketClose(owner.socket);
    ASSERT_TRUE(peer.WaitDone(1));
    EXPECT_EQ(peer.Accepted(), 1u);
    EXPECT_EQ(peer.Errors(), "");
}

TEST(AuthPeerPlain, BytesThatArriveMustBeTheWholePreamble) {
    const MsgPeerBytes preamble = AuthPeerPreamble();
    MsgPeerBytes wrong = preamble;
    wrong[4] ^= 1;  // another build number
    MsgPeerBytes longer = preamble;
    longer.push_back(0);  // the key record's first byte
    const struct {
        const char *what;
        MsgPeerBytes bytes;
        std::string errors;
    } cases[] = {
        {"nothing", {}, ""},
        {"the preamble", preamble, ""},
        {"the preamble and more", longer, ""},
        {"a cut preamble", MsgPeerBytes(preamble.begin(), preamble.begin() + 5),
         "connection 0: the preamble is cut short; "},
        {"another build's preamble", wrong, "connection 0: the preamble differs; "},
        {"one stray byte", {9}, "connection 0: the preamble differs; "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AuthPeer peer(Ip(1));
        peer.Start();
        SendAndCloseForPlainPeer(peer.Port(), c.bytes);
        ASSERT_TRUE(peer.WaitDone(1));
        EXPECT_EQ(peer.Errors(), c.errors);
    }
}
