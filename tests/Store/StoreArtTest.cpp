// The store's header and the promo's underline on the software device: each
// shows in its art's own colour in a frame that does not hold the focus.
#include <gtest/gtest.h>

#include <vector>

#include "Store/StoreInt.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

class StoreArt : public UiSkinTextFixture {};

// The art lies under the caret layer, whose models show only while their
// frame holds the focus; each probe is clear of the logo's centred text.
TEST_F(StoreArt, TheHeaderAndTheUnderlineShowWithoutTheFocus) {
    struct Case {
        const char *what;
        FrProc proc;
        uint32_t art, colour;
    };
    const Case table[] = {
        {"logo", StoreLogoProc, 134737, 0xFF3C785A},
        {"top bar", StoreTopBarProc, 200563, 0xFF5A3C78},
        {"promo underline", StorePromoUnderlineProc, 200548, 0xFF785A3C},
    };
    const HFrame parent = MakeParent();
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        const HFrame f = Place(FrCreate(parent, 0, 1, c.proc, 0, nullptr), {100, 100}, {300, 60});
        EXPECT_FALSE(FrHasFocus(f));
        const std::vector<UiSkinModel> art = Models(f, 6);
        ASSERT_EQ(art.size(), 1u);
        EXPECT_EQ(art[0].texture, c.art);
        EXPECT_TRUE(Models(f, 7).empty());
        for (const FrPoint p : {FrPoint{104, 104}, FrPoint{396, 156}})
            EXPECT_TRUE(FramesUntil([&] { return ColorNear(At(p.x, p.y), c.colour); }))
                << std::hex << At(p.x, p.y) << " at " << std::dec << p.x << "," << p.y;
        FrDestroy(f);
        Frame();
    }
}

}  // namespace
