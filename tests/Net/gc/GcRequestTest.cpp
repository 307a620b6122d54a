// The request queue against the loopback auth server, driven with a request
// kind of the tests: it sends auth code 23 {serial} and posts {result,
// serial} as notification 900 when it completes.
#include "GcFixture.h"

using namespace gctest;

namespace {

constexpr uint32_t kTestNotify = 900;

// The tests create these with new and keep no list of their own. Afterwards the queue finds them
// by serial through GcRequestFind, so the serial is what ties a request to its reply and its
// record.
class TestRequest : public CGcRequest {
public:
    explicit TestRequest(uint32_t kindNumber) : CGcRequest(kGcReqFlag | kindNumber, kGcServerAuth) {}
    void Send() override {
        const uintptr_t values[] = {23, serial};
        GcAuthSend(values, 2);
        ++sends;
    }
    // Two 32-bit words, result first. Results() reads them back at byte offsets 0 and 4, so the
    // order here and there must stay the same.
    void Complete() override {
        const uint32_t record[2] = {result, serial};
        GcPost(kTestNotify, record, sizeof record);
    }
    void OnAccountState(uint32_t value) override { accountState = value; }
    // Static, so the counts can still be read when the request objects are gone. They also outlive
    // a test, which is why SetUp zeroes them.
    static inline uint32_t sends = 0;
    static inline uint32_t accountState = 0;
};

MsgPeerBytes Result(uint32_t serial, uint32_t result) {
    return AuthRecord(3).Int(serial).Int(result);
}

// The client's message begins with its code plus the 0x8000 bit: 23 | 0x8000 is 0x8017, followed
// by the serial that Send() put in.
MsgPeerStep ExpectRequest(uint32_t serial) {
    return MsgPeerExpect(23, AuthRecord(23 | 0x8000).Int(serial));
}

class Requests : public GcFixture {
protected:
    void SetUp() override {
        GcFixture::SetUp();
        TestRequest::sends = 0;
        TestRequest::accountState = 0;
    }
    // The peer listens before the client dials. The reconnect only begins the connection, so a
    // request pumped right after this can still be seen in kGcReqWaitConn.
    void Connect(AuthPeer &peer) {
        peer.Start();
        Start(peer.Port());
        InContext([] { GcAuthReconnect(0); });
    }
    // The {result, serial} records of the test kind, in posting order.
    std::vector<std::pair<uint32_t, uint32_t>> Results() const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        // Other notices, such as account or session state, are passed over. The list is built
        // afresh on each call, so it can be polled inside WaitFor.
        for (const Notice &n : notices) {
            if (n.code == kTestNotify)
                out.push_back({Word(n.data, 0), Word(n.data, 4)});
        }
        return out;
    }
    uint32_t StateOf(uint32_t serial) {
        CGcRequest *q = GcRequestFind(serial);
        // ~0u stands for a serial the queue does not know, so a poll neither follows a null
        // pointer nor mistakes a finished request for a waiting one.
        return q ? q->state : ~0u;
    }
    void Pump() {
        InContext([] { GcRequestPump(); });
    }
};

}  // namespace

TEST_F(Requests, OneAtATimeInCreationOrder) {
    AuthPeer peer(Ip(1));
    // A data-only reply (the account state) leaves the first waiting.
    peer.Add(Opening() + std::vector<MsgPeerStep>{ExpectRequest(1), MsgPeerSend(AuthRecord(20).Int(1).Int(42)),
                                                  MsgPeerPause(200), MsgPeerSend(Result(1, 0)), ExpectRequest(2),
                                                  MsgPeerSend(Result(2, 14)), MsgPeerDrain()});
    Connect(peer);
    InContext([] {
        new TestRequest(1);
        new TestRequest(0x30);
        GcRequestPump();
    });
    // The first waits for the connection, the second is not even started.
    EXPECT_EQ(StateOf(1), kGcReqWaitConn);
    EXPECT_EQ(StateOf(2), kGcReqNew);
    // The account state arrives before the peer's pause of 200, so the checks up to the next wait
    // look at the time when request 1 is sent but not yet answered.
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyAccountState); }));
    EXPECT_EQ(StateOf(1), kGcReqWaitReply);
    // The first request is made with kind 1 because the account state is handed to that kind only.
    EXPECT_EQ(TestRequest::accountState, 42u);
    EXPECT_EQ(StateOf(2), kGcReqNew);
    EXPECT_EQ(TestRequest::sends, 1u);
    ASSERT_TRUE(WaitFor([&] { return Results().size() == 2; }));
    EXPECT_EQ(Results(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {14, 2}}));
    // Result 14 is followed by the session state.
    Settle(20);
    const std::vector<uint32_t> codes = Codes();
    const auto last = std::find(codes.rbegin(), codes.rend(), kTestNotify);
    // The search runs backwards, so last - 1 is the notice posted just after the final test
    // record. This check makes sure there is one to read.
    ASSERT_NE(last, codes.rbegin());
    EXPECT_EQ(*(last - 1), kGcNotifySessionState);
    // Only one: result 0 of the first request brought no session state.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kGcNotifySessionState), 1);
    InContext([] { GcConnShutdown(); });
    ASSERT_TRUE(peer.WaitDone(1));
    EXPECT_EQ(peer.Errors(), "");
}

TEST_F(Requests, CancelAllWhileTheHeadWaitsPostsEveryRecordInOrder) {
    AuthPeer peer(Ip(1));
    peer.Add(Opening() + std::vector<MsgPeerStep>{ExpectRequest(1), MsgPeerDrain()});
    Connect(peer);
    InContext([] {
        for (int i = 0; i < 3; ++i)
            new TestRequest(0x30 + i);
        GcRequestPump();
    });
    // Cancelling before the head is sent would leave the send count at 0 and test another case.
    ASSERT_TRUE(WaitFor([&] { return StateOf(1) == kGcReqWaitReply; }));
    InContext([] {
        GcRequestCancelMask(0xFFFFFFFF);
        GcRequestPump();
    });
    ASSERT_TRUE(WaitFor([&] { return Results().size() == 3; }));
    // A cancelled request completes with result 1. Requests 2 and 3 get their records without ever
    // being sent, so the send count stays at 1.
    EXPECT_EQ(Results(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(TestRequest::sends, 1u);
    // A reply for a request that is gone changes nothing.
    InContext([] { GcReplyResult(1, 0); });
    EXPECT_EQ(Results().size(), 3u);
}

TEST_F(Requests, ADropWhileWaitingForTheReplyGivesSeven) {
    AuthPeer peer(Ip(1));
    // The peer reads the request and closes without an answer, so the 7 is given by the client
    // itself.
    peer.Add(Opening() + std::vector<MsgPeerStep>{ExpectRequest(1), MsgPeerClose()});
    Connect(peer);
    InContext([] {
        new TestRequest(0x30);
        GcRequestPump();
    });
    ASSERT_TRUE(WaitFor([&] { return Results().size() == 1; }));
    EXPECT_EQ(Results()[0], std::make_pair(7u, 1u));
}

TEST_F(Requests, UnreachableServerCompletesEachRequestWithItsStatus) {
    // No auth address at all: the look-up finds none.
    Hosts({});
    // The port does not matter here, since no address is found to dial.
    Start(1);
    InContext([] {
        GcAuthReconnect(0);
        new TestRequest(0x30);
        new TestRequest(0x31);
        GcRequestPump();
    });
    ASSERT_TRUE(WaitFor([&] { return Results().size() == 2; }));
    // The failure of the first does not hold up the second: both are completed with 26, and
    // neither reaches Send().
    EXPECT_EQ(Results(), (std::vector<std::pair<uint32_t, uint32_t>>{{26, 1}, {26, 2}}));
    EXPECT_EQ(TestRequest::sends, 0u);
}

TEST_F(Requests, SerialsSkipZeroAndRepliesNeedTheRightStateAndKind) {
    // The next serial is 0xFFFFFFFF. The one after would wrap to 0, which is skipped, so the
    // second request gets 1.
    GcRequestResetForTest(0xFFFFFFFEu);
    Start(1);
    InContext([&] {
        auto *a = new TestRequest(0x30);
        auto *b = new TestRequest(0x1d);
        EXPECT_EQ(a->serial, 0xFFFFFFFFu);
        EXPECT_EQ(b->serial, 1u);
        // Not waiting for a reply: results and state replies are ignored.
        GcReplyResult(1, 0);
        GcReplyAccountState(1, 5);
        EXPECT_EQ(b->state, kGcReqNew);
        // The state is set by hand because nothing is pumped or sent in this test. From here only
        // the kind decides which reply is taken.
        b->state = kGcReqWaitReply;
        GcReplyAccountState(1, 5);  // kind 1 only
        EXPECT_EQ(TestRequest::accountState, 0u);
        GcReplyCatalog(1, 2, 3);  // kind 0x1d: completes
        EXPECT_EQ(b->state, kGcReqComplete);
        // Neither request is pumped to its end, so the queue is emptied by hand.
        GcRequestDestroyAll();
    });
}
