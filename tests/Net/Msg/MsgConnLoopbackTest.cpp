// Message connections over real TCP: the program's MsgConn on an executive
// socket against the loopback test peer.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "MsgPeer.h"
#include "Net/Msg/MsgApi.h"
#include "Net/Msg/MsgPriv.h"
#include "Platform/PlatApi.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"
#include "MsgBytes.h"
#include "TestSupport/TestPaths.h"

namespace {

using Bytes = MsgPeerBytes;

constexpr uint32_t kMsgConnLoopbackProto = 0x23;
const MsgFieldDesc kByte[] = {1, 0x104};
const MsgFieldDesc kSeq[] = {2, MsgField(0, 0)};
const MsgFieldDesc kNamed[] = {3, MsgField(0, 0), MsgField(7, 8, 1)};
const MsgFieldDesc kBlob[] = {6, MsgField(5, 398)};

void MsgConnLoopbackRegisterOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    const MsgLayout send[] = {{kByte, 2, nullptr}, {kSeq, 2, nullptr}, {kBlob, 2, nullptr}};
    const MsgLayout recv[] = {{kByte, 2, MsgPeerClient::Keep}, {kNamed, 3, MsgPeerClient::Keep}};
    MsgChannelRegister(kMsgConnLoopbackProto, 0, send, 3, recv, 2);
}

Bytes BlobRecord(uint8_t fill) { return MsgBytes().u32(6).fill(398, fill).b; }

// Records the size of every write the connections make, then hands it to
// the executive's socket.
struct WriteRecorder {
    static inline std::mutex lock;
    static inline std::vector<uint32_t> sizes;
    static void Send(ExeSocket *s, const void *data, uint32_t size) {
        {
            std::lock_guard<std::mutex> l(lock);
            sizes.push_back(size);
        }
        ExeSocketSend(s, data, size);
    }
    static void Close(ExeSocket *s) { ExeSocketClose(s); }
    static void SetDelay(ExeSocket *s, uint32_t delay) { ExeSocketSetDelay(s, delay); }
    static std::vector<uint32_t> Take() {
        std::lock_guard<std::mutex> l(lock);
        return std::move(sizes);
    }

    WriteRecorder() {
        static const MsgSocketOps ops = {Send, Close, SetDelay};
        Take();
        m_previous = MsgSetSocketOps(&ops);
    }
    ~WriteRecorder() { MsgSetSocketOps(m_previous); }
    const MsgSocketOps *m_previous;
};


// The socket thread ends after each test; the clients (test locals) are gone
// by then.
struct MsgLoopback : testing::Test {
    MsgLoopback() { MsgConnLoopbackRegisterOnce(); }
    ~MsgLoopback() override {
        ExeIoStopWorkers(kPlatInfinite);
    }
    static bool Keyed(MsgPeerClient &c) {
        return c.WaitFor([&] { return !c.keyCodes.empty(); }) && c.keyCodes == std::vector<uint32_t>{0};
    }
};

}  // namespace

TEST_F(MsgLoopback, BothEndsDeriveOneKeyAndMessagesFlowBothWays) {
    for (MsgPeerFault fault : {MsgPeerFault::kNone, MsgPeerFault::kSplitBytes}) {
        SCOPED_TRACE(int(fault));
        MsgPeer peer(kMsgConnLoopbackProto, fault);
        ASSERT_NE(peer.Port(), 0);
        const Bytes named = MsgBytes().u32(3).u32(0xA1B2C3D4).str(u"peer", 8).b;
        peer.Run({MsgPeerSend(named), MsgPeerExpect(1, MsgBytes().u32(0x8001).u32(0x42).b), MsgPeerExpectEnd()});
        MsgPeerClient client(kMsgConnLoopbackProto);
        ASSERT_TRUE(client.Connect(peer.Address()));
        ASSERT_TRUE(Keyed(client));
        ASSERT_TRUE(client.WaitFor([&] { return client.records.size() == 1; }));
        client.With([&](MsgConn *) {
            EXPECT_EQ(client.records[0], named);
            // The key the peer derived with the private half keys the same
            // state the client reached through its half.
            MsgCipher expected;
            MsgCipherInit(&expected, 20, peer.Key());
            EXPECT_EQ(memcmp(&expected, &client.keyedState, sizeof expected), 0);
        });
        EXPECT_EQ(peer.ClientKeyRecord()[0], 0);
        EXPECT_EQ(peer.ClientKeyRecord()[1], peer.ClientKeyRecord().size());
        client.With([](MsgConn *conn) {
            const Bytes one = MsgBytes().u32(1).u32(0x42).b;
            MsgConnSend(conn, uint32_t(one.size()), one.data());
            MsgConnFlushPending(conn);
        });
        client.DestroyConn();
        client.Close();
        ASSERT_TRUE(peer.Wait(10000));
        EXPECT_TRUE(peer.Ok()) << peer.Error();
    }
}

TEST_F(MsgLoopback, KeyExchangeFaultsFailTheConnection) {
    const struct {
        const char *name;
        MsgPeerFault fault;
        uint32_t value;
        std::vector<uint32_t> codes;  // key callbacks
    } cases[] = {
        {"error record", MsgPeerFault::kErrorRecord, 0x1234, {0x1234}},
        {"short key record", MsgPeerFault::kBadKeyLength, 21, {}},
        {"long key record", MsgPeerFault::kBadKeyLength, 23, {}},
        {"type 1 record of 2 bytes", MsgPeerFault::kBadKeyLength, 2, {}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        MsgPeer peer(kMsgConnLoopbackProto, row.fault, row.value);
        peer.Run({});
        MsgPeerClient client(kMsgConnLoopbackProto);
        ASSERT_TRUE(client.Connect(peer.Address()));
        ASSERT_TRUE(client.WaitFor([&] { return client.refused != 0; }));
        client.With([&](MsgConn *conn) {
            EXPECT_EQ(client.keyCodes, row.codes);
            EXPECT_EQ(MsgConnGetState(conn), kMsgStateKeyExchange);
        });
    }
    // A silent server leaves the connection waiting, with nothing reported.
    MsgPeer peer(kMsgConnLoopbackProto, MsgPeerFault::kSilence);
    peer.Run({});
    MsgPeerClient client(kMsgConnLoopbackProto);
    ASSERT_TRUE(client.Connect(peer.Address()));
    EXPECT_FALSE(client.WaitFor([&] { return client.deliveries != 0 || client.closed; }, 300));
    client.With([&](MsgConn *conn) {
        EXPECT_TRUE(client.keyCodes.empty());
        EXPECT_EQ(MsgConnGetState(conn), kMsgStateKeyExchange);
    });
}

TEST_F(MsgLoopback, AfterGarbageEveryLaterDeliveryIsIgnored) {
    MsgPeer peer(kMsgConnLoopbackProto, MsgPeerFault::kGarbageAfterKey, 64);
    peer.Run({MsgPeerPause(50), MsgPeerSend(MsgBytes().u32(1).u32(5).b), MsgPeerPause(50),
              MsgPeerSend(MsgBytes().u32(3).u32(1).str(u"late", 8).b)});
    MsgPeerClient client(kMsgConnLoopbackProto);
    LogCapture log;
    ASSERT_TRUE(client.Connect(peer.Address()));
    ASSERT_TRUE(peer.Wait(10000));
    ASSERT_TRUE(peer.Ok()) << peer.Error();
    // Key record 22, garbage 64, then 2 + 1 and 2 + 4 + 2 + 2 * 4 wire bytes.
    const uint32_t total = 22 + 64 + 3 + 16;
    ASSERT_TRUE(client.WaitFor([&] { return client.deliveredBytes == total; })) << client.deliveredBytes;
    client.With([&](MsgConn *) {
        EXPECT_EQ(client.keyCodes, std::vector<uint32_t>{0});
        EXPECT_TRUE(client.records.empty());
        // The last two messages came in deliveries of their own, each refused.
        EXPECT_GE(client.refused, 2u);
        EXPECT_GE(client.refused + 1, client.deliveries);
    });
    EXPECT_NE(log.Take().find("receiving stopped: unknown message code"), std::string::npos);
}

// Pace steps keep one schedule: after a step that overran it, the next
// paces that fell due pass at once: the script ends at 2,000 ms, where
// relative pauses would add up to 2,800 ms. The gap is wide so that a loaded
// host's late wake-ups (300 ms and more seen) cannot pass for the wrong rule.
TEST_F(MsgLoopback, PaceStepsKeepTheirScheduleAfterASlowStep) {
    MsgPeer peer(kMsgConnLoopbackProto);
    peer.Run({MsgPeerPace(400), MsgPeerPause(1600), MsgPeerPace(400), MsgPeerPace(400)});
    MsgPeerClient client(kMsgConnLoopbackProto);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.Connect(peer.Address()));
    ASSERT_TRUE(peer.Wait(10000));
    ASSERT_TRUE(peer.Ok()) << peer.Error();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    EXPECT_GE(ms, 2000);
    EXPECT_LT(ms, 2700);
}

TEST_F(MsgLoopback, ListeningPaceStepsAnswerTheClientWhileTheyWaitAndEndAtItsClose) {
    MsgPeer peer(kMsgConnLoopbackProto);
    const Bytes named = MsgBytes().u32(3).u32(7).str(u"heard", 8).b;
    std::atomic<uint32_t> heard{0};
    const auto respond = [&](const Bytes &) -> std::vector<Bytes> {
        ++heard;
        return {named};
    };
    // The last send is never reached: the client leaves during the long wait.
    peer.Run({MsgPeerPaceListening(200, respond), MsgPeerPaceListening(8000, respond), MsgPeerSend(named)});
    MsgPeerClient client(kMsgConnLoopbackProto);
    ASSERT_TRUE(client.Connect(peer.Address()));
    ASSERT_TRUE(Keyed(client));
    client.With([](MsgConn *conn) {
        const Bytes one = MsgBytes().u32(1).u32(0x42).b;
        MsgConnSend(conn, uint32_t(one.size()), one.data());
        MsgConnFlushPending(conn);
    });
    ASSERT_TRUE(client.WaitFor([&] { return client.records.size() == 1; })) << "answered while the peer paces";
    client.With([&](MsgConn *) { EXPECT_EQ(client.records[0], named); });
    const auto closed = std::chrono::steady_clock::now();
    client.DestroyConn();
    client.Close();
    ASSERT_TRUE(peer.Wait(10000));
    EXPECT_TRUE(peer.Ok()) << peer.Error();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed).count(),
              4000)
        << "the close ended the long pace";
    EXPECT_EQ(heard.load(), 1u);
    ASSERT_EQ(peer.Records().size(), 1u);
    const Bytes kept = MsgBytes().u32(0x8001).u32(0x42).b;
    ASSERT_GE(peer.Records()[0].size(), kept.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), peer.Records()[0].begin())) << "the client's record was kept";
}

TEST_F(MsgLoopback, BurstLeavesAsTwoFullBuffersAndTheRestAtTheFlushPass) {
    WriteRecorder writes;
    MsgPeer peer(kMsgConnLoopbackProto);
    std::vector<MsgPeerStep> script;
    for (int n = 0; n < 10; ++n) {
        Bytes rec = BlobRecord(uint8_t(0x30 + n));
        rec[1] = 0x80;  // the code word as sent: bit 15 set
        script.push_back(MsgPeerExpect(6, rec));
    }
    peer.Run(script);
    MsgPeerClient client(kMsgConnLoopbackProto);
    ASSERT_TRUE(client.Connect(peer.Address()));
    ASSERT_TRUE(Keyed(client));
    MsgFlushList *list = MsgFlushListCreate(0);
    client.With([&](MsgConn *conn) {
        MsgConnSetFlushList(conn, list);
        for (int n = 0; n < 10; ++n) {
            const Bytes rec = BlobRecord(uint8_t(0x30 + n));
            MsgConnSend(conn, uint32_t(rec.size()), rec.data());
        }
        MsgFlushListRun(list);
    });
    // A TCP reader cannot see write boundaries (the stream may merge or split
    // them); they are observed where they are made, at the socket layer, and
    // the peer checks that the stream carries the ten messages intact.
    const std::vector<uint32_t> sizes = WriteRecorder::Take();
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0], peer.ClientKeyRecord().size());
    EXPECT_EQ(std::vector<uint32_t>(sizes.begin() + 1, sizes.end()), (std::vector<uint32_t>{1460, 1460, 1080}));
    ASSERT_TRUE(peer.Wait(10000));
    EXPECT_TRUE(peer.Ok()) << peer.Error();
    client.DestroyConn();
    MsgFlushListDestroy(list);
}

TEST_F(MsgLoopback, ThirteenthFlushPassWithinTheWindowWaits) {
    PlatFake fake;  // read on the socket thread too
    WriteRecorder writes;
    MsgPeer peer(kMsgConnLoopbackProto);
    std::vector<MsgPeerStep> script;
    for (uint32_t n = 0; n < 13; ++n)
        script.push_back(MsgPeerExpect(2, MsgBytes().u32(0x8002).u32(n).b));
    peer.Run(script);
    MsgPeerClient client(kMsgConnLoopbackProto);
    ASSERT_TRUE(client.Connect(peer.Address()));
    ASSERT_TRUE(Keyed(client));
    WriteRecorder::Take();
    MsgFlushList *list = MsgFlushListCreate(0);
    const uint32_t start = 500000;
    client.With([&](MsgConn *conn) {
        MsgConnSetFlushList(conn, list);
        MsgConnSetRateLimit(conn, 3000, 12);
        for (uint32_t n = 0; n < 13; ++n) {
            fake.SetExeMs(start + n * 100);
            const Bytes rec = MsgBytes().u32(2).u32(n).b;
            MsgConnSend(conn, uint32_t(rec.size()), rec.data());
            MsgFlushListRun(list);
        }
        EXPECT_EQ(MsgConnPendingBytes(conn), 6u);
        fake.SetExeMs(start + 2999);
        MsgFlushListRun(list);
    });
    EXPECT_EQ(WriteRecorder::Take().size(), 12u);
    client.With([&](MsgConn *conn) {
        fake.SetExeMs(start + 3000);  // the first pass leaves the window
        MsgFlushListRun(list);
        EXPECT_EQ(MsgConnPendingBytes(conn), 0u);
    });
    EXPECT_EQ(WriteRecorder::Take(), std::vector<uint32_t>{6});
    ASSERT_TRUE(peer.Wait(10000));
    EXPECT_TRUE(peer.Ok()) << peer.Error();
    client.DestroyConn();
    MsgFlushListDestroy(list);
}

TEST_F(MsgLoopback, DestroyingAConnectionSendsNothingMore) {
    MsgPeer peer(kMsgConnLoopbackProto);
    peer.Run({MsgPeerExpect(2, MsgBytes().u32(0x8002).u32(1).b), MsgPeerExpectEnd()});
    MsgPeerClient client(kMsgConnLoopbackProto);
    ASSERT_TRUE(client.Connect(peer.Address()));
    ASSERT_TRUE(Keyed(client));
    client.With([&](MsgConn *conn) {
        const Bytes first = MsgBytes().u32(2).u32(1).b, second = MsgBytes().u32(2).u32(2).b;
        MsgConnSend(conn, uint32_t(first.size()), first.data());
        MsgConnFlushPending(conn);
        MsgConnSend(conn, uint32_t(second.size()), second.data());  // still pending
        EXPECT_NE(MsgConnPendingBytes(conn), 0u);
    });
    client.DestroyConn();
    client.Close();
    ASSERT_TRUE(peer.Wait(10000));
    EXPECT_TRUE(peer.Ok()) << peer.Error();
}

extern char **environ;

TEST_F(MsgLoopback, PeerProgramKeysAndEchoes) {
    // The program prints its port, keys, then echoes what it deciphers; a
    // message sent without the mark comes back as a server message.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = VdTestPeerPath();
    char *argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    struct Reaper {  // never leaves the program running, whatever fails
        pid_t pid;
        int fd;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            close(fd);
        }
    } reaper{pid, out[0]};
    auto readLine = [&] {
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    };
    const uint16_t port = static_cast<uint16_t>(std::stoi("0" + readLine()));
    ASSERT_NE(port, 0);
    ExeNetAddr address{};
    address.family = kExeAddrFamilyInet;
    address.ip = 0x0100007F;  // 127.0.0.1, network order
    ExeAddrSetPort(port, &address);
    {
        MsgPeerClient client(kMsgConnLoopbackProto);
        ASSERT_TRUE(client.Connect(address));
        ASSERT_TRUE(Keyed(client));
        client.With([](MsgConn *conn) {
            const Bytes one = MsgBytes().u32(1).u32(0x42).b;
            MsgConnSend(conn, uint32_t(one.size()) | kMsgSendKeepMark, one.data());
            MsgConnFlushPending(conn);
        });
        ASSERT_TRUE(client.WaitFor([&] { return client.records.size() == 1; }));
        client.With([&](MsgConn *) { EXPECT_EQ(client.records[0], MsgBytes().u32(1).u32(0x42).b); });
    }
    EXPECT_EQ(readLine(), "echoed 3");
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    reaper.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
