// The game-server connection and the session entry points against the
// loopback auth server and a loopback game server that share one port on
// two addresses (the client puts its configured port into every game
// address).
#include "GcFixture.h"
#include "LoginRoad.h"

using namespace gctest;

namespace {

const uint8_t *const kLoginKey = kLoginRoadKey;
const uint8_t *const kInstance = kLoginRoadInstance;

MsgPeerBytes Opening64(uint32_t a, uint32_t b, uint32_t c, const uint8_t key[16], const uint8_t instance[16],
                       uint32_t d, uint32_t e) {
    return LoginRoadOpening64(a, b, c, key, instance, d, e);
}

using Session = GcFixture;

// The login road (shared with the whole-program road): log in, lists and
// preferences, play, enter the game server, leave and log out.
TEST_F(Session, LoginEndToEndOnLoopback) {
    AuthPeer auth(Ip(1));
    AuthPeer game(Ip(5), auth.Port());
    const ExeNetAddr gameAddr = Addr(5, auth.Port());
    auth.Add(LoginRoadAuthScript(gameAddr, false));
    game.SetRole(0, LoginRoadGameOpening());
    game.Add(LoginRoadGameScript());
    auth.Start();
    game.Start();
    Start(auth.Port());
    EXPECT_TRUE(LoginRoadRun(
        *this, gameAddr, [](bool ok, const std::string &what) { EXPECT_TRUE(ok) << what; },
        [&] { return auth.Errors() + game.Errors(); }));
    ASSERT_TRUE(game.WaitDone(1));
    EXPECT_EQ(game.Errors(), "");
    Settle(100);
    EXPECT_EQ(auth.Errors(), "");
    EXPECT_EQ(game.Accepted(), 1u) << "one game connection";
}

TEST_F(Session, WrongPasswordFailsLogin) {
    AuthPeer auth(Ip(1));
    // The server knows the token of the right password only: it refuses.
    auth.Add(Opening() + std::vector<MsgPeerStep>{MsgPeerExpect(56), MsgPeerSend(AuthRecord(3).Int(1).Int(7)),
                                                  MsgPeerDrain()});
    auth.Start();
    Start(auth.Port());
    InContext([] { GcPortalLogin(u"Tester", u"wrong", u"Hero", nullptr); });
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyLogin); }));
    EXPECT_EQ(Record<GcLoginRecord>(kGcNotifyLogin).result, 7u);
    InContext([] { EXPECT_EQ(GcSessionState(), 0u); });
}

TEST_F(Session, LogoutWhileLoginWaitsCancelsAndDropsTheConnection) {
    AuthPeer auth(Ip(1));
    // The account state tells the test that the server has the login.
    auth.Add(Opening() + std::vector<MsgPeerStep>{MsgPeerExpect(56), MsgPeerSend(AuthRecord(20).Int(1).Int(3)),
                                                  MsgPeerDrain()});
    auth.Start();
    Start(auth.Port());
    InContext([] {
        // Nothing is known of the server's preferences yet.
        const uint8_t blob[2] = {1, 2};
        EXPECT_EQ(GcPrefsUpload(2, blob), 0u);
        GcPortalLogin(u"Tester", u"secret7", u"Hero", nullptr);
    });
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyAccountState); })) << auth.Errors();
    InContext([] { GcLogout(); });
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyLogin); }));
    EXPECT_EQ(Record<GcLoginRecord>(kGcNotifyLogin).result, 1u);
    EXPECT_NE(AuthStatus(), 0);
    // The server saw the connection end after the login, with no log-out
    // message.
    ASSERT_TRUE(auth.WaitDone(1));
    EXPECT_EQ(auth.Errors(), "");
    for (const MsgPeerBytes &r : auth.Session(0)->Records())
        EXPECT_NE(Word(r, 0) & 0x7FFF, 13u);
}

// Portal failures become login records with the portal's detail words.
TEST_F(Session, PortalFailuresPostLoginRecords) {
    const char16_t *two[] = {u"a", u"b"};
    struct Row {
        const char *what;
        uint32_t code;
        int16_t result;
        int accounts;  // -1: the stand-in's own; else that many names
        int16_t listResult;
        uint32_t expected;  // ~0u: no record
    };
    const Row rows[] = {
        {"42 becomes 242", 0, 42, -1, 0, 242}, {"7 passes", 0, 7, -1, 0, 7},
        {"two accounts", 4, 0, 2, 0, 245},     {"no account", 4, 0, 0, 0, 244},
        {"no account, result", 4, 0, 0, 5, 249}, {"unexpected code", 5, 0, -1, 0, 243},
        {"code 6 ignored", 6, 0, -1, 0, ~0u},
    };
    Start(1);
    for (const Row &row : rows) {
        notices.clear();
        InContext([&] {
            GcPortalRegister();
            GcPortalNotifyRecord r{};
            r.result = row.code == 4 ? row.listResult : row.result;
            r.detail[0] = 0x1234;
            if (row.code == 4) {
                r.accounts.names = row.accounts > 0 ? two : nullptr;
                r.accounts.count = row.accounts > 0 ? uint32_t(row.accounts) : 0;
            }
            GcPortalScriptForTest(row.code, r);
        });
        Settle(30);
        if (row.expected == ~0u) {
            EXPECT_FALSE(Has(kGcNotifyLogin)) << row.what;
            continue;
        }
        ASSERT_TRUE(Has(kGcNotifyLogin)) << row.what;
        const auto rec = Record<GcLoginRecord>(kGcNotifyLogin);
        EXPECT_EQ(rec.result, row.expected) << row.what;
        EXPECT_EQ(rec.portalDetail[1], 0x1234) << row.what;
    }
}

TEST_F(Session, HiddenEntryPointLeavesPortalUnbound) {
    InContext([] { GcPortalHideForTest("PortalCancelLogin"); });
    Start(1);
    EXPECT_EQ(GcPortalIsInitialized(), 0u);
    for (int i = 0; i < 2; ++i) {
        notices.clear();
        InContext([] { GcPortalLogin(u"Tester", u"secret7", u"Hero", nullptr); });
        ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyLogin); }));
        EXPECT_EQ(Record<GcLoginRecord>(kGcNotifyLogin).result, 248u);
    }
}

// The game connection's own messages: the frame-time answer, a send before
// the key exchange, the server's reason.
int g_earlySends = 0;
uint32_t g_framesInWindow = 0;
uint32_t FramesInWindow() {
    return g_framesInWindow;
}
int SendEarly(uint32_t type, ExeSocket *socket, uint32_t size, const void *data, void **session) {
    const int rc = GcGameOnConn(type, socket, size, data, session);
    if (type == kGcConnUp && rc && GcGetGameConn()) {
        // Not keyed yet: this message must never reach the server.
        const uintptr_t values[] = {11, 999};
        MsgConnSendFields(GcGetGameConn(), values, 2);
        ++g_earlySends;
    }
    return rc;
}

TEST_F(Session, GameConnectionFrameTimeEarlySendAndReason) {
    struct Row {
        uint32_t frames;
        uint32_t answer;
    };
    const Row rows[] = {{25, 40}, {60, 16}, {0, 40}};
    AuthPeer auth(Ip(1));
    auth.Start();
    Start(auth.Port());
    for (uint32_t i = 0; i < 3; ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.frames);
        AuthPeer game(Ip(uint8_t(6 + i)), auth.Port());
        game.SetRole(0, Opening64(0, 0, 0, kLoginKey, kInstance, 0, 0));
        game.Add({MsgPeerSend(AuthRecord(12)), MsgPeerExpect(11, AuthRecord(11 | 0x8000).Int(row.answer)),
                  MsgPeerSend(AuthRecord(11).Int(17)), MsgPeerExpectEnd()});
        game.Start();
        notices.clear();
        g_earlySends = 0;
        g_framesInWindow = row.frames;
        GcSetFrameCounter(FramesInWindow);
        const ExeNetAddr addr = Addr(uint8_t(6 + i), auth.Port());
        InContext([&] {
            GcSrvSetGameCallback(SendEarly);
            memcpy(GcData()->loginKey, kLoginKey, 16);
            memcpy(GcData()->instance, kInstance, 16);
            GcGameConnect(0, 0, &addr, 0, 0, 0);
        });
        ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyGameClosed); })) << game.Errors();
        EXPECT_EQ(g_earlySends, 1);
        // The server's reason, not "lost".
        EXPECT_EQ(Record<uint32_t>(kGcNotifyGameClosed), 17u);
        EXPECT_EQ(Record<GcGameConnectRecord>(kGcNotifyGameConnect).result, 0u);
        ASSERT_TRUE(WaitFor([&] { return GcGetGameConn() == nullptr; }));
        EXPECT_EQ(GcGameStatus(), 17);
        ASSERT_TRUE(game.WaitDone(1));
        EXPECT_EQ(game.Errors(), "");
    }
}

}  // namespace
