// The game-server connection and the session entry points against the
// loopback auth server and a loopback game server that share one port on
// two addresses (the client puts its configured port into every game
// address).
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrPriv.h"
#include "GcFixture.h"

using namespace gctest;

namespace {

// The stand-in's derivation in python3, SHA-1 digests in the program's
// order (each 32-bit word least significant byte first):
// user id = sha1(utf16le("tester"))[:16];
// token = sha1(sha1(utf16le("secret7") + utf16le("tester")) + user id)[:16].
const uint8_t kUserId[16] = {0x74, 0x7e, 0x64, 0x36, 0xeb, 0x18, 0x6b, 0x6f,
                             0x65, 0x50, 0x48, 0x61, 0x17, 0x9b, 0x2e, 0x98};
const uint8_t kToken[16] = {0x93, 0x44, 0x90, 0xb6, 0xf5, 0x2e, 0x83, 0xde,
                            0xed, 0x31, 0xc5, 0x1e, 0xca, 0xb1, 0x34, 0x09};
const uint8_t kLoginKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t kInstance[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                               0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
const uint8_t kPlayInstance[16] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
                                   0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF};

// The opening record a game connection must start with, written out field
// by field.
MsgPeerBytes Opening64(uint32_t a, uint32_t b, uint32_t c, const uint8_t key[16], const uint8_t instance[16],
                       uint32_t d, uint32_t e) {
    AuthRecord r(0x000C0500);  // bytes 0, 5 and u16 12
    r.Int(36852).Int(1).Int(a).Int(b).Int(c).Blob(key, 16).Blob(instance, 16).Int(d).Int(e);
    return r.Bytes();
}

MsgPeerBytes AddrBytes(const ExeNetAddr &a) {
    MsgPeerBytes out(24);
    memcpy(out.data(), &a, 24);
    return out;
}

// The login replies of an account: the account record, state, preference
// blob, one character, the info words and the address that completes it.
std::vector<MsgPeerStep> LoginReplies(uint32_t serial, const ExeNetAddr &game) {
    const uint16_t ids[4] = {9, 2, 3, 7};  // {id 9, count 2}, {id 3, count 7}
    const uint32_t masks[4] = {0x11, 0, 0x22, 0};
    const uint8_t prefs[3] = {0xDE, 0xAD, 0x01};
    const uint8_t appearance[4] = {4, 3, 2, 1};
    const uint8_t charKey[16] = {0xC0};
    const uint32_t info[3] = {0x51, 0x52, 0x53};
    return {
        MsgPeerSend(AuthRecord(17).Int(serial).Int(2).Int(1).Blob(masks, 8).Blob(masks + 2, 8).Blob(kLoginKey, 16)
                        .Blob(kInstance, 16).Int(0x77).Array(ids, 8, 200, 1).Int(1).Int(5)),
        MsgPeerSend(AuthRecord(20).Int(serial).Int(3)),
        MsgPeerSend(AuthRecord(22).Int(serial).Array(prefs, 3, 2048, 1)),
        MsgPeerSend(AuthRecord(7).Int(serial).Blob(charKey, 16).Int(44).Str(u"Hero", 20).Array(appearance, 4, 64, 1)),
        MsgPeerSend(AuthRecord(34).Int(serial).Blob(info, 12)),
        MsgPeerSend(AuthRecord(8).Int(serial).Int(2).Blob(AddrBytes(game).data(), 24).Int(0)),
    };
}

class Session : public GcFixture {
protected:
    const Notice *Last(uint32_t code) const {
        const Notice *found = nullptr;
        for (const Notice &n : notices) {
            if (n.code == code)
                found = &n;
        }
        return found;
    }
    template <typename T>
    T Record(uint32_t code) const {
        T out{};
        const Notice *n = Last(code);
        if (n && n->data.size() >= sizeof out)
            memcpy(&out, n->data.data(), sizeof out);
        return out;
    }
};

TEST_F(Session, LoginEndToEndOnLoopback) {
    AuthPeer auth(Ip(1));
    AuthPeer game(Ip(5), auth.Port());
    const ExeNetAddr gameAddr = Addr(5, auth.Port());
    auth.Add(Opening() +
             std::vector<MsgPeerStep>{MsgPeerExpect(56, AuthRecord(56 | 0x8000).Int(1).Blob(kUserId, 16).Blob(kToken, 16))} +
             LoginReplies(1, gameAddr) +
             std::vector<MsgPeerStep>{
                 MsgPeerExpect(15), MsgPeerExpect(14, AuthRecord(14 | 0x8000).Int(1)),
                 MsgPeerExpect(10, AuthRecord(10 | 0x8000).Int(2).Str(u"Hero", 20)),
                 MsgPeerSend(AuthRecord(17).Int(2).Int(2).Int(1).Zero(8).Zero(8).Zero(16).Blob(kPlayInstance, 16)
                                 .Int(0).Array(kLoginKey, 0, 200, 1).Int(0).Int(0)),
                 MsgPeerSend(AuthRecord(8).Int(2).Int(4).Blob(AddrBytes(gameAddr).data(), 24).Int(0)),
                 MsgPeerExpect(13, AuthRecord(13 | 0x8000).Int(0)), MsgPeerDrain()});
    game.SetRole(0, Opening64(1, 2, 3, kLoginKey, kPlayInstance, 4, 5));
    game.Add({MsgPeerSend(AuthRecord(13).Int(25)), MsgPeerExpect(9), MsgPeerExpectEnd()});
    auth.Start();
    game.Start();
    Start(auth.Port());
    InContext([] { GcPortalLogin(u"Tester", u"secret7", nullptr, u"x"); });
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyLogin); })) << auth.Errors();

    const auto login = Record<GcLoginRecord>(kGcNotifyLogin);
    EXPECT_EQ(login.result, 0u);
    EXPECT_EQ(std::u16string(login.accountName), u"Tester");
    EXPECT_EQ(std::u16string(login.extra), u"x");
    EXPECT_EQ(login.address.ip, gameAddr.ip);
    EXPECT_EQ(login.region, 2);
    EXPECT_EQ(login.accountState, 3u);
    EXPECT_EQ(login.accountType, 1u);
    EXPECT_EQ(login.accountValue, 0x77u);
    EXPECT_EQ(memcmp(login.loginKey, kLoginKey, 16), 0);
    EXPECT_EQ(memcmp(login.instance, kInstance, 16), 0);
    EXPECT_EQ(login.mask, 0x11u);
    EXPECT_EQ(login.secondMask, 0x22u);
    EXPECT_EQ(login.flag, 1u);
    EXPECT_EQ(login.counter, 5u);
    EXPECT_EQ(login.infoFlag, 1u);
    EXPECT_EQ(login.info[0], 0x51);
    // The session follows the record; the first character became current.
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifySessionState); }));
    const std::vector<uint32_t> codes = Codes();
    EXPECT_LT(std::find(codes.begin(), codes.end(), kGcNotifyLogin) - codes.begin(),
              std::find(codes.begin(), codes.end(), kGcNotifySessionState) - codes.begin());
    InContext([&] {
        EXPECT_EQ(GcGetRegion(), 2);
        EXPECT_EQ(GcAccountListGetCount(3), 7u);
        EXPECT_EQ(GcAccountListGetCount(9), 2u);
        EXPECT_EQ(GcAccountListGetCount(4), 0u);
        EXPECT_EQ(GcGetAccountContentBits(0), 0x11u);
        GcCharacterEntry e{};
        GcCharacterGetByName(nullptr, &e);
        EXPECT_EQ(std::u16string(e.name), u"Hero");
        EXPECT_EQ(e.value, 44u);
        CArray<uint8_t> prefs{};
        GcPrefsGet(&prefs);
        EXPECT_EQ(ArrayGetCount(&prefs), 3u);
        ArrayDestroy(&prefs);
        // Known bytes are not sent again.
        const uint8_t same[3] = {0xDE, 0xAD, 0x01};
        EXPECT_EQ(GcPrefsUpload(3, same), 1u);
        GcCharacterPlay(u"Hero");
    });
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyCharacterPlay); })) << auth.Errors();
    const auto play = Record<GcCharacterPlayRecord>(kGcNotifyCharacterPlay);
    EXPECT_EQ(play.result, 0u);
    EXPECT_EQ(play.region, 4);
    EXPECT_EQ(memcmp(play.instance, kPlayInstance, 16), 0);

    InContext([&] { GcGameConnect(1, 2, &play.address, 3, 4, 5); });
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyGameConnect); })) << game.Errors();
    EXPECT_EQ(Record<GcGameConnectRecord>(kGcNotifyGameConnect).result, 0u);
    EXPECT_NE(GcGetGameConn(), nullptr);
    EXPECT_EQ(AgentGetGameConn(), GcGetGameConn());
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyPing); }));
    uint32_t last = 0, average = 0;
    GcGetPing(&last, &average);
    EXPECT_EQ(last, 25u);

    InContext([] { EXPECT_EQ(GcGameLeave(), 1); });
    Advance(4000);
    ASSERT_TRUE(WaitFor([&] { return GcGetGameConn() == nullptr; }));
    EXPECT_EQ(AgentGetGameConn(), nullptr);
    EXPECT_EQ(GcGameStatus(), 1);
    InContext([] { GcLogout(); });
    InContext([] {
        EXPECT_EQ(GcGetAccountContentBits(1), 0u);
        GcCharacterEntry e{};
        EXPECT_EQ(GcCharacterGet(0, &e), 0u);
    });
    ASSERT_TRUE(game.WaitDone(1));
    EXPECT_EQ(game.Errors(), "");
    Settle(100);
    EXPECT_EQ(auth.Errors(), "");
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
        GrPerfResetForTest();
        for (uint32_t f = 0; f < row.frames; ++f)
            GrPerfFrameEnd();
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
