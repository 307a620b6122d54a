// The store's pictures over the downloader's and the file layer's seams:
// one download a file, one announcement when it can be read, and a fresh
// start after the release.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Const/ConstTestRows.h"
#include "Net/gc/GcPriv.h"
#include "StoreTestSupport.h"

namespace {

// The files the seams know: queued ids, the open handles and which of
// them can be read yet.
struct Archive {
    // Repeats are kept in the order asked, so a second download of one file shows up as a second
    // entry.
    std::vector<uint32_t> queued;
    std::map<uint32_t, bool> readable;  // file id -> readable; absent: cannot open
    std::map<uintptr_t, uint32_t> open;  // handle -> file id
    // The first handle is nonzero because nullptr means a failed open. Numbers are not reused, so
    // closing a handle twice cannot hit a newer one.
    uintptr_t next = 0x100;
    uint32_t opens = 0, closes = 0;
};
// The callbacks below capture nothing and reach the running test's archive through this pointer,
// so it has to be set while they are installed.
Archive *g_archive = nullptr;

const StoreFileOps kOps = {
    [](uint32_t count, const uint32_t *ids, uint32_t flags) {
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(flags, 16u);
        g_archive->queued.push_back(ids[0]);
    },
    [](uint32_t id, uint32_t flags, uint32_t *) -> HFile {
        EXPECT_EQ(flags, 1u);
        // Counted before the lookup, so failed attempts count as well.
        ++g_archive->opens;
        if (!g_archive->readable.count(id))
            return nullptr;
        const uintptr_t h = g_archive->next++;
        g_archive->open[h] = id;
        return reinterpret_cast<HFile>(h);
    },
    [](HFile file) -> uint32_t {
        // Both at() calls throw for a handle that is not open, so asking about a closed file fails
        // the test instead of reading as not ready.
        return g_archive->readable.at(g_archive->open.at(reinterpret_cast<uintptr_t>(file))) ? 1 : 0;
    },
    [](HFile file) {
        ++g_archive->closes;
        EXPECT_EQ(g_archive->open.erase(reinterpret_cast<uintptr_t>(file)), 1u) << "closed once";
    },
};

class StoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_archive = &archive;
        StoreFileSetOpsForTest(&kOps);
    }
    void TearDown() override {
        // The release closes the remaining handles through the callbacks, so it runs while they
        // and g_archive are still in place. Only then can the open map be expected empty.
        StoreFileReleaseAll();
        EXPECT_TRUE(archive.open.empty()) << "every handle closed";
        StoreFileSetOpsForTest(nullptr);
        g_archive = nullptr;
        ConstClearTestRowsForTest();
        GcSessionResetForTest();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    CPropContext *context = nullptr;
    Archive archive;
    // As a member it records from before SetUp until after TearDown, so messages posted during the
    // release are caught here too.
    StorePosts posts;
};

TEST_F(StoreFileTest, AFileIsQueuedOnceAndAnnouncedOnceWhenReadable) {
    EXPECT_EQ(StoreFileRequest(0, 0), 0u) << "file id 0";
    EXPECT_TRUE(archive.queued.empty());

    EXPECT_EQ(StoreFileRequest(7001, 0), 0u);
    EXPECT_EQ(StoreFileRequest(7001, 0), 0u);
    EXPECT_EQ(archive.queued, (std::vector<uint32_t>{7001})) << "two requests before it arrives, one download";
    EXPECT_EQ(archive.opens, 2u) << "no handle yet: each request tries to open it";

    archive.readable[7001] = false;  // it opens, but is not whole yet
    EXPECT_EQ(StoreFileRequest(7001, 0), 0u);
    EXPECT_EQ(StoreFileRequest(7001, 0), 0u);
    // Two failed opens came before and one succeeded here, which makes 3. The second request of
    // this pair reuses that handle, though the file is not readable yet.
    EXPECT_EQ(archive.opens, 3u) << "an opened handle stays for the next request";
    EXPECT_TRUE(posts.Take().empty());

    archive.readable[7001] = true;
    EXPECT_EQ(StoreFileRequest(7001, 0), 1u);
    EXPECT_EQ(posts.Take(), (StoreRows{{STORE_MSG_FILE_READY, {7001}}}));
    EXPECT_EQ(StoreFileRequest(7001, 0), 1u);
    EXPECT_TRUE(posts.Take().empty()) << "announced once";
    EXPECT_EQ(archive.open.size(), 1u) << "kept open without close-after";
}

TEST_F(StoreFileTest, CloseAfterKeepsTheFileReadyWithoutAHandle) {
    archive.readable[7002] = true;
    EXPECT_EQ(StoreFileRequestAndClose(7002), 1u);
    EXPECT_TRUE(archive.open.empty());
    EXPECT_EQ(archive.closes, 1u);
    EXPECT_EQ(StoreFileRequestAndClose(7002), 1u);
    EXPECT_EQ(StoreFileRequest(7002, 0), 1u);
    // The one open belongs to the first call. Neither later request needs a handle, even the one
    // that does not ask for closing.
    EXPECT_EQ(archive.opens, 1u) << "ready is remembered";
    EXPECT_EQ(posts.Take(), (StoreRows{{STORE_MSG_FILE_READY, {7002}}}));
}

TEST_F(StoreFileTest, ReleasingEverythingStartsAfresh) {
    archive.readable[7003] = true;
    // None of these 40 ids can be opened, yet each gets an entry. Together with 7003 that makes
    // the 41 counted below.
    for (uint32_t id = 8000; id < 8040; ++id)  // enough entries to grow the table
        StoreFileRequest(id, 0);
    EXPECT_EQ(StoreFileRequest(7003, 0), 1u);
    EXPECT_EQ(StoreFileCountForTest(), 41u);
    StoreFileReleaseAll();
    EXPECT_EQ(StoreFileCountForTest(), 0u);
    EXPECT_TRUE(archive.open.empty());
    // The first round's announcement and its 41 queued ids are dropped here, so the checks below
    // see only what happens after the release.
    posts.Take();
    archive.queued.clear();
    // The archive still has 7003 readable, so one request both queues it and finds it ready.
    EXPECT_EQ(StoreFileRequest(7003, 0), 1u);
    EXPECT_EQ(archive.queued, (std::vector<uint32_t>{7003})) << "asked for again";
    EXPECT_EQ(posts.Take(), (StoreRows{{STORE_MSG_FILE_READY, {7003}}})) << "and announced again";
}

TEST_F(StoreFileTest, APrefetchAsksForThePicturesOfTheRegionsProducts) {
    // Two products of group 0 with pictures: one offered in region 3 only,
    // one everywhere; the login is American (region 1).
    const StoreProduct *const *first = nullptr;
    const StoreProduct *const *last = nullptr;
    ConstStoreGetGroup(0, &first, &last);
    // The end pointer is inclusive, as it is dereferenced below. Requiring first to be less than
    // last gives two different products, so changing one row does not overwrite the other.
    ASSERT_LT(first, last);
    // The row is copied, changed and supplied again under its own index, so fields not set here
    // keep their values from the data.
    StoreProduct a = *ConstGetStoreItem((*first)->index);
    a.variant = 3;
    a.images[0] = 9001;
    ConstSupplyStoreItemForTest(a.index, a);
    StoreProduct b = *ConstGetStoreItem((*last)->index);
    b.variant = 0;
    b.images[1] = 9002;
    b.images[3] = 9003;
    ConstSupplyStoreItemForTest(b.index, b);
    GcData()->loginRegion = 0;
    StoreFilePrefetchGroup(0);
    // 9001 is missing because its product is limited to region 3. The other product's pictures
    // come in slot order, 1 before 3. The whole queue is compared, so a picture of another product
    // in the group would fail this too.
    EXPECT_EQ(archive.queued, (std::vector<uint32_t>{9002, 9003}));
}

}  // namespace
