// The download manifests (archive files the downloader fetches or checks at
// fixed points of the program's life), the archive file id this build is
// published under, and the music contexts the game server selects by index.
#include <array>

#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Above every id of the manifests; the start-up splash compares it with the
// id the file server announces.
constexpr uint32_t kClientFileId = 379759;

// The data file is read twice with different macros. This pass keeps the size lines and drops the
// ids; the manifest number is ignored, so the sizes must stand in manifest order.
constexpr uint32_t kSizes[] = {
#define MANIFEST_SIZE(manifest, size) size,
#define MANIFEST_ID(manifest, id)
#include "Const/data/Manifest.inc"
#undef MANIFEST_ID
#undef MANIFEST_SIZE
};
static_assert(sizeof kSizes / sizeof kSizes[0] == kConstManifestCount, "data/Manifest.inc: three sizes");

struct IdRow {
    uint32_t manifest;
    uint32_t id;
};
// The second pass keeps the ids and drops the sizes.
constexpr IdRow kIds[] = {
#define MANIFEST_SIZE(manifest, size)
#define MANIFEST_ID(manifest, id) {manifest, id},
#include "Const/data/Manifest.inc"
#undef MANIFEST_ID
#undef MANIFEST_SIZE
};
constexpr uint32_t kIdCount = sizeof kIds / sizeof kIds[0];

// Each manifest is later handed out as one run of kIdList, so its rows must stand together. The
// size is an upper limit: a manifest may list fewer ids than it, but not none.
constexpr bool IdsValid() {
    uint32_t counts[kConstManifestCount] = {};
    for (uint32_t i = 0; i < kIdCount; ++i) {
        const IdRow &r = kIds[i];
        // Comes before the count below, which uses the manifest number as an index.
        if (r.manifest >= kConstManifestCount || r.id >= kClientFileId)
            return false;
        // Ids must rise within a manifest but may start lower again when the next manifest begins.
        if (i > 0 && (r.manifest < kIds[i - 1].manifest ||
                      (r.manifest == kIds[i - 1].manifest && r.id <= kIds[i - 1].id)))
            return false;
        ++counts[r.manifest];
    }
    for (uint32_t m = 0; m < kConstManifestCount; ++m)
        if (counts[m] == 0 || counts[m] > kSizes[m])
            return false;
    return true;
}
static_assert(IdsValid(),
              "data/Manifest.inc: ids grouped by manifest 0..2, ascending without repeats, below the client file "
              "id, none empty, none longer than its size");

// One manifest's run in kIdList: the index of its first id and the number of ids.
struct Span {
    uint32_t first;
    uint32_t count;
};
// Ids alone, without the manifest column, so that ConstManifestGet can return a plain array of
// them.
constexpr std::array<uint32_t, kIdCount> kIdList = [] {
    std::array<uint32_t, kIdCount> t{};
    for (uint32_t i = 0; i < kIdCount; ++i)
        t[i] = kIds[i].id;
    return t;
}();
constexpr std::array<Span, kConstManifestCount> kSpans = [] {
    std::array<Span, kConstManifestCount> t{};
    // Walks backwards so that the last write to first is the lowest index. With rows of manifests
    // 0, 0, 1, manifest 0 gets first 1 and then 0, with count 2. The i-- > 0 form stops at 0
    // without the unsigned index wrapping into the loop.
    for (uint32_t i = kIdCount; i-- > 0;) {
        t[kIds[i].manifest].first = i;
        ++t[kIds[i].manifest].count;
    }
    return t;
}();

struct MusicRow {
    uint32_t index;
    uint32_t kind;
    uint32_t contextId;
};
// The last index, 22, is the one with kind 0; 0..21 have kind 4.
constexpr uint32_t MusicKindOf(uint32_t index) {
    return index < kConstMusicContextCount - 1 ? 4 : 0;
}
// Row 0 is a sentinel so that a data file of no rows still makes an array.
constexpr MusicRow kMusicRows[] = {
    {kConstMusicContextCount, 0, 0},
#define MUSIC_CONTEXT(index, kind, id) {index, kind, id},
#include "Const/data/MusicContext.inc"
#undef MUSIC_CONTEXT
};
constexpr uint32_t kMusicRowCount = sizeof kMusicRows / sizeof kMusicRows[0];
// Starts at row 1, as the sentinel's index lies outside the table on purpose.
static_assert(IConst::IdsUniqueBelow<kConstMusicContextCount>(kMusicRows, 1,
                                                              [](const MusicRow &r) { return r.index; }),
              "data/MusicContext.inc: rows 0..22, each once");
static_assert(IConst::EveryRow(kMusicRows,
                               [](const MusicRow &r, uint32_t i) { return i == 0 || r.kind == MusicKindOf(r.index); }),
              "data/MusicContext.inc: kind 4 on rows 0..21, kind 0 on row 22");

// An index without a data row keeps its proper kind and gets context id 0, so a partial data file
// still gives a full table.
constexpr std::array<MusicRow, kConstMusicContextCount> kMusic = [] {
    std::array<MusicRow, kConstMusicContextCount> t{};
    for (uint32_t i = 0; i < kConstMusicContextCount; ++i)
        t[i] = {i, MusicKindOf(i), 0};
    for (uint32_t i = 1; i < kMusicRowCount; ++i)
        t[kMusicRows[i].index] = kMusicRows[i];
    return t;
}();

}  // namespace

IConst::TableStatus IConstManifest::Status(uint32_t manifest) {
    ASSERT(manifest < kConstManifestCount);
    static const char *const kNames[kConstManifestCount] = {"manifest 0", "manifest 1", "manifest 2"};
    // Pairs the ids present with the size the manifest should have, which shows how complete it
    // is.
    return {kNames[manifest], kSpans[manifest].count, kSizes[manifest]};
}

IConst::TableStatus IConstManifest::MusicStatus() {
    // Leaves the sentinel out of the count.
    return {"music contexts", kMusicRowCount - 1, kConstMusicContextCount};
}

const uint32_t *ConstManifestGet(uint32_t manifest, uint32_t *count) {
    ASSERT(count);
    switch (manifest) {
    case 0:
    case 1:
        break;
    default:
        // A bad number fails the check; a build that went on would read
        // manifest 2.
        ASSERT(manifest == 2);
        manifest = 2;
        break;
    }
    *count = kSpans[manifest].count;
    // Points into the list shared by all manifests, with no end marker: the next manifest's ids
    // follow directly, so callers must stop at *count.
    return kIdList.data() + kSpans[manifest].first;
}

uint32_t ConstManifestGetVersion() {
    return kClientFileId;
}

void ConstGetMusicContext(uint32_t index, uint32_t *kind, uint32_t *contextId) {
    *kind = kMusic[index].kind;
    *contextId = kMusic[index].contextId;
}
