// The tournament windows' tests share a fixture: the mission client's
// fakes with a context that draws (the scope's own draws nothing), and a
// table of tournament records delivered through the test peer's codec.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Mission/MsCliTextScope.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace atn_tourn_fixture {

// Record fields 1..23 as the server sends them (0x40 + the field's number
// but for the test's own).
inline int Tournament(uint32_t index, uint32_t kind, uint32_t state, uint32_t start = 0x46) {
    GamePeerRecord r(0x176);
    for (uint32_t i = 1; i <= 23; ++i)
        r.U32(i == 1 ? index : i == 2 ? kind : i == 3 ? 59000 : i == 5 ? 0 : i == 6 ? start : i == 23 ? state : 0x40 + i);
    return MsCliTextDeliver(r);
}
inline int Bare(uint32_t code) {
    return MsCliTextDeliver(GamePeerRecord(code));
}

// The mission client's fakes with a context that draws (the scope's own
// draws nothing); the mission context comes with it.
class AtnTournFixture : public UiSkinFixture {
protected:
    void SetUp() override {
        MsCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        text = std::make_unique<MsCliTextScope>();
        plain = PropGetContext();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
    }
    void TearDown() override {
        for (HFrame f : made)
            FrDestroy(f);
        Frame();
        if (context) {
            PropSetContext(plain);
            PropContextDestroy(context);
        }
        text.reset();
        UiSkinFixture::TearDown();
    }
    // A new table of {id, kind, state, start} records.
    void Table(std::initializer_list<std::array<uint32_t, 4>> tournaments) {
        ASSERT_EQ(Bare(0x174), 1);
        for (const auto &t : tournaments)
            ASSERT_EQ(Tournament(t[0], t[1], t[2], t[3]), 1);
        ASSERT_EQ(Bare(0x175), 1);
    }
    std::unique_ptr<MsCliTextScope> text;
    CPropContext *plain = nullptr, *context = nullptr;
    std::vector<HFrame> made;
};

}  // namespace atn_tourn_fixture
