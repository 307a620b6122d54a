// The item image on the software device, headless, over items of the item
// client: its slot geometry and grid cells against a python model written
// from the control's description, the digits of a quantity (a server count
// past four digits drawn as 9999 and logged once), the rarity tint, the
// marks and the messages' rules.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/It/ItCliInt.h"
#include "Const/ConstApi.h"
#include "TestSupport/PlainContext.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlArt.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_ctl_item_image_test {

// These tests create item images over items of the item client and compare what the control draws
// with expected geometry, cells and colours. The fixture sets up the item client's context, three
// items with icon art and a parent window; Image then makes a control from a description, messages
// change it, and Frame lets it draw. Layer reads the resulting models back from the frame's
// content layers, so the checks work on vertices and part colours and not on pixels. A fourth item
// is left without art until the test that needs a late icon.
constexpr uint32_t kItem = 41, kBigItem = 42, kRareItem = 43, kWaitingItem = 44;

class GmCtlItemImage : public UiSkinFixture {
protected:
    // A fatal assertion in the base SetUp returns from that function alone, so the failure has to
    // be tested here before anything is built on a half-made fixture.
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        ItCliModuleRegister();
        context = PlainContextCreate(kPropInteractive);
        PropSetContext(context);
        Make(kItem, 1, 0);
        Make(kBigItem, 12345, 0);
        Make(kRareItem, 1, 0x10 | 0x10000000);
        // The art ids follow Make, which gives an item the icon file 100 + id: item 41 reads file
        // 141. kWaitingItem is left out on purpose, so its file 144 does not exist yet.
        for (uint32_t id : {kItem, kBigItem, kRareItem})
            GmCtlPutSolidArt(100 + id, 0xFF808080);
        parent = FrCreate(0, 0, 1, UiHeardParentProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{1000, 700};
        FrSetRect(parent, &at, &whole);
    }
    // The frames go first and one more Frame runs while the item context is still set; the context
    // is then unset before it is destroyed. Both steps check for null because SetUp can return
    // early.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        PropSetContext(nullptr);
        if (context)
            PropContextDestroy(context);
        UiSkinFixture::TearDown();
    }
    void Make(uint32_t id, uint32_t quantity, uint32_t flags) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 0, 0, 0, 0, 0, flags, 0}, nullptr, &existed);
        ASSERT_TRUE(item);
        ItCliItemSetDetails(item, 0, quantity, u"", nullptr, 0);
    }
    // The child id is taken before next grows and the position after it: the first image is child
    // 1 at x = 200, the second child 2 at x = 300. With a side of 72 they do not overlap. The
    // description is a local, so its address is good only during the creation call.
    HFrame Image(uint32_t flags, uint32_t index, uint32_t source = kGmItemSourceItem) {
        const GmItemImageDesc desc{flags, 0, index, source};
        const HFrame f = FrCreate(parent, 0, next++, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&desc), nullptr);
        const FrPoint at{100.0f * float(next), 300};
        const FrSize size{72, 72};
        FrSetRect(f, &at, &size);
        return f;
    }
    // One layer's models: vertices (x y s t, before the model's scale) and
    // the texture transform's translation.
    struct Drawn {
        std::vector<FrProbeVertex> vertices;
        float u, v;
        uint32_t color;
    };
    // Copies the models of one content layer into plain values. A layer index past the frame's
    // count gives an empty list, so callers cannot tell a layer that does not exist from an empty
    // one. The colour is that of part 0, or 0 without a part.
    std::vector<Drawn> Layer(HFrame frame, uint32_t layer) {
        std::vector<Drawn> out;
        const CArray<FrContentLayer> &layers = FrLookup(frame)->content.layers;
        if (layer >= layers.count)
            return out;
        for (uint32_t i = 0; i < layers.data[layer].count; ++i) {
            const HGrModel h = layers.data[layer].models[i];
            const CGrModel *m = GrModelFromHandle(h);
            Drawn d{FrModelVertices(h), 0, 0, m && m->partCount ? m->parts[0].color : 0};
            if (m && m->textureTransforms.count) {
                // The grid cell is not in the vertices: it is the translation of the first texture
                // transform, held in the fourth column of its matrix.
                d.u = m->textureTransforms.data[0].m[0][3];
                d.v = m->textureTransforms.data[0].m[1][3];
            }
            out.push_back(d);
        }
        return out;
    }
    CPropContext *context = nullptr;
    HFrame parent = 0;
    int32_t next = 1;
};

// Runs the python model and turns each output line into a key and its numbers. A slot line has one
// name word and a cell line two, giving keys such as "slot 6" and "cell digit 1". A failed run is
// only an EXPECT, so the map may come back short, and the lookups with at() then throw.
std::map<std::string, std::vector<float>> Model() {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Ctl/gm_itemimage_model.py"));
    EXPECT_EQ(run.status, 0) << run.output;
    std::map<std::string, std::vector<float>> lines;
    std::istringstream in(run.output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string head, a, b;
        words >> head >> a;
        if (head == "cell")
            words >> b, a += " " + b;
        float f;
        std::vector<float> values;
        while (words >> f)
            values.push_back(f);
        lines[head + " " + a] = values;
    }
    return lines;
}

TEST_F(GmCtlItemImage, SlotsAndCellsFollowTheModel) {
    const auto model = Model();
    const HFrame image = Image(kGmItemGenericIcon | kGmItemQuantity | kGmItemMarkA | kGmItemCell3, kItem);
    FrSendMsg(image, kGmItemImageSetCount, 10, nullptr);
    FrSendMsg(image, kGmItemImageKey, 52, nullptr);
    Frame();
    // Compares a quad with the model's slot, whose numbers come as x, y, s, t for each vertex, so
    // vertex 2 starts at want[8]. A cell of -1 skips the grid check, for models that are not taken
    // from a grid.
    auto check = [&](const Drawn &d, uint32_t slot, const char *grid, int32_t cell) {
        const std::vector<float> &want = model.at("slot " + std::to_string(slot));
        ASSERT_EQ(d.vertices.size(), 4u) << slot;
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(d.vertices[k].x, want[4 * k], 1e-6) << slot;
            EXPECT_NEAR(d.vertices[k].y, want[4 * k + 1], 1e-6) << slot;
            EXPECT_NEAR(d.vertices[k].s, want[4 * k + 2], 1e-6) << slot;
            EXPECT_NEAR(d.vertices[k].t, want[4 * k + 3], 1e-6) << slot;
        }
        if (cell >= 0) {
            const std::vector<float> &c = model.at(std::string("cell ") + grid + " " + std::to_string(cell));
            EXPECT_NEAR(d.u, c[0], 1e-6) << slot << " cell " << cell;
            EXPECT_NEAR(d.v, c[1], 1e-6) << slot << " cell " << cell;
        }
    };
    const auto background = Layer(image, 1), icon = Layer(image, 2), frame = Layer(image, 4),
               marks = Layer(image, 5), digits = Layer(image, 6);
    ASSERT_EQ(background.size(), 1u);
    check(background[0], 0, "background", 3);
    ASSERT_EQ(frame.size(), 1u);
    check(frame[0], 3, "background", 3);
    ASSERT_EQ(icon.size(), 1u);
    check(icon[0], 2, nullptr, -1);
    ASSERT_EQ(marks.size(), 2u) << "mark A and the hotkey";
    check(marks[0], 4, nullptr, -1);
    // Key 52 shows hotkey cell 3, which is 52 - 49.
    check(marks[1], 1, "hotkey", 3);
    ASSERT_EQ(digits.size(), 2u) << "10: a tens and a units digit";
    check(digits[0], 6, "digit", 1);
    check(digits[1], 7, "digit", 0);

    // Mark B wins; the other cells of background and frame; 1000 in four
    // digits of slots 6 to 9.
    FrSendMsg(image, kGmItemImageFlagsMsg, kGmItemGenericIcon | kGmItemQuantity | 0xC0 | kGmItemDim, nullptr);
    // The new count replaces the 10 sent before: 250 fills slots 6, 7 and 8 with digit cells 2, 5
    // and 0.
    FrSendMsg(image, kGmItemImageSetCount, 250, nullptr);
    Frame();
    const auto marked = Layer(image, 5);
    ASSERT_EQ(marked.size(), 2u);
    check(marked[0], 5, nullptr, -1);
    check(Layer(image, 4)[0], 3, "background", 2);
    check(Layer(image, 1)[0], 0, "background", 0);
    const auto three = Layer(image, 6);
    ASSERT_EQ(three.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        check(three[i], 6 + i, "digit", int32_t((i == 0) ? 2 : (i == 1) ? 5 : 0));
    // The dimming is in the top byte of the part's colour, an alpha of 192 out of 255.
    EXPECT_EQ(Layer(image, 2)[0].color >> 24, 192u) << "dimmed icon";
}

TEST_F(GmCtlItemImage, QuantitiesShowTheirDigitsAndAServerCountPastFourIsShownAs9999) {
    struct Case {
        uint32_t q;
        std::vector<uint32_t> digits;
    };
    const Case cases[] = {{0, {}}, {1, {}}, {2, {2}}, {10, {1, 0}}, {250, {2, 5, 0}}, {1000, {1, 0, 0, 0}},
                          {9999, {9, 9, 9, 9}}};
    for (const Case &c : cases) {
        uint32_t d[4];
        // The digits come most significant first and the return value says how many were written.
        // 0 and 1 write none, so a single item carries no number.
        const uint32_t n = GmCtlItemDigits(c.q, d);
        EXPECT_EQ(std::vector<uint32_t>(d, d + n), c.digits) << c.q;
    }
    uint32_t d[4];
    // Five digits do not fit the four entries and assert here, so the image has to limit a larger
    // count before it asks for digits.
    EXPECT_ASSERTS(GmCtlItemDigits(10000, d));

    // The capture starts before the image exists, so that a message logged during creation or the
    // first drawing is caught too.
    LogCapture log;
    const HFrame image = Image(kGmItemGenericIcon | kGmItemQuantity, kBigItem);
    Frame();
    uint32_t q = 0;
    FrSendMsg(image, kGmItemImageGetCount, 0, &q);
    EXPECT_EQ(q, 12345u) << "the item's own count";
    const auto digits = Layer(image, 6);
    ASSERT_EQ(digits.size(), 4u);
    // A second drawing of the same count: with a message for each drawing the log would hold two.
    FrInvalidate(image);
    Frame();
    const std::string lines = log.Take();
    size_t count = 0;
    for (size_t at = lines.find("shown as 9999"); at != std::string::npos; at = lines.find("shown as 9999", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << lines;
    // An override of 251 asserts, while the slot test sends 250 without one. kGmItemOwnCount is
    // accepted as well and goes back to the item's count.
    EXPECT_ASSERTS(FrSendMsg(image, kGmItemImageSetCount, 251, nullptr));
    FrSendMsg(image, kGmItemImageSetCount, kGmItemOwnCount, nullptr);
    const HFrame none = Image(0, 0);
    FrSendMsg(none, kGmItemImageGetCount, 0, &q);
    EXPECT_EQ(q, 0u) << "no override and no index";
}

TEST_F(GmCtlItemImage, RarityTintsTheFirstBackgroundCellWhileThePreferenceIsOn) {
    struct Row {
        uint32_t flags, color;
    };
    // Red needs both bits, since 0x10 alone is green. With 0x400000 and 0x20000 both set, the
    // colour of 0x400000 wins.
    for (const Row &r : {Row{0x10 | 0x10000000, 0xFFED1C24}, Row{0x10, 0xFF00FF00}, Row{0x400000, 0xFFAF78FF},
                         Row{0x20000, 0xFFFFD232}, Row{0x400000 | 0x20000, 0xFFAF78FF}, Row{0, 0xFFFFFFFF}})
        EXPECT_EQ(GmCtlItemRarityColor(r.flags), r.color) << std::hex << r.flags;
    const HFrame tinted = Image(kGmItemGenericIcon, kRareItem), cell3 = Image(kGmItemGenericIcon | kGmItemCell3, kRareItem);
    PrefSetFlag(88, 0);
    Frame();
    EXPECT_EQ(Layer(tinted, 1)[0].color, 0xFFFFFFFFu) << "preference off";
    PrefSetFlag(88, 1);
    // The test invalidates both images itself, so it does not depend on a preference change
    // causing a redraw.
    FrInvalidate(tinted);
    FrInvalidate(cell3);
    Frame();
    EXPECT_EQ(Layer(tinted, 1)[0].color, 0xFFED1C24u);
    EXPECT_EQ(Layer(cell3, 1)[0].color, 0xFFFFFFFFu) << "only cell 0 is tinted";
    // This fixture's TearDown does not reset preferences, so the flag is put back by hand.
    PrefSetFlag(88, 0);
}

TEST_F(GmCtlItemImage, AnEmptyImageShowsBackgroundAndFrameAndAMissingIconWaitsUnderThePlaceholder) {
    const HFrame empty = Image(kGmItemQuantity, 0);
    Frame();
    EXPECT_EQ(Layer(empty, 1).size(), 1u);
    EXPECT_EQ(Layer(empty, 4).size(), 1u);
    EXPECT_TRUE(Layer(empty, 2).empty());
    EXPECT_TRUE(Layer(empty, 6).empty());
    // Starting from 99 shows that the message really writes the 0.
    uint32_t index = 99;
    FrSendMsg(empty, kGmItemImageIndex, 0, &index);
    EXPECT_EQ(index, 0u);
    // A PvP upgrade row without an icon file leaves the image empty.
    uint32_t bare = 0;
    // The bound is tested before the lookup, so row 340 is never read. If no row lacks a file,
    // bare ends at 340 and the check is skipped.
    while (bare < 340 && ConstGetPvpUpgrade(bare)->modelFile)
        ++bare;
    if (bare < 340) {
        const uint32_t item[3] = {0, bare, kGmItemSourcePvpUpgrade};
        FrSendMsg(empty, kGmItemImageItem, reinterpret_cast<uintptr_t>(item), nullptr);
        FrSendMsg(empty, kGmItemImageIndex, 0, &index);
        EXPECT_EQ(index, 0u);
    }
    EXPECT_ASSERTS(FrSendMsg(empty, kGmItemImageItem, 0, nullptr));
    EXPECT_ASSERTS(FrSendMsg(empty, kGmItemImageSize, 0, nullptr));

    // The icon file of this item is not in the archive yet.
    Make(kWaitingItem, 1, 0);
    const HFrame waiting = Image(kGmItemGenericIcon, kWaitingItem);
    Frame();
    // Child 0 is the placeholder. The art is written only after it has been seen; written earlier,
    // the icon could load without one.
    const HFrame placeholder = FrGetChild(waiting, 0);
    ASSERT_TRUE(placeholder);
    GmCtlPutSolidArt(100 + kWaitingItem, 0xFF808080);
    EXPECT_TRUE(FramesUntil([&] { return FrGetAlpha(placeholder) < 1; })) << "the placeholder fades once the file is there";
    // A new item takes the placeholder away.
    const uint32_t item[3] = {0, kItem, kGmItemSourceItem};
    // The placeholder must be gone as soon as the message returns, as no Frame runs before the
    // check.
    FrSendMsg(waiting, kGmItemImageItem, reinterpret_cast<uintptr_t>(item), nullptr);
    EXPECT_FALSE(FrGetChild(waiting, 0));
}

}  // namespace gm_ctl_item_image_test
