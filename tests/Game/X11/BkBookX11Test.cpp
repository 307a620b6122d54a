// The page-turning book under a real X pointer (Xvfb), driven by xdotool
// through the game window of a windowed device: the right page of the
// contents dragged across to the left turns the book to page 1, as the
// frame tree shows it (the leaf lying flat holds page 1's spread).
#include <cstring>
#include <string>
#include <vector>

#include "GmX11Pointer.h"
#include "../Ctl/GmCtlOwnCharacter.h"
#include "../View/GmTestGeometry.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Books/BkApi.h"
#include "Text/TextApi.h"

namespace {

// These hooks store nothing: the first returns 0 and the other two ignore what they are given.
// SetUp installs them between PrefResetForTest and PrefLoad, so they are in place before the load
// runs.
constexpr PrefSaveHooks kSaveHooks = {
    [] { return uint32_t(0); },
    [](uint32_t, float) {},
    [](uint32_t) {},
};
constexpr uint32_t kOwner = 10, kOwnAgent = 50, kBook = 1, kBookItem = 20;
// Three rows, matching the count 3 handed to ConstSupplyBookForTest and the highest page number
// that Shown tries. A longer table needs all three changed together.
constexpr BookPage kPages[] = {{-1, 0, 0, 0}, {-1, 1, 0, 0}, {-1, 2, 0, 0}};

class BkBookX11 : public GmX11PointerTest {
protected:
    void SetUp() override {
        // The outer context is current while the window fixture starts and again while it shuts
        // down. The inner one, game, is created only after the modules have registered.
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this check
        // keeps the rest from running without a device. TearDown still runs after it, which is why
        // view and game are tested there.
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 16; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kSaveHooks);
        PrefLoad();
        RandomRegister();
        TimeRegister();
        ItCliModuleRegister();
        ChCliModuleRegister();
        MsCliModuleRegister();
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        // Both the fake and its table are members of the fixture, so the pointers set here must
        // not outlive it. TearDown destroys the game context and clears g_chFake first.
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, 3), nullptr);
        ConstSupplyBookForTest(kBook, {kBook, 0, 0, kConstTextNone, 0, 3, kPages});
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({kBookItem, 1000 + kBookItem, 0, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        // A code carries its number from bit 20 up and its argument below: (647 << 20) | 1 names
        // book 1. The argument 0x7 sets bits 0 to 2, one for each of the three pages. The end
        // marker is included in the count of 3.
        const uint32_t codes[3] = {(647u << 20) | kBook, (648u << 20) | 0x7, kItCliCodeEnd};
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + kBookItem), codes, 3);
        view = FrCreate(0, 0, 1, CtlDefGroupProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(view, &at, &whole);
        PlatSetFocus(Dx(device)->window);
    }
    void TearDown() override {
        // The frames go while the game context is still current. Only after the render pass and
        // the clearing of the book rows does the outer context take over, so that game is not
        // current when it is destroyed.
        if (view)
            FrDestroy(view);
        RenderPass();
        ConstClearTestRowsForTest();
        PropSetContext(context);
        if (game)
            PropContextDestroy(game);
        g_chFake = nullptr;
        PrefResetForTest();
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            Pump(30);
            RenderPass();
        }
    }
    // The spread of the leaf lying flat: 0 the contents, n page n, -1 none.
    int32_t Shown() const {
        // Looks at the book's two leaves and skips one that is not flat. Width is the measure: a
        // visible page counts as flat at about 256 units, while one narrowed to 200 by turning
        // does not.
        for (int32_t i = 0; i < 2; ++i) {
            const HFrame leaf = FrGetChild(book, i);
            const HFrame toc = FrGetChild(leaf, 4), right = FrGetChild(leaf, 1);
            if (toc && FrIsVisible(toc) && GmTestRootRect(toc).right - GmTestRootRect(toc).left > 255.5f)
                return 0;
            if (!right || !FrIsVisible(right) || GmTestRootRect(right).right - GmTestRootRect(right).left < 255.5f)
                continue;
            // The label's raw text is compared with the encoded text for 1, 2 and 3 instead of
            // parsing digits. Testing count first avoids building a string from an empty array.
            CArray<char16_t> number;
            CtlTextGetRawText(FrGetChild(FrGetChild(right, 0), 7), &number);
            for (uint32_t n = 1; n <= 3; ++n)
                if (number.count && std::u16string(number.data) == std::u16string(TextEncodeIdParams(4, {{1, n}})))
                    return int32_t(n);
        }
        // Neither wait in the test accepts -1, so a leaf caught in the middle of a turn cannot
        // pass for page 1 or for the contents.
        return -1;
    }
    // Builds the moves between a press and a release. The start point is left out because the
    // caller has already moved there, and the last move lands exactly on b. From x 400 to 100 in 8
    // steps, the moves go to 362.5, 325 and so on down to 100.
    std::string Path(FrPoint a, FrPoint b, int steps) const {
        std::string out;
        for (int i = 1; i <= steps; ++i)
            out += " sleep 0.03 " +
                   At({a.x + (b.x - a.x) * float(i) / float(steps), a.y + (b.y - a.y) * float(i) / float(steps)});
        return out;
    }

    CPropContext *context = nullptr, *game = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame view = 0, window = 0, book = 0;
};

TEST_F(BkBookX11, DraggingTheRightPageAcrossToTheLeftTurnsToPageOne) {
    // The window is centred from these sizes, so on a smaller screen its origin would be negative
    // and the drag could leave the screen.
    ASSERT_GE(sw, kBkSpreadWidth) << "the spread fits the screen";
    ASSERT_GE(sh, kBkSpreadHeight);
    window = FrCreate(view, 0x20, 10, BkMainProc, 0, u"Book");
    const FrPoint at{(sw - kBkSpreadWidth) / 2, (sh - kBkSpreadHeight) / 2};
    const FrSize size{kBkSpreadWidth, kBkSpreadHeight};
    FrSetRect(window, &at, &size);
    const uint32_t record[2] = {kBookItem, 0};
    FrSendMsg(window, kBkMsgOpen, reinterpret_cast<uintptr_t>(record), nullptr);
    Settle();
    book = FrGetChild(window, kBkKindChildId);
    ASSERT_TRUE(book && FrHasProc(book, BkBookProc));
    ASSERT_EQ(Shown(), 0);
    // Offsets from the corner of the spread: with pages about 256 wide, 400 lies on the right page
    // and 100 on the left one. The second drag uses the same two points the other way round.
    const FrPoint from{at.x + 400, at.y + 225}, to{at.x + 100, at.y + 225};
    ASSERT_TRUE(Do(At(from) + " sleep 0.05 mousedown 1" + Path(from, to, 8) + " sleep 0.05 mouseup 1",
                   [&] { return Shown() == 1; }))
        << "the book lies on page 1";
    // Back again: the left page dragged across to the right.
    ASSERT_TRUE(Do("sleep 0.3 " + At(to) + " sleep 0.05 mousedown 1" + Path(to, from, 8) + " sleep 0.05 mouseup 1",
                   [&] { return Shown() == 0; }))
        << "the book lies on its contents again";
}

}  // namespace
