// The model effect file: loading, the whole-file check and the conversion
// of its stage words into the graphics core's values.
//
// The file is downloaded data reached through relative offsets and counts:
// the check measures every table, stage record, material entry and name
// against the file size before anything trusts it, and refuses texture
// slots below -3, which the graphics core cannot take.
//
// Thread rules: the game's event context's thread only.
#include <cstring>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// The limit passed to Wide for texture, material and entry file names. Constant names go through
// Narrow, which is given no limit here.
constexpr uint64_t kNameChars = 260;
constexpr int32_t kLowestSlot = -3;

// The header words CheckWhole reads once and the checks share. Bit 0 of flags set means the
// texture, material and entry names are not followed as offsets.
struct Check {
    QmetReader r;
    uint32_t flags = 0;
    uint32_t keys = 0, materials = 0, textures = 0;
};

// Word 1 of a stage record is the length n shared by five arrays, whose offset fields are words 2
// to 6. QmetConvertStages later rewrites two of them, words 2 and 5.
bool CheckStages(const Check &c) {
    uint64_t table;
    if (!c.r.Table(kQmetStageTable, c.keys, 4, &table))
        return false;
    for (uint64_t k = 0; k < c.keys; ++k) {
        uint64_t record;
        uint32_t n;
        if (!c.r.Rel(table + 4 * k, &record) || !c.r.U32(record + 4, &n) ||
            c.r.size - record < kQmetStageRecordSize)
            return false;
        for (uint32_t w = 2; w <= 6; ++w) {
            uint64_t words;
            if (!c.r.Table(record + 4 * w, n, 4, &words))
                return false;
            // Word 6 leads to the texture slots, the one array whose values are tested as well as
            // its extent.
            if (w != 6)
                continue;
            for (uint64_t j = 0; j < n; ++j) {
                uint32_t slot;
                // The result can be ignored because Table has just measured all n words.
                c.r.U32(words + 4 * j, &slot);
                // The cast makes the test signed: 0xFFFFFFFD is -3 and passes, 0xFFFFFFFC is -4
                // and is refused.
                if (int32_t(slot) < kLowestSlot)
                    return false;
            }
        }
    }
    return true;
}

// Equal neighbours are allowed: 3, 5, 5 passes and 3, 5, 4 fails. The comparison is unsigned.
bool CheckKeysAscending(const Check &c) {
    uint64_t table;
    if (!c.r.Table(kQmetKeyTable, c.keys, 4, &table))
        return false;
    uint32_t previous = 0;
    for (uint64_t k = 0; k < c.keys; ++k) {
        uint32_t key = 0;
        c.r.U32(table + 4 * k, &key);
        if (k && key < previous)
            return false;
        previous = key;
    }
    return true;
}

// The caller must have measured the table for count fields first; this follows each field only to
// its name.
bool CheckNames(const Check &c, uint64_t table, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t name;
        if (!c.r.Rel(table + 4 * i, &name) || !c.r.Wide(name, kNameChars))
            return false;
    }
    return true;
}

// One material entry of 32 bytes at at.
bool CheckEntry(const Check &c, uint64_t at) {
    uint32_t file = 0, t = 0, n = 0;
    c.r.U32(at, &file);
    // A zero first word marks an unused entry. Its other fields go unchecked, so code using an
    // entry must test this word before reading them.
    if (file == 0)
        return true;
    if (!(c.flags & 1)) {
        uint64_t name;
        if (!c.r.Rel(at, &name) || !c.r.Wide(name, kNameChars))
            return false;
    }
    uint64_t kinds, indices, names, constKinds, values;
    if (!c.r.U32(at + 4, &t) || !c.r.Table(at + 8, t, 4, &kinds) || !c.r.Table(at + 12, t, 4, &indices))
        return false;
    // Kind 1 indexes the file's textures: with 3 textures, index 2 passes and 3 is refused.
    for (uint64_t i = 0; i < t; ++i) {
        uint32_t kind = 0, index = 0;
        c.r.U32(kinds + 4 * i, &kind);
        c.r.U32(indices + 4 * i, &index);
        if (kind == 1 && index >= c.textures)
            return false;
    }
    // Three parallel arrays of n words: element i of each describes the same constant.
    if (!c.r.U32(at + 16, &n) || !c.r.Table(at + 20, n, 4, &names) || !c.r.Table(at + 24, n, 4, &constKinds) ||
        !c.r.Table(at + 28, n, 4, &values))
        return false;
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t nameIndex, kind, value;
        c.r.U32(names + 4 * i, &nameIndex);
        c.r.U32(constKinds + 4 * i, &kind);
        c.r.U32(values + 4 * i, &value);
        uint64_t nameTable, name;
        // The name table is bounded by the file's end: with size 1000 and the table at 900,
        // indices 0 to 24 pass. Widening before the multiplication matters, since 4 * 0x40000000
        // would wrap to 0 in 32 bits.
        if (!c.r.Rel(kQmetConstNames, &nameTable) || nameIndex >= (c.r.size - nameTable) / 4 ||
            !c.r.Rel(nameTable + 4 * uint64_t(nameIndex), &name) || !c.r.Narrow(name))
            return false;
        // Kind 3 makes the value an index into 16-byte records. With 100 bytes left after the
        // table start, indices 0 to 5 pass; a partial record at the end does not count.
        if (kind == 3) {
            uint64_t valueTable;
            if (!c.r.Rel(kQmetConstValues, &valueTable) || value >= (c.r.size - valueTable) / 16)
                return false;
        }
    }
    return true;
}

bool CheckMaterials(const Check &c) {
    uint64_t table, entryTables;
    if (!c.r.Table(kQmetMaterialTable, c.materials, 4, &table))
        return false;
    if (!(c.flags & 1) && !CheckNames(c, table, c.materials))
        return false;
    // Without materials the entry tables are not looked at, so their offset may hold anything.
    if (c.materials == 0)
        return true;
    if (!c.r.Table(kQmetEntryTables, c.keys, 4, &entryTables))
        return false;
    // Each key has its own table holding one entry per material, so entry m of key k is found
    // through both.
    for (uint64_t k = 0; k < c.keys; ++k) {
        uint64_t entries;
        if (!c.r.Table(entryTables + 4 * k, c.materials, kQmetEntrySize, &entries))
            return false;
        for (uint64_t m = 0; m < c.materials; ++m) {
            if (!CheckEntry(c, entries + kQmetEntrySize * m))
                return false;
        }
    }
    return true;
}

bool CheckWhole(const CArray<uint8_t> &bytes) {
    Check c;
    c.r = QmetReaderOf(bytes);
    uint32_t colours;
    uint64_t table;
    // This must precede the header reads below, whose results are ignored.
    if (c.r.size < kQmetHeaderSize)
        return false;
    c.r.U32(kQmetFlags, &c.flags);
    c.r.U32(kQmetKeyCount, &c.keys);
    c.r.U32(kQmetMaterialCount, &c.materials);
    c.r.U32(kQmetTextureCount, &c.textures);
    c.r.U32(kQmetColourCount, &colours);
    if (!c.r.Table(kQmetTextureTable, c.textures, 4, &table))
        return false;
    if (!(c.flags & 1) && !CheckNames(c, table, c.textures))
        return false;
    // Only the extent of the colour table is measured; its contents are not examined.
    return c.r.Table(kQmetColourTable, colours, 4, &table) && CheckKeysAscending(c) && CheckStages(c) &&
           CheckMaterials(c);
}

}  // namespace

// On success the header points into the array's own storage, so it holds only until that storage
// is moved or freed. On failure it is null.
uint32_t QmetValidate(CArray<uint8_t> *bytes, const uint8_t **header) {
    ASSERTMSG(bytes && header, "QmetValidate: arguments");
    *header = nullptr;
    const QmetReader r = QmetReaderOf(*bytes);
    uint32_t version, sizeWord;
    if (r.size <= 12 || memcmp(r.base, "QMET", 4) != 0)
        return 0;
    r.U32(4, &version);
    if (version != kQmetVersion) {
        NoOp("Qmet: Incorrect data version %u, current version is %u.");
        return 0;
    }
    r.U32(kQmetSizeWord, &sizeWord);
    // The size word must be strictly below the file size: for 1000 bytes, 999 passes and 1000 is
    // refused.
    if (sizeWord >= r.size || !CheckWhole(*bytes))
        return 0;
    *header = bytes->data;
    return 1;
}

// The array should be empty on entry, because the file is appended while QmetValidate looks for
// the tag at the array's start.
uint32_t QmetLoad(FileName name, CArray<uint8_t> *bytes, const uint8_t **header) {
    ASSERTMSG(name && bytes && header, "QmetLoad: arguments");
    *header = nullptr;
    uint32_t error = 0;
    HFile file = FileOpen(name, kFileRead | kFileSharedRead, &error);
    if (!file)
        return 0;
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    // A failed read is not reported separately: an array left empty fails the size test in
    // QmetValidate.
    if (data) {
        ArrayAppendBytes(bytes, data, size);
        FileFreeData(file, data);
    }
    HandleClose(HandleOf(file));
    return QmetValidate(bytes, header);
}

// Call this once per loaded file, after QmetValidate. The marks last for one call, so a second
// call would convert values already converted.
void QmetConvertStages(const uint8_t *header, uint32_t size) {
    // Records may share their arrays: each word is converted once.
    std::vector<bool> done(size, false);
    // The words are rewritten in place, so the header must point to writable memory, as the
    // pointer from QmetValidate does.
    uint8_t *base = const_cast<uint8_t *>(header);
    const QmetReader r{header, size};
    uint32_t keys = 0;
    uint64_t table;
    r.U32(kQmetKeyCount, &keys);
    if (!r.Table(kQmetStageTable, keys, 4, &table))
        return;
    for (uint64_t k = 0; k < keys; ++k) {
        uint64_t record, ops, flags;
        uint32_t n;
        if (!r.Rel(table + 4 * k, &record) || !r.U32(record + 4, &n) || !r.Table(record + 8, n, 4, &ops) ||
            !r.Table(record + 20, n, 4, &flags))
            continue;
        for (uint64_t j = 0; j < n; ++j) {
            const uint64_t op = ops + 4 * j, fl = flags + 4 * j;
            uint32_t v;
            // Table has measured both arrays, which keeps op and fl within the marks. If two
            // records share an array at offset 400, the first sets mark 400 and the second skips
            // that word.
            if (!done[op] && r.U32(op, &v)) {
                done[op] = true;
                const uint32_t converted = MdlConvertTextureOp(v);
                // The checks do not require offsets to be multiples of four, so the word is stored
                // by memcpy instead of through a uint32_t pointer.
                memcpy(base + op, &converted, 4);
            }
            if (!done[fl] && r.U32(fl, &v)) {
                done[fl] = true;
                const uint32_t converted = MdlConvertStageFlags(v);
                memcpy(base + fl, &converted, 4);
            }
        }
    }
}
