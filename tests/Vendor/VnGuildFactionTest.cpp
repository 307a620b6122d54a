// The guild faction page opened by the loopback game server's page message
// 0xca {kind 6, faction}: the status text by the player's and the guild's
// allegiance and points (0xea), the confirmation by the typed own name, the
// donation as the server decodes message 59, and a faction the table does
// not hold.
#include <string>
#include <vector>

#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Ui/Controls/UiTypeKeys.h"
#include "VnGuildSupport.h"

namespace {

// Checks who may donate to a faction, and how, by playing the server's side and reading the page's
// frames. A test puts the player in a guild with Join and sets the counters with Points before
// Open, so the first status is already built from them. Decoded comes after Open, because it is
// sent to the open page's own frame, and the donation needs it: the typed text is compared with
// that name. Donations then reads what a click sent, and the served answers 0xcd and 0xc7 end the
// pending state.
constexpr uint32_t kOwnPlayer = 4;

class VnGuildFactionTest : public VnGuildFixture {
protected:
    void SetUp() override {
        MsCliModuleRegister();
        VnGuildFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // before the mission context is touched.
        if (HasFatalFailure())
            return;
        // The same number goes into the 0x58 record below, which makes the name in it the player's
        // own.
        MsCliGetContext()->ownPlayerNumber = kOwnPlayer;
        Serve(GamePeerRecord(0x58).U32(kOwnPlayer).Wstr(u"tolvaric", 32));
    }
    // The published point counters 1 and 3 (0xea: kinds 0..14).
    static void Points(uint32_t first, uint32_t third) {
        GamePeerRecord r(0xea);
        // All fifteen counters go out in order, with zeros for the rest, so each call states both:
        // Points(6000, 0) also sends counter 3 as 0.
        for (uint32_t kind = 0; kind < 15; ++kind)
            r.U32(kind == 1 ? first : kind == 3 ? third : 0);
        Serve(r);
    }
    void Open(uint32_t faction) { OpenPage(GamePeerRecord(0xca).U32(kVnPageGuildAdjustFaction).U32(faction)); }
    // What the text decoder answers for the own display name (the string
    // files never arrive here), delivered as the frame system delivers it.
    void Decoded(const char16_t *text) {
        const FrTextDecodedMsg m{0, text};
        FrSendInternal(&FrLookup(Page())->msg, kFrMsgTextDecoded, UiWord<kFrMsgTextDecoded>(&m), nullptr);
        Frame();
    }
    HFrame Edit() const { return FrGetChild(Child(kVnFactionConfirm), kVnConfirmEdit); }
    HFrame Donate() const { return Child(kVnFactionBtnDonate); }
    void Type(const char16_t *text) {
        // The edit is emptied first so that the result is exactly the text, and focused so that
        // the keys go to it.
        CtlEditSetText(Edit(), u"");
        FrSetFocus(Edit());
        Frame();
        UiTypeKeys(text, [this] { Frame(); });
    }
    std::u16string Status() const {
        CArray<char16_t> raw;
        CtlTextMlGetRawText(Child(kVnFactionStatus), &raw);
        // The raw count includes the closing null, which is dropped; an empty array gives length 0
        // instead of wrapping below zero.
        return std::u16string(raw.data, raw.count ? raw.count - 1 : 0);
    }
    // Parameter 1 is the last number given to Join, and 3 is the fixed 5000 that a donation takes.
    static std::u16string StatusText(uint32_t id, uint32_t amount, uint32_t points, const char16_t *name,
                                     const char16_t *guild) {
        return TextEncodeIdParams(id, {{1, amount}, {2, points}, {3, 5000}, {7, name}, {8, guild}});
    }
    // Each message loses its first word. A call returns only what was sent since the previous one,
    // so a test can expect one donation twice in a row.
    std::vector<std::vector<uint32_t>> Donations() {
        std::vector<std::vector<uint32_t>> out;
        for (const std::vector<uint32_t> &w : Sent(59))
            out.push_back({w.begin() + 1, w.end()});
        return out;
    }
};

TEST_F(VnGuildFactionTest, TheStatusExplainsThePlayersSituation) {
    // Allegiance is judged before guild membership: 10 points with the other side give 1013 even
    // without a guild. The points decide only after that: 2499 gives 1014, 4999 gives 1016 and
    // 5000 is just enough. The header shows in those three cases, while the confirmation and the
    // button need the full 5000.
    struct Case {
        const char *what;
        uint32_t faction, first, third;
        bool guild;
        uint32_t guildAllegiance, status;
        bool eligible, header;
    } const cases[] = {
        {"no guild", 0, 0, 0, false, 4, 1017, false, false},
        {"allied with the other faction, even without a guild", 0, 0, 10, false, 4, 1013, false, false},
        {"the guild is allied with the other faction", 0, 6000, 0, true, 1, 1015, false, false},
        {"too few points", 0, 2499, 0, true, 0, 1014, false, true},
        {"some points", 0, 4999, 0, true, 0, 1016, false, true},
        {"enough points", 0, 5000, 0, true, 0, 1011, true, true},
        {"the other faction's enough points", 1, 0, 7000, true, 1, 31190, true, true},
        {"the other faction, allied with the first", 1, 7000, 0, true, 1, 31191, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.guild)
            Join(u"Vendral Keep", 5, nullptr, c.guildAllegiance, 123);
        Points(c.first, c.third);
        Open(c.faction);
        // Faction 0 is measured by counter 1 and faction 1 by counter 3, so the seventh case shows
        // 7000.
        const uint32_t points = c.faction == 0 ? c.first : c.third;
        // The own name is expected empty because no decoded text is delivered in this test.
        EXPECT_EQ(Status(), StatusText(c.status, c.guild ? 123 : 0, points, u"", c.guild ? u"Vendral Keep" : u""));
        EXPECT_EQ(FrIsVisible(Child(kVnFactionConfirm)) != 0, c.eligible);
        EXPECT_EQ(FrIsVisible(Donate()) != 0, c.eligible);
        EXPECT_EQ(FrIsVisible(Child(kVnFactionHeader)) != 0, c.header);
        EXPECT_TRUE(FrIsVisible(Child(kVnFactionBtnCancel)));
        FrDestroy(opener.window);
        // Window and guild are both undone, so the next case opens its page from the same start.
        opener.window = 0;
        if (c.guild)
            Leave();
        Frame();
    }
}

TEST_F(VnGuildFactionTest, TheExactOwnNameEnablesTheDonation) {
    Join(u"Vendral Keep", 5, nullptr, 0, 0);
    Points(6000, 0);
    Open(0);
    // The leading words up to a parenthesis, as many as the edit holds (19).
    Decoded(u"tolvaric vendralkeep ward (guest)");
    // "tolvaric" is 8 characters, the space makes 9 and "vendralkee" fills the 19; the cut falls
    // before the parenthesis is reached.
    EXPECT_EQ(Status(), StatusText(1011, 0, 6000, u"tolvaric vendralkee", u"Vendral Keep"));
    EXPECT_FALSE(FrIsEnabled(Donate()));
    Type(u"tolvaric vendralkee");
    EXPECT_TRUE(FrIsEnabled(Donate()));
    Type(u"tolvaric vendralke");
    EXPECT_FALSE(FrIsEnabled(Donate())) << "a shorter text";
    // Also 19 characters, so a check of the length alone would accept it.
    Type(u"tolvaric vendralkex");
    EXPECT_FALSE(FrIsEnabled(Donate())) << "another text";
    Type(u"tolvaric vendralkee");
    ASSERT_TRUE(FrIsEnabled(Donate()));
    Click(Donate());
    // The player holds 6000, but the amount sent is the fixed 5000.
    EXPECT_EQ(Donations(), (std::vector<std::vector<uint32_t>>{{0, 0, 5000}}));
    EXPECT_FALSE(FrIsEnabled(Donate())) << "pending";
    EXPECT_FALSE(FrIsEnabled(Child(kVnFactionConfirm)));
    Serve(GamePeerRecord(0xcd).U32(kVnPageGuildAdjustFaction));
    Frame();
    EXPECT_FALSE(Closed()) << "the page stays open";
    EXPECT_TRUE(FrIsEnabled(Donate()));
    // The name typed before still counts, so a second donation needs no new typing.
    Click(Donate());
    ASSERT_EQ(Donations().size(), 1u);
    Serve(GamePeerRecord(0xc7).U32(kVnPageGuildAdjustFaction).U32(5));
    Frame();
    EXPECT_EQ(DialogText(Child(kVnFactionDialog)), std::u16string(TextEncodeId(1085)));
    EXPECT_TRUE(FrIsEnabled(Donate()));
}

TEST_F(VnGuildFactionTest, GainingPointsShowsTheConfirmationWithoutReopening) {
    Join(u"Vendral Keep", 5, nullptr, 0, 0);
    Points(4000, 0);
    Open(0);
    Decoded(u"tolvaric");
    EXPECT_FALSE(FrIsVisible(Child(kVnFactionConfirm)));
    Type(u"tolvaric");
    Points(5200, 0);
    Frame();
    EXPECT_TRUE(FrIsVisible(Child(kVnFactionConfirm)));
    EXPECT_TRUE(FrIsVisible(Donate()));
    // The name decoded at 4000 points is kept and used again when the status is rebuilt at 5200.
    EXPECT_EQ(Status(), StatusText(1011, 0, 5200, u"tolvaric", u"Vendral Keep"));
    // Leaving the guild hides them again.
    Leave();
    Frame();
    // The 5200 points are unchanged, so the missing guild alone hides both.
    EXPECT_FALSE(FrIsVisible(Child(kVnFactionConfirm)));
    EXPECT_FALSE(FrIsVisible(Donate()));
}

// The faction is a server word: one beyond the table explains and closes.
TEST_F(VnGuildFactionTest, AFactionBeyondTheTableOffersOnlyCancel) {
    // Guild allegiance 2 matches the faction and 6000 points would be enough, so only the table's
    // end can refuse the donation.
    Join(u"Vendral Keep", 5, nullptr, 2, 0);
    Points(6000, 0);
    Open(2);
    EXPECT_EQ(Status(), std::u16string(TextEncodeId(kVnFactionUnknownText)));
    // These children are not created at all, unlike the hidden ones of a known faction.
    EXPECT_EQ(Donate(), 0);
    EXPECT_EQ(Child(kVnFactionConfirm), 0);
    Click(Child(kVnFactionBtnCancel));
    Frame();
    EXPECT_TRUE(Closed());
}

}  // namespace
