// The icon texture cache over real archive textures on the software
// device: each file loaded once, the age order that acquiring with and
// without a texture handle leaves, trims that keep what is in use, the
// bucket cap, the target format, the process-wide cache's users, and the
// manifest list with a file id of 0 in it.
#include <algorithm>
#include <vector>

#include "Client/Mission/MsnManifestApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlInt.h"
#include "Game/Ctl/GmCtlArt.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_ctl_texture_cache_test {

// Ids from here on get real art through PutIcon. The tests on order, use counts, trims and buckets
// take small ids and put no art, as they never look at the texture data.
constexpr uint32_t kFirstIcon = 500000;

// Gives each test a cache of its own, apart from the process-wide one that the last test goes
// through. A test has to release what it acquires, because destroying a cache with an entry in use
// asserts.
class GmCtlTexCache : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        cache = GmCtlTexCacheCreate();
    }
    void TearDown() override {
        // The cache is still null when the base SetUp failed fatally and SetUp returned early.
        if (cache)
            GmCtlTexCacheDestroy(cache);
        UiSkinFixture::TearDown();
    }
    void PutIcon(uint32_t id, uint32_t color, uint32_t side = 32) { GmCtlPutSolidArt(id, color, side); }
    // The ids from the one used longest ago to the latest. The buffer has one slot more than the
    // count, so it is not empty even for an empty cache, and is then cut to the number of ids
    // written.
    std::vector<uint32_t> Age() const {
        std::vector<uint32_t> ids(GmCtlTexCacheCountForTest(cache) + 1);
        ids.resize(GmCtlTexCacheAgeForTest(cache, ids.data(), uint32_t(ids.size())));
        return ids;
    }
    // The data behind a handle, or null if the handle does not resolve. Comparing this pointer
    // shows whether two handles share one loaded texture.
    static CIGrTextureData *Data(HGrTexture t) {
        CIGrTexture *r = GrTextureResolve(HandleOf(t));
        return r ? r->data : nullptr;
    }
    GmCtlTextureCache *cache = nullptr;
};

TEST_F(GmCtlTexCache, LoadsEachArchiveFileOnceAndHandsOutItsTexture) {
    PutIcon(kFirstIcon, 0xFF10C040);
    // The load counter takes no cache, so tests compare differences and not totals.
    const uint32_t loads = GmCtlTexCacheLoadsForTest();
    HGrTexture a = nullptr, b = nullptr;
    GmCtlTexCacheAcquire(cache, kFirstIcon, &a);
    GmCtlTexCacheAcquire(cache, kFirstIcon, &b);
    EXPECT_EQ(GmCtlTexCacheLoadsForTest() - loads, 1u);
    EXPECT_EQ(GmCtlTexCacheRefsForTest(cache, kFirstIcon), 2u);
    ASSERT_TRUE(a && b);
    // The texture is the archive file's own: the name cache hands the same
    // data to an independent open of stream 0.
    HGrTexture direct = GrTextureCreateFromFile(FileIdName(kFirstIcon).name, 0x30);
    EXPECT_EQ(Data(a), Data(direct));
    EXPECT_EQ(Data(b), Data(direct));
    ImgSize size{};
    uint32_t levels = 0, flags = 0;
    Data(a)->MakeReady();
    Data(a)->Report(&size, &levels, &flags);
    EXPECT_EQ(size.width, 32u) << "the decoded file, not the missing-file placeholder";
    // Handles and uses are returned separately: closing a handle does not lower the entry's use
    // count, so the two acquires still need their two releases.
    for (HGrTexture t : {a, b, direct})
        HandleClose(HandleOf(t));
    GmCtlTexCacheRelease(cache, kFirstIcon);
    GmCtlTexCacheRelease(cache, kFirstIcon);
}

TEST_F(GmCtlTexCache, AgeOrderFollowsTextureUseAndTrimsKeepWhatIsInUse) {
    // Acquiring with and without a handle; preloading twice.
    GmCtlTexCacheAcquire(cache, 1, nullptr);
    GmCtlTexCacheAcquire(cache, 2, nullptr);
    GmCtlTexCacheAcquire(cache, 3, nullptr);
    GmCtlTexCacheAcquire(cache, 1, nullptr);
    EXPECT_EQ(Age(), (std::vector<uint32_t>{1, 2, 3})) << "without a handle the entry keeps its place";
    HGrTexture t = nullptr;
    GmCtlTexCacheAcquire(cache, 1, &t);
    HandleClose(HandleOf(t));
    EXPECT_EQ(Age(), (std::vector<uint32_t>{2, 3, 1})) << "with a handle it moves to the back";
    // GetTexture renews the entry's age but adds no use: entry 2 was acquired once and is released
    // once at the end.
    GmCtlTexCacheGetTexture(cache, 2, &t);
    HandleClose(HandleOf(t));
    EXPECT_EQ(Age(), (std::vector<uint32_t>{3, 1, 2}));
    const uint32_t loads = GmCtlTexCacheLoadsForTest();
    GmCtlTexCachePreload(cache, 9);
    GmCtlTexCachePreload(cache, 9);
    // Entry 3 is already present, so of these three preloads only the first one of 9 loads
    // anything.
    GmCtlTexCachePreload(cache, 3);
    EXPECT_EQ(GmCtlTexCacheLoadsForTest() - loads, 1u);
    EXPECT_EQ(GmCtlTexCacheRefsForTest(cache, 9), 0u);
    EXPECT_EQ(Age(), (std::vector<uint32_t>{3, 1, 2, 9})) << "a preload moves nothing";

    // The last release keeps the texture; only a trim takes it.
    GmCtlTexCacheRelease(cache, 3);
    const HGrTexture kept = GmCtlTexCachePeekForTest(cache, 3);
    EXPECT_NE(kept, nullptr);
    EXPECT_EQ(GmCtlTexCacheCountForTest(cache), 4u);
    GmCtlTexCacheTrim(cache, 4);
    EXPECT_EQ(Age(), (std::vector<uint32_t>{3, 1, 2, 9})) << "at the maximum even idle entries stay";
    // One entry has to go from four. Entry 3 is idle and oldest; 9 is idle too but stays, since
    // the count is then already 3.
    GmCtlTexCacheTrim(cache, 3);
    EXPECT_EQ(Age(), (std::vector<uint32_t>{1, 2, 9})) << "the idle entry used longest ago goes first";
    GmCtlTexCacheTrim(cache, 0);
    EXPECT_EQ(Age(), (std::vector<uint32_t>{1, 2})) << "entries in use stay above the maximum";
    // Entry 1 was acquired three times, twice without a handle and once with one.
    for (uint32_t id : {1u, 1u, 1u, 2u})
        GmCtlTexCacheRelease(cache, id);
}

TEST_F(GmCtlTexCache, TrimsOneHundredAndFiftyWithOneHundredAndTwentyInUseToOneHundredAndTwenty) {
    for (uint32_t i = 1; i <= 150; ++i) {
        // Remainders 0 to 3 are acquired; remainder 4 (4, 9, up to 149) gives the 30 idle entries.
        // Reaching 100 would take 50 removals, so the trim runs out of idle entries at 120.
        if (i % 5 < 4)
            GmCtlTexCacheAcquire(cache, i, nullptr);  // 120 in use
        else
            GmCtlTexCachePreload(cache, i);
    }
    GmCtlTexCacheTrim(cache, 100);
    EXPECT_EQ(GmCtlTexCacheCountForTest(cache), 120u);
    // 0xFFFFFFFF is the count reported for an id that is not in the cache, as distinct from 0 for
    // an idle entry.
    for (uint32_t i = 1; i <= 150; ++i)
        EXPECT_EQ(GmCtlTexCacheRefsForTest(cache, i), i % 5 < 4 ? 1u : 0xFFFFFFFFu) << i;
    for (uint32_t i = 1; i <= 150; ++i)
        if (i % 5 < 4)
            GmCtlTexCacheRelease(cache, i);
}

TEST_F(GmCtlTexCache, BucketsDoubleOnLongChainsUpToOneThousandAndTwentyFour) {
    EXPECT_EQ(GmCtlTexCacheBucketsForTest(cache), 8u);
    uint32_t last = 8;
    for (uint32_t i = 1; i <= 6000; ++i) {
        GmCtlTexCachePreload(cache, i);
        const uint32_t now = GmCtlTexCacheBucketsForTest(cache);
        // One insertion may double the buckets at most once; 8 to 1024 takes seven doublings. At
        // the end 6000 entries share 1024 buckets, nearly six to a chain on average.
        ASSERT_TRUE(now == last || now == last * 2) << i;
        last = now;
    }
    EXPECT_EQ(last, 1024u) << "the cap holds; chains grow beyond it";
    EXPECT_EQ(GmCtlTexCacheCountForTest(cache), 6000u);
    EXPECT_EQ(GmCtlTexCacheRefsForTest(cache, 5555), 0u) << "long chains still find their entries";
}

TEST_F(GmCtlTexCache, ConvertsToTheTargetFormatOnlyWhatItLoadsAfterwards) {
    PutIcon(kFirstIcon, 0xFF2040E0, 128);
    PutIcon(kFirstIcon + 1, 0xFF2040E0, 128);
    GmCtlTexCachePreload(cache, kFirstIcon);
    const GmCtlTexCacheFormat dxt1{kImgFmtDxt1, 64, 64};
    GmCtlTexCacheSetFormat(cache, &dxt1);
    GmCtlTexCachePreload(cache, kFirstIcon + 1);
    // Clearing the format before looking shows that neither setting nor clearing it touches
    // textures already loaded.
    GmCtlTexCacheSetFormat(cache, nullptr);
    // Peeked handles are not closed, unlike those from Acquire and GetTexture.
    CIGrTextureData *before = Data(GmCtlTexCachePeekForTest(cache, kFirstIcon));
    CIGrTextureData *after = Data(GmCtlTexCachePeekForTest(cache, kFirstIcon + 1));
    ASSERT_TRUE(before && after);
    ImgSize size{};
    uint32_t levels = 0, flags = 0;
    before->MakeReady();
    before->Report(&size, &levels, &flags);
    EXPECT_EQ(size.width, 128u);
    after->MakeReady();
    after->Report(&size, &levels, &flags);
    EXPECT_EQ(size.width, 64u);
    EXPECT_EQ(size.height, 64u);
    EXPECT_EQ(after->GetFormat(), kImgFmtDxt1);
}

TEST_F(GmCtlTexCache, MisuseAsserts) {
    HGrTexture t = nullptr;
    // Entry 4 is present but idle and 3 is absent, so both ways of having no use to give back are
    // covered.
    GmCtlTexCachePreload(cache, 4);
    EXPECT_ASSERTS(GmCtlTexCacheGetTexture(cache, 3, &t)) << "absent";
    EXPECT_ASSERTS(GmCtlTexCacheGetTexture(cache, 4, &t)) << "nobody holds it";
    EXPECT_ASSERTS(GmCtlTexCacheRelease(cache, 3)) << "absent";
    EXPECT_ASSERTS(GmCtlTexCacheRelease(cache, 4)) << "already at 0";
    // With a use held, the null output pointer is the only thing left to assert on.
    GmCtlTexCacheAcquire(cache, 4, nullptr);
    EXPECT_ASSERTS(GmCtlTexCacheGetTexture(cache, 4, nullptr));
    GmCtlTextureCache *busy = GmCtlTexCacheCreate();
    GmCtlTexCacheAcquire(busy, 5, nullptr);
    EXPECT_ASSERTS(GmCtlTexCacheDestroy(busy)) << "an entry still in use";
    // The refused destroy leaves the cache intact, so it can still be released and then destroyed
    // properly.
    GmCtlTexCacheRelease(busy, 5);
    GmCtlTexCacheDestroy(busy);
    GmCtlTexCacheRelease(cache, 4);
}

TEST_F(GmCtlTexCache, TheSharedCacheLivesWhileItHasUsersAndSkipsZeroIdsOfTheManifest) {
    // The shared cache belongs to the process, so the user counting below holds only if nobody
    // holds it yet.
    ASSERT_EQ(GmCtlTexCacheUsersForTest(), 0u);
    ASSERT_EQ(GmCtlTexCacheShared(), nullptr);
    GmCtlTextureCache *a = GmCtlTexCacheAddRef();
    EXPECT_EQ(GmCtlTexCacheAddRef(), a);
    const uint32_t ids[] = {41, 0, 42, 41};
    const MsnSkillFilesMsg list{4, ids};
    GmCtlTexCachePreloadList(&list);
    EXPECT_EQ(GmCtlTexCacheCountForTest(a), 2u) << "the 0 is skipped, the repeat preloads nothing";
    EXPECT_EQ(GmCtlTexCacheRefsForTest(a, 41), 0u);
    // 150 more idle entries make 152, and the shared trim brings them down to its own maximum of
    // 100.
    for (uint32_t i = 100; i < 250; ++i)
        GmCtlTexCachePreload(a, i);
    GmCtlTexCacheTrimShared();
    EXPECT_EQ(GmCtlTexCacheCountForTest(a), 100u);
    GmCtlTexCacheReleaseModule();
    EXPECT_EQ(GmCtlTexCacheShared(), a);
    GmCtlTexCacheReleaseModule();
    EXPECT_EQ(GmCtlTexCacheShared(), nullptr) << "the last user's release destroys it";
    // With no users left, releasing, preloading a list and trimming each assert instead of
    // creating a new cache.
    EXPECT_ASSERTS(GmCtlTexCacheReleaseModule());
    EXPECT_ASSERTS(GmCtlTexCachePreloadList(&list));
    EXPECT_ASSERTS(GmCtlTexCacheTrimShared());
}

}  // namespace gm_ctl_texture_cache_test
