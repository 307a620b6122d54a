// Texture sheets: the split tree's search, split and merge rules, the fit
// test's quarter rule, random allocation and freeing against a plain overlap
// check, rectangles as texture handles (also after their sheet is gone) and
// copies into the sheet texture.
#include <random>
#include <vector>

#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTexInt.h"
#include "TestSupport/TestSupport.h"

namespace {

using Node = CIGrRectangleSheet::Node;

ImgRect RectOf(const Node *n) {
    return {n->x0, n->y0, n->x1, n->y1};
}
bool SameRect(ImgRect a, ImgRect b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The area of the unused leaves, checking the node invariants on the way.
uint32_t FreeLeafArea(const Node *n) {
    EXPECT_EQ(n->magic, CIGrRectangleSheet::kMagic);
    EXPECT_EQ(!n->left, !n->right);
    if (n->left) {
        EXPECT_EQ(n->left->parent, n);
        EXPECT_EQ(n->used, 0u);
        return FreeLeafArea(n->left) + FreeLeafArea(n->right);
    }
    return n->used ? 0 : (n->x1 - n->x0) * (n->y1 - n->y0);
}

TEST(GrRectangleSheet, TheWholeSheetIsTheRootItself) {
    CIGrRectangleSheet s(256, 256);
    Node *n = s.Alloc(256, 256);
    EXPECT_EQ(n, s.root);
    EXPECT_EQ(s.root->left, nullptr);
    EXPECT_EQ(s.freeArea, 0u);
    EXPECT_EQ(s.Alloc(1, 1), nullptr);
    s.Free(n);
    EXPECT_EQ(s.freeArea, 65536u);
}

TEST(GrRectangleSheet, SplitsHorizontallyThenVerticallyAndMergesBack) {
    CIGrRectangleSheet s(256, 256);
    Node *n = s.Alloc(64, 32);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(SameRect(RectOf(n), {0, 0, 64, 32}));
    EXPECT_TRUE(SameRect(RectOf(s.root->left), {0, 0, 256, 32}));
    EXPECT_TRUE(SameRect(RectOf(s.root->right), {0, 32, 256, 256}));
    EXPECT_EQ(s.root->left->left, n);
    EXPECT_TRUE(SameRect(RectOf(s.root->left->right), {64, 0, 256, 32}));
    EXPECT_EQ(s.freeArea, 65536u - 2048u);
    s.Free(n);
    EXPECT_EQ(s.root->left, nullptr);
    EXPECT_EQ(s.root->right, nullptr);
    EXPECT_EQ(s.root->used, 0u);
    EXPECT_EQ(s.freeArea, 65536u);
}

TEST(GrRectangleSheet, LargeRequestsFitFromTheFreeAreaAlone) {
    CIGrRectangleSheet s(256, 256);
    std::vector<Node *> strips;
    for (int i = 0; i < 8; ++i)
        strips.push_back(s.Alloc(32, 256));
    for (int i = 1; i < 8; i += 2)
        s.Free(strips[size_t(i)]);
    ASSERT_EQ(s.freeArea, 32768u);
    // 128x128 is a quarter of the sheet: answered from the free area,
    // although only 32-wide strips are free.
    EXPECT_EQ(s.CanFit(128, 128), 1u);
    EXPECT_EQ(s.Alloc(128, 128), nullptr);
    EXPECT_EQ(s.CanFit(64, 64), 0u);
    // A probe that finds a place undoes its splits.
    EXPECT_EQ(s.CanFit(16, 16), 1u);
    EXPECT_EQ(strips[1]->left, nullptr);
    EXPECT_EQ(s.freeArea, 32768u);
    EXPECT_EQ(FreeLeafArea(s.root), 32768u);
    EXPECT_EQ(s.CanFit(256, 256), 0u);  // more than is free
}

TEST(GrRectangleSheet, RandomUseNeverOverlapsAndFreesBackToOneRoot) {
    std::mt19937 random(112);
    for (int round = 0; round < 20; ++round) {
        CIGrRectangleSheet s(256, 256);
        std::vector<Node *> live;
        uint32_t used = 0;
        for (int step = 0; step < 300; ++step) {
            if (!live.empty() && random() % 3 == 0) {
                const size_t i = random() % live.size();
                used -= (live[i]->x1 - live[i]->x0) * (live[i]->y1 - live[i]->y0);
                s.Free(live[i]);
                live.erase(live.begin() + long(i));
            } else {
                const uint32_t w = 1u << (random() % 7), h = random() % 4 ? 1u << (random() % 7) : 1 + random() % 50;
                const uint32_t fits = s.CanFit(w, h);
                Node *n = s.Alloc(w, h);
                if (n) {
                    EXPECT_EQ(fits, 1u);
                    ASSERT_EQ(n->x1 - n->x0, w);
                    ASSERT_EQ(n->y1 - n->y0, h);
                    for (Node *o : live)
                        ASSERT_FALSE(n->x0 < o->x1 && o->x0 < n->x1 && n->y0 < o->y1 && o->y0 < n->y1)
                            << "overlap at step " << step;
                    live.push_back(n);
                    used += w * h;
                }
            }
            ASSERT_EQ(s.freeArea, 65536u - used);
            ASSERT_EQ(FreeLeafArea(s.root), s.freeArea);
        }
        for (Node *n : live)
            s.Free(n);
        EXPECT_EQ(s.root->left, nullptr);
        EXPECT_EQ(s.freeArea, 65536u);
    }
}

TEST(GrRectangleSheet, FreeingABrokenNodeIsAFailedAssertion) {
    CIGrRectangleSheet s(256, 256);
    Node *n = s.Alloc(64, 64);
    EXPECT_ASSERTS(s.Free(s.root));  // has children
    n->magic = 0;
    EXPECT_ASSERTS(s.Free(n));
    n->magic = CIGrRectangleSheet::kMagic;
    s.Free(n);
}

class GrTextureSheet : public ::testing::Test {
protected:
    void TearDown() override { GrIdResetForTest(); }
};

TEST_F(GrTextureSheet, RectanglesAreTextureHandlesReturnedOnClose) {
    HGrTextureSheet sheet = GrTextureSheetCreate({256, 256});
    CIGrTextureSheet *s = static_cast<CIGrTextureSheet *>(HandleGetObject(HandleOf(sheet), kGrTagTextureSheet));
    ASSERT_NE(s, nullptr);
    ImgRect r{};
    HGrTexture a = GrTextureSheetAlloc(sheet, {128, 256}, &r);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(SameRect(r, {0, 0, 128, 256}));
    HGrTexture b = GrTextureSheetAlloc(sheet, {128, 256}, &r);
    EXPECT_TRUE(SameRect(r, {128, 0, 256, 256}));
    EXPECT_EQ(GrTextureSheetIsFull(sheet), 1u);
    EXPECT_EQ(GrTextureSheetAlloc(sheet, {4, 4}, &r), nullptr);
    EXPECT_EQ(GrTextureSheetCanFit(sheet, {4, 4}), 0u);
    // Both rectangles and the whole-sheet handle share the sheet's data.
    HGrTexture whole = GrTextureSheetGetTexture(sheet);
    CIGrTexture *ra = GrTextureResolve(HandleOf(a)), *rw = GrTextureResolve(HandleOf(whole));
    EXPECT_EQ(ra->data, rw->data);
    EXPECT_EQ(ra->data, GrTextureResolve(HandleOf(b))->data);
    EXPECT_EQ(rw->data->flags & 0x10150u, 0x10150u);  // render target, editable, explicit count, no skipping
    HandleClose(HandleOf(a));
    EXPECT_EQ(GrTextureSheetIsFull(sheet), 0u);
    EXPECT_EQ(s->tree.freeArea, 32768u);
    EXPECT_EQ(s->freeRecords.count, 1u);
    HGrTexture c = GrTextureSheetAlloc(sheet, {128, 128}, &r);  // the record is reused
    EXPECT_EQ(s->freeRecords.count, 0u);
    EXPECT_TRUE(SameRect(r, {0, 0, 128, 128}));
    // The sheet goes first: its rectangles and its texture live on.
    HandleClose(HandleOf(sheet));
    CIGrTextureData *data = rw->data;
    EXPECT_EQ(data->users, 3u);
    HandleClose(HandleOf(b));
    HandleClose(HandleOf(c));
    HandleClose(HandleOf(whole));
}

TEST_F(GrTextureSheet, PagesAreCopiedIntoSharedSheets) {
    GrFontPagesAddRef();
    // A 64x32 ARGB 4444 image of one value per row.
    std::vector<uint16_t> pixels(64 * 32);
    for (uint32_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint16_t(0xF000 | (i / 64));
    const uint8_t *image[1] = {reinterpret_cast<const uint8_t *>(pixels.data())};
    ImgRect r1{}, r2{};
    CIGrTexture *p1 = GrFontPagesAlloc({64, 32}, image, {64, 32}, &r1);
    CIGrTexture *p2 = GrFontPagesAlloc({64, 16}, image, {64, 32}, &r2);
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(GrFontPagesCount(), 1u);
    EXPECT_EQ(p1->data, p2->data);
    EXPECT_EQ(p1->RefCount(), 1u);  // the caller's extra count
    auto *d = static_cast<CIGrTexture2dData *>(p1->data);
    ASSERT_NE(d->image, nullptr);
    EXPECT_EQ(d->format, kImgFmtArgb4444);
    EXPECT_EQ(d->levelCount, 1u);
    const auto *sheet = reinterpret_cast<const uint16_t *>(static_cast<ImgImage>(d->image)[0]);
    for (uint32_t y = 0; y < 32; ++y)
        EXPECT_EQ(sheet[(r1.top + y) * 256 + r1.left + 5], 0xF000 | y);
    for (uint32_t y = 0; y < 16; ++y)
        EXPECT_EQ(sheet[(r2.top + y) * 256 + r2.left + 63], 0xF000 | y);
    // A page that no sheet has room for opens a second sheet.
    ImgRect r3{};
    std::vector<uint16_t> big(256 * 256, 0x1234);
    const uint8_t *bigImage[1] = {reinterpret_cast<const uint8_t *>(big.data())};
    CIGrTexture *p3 = GrFontPagesAlloc({256, 256}, bigImage, {256, 256}, &r3);
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(GrFontPagesCount(), 2u);
    p1->Release();
    p2->Release();
    p3->Release();
    GrFontPagesRelease();
    EXPECT_EQ(GrFontPagesCount(), 0u);
}

// A page written in place gets the sheet's own texels at its rectangle
// and a texture of the sheet already queued for upload, and a full sheet
// opens another whose copy starts cleared.
TEST_F(GrTextureSheet, PagesWrittenInPlacePointIntoTheSheetCopy) {
    GrFontPagesAddRef();
    std::vector<uint16_t> pixels(64 * 32, 0xF00F);
    const uint8_t *image[1] = {reinterpret_cast<const uint8_t *>(pixels.data())};
    ImgRect r1{}, r2{};
    CIGrTexture *p1 = GrFontPagesAlloc({64, 32}, image, {64, 32}, &r1);
    uint16_t *texels = nullptr;
    uint32_t pitch = 0;
    CIGrTexture *p2 = GrFontPagesAllocDirect({32, 8}, &r2, &texels, &pitch);
    ASSERT_TRUE(p1 && p2 && texels);
    EXPECT_EQ(p1->data, p2->data);
    EXPECT_EQ(p2->RefCount(), 1u);
    EXPECT_EQ(pitch, 256u);
    EXPECT_EQ(r2.right - r2.left, 32u);
    EXPECT_EQ(r2.bottom - r2.top, 8u);
    auto *d = static_cast<CIGrTexture2dData *>(p1->data);
    auto *sheet = reinterpret_cast<uint16_t *>(static_cast<ImgImage>(d->image)[0]);
    EXPECT_EQ(texels, sheet + r2.top * 256 + r2.left);
    // The first page queued the whole texture, which holds this one too.
    EXPECT_EQ(d->queued, 1u);
    // The first sheet has no 256x256 left: a second one, cleared.
    ImgRect r3{};
    CIGrTexture *p3 = GrFontPagesAllocDirect({256, 256}, &r3, &texels, &pitch);
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(GrFontPagesCount(), 2u);
    EXPECT_NE(p3->data, p1->data);
    EXPECT_EQ(static_cast<CIGrTexture2dData *>(p3->data)->queued, 1u);
    uint32_t nonZero = 0;
    for (uint32_t i = 0; i < 256 * 256; ++i)
        nonZero += texels[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    p1->Release();
    p2->Release();
    p3->Release();
    GrFontPagesRelease();
    EXPECT_EQ(GrFontPagesCount(), 0u);
}

}  // namespace
