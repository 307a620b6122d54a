/*
 * Plays one account's whole visit on loopback from both sides: step lists for an auth server and a
 * game server, and a client run that checks what it makes of their answers. The two sides have to
 * agree on order, serials and values. The client logs in, reads the account back, plays its
 * character, joins and leaves the game server and logs out, waiting for a notification between
 * stages. The login's key and the play's instance link the two servers, since the game opening
 * carries both.
 */
#include "LoginRoad.h"

#include <algorithm>
#include <cstring>

#include "GcHarness.h"
#include "WorldGame.h"

namespace {

// The portal stand-in's user id and token of kLoginRoadAccount with
// kLoginRoadPassword, as login_ids.py beside this file derives them.
const uint8_t kUserId[16] = {0x24, 0xbe, 0xaf, 0x1d, 0xab, 0x98, 0x52, 0x0b,
                             0xe7, 0x1d, 0x38, 0xd0, 0xb9, 0xa9, 0xbe, 0xbb};
const uint8_t kToken[16] = {0xcf, 0x12, 0x29, 0x03, 0x35, 0x06, 0x63, 0xbc,
                            0x09, 0x00, 0x65, 0x61, 0x84, 0xe8, 0x32, 0xba};

MsgPeerBytes AddrBytes(const ExeNetAddr &a) {
    MsgPeerBytes out(24);
    memcpy(out.data(), &a, 24);
    return out;
}

}  // namespace

// The login replies of an account: the account record, state, preference
// blob, one character, the info words (when it needs the second factor) and
// the address that completes it.
std::vector<MsgPeerStep> LoginRoadLoginReplies(uint32_t serial, const ExeNetAddr &game, const LoginRoadAccount &account) {
    // Two pairs of 16-bit values, sent as 8 single bytes. The run's default expectation reads the
    // second pair back as list 3 with count 7, and list 4, which is absent here, as 0.
    const uint16_t ids[4] = {9, 2, 3, 7};  // {id 9, count 2}, {id 3, count 7}
    const uint32_t masks[4] = {0x11, 0, 0x22, 0};
    const uint8_t prefs[3] = {0xDE, 0xAD, 0x01};
    const uint8_t appearance[4] = {4, 3, 2, 1};
    const uint8_t charKey[16] = {0xC0};
    const uint32_t info[3] = {0x51, 0x52, 0x53};
    std::vector<MsgPeerStep> steps = {
        MsgPeerSend(AuthRecord(17).Int(serial).Int(uint32_t(account.region)).Int(1).Blob(masks, 8).Blob(masks + 2, 8)
                        .Blob(kLoginRoadKey, 16).Blob(kLoginRoadInstance, 16).Int(0x77).Array(ids, 8, 200, 1)
                        .Int(account.agreement).Int(5)),
        MsgPeerSend(AuthRecord(20).Int(serial).Int(account.state)),
        MsgPeerSend(AuthRecord(22).Int(serial).Array(prefs, 3, 2048, 1)),
        MsgPeerSend(AuthRecord(7).Int(serial).Blob(charKey, 16).Int(44).Str(u"Hero", 20).Array(appearance, 4, 64, 1)),
    };
    // Without this record the run expects infoFlag 0; with it, infoFlag 1 and info[0] equal to
    // 0x51.
    if (account.secondFactor)
        steps.push_back(MsgPeerSend(AuthRecord(34).Int(serial).Blob(info, 12)));
    steps.push_back(
        MsgPeerSend(AuthRecord(8).Int(serial).Int(uint32_t(account.region)).Blob(AddrBytes(game).data(), 24).Int(0)));
    return steps;
}

namespace {

// State 3, region 2, agreement 1 and the second factor are the defaults of LoginRoadExpect, so a
// run without expectations of its own fits this script. Change one side and the other has to
// follow.
std::vector<MsgPeerStep> LoginReplies(uint32_t serial, const ExeNetAddr &game) {
    return LoginRoadLoginReplies(serial, game, LoginRoadAccount{3, 2, 1, true});
}

std::vector<MsgPeerStep> operator+(std::vector<MsgPeerStep> a, const std::vector<MsgPeerStep> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

const char16_t kLoginRoadAccount[] = u"tester@vendral.test";
const char16_t kLoginRoadPassword[] = u"secret7";

// The code keeps its 0x8000 bit because the decoder copies the code word into the record unmasked
// and the comparison covers those bytes. The record is 4 + 4 + 16 + 16 = 40 bytes, with serial 1
// for the login.
MsgPeerBytes LoginRoadLoginRequest() {
    return AuthRecord(56 | 0x8000).Int(1).Blob(kUserId, 16).Blob(kToken, 16);
}

const uint8_t kLoginRoadKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t kLoginRoadInstance[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                                        0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
const uint8_t kLoginRoadPlayInstance[16] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
                                            0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF};

MsgPeerBytes AuthPeerHello(uint32_t challenge, uint32_t value) {
    return AuthRecord(1).Int(challenge).Int(value).Int(0).Int(0);
}

std::vector<MsgPeerStep> AuthPeerOpening(uint32_t challenge, uint32_t value) {
    return {MsgPeerExpect(1), MsgPeerExpect(2), MsgPeerSend(AuthPeerHello(challenge, value)), MsgPeerExpect(0),
            MsgPeerExpect(35)};
}

// Builds 64 bytes: the 4-byte head, five words (20), key and instance (32) and two closing words
// (8). The head lies in memory as 00 05 0C 00 on a little-endian machine.
MsgPeerBytes LoginRoadOpening64(uint32_t a, uint32_t b, uint32_t c, const uint8_t key[16], const uint8_t instance[16],
                                uint32_t d, uint32_t e) {
    AuthRecord r(0x000C0500);  // bytes 0, 5 and u16 12
    r.Int(36852).Int(1).Int(a).Int(b).Int(c).Blob(key, 16).Blob(instance, 16).Int(d).Int(e);
    return r.Bytes();
}

// Serial 1 belongs to the login and serial 2 to the play, whose address record gives region 4
// where the login gave 2. An await lets a client close after the opening and ends the script
// quietly, whereas an expect turns that close into a failure. With travel, other messages are
// passed over until 41, the answer goes out under serial 3 and the rest is read until the client
// closes.
std::vector<MsgPeerStep> LoginRoadAuthScript(const ExeNetAddr &game, bool idleClientsWelcome,
                                             const ExeNetAddr *travel) {
    const MsgPeerBytes login = LoginRoadLoginRequest();
    return AuthPeerOpening() +
           std::vector<MsgPeerStep>{idleClientsWelcome ? MsgPeerAwait(56, login) : MsgPeerExpect(56, login)} +
           LoginReplies(1, game) +
           std::vector<MsgPeerStep>{
               MsgPeerExpect(15), MsgPeerExpect(14, AuthRecord(14 | 0x8000).Int(1)),
               MsgPeerExpect(10, AuthRecord(10 | 0x8000).Int(2).Str(u"Hero", 20)),
               MsgPeerSend(AuthRecord(17).Int(2).Int(2).Int(1).Zero(8).Zero(8).Zero(16).Blob(kLoginRoadPlayInstance, 16)
                               .Int(0).Array(kLoginRoadKey, 0, 200, 1).Int(0).Int(0)),
               MsgPeerSend(AuthRecord(8).Int(2).Int(4).Blob(AddrBytes(game).data(), 24).Int(0)),
               travel ? MsgPeerAwait(41) : MsgPeerExpect(13, AuthRecord(13 | 0x8000).Int(0))} +
           (travel ? std::vector<MsgPeerStep>{MsgPeerSend(WorldGameTravelReply(3, *travel)), MsgPeerDrain()}
                   : std::vector<MsgPeerStep>{MsgPeerDrain()});
}

// The numbers 1 to 5 match the arguments the client's run gives GcGameConnect. The key is the
// login's but the instance is the play's, so a client that still sends the login's instance does
// not match.
MsgPeerBytes LoginRoadGameOpening() {
    return LoginRoadOpening64(1, 2, 3, kLoginRoadKey, kLoginRoadPlayInstance, 4, 5);
}

// The 25 is the ping the client's run reads back. Expecting 9 and then the end leaves no room for
// another message before or after the leave.
std::vector<MsgPeerStep> LoginRoadGameScript() {
    return {MsgPeerSend(AuthRecord(13).Int(25)), MsgPeerExpect(9), MsgPeerExpectEnd()};
}

namespace {

// Records what the game module is told of the game connection, and passes
// it on to the listener the program registered, if any.
struct GameConnWatch {
    // Static because the listener is a plain function without a context argument, so two watches
    // alive at once would overwrite each other's state.
    static inline MsgConn *told = nullptr;
    static inline GcGameConnListener next = nullptr;
    GameConnWatch() {
        told = nullptr;
        next = GcSetGameConnListener(Tell);
    }
    ~GameConnWatch() { GcSetGameConnListener(next); }
    static void Tell(MsgConn *conn) {
        told = conn;
        if (next)
            next(conn);
    }
};

}  // namespace

// Returns false only when a wait fails, because the later stages need what it brings. A failed
// check is reported and the run goes on, so true does not mean that the checks passed.
bool LoginRoadRun(GcHarness &client, const ExeNetAddr &game, const LoginRoadCheck &check,
                  const std::function<std::string()> &peerErrors, const LoginRoadExpect &expect) {
    const auto waited = [&](bool ok, const std::string &what) {
        check(ok, ok || !peerErrors ? what : what + " (" + peerErrors() + ")");
        return ok;
    };
    client.InContext([] { GcPortalLogin(kLoginRoadAccount, kLoginRoadPassword, nullptr, u"x"); });
    if (!waited(client.WaitFor([&] { return client.Has(kGcNotifyLogin); }), "the login's record arrives"))
        return false;

    const auto login = client.Record<GcLoginRecord>(kGcNotifyLogin);
    check(login.result == 0, "login result 0");
    check(std::u16string(login.accountName) == kLoginRoadAccount, "account name");
    check(std::u16string(login.extra) == u"x", "the caller's extra text");
    check(login.address.ip == game.ip, "the game server's address");
    check(login.region == expect.region, "region");
    check(login.accountState == expect.state, "account state");
    check(login.accountType == 1, "account type");
    check(login.accountValue == 0x77, "account value");
    check(memcmp(login.loginKey, kLoginRoadKey, 16) == 0, "login key");
    check(memcmp(login.instance, expect.instance ? expect.instance : kLoginRoadInstance, 16) == 0, "instance");
    check(login.mask == 0x11 && login.secondMask == 0x22, "content masks");
    check(login.flag == expect.flag && login.counter == 5, "flag and counter");
    check(expect.secondFactor ? login.infoFlag == 1 && login.info[0] == 0x51 : login.infoFlag == 0, "info words");
    // The session follows the record; the first character became current.
    if (!waited(client.WaitFor([&] { return client.Has(kGcNotifySessionState); }), "the session state follows"))
        return false;
    // Both codes have arrived by now, so neither search yields end() and comparing the positions
    // compares the order of arrival.
    const std::vector<uint32_t> codes = client.Codes();
    check(std::find(codes.begin(), codes.end(), kGcNotifyLogin) <
              std::find(codes.begin(), codes.end(), kGcNotifySessionState),
          "the login record before the session state");
    client.InContext([&] {
        check(GcGetRegion() == expect.region, "the session's region");
        check(GcAccountListGetCount(expect.list) == expect.listCount && GcAccountListGetCount(4) == 0,
              "account list counts");
        check(GcGetAccountContentBits(0) == 0x11, "content bits");
        GcCharacterEntry e{};
        GcCharacterGetByName(nullptr, &e);
        check(std::u16string(e.name) == u"Hero" && e.value == expect.heroValue, "the current character");
        CArray<uint8_t> prefs{};
        GcPrefsGet(&prefs);
        check(ArrayGetCount(&prefs) == 3, "the preference blob");
        ArrayDestroy(&prefs);
        // Known bytes are not sent again.
        const uint8_t same[3] = {0xDE, 0xAD, 0x01};
        check(GcPrefsUpload(3, same) == 1, "known preferences are not sent again");
        GcCharacterPlay(u"Hero");
    });
    if (!waited(client.WaitFor([&] { return client.Has(kGcNotifyCharacterPlay); }), "the play's record arrives"))
        return false;
    const auto play = client.Record<GcCharacterPlayRecord>(kGcNotifyCharacterPlay);
    check(play.result == 0 && play.region == expect.playRegion, "play result and region");
    check(memcmp(play.instance, kLoginRoadPlayInstance, 16) == 0, "play instance");

    // Registered before the connect so that the call for the new connection is not missed, and
    // alive to the end of the function so that the connection's end reaches it too. Its destructor
    // puts the earlier listener back on the early returns as well.
    GameConnWatch watch;
    client.InContext([&] { GcGameConnect(1, 2, &play.address, 3, 4, 5); });
    if (!waited(client.WaitFor([&] { return client.Has(kGcNotifyGameConnect); }), "the game connection's record"))
        return false;
    check(client.Record<GcGameConnectRecord>(kGcNotifyGameConnect).result == 0, "game connect result 0");
    check(GcGetGameConn() != nullptr && GameConnWatch::told == GcGetGameConn(),
          "the game module is told of the game connection");
    if (!waited(client.WaitFor([&] { return client.Has(kGcNotifyPing); }), "the game server's ping"))
        return false;
    uint32_t last = 0, average = 0;
    GcGetPing(&last, &average);
    check(last == 25, "ping 25 ms");

    client.InContext([&] { check(GcGameLeave() == 1, "leave"); });
    // Moves the event clock 4 seconds on, so timers due in that span can fire without the test
    // waiting that long.
    client.Advance(4000);
    if (!waited(client.WaitFor([&] { return GcGetGameConn() == nullptr; }), "the game connection ends"))
        return false;
    check(GameConnWatch::told == nullptr && GcGameStatus() == 1, "left in order");
    client.InContext([] { GcLogout(); });
    client.InContext([&] {
        GcCharacterEntry e{};
        check(GcGetAccountContentBits(1) == 0 && GcCharacterGet(0, &e) == 0, "logged out: nothing of the account kept");
    });
    return true;
}
