// The friend table against the loopback auth server: its requests arrive as
// the server decodes them, and the server's answers and status reports
// reach the table as posted notifications on the game's context.
#include <string>
#include <vector>

#include "../../Net/gc/GcFixture.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Friend/FriendInt.h"

using namespace gctest;

namespace {

std::vector<uint32_t> g_friendWireUi;

const FriendWorld &FriendWireWorld() {
    static FriendWorld world = [] {
        FriendWorld w = FriendRealWorld();
        w.postUi = [](uint32_t code, const uintptr_t *) { g_friendWireUi.push_back(code); };
        w.postText = [](uint32_t, const char16_t *) {};
        return w;
    }();
    return world;
}

// The auth server's request result {serial, result}.
MsgPeerBytes FriendResult(uint32_t serial, uint32_t result) {
    return AuthRecord(3).Int(serial).Int(result);
}

class FriendWire : public GcFixture {
protected:
    void SetUp() override {
        GcFixture::SetUp();
        g_friendWireUi.clear();
        FriendSetWorldForTest(&FriendWireWorld());
    }
    void TearDown() override {
        FriendClear();
        FriendSetWorldForTest(nullptr);
        GcFixture::TearDown();
    }
};

}  // namespace

TEST_F(FriendWire, RequestsReachTheServerAndItsAnswersFillTheTable) {
    AuthPeer peer(Ip(1));
    peer.Add(Opening() +
             std::vector<MsgPeerStep>{
                 // FriendAdd of a server list: the pair request with both names.
                 MsgPeerExpect(26, AuthRecord(26 | 0x8000).Int(1).Int(1).Str(u"Vendral", 20).Str(u"vendral", 20)),
                 MsgPeerSend(FriendResult(1, 0)),
                 // FriendSetType: the one-name request with the key name.
                 MsgPeerExpect(12, AuthRecord(12 | 0x8000).Int(2).Int(2).Str(u"vendral", 20)),
                 MsgPeerSend(FriendResult(2, 0)),
                 // A status and display name report (auth code 11).
                 MsgPeerSend(AuthRecord(11).Int(3).Str(u"vendral", 20).Str(u"Vendra", 20)),
                 MsgPeerExpect(14, AuthRecord(14 | 0x8000).Int(1)),
                 MsgPeerExpect(12, AuthRecord(12 | 0x8000).Int(3).Int(0).Str(u"vendral", 20)),
                 MsgPeerSend(FriendResult(3, 0)),
                 MsgPeerDrain(),
             });
    peer.Start();
    Start(peer.Port());
    InContext([] {
        FriendStart();
        GcAuthReconnect(0);
        EXPECT_EQ(FriendAdd(u"Vendral", u"vendral", 1), nullptr);
    });
    ASSERT_TRUE(WaitFor([] { return FriendFindByKeyName(u"vendral") != nullptr; }));
    const FriendEntry *e = FriendFindByKeyName(u"vendral");
    EXPECT_EQ(e->type, 1u);
    EXPECT_EQ(e->status, kFriendStatusUnset);
    EXPECT_EQ(std::u16string(e->displayName), u"Vendral");

    InContext([] { FriendSetType(FriendFindByKeyName(u"vendral")->slot, kFriendKindIgnored); });
    ASSERT_TRUE(WaitFor([] { return FriendIsIgnored(u"Vendra"); }));
    e = FriendFindByKeyName(u"vendral");
    EXPECT_EQ(e->status, 3u);
    EXPECT_EQ(FriendGetCount(kFriendKindIgnored), 1u);

    InContext([] {
        FriendSetMyStatus(1);
        FriendRemove(FriendFindByKeyName(u"vendral")->slot);
    });
    ASSERT_TRUE(WaitFor([] { return FriendFindByKeyName(u"vendral") == nullptr; }));
    EXPECT_EQ(g_friendWireUi, (std::vector<uint32_t>{UI_MSG_FRIEND_ADDED, UI_MSG_FRIEND_CHANGED,
                                                     UI_MSG_FRIEND_CHANGED, UI_MSG_FRIEND_REMOVED}));
    InContext([] {
        FriendStop();
        GcConnShutdown();
    });
    ASSERT_TRUE(peer.WaitDone(1));
    EXPECT_EQ(peer.Errors(), "");
}
