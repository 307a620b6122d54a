// The account and character preference blobs: writer, reader and the
// conversions of the versions older clients wrote. Layout:
// docs/formats/prefblob.md. Blobs come from servers: every read checks the
// bytes left first, and a failing record ends the reading, keeping what was
// stored before it.
#include <cstring>

#include "App/PrefApi.h"
#include "App/PrefNeighbours.h"
#include "App/PrefPriv.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/BitIo.h"
#include "Base/rtl/Math.h"
#include "Const/ConstApi.h"

namespace {

// Strings carry a count byte of units including the terminator, so at most
// 254 characters fit; longer texts are cut to 254 (a count of 0 would tell
// the reader to skip the string and misread the rest).
inline constexpr uint32_t kBlobStringMax = 254;

// ---------------------------------------------------------------------------
// Byte output
// ---------------------------------------------------------------------------
void Put(CArray<uint8_t> *out, const void *bytes, uint32_t n) {
    // Leaves before memcpy, which may not be given a null pointer even for zero bytes; the data of
    // an array that was never filled could be one.
    if (n == 0)
        return;
    // The old count is the write offset. The source must not lie inside out, because growing the
    // array can move its storage.
    const uint32_t at = out->count;
    ArraySetCount(out, at + n, 0);
    std::memcpy(out->data + at, bytes, n);
}
void PutU8(CArray<uint8_t> *out, uint32_t v) {
    ArrayPush(out, static_cast<uint8_t>(v));
}
// Low byte first, the order Reader::U16 puts back together: 300 goes out as 0x2C, 0x01.
void PutU16(CArray<uint8_t> *out, uint32_t v) {
    PutU8(out, v & 0xFF);
    PutU8(out, (v >> 8) & 0xFF);
}

// ---------------------------------------------------------------------------
// Byte input: every read checks what is left and latches a failure.
// ---------------------------------------------------------------------------
struct Reader {
    const uint8_t *p;
    const uint8_t *end;
    bool failed = false;

    uint32_t Left() const { return static_cast<uint32_t>(end - p); }
    // Hands out a pointer into the blob itself, valid only as long as the blob's bytes are. Once
    // one read has failed every later one fails too, even Take(0). That is why callers can read a
    // count with U8 and check only the Take that follows: a missing count byte gives 0, and the
    // latched failure still stops them.
    bool Take(uint32_t n, const uint8_t **bytes) {
        if (failed || Left() < n) {
            failed = true;
            return false;
        }
        *bytes = p;
        p += n;
        return true;
    }
    uint32_t U8() {
        const uint8_t *b;
        return Take(1, &b) ? b[0] : 0;
    }
    uint32_t U16() {
        const uint8_t *b;
        // With a single byte left this fails without consuming it. A result of 0 is therefore
        // ambiguous, and callers that need to know look at failed.
        return Take(2, &b) ? static_cast<uint32_t>(b[0] | b[1] << 8) : 0;
    }
};

// Lowest bit first within each byte, matching SetBit: id 10 is bit 2 of byte 1. The caller keeps i
// below eight times the bitmap's size.
bool BitSet(const uint8_t *bitmap, uint32_t i) {
    return (bitmap[i >> 3] >> (i & 7)) & 1;
}

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------
template <typename Def, size_t N>
uint32_t BitmapBytes(const Def (&defs)[N], uint32_t storage) {
    // Signed and starting at -1, so that a storage with no items (0 bytes) differs from one whose
    // only id is 0 (4 bytes).
    int64_t highest = -1;
    for (const Def &d : defs)
        if (d.storage == storage && d.id > highest)
            highest = d.id;
    // Sized by the highest id, not the number of items, and rounded up to whole 32-bit words: a
    // highest id of 40 gives 40 / 32 + 1 = 2 words, so 8 bytes.
    return highest < 0 ? 0 : 4 * static_cast<uint32_t>(highest / 32 + 1);
}

// Takes an offset rather than a pointer because callers keep appending to out between calls, which
// can move its data. It only ORs, so the bitmap has to start zeroed.
void SetBit(CArray<uint8_t> *out, uint32_t at, uint32_t i) {
    out->data[at + (i >> 3)] |= static_cast<uint8_t>(1u << (i & 7));
}

// Appends a zeroed bitmap of n bytes after its count byte; returns where it starts.
uint32_t PutBitmap(CArray<uint8_t> *out, uint32_t n) {
    PutU8(out, n);
    const uint32_t at = out->count;
    ArraySetCount(out, at + n, 1);
    return at;
}

void WriteFlags(CArray<uint8_t> *out, uint32_t storage) {
    const uint32_t n = BitmapBytes(kPrefFlagDefs, storage);
    const uint32_t present = PutBitmap(out, n);
    // The second bitmap has the same size as the first but no count byte of its own; ReadFlags
    // takes n bytes twice.
    const uint32_t values = out->count;
    ArraySetCount(out, values + n, 1);
    for (uint32_t i = 0; i < kPrefFlagCount; ++i) {
        if (kPrefFlagDefs[i].storage != storage)
            continue;
        // Each flag of the storage is marked present, set or not. This lets the reader tell a flag
        // that was saved as 0 from one the blob does not mention, which it leaves alone.
        SetBit(out, present, kPrefFlagDefs[i].id);
        if (PrefGetFlag(i))
            SetBit(out, values, kPrefFlagDefs[i].id);
    }
}

void WriteKeys(CArray<uint8_t> *out) {
    const uint32_t *keys = PrefGetKeyBindings();
    const uint32_t *defaults = ConstKeyGetDefaultBindings();
    uint32_t count = 0;
    // The count precedes the pairs in the record, so the differences are counted in a pass of
    // their own. Both loops must use the same test, or the reader would lose its place.
    for (uint32_t k = 0; k < kPrefKeyCount; ++k)
        count += keys[k] != defaults[k];
    PutU16(out, count);
    for (uint32_t k = 0; k < kPrefKeyCount; ++k) {
        if (keys[k] == defaults[k])
            continue;
        // PutU16 keeps only the low 16 bits, so a larger action would otherwise be saved as a
        // different one.
        ASSERTMSG(keys[k] <= 0xFFFF, "a key binding's action does not fit the blob");
        PutU16(out, k);
        PutU16(out, keys[k]);
    }
}

// Strings carry no id: they are written in table order and ReadStrings assigns them in table
// order. Reordering the rows of one storage, or adding one anywhere but at its end, would make
// existing blobs load into the wrong strings.
void WriteStrings(CArray<uint8_t> *out, uint32_t storage) {
    for (uint32_t i = 0; i < kPrefStringCount; ++i) {
        if (kPrefStringDefs[i].storage != storage)
            continue;
        const char16_t *text = PrefGetString(i);
        uint32_t len = 0;
        while (len < kBlobStringMax && text[len])
            ++len;
        // The count includes the terminator, so it runs from 1 to 255. An empty string is written
        // as count 1 followed by one zero unit.
        PutU8(out, len + 1);
        for (uint32_t u = 0; u < len; ++u)
            PutU16(out, text[u]);
        PutU16(out, 0);
    }
}

void WriteEnums(CArray<uint8_t> *out, uint32_t storage) {
    const uint32_t n = BitmapBytes(kPrefEnumDefs, storage);
    const uint32_t bitmap = PutBitmap(out, n);
    // Ascending id order: the reader pairs the codes with the set bits.
    uint32_t rows[kPrefEnumCount];
    uint32_t count = 0;
    for (uint32_t i = 0; i < kPrefEnumCount; ++i)
        if (kPrefEnumDefs[i].storage == storage)
            rows[count++] = i;
    // Insertion sort on the ids; the table's own order need not follow them. Without it, codes
    // would be paired with the wrong bits whenever a later row has a smaller id.
    for (uint32_t a = 1; a < count; ++a)
        for (uint32_t b = a; b > 0 && kPrefEnumDefs[rows[b - 1]].id > kPrefEnumDefs[rows[b]].id; --b)
            std::swap(rows[b - 1], rows[b]);
    CBitWriter bits;
    BitWriterClear(&bits);
    BitWriterInit(&bits, out);
    for (uint32_t r = 0; r < count; ++r) {
        const uint32_t i = rows[r];
        SetBit(out, bitmap, kPrefEnumDefs[i].id);
        const uint32_t code = PrefGetEnumCode(i);
        // The 2-bit width class selects 4, 8, 16 or 32 bits. Each class but the last is used only
        // while the top bit of its field stays clear: 100 takes class 1 (8 bits), while 200
        // already takes class 2 (16 bits). The reader accepts any class, so only the size depends
        // on these limits.
        const uint32_t w = code < 8 ? 0 : code < 128 ? 1 : code < 32768 ? 2 : 3;
        BitWriterWrite(&bits, 2, w);
        BitWriterWrite(&bits, 4u << w, code);
    }
    // The codes need not end on a byte boundary. The flush completes the last byte, so that
    // WriteRecord counts it and the next record starts on a whole byte.
    BitWriterFlush(&bits);
}

// The position is signed and the extent unsigned in both forms; ReadCompactWindow widens them the
// same way.
void WritePair(CArray<uint8_t> *out, int32_t position, int32_t extent, bool byteForm) {
    if (byteForm) {
        PutU8(out, static_cast<uint8_t>(static_cast<int8_t>(position)));
        PutU8(out, static_cast<uint8_t>(extent));
    } else {
        PutU16(out, static_cast<uint16_t>(position));
        PutU16(out, static_cast<uint16_t>(extent));
    }
}

// Turns one axis's two coordinates into a position and an extent, according to which anchor flag
// is set. With a = 10 and b = 210, the first flag gives (10, 200), the second (210, -200), which
// is then clamped to (210, 0), and neither gives (10, 220). ReadCompactWindow holds the inverse of
// each case, so the two must change together.
void PairOf(uint32_t flags, uint32_t fromFirst, uint32_t fromSecond, int32_t a, int32_t b, int32_t *pos, int32_t *ext) {
    if (flags & fromFirst) {
        *pos = a;
        *ext = b - a;
    } else if (flags & fromSecond) {
        *pos = b;
        *ext = a - b;
    } else {
        *pos = a;
        *ext = a + b;
    }
    *pos = static_cast<int16_t>(*pos);
    // The test is on the low 16 bits taken as signed, so an extent above 32767 becomes 0 just as a
    // negative one does: 40000 reads as -25536 and is stored as 0.
    if (static_cast<int16_t>(*ext) < 0)
        *ext = 0;
    *ext = static_cast<uint16_t>(*ext);
}

// Accepts positions from -126 to 126 and extents up to 254. The extent has already been clamped to
// 0 or more by PairOf.
bool ByteForm(int32_t pos, int32_t ext) {
    return ext < 255 && (pos < 0 ? -pos : pos) < 127;
}

void WriteWindows(CArray<uint8_t> *out, uint32_t storage) {
    const uint32_t n = BitmapBytes(kPrefWindowDefs, storage);
    const uint32_t bitmap = PutBitmap(out, n);
    uint32_t rows[kPrefWindowCount];
    uint32_t count = 0;
    for (uint32_t i = 0; i < kPrefWindowCount; ++i) {
        if (kPrefWindowDefs[i].storage != storage)
            continue;
        PrefWindowRecord r;
        PrefGetWindow(i, &r);
        // A window with both low flag bits set gets neither a bitmap bit nor a record, so reading
        // the blob leaves that window as the store has it.
        if ((r.flags & 3) == 3)
            continue;
        rows[count++] = i;
        SetBit(out, bitmap, kPrefWindowDefs[i].id);
    }
    // Same ordering rule as in WriteEnums: ReadWindows walks the bitmap by rising id and takes the
    // next record for each set bit.
    for (uint32_t a = 1; a < count; ++a)
        for (uint32_t b = a; b > 0 && kPrefWindowDefs[rows[b - 1]].id > kPrefWindowDefs[rows[b]].id; --b)
            std::swap(rows[b - 1], rows[b]);
    for (uint32_t k = 0; k < count; ++k) {
        PrefWindowRecord r;
        PrefGetWindow(rows[k], &r);
        int32_t hp, he, vp, ve;
        // The horizontal axis is tested with flags 4 and 16, the vertical one with 8 and 32; the
        // reader derives the same masks by shifting 4 and 16 by the axis number.
        PairOf(r.flags, 4, 16, MathRoundToInt(r.c1), MathRoundToInt(r.c3), &hp, &he);
        PairOf(r.flags, 8, 32, MathRoundToInt(r.c2), MathRoundToInt(r.c4), &vp, &ve);
        const bool hb = ByteForm(hp, he), vb = ByteForm(vp, ve);
        // Bit 0 is the shown bit, bits 1 to 4 are record flags 2 to 5, and bits 5 and 6 mark the
        // byte form of the horizontal and vertical pair. Record flags 0x15 with both pairs in byte
        // form give 1 | 5 << 1 | 0x60 = 0x6B. Record flag bit 1 has no place here and reads back
        // as 0.
        PutU8(out, (r.flags & 1) | ((r.flags >> 2) & 0xF) << 1 | (hb ? 0x20 : 0) | (vb ? 0x40 : 0));
        WritePair(out, hp, he, hb);
        WritePair(out, vp, ve, vb);
    }
}

void WriteRecord(CArray<uint8_t> *out, char tag, uint32_t storage, void (*body)(CArray<uint8_t> *, uint32_t)) {
    PutU8(out, static_cast<uint8_t>(tag));
    // An offset, not a pointer: the body appends to out and may move its data before the length is
    // filled in.
    const uint32_t lengthAt = out->count;
    PutU16(out, 0);
    body(out, storage);
    // Counts the body alone, without the tag and the two length bytes.
    const uint32_t length = out->count - lengthAt - 2;
    ASSERT(length <= 0xFFFF);
    out->data[lengthAt] = static_cast<uint8_t>(length);
    out->data[lengthAt + 1] = static_cast<uint8_t>(length >> 8);
}

// ---------------------------------------------------------------------------
// Reader of the current record format
// ---------------------------------------------------------------------------
bool ReadFlags(Reader *in, uint32_t storage) {
    const uint32_t n = in->U8();
    const uint8_t *present, *values;
    // Both bitmaps are taken before anything is stored, so a record that is cut short changes no
    // flag.
    if (!in->Take(n, &present) || !in->Take(n, &values))
        return false;
    for (uint32_t id = 0; id < n * 8; ++id) {
        if (!BitSet(present, id))
            continue;
        // Ids without a row in this storage are passed over, so a blob may name flags this table
        // does not have.
        const int32_t row = IPref::FlagRow(storage, id);
        if (row >= 0)
            IPref::StoreFlag(static_cast<uint32_t>(row), BitSet(values, id) ? 1 : 0, false);
    }
    return true;
}

bool ReadKeys(Reader *in, uint32_t storage, bool wide) {
    const uint32_t count = wide ? in->U16() : in->U8();
    if (in->failed)
        return false;
    uint32_t keys[kPrefKeyCount];
    // The record lists only bindings that differ from the defaults, and they are laid over the
    // store's present table. A key the record does not mention keeps its current binding rather
    // than going back to its default.
    std::memcpy(keys, PrefGetKeyBindings(), sizeof(keys));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = wide ? in->U16() : in->U8();
        const uint32_t action = wide ? in->U16() : in->U8();
        // One bad pair rejects the whole record: the changes so far are only in the local copy,
        // which is dropped. If a key appears twice, the last pair wins.
        if (in->failed || key >= kPrefKeyCount)
            return false;
        keys[key] = action;
    }
    // For character blobs the pairs are still read, so that the next record is found, but they are
    // not stored.
    if (storage == kPrefAccount)
        IPref::StoreKeys(keys, false);
    return true;
}

bool ReadStrings(Reader *in, uint32_t storage) {
    for (uint32_t i = 0; i < kPrefStringCount; ++i) {
        if (kPrefStringDefs[i].storage != storage)
            continue;
        const uint32_t count = in->U8();
        const uint8_t *units;
        if (!in->Take(count * 2, &units))
            return false;
        // A count of 0 leaves the stored string as it is; an empty string has count 1.
        if (count == 0)
            continue;
        char16_t text[kPrefStringMax] = {};
        // At most 255 units are copied into a zeroed array of 256, so the text is terminated even
        // if the blob's string is not. The whole string was already consumed by Take, so stopping
        // early does not disturb what follows.
        for (uint32_t u = 0; u < count && u < kPrefStringMax - 1; ++u) {
            text[u] = static_cast<char16_t>(units[2 * u] | units[2 * u + 1] << 8);
            if (!text[u])
                break;
        }
        IPref::StoreString(i, text, false);
    }
    return true;
}

bool ReadEnums(Reader *in, uint32_t storage) {
    const uint32_t n = in->U8();
    const uint8_t *bitmap;
    if (!in->Take(n, &bitmap))
        return false;
    CBitReader bits;
    BitReaderClear(&bits);
    // The bit reader is given all the bytes left, not just this record's, since the codes' total
    // size is known only after decoding them.
    BitReaderInit(&bits, in->p, in->Left());
    for (uint32_t id = 0; id < n * 8; ++id) {
        if (!BitSet(bitmap, id))
            continue;
        const uint32_t w = BitReaderRead(&bits, 2);
        const uint32_t code = BitReaderRead(&bits, 4u << w);
        // Checked before the store, so a code cut off by the end of the data is not kept. Codes
        // stored earlier in this loop stay.
        if (BitReaderGetError(&bits))
            return false;
        const int32_t row = IPref::EnumRow(storage, id);
        if (row >= 0)
            IPref::StoreEnumFromCode(static_cast<uint32_t>(row), code, false);
    }
    // Steps over the bytes the codes took, so the next tag is read from the right place.
    in->p += BitReaderBytesUsed(&bits);
    return true;
}

// One compact window record; false when it is cut short.
bool ReadCompactWindow(Reader *in, PrefWindowRecord *out) {
    const uint32_t cf = in->U8();
    int32_t pos[2], ext[2];
    for (uint32_t axis = 0; axis < 2; ++axis) {
        if (cf & (0x20u << axis)) {
            // The cast to int8_t restores the sign: byte 0xF6 is position -10. The extent below
            // stays unsigned, so 0xF6 there is 246.
            pos[axis] = static_cast<int8_t>(in->U8());
            ext[axis] = static_cast<int32_t>(in->U8());
        } else {
            pos[axis] = static_cast<int16_t>(in->U16());
            ext[axis] = static_cast<int32_t>(in->U16());
        }
    }
    // The reads above go on with zeros after a failure, so one test covers them all, and out is
    // written only for a complete record.
    if (in->failed)
        return false;
    // Moves the four mode bits back to record flags 2 to 5: 0x6B gives 1 | 5 << 2 = 0x15.
    const uint32_t flags = (cf & 1) | ((cf >> 1) & 0xF) << 2;
    float c[4];
    // c[axis] is the first coordinate of the axis, c[axis + 2] the second.
    for (uint32_t axis = 0; axis < 2; ++axis) {
        const uint32_t fromFirst = 4u << axis, fromSecond = 16u << axis;
        if (flags & fromFirst) {
            c[axis] = static_cast<float>(pos[axis]);
            c[axis + 2] = static_cast<float>(ext[axis] + pos[axis]);
        } else if (flags & fromSecond) {
            c[axis + 2] = static_cast<float>(pos[axis]);
            c[axis] = static_cast<float>(ext[axis] + pos[axis]);
        } else {
            c[axis] = static_cast<float>(pos[axis]);
            // Undoes the sum PairOf stores when neither flag is set: position 10 and extent 220
            // give back 10 and 210.
            c[axis + 2] = static_cast<float>(ext[axis] - pos[axis]);
        }
    }
    *out = PrefWindowRecord{flags, c[0], c[1], c[2], c[3]};
    return true;
}

bool ReadWindows(Reader *in, uint32_t storage) {
    const uint32_t n = in->U8();
    const uint8_t *bitmap;
    if (!in->Take(n, &bitmap))
        return false;
    for (uint32_t id = 0; id < n * 8; ++id) {
        if (!BitSet(bitmap, id))
            continue;
        PrefWindowRecord r;
        if (!ReadCompactWindow(in, &r))
            return false;
        // The row is looked up after the record has been consumed, so a window unknown to this
        // storage does not shift the records behind it.
        const int32_t row = IPref::WindowRow(storage, id);
        if (row >= 0)
            IPref::StoreWindow(static_cast<uint32_t>(row), &r, false);
    }
    return true;
}

void ReadRecords(uint32_t storage, const uint8_t *bytes, uint32_t size) {
    // Starts behind the two version bytes, so the caller must pass a size of at least 2.
    Reader in{bytes + 2, bytes + size};
    while (in.Left() >= 1) {
        const uint32_t tag = in.U8();
        if (in.Left() < 2)
            return;
        // The length is used only to skip tags this switch does not know. The known bodies find
        // their own end, so each reader has to consume exactly what its writer produced, including
        // items it does not store.
        const uint32_t length = in.U16();
        bool ok;
        switch (tag) {
        case 'f': ok = ReadFlags(&in, storage); break;
        case 'k': ok = ReadKeys(&in, storage, false); break;
        case 'K': ok = ReadKeys(&in, storage, true); break;
        case 's': ok = ReadStrings(&in, storage); break;
        case 'v': ok = ReadEnums(&in, storage); break;
        case 'w': ok = ReadWindows(&in, storage); break;
        default: {
            const uint8_t *skipped;
            ok = in.Take(length, &skipped);
            break;
        }
        }
        if (!ok)
            return;
    }
}

// ---------------------------------------------------------------------------
// Conversions of older versions
// ---------------------------------------------------------------------------
bool StepStart(Reader *in, uint32_t size, const uint8_t *bytes, uint32_t version, CArray<uint8_t> *out) {
    *in = Reader{bytes, bytes + size};
    // A blob too short for a version reads as 0, hence the additional look at failed.
    if (in->U16() != version || in->failed)
        return false;
    // Writes the new version first, so each step's output starts as a complete blob header and the
    // next step can check it in turn.
    PutU16(out, version + 1);
    return true;
}

// Copies an old 'k' record's payload {count byte, count pairs}.
bool CopyByteKeys(Reader *in, CArray<uint8_t> *out) {
    const uint32_t count = in->U8();
    const uint8_t *pairs;
    if (!in->Take(count * 2, &pairs))
        return false;
    PutU8(out, 'k');
    PutU8(out, count);
    Put(out, pairs, count * 2);
    return true;
}

// The steps of the oldest formats: 'f' records rewritten by the step's own
// rule, 'k' records copied, any other tag fails the step.
using FlagRewrite = bool (*)(Reader *in, CArray<uint8_t> *out);

// A blob with nothing behind its version is valid and yields just the new version. These formats
// have no record lengths, so an unknown tag cannot be skipped and has to fail the step.
uint32_t RewriteFlagsCopyKeys(uint32_t size, const uint8_t *bytes, uint32_t version, FlagRewrite rewrite,
                              CArray<uint8_t> *out) {
    Reader in{nullptr, nullptr};
    if (!StepStart(&in, size, bytes, version, out))
        return 0;
    while (in.Left()) {
        const uint32_t tag = in.U8();
        if (tag == 'f') {
            if (!rewrite(&in, out))
                return 0;
        } else if (tag != 'k' || !CopyByteKeys(&in, out)) {
            return 0;
        }
    }
    return 1;
}

uint32_t Account1To2(uint32_t size, const uint8_t *bytes, void *, CArray<uint8_t> *out) {
    // Bits 3 to 5 are kept, bit 6 changed its sense; only bits 3..6 are present.
    return RewriteFlagsCopyKeys(size, bytes, 1, [](Reader *in, CArray<uint8_t> *o) {
        const uint32_t old = in->U16();
        if (in->failed)
            return false;
        PutU8(o, 'f');
        PutU16(o, 0x0078);
        // An old word of 0x08 becomes 0x48, and 0x48 becomes 0x08. The word before it, 0x0078, is
        // the present mask, so flags outside bits 3 to 6 keep what the store holds.
        PutU16(o, ((old & 0x38) | (~old & 0x40)) & 0xFFFF);
        return true;
    }, out);
}

uint32_t Account2To3(uint32_t size, const uint8_t *bytes, void *, CArray<uint8_t> *out) {
    return RewriteFlagsCopyKeys(size, bytes, 2, [](Reader *in, CArray<uint8_t> *o) {
        const uint8_t *words;
        if (!in->Take(4, &words))
            return false;
        PutU8(o, 'f');
        // The two 16-bit words, present and values, become two bitmaps of 2 bytes each; the only
        // thing added is that size in front of them.
        PutU8(o, 2);
        Put(o, words, 4);
        return true;
    }, out);
}

int32_t WindowRowAnyStorage(uint32_t id) {
    for (uint32_t i = 0; i < kPrefWindowCount; ++i)
        if (kPrefWindowDefs[i].id == id)
            return static_cast<int32_t>(i);
    return -1;
}

// Version 4 puts a 16-bit length after each tag. Each payload is therefore collected in a buffer
// first, and its size is written once it is known.
uint32_t Account3To4(uint32_t size, const uint8_t *bytes, void *, CArray<uint8_t> *out) {
    Reader in{nullptr, nullptr};
    if (!StepStart(&in, size, bytes, 3, out))
        return 0;
    while (in.Left()) {
        const uint32_t tag = in.U8();
        // Taken after the tag but before the count byte, so the copied payload includes the count.
        const uint8_t *start = in.p;
        CArray<uint8_t> payload;
        if (tag == 'f') {
            const uint32_t n = in.U8();
            const uint8_t *b;
            if (!in.Take(2 * n, &b))
                return 0;
            Put(&payload, start, static_cast<uint32_t>(in.p - start));
        } else if (tag == 'k') {
            const uint32_t count = in.U8();
            const uint8_t *b;
            if (!in.Take(2 * count, &b))
                return 0;
            Put(&payload, start, static_cast<uint32_t>(in.p - start));
        } else if (tag == 's') {
            const uint32_t count = in.U8();
            const uint8_t *b;
            if (!in.Take(2 * count, &b))
                return 0;
            Put(&payload, start, static_cast<uint32_t>(in.p - start));
        } else if (tag == 'w') {
            const uint32_t n = in.U8();
            const uint8_t *bitmap;
            if (!in.Take(n, &bitmap))
                return 0;
            Put(&payload, start, 1 + n);
            for (uint32_t id = 0; id < n * 8; ++id) {
                if (!BitSet(bitmap, id))
                    continue;
                const uint8_t *rec = in.p;
                PrefWindowRecord ignored;
                // Decoded only to find where the record ends: 5 bytes with both pairs in byte
                // form, up to 9 with both in word form. The original bytes are copied, not the
                // decoded values.
                if (!ReadCompactWindow(&in, &ignored))
                    return 0;
                const uint32_t at = payload.count;
                Put(&payload, rec, static_cast<uint32_t>(in.p - rec));
                // Windows of this range were hidden by default in later clients.
                const int32_t row = WindowRowAnyStorage(id);
                // The range is in table rows, not blob ids. Only bit 0 of the record's first byte,
                // the shown bit, is cleared; the placement is kept.
                if (row >= 44 && row <= 72)
                    payload.data[at] &= ~1u;
            }
        } else {
            ArrayDestroy(&payload);
            return 0;
        }
        PutU8(out, tag);
        PutU16(out, payload.count);
        Put(out, payload.data, payload.count);
        ArrayDestroy(&payload);
    }
    return 1;
}

// Versions 4 to 7 share the record format: only the version changes.
uint32_t AccountBump(uint32_t size, const uint8_t *bytes, void *, CArray<uint8_t> *out) {
    if (size < 2)
        return 0;
    // One function serves four steps and is not told which one is running, so it takes the version
    // from the blob itself.
    const uint32_t version = static_cast<uint32_t>(bytes[0] | bytes[1] << 8);
    if (version < 4 || version > 7)
        return 0;
    PutU16(out, version + 1);
    Put(out, bytes + 2, size - 2);
    return 1;
}

uint32_t Character2To3(uint32_t size, const uint8_t *bytes, void *, CArray<uint8_t> *out) {
    Reader in{nullptr, nullptr};
    if (!StepStart(&in, size, bytes, 2, out))
        return 0;
    const uint32_t old = in.U8();
    // Whole pairs only: a trailing odd byte would be read past the end.
    if (in.failed || in.Left() % 2 != 0 || in.Left() / 2 > 255)
        return 0;
    // Moves bits 0, 1 and 2 up to bits 3, 4 and 5: an old byte of 5 becomes 0x28.
    const uint32_t bits = ((old & 1) << 3) | ((old & 2) << 3) | ((old & 4) << 3);
    PutU8(out, 'f');
    PutU16(out, bits);
    // In version 2 the pairs run to the end of the blob without a count, so their number comes
    // from the bytes left. It has to fit the count byte written below, hence the limit of 255
    // above.
    const uint32_t pairs = in.Left() / 2;
    if (pairs) {
        PutU8(out, 'k');
        PutU8(out, pairs);
        Put(out, in.p, pairs * 2);
    }
    return 1;
}

uint32_t Character3To4(uint32_t size, const uint8_t *bytes, void *, CArray<uint8_t> *out) {
    // The flag bits become both the present and the value bits.
    return RewriteFlagsCopyKeys(size, bytes, 3, [](Reader *in, CArray<uint8_t> *o) {
        const uint32_t bits = in->U16();
        if (in->failed)
            return false;
        PutU8(o, 'f');
        PutU16(o, bits);
        PutU16(o, bits);
        return true;
    }, out);
}

uint32_t Character4To5(uint32_t size, const uint8_t *bytes, void *, CArray<uint8_t> *out) {
    Reader in{nullptr, nullptr};
    if (!StepStart(&in, size, bytes, 4, out))
        return 0;
    while (in.Left()) {
        const uint32_t tag = in.U8();
        if (tag == 'f') {
            const uint8_t *words;
            if (!in.Take(4, &words))
                return 0;
            PutU8(out, 'f');
            // The record's length: one size byte and two bitmaps of 2 bytes.
            PutU16(out, 5);
            PutU8(out, 2);
            Put(out, words, 4);
        } else if (tag == 'k') {
            const uint32_t count = in.U8();
            const uint8_t *b;
            if (!in.Take(2 * count, &b))
                return 0;
        } else if (tag == 'w') {
            // Here windows come as a counted list, each with its own number byte, and not as a
            // bitmap followed by records.
            const uint32_t count = in.U8();
            for (uint32_t i = 0; i < count; ++i) {
                in.U8();  // the window
                PrefWindowRecord ignored;
                if (!ReadCompactWindow(&in, &ignored))
                    return 0;
            }
            // Needed when the count byte itself is missing: the count then reads as 0 and the
            // loop, with its own checks, does not run.
            if (in.failed)
                return 0;
        } else {
            return 0;
        }
    }
    return 1;
}

// Indexed by the version a step starts from. The length must equal the current version, because
// BlobUpgrade looks up entries up to the one below its target. A null entry makes that version
// unconvertible: 0 for the account, 0 and 1 for the character.
constexpr BlobUpgradeStep kAccountSteps[8] = {nullptr,     Account1To2, Account2To3, Account3To4,
                                              AccountBump, AccountBump, AccountBump, AccountBump};
constexpr BlobUpgradeStep kCharacterSteps[5] = {nullptr, nullptr, Character2To3, Character3To4, Character4To5};

// Windows whose layout changed with an account version, reset after reading
// a blob of that version.
void ResetChangedWindows(uint32_t version) {
    switch (version) {
    case 4:
        IPref::ResetWindowNoSave(18);
        IPref::ResetWindowNoSave(56);
        break;
    case 5: IPref::ResetWindowNoSave(7); break;
    case 6: IPref::ResetWindowNoSave(73); break;
    case 7: IPref::ResetWindowNoSave(55); break;
    default: break;
    }
}

}  // namespace

uint32_t BlobUpgrade(uint32_t size, const uint8_t *bytes, uint32_t from, uint32_t to, const BlobUpgradeStep *steps,
                     void *context, CArray<uint8_t> *out) {
    CArray<uint8_t> temp;
    // Steps alternate between the two buffers so that none writes over its own input: the first
    // writes out, the second reads out and writes temp, and so on. The caller's bytes must not lie
    // in out, which is emptied before the first step.
    CArray<uint8_t> *buffers[2] = {out, &temp};
    uint32_t version = from;
    uint32_t written = 0;  // steps run
    const uint8_t *current = bytes;
    uint32_t currentSize = size;
    while (version < to) {
        BlobUpgradeStep step = steps[version];
        if (!step)
            break;
        CArray<uint8_t> *target = buffers[written % 2];
        ArrayTruncate(target, 0);
        // A failing step spoils only its target; the last good blob is in the other buffer and
        // version still names it. If the very first step fails, out may hold a partial result, and
        // the returned version equals from.
        if (!step(currentSize, current, context, target))
            break;
        current = target->data;
        currentSize = target->count;
        ++written;
        ++version;
    }
    // After an even number of steps the result is in temp and has to be copied: an account blob of
    // version 4 takes four steps and ends there, one of version 5 takes three and ends in out.
    if (written > 0 && written % 2 == 0) {
        ArrayTruncate(out, 0);
        Put(out, temp.data, temp.count);
    }
    ArrayDestroy(&temp);
    return version;
}

#if VD_TEST_BUILD
const BlobUpgradeStep *PrefCharacterStepsForTest() {
    return kCharacterSteps;
}
#endif

void PrefBlobBuild(uint32_t storage, CArray<uint8_t> *out) {
    ASSERTMSG(storage == kPrefAccount || storage == kPrefCharacter, "a blob of an unknown storage");
    PutU16(out, storage == kPrefAccount ? kPrefBlobAccountVersion : kPrefBlobCharacterVersion);
    WriteRecord(out, 'f', storage, WriteFlags);
    // Bindings are saved with the account only. The wide form is used because the byte form could
    // not hold an action above 255.
    if (storage == kPrefAccount)
        WriteRecord(out, 'K', storage, [](CArray<uint8_t> *o, uint32_t) { WriteKeys(o); });
    WriteRecord(out, 's', storage, WriteStrings);
    WriteRecord(out, 'v', storage, WriteEnums);
    WriteRecord(out, 'w', storage, WriteWindows);
}

void PrefBlobWrite(uint32_t storage) {
    CArray<uint8_t> blob(256);
    PrefBlobBuild(storage, &blob);
    if (storage == kPrefAccount)
        IPref::UploadAccountBlob(blob.count, blob.data);
    else
        ChCliSendPrefs(blob.count, blob.data);
    // The bytes live only until here, so the receiver has to finish with them or copy them during
    // the call.
    ArrayDestroy(&blob);
}

void PrefBlobRead(uint32_t storage, uint32_t size, const void *blob) {
    ASSERTMSG(storage == kPrefAccount || storage == kPrefCharacter, "a blob of an unknown storage");
    const uint32_t current = storage == kPrefAccount ? kPrefBlobAccountVersion : kPrefBlobCharacterVersion;
    const BlobUpgradeStep *steps = storage == kPrefAccount ? kAccountSteps : kCharacterSteps;
    // The version takes two bytes, so anything shorter is ignored without touching the store.
    if (!blob || size < 2)
        return;
    const uint8_t *bytes = static_cast<const uint8_t *>(blob);
    const uint32_t version = static_cast<uint32_t>(bytes[0] | bytes[1] << 8);
    if (version > current)
        return;
    if (version < current) {
        CArray<uint8_t> converted;
        // Nothing is read unless the conversion went all the way: a blob stuck at an intermediate
        // version would not have the layout ReadRecords expects.
        if (BlobUpgrade(size, bytes, version, current, steps, nullptr, &converted) == current) {
            ASSERT(converted.count >= 2 && static_cast<uint32_t>(converted.data[0] | converted.data[1] << 8) == current);
            ReadRecords(storage, converted.data, converted.count);
            if (storage == kPrefAccount)
                ResetChangedWindows(version);
        }
        ArrayDestroy(&converted);
        return;
    }
    ReadRecords(storage, bytes, size);
}
