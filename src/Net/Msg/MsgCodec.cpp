// The field codec: encoding send records and value lists into the send
// buffer, and resumable decoding of deciphered input into the receive
// record.
#include <cstring>

#include "Base/exe/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Net/Msg/MsgApi.h"
#include "Net/Msg/MsgPriv.h"

void MsgDefError(uint16_t code) {
    char text[32];
    StrPrintfA(text, sizeof(text), "MsgDefErr: %u", uint32_t(code));
    EdAssertFail(text, __FILE__, __LINE__);
}

int MsgBitRead(MsgBitReader *reader, uint32_t bits, uint32_t mask, void *dest, uint32_t destBytes) {
    uint8_t last = 0;
    while (reader->bits < bits) {
        if (reader->next == reader->end)
            return 0;
        last = *reader->next++;
        reader->acc |= uint32_t(last) << reader->bits;
        reader->bits += 8;
    }
    uint32_t value = reader->acc & mask;
    auto *out = static_cast<uint8_t *>(dest);
    for (uint32_t n = 0; n < destBytes; ++n) {
        out[n] = static_cast<uint8_t>(value);
        value >>= 8;
    }
    reader->bits -= bits;
    reader->acc = reader->bits ? uint32_t(last) >> (8 - reader->bits) : 0;
    return 1;
}

MsgPlan *MsgPlanBuild(const MsgLayout &layout, uint32_t recordSize) {
    // At most one step per field; at most three slot widths per field.
    const size_t stepBytes = offsetof(MsgPlan, steps) + sizeof(MsgStep) * layout.count;
    auto *plan = static_cast<MsgPlan *>(MEM_ALLOC(stepBytes + 3 * size_t(layout.count), kMemZero));
    auto *widths = reinterpret_cast<uint8_t *>(plan) + stepBytes;
    plan->layout = layout;
    plan->recordSize = recordSize;
    plan->widths = widths;
    uint32_t record = 4, count = 0, arrayRoom = 0, groupField = 0, widthCount = 0;
    MsgStep *open = nullptr;  // the last step, while a run of its kind may grow it
    for (uint32_t n = 1; n < layout.count; ++n) {
        const MsgFieldDesc d = layout.desc[n];
        const uint32_t type = MsgFieldTypeOf(d), shift = MsgFieldShiftOf(d), max = MsgFieldSizeOf(d);
        static constexpr uint32_t kWords[4] = {1, 1, 2, 3};
        uint32_t slots = 0, width = 4;
        MsgStep step{};
        switch (type) {
        case kMsgFieldU32:
        case kMsgFieldU32b:
        case kMsgFieldU64:
        case kMsgFieldU96:
            slots = kWords[type];
            break;
        case kMsgFieldInt:
        case kMsgFieldInt2:
            slots = 1;
            width = max;
            break;
        case kMsgFieldBlob:
        case kMsgFieldBlob2:
            step = {kMsgStepCopy, 0, 0, max, max, max};
            break;
        case kMsgFieldCount:
            arrayRoom = max << shift;
            step = {kMsgStepCount, static_cast<uint8_t>(shift), 0, max, 4, 2};
            break;
        case kMsgFieldArray:
        case kMsgFieldArray2:
            step = {kMsgStepArray, 0, 0, 0, arrayRoom, 0};
            break;
        case kMsgFieldString:
            step = {kMsgStepString, 0, 0, max, 2 * max, 0};
            break;
        case kMsgFieldGroup:
            step = {kMsgStepGroup, 0, 0, max, 4, 1};
            plan->groupEnd = record + 4;
            groupField = n;
            break;
        default:
            FATAL("unknown message field type");
        }
        if (slots) {
            if (!open || open->kind != kMsgStepSlots) {
                open = &plan->steps[count++];
                *open = {kMsgStepSlots, 0, static_cast<uint16_t>(widthCount), 0, 0, 0};
            }
            for (uint32_t k = 0; k < slots; ++k)
                widths[widthCount++] = static_cast<uint8_t>(width);
            open->n += slots;
            open->room += 4 * slots;
            open->wire += width * slots;
            record += 4 * slots;
            continue;
        }
        record += step.room;
        if (step.kind == kMsgStepCopy && open && open->kind == kMsgStepCopy) {
            open->n += step.n;
            open->room += step.room;
            open->wire += step.wire;
            continue;
        }
        open = &plan->steps[count++];
        *open = step;
        if (step.kind == kMsgStepGroup)
            open = nullptr;  // the entry's first run starts afresh
    }
    plan->stepCount = count;
    plan->sendSize = plan->groupEnd ? plan->groupEnd + (record - plan->groupEnd) * MsgFieldSizeOf(layout.desc[groupField])
                                    : record;
    return plan;
}

void MsgPlanFree(MsgPlan *plan) { MemFree(plan); }

namespace {

constexpr uint32_t kCodeMarkBit = 0x8000;

uint32_t Load32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

uint32_t Load16(const uint8_t *p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

void Store16(uint8_t *p, uint32_t v) {
    const uint16_t w = static_cast<uint16_t>(v);
    memcpy(p, &w, 2);
}

// n bytes (sizeof(W) <= n <= 2 * sizeof(W)) as two overlapping words.
template <typename W>
inline void CopyOverlapping(uint8_t *d, const uint8_t *s, uint32_t n) {
    W a, b;
    memcpy(&a, s, sizeof(W));
    memcpy(&b, s + n - sizeof(W), sizeof(W));
    memcpy(d, &a, sizeof(W));
    memcpy(d + n - sizeof(W), &b, sizeof(W));
}

// Copies the short runs of a typical message without a library call: two
// overlapping loads and stores cover 1 to 16 bytes.
inline void CopyBytes(uint8_t *d, const uint8_t *s, uint32_t n) {
    if (n > 16)
        memcpy(d, s, n);
    else if (n >= 8)
        CopyOverlapping<uint64_t>(d, s, n);
    else if (n >= 4)
        CopyOverlapping<uint32_t>(d, s, n);
    else if (n >= 2)
        CopyOverlapping<uint16_t>(d, s, n);
    else if (n)
        *d = *s;
}

// The units of a string in a record's room (2 * max bytes) before its first
// zero unit, at most max; four units a step while they last (a zero 16-bit lane found by the borrow trick: the
// lowest flagged lane is always a true zero).
inline uint32_t StringUnits(const uint8_t *text, uint32_t max) {
    uint32_t n = 0;
    for (; n + 4 <= max; n += 4) {
        uint64_t v;
        memcpy(&v, text + 2 * n, 8);
        const uint64_t zero = (v - 0x0001000100010001ull) & ~v & 0x8000800080008000ull;
        if (zero)
            return n + static_cast<uint32_t>(__builtin_ctzll(zero)) / 16;
    }
    while (n < max && Load16(text + 2 * n))
        ++n;
    return n;
}

// Encodes a packed record by its plan. out has room for the record size plus
// 4 bytes (an integer step stores a whole word and moves on by its width).
// Returns the bytes written after the code word.
uint32_t EncodeRecord(const MsgPlan *plan, const uint8_t *rec, uint8_t *out) {
    const MsgStep *steps = plan->steps;
    const uint8_t *r = rec + 4;
    uint8_t *o = out;
    uint32_t arrayBytes = 0, groupFirst = 0, groupLeft = 0;
    for (uint32_t i = 0; i < plan->stepCount;) {
        const MsgStep &st = steps[i];
        switch (st.kind) {
        case kMsgStepCopy:
            CopyBytes(o, r, st.n);
            o += st.n;
            r += st.n;
            break;
        case kMsgStepSlots: {
            const uint8_t *w = plan->widths + st.first;
            for (uint32_t k = 0; k < st.n; ++k) {
                memcpy(o, r, 4);
                o += w[k];
                r += 4;
            }
            break;
        }
        case kMsgStepCount: {
            const uint32_t c = Load32(r);
            ASSERTMSG(c <= st.n, "array count above its maximum");
            Store16(o, c);
            arrayBytes = c << st.shift;
            o += 2;
            r += 4;
            break;
        }
        case kMsgStepArray:
            CopyBytes(o, r, arrayBytes);
            o += arrayBytes;
            r += st.room;
            break;
        case kMsgStepString: {
            const uint32_t units = StringUnits(r, st.n);
            ASSERTMSG(units < st.n, "string at or above its maximum");
            Store16(o, units);
            CopyBytes(o + 2, r, 2 * units);
            o += 2 + 2 * units;
            r += st.room;
            break;
        }
        case kMsgStepGroup: {
            const uint32_t g = Load32(r);
            ASSERTMSG(g <= st.n, "repeat count above its maximum");
            *o++ = static_cast<uint8_t>(g);
            r += 4;
            if (g == 0)
                return static_cast<uint32_t>(o - out);
            groupFirst = i + 1;
            groupLeft = g;
            break;
        }
        }
        if (++i == plan->stepCount && groupLeft > 1) {
            --groupLeft;
            i = groupFirst;
        }
    }
    return static_cast<uint32_t>(o - out);
}

uint32_t IntMask(uint32_t size) { return 0xFFFFFFFFu >> (32 - 8 * size); }

// A value list: integers in the low 32 bits of a slot, blobs, strings and
// arrays by pointer.
struct ValueSource {
    const uintptr_t *values;
    uint32_t end;
    uint32_t pos;
    uint16_t code;

    bool UsedUp() const { return pos >= end; }
    uintptr_t Slot() {
        if (pos >= end)
            MsgDefError(code);
        return values[pos++];
    }
    uint32_t U32() { return static_cast<uint32_t>(Slot()); }
    const uint8_t *InPlace(uint32_t bytes) {
        const auto *p = reinterpret_cast<const uint8_t *>(Slot());
        ASSERT(p != nullptr || bytes == 0);
        return p;
    }
};

// Encodes a value list by the layout's descriptors into out (room for the
// layout's send size plus the code word); returns the bytes written.
uint32_t EncodeValues(const MsgLayout *layout, ValueSource &src, uint32_t word, uint8_t *out) {
    uint8_t *o = out;
    Store16(o, word);
    o += 2;
    uint32_t arrayBytes = 0;
    uint32_t groupFirst = 0, groupLeft = 0;
    bool ended = false;
    for (uint32_t n = 1; n < layout->count && !ended;) {
        if (src.UsedUp())
            MsgDefError(src.code);
        const MsgFieldDesc d = layout->desc[n];
        const uint32_t type = MsgFieldTypeOf(d), shift = MsgFieldShiftOf(d), max = MsgFieldSizeOf(d);
        switch (type) {
        case kMsgFieldU32:
        case kMsgFieldU32b:
        case kMsgFieldU64:
        case kMsgFieldU96: {
            static constexpr uint32_t kWords[4] = {1, 1, 2, 3};
            for (uint32_t k = 0; k < kWords[type]; ++k) {
                const uint32_t v = src.U32();
                memcpy(o, &v, 4);
                o += 4;
            }
            break;
        }
        case kMsgFieldInt:
        case kMsgFieldInt2: {
            const uint32_t v = src.U32();
            memcpy(o, &v, 4);  // the room has slack for the whole word
            o += max;
            break;
        }
        case kMsgFieldBlob:
        case kMsgFieldBlob2:
            CopyBytes(o, src.InPlace(max), max);
            o += max;
            break;
        case kMsgFieldCount: {
            const uint32_t c = src.U32();
            ASSERTMSG(c <= max, "array count above its maximum");
            Store16(o, c);
            o += 2;
            arrayBytes = c << shift;
            break;
        }
        case kMsgFieldArray:
        case kMsgFieldArray2:
            CopyBytes(o, src.InPlace(arrayBytes), arrayBytes);
            o += arrayBytes;
            break;
        case kMsgFieldString: {
            const uint8_t *text = src.InPlace(0);
            ASSERT(text != nullptr);
            // By pointer the text may end at its terminator: read unit by unit.
            uint32_t units = 0;
            while (units < max && Load16(text + 2 * units))
                ++units;
            ASSERTMSG(units < max, "string at or above its maximum");
            Store16(o, units);
            CopyBytes(o + 2, text, 2 * units);
            o += 2 + 2 * units;
            break;
        }
        case kMsgFieldGroup: {
            const uint32_t g = src.U32();
            ASSERTMSG(g <= max, "repeat count above its maximum");
            *o++ = static_cast<uint8_t>(g);
            if (g == 0) {
                ended = true;
                continue;
            }
            groupFirst = n + 1;
            groupLeft = g;
            break;
        }
        default:
            FATAL("unknown message field type");
        }
        ++n;
        if (n == layout->count && groupLeft > 1) {
            --groupLeft;
            n = groupFirst;
        }
    }
    if (ended)
        src.pos = src.end;
    if (src.pos != src.end)
        MsgDefError(src.code);
    return static_cast<uint32_t>(o - out);
}

// Hands an encoded message to the send buffer: encode writes it straight
// into the buffer when the largest such message fits there, else into a
// stack buffer that is then written across the flush.
template <typename Encode>
void Emit(MsgConn *conn, uint32_t sendSize, Encode encode) {
    if (conn->sendPos + 2 + sendSize + 4 <= kMsgSendBufferBytes) {
        conn->sendPos += encode(conn->sendBuffer + conn->sendPos);
        if (conn->sendPos == kMsgSendBufferBytes)
            MsgConnFlush(conn);
    } else {
        uint8_t out[2 + kMsgLayoutMaxRecord + 4];
        MsgConnWrite(conn, encode(out), out);
    }
    if (conn->flushList)
        MsgFlushListTouch(conn);
}

}  // namespace

void MsgConnSend(MsgConn *conn, uint32_t size, const void *record) {
    ASSERT(conn != nullptr && record != nullptr);
    if (size & kMsgSendKeepMark) {
        conn->codeMark = 0;
        size &= ~kMsgSendKeepMark;
    }
    ASSERT(size >= 4);
    if (conn->state != kMsgStateEstablished)
        return;
    const auto *rec = static_cast<const uint8_t *>(record);
    const uint32_t code = Load32(rec) & 0xFFFF;
    const MsgPlan *plan = MsgChannelSendPlan(conn->channel, code);
    // The record holds every field in place: its exact size, or at least
    // up to the group count when that count is 0.
    if (size != plan->sendSize && !(plan->groupEnd && size >= plan->groupEnd && Load32(rec + plan->groupEnd - 4) == 0))
        MsgDefError(static_cast<uint16_t>(code));
    const uint32_t word = conn->codeMark ? (code | kCodeMarkBit) : code;
    conn->codeMark = 1;
    Emit(conn, plan->sendSize, [&](uint8_t *out) {
        Store16(out, word);
        return 2 + EncodeRecord(plan, rec, out + 2);
    });
}

void MsgConnSendFields(MsgConn *conn, const uintptr_t *values, uint32_t count) {
    ASSERT(conn != nullptr && values != nullptr);
    if (count & kMsgSendKeepMark) {
        conn->codeMark = 0;
        count &= ~kMsgSendKeepMark;
    }
    ASSERT(count != 0);
    if (conn->state != kMsgStateEstablished)
        return;
    ValueSource src{values, count, 0, 0};
    const uint32_t code = src.U32() & 0xFFFF;
    src.code = static_cast<uint16_t>(code);
    const MsgPlan *plan = MsgChannelSendPlan(conn->channel, code);
    const uint32_t word = conn->codeMark ? (code | kCodeMarkBit) : code;
    conn->codeMark = 1;
    Emit(conn, plan->sendSize, [&](uint8_t *out) { return EncodeValues(&plan->layout, src, word, out); });
}

namespace {

int Fail(MsgConn *conn, const char *why, uint32_t value) {
    const uint32_t code = conn->dec.layout ? conn->dec.layout->desc[0] : value;
    LogPrintf(2, "MsgConn: receiving stopped: %s (code %u, value %u)", why, code, value);
    return 0;
}

enum : int { kWholeShort = 0, kWholeDone = 1, kWholeBad = -1 };

// Decodes one message whose bytes after the code word start at in, when all
// of them are there: kWholeDone with *next after it, kWholeShort when the
// input ends first (the resumable path then starts the message over, writing
// the same bytes), kWholeBad with *why and *value as that path reports them.
int DecodeWhole(const MsgPlan *plan, const uint8_t *in, const uint8_t *end, uint8_t *rec, const uint8_t **next,
                const char **why, uint32_t *value) {
    const MsgStep *steps = plan->steps;
    const uint8_t *p = in;
    uint8_t *r = rec + 4;
    uint32_t arrayBytes = 0, groupFirst = 0, groupLeft = 0;
    for (uint32_t i = 0; i < plan->stepCount;) {
        const MsgStep &st = steps[i];
        const size_t left = static_cast<size_t>(end - p);
        switch (st.kind) {
        case kMsgStepCopy:
            if (left < st.n)
                return kWholeShort;
            CopyBytes(r, p, st.n);
            p += st.n;
            r += st.n;
            break;
        case kMsgStepSlots: {
            if (left < st.wire)
                return kWholeShort;
            const uint8_t *w = plan->widths + st.first;
            for (uint32_t k = 0; k < st.n; ++k) {
                const uint32_t v = w[k] == 4 ? Load32(p) : w[k] == 2 ? Load16(p) : p[0];
                memcpy(r, &v, 4);
                p += w[k];
                r += 4;
            }
            break;
        }
        case kMsgStepCount: {
            if (left < 2)
                return kWholeShort;
            const uint32_t c = Load16(p);
            if (c > st.n) {
                *why = "array count above its maximum";
                *value = c;
                return kWholeBad;
            }
            memcpy(r, &c, 4);
            arrayBytes = c << st.shift;
            p += 2;
            r += 4;
            break;
        }
        case kMsgStepArray:
            if (left < arrayBytes)
                return kWholeShort;
            CopyBytes(r, p, arrayBytes);
            p += arrayBytes;
            r += st.room;
            break;
        case kMsgStepString: {
            if (left < 2)
                return kWholeShort;
            const uint32_t units = Load16(p);
            if (units >= st.n) {
                *why = "string at or above its maximum";
                *value = units;
                return kWholeBad;
            }
            if (left - 2 < 2 * units)
                return kWholeShort;
            CopyBytes(r, p + 2, 2 * units);
            r[2 * units] = 0;
            r[2 * units + 1] = 0;
            p += 2 + 2 * units;
            r += st.room;
            break;
        }
        case kMsgStepGroup: {
            if (left < 1)
                return kWholeShort;
            const uint32_t g = *p++;
            if (g > st.n) {
                *why = "repeat count above its maximum";
                *value = g;
                return kWholeBad;
            }
            memcpy(r, &g, 4);
            r += 4;
            if (g == 0) {
                *next = p;
                return kWholeDone;
            }
            groupFirst = i + 1;
            groupLeft = g;
            break;
        }
        }
        if (++i == plan->stepCount && groupLeft > 1) {
            --groupLeft;
            i = groupFirst;
        }
    }
    *next = p;
    return kWholeDone;
}

}  // namespace

int MsgConnDecode(MsgConn *conn, void *arg) {
    MsgDecodeState &s = conn->dec;
    MsgBitReader *r = &conn->reader;
    uint8_t *rec = conn->record;
    while (r->next != r->end || r->bits != 0) {
        if (!s.layout && r->bits == 0 && r->end - r->next >= 2) {
            // Most messages arrive whole: decoded in one pass by the plan.
            const uint32_t code = Load16(r->next);
            const MsgPlan *plan = MsgChannelRecvPlan(conn->channel, code);
            if (!plan)
                return Fail(conn, "unknown message code", code);
            const uint8_t *next;
            const char *why;
            uint32_t value;
            const int whole = DecodeWhole(plan, r->next + 2, r->end, rec, &next, &why, &value);
            if (whole == kWholeBad) {
                s.layout = &plan->layout;
                return Fail(conn, why, value);
            }
            if (whole == kWholeDone) {
                memcpy(rec, &code, 4);
                r->next = next;
                if (!plan->layout.handler(rec, arg))
                    return Fail(conn, "handler refused the message", code);
                continue;
            }
        }
        if (!s.layout) {
            uint32_t code = 0;
            if (!MsgBitRead(r, 16, 0xFFFF, &code, 4))
                return 1;
            const MsgPlan *plan = MsgChannelRecvPlan(conn->channel, code);
            if (!plan)
                return Fail(conn, "unknown message code", code);
            const MsgLayout *layout = &plan->layout;
            ASSERT(s.progress == 0 && s.byteCount == 0 && s.room == 0 && s.stringStarted == 0);
            memcpy(rec, &code, 4);
            s.layout = layout;
            s.index = 1;
            s.groupLeft = 0;
            s.writePos = 4;
        }
        while (s.index < s.layout->count) {
            const MsgFieldDesc d = s.layout->desc[s.index];
            const uint32_t type = MsgFieldTypeOf(d), shift = MsgFieldShiftOf(d), max = MsgFieldSizeOf(d);
            bool groupEnds = false;
            switch (type) {
            case kMsgFieldU32:
            case kMsgFieldU32b:
            case kMsgFieldU64:
            case kMsgFieldU96: {
                static constexpr uint32_t kWords[4] = {1, 1, 2, 3};
                while (s.progress < kWords[type]) {
                    if (!MsgBitRead(r, 32, 0xFFFFFFFFu, rec + s.writePos, 4))
                        return 1;
                    s.writePos += 4;
                    ++s.progress;
                }
                s.progress = 0;
                break;
            }
            case kMsgFieldInt:
            case kMsgFieldInt2:
                if (!MsgBitRead(r, 8 * max, IntMask(max), rec + s.writePos, 4))
                    return 1;
                s.writePos += 4;
                break;
            case kMsgFieldBlob:
            case kMsgFieldBlob2:
                while (s.progress < max) {
                    if (!MsgBitRead(r, 8, 0xFF, rec + s.writePos + s.progress, 1))
                        return 1;
                    ++s.progress;
                }
                s.writePos += max;
                s.progress = 0;
                break;
            case kMsgFieldCount: {
                ASSERT(s.byteCount == 0);
                uint32_t c = 0;
                if (!MsgBitRead(r, 16, 0xFFFF, &c, 4))
                    return 1;
                if (c > max)
                    return Fail(conn, "array count above its maximum", c);
                memcpy(rec + s.writePos, &c, 4);
                s.writePos += 4;
                s.byteCount = c << shift;
                s.room = max << shift;
                break;
            }
            case kMsgFieldArray:
            case kMsgFieldArray2:
                while (s.progress < s.byteCount) {
                    if (!MsgBitRead(r, 8, 0xFF, rec + s.writePos + s.progress, 1))
                        return 1;
                    ++s.progress;
                }
                s.writePos += s.room;
                s.progress = s.byteCount = s.room = 0;
                break;
            case kMsgFieldString: {
                if (!s.stringStarted) {
                    uint32_t len = 0;
                    if (!MsgBitRead(r, 16, 0xFFFF, &len, 4))
                        return 1;
                    if (len >= max)
                        return Fail(conn, "string at or above its maximum", len);
                    s.byteCount = 2 * len;
                    s.stringStarted = 1;
                }
                while (s.progress < s.byteCount) {
                    if (!MsgBitRead(r, 8, 0xFF, rec + s.writePos + s.progress, 1))
                        return 1;
                    ++s.progress;
                }
                ASSERT(s.byteCount + 2 <= 2 * max);
                rec[s.writePos + s.byteCount] = 0;
                rec[s.writePos + s.byteCount + 1] = 0;
                s.writePos += 2 * max;
                s.progress = s.byteCount = s.stringStarted = 0;
                break;
            }
            case kMsgFieldGroup: {
                uint32_t g = 0;
                if (!MsgBitRead(r, 8, 0xFF, &g, 4))
                    return 1;
                if (g > max)
                    return Fail(conn, "repeat count above its maximum", g);
                memcpy(rec + s.writePos, &g, 4);
                s.writePos += 4;
                if (g == 0) {
                    groupEnds = true;
                } else {
                    s.groupFirst = s.index + 1;
                    s.groupLeft = g;
                }
                break;
            }
            default:
                FATAL("unknown message field type");
            }
            if (groupEnds) {
                s.index = s.layout->count;
                break;
            }
            ++s.index;
            if (s.index == s.layout->count && s.groupLeft > 1) {
                --s.groupLeft;
                s.index = s.groupFirst;
            }
        }
        ASSERT(s.writePos <= conn->recordBytes);
        const MsgLayout *done = s.layout;
        s.layout = nullptr;
        s.groupLeft = 0;
        s.writePos = 4;
        if (!done->handler(rec, arg))
            return Fail(conn, "handler refused the message", done->desc[0]);
    }
    return 1;
}
