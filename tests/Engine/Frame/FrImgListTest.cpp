// Frame image lists over the graphics core with a recording back end: cell
// allocation, the addressing of cells in pages against a float32 model
// (make_imglist_ref.py), pages and materials made on demand, and the pixels
// written into cells and read back as a cell texture.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Engine/Gr/GrFakeFiles.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTexInt.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

// Copies out the raw representation so floats are compared exactly. The results can be set against
// the hexadecimal words of the reference file, where even a last-bit rounding difference counts.
uint32_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

// Gives each test its own device over the recorder, an in-memory file store and a list of handles
// to close. Tests wrap what they create in Keep and may then leave early on a failed ASSERT
// without leaking, because TearDown still runs.
class FrImgList : public ::testing::Test {
protected:
    void SetUp() override {
        GrDdiResetForTest();
        GrPerfResetForTest();
        // The back end is registered before the device is created, under the same type that
        // GrDeviceCreate is then asked for.
        backEnd.Register(kDdiTypeDx8);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        ASSERT_TRUE(device);
        GrTexSetFileOpsForTest(&GrFakeFiles::kOps);
    }
    void TearDown() override {
        // Kept handles are closed first, while the device and the file operations they were made
        // with are still in place. The device goes last.
        for (HHandle h : handles)
            HandleClose(h);
        GrTexSetFileOpsForTest(nullptr);
        GrFakeFiles::Clear();
        GrRecordedDeviceClose(device);
    }
    // Returns its argument, so it can wrap a create call directly. A null handle passes through
    // unrecorded. Each recorded handle is closed once by TearDown, so a test that closes one
    // itself must also take it out of the vector.
    template <typename H>
    H Keep(H h) {
        if (h)
            handles.push_back(HandleOf(h));
        return h;
    }
    // Creates a list without an image file, which derives its page size from the cell. In the
    // tests below, 56x56 cells get 64x64 pages, 20x12 cells 32x16 pages and 3x2 cells 4x4 pages.
    HFrameImageList Made(uint32_t w, uint32_t h) {
        const FrCellSize cell = {w, h};
        return Keep(FrImgListCreate(kImgFmtArgb8888, 7, 0, &cell, 0));
    }
    // A grid list over an image file of random pixels (seeded by its size).
    HFrameImageList Grid(uint32_t w, uint32_t h, uint32_t imageW, uint32_t imageH, uint32_t present) {
        // The name depends on the image size alone, so grids of equal image size in one test share
        // one file, whatever their cell size. TearDown clears the store, so the next test writes
        // its files anew.
        const std::u16string name = u"/t/grid" + Digits(imageW) + u"x" + Digits(imageH) + u".dds";
        if (!GrFakeFiles::files.count(name)) {
            ImgImage image = RandomImage({imageW, imageH}, imageW * 1000 + imageH);
            CArray<uint8_t> out;
            EXPECT_EQ(GrImageWriteMemory(u"dds", image, nullptr, kImgFmtArgb8888, {imageW, imageH}, 1, &out), 1);
            GrFakeFiles::files[name].bytes.assign(out.data, out.data + out.count);
            ImgDestroy(image);
        }
        // With present = 40, cells such as 9 and 33 can be read without any FrImgListAlloc. With
        // 0, the first allocation returns cell 0.
        const FrCellSize cell = {w, h}, image = {imageW, imageH};
        return Keep(FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &cell, &image, name.c_str(), present));
    }
    // Decimal digits are plain ASCII, so widening each char to char16_t keeps the text intact.
    static std::u16string Digits(uint32_t v) {
        const std::string s = std::to_string(v);
        return std::u16string(s.begin(), s.end());
    }
    // The standard fixes the sequence of mt19937, so a seed gives the same pixels on each run. One
    // draw fills one byte, and the loop counts four bytes a pixel, which ties it to 32-bit
    // formats.
    static ImgImage RandomImage(ImgSize size, uint32_t seed) {
        std::mt19937 rng(seed);
        ImgImage image = ImgCreate(kImgFmtArgb8888, size, 1, nullptr);
        for (uint32_t i = 0; i < size.width * size.height * 4; ++i)
            image[0][i] = uint8_t(rng());
        return image;
    }
    // The material pointer serves as the identity of a page. Size and origin are fractions of the
    // page texture, not pixels.
    struct Cell {
        CHandleObject *material;
        float size[2], origin[2];
    };
    // The material handle is kept until TearDown. Its object therefore cannot be freed and its
    // address reused while a test compares pointers, and a material the list has since replaced
    // can still be looked into.
    Cell GetCell(HFrameImageList list, uint32_t cell) {
        Cell c{};
        HGrMaterial m = Keep(FrImgListGetCell(list, cell, c.size, c.origin));
        EXPECT_TRUE(m);
        c.material = HandleGetRecord(HandleOf(m))->object.load();
        return c;
    }
    static CIGrTexture2dData *Data(HGrTexture t) { return GrTexture2dResolve(t, nullptr); }
    // A 64x64 ARGB 8888 texture of random pixels.
    HGrTexture Pattern(uint32_t seed) {
        // The image is not destroyed here because GR_TEX_TAKE_IMAGE hands it over to the texture.
        ImgImage image = RandomImage({64, 64}, seed);
        return Keep(
            GrTextureCreate(image, kImgFmtArgb8888, {64, 64}, 1, GR_TEX_TAKE_IMAGE | GR_TEX_NO_MIPS | GR_TEX_EDITABLE));
    }
    // Reads from the texture's own image, stepping rows by the texture's width, which may exceed
    // the cell's. In a 64 wide texture, pixel 13, 29 starts at byte (29 * 64 + 13) * 4 = 7476.
    static uint32_t Pixel(HGrTexture t, uint32_t x, uint32_t y) {
        CIGrTexture2dData *d = Data(t);
        uint32_t p;
        memcpy(&p, ImgImage(d->image)[0] + (y * d->size.width + x) * 4, 4);
        return p;
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
    std::vector<HHandle> handles;
};

TEST_F(FrImgList, FreedCellsAreHandedOutAgainLastFreedFirst) {
    HFrameImageList list = Made(16, 16);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(FrImgListAlloc(list), i);
    FrImgListFree(list, 3);
    FrImgListFree(list, 7);
    // Cell 7 was freed after 3, so it comes back first. Once both are used up, numbering goes on
    // at 10, the first number not yet handed out.
    EXPECT_EQ(FrImgListAlloc(list), 7u);
    EXPECT_EQ(FrImgListAlloc(list), 3u);
    EXPECT_EQ(FrImgListAlloc(list), 10u);
}

TEST_F(FrImgList, FreeOrNeverHandedOutCellsAreRefusedEverywhere) {
    HFrameImageList list = Made(16, 16);
    HGrTexture source = Pattern(1);
    for (uint32_t i = 0; i < 4; ++i)
        FrImgListAlloc(list);
    FrImgListFree(list, 2);
    float size[2], origin[2];
    const GrPoint at = {0, 0};
    // Three ways to be invalid: 2 was handed out and freed, 4 is the first number past the cells 0
    // to 3, and 100 lies far beyond them.
    for (uint32_t cell : {2u, 4u, 100u}) {
        SCOPED_TRACE(cell);
        EXPECT_ASSERTS(FrImgListFree(list, cell));
        EXPECT_ASSERTS(FrImgListGetCell(list, cell, size, origin));
        EXPECT_ASSERTS(FrImgListGetCellTexture(list, cell, size, origin));
        EXPECT_ASSERTS(FrImgListSetImage(list, cell, source, &at, 0, 0));
        // The destination, cell 0, is valid here, so the refusal must come from the source cell.
        EXPECT_ASSERTS(FrImgListCopyCell(list, 0, list, cell, 0));
    }
    EXPECT_ASSERTS(FrImgListGetCell(list, 0, nullptr, origin));
    EXPECT_ASSERTS(FrImgListAlloc(nullptr));
    // A zero side, a side of 513, and a grid image of 8x16 that is too narrow to hold even one
    // 16x16 cell.
    const FrCellSize zero = {0, 8}, huge = {513, 8}, cell = {16, 16}, small = {8, 16};
    EXPECT_ASSERTS(FrImgListCreate(kImgFmtArgb8888, 7, 0, &zero, 0));
    EXPECT_ASSERTS(FrImgListCreate(kImgFmtArgb8888, 7, 0, &huge, 0));
    EXPECT_ASSERTS(FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &cell, &small, u"/t/grid.dds", 1));
    // The first added layer is accepted and the next one refused: the layer from the create call
    // plus one more is the limit.
    FrImgListAddLayer(list, kImgFmtArgb8888, 7, 0);
    EXPECT_ASSERTS(FrImgListAddLayer(list, kImgFmtArgb8888, 7, 0));
    HFrameImageList other = Made(8, 16);
    // Cell 0 is allocated in the other list too, so both cell numbers are valid and the differing
    // cell sizes, 16x16 against 8x16, are left as the cause of the refusal.
    FrImgListAlloc(other);
    EXPECT_ASSERTS(FrImgListCopyCell(list, 0, other, 0, 0));
}

// The named cases: where a cell lies, and coordinates half a texel inside it.
TEST_F(FrImgList, NamedCellsLieWhereThePagesPutThem) {
    struct Row {
        const char *what;
        std::function<HFrameImageList()> make;
        uint32_t cell, pageOf;  // pageOf: a cell known to share the page (or not)
        bool samePage;
        uint32_t pageW, pageH, x, y;
    };
    // A 256x128 page holds 8 columns and 4 rows of 32x32 cells, 32 in all. Cell 9 is then column 1
    // of row 1, at 32, 32, and cell 33 is the second cell of page 1, at 32, 0. A 4x4 page has room
    // for one column of two 3x2 cells, which puts cell 1 at 0, 2.
    const Row rows[] = {
        {"56x56 cells: 64x64 pages of one cell; cell 5 alone in page 5",
         [&] {
             HFrameImageList l = Made(56, 56);
             for (int i = 0; i < 8; ++i)
                 FrImgListAlloc(l);
             return l;
         },
         5, 4, false, 64, 64, 0, 0},
        {"a 256x128 grid of 32x32 cells: cell 9 at 32, 32 of page 0", [&] { return Grid(32, 32, 256, 128, 40); }, 9, 0,
         true, 256, 128, 32, 32},
        {"the grid's second page", [&] { return Grid(32, 32, 256, 128, 40); }, 33, 32, true, 256, 128, 32, 0},
        {"cells under the smallest texture side share a 4x4 page",
         [&] {
             HFrameImageList l = Made(3, 2);
             for (int i = 0; i < 3; ++i)
                 FrImgListAlloc(l);
             return l;
         },
         1, 0, true, 4, 4, 0, 2},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        HFrameImageList list = r.make();
        const Cell c = GetCell(list, r.cell), other = GetCell(list, r.pageOf);
        EXPECT_EQ(c.material == other.material, r.samePage);
        float w = 0, h = 0;
        FrImgListGetCellSize(list, &w, &h);
        // Half a texel in from every edge of the cell.
        EXPECT_EQ(c.origin[0] * float(r.pageW), float(r.x) + 0.5f);
        // Exact comparison of floats is sound here: the page sides are powers of two, so scaling a
        // coordinate by them loses no bits. For cell 9 the origin scales back to 32.5.
        EXPECT_EQ(c.origin[1] * float(r.pageH), float(r.y) + 0.5f);
        // Origin plus size is the far edge, so the size spans one texel less than the cell. For
        // cell 9 that is 31 texels, from 32.5 to 63.5.
        EXPECT_EQ((c.origin[0] + c.size[0]) * float(r.pageW), float(r.x) + w - 0.5f);
        EXPECT_EQ((c.origin[1] + c.size[1]) * float(r.pageH), float(r.y) + h - 0.5f);
    }
}

// Every reference line: the cell's page (cells of one page share their
// material, cells of different pages do not) and its coordinates, bit for
// bit, in the page and in a cell texture of its own.
TEST_F(FrImgList, CellsAndCoordinatesMatchTheFloatModel) {
    FILE *f = fopen(VdSourcePath("/tests/Engine/Frame/data/imglist_ref.txt").c_str(), "r");
    ASSERT_TRUE(f);
    char line[512];
    HFrameImageList list = nullptr;
    std::map<uint32_t, CHandleObject *> pages;  // the list keeps each page's material alive
    uint32_t lists = 0, cells = 0;
    while (fgets(line, sizeof line, f)) {
        uint32_t kind, cw, ch, iw, ih, present;
        // A line starting with "L" opens a new list and the "c" lines after it describe its cells.
        // On a "c" line the literal does not match, sscanf returns 0 and control falls through to
        // the cell form.
        if (sscanf(line, "L %u %u %u %u %u %u", &kind, &cw, &ch, &iw, &ih, &present) == 6) {
            // One list at a time: the pages of all of them would be large.
            if (list)
                HandleClose(HandleOf(list));
            if (kind == 0) {
                const FrCellSize size = {cw, ch};
                // Not wrapped in Keep, because this loop closes each list itself before it makes
                // the next.
                list = FrImgListCreate(kImgFmtArgb8888, 7, 0, &size, 0);
                for (uint32_t i = 0; i < present; ++i)
                    FrImgListAlloc(list);
            } else {
                list = Grid(cw, ch, iw, ih, present);
                // Grid recorded the list through Keep. It is taken out again because the loop
                // closes it, and TearDown would otherwise close it a second time.
                handles.pop_back();
            }
            // The pointers belong to the list just closed, and a new material could be given one
            // of the old addresses.
            pages.clear();
            ++lists;
            continue;
        }
        uint32_t cell, page, x, y, bits[4], tw, th, tbits[4];
        // All fourteen fields must parse, so a malformed line ends the test instead of being
        // skipped. The %x fields are float bit patterns, matched against Bits below.
        ASSERT_EQ(sscanf(line, "c %u %u %u %u %x %x %x %x %u %u %x %x %x %x", &cell, &page, &x, &y, &bits[0], &bits[1],
                         &bits[2], &bits[3], &tw, &th, &tbits[0], &tbits[1], &tbits[2], &tbits[3]),
                  14)
            << line;
        SCOPED_TRACE(line);
        float size[2], origin[2];
        HGrMaterial m = FrImgListGetCell(list, cell, size, origin);
        ASSERT_TRUE(m);
        CHandleObject *material = HandleGetRecord(HandleOf(m))->object.load();
        HandleClose(HandleOf(m));
        EXPECT_EQ(Bits(size[0]), bits[0]);
        EXPECT_EQ(Bits(size[1]), bits[1]);
        EXPECT_EQ(Bits(origin[0]), bits[2]);
        EXPECT_EQ(Bits(origin[1]), bits[3]);
        // Checks both directions against the pages seen so far. With pages 0 and 1 known, a cell
        // of page 1 must match the material of 1 and differ from that of 0.
        for (const auto &[p, other] : pages)
            EXPECT_EQ(other == material, p == page) << "page " << p;
        // Stored after the loop above. Storing it earlier would overwrite the page's known
        // material and hide a mismatch.
        pages[page] = material;

        // Overwrites size and origin with coordinates in the cell's own texture, so the page
        // coordinates had to be checked before this call.
        HGrTexture t = FrImgListGetCellTexture(list, cell, size, origin);
        ASSERT_TRUE(t);
        EXPECT_EQ(Data(t)->size.width, tw);
        EXPECT_EQ(Data(t)->size.height, th);
        HandleClose(HandleOf(t));
        EXPECT_EQ(Bits(size[0]), tbits[0]);
        EXPECT_EQ(Bits(size[1]), tbits[1]);
        EXPECT_EQ(Bits(origin[0]), tbits[2]);
        EXPECT_EQ(Bits(origin[1]), tbits[3]);
        ++cells;
    }
    fclose(f);
    if (list)
        HandleClose(HandleOf(list));
    // Without these bounds an empty or truncated reference file would pass, as the loop would have
    // nothing to compare.
    EXPECT_GT(lists, 40u);
    EXPECT_GT(cells, 200u);
}

TEST_F(FrImgList, WrittenCellsHoldTheirSourcePixelsAndReadBackAsACellTexture) {
    // 20x12 cells in a 64x64 grid page: three cells a row.
    HFrameImageList list = Grid(20, 12, 64, 64, 0);
    // No cell is present at the start, so numbering begins at 0. With three cells a row, cell 4
    // lies at 20, 12 and cell 5 at 40, 12 of the page.
    ASSERT_EQ(FrImgListAlloc(list), 0u);
    HGrTexture source = Pattern(7);
    for (uint32_t i = 1; i < 8; ++i)
        FrImgListAlloc(list);
    // The 20x12 block from 13, 29 ends before 33, 41 and so stays inside the 64x64 source. Its x
    // and y differ, so swapped axes would show.
    const GrPoint from = {13, 29};
    FrImgListSetImage(list, 4, source, &from, 0, 0);
    // A part of cell 5 through the rectangle form: 6x5 pixels at 2, 3 inside it.
    const GrPoint offset = {2, 3};
    // Left, top, right and bottom, the last two exclusive: 46 - 40 = 6 wide and 55 - 50 = 5 high.
    const int32_t rect[4] = {40, 50, 46, 55};
    FrImgListSetImageRect(list, 5, &offset, source, rect, 0, 0);
    // Into a list of pages of one cell (32x16).
    HFrameImageList copy = Made(20, 12);
    FrImgListAlloc(copy);
    // The destination list and cell come first, then the source.
    FrImgListCopyCell(copy, 0, list, 4, 0);

    for (HFrameImageList l : {list, copy}) {
        float size[2], origin[2];
        // The cell's top left corner is the texture's, so cell pixel x, y is read at x, y for both
        // page layouts.
        HGrTexture t = Keep(FrImgListGetCellTexture(l, l == list ? 4 : 0, size, origin));
        for (uint32_t y = 0; y < 12; ++y)
            for (uint32_t x = 0; x < 20; ++x)
                ASSERT_EQ(Pixel(t, x, y), Pixel(source, 13 + x, 29 + y)) << x << ", " << y;
    }
    float size[2], origin[2];
    HGrTexture five = Keep(FrImgListGetCellTexture(list, 5, size, origin));
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            ASSERT_EQ(Pixel(five, 2 + x, 3 + y), Pixel(source, 40 + x, 50 + y)) << x << ", " << y;
}

// The second layer is composited over the first in a cell texture: an opaque
// overlay hides the first layer, a clear one leaves it as it was.
TEST_F(FrImgList, ACellTextureCompositesTheSecondLayerOverTheFirst) {
    HFrameImageList list = Made(16, 16);
    FrImgListAddLayer(list, kImgFmtArgb8888, 5, 0);
    HGrTexture base = Pattern(11);
    // Builds a 16x16 image of one colour with alpha in the top byte. Writing and reading back both
    // use memcpy on a whole word, so byte order does not matter to the comparison.
    auto solid = [&](uint32_t argb) {
        ImgImage image = ImgCreate(kImgFmtArgb8888, {16, 16}, 1, nullptr);
        for (uint32_t i = 0; i < 16 * 16; ++i)
            memcpy(image[0] + i * 4, &argb, 4);
        return Keep(GrTextureCreate(image, kImgFmtArgb8888, {16, 16}, 1, GR_TEX_TAKE_IMAGE | GR_TEX_NO_MIPS));
    };
    const GrPoint at = {0, 0}, from = {5, 9};
    for (int i = 0; i < 3; ++i) {
        FrImgListAlloc(list);
        FrImgListSetImage(list, uint32_t(i), base, &from, 0, 0);
    }
    // The last argument picks the layer: 0 wrote the first one above, 2 writes the second.
    FrImgListSetImage(list, 0, solid(0xFF336699), &at, 0, 2);
    FrImgListSetImage(list, 1, solid(0x00000000), &at, 0, 2);
    float size[2], origin[2];
    HGrTexture covered = Keep(FrImgListGetCellTexture(list, 0, size, origin));
    HGrTexture clear = Keep(FrImgListGetCellTexture(list, 1, size, origin));
    // Cell 2 was given no second-layer image at all, so the first layer must come through alone.
    HGrTexture single = Keep(FrImgListGetCellTexture(list, 2, size, origin));
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(Pixel(covered, x, y), 0xFF336699u) << x << ", " << y;
            ASSERT_EQ(Pixel(clear, x, y), Pixel(base, 5 + x, 9 + y)) << x << ", " << y;
            ASSERT_EQ(Pixel(single, x, y), Pixel(base, 5 + x, 9 + y)) << x << ", " << y;
        }
    }
}

TEST_F(FrImgList, PagesAreMadeOnFirstWriteAndTheirMaterialRebuiltForANewLayerPage) {
    HFrameImageList list = Made(30, 30);  // 32x32 pages of one cell
    FrImgListAddLayer(list, kImgFmtArgb8888, 5, 0);
    HGrTexture source = Pattern(3);
    // Just the middle cell is written below. Its neighbours show what happens to pages that are
    // asked for without a write.
    for (int i = 0; i < 3; ++i)
        FrImgListAlloc(list);
    const GrPoint at = {0, 0};
    FrImgListSetImage(list, 1, source, &at, 0, 0);
    const Cell before = GetCell(list, 1);
    // Another write into the same layer's page keeps the material.
    FrImgListSetImage(list, 1, source, &at, 0, 0);
    EXPECT_EQ(GetCell(list, 1).material, before.material);
    // The page's first second-layer texture: a new material over both.
    FrImgListSetImage(list, 1, source, &at, 0, 2);
    const Cell after = GetCell(list, 1);
    EXPECT_NE(after.material, before.material);
    // The replaced material can still be read because GetCell kept a handle to it. It holds the
    // first layer's texture alone, while the new one holds both.
    EXPECT_EQ(static_cast<CGrMaterial *>(before.material)->textureSet->textures.count, 1u);
    EXPECT_EQ(static_cast<CGrMaterial *>(after.material)->textureSet->textures.count, 2u);
    // Asking again without a write in between must not build another material.
    EXPECT_EQ(GetCell(list, 1).material, after.material);
    // Cells 0 and 2 were never written: pages of their own, still apart.
    EXPECT_NE(GetCell(list, 0).material, after.material);
    EXPECT_NE(GetCell(list, 2).material, GetCell(list, 0).material);
}

TEST_F(FrImgList, PageMaterialsTakeTheListsMaterialParameters) {
    HFrameImageList list = Made(8, 8);
    // Set before the page's material is first asked for, so that material is made with these
    // values.
    FrImgListSetMaterialParams(list, 0x10000, 4);
    FrImgListAlloc(list);
    float size[2], origin[2];
    HGrMaterial m = Keep(FrImgListGetCell(list, 0, size, origin));
    CGrMaterial *material = GrMaterialResolve(m);
    ASSERT_TRUE(material);
    // The mask joins the 0x10000 passed above with 0x3E0, bits 5 to 9, which the call did not pass
    // and which must be set as well. Flags outside the mask are not checked.
    EXPECT_EQ(material->flags & 0x103E0u, 0x103E0u);
    EXPECT_EQ(material->sortOrder, 4u);
}

}  // namespace
