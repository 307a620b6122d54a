// The composite data file: which composites exist for a race row,
// profession and list kind, and which files make up each composite.
//
// Layout (little-endian): one byte R (race rows); for each row, profession
// 0..10 and kind 0..19 (kind fastest) a 16-bit count and that many 16-bit
// composite ids; then records until fewer than four bytes remain: a 32-bit
// header W and one 32-bit file id for each set bit of W & 0x7FF, lowest bit
// first, stored in word bit + 1.
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"

#include "Base/files/File.h"
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Const/ConstApi.h"

namespace {

constexpr uint32_t kEntriesPerRow = kCpsProfessionCount * kCpsListKindCount;  // 220

struct ListEntry {
    uint32_t count;
    uint32_t offset;  // into the id pool
};

// The three tables, replaced as a whole by every load.
struct CpsDataState {
    uint32_t rows = 0;
    CArray<ListEntry> lists;  // rows x 220, entry (r, p, k) at r * 220 + p * 20 + k
    CArray<uint16_t> pool;
    CArray<CompositeRecord> records;
    uint32_t size = 0;  // bytes of the file last parsed
};
CpsDataState g_data;

void Clear(CpsDataState *state) {
    ArrayDestroy(&state->lists);
    ArrayDestroy(&state->pool);
    ArrayDestroy(&state->records);
    state->rows = 0;
    state->size = 0;
}

// Parses the file into out; false when the bytes are cut off inside the
// lists or inside a record's announced words.
bool Parse(const void *data, uint32_t size, CpsDataState *out) {
    ByteReader in(data, size);
    if (!in.Has(1))
        return false;
    out->rows = in.U8();
    // Every entry takes at least its count: no tables for bytes that cannot
    // hold them.
    if (!in.Has(uint64_t(out->rows) * kEntriesPerRow * 2))
        return false;
    ArraySetCount(&out->lists, out->rows * kEntriesPerRow, 1);
    for (uint32_t e = 0; e < out->rows * kEntriesPerRow; ++e) {
        if (!in.Has(2))
            return false;
        const uint32_t n = in.U16();
        if (!in.Has(uint64_t(n) * 2))
            return false;
        ListEntry &entry = *ArrayAt(&out->lists, e);
        entry.count = n;
        entry.offset = ArrayGetCount(&out->pool);
        for (uint32_t i = 0; i < n; ++i)
            ArrayPush(&out->pool, in.U16());
    }
    while (in.Has(4)) {
        CompositeRecord record{};
        record.words[0] = in.U32();
        for (uint32_t bit = 0; bit < 11; ++bit) {
            if (!(record.words[0] & (1u << bit)))
                continue;
            if (!in.Has(4))
                return false;
            record.words[bit + 1] = in.U32();
        }
        ArrayPush(&out->records, record);
    }
    out->size = size;
    return true;
}

// Deleted so that it is fetched again (by the caller, or by a later run if
// this one ends first: the archive's directory is committed at once).
// Downloaded data is no programming fault: a warning, no crash report.
void RejectCorrupt(uint32_t fileId) {
    FileDeleteId(nullptr, fileId);
    FileArchiveSetState(nullptr, 1);
    LogPrintf(2, "Failed to parse composite data file (corrupt)");
}

const ListEntry *EntryAt(uint32_t race, uint32_t profession, uint32_t kind) {
    return ArrayAt(&g_data.lists, race * kEntriesPerRow + profession * kCpsListKindCount + kind);
}

bool Known(uint32_t id) {
    return id != 0 && id < ArrayGetCount(&g_data.records);
}

}  // namespace

void CpsInitialize() {
    CpsDataLoad(kMdlCompositeFileId);
}

uint32_t CpsDataLoad(uint32_t fileId) {
    Clear(&g_data);
    uint32_t error = 0;
    HFile file = FileOpenId(fileId, kFileRead, &error);
    if (!file && error == kFileErrNoDefaultArchive) {
        LogPrintf(1, "Composite data file %u not loaded: no archive is open", fileId);
        return 1;
    }
    if (!file) {
        LogPrintf(2, "Failed to open composite data file %u (error %u)", fileId, error);
        return 0;
    }
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    const bool ok = data && CpsDataParse(data, size);
    if (data)
        FileFreeData(file, data);
    HandleClose(HandleOf(file));
    if (!data) {
        LogPrintf(2, "Failed to read composite data file %u", fileId);
        return 0;
    }
    if (!ok)
        RejectCorrupt(fileId);
    return ok;
}

bool CpsDataParse(const void *data, uint32_t size) {
    Clear(&g_data);
    CpsDataState parsed;
    if (!Parse(data, size, &parsed)) {
        Clear(&parsed);
        return false;
    }
    g_data.rows = parsed.rows;
    g_data.size = parsed.size;
    g_data.lists = static_cast<CArray<ListEntry> &&>(parsed.lists);
    g_data.pool = static_cast<CArray<uint16_t> &&>(parsed.pool);
    g_data.records = static_cast<CArray<CompositeRecord> &&>(parsed.records);
    return true;
}

uint32_t CpsDataSize() {
    return g_data.size;
}

const uint16_t *CpsGetCompositeList(uint32_t kind, uint32_t race, uint32_t profession, uint32_t *count) {
    ASSERTMSG(count, "CpsGetCompositeList: count required");
    ASSERTMSG(kind < kCpsListKindCount && profession < kCpsProfessionCount, "CpsGetCompositeList: kind or profession");
    if (!count)
        return nullptr;
    *count = 0;
    if (kind >= kCpsListKindCount || profession >= kCpsProfessionCount || race >= g_data.rows)
        return nullptr;
    const ListEntry *entry = EntryAt(race, profession, kind);
    if (entry->count == 0) {
        const uint32_t chapter = ConstProfessionGetChapter(profession);
        uint32_t row = chapter ? chapter - 1 : 0;
        if (row >= g_data.rows)
            row = 0;
        entry = EntryAt(row, profession, kind);
        if (entry->count == 0)
            return nullptr;
    }
    *count = entry->count;
    return ArrayAt(&g_data.pool, entry->offset);
}

const CompositeRecord *CpsDataGetRecord(uint32_t id) {
    // Ids come from the server's items and from the data file's own lists:
    // one the file holds no record for is outside data, not a fault.
    if (!Known(id)) {
        LogRateLimited(2, __FILE__, __LINE__, "Composite %u has no record in the composite data file", id);
        return nullptr;
    }
    return ArrayAt(&g_data.records, id);
}

const CompositeRecord *CpsDataGetRecords(uint32_t *count) {
    ASSERTMSG(count, "CpsDataGetRecords: count required");
    *count = ArrayGetCount(&g_data.records);
    return *count ? ArrayAt(&g_data.records, 0) : nullptr;
}

void CpsDataAddFiles(const CompositeRecord *record, uint32_t lowRes, CArray<uint32_t> *files) {
    ASSERT(record && files);
    if (record->words[0] & kCpsRecordDevelopment)
        return;
    for (uint32_t w = 1; w <= kCpsWordStandalone; ++w) {
        const uint32_t file = record->words[w];
        if (!file)
            continue;
        const bool texture = (w >= 2 && w <= 5) || (w >= 7 && w <= 10);
        ArrayPush(files, lowRes && texture ? file + 1 : file);
    }
}

uint32_t CpsGetCompositeClass(uint32_t id) {
    return Known(id) ? CpsRecordClass(*ArrayAt(&g_data.records, id)) : kCpsClassNone;
}

uint32_t CpsIsItemComposite(uint32_t id) {
    return Known(id) && CpsGetCompositeClass(id) >= kCpsClassFirstItem;
}

uint32_t CpsCompositeMatches(uint32_t id, uint32_t profession, uint32_t cls) {
    if (!Known(id))
        return 0;
    const CompositeRecord &r = *ArrayAt(&g_data.records, id);
    return CpsRecordClass(r) == cls && CpsRecordProfession(r) == profession;
}

void CpsManifestAdd(uint32_t count, const uint32_t *ids, CArray<uint32_t> *manifest) {
    ASSERTMSG(manifest && (ids || count == 0), "CpsManifestAdd: ids and manifest required");
    for (uint32_t i = 0; i < count; ++i) {
        if (CpsGetCompositeClass(ids[i]) < kCpsClassFirstItem)
            LogPrintf(1, "Non-item composite %u requested for manifest", ids[i]);
        if (const CompositeRecord *record = CpsDataGetRecord(ids[i]))
            CpsDataAddFiles(record, 0, manifest);
    }
}

void CpsManifestAddAll(CArray<uint32_t> *manifest) {
    ASSERTMSG(manifest, "CpsManifestAddAll: manifest required");
    for (uint32_t id = 1; id < ArrayGetCount(&g_data.records); ++id)
        CpsDataAddFiles(ArrayAt(&g_data.records, id), 1, manifest);
}

#if VD_TEST_BUILD
void CpsDataResetForTest() {
    Clear(&g_data);
}
#endif
