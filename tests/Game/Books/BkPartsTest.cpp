// The books' kit on the product skins' software device: the art set of
// each style, the page background's art row, texture rectangle and
// insets, the turned corner and its mirror, the shared mirror of the
// shadow strips, the picture's sizes, and the page holder's replacing,
// forwarding and passing on. Which art a model shows is read from its
// material's texture against fixture textures under the art's file ids.
#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Controls/CtlScroll.h"
#include "Game/Books/BkApi.h"
#include "Game/Books/BkInt.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace bk_parts_test {

// The art files, each a fixture texture of the row's size.
constexpr UiSkinArt kBookArt[] = {
    {332762, 256, 512, 0xFF101020}, {329763, 128, 512, 0xFF102010}, {335309, 64, 64, 0xFF201010},
    {329742, 256, 512, 0xFF303040}, {329744, 256, 512, 0xFF304030}, {329765, 128, 128, 0xFF403030},
    {329746, 256, 512, 0xFF505060}, {329768, 512, 512, 0xFF506050}, {332766, 128, 512, 0xFF605050},
    {332768, 128, 512, 0xFF707080}, {332770, 64, 64, 0xFF708070},   {7001, 256, 512, 0xFF807070},
};

// A model as drawn: the art file, the rectangle, the texture corners at
// the left-most vertices and the largest texture coordinates.
struct Drawn {
    // FileOf gives 0 both for a model without a texture and for one whose texture is none of the
    // fixture files.
    uint32_t file = 0;
    // The box starts inside out, so the first vertex sets all four sides. A model without vertices
    // would keep these values and fail a comparison of rectangles.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // A strip drawn as it is has 0 at its left edge and a mirrored one has 1, which is how the
    // tests tell the two apart without looking at pixels.
    float sAtLeft = 0, sMax = 0, tMax = 0;
};

std::vector<uint32_t> *g_seen = nullptr;
// Stands in for a page and records which control messages reach it. The range from 70 up to, but
// not including, 0x7FFFFFFF keeps other traffic out of the list, so a test can compare the list
// exactly. Recording does not consume a message: each one still goes on to FrDefProc.
uintptr_t RecordingPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id >= 70 && msg->id < 0x7FFFFFFF && g_seen)
        g_seen->push_back(msg->id);
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

struct Note {
    uint32_t code;
    uintptr_t data;
    // Lets EXPECT_EQ compare whole lists of notes, order included.
    bool operator==(const Note &) const = default;
};
std::vector<Note> *g_notes = nullptr;
// The parent of the frames under test. It keeps the code and data of child notifications from code
// 3 up and drops the lower ones, so the lists hold only the codes a test is after.
uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_notes) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code >= 3)
            g_notes->push_back({n->code, n->data});
    }
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

// Both corners of a 256 x 450 page, on its draw.
uintptr_t CornersProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The mask has one bit for each layer, so 2 means layer 1. That is why the corner test reads
    // its models from Layer(page, 1) and not from layer 0.
    if (msg->id == kFrMsgDraw && (UiArg<kFrMsgDraw>(value)->layers & 2)) {
        const float rect[4] = {0, 0, 256, 450};
        BkArtDrawCorner(msg->frame, 0, rect);
        BkArtDrawCorner(msg->frame, 1, rect);
    }
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

// The frame procedures above are plain functions and reach the running test through g_seen and
// g_notes, which point into this object between SetUp and TearDown.
class BkParts : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked here before the fixture is used.
        if (HasFatalFailure())
            return;
        for (const UiSkinArt &art : kBookArt)
            PutArt(art);
        g_seen = &seen;
        g_notes = &notes;
        parent = MakeParent(ParentProc);
    }
    // The order matters. The frames go first and a frame is run, while the art, the book context
    // and the recording lists are still there for whatever the procedures do on the way out. The
    // lists are unhooked before the members they point to are destroyed.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        BkArtDestroy();
        // Only a test that needs a layout creates the context, so it may not exist here.
        if (BkContextExists())
            BkContextDestroy();
        for (HGrTexture t : known)
            HandleClose(HandleOf(t));
        g_seen = nullptr;
        g_notes = nullptr;
        UiSkinFixture::TearDown();
    }
    // Finds the art by identity, not by colour. It opens each fixture file again by name and
    // compares the texture data pointers, which are equal when both textures share one loaded
    // file. A texture with data of its own therefore matches nothing and gives 0.
    uint32_t FileOf(const CGrMaterial *material) {
        if (!material || !material->textureSet || !material->textureSet->textures.count)
            return 0;
        const CIGrTextureData *data = material->textureSet->textures.data[0]->data;
        for (const UiSkinArt &art : kBookArt) {
            const HGrTexture t = GrTextureCreateFromFile(FileIdName(art.id).name, 48);
            // Kept before the comparison, so the early return on a match does not lose the handle.
            // TearDown closes them all.
            known.push_back(t);
            if (const CIGrTexture *r = GrTextureResolve(HandleOf(t)); r && r->data == data)
                return art.id;
        }
        return 0;
    }
    // Lists the models of one content layer in their stored order. A layer the frame does not have
    // gives an empty list, and models without parts are skipped, so the size of the list is the
    // number of models with something to draw.
    std::vector<Drawn> Layer(HFrame frame, uint32_t layer) {
        std::vector<Drawn> out;
        const CArray<FrContentLayer> &layers = FrLookup(frame)->content.layers;
        if (layer >= layers.count)
            return out;
        const FrContentLayer &l = layers.data[layer];
        for (uint32_t i = 0; i < l.count; ++i) {
            const CGrModel *m = GrModelFromHandle(l.models[i]);
            if (!m || !m->partCount)
                continue;
            Drawn d;
            d.file = FileOf(m->parts[0].material);
            for (const FrProbeVertex &v : FrModelVertices(l.models[i])) {
                // Must come before x0 is updated, since it asks whether this vertex lies further
                // left than those before it. With vertices at x 192 (s 0) and x 256 (s 1) the
                // result is 0; with the coordinates swapped it is 1.
                if (v.x < d.x0)
                    d.sAtLeft = v.s;
                d.x0 = std::min(d.x0, v.x);
                d.y0 = std::min(d.y0, v.y);
                d.x1 = std::max(d.x1, v.x);
                d.y1 = std::max(d.y1, v.y);
                d.sMax = std::max(d.sMax, v.s);
                d.tMax = std::max(d.tMax, v.t);
            }
            out.push_back(d);
        }
        return out;
    }
    // Each frame takes the next child id from 10 up, so several frames can live under the one
    // parent. Ids chosen by hand must stay clear of this run.
    HFrame Make(FrProc proc, FrSize size, FrPoint at = {100, 100}) {
        return Place(FrCreate(parent, 0, next++, proc, 0, nullptr), at, size);
    }

    HFrame parent = 0;
    int32_t next = 10;
    std::vector<HGrTexture> known;
    std::vector<uint32_t> seen;
    std::vector<Note> notes;
};

TEST_F(BkParts, EachArtStyleHoldsItsOwnRows) {
    struct Case {
        uint32_t style;
        std::vector<uint32_t> rows;
    } cases[] = {
        {0, {3, 4, 5, 6, 8, 9, 10}},
        {1, {0, 1, 2, 6}},
        {2, {}},
        {3, {7}},
    };
    for (const Case &c : cases) {
        // Each call replaces the set before it: style 2 leaves no rows although style 1 had four.
        BkArtCreate(c.style);
        std::vector<uint32_t> rows;
        for (uint32_t r = 0; r < kBkArtRowCount; ++r)
            if (BkArtHas(r))
                rows.push_back(r);
        EXPECT_EQ(rows, c.rows) << "style " << c.style;
    }
    // Style 3's set gives its parchment and nothing of style 0.
    const HGrMaterial letter = BkArtGetMaterial(kBkArtLetter);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(FileOf(GrMaterialResolve(letter)), 329768u);
    // The material handle belongs to the caller and has to be closed.
    HandleClose(HandleOf(letter));
    LogCapture log;
    // Asking for a row the style does not hold gives null and writes a log line, which is captured
    // here.
    EXPECT_EQ(BkArtGetMaterial(kBkArtCorner), nullptr);
    EXPECT_NE(log.Take().find("art row 10"), std::string::npos);
    EXPECT_EQ(BkArtGetSize(kBkArtCipherSide).width, 128u);
    EXPECT_EQ(BkArtGetSize(kBkArtLetter).height, 512u);
    BkArtDestroy();
    EXPECT_EQ(BkArtHas(kBkArtLetter), 0u);
}

TEST_F(BkParts, ThePageBackgroundDrawsItsSidesArtOverThePageAndInsetsItsContent) {
    BkArtCreate(0);
    const HFrame page = Make(BkPageProc, {kBkPageWidth, kBkPageHeight});
    EXPECT_TRUE(Layer(page, 0).empty()) << "side 2 draws nothing";
    struct Case {
        uint32_t side, noPicture, file;
        FrInsets insets;
    } cases[] = {
        {kBkPageSideLeft, 0, 329742, {20, 24, 8, 12}},
        {kBkPageSideLeft, 1, 329744, {20, 24, 8, 12}},
        {kBkPageSideRight, 1, 329746, {8, 24, 20, 20}},
    };
    for (const Case &c : cases) {
        // One page frame is reused for all cases, so both settings are sent each time and nothing
        // carries over from the case before.
        FrSendMsg(page, kBkPageMsgSide, c.side, nullptr);
        FrSendMsg(page, kBkPageMsgNoPicture, c.noPicture, nullptr);
        FrInvalidateLayout(page);
        Frame();
        const std::vector<Drawn> drawn = Layer(page, 0);
        ASSERT_EQ(drawn.size(), 1u) << c.file;
        EXPECT_EQ(drawn[0].file, c.file);
        EXPECT_NEAR(drawn[0].x1 - drawn[0].x0, kBkPageWidth, 0.01f);
        EXPECT_NEAR(drawn[0].y1 - drawn[0].y0, kBkPageHeight, 0.01f);
        EXPECT_NEAR(drawn[0].sMax, 1.0f, 1e-4f);
        // The 450 units of the page show the same number of the art's 512 rows, so the art is
        // cropped and not squeezed: 450 / 512 is about 0.879.
        EXPECT_NEAR(drawn[0].tMax, 450.0f / 512.0f, 1e-4f);
        const FrInsets in = FrGetInsets(page);
        EXPECT_EQ(std::vector<float>({in.left, in.bottom, in.right, in.top}),
                  std::vector<float>({c.insets.left, c.insets.bottom, c.insets.right, c.insets.top}))
            << c.file;
    }
    FrSize size{};
    FrMeasureUnbounded(&size, page);
    EXPECT_EQ(size.w, kBkPageWidth);
    EXPECT_EQ(size.h, kBkPageHeight);

    // The cipher layout's pages, both sides, take its own page art.
    BkContextCreate()->layout = BOOK_KIND_CIPHER;
    // The layout and the art set change together, because style 0 has none of rows 0 to 2. The
    // page keeps the right side from the last case.
    BkArtCreate(1);
    FrInvalidateLayout(page);
    FrInvalidate(page);
    Frame();
    const std::vector<Drawn> drawn = Layer(page, 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].file, 332762u);
    const FrInsets in = FrGetInsets(page);
    EXPECT_EQ(std::vector<float>({in.left, in.bottom, in.right, in.top}), std::vector<float>({8, 24, 16, 12}));
}

TEST_F(BkParts, TheCornerHangsFromTheTopRightOrMirroredPastTheLeftEdge) {
    BkArtCreate(0);
    const HFrame page = Make(CornersProc, {256, 450});
    const std::vector<Drawn> drawn = Layer(page, 1);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].file, 332770u);
    // The 64 unit corner ends at the right edge, 256 - 64 = 192, and its top lies 2 below the
    // page's 450. The mirrored one keeps that height and starts 4 units left of the page.
    EXPECT_EQ(std::vector<float>({drawn[0].x0, drawn[0].y0, drawn[0].x1, drawn[0].y1}),
              std::vector<float>({192, 384, 256, 448}));
    EXPECT_EQ(drawn[0].sAtLeft, 0.0f);
    EXPECT_EQ(std::vector<float>({drawn[1].x0, drawn[1].y0, drawn[1].x1, drawn[1].y1}),
              std::vector<float>({-4, 384, 60, 448}));
    EXPECT_EQ(drawn[1].sAtLeft, 1.0f) << "flipped";
}

TEST_F(BkParts, OneMirrorFlagTurnsEveryShadowStripOfItsSide) {
    BkArtCreate(0);
    const HFrame a = Make(BkShadowLeftProc, {100, 450}, {0, 0});
    const HFrame b = Make(BkShadowLeftProc, {100, 450}, {200, 0});
    const HFrame right = Make(BkShadowRightProc, {100, 450}, {400, 0});
    // The flags are the process's: a book shown before may have left them set.
    FrSendMsg(right, kBkShadowMsgMirror, 0, nullptr);
    FrSendMsg(a, kBkShadowMsgMirror, 1, nullptr);
    // The message went to the first strip alone. The others are redrawn by hand, so that they show
    // whether the flag reached them.
    FrInvalidate(b);
    FrInvalidate(right);
    Frame();
    for (HFrame f : {a, b}) {
        const std::vector<Drawn> d = Layer(f, 0);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].file, 332766u);
        EXPECT_EQ(d[0].sAtLeft, 1.0f) << "mirrored";
    }
    const std::vector<Drawn> r = Layer(right, 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].file, 332768u);
    EXPECT_EQ(r[0].sAtLeft, 0.0f) << "the right strips keep their own flag";
    FrSendMsg(b, kBkShadowMsgMirror, 0, nullptr);
    FrInvalidate(a);
    Frame();
    EXPECT_EQ(Layer(a, 0)[0].sAtLeft, 0.0f);
}

TEST_F(BkParts, ThePictureTakesTheSizeOfItsKind) {
    const HFrame picture = Make(BkPictureProc, {300, 400});
    struct Case {
        uint32_t sizeKind, greyed;
        float width, height;
    } cases[] = {{0, 0, 64, 64}, {1, 1, 240, 330}, {7, 0, 0, 0}};
    // Kind 7 is no known size and measures 0 by 0.
    for (const Case &c : cases) {
        const BookPicture request{1, 7001, c.sizeKind, c.greyed};
        FrSendMsg(picture, kBkPictureMsgShow, reinterpret_cast<uintptr_t>(&request), nullptr);
        FrSize size{};
        FrMeasureUnbounded(&size, picture);
        EXPECT_EQ(size.w, c.width) << c.sizeKind;
        EXPECT_EQ(size.h, c.height) << c.sizeKind;
    }
    EXPECT_NE(FrGetChild(picture, 0), 0u);
}

TEST_F(BkParts, TheHolderReplacesItsPageForwardsControlMessagesAndPassesLaterCodes) {
    const HFrame holder = Make(BkPageHolderProc, {256, 450});
    FrSendMsg(holder, 72, 0, nullptr);  // no page yet: nothing
    const BkPageHolderPage page{0, RecordingPageProc, 0};
    FrSendMsg(holder, kBkHolderMsgReplace, reinterpret_cast<uintptr_t>(&page), nullptr);
    const HFrame first = FrGetChild(holder, 0);
    ASSERT_NE(first, 0u);
    // The same page record again still builds a new child and destroys the old one.
    FrSendMsg(holder, kBkHolderMsgReplace, reinterpret_cast<uintptr_t>(&page), nullptr);
    const HFrame second = FrGetChild(holder, 0);
    EXPECT_FALSE(FrIsValid(first));
    FrSendMsg(holder, 70, 3, nullptr);
    FrSendMsg(holder, 72, 0, nullptr);
    // The 72 sent before there was a page is not kept for later, so it appears once.
    EXPECT_EQ(seen, (std::vector<uint32_t>{70, 72}));
    Frame();
    FrPoint pos{};
    FrSize size{}, client{};
    uint32_t flags = 0;
    FrGetRects(second, &pos, &size, &client, &flags);
    EXPECT_EQ(size.w, kBkPageWidth);
    EXPECT_EQ(size.h, kBkPageHeight);
    // The page's own codes reach the holder's parent.
    notes.clear();
    FrNotifyParent(second, 6, 1, nullptr);
    FrNotifyParent(second, 9, 4, nullptr);
    EXPECT_EQ(notes, (std::vector<Note>{{6, 1}, {9, 4}}));
}

TEST_F(BkParts, TheViewDressesItsScrollBarInTheBooksSkin) {
    const HFrame view = Make(BkViewProc, {200, 200});
    uintptr_t skin = 0;
    FrSendMsg(view, kCtlViewMsgSkinProc, 0, &skin);
    EXPECT_EQ(skin, reinterpret_cast<uintptr_t>(BkScrollSkinProc));
    const HFrame bar = Make(BkScrollSkinProc, {16, 200});
    CtlScrollMetrics metrics{};
    FrSendMsg(bar, 70, reinterpret_cast<uintptr_t>(&metrics), nullptr);
    EXPECT_EQ(metrics.thickness, 16.0f);
    EXPECT_EQ(metrics.arrowLength, 16.0f);
}

}  // namespace bk_parts_test

namespace bk_parts_test {

// A cell is column * 3 + state: column 3 in state 1 gives 10. From column 5 up the answer is 15
// whatever the state.
TEST(BkIconCell, ColumnsOfThreeStatesEndAtTheEmptyCell) {
    struct Case {
        uint32_t column, state, cell;
    } cases[] = {{0, 0, 0}, {3, 1, 10}, {4, 2, 14}, {5, 0, 15}, {5, 2, 15}, {9, 1, 15}};
    for (const Case &c : cases)
        EXPECT_EQ(BkIconCell(c.column, c.state), c.cell) << c.column << "," << c.state;
}

TEST_F(BkParts, TheIconButtonDrawsItsCellGrownAndNothingForTheEmptyColumn) {
    const HFrame button = Make(BkIconButtonProc, {22, 22}, {100, 100});
    Frame();
    EXPECT_TRUE(Layer(button, 0).empty()) << "column 5 at first";
    FrSendMsg(button, kBkIconMsgColumn, kBkIconInsert, nullptr);
    FrSendMsg(button, kBkIconMsgState, 2, nullptr);
    Frame();
    const std::vector<Drawn> drawn = Layer(button, 0);
    ASSERT_EQ(drawn.size(), 1u);
    // The frame runs from -4 to 18 in the content's units. It grows by 5 on the left and top and
    // by 6 on the right and bottom, which gives -9 to 24 across and -10 to 23 up.
    EXPECT_EQ(std::vector<float>({drawn[0].x0, drawn[0].y0, drawn[0].x1, drawn[0].y1}),
              std::vector<float>({-9, -10, 24, 23}))
        << "the frame (the content rectangle and the button's insets of 4) grown by 5 and 6";
    FrSendMsg(button, kBkIconMsgColumn, kBkIconNone, nullptr);
    Frame();
    EXPECT_TRUE(Layer(button, 0).empty()) << "column 5 forced to a state";
    FrSize size{};
    FrMeasureUnbounded(&size, button);
    EXPECT_EQ(size.w, 22.0f);

    const HFrame close = Place(FrCreate(parent, kBkButtonClose, 40, BkButtonProc, 0, nullptr), {300, 100}, {64, 36});
    const std::vector<Drawn> big = Layer(close, 0);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(std::vector<float>({big[0].x0, big[0].y0, big[0].x1, big[0].y1}),
              std::vector<float>({-4, -4, 60, 32}))
        << "the whole frame, in the content's units";
}

}  // namespace bk_parts_test

namespace bk_parts_test {

// A greyed picture is opened as its own copy, so its colour adjustment
// leaves the shared texture of the file as it is.
TEST_F(BkParts, AGreyedPictureIsItsOwnCopyOfTheFile) {
    const HFrame picture = Make(BkPictureProc, {240, 330});
    const auto shown = [&](uint32_t greyed) {
        const BookPicture request{1, 7001, 1, greyed};
        FrSendMsg(picture, kBkPictureMsgShow, reinterpret_cast<uintptr_t>(&request), nullptr);
        FrInvalidateLayout(picture);
        Frame();
        Frame();
        std::vector<uint32_t> files;
        // All of these layers are searched, so the test does not depend on which one holds the
        // picture.
        for (uint32_t layer = 0; layer < 10; ++layer)
            for (const Drawn &d : Layer(FrGetChild(picture, 0), layer))
                files.push_back(d.file);
        return files;
    };
    const std::vector<uint32_t> plain = shown(0);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0], 7001u);
    const std::vector<uint32_t> greyed = shown(1);
    // Exactly one model must be drawn, so that the 0 below comes from an unmatched texture and not
    // from a missing picture.
    ASSERT_EQ(greyed.size(), 1u);
    EXPECT_EQ(greyed[0], 0u) << "not the file's shared texture";
}

}  // namespace bk_parts_test
