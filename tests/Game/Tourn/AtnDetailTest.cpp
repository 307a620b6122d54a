// The tournament detail panel over the mission client's table, filled
// through the test peer's codec: every line of a full record stacked from
// the top; the server's values that fit no rule (a kind past 1, a state
// past 5) hiding their lines; a tournament gone from a new table hiding all.
#include <array>
#include <memory>

#include "Base/rtl/Prop.h"
#include "Client/Mission/MsCliTextScope.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Tourn/AtnApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace atn_detail_panel_test {

// Record fields 1..23 as the server sends them (0x40 + the field's number
// but for the test's own).
int Tournament(uint32_t index, uint32_t kind, uint32_t state) {
    GamePeerRecord r(0x176);
    for (uint32_t i = 1; i <= 23; ++i)
        r.U32(i == 1 ? index : i == 2 ? kind : i == 3 ? 59000 : i == 5 ? 0 : i == 23 ? state : 0x40 + i);
    return MsCliTextDeliver(r);
}
int Bare(uint32_t code) {
    return MsCliTextDeliver(GamePeerRecord(code));
}

class AtnDetailPanel : public UiSkinFixture {
protected:
    void SetUp() override {
        MsCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The mission client's fakes, then a context that draws (the
        // scope's own draws nothing); the mission context comes with it.
        text = std::make_unique<MsCliTextScope>();
        plain = PropGetContext();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        panel = FrCreate(0, 0x300, 30, AtnTournamentDetailProc, 0, nullptr);
        Place(panel, {0, 0}, {400, 600});
    }
    void TearDown() override {
        if (panel)
            FrDestroy(panel);
        Frame();
        PropSetContext(plain);
        PropContextDestroy(context);
        text.reset();
        UiSkinFixture::TearDown();
    }
    void Table(std::initializer_list<std::array<uint32_t, 3>> tournaments) {
        ASSERT_EQ(Bare(0x174), 1);
        for (const auto &t : tournaments)
            ASSERT_EQ(Tournament(t[0], t[1], t[2]), 1);
        ASSERT_EQ(Bare(0x175), 1);
    }
    void Show(uint32_t id) {
        FrSendMsg(panel, kAtnDetailSetTournament, id, nullptr);
        FrSendMsg(panel, kAtnDetailRefresh, 0, nullptr);
        Frame();
    }
    std::vector<uint32_t> Shown() const {
        std::vector<uint32_t> out;
        for (uint32_t id : {3u, 0u, 5u, 4u, 1u, 2u})
            if (FrIsVisible(FrGetChild(panel, int32_t(id))))
                out.push_back(id);
        return out;
    }
    float Top(uint32_t id) const {
        FrPoint at{};
        FrSize size{};
        FrGetRects(FrGetChild(panel, int32_t(id)), &at, &size, nullptr, nullptr);
        return at.y + size.h;
    }

    std::unique_ptr<MsCliTextScope> text;
    CPropContext *plain = nullptr, *context = nullptr;
    HFrame panel = 0;
};

TEST_F(AtnDetailPanel, EveryLineOfAFullRecordStacksFromTheTop) {
    Table({{7, 1, 5}});
    Show(7);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{3, 0, 5, 4, 1, 2}));
    CArray<char16_t> raw;
    CtlTextMlGetRawText(FrGetChild(panel, kAtnDetailStatus), &raw);
    EXPECT_EQ(std::u16string(raw.data), AtnTournamentStatus(MsCliTournGet(7)->words));
    // The fixture has no text files, so the lines are empty and the gap
    // after the description is what shows the stacking.
    float above = 1e9f;
    for (uint32_t id : {3u, 0u, 5u, 4u, 1u, 2u}) {
        EXPECT_LE(Top(id), above) << "line " << id << " not above the one before";
        above = Top(id);
    }
    EXPECT_NEAR(Top(3), 600.0f, 0.5f) << "the title at the top";
    EXPECT_LE(Top(5), Top(0) - FrGetFontHeight(panel) + 0.5f) << "a font height after the description";
    EXPECT_GT(FrGetFontHeight(panel), 0.0f);
}

TEST_F(AtnDetailPanel, ServerValuesThatFitNoRuleHideTheirLinesAndAGoneTournamentHidesAll) {
    Table({{7, 2, 6}, {9, 0, 0}});
    Show(7);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{3, 0, 1, 2})) << "no status for state 6, no size for kind 2";
    Show(9);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{3, 0, 5, 4, 1, 2}));
    Table({{7, 1, 5}});
    FrSendMsg(panel, kAtnDetailRefresh, 0, nullptr);
    Frame();
    EXPECT_TRUE(Shown().empty()) << "tournament 9 left the table";
}

}  // namespace atn_detail_panel_test
