// The file-server protocol on a current server without a socket (what it
// sends is kept), and the server choice, on the tests' clock.
#include <chrono>
#include <fstream>
#include <thread>

#include "FcTestUtil.h"

using namespace fctest;

namespace {

constexpr uint32_t kFcProtocolAnnounced = 0x5000;

// A current server whose information packet has been handled.
struct Current {
    // As a member, the scope is constructed before the constructor's body adds a server, and it
    // outlives each use of srv made through this struct.
    ClientScope scope;
    FcServer *srv;
    Current() {
        // The address is in network byte order as a little-endian machine reads it: 0x0100007F is
        // 127.0.0.1. The last argument is the server's class.
        srv = FcServerAddForTest(0x0100007F, 6112, 0);
        FcServerMakeCurrentForTest(srv);
    }
    // The result is 1 while the connection is kept and 0 once it is to be dropped. The consumed
    // count is discarded, so tests of split packets call FcServerReceive themselves.
    uint32_t Feed(const std::string &bytes) {
        uint32_t consumed = 0;
        return FcServerReceive(srv, bytes.data(), static_cast<uint32_t>(bytes.size()), &consumed);
    }
    // The packet takes the server's sequence at the moment of the call. Build it right before
    // feeding it: a packet made earlier may carry a sequence that has since moved on.
    std::string Start(uint32_t id, uint32_t fileSize, uint32_t transferSize) const {
        return Packet(srv->serverSeq, kFcPktFileStart, U32(id) + U32(fileSize) + U32(transferSize) + U32(0));
    }
    uint32_t Received() const {
        uint32_t received = 0, expected = 0;
        uint64_t total = 0;
        FcServerTransferStats(&received, &expected, &total);
        return received;
    }
};

}  // namespace

TEST(FileServerProtocol, PacketsThatDropTheConnection) {
    // seqDelta is added to the sequence the server record holds. A size of 0 leaves the length to
    // Packet, while another value goes into the header as a false length; 3 is less than the four
    // bytes of the header itself.
    struct Case {
        const char *what;
        int seqDelta;
        uint8_t type;
        std::string payload;
        uint32_t size;
        bool kept;
    } cases[] = {
        {"hello", 0, kFcPktHello, std::string(4, 'x'), 0, true},
        {"short hello", 0, kFcPktHello, "", 0, false},
        {"no-op", 0, kFcPktNop, "", 0, true},
        {"sequence + 1", 1, kFcPktNop, "", 0, true},
        {"sequence + 2", 2, kFcPktNop, "", 0, false},
        {"sequence - 1", -1, kFcPktNop, "", 0, false},
        {"type 4", 0, 4, std::string(8, 'x'), 0, false},
        {"type 0", 0, 0, std::string(8, 'x'), 0, false},
        {"type 3", 0, 3, std::string(8, 'x'), 0, false},
        {"type 7", 0, 7, std::string(8, 'x'), 0, false},
        {"type 8", 0, 8, "", 0, false},
        {"type 12", 0, 12, "", 0, false},
        {"type 16", 0, 16, std::string(8, 'x'), 0, false},
        {"type 200", 0, 200, "", 0, false},
        {"size 3", 0, kFcPktNop, "", 3, false},
        {"size 32773", 0, kFcPktNop, "", 32773, false},
        {"short information", 0, kFcPktInfo, std::string(24, '\0'), 0, false},
        {"short file start", 0, kFcPktFileStart, std::string(12, '\0'), 0, false},
        {"data without a transfer", 0, kFcPktFileData, "abc", 0, false},
        {"short sync answer", 0, kFcPktSync, "", 0, false},
    };
    for (const Case &c : cases) {
        // A new server for each case, since a dropped connection or an advanced sequence would
        // decide the outcome of the next one.
        Current cur;
        // The sequence is one byte, so the cast wraps: 0 with a delta of -1 becomes 255, and 255
        // with +1 becomes 0. The cases accept the present value and the one after it, nothing
        // further ahead or behind.
        const std::string p = Packet(static_cast<uint8_t>(cur.srv->serverSeq + c.seqDelta), c.type, c.payload, c.size);
        EXPECT_EQ(cur.Feed(p), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(FileServerProtocol, CurrentServerPacketsFromAnotherServerDrop) {
    Current cur;
    FcServer *other = FcServerAddForTest(0x0200007F, 6112, 1);
    // The other server gets valid sequences by hand, as if it were connected, so that the packets
    // cannot be refused for their sequence. What is left as the reason is that it is not the
    // current server.
    other->serverSeq = other->clientSeq = kFcFirstSequence;
    for (uint8_t type : {kFcPktFileStart, kFcPktFileData, kFcPktNop, kFcPktSync}) {
        // Sixteen bytes are the full length of a file start, so that packet is not refused for
        // being short.
        const std::string p = Packet(other->serverSeq, type, std::string(16, '\1'));
        uint32_t consumed = 0;
        EXPECT_EQ(FcServerReceive(other, p.data(), static_cast<uint32_t>(p.size()), &consumed), 0u) << int(type);
    }
}

TEST(FileServerProtocol, FileStartSizeLimits) {
    // The limit is inclusive and holds for both sizes: kFcMaxFileSize passes and one more drops.
    // An id or a size of 0 drops as well.
    struct Case {
        uint32_t id, fileSize, transferSize;
        bool kept;
    } cases[] = {
        {7, kFcMaxFileSize, 16, true},
        {7, kFcMaxFileSize + 1, 16, false},
        {7, 16, kFcMaxFileSize + 1, false},
        {7, 0, 16, false},
        {7, 16, 0, false},
        {0, 16, 16, false},
    };
    for (const Case &c : cases) {
        Current cur;
        EXPECT_EQ(cur.Feed(cur.Start(c.id, c.fileSize, c.transferSize)), c.kept ? 1u : 0u)
            << c.fileSize << " " << c.transferSize;
    }
}

TEST(FileServerProtocol, FileStartDuringTransferAndOverrunDrop) {
    {
        Current cur;
        ASSERT_EQ(cur.Feed(cur.Start(7, 100, 100)), 1u);
        // The first transfer still waits for all of its 100 bytes, so a second start is refused
        // even though its own fields are valid.
        EXPECT_EQ(cur.Feed(cur.Start(8, 100, 100)), 0u);
    }
    {
        Current cur;
        // The transfer size sets the bound, not the file size: eleven bytes would fit a file of
        // 100 but overrun a transfer of 10.
        ASSERT_EQ(cur.Feed(cur.Start(7, 100, 10)), 1u);
        EXPECT_EQ(cur.Feed(Packet(cur.srv->serverSeq, kFcPktFileData, std::string(11, 'x'))), 0u);
    }
}

TEST(FileServerProtocol, LargePacketInThreeBlocksIsDispatchedOnceAfterTheLast) {
    Current cur;
    ASSERT_EQ(cur.Feed(cur.Start(7, 5000, 5000)), 1u);
    // Four header bytes and 1996 of payload make 2000, which the calls below pass as 700 + 700 +
    // 600.
    const std::string p = Packet(cur.srv->serverSeq, kFcPktFileData, std::string(1996, 'z'));
    ASSERT_EQ(p.size(), 2000u);
    uint32_t consumed = 0;
    EXPECT_EQ(FcServerReceive(cur.srv, p.data(), 700, &consumed), 1u);
    EXPECT_EQ(consumed, 700u);
    // The block was consumed whole, yet none of its 696 payload bytes count as received. The
    // client gathers the packet first, so the count goes from 0 to 1996 in a single step with the
    // last block.
    EXPECT_EQ(cur.Received(), 0u);
    EXPECT_EQ(FcServerReceive(cur.srv, p.data() + 700, 700, &consumed), 1u);
    EXPECT_EQ(cur.Received(), 0u);
    EXPECT_EQ(FcServerReceive(cur.srv, p.data() + 1400, 600, &consumed), 1u);
    EXPECT_EQ(cur.Received(), 1996u);
}

TEST(FileServerProtocol, SmallPacketSplitAcrossBlocksWaitsForItsRest) {
    Current cur;
    ASSERT_EQ(cur.Feed(cur.Start(7, 500, 500)), 1u);
    const std::string p = Packet(cur.srv->serverSeq, kFcPktFileData, std::string(100, 'z'));
    uint32_t consumed = 0;
    EXPECT_EQ(FcServerReceive(cur.srv, p.data(), 50, &consumed), 1u);
    // Here the client takes nothing from the incomplete block of 50 bytes. The caller must keep
    // them and pass the packet again from its first byte, which is why the next call starts at
    // p.data() and not at p.data() + 50.
    EXPECT_EQ(consumed, 0u) << "the header and part are kept for the next block";
    EXPECT_EQ(FcServerReceive(cur.srv, p.data(), static_cast<uint32_t>(p.size()), &consumed), 1u);
    EXPECT_EQ(consumed, p.size());
    EXPECT_EQ(cur.Received(), 100u);
}

TEST(FileServerProtocol, WindowDoublesAfterFourFastStepsAndStaysAtMost32768) {
    Current cur;
    // The list is rebuilt from everything sent since the server was added, so it grows over the
    // rounds and is not reset between checks. The window size is the second word of the payload,
    // at offset 4.
    auto windowsSent = [&] {
        std::vector<uint32_t> windows;
        for (const SentPacket &p : SplitSent(cur.srv->sentForTest)) {
            if (p.type == kFcPktWindow)
                windows.push_back(Get32(p.payload, 4));
        }
        return windows;
    };
    const uint32_t pair[2] = {9, 0};
    for (int round = 0; round < 8; ++round) {
        // A request moves the client's sequence on, and the server's next packet answers that
        // step. The clock is pushed between the two, so 100 ms is the time measured for the step.
        // Without the request there would be no step to time.
        FcServerSendRequests(pair, 1);  // the client sequence step
        g_now += 100;
        ASSERT_EQ(cur.Feed(Packet(static_cast<uint8_t>(cur.srv->serverSeq + 1), kFcPktNop, "")), 1u);
        // After round 2 three fast steps are done and no window may have been sent yet; round 3
        // brings the fourth and with it the change.
        if (round == 2) {
            EXPECT_TRUE(windowsSent().empty());
        }
        if (round == 3) {
            EXPECT_EQ(windowsSent(), std::vector<uint32_t>{32768});
        }
    }
    // Rounds 4 to 7 are four more fast steps, enough for another doubling. The limit holds the
    // value, and since it did not change no second packet goes out.
    EXPECT_EQ(windowsSent(), std::vector<uint32_t>{32768}) << "a further doubling stays 32768 and is not sent";
    EXPECT_EQ(cur.srv->window[0], 32768u);
}

TEST(FileServerProtocol, WindowHalvesAfterFourSlowStepsDownTo512) {
    Current cur;
    FcServerSetWindowMode(1);  // mode 1: 512, slow above 1,000 ms
    // Writing the field directly sends nothing. It leaves room for two halvings, from 2048 to 1024
    // and then to 512, before the lower limit is reached.
    cur.srv->window[1] = 2048;
    const uint32_t pair[2] = {9, 0};
    // Twelve rounds are three groups of four slow steps. The first two groups halve the window,
    // and the third finds it at 512 and must leave it there without sending a packet.
    for (int round = 0; round < 12; ++round) {
        FcServerSendRequests(pair, 1);
        g_now += 1500;
        ASSERT_EQ(cur.Feed(Packet(static_cast<uint8_t>(cur.srv->serverSeq + 1), kFcPktNop, "")), 1u);
    }
    EXPECT_EQ(cur.srv->window[1], 512u);
    std::vector<uint32_t> windows;
    for (const SentPacket &p : SplitSent(cur.srv->sentForTest)) {
        if (p.type == kFcPktWindow)
            windows.push_back(Get32(p.payload, 4));
    }
    EXPECT_EQ(windows, (std::vector<uint32_t>{512, 1024, 512}))
        << "mode switch sends 512, then 2048 halves to 1024 and 512";
    // The mode is set without naming a server, so it is put back to 0 here for the tests that
    // follow.
    FcServerSetWindowMode(0);
}

TEST(FileServerProtocol, KeepAliveAndSilenceTimeOuts) {
    // Both limits are inclusive. An active client gives up at 30,000 ms of silence, an idle one at
    // 360,000 ms, and each is tried just below or well below its limit as well.
    struct Case {
        bool active;
        uint32_t silentMs;
        bool lost;
    } cases[] = {
        {true, 29999, false}, {true, 30000, true}, {false, 300000, false}, {false, 360000, true},
    };
    for (const Case &c : cases) {
        Current cur;
        FcServerSetActive(c.active);
        // The whole silence passes in one jump followed by a single timer call, so the decision
        // rests on the elapsed time and not on the number of ticks.
        g_now += c.silentMs;
        FcServerTimerForTest();
        EXPECT_EQ(FcServerCurrentForTest() == nullptr, c.lost) << c.silentMs;
        // An idle connection that has been silent for 300,000 ms is kept but must have sent a
        // keep-alive. The check for an empty list comes first because back() on an empty vector is
        // undefined.
        if (!c.lost && c.silentMs >= 300000) {
            const auto sent = SplitSent(cur.srv->sentForTest);
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back().type, kFcPktKeepAlive);
        }
        // The active flag is set without naming a server, so it is cleared before the next case
        // sets its own.
        FcServerSetActive(false);
    }
}

// A server that answers but crawls (a few bytes a second, never silent for
// the silence limit) is dropped once a limit's time passed with too little
// received, while one that delivers is kept.
TEST(FileServerProtocol, AServerMakingTooLittleProgressIsDropped) {
    struct Case {
        const char *what;
        uint32_t nopsPerSecond;  // 4 bytes each
        bool lost;
    } cases[] = {
        {"100 bytes a second", 25, true},
        {"2 KB a second", 512, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Current cur;
        FcServerSetActive(true);
        // The loop runs one second past the 30-second limit. It also ends as soon as the server is
        // dropped, since feeding a dropped connection would fail the ASSERT below.
        for (uint32_t second = 0; second < 31 && FcServerCurrentForTest(); ++second) {
            std::string bytes;
            // The no-ops go in as one block, so their sequences must follow one another: serverSeq
            // is read before any of them is handled, and n supplies the step. With 512 packets the
            // byte wraps around twice, which the cast takes care of.
            for (uint32_t n = 0; n < c.nopsPerSecond; ++n)
                bytes += Packet(static_cast<uint8_t>(cur.srv->serverSeq + 1 + n), kFcPktNop, "");
            ASSERT_EQ(cur.Feed(bytes), 1u);
            g_now += 1000;
            FcServerTimerForTest();
        }
        EXPECT_EQ(FcServerCurrentForTest() == nullptr, c.lost);
        FcServerSetActive(false);
    }
}

TEST(FileServerProtocol, InformationPacketSetsValuesAndLatency) {
    // No server is made current by hand here, because the handling of the information packet is
    // itself expected to choose one.
    ClientScope scope;
    FcServer *srv = FcServerAddForTest(0x0100007F, 6112, 0);
    srv->serverSeq = srv->clientSeq = kFcFirstSequence;
    // Latency is the time from the last attempt to the information packet, so an attempt dated 35
    // ms back gives 35 below.
    srv->lastAttempt = g_now - 35;
    // Payload words one and two become c and b. Word seven, at offset 28 of the packet counting
    // the header, becomes a when it is not zero, so 0xA12 in word three is passed over.
    const std::string info = Packet(kFcFirstSequence, kFcPktInfo,
                                    U32(0xC) + U32(0xB) + U32(0xA12) + U32(0) + U32(0) + U32(0) + U32(kFcProtocolAnnounced));
    uint32_t consumed = 0;
    ASSERT_EQ(FcServerReceive(srv, info.data(), static_cast<uint32_t>(info.size()), &consumed), 1u);
    EXPECT_EQ(srv->a, kFcProtocolAnnounced);
    EXPECT_EQ(srv->b, 0xBu);
    EXPECT_EQ(srv->c, 0xCu);
    EXPECT_EQ(srv->latency, 35u);
    EXPECT_EQ(FcServerCurrentForTest(), srv) << "the only ready server is chosen";
    uint32_t dep = 0;
    EXPECT_EQ(FcGetServerState(&dep), kFcStatusDone);
    EXPECT_EQ(dep, kFcProtocolAnnounced);

    // Offset 28 zero: value A comes from offset 12.
    FcServer *second = FcServerAddForTest(0x0200007F, 6112, 0);
    second->serverSeq = second->clientSeq = kFcFirstSequence;
    // With word seven at zero, word three at offset 12 supplies a, here 0x777.
    const std::string info2 =
        Packet(kFcFirstSequence, kFcPktInfo, U32(1) + U32(2) + U32(0x777) + U32(0) + U32(0) + U32(0) + U32(0));
    ASSERT_EQ(FcServerReceive(second, info2.data(), static_cast<uint32_t>(info2.size()), &consumed), 1u);
    EXPECT_EQ(second->a, 0x777u);
}

TEST(FileServers, SelectionByLatency) {
    ClientScope scope;
    // Puts a record into the state an answered server has, without a connection or an information
    // packet.
    auto ready = [](FcServer *s, uint32_t latency) {
        s->flags |= kFcSrvReady;
        s->latency = latency;
    };
    FcServer *first = FcServerAddForTest(0x0100007F, 6112, 0);
    first->a = kFcProtocolAnnounced;
    ready(first, 120);
    FcServerSelectForTest();
    ASSERT_EQ(FcServerCurrentForTest(), first);

    FcServer *second = FcServerAddForTest(0x0200007F, 6112, 1);
    second->a = kFcProtocolAnnounced;
    // 120 - 71 is 49, which is not enough to give up a working server. At 70 the gain is exactly
    // 50 and the change is made, so the margin is inclusive.
    ready(second, 71);
    FcServerSelectForTest();
    EXPECT_EQ(FcServerCurrentForTest(), first) << "71 is not 50 ms better than 120";
    second->latency = 70;
    FcServerSelectForTest();
    EXPECT_EQ(FcServerCurrentForTest(), second) << "70 replaces 120";
    EXPECT_FALSE(first->flags & kFcSrvReady) << "the replaced server counts as lost";
}

TEST(FileServers, EqualLatencyPrefersLowerClass) {
    ClientScope scope;
    // The class 2 server is added first, so a choice that just took the earliest of two equal
    // records would fail here.
    FcServer *high = FcServerAddForTest(0x0300007F, 6112, 2);
    FcServer *low = FcServerAddForTest(0x0400007F, 6112, 1);
    for (FcServer *s : {high, low}) {
        s->flags |= kFcSrvReady;
        s->latency = 40;
        s->a = kFcProtocolAnnounced;
    }
    FcServerSelectForTest();
    EXPECT_EQ(FcServerCurrentForTest(), low);
}

TEST(FileServers, SlowBestWaitsWhileAClassIsUnsettled) {
    ClientScope scope;
    FcServer *slow = FcServerAddForTest(0x0100007F, 6112, 0);
    slow->flags |= kFcSrvReady;
    // The latency of 250 ms makes this server a poor choice as long as another class may still
    // answer, but it is the best one there is once the wait is over.
    slow->latency = 250;
    slow->a = kFcProtocolAnnounced;
    FcServer *waiting = FcServerAddForTest(0x0200007F, 6112, 1);
    waiting->lastAttempt = g_now - 1000;  // asked, no answer yet
    FcServerSelectForTest();
    EXPECT_EQ(FcServerCurrentForTest(), nullptr) << "class 1 may still answer faster";
    g_now += 3000;  // its attempt is now 4,000 ms old: the class has settled
    FcServerSelectForTest();
    EXPECT_EQ(FcServerCurrentForTest(), slow);
}

TEST(FileServers, ChangedPortIsSavedAfterSeventeenTicks) {
    ScratchArchive archive;
    ClientScope scope(archive.Handle());
    FcServer *srv = FcServerAddForTest(0x0100007F, 80, 0);
    srv->flags |= kFcSrvReady;
    srv->latency = 10;
    FcServerSelectForTest();
    ASSERT_EQ(FcServerCurrentForTest(), srv);
    // The save is counted in timer calls, not in time: g_now stays where it is throughout the
    // loop, and the seventeenth call writes the profile.
    for (int tick = 1; tick <= 16; ++tick)
        FcServerTimerForTest();
    EXPECT_EQ(archive.Read(kFcProfileFileId), "") << "nothing saved before the 17th tick";
    FcServerTimerForTest();
    const std::string profile = archive.Read(kFcProfileFileId);
    // The profile is stored as UTF-16, so the number of characters is half the number of bytes.
    std::u16string text(reinterpret_cast<const char16_t *>(profile.data()), profile.size() / 2);
    EXPECT_NE(text.find(u"ClientPort"), std::u16string::npos);
    EXPECT_NE(text.find(u"80"), std::u16string::npos);
    EXPECT_EQ(FcGetClientPort(), 80u);
}

TEST(FileServers, FailedPort80RecordIsTriedNextOn6112) {
    ClientScope scope;
    // An address where nothing listens: the attempt fails and is counted.
    FcServer *srv = FcServerAddForTest(0x4D00007F, 80, 1);
    // The flag stands for an earlier failure on port 80, so the next attempt changes the port
    // before it connects.
    srv->flags |= kFcSrvFailed;
    FcServerConnectAttemptsForTest(1);
    EXPECT_EQ(ExeAddrGetPort(&srv->addr), 6112);
    // The wait is in real time, up to 500 times 10 ms, because the attempt ends on the socket
    // thread and pushing g_now would not bring that about.
    for (int i = 0; i < 500 && FcServerPendingForTest(srv); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(FcServerPendingForTest(srv));
    EXPECT_TRUE(srv->flags & kFcSrvFailed);
    // 6112 goes to 80 after a failure; another port goes to 80 too.
    g_now += 10000;
    FcServerConnectAttemptsForTest(1);
    EXPECT_EQ(ExeAddrGetPort(&srv->addr), 80);
    FcServerStop();
}

TEST(FileServers, ServersThatRefuseOnBothPortsReportNothingFound) {
    ClientScope scope;
    // Two addresses where nothing listens.
    FcServer *a = FcServerAddForTest(0x4E00007F, 6112, 0);
    FcServer *b = FcServerAddForTest(0x4F00007F, 6112, 1);
    auto settle = [&] {
        for (int i = 0; i < 500 && (FcServerPendingForTest(a) || FcServerPendingForTest(b)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    auto attemptBoth = [&] {
        // Ten seconds is more than the 5,000 ms a class waits between attempts, so both classes
        // are due on each call.
        g_now += 10000;
        FcServerConnectAttemptsForTest(0);
        FcServerConnectAttemptsForTest(1);
        settle();
    };
    attemptBoth();
    EXPECT_EQ(ExeAddrGetPort(&a->addr), 6112);
    // One refusal does not make a server unreachable. The status stays known until the second
    // round, which moves both records from 6112 to 80.
    EXPECT_EQ(FcServerStatus(), kFcStatusKnown) << "the other port is still to be tried";
    attemptBoth();
    EXPECT_EQ(ExeAddrGetPort(&a->addr), 80);
    EXPECT_EQ(ExeAddrGetPort(&b->addr), 80);
    EXPECT_EQ(FcServerStatus(), kFcStatusFailed) << "both ports of every server refused";
    // One that answers again is known again.
    b->flags &= ~kFcSrvUnreachable;
    EXPECT_EQ(FcServerStatus(), kFcStatusKnown);
    FcServerStop();
}

TEST(FileServers, LookupPassesRunOnlyForUnresolvedSlotsAtMostEvery30Seconds) {
    // The order of these declarations matters: objects are destroyed in reverse, so the client
    // scope ends while the environment and the hosts file still exist.
    TempDir dir;
    const std::string hosts = dir.Path() + "/hosts";
    { std::ofstream f(hosts); }
    EnvScope env({{"VD_HOSTS", hosts.c_str()}, {"VD_RESOLVE_STRICT", "1"}});
    ClientScope scope;
    FcServerTimerForTest();
    EXPECT_EQ(FcServerLookupsStartedForTest(), 0u) << "all twelve slots are resolved";
    // State 3 counts as resolved. The 1 in the last place leaves a single open slot, which is
    // enough to start a pass.
    const uint8_t states[12] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1};
    FcServerSetSlotStatesForTest(states);
    FcServerTimerForTest();
    EXPECT_EQ(FcServerLookupsStartedForTest(), 1u);
    for (int i = 0; i < 500 && FcServerStatus() == kFcStatusSearching; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(FcServerStatus(), kFcStatusFailed) << "nothing found, no look-up under way";
    // The first jump stops 1 ms short of 30,000 and the second completes it, which pins the limit
    // as inclusive.
    g_now += 29999;
    FcServerTimerForTest();
    EXPECT_EQ(FcServerLookupsStartedForTest(), 1u) << "less than 30 s since the last pass";
    g_now += 1;
    FcServerTimerForTest();
    EXPECT_EQ(FcServerLookupsStartedForTest(), 2u);
    // Waits for the second pass to end, so that no look-up is still running when the hosts file is
    // removed.
    for (int i = 0; i < 500 && FcServerStatus() == kFcStatusSearching; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(FileServers, AttemptsOnePerClassPerPassAtMostTwoPerClassAndFiveInAll) {
    ClientScope scope;
    // Addresses where nothing listens; the test holds the server lock so
    // that the socket thread cannot report the attempts' ends meanwhile.
    std::vector<FcServer *> records[3];
    for (uint32_t cls = 0; cls < 3; ++cls) {
        for (uint32_t i = 0; i < 3; ++i)
            records[cls].push_back(FcServerAddForTest(0x0000507F + ((cls * 3 + i + 1) << 24), 6112, cls));
    }
    auto pending = [&](uint32_t cls) {
        uint32_t n = 0;
        for (FcServer *r : records[cls])
            n += FcServerPendingForTest(r) ? 1 : 0;
        return n;
    };
    auto counts = [&] { return std::vector<uint32_t>{pending(0), pending(1), pending(2)}; };
    OsCritEnter(FcLock(kFcLockServer));
    // The argument 3 takes in all three classes in one pass, while 0, 1 or 2 names a single class.
    FcServerConnectAttemptsForTest(3);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 1})) << "one record per class per pass";
    g_now += 4999;
    FcServerConnectAttemptsForTest(3);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 1})) << "a class attempted under 5,000 ms ago is skipped";
    // At exactly 5,000 ms all classes are due again. Classes 0 and 1 take their second attempt,
    // which makes 2 + 2 + 1 = 5, so class 2 goes without.
    g_now += 1;
    FcServerConnectAttemptsForTest(3);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{2, 2, 1})) << "the pass ends once five are in flight";
    g_now += 5000;
    FcServerConnectAttemptsForTest(2);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{2, 2, 1})) << "no sixth attempt, even for a class with one";
    OsCritLeave(FcLock(kFcLockServer));

    // With the lock released the socket thread can report the refusals, and the loop polls until
    // no attempt is pending.
    for (int i = 0; i < 500 && counts() != std::vector<uint32_t>{0, 0, 0}; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(counts(), (std::vector<uint32_t>{0, 0, 0})) << "every attempt ended as failed";
    g_now += 10000;  // a failure counts as the class's latest attempt
    OsCritEnter(FcLock(kFcLockServer));
    FcServerConnectAttemptsForTest(2);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{0, 0, 1})) << "the ended attempts count no more";
    g_now += 5000;
    FcServerConnectAttemptsForTest(2);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{0, 0, 2}));
    g_now += 5000;
    // Just two attempts are in flight in all, so the total of five cannot be the reason for the
    // refusal: this is the limit of two per class.
    FcServerConnectAttemptsForTest(2);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{0, 0, 2})) << "a class with two in flight is skipped";
    OsCritLeave(FcLock(kFcLockServer));
    FcServerStop();
}
