// The product tile under the frame system: its picture, arriving late or
// for another product, the one selection frame of the product shown, the
// plain form, the click's two messages and the picture sizes.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlSelectFixture.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrFakeFiles.h"
#include "Img/ImgApi.h"
#include "Store/StoreWindowInt.h"
#include "StoreTestSupport.h"

namespace {

// The downloader's and the file layer's view of the store's files.
std::map<uint32_t, bool> *g_tileFiles = nullptr;
// Lambdas without captures convert to plain function pointers, so these reach their state through
// g_tileFiles, which must point at a live map before a file is opened.
const StoreFileOps kStoreFiles = {
    [](uint32_t, const uint32_t *, uint32_t) {},
    [](uint32_t id, uint32_t, uint32_t *) -> HFile {
        // The file id doubles as the handle, so id 0 would look like a failed open. The lookup
        // inserts an unknown id as false, which makes that file read as not there.
        return (*g_tileFiles)[id] ? reinterpret_cast<HFile>(uintptr_t(id)) : nullptr;
    },
    [](HFile) -> uint32_t { return 1; },
    [](HFile) {},
};

// Copies the written bytes into a vector before the image is destroyed, so the caller owns a
// picture file that depends on neither the image nor the CArray.
std::vector<uint8_t> Dds() {
    ImgImage image = ImgCreate(kImgFmtArgb8888, {256, 256}, 0, nullptr);
    CArray<uint8_t> out;
    EXPECT_EQ(GrImageWriteMemory(u"dds", image, nullptr, kImgFmtArgb8888, {256, 256}, 1, &out), 1);
    std::vector<uint8_t> bytes(out.data, out.data + out.count);
    ImgDestroy(image);
    return bytes;
}

class StoreTileTest : public CtlSelectFixture {
protected:
    void SetUp() override {
        CtlSelectFixture::SetUp();
        g_tileFiles = &ready;
        StoreFileSetOpsForTest(&kStoreFiles);
        GrTexSetFileOpsForTest(&GrFakeFiles::kOps);
    }
    // The tiles go first, while the fake file operations still answer. g_tileFiles is cleared
    // after the operations are taken back, because the fake open dereferences it.
    void TearDown() override {
        FrDestroyChildren(parent);
        StoreFileReleaseAll();
        GrTexSetFileOpsForTest(nullptr);
        GrFakeFiles::Clear();
        StoreFileSetOpsForTest(nullptr);
        g_tileFiles = nullptr;
        ConstClearTestRowsForTest();
        CtlSelectFixture::TearDown();
    }
    HFrame Tile(uint32_t index, uint32_t style = 0) {
        const HFrame t = FrCreate(parent, style, 0, StoreProductTileProc, index, nullptr);
        Place(t, 10, 10, 300, 260);
        FrLayoutRun();
        return t;
    }
    // The file becomes readable, with a picture in it.
    void Arrive(uint32_t file) {
        // Both halves are needed: the flag lets the store's open succeed, and the bytes under this
        // id's name are what the fake texture files hand out.
        ready[file] = true;
        GrFakeFiles::files[FileIdName(file).name].bytes = Dds();
    }
    // The models the picture child draws, over all its layers.
    static size_t PictureModels(HFrame tile) {
        const HFrame picture = FrGetChild(tile, 0);
        size_t n = 0;
        for (uint32_t layer = 0; layer < 8; ++layer)
            n += Layer(picture, layer).size();
        return n;
    }
    // Walks the siblings and does not ask for child 2 once, because a lookup by id yields a single
    // frame and would hide a second one with the same id.
    static uint32_t Selections(HFrame tile) {
        uint32_t n = 0;
        for (HFrame c = FrGetRelative(tile, kFrRelSiblingFirst, 0); c; c = FrGetRelative(tile, kFrRelSiblingNext, c))
            n += FrGetChildId(c) == 2 ? 1 : 0;
        return n;
    }
    // The product's record with another picture file and display kind.
    static void Supply(uint32_t index, uint32_t file, uint32_t kind) {
        // Starts from a copy of the current row, so the fields not set here keep their values.
        // TearDown drops the supplied rows again.
        StoreProduct row = *ConstGetStoreItem(index);
        row.images[0] = file;
        row.imageLayout = kind;
        ConstSupplyStoreItemForTest(index, row);
    }

    std::map<uint32_t, bool> ready;
    StoreSeenPosts posts;
};

TEST_F(StoreTileTest, APictureThatArrivesLateReplacesTheEmptyOneAndAnotherProductsFileIsIgnored) {
    const uint32_t p = 3, file = 9001;
    Supply(p, file, 0);
    const HFrame tile = Tile(p);
    EXPECT_EQ(PictureModels(tile), 0u) << "nothing to show yet";

    const uint32_t other = file + 1;
    // The other file really is readable and holds a picture, so the zero below comes from the id
    // not matching, not from a failed load.
    Arrive(other);
    StorePost<STORE_MSG_FILE_READY>(other);
    EXPECT_EQ(PictureModels(tile), 0u) << "another product's file";

    Arrive(file);
    StorePost<STORE_MSG_FILE_READY>(file);
    EXPECT_GT(PictureModels(tile), 0u);

    // A file that is there at creation shows at once.
    FrDestroy(tile);
    EXPECT_GT(PictureModels(Tile(p)), 0u);
}

TEST_F(StoreTileTest, OnlyTheShownProductsTileWearsOneSelectionFrame) {
    const HFrame tile = Tile(3);
    const HFrame plain = Tile(3, kStoreTilePlain);
    uint32_t index = 0;
    FrSendMsg(tile, kStoreTileIndex, 0, &index);
    EXPECT_EQ(index, 3u);
    struct Step {
        const char *what;
        bool viaMessage71;
        uint32_t shown;
        uint32_t frames;
    };
    // The steps share one tile and build on each other. After product 3 is shown twice the count
    // must still be 1, then showing 4 must remove that frame before kStoreTileMark puts one back.
    const Step steps[] = {
        {"shown", false, 3, 1},
        {"shown twice", false, 3, 1},
        {"another product", false, 4, 0},
        {"marked by the list", true, 3, 1},
        {"unmarked by the list", true, 5, 0},
    };
    for (const Step &s : steps) {
        if (s.viaMessage71) {
            FrSendMsg(tile, kStoreTileMark, s.shown, nullptr);
            FrSendMsg(plain, kStoreTileMark, s.shown, nullptr);
        } else {
            StorePost<STORE_MSG_SHOW_PRODUCT>(s.shown);
        }
        EXPECT_EQ(Selections(tile), s.frames) << s.what;
        EXPECT_EQ(Selections(plain), 0u) << s.what << ": a plain tile";
    }
    EXPECT_FALSE(FrGetChild(plain, 3)) << "a plain tile has no badge";
    EXPECT_TRUE(FrGetChild(tile, 3));
}

TEST_F(StoreTileTest, AClickOpensTheProductsTabAndShowsIt) {
    const uint32_t p = 14;
    const HFrame tile = Tile(p);
    Frame(16);
    const float *r = FrLookup(tile)->rect.frame;
    Click((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    // The comparison covers order as well as content: the tab of the product's group must be asked
    // for before the product itself.
    const std::vector<std::pair<uint32_t, uintptr_t>> want = {
        {STORE_MSG_SHOW_TAB, ConstGetStoreItem(p)->group}, {STORE_MSG_SHOW_PRODUCT, p}};
    EXPECT_EQ(posts.Of({STORE_MSG_SHOW_TAB, STORE_MSG_SHOW_PRODUCT}), want);
    EXPECT_EQ(Selections(tile), 1u) << "the tile hears its own product shown";
}

TEST_F(StoreTileTest, PictureSizesFollowTheProductAndItsDisplayKind) {
    struct Case {
        uint32_t index;
        float w, h;
    };
    for (const Case c : {Case{54, 230, 230}, Case{56, 256, 256}, Case{37, 185, 256}, Case{42, 185, 256}}) {
        const StoreTileSize s = StoreTilePictureSize(c.index);
        EXPECT_EQ(s.width, c.w) << c.index;
        EXPECT_EQ(s.height, c.h) << c.index;
    }
    // Elsewhere the display kind decides: 1 and 3 are narrow; the fixed
    // products keep their sizes whatever their kind.
    for (const uint32_t kind : {0u, 1u, 2u, 3u}) {
        // Picture file 0 goes in each time, so the kind is what varies. For product 5, kinds 0 and
        // 2 give width 256 and kinds 1 and 3 give 185.
        Supply(5, 0, kind);
        Supply(54, 0, kind);
        EXPECT_EQ(StoreTilePictureSize(5).width, kind == 1 || kind == 3 ? 185.0f : 256.0f) << kind;
        EXPECT_EQ(StoreTilePictureSize(54).width, 230.0f) << kind;
    }
}

}  // namespace
