// The party buttons' art: each class's image lists made with its first
// frame, the face each draws for the party's state, the hover image and
// the commander toggle's label colours, read back from the frames' content
// layers over fixture images of the archive.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"
#include "Ui/Controls/UiCtlSharedApi.h"

namespace pt_buttons_art_test {

// The archive images of the buttons, each with the grid it is cut into.
struct Sheet {
    // The cell is the side of a square in pixels. Cells are counted along the rows, and what is
    // left over at the right and the top or bottom belongs to none: 128 / 22 gives 5 columns.
    uint32_t file, width, height, cell;
};
constexpr Sheet kModeFaces{293027, 128, 64, 22}, kInviteFaces{301079, 256, 64, 22}, kReadyA{293022, 64, 64, 24},
    kCommander{229442, 64, 32, 20}, kHover{152636, 32, 32, 32}, kCommanderHover{134700, 32, 32, 32};

// One drawn image: the sheet it shows and the cell there.
struct Drawn {
    uint32_t file, cell;
    // Lets whole lists of drawn images be compared with EXPECT_EQ.
    bool operator==(const Drawn &) const = default;
};

class PtButtonsArt : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Each sheet gets a colour of its own, from 0xFF102030 in steps of 0x101010 up to
        // 0xFF506070. All of them stay well below the brightness that Label takes for text.
        uint32_t colour = 0xFF102030;
        for (const Sheet &s : {kModeFaces, kInviteFaces, kReadyA, kCommander, kHover}) {
            PutArt({s.file, s.width, s.height, colour});
            colour += 0x00101010;
        }
        parent = MakeParent();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        // Closes the texture references that Data collected, after the frames that draw from the
        // same images are gone.
        for (HGrTexture t : sheets)
            HandleClose(HandleOf(t));
        PtFixture::TearDown();
    }
    // The images on one content layer of a frame, as sheet and cell.
    std::vector<Drawn> Images(HFrame frame, uint32_t layer) {
        std::vector<Drawn> out;
        const CArray<FrContentLayer> &layers = FrLookup(frame)->content.layers;
        // A layer the frame does not have counts as empty, so a test can ask for the hover layer
        // before anything was drawn there.
        if (layer >= layers.count)
            return out;
        const FrContentLayer &l = layers.data[layer];
        for (uint32_t i = 0; i < l.count; ++i) {
            // Models without a texture on their first part cannot show a sheet and are passed
            // over.
            const CGrModel *m = GrModelFromHandle(l.models[i]);
            if (!m || !m->partCount || !m->parts[0].material || !m->parts[0].material->textureSet ||
                !m->parts[0].material->textureSet->textures.count)
                continue;
            const CIGrTextureData *data = m->parts[0].material->textureSet->textures.data[0]->data;
            // The smallest s and t over the vertices give the corner where the cell begins.
            float s = 1e30f, t = 1e30f;
            for (const FrProbeVertex &v : FrModelVertices(l.models[i])) {
                s = std::min(s, v.s);
                t = std::min(t, v.t);
            }
            for (const Sheet &sheet : {kModeFaces, kInviteFaces, kReadyA, kCommander, kHover, kCommanderHover})
                if (Data(sheet.file) == data) {
                    const uint32_t columns = sheet.width / sheet.cell;
                    // Cell 5 of the mode faces starts at s 0 and t 22 / 64 = 0.34375. Scaled back
                    // this is column 0 and row 1, and 1 * 5 + 0 gives 5. Rounding takes up small
                    // errors in the coordinates.
                    const uint32_t col = uint32_t(std::lround(s * float(sheet.width) / float(sheet.cell)));
                    const uint32_t row = uint32_t(std::lround(t * float(sheet.height) / float(sheet.cell)));
                    out.push_back({sheet.file, row * columns + col});
                }
        }
        return out;
    }
    const CIGrTextureData *Data(uint32_t file) {
        HGrTexture t = GrTextureCreateFromFile(FileIdName(file).name, 48);
        // Each call opens one more reference, kept here until TearDown so that the data stays
        // alive during the comparison.
        sheets.push_back(t);
        const CIGrTexture *reference = GrTextureResolve(HandleOf(t));
        return reference ? reference->data : nullptr;
    }
    // The label's look in the picture over the button at (10, 10, 30, 30):
    // 'w' white, 'y' yellow, 'g' grey, '-' none of them.
    char Label() {
        // Only points 11 to 28 are read, one pixel inside the button's edge.
        uint32_t brightest = 0;
        bool yellow = false;
        for (float y = 11; y < 29; ++y)
            for (float x = 11; x < 29; ++x) {
                const uint32_t c = At(x, y), r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
                // The weakest channel is the measure, so pure yellow counts as 0 and not as
                // bright, while a grey of 0xA0 counts as 0xA0.
                brightest = std::max(brightest, std::min({r, g, b}));
                yellow = yellow || (r >= 0xE0 && g >= 0xE0 && b <= 0x40);
            }
        // White is tried first, so a single white point outranks any yellow one.
        if (brightest >= 0xE0)
            return 'w';
        if (yellow)
            return 'y';
        return brightest >= 0x90 && brightest <= 0xB8 ? 'g' : '-';
    }
    static FrPoint Centre(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
    }
    static std::u16string TipText(HFrame frame) {
        // Reads the tip's data as text, so it suits only frames whose tip is a string. A frame
        // without a tip gives an empty one.
        const auto *tip = static_cast<const FrTipRecord *>(FrLookup(frame)->toolTip);
        return tip && tip->data ? std::u16string(static_cast<const char16_t *>(tip->data)) : std::u16string();
    }

    HFrame parent = 0;
    std::vector<HGrTexture> sheets;
};

TEST_F(PtButtonsArt, ModeAndInviteButtonsDrawTheirFacesAndHover) {
    PyCliOnMsg1cc(1);
    const HFrame selector = Place(FrCreate(parent, 0, 5, PtModeSelectorProc, 0, nullptr), {10, 10}, {200, 30});
    const HFrame hard = FrGetChild(selector, kPtModeSelectorHard), normal = FrGetChild(selector, kPtModeSelectorNormal);
    // Mode 0, leading an unlocked party: the normal button shows it (1), the
    // hard one may be chosen (0 + 3).
    EXPECT_EQ(Images(normal, 0), (std::vector<Drawn>{{kModeFaces.file, 1}}));
    EXPECT_EQ(Images(hard, 0), (std::vector<Drawn>{{kModeFaces.file, 3}}));
    EXPECT_TRUE(Images(hard, 5).empty());
    MoveTo(Centre(hard).x, Centre(hard).y);
    Frame();
    EXPECT_EQ(Images(hard, 5), (std::vector<Drawn>{{kHover.file, 0}})) << "the hover image under the mouse";
    // The lock has to show on a button that is already there. It is lowered again below, before
    // the invite button is made.
    PyCliLockRaise();
    Frame();
    EXPECT_EQ(Images(hard, 0), (std::vector<Drawn>{{kModeFaces.file, 5}})) << "locked: the disabled face";
    PyCliLockLower();

    const HFrame invite = Place(FrCreate(parent, 0, 6, PtInviteButtonProc, 0, nullptr), {300, 10}, {24, 24});
    EXPECT_EQ(Images(invite, 0), (std::vector<Drawn>{{kInviteFaces.file, 6}}));
    // The invite button moves from cell 6 to 8 when disabled. Its sheet has 256 / 22 = 11 columns,
    // so both are in the first row.
    FrEnable(invite, 0);
    Frame();
    EXPECT_EQ(Images(invite, 0), (std::vector<Drawn>{{kInviteFaces.file, 8}}));

    // The art goes with the class's last frame and comes again with a new one.
    FrDestroy(selector);
    FrDestroy(invite);
    // Lets the destroyed frames go completely before a new one of the class is made.
    Frame();
    const HFrame again = Place(FrCreate(parent, 0, 7, PtModeButtonProc, 1, nullptr), {10, 100}, {24, 24});
    // Made directly with 1, the mode button draws the face that the hard button had above.
    EXPECT_EQ(Images(again, 0), (std::vector<Drawn>{{kModeFaces.file, 3}}));
}

TEST_F(PtButtonsArt, ReadyMenuShowsTheOwnStateAndEachEntrysState) {
    const HFrame button = Place(FrCreate(parent, 0, 1, PtReadyIndicatorProc, 0, nullptr), {10, 10}, {24, 24});
    // Static because the indicators get the addresses and not the values. A 0 in that place makes
    // the toggle for the player's own state.
    static const uint32_t kReady = 1, kNotReady = 2;
    const HFrame ready = Place(FrCreate(parent, 0, 2, PtReadyIndicatorProc, uintptr_t(&kReady), nullptr), {40, 10},
                               {24, 24});
    const HFrame notReady = Place(FrCreate(parent, 0, 3, PtReadyIndicatorProc, uintptr_t(&kNotReady), nullptr),
                                  {70, 10}, {24, 24});
    const std::u16string readyTip = TextEncodeId(65933), notReadyTip = TextEncodeId(68603);
    // The toggle draws its background on layer 0 and its glyph on layer 1.
    EXPECT_EQ(Images(button, 1), (std::vector<Drawn>{{kInviteFaces.file, 20}}));
    EXPECT_EQ(TipText(button), notReadyTip);
    // Cell 1 is the enabled background and cell 0 the disabled one, as the end of the test shows.
    EXPECT_EQ(Images(button, 0), (std::vector<Drawn>{{kReadyA.file, 1}}));
    // Cell 19 is the ready glyph and 20 the other. With 11 columns they are columns 8 and 9 of the
    // second row.
    EXPECT_EQ(Images(ready, 1), (std::vector<Drawn>{{kInviteFaces.file, 19}}));
    EXPECT_EQ(Images(notReady, 1), (std::vector<Drawn>{{kInviteFaces.file, 20}}));
    EXPECT_TRUE(TipText(ready).empty()) << "an entry tells nothing of the own state";

    PyCliOnMsg1d3(kPtParty, kPtOther, 2);  // another player's flag: nothing to show
    EXPECT_EQ(TipText(button), notReadyTip);
    // The 2 is the message's flag and has nothing to do with kNotReady: it turns the own state to
    // ready.
    PyCliOnMsg1d3(kPtParty, kPtOwn, 2);
    Frame();
    EXPECT_EQ(Images(button, 1), (std::vector<Drawn>{{kInviteFaces.file, 19}}));
    EXPECT_EQ(TipText(button), readyTip);
    EXPECT_EQ(Images(notReady, 1), (std::vector<Drawn>{{kInviteFaces.file, 20}})) << "an entry keeps its state";
    FrEnable(button, 0);
    Frame();
    EXPECT_EQ(Images(button, 0), (std::vector<Drawn>{{kReadyA.file, 0}})) << "disabled";
    FrSize size{};
    const FrSize available{100, 100};
    // Far more room is offered than needed, so the 24 is the button's own size, one cell of its
    // background sheet.
    FrMeasure(&size, button, &available);
    EXPECT_EQ(size.w, 24.0f);
    EXPECT_EQ(size.h, 24.0f);
}

TEST_F(PtButtonsArt, CommanderToggleShowsItsStateAndColoursItsLabel) {
    const HFrame toggle = Place(FrCreate(parent, 0, 1, PtAgentCommanderBtnProc, 0, nullptr), {10, 10}, {20, 20});
    // Label judges the colour of drawn text, so the toggle needs some.
    CtlBtnSetPlainText(toggle, u"3");
    Frame();
    FrSize size{};
    const FrSize available{100, 100};
    FrMeasure(&size, toggle, &available);
    EXPECT_EQ(size.w, 20.0f);
    EXPECT_EQ(size.h, 20.0f);
    EXPECT_EQ(Images(toggle, 0), (std::vector<Drawn>{{kCommander.file, 0}}));
    EXPECT_EQ(Label(), 'w');
    // Listens only during the click. The pointer is cleared again because the vector is local to
    // this test.
    std::vector<uint32_t> heard;
    g_uiHeard = &heard;
    // The point is the middle of the button, and the mouse stays there after the release, so the
    // hover image and the yellow label are still to be seen.
    MoveTo(20, 20);
    Press(20, 20);
    Release(20, 20);
    g_uiHeard = nullptr;
    EXPECT_EQ(CtlMsg72Get(toggle), 1u) << "a check button";
    EXPECT_EQ(Images(toggle, 0), (std::vector<Drawn>{{kCommander.file, 1}}));
    EXPECT_EQ(Images(toggle, 2), (std::vector<Drawn>{{kCommanderHover.file, 0}}));
    EXPECT_EQ(Label(), 'y') << "under the mouse";
    // The mouse leaves before the button is disabled, so the grey is not mixed with the hover look
    // and layer 2 can be expected empty.
    MoveTo(500, 500);
    FrEnable(toggle, 0);
    // The label is read from the picture, which shows the new state only after another frame.
    Frame();
    EXPECT_EQ(Label(), 'g') << "disabled";
    EXPECT_TRUE(Images(toggle, 2).empty());
}

}  // namespace pt_buttons_art_test
