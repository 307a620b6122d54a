// The field codec: one walk of a layout's plan encodes send records and
// value lists into the send buffer, another decodes deciphered input into
// the receive record; a message split across deliveries is kept until whole.
#include <cstring>

#include "Base/rtl/ExeBase.h"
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
    uint32_t record = 4, wire = 2, groupWire = 0, count = 0, arrayRoom = 0, groupMax = 0, widthCount = 0;
    MsgStep *open = nullptr;  // the last step while it is a run of slots that may grow
    for (uint32_t n = 1; n < layout.count; ++n) {
        const MsgFieldDesc d = layout.desc[n];
        const uint32_t type = MsgFieldTypeOf(d), shift = MsgFieldShiftOf(d), max = MsgFieldSizeOf(d);
        static constexpr uint32_t kWords[4] = {1, 1, 2, 3};
        uint32_t slots = 0, width = 4;
        MsgStep step{};
        uint32_t stepWire = 0;  // the most the step puts on the wire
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
            stepWire = max;
            break;
        case kMsgFieldCount:
            arrayRoom = max << shift;
            step = {kMsgStepCount, static_cast<uint8_t>(shift), 0, max, 4, 2};
            stepWire = 2;
            break;
        case kMsgFieldArray:
        case kMsgFieldArray2:
            step = {kMsgStepArray, 0, 0, 0, arrayRoom, 0};
            stepWire = arrayRoom;
            break;
        case kMsgFieldString:
            step = {kMsgStepString, 0, 0, max, 2 * max, 0};
            stepWire = 2 + 2 * (max - 1);  // the length, then fewer than max units
            break;
        case kMsgFieldGroup:
            step = {kMsgStepGroup, 0, 0, max, 4, 1};
            stepWire = 1;
            plan->groupEnd = record + 4;
            groupWire = wire + 1;
            groupMax = max;
            break;
        default:
            FATAL("unknown message field type");
        }
        if (slots) {
            if (!open) {
                open = &plan->steps[count++];
                *open = {kMsgStepSlots, 0, static_cast<uint16_t>(widthCount), 0, 0, 0};
            }
            for (uint32_t k = 0; k < slots; ++k)
                widths[widthCount++] = static_cast<uint8_t>(width);
            open->n += slots;
            open->room += 4 * slots;
            open->wire += width * slots;
            record += 4 * slots;
            wire += width * slots;
            continue;
        }
        record += step.room;
        wire += stepWire;
        plan->steps[count++] = step;
        open = nullptr;
    }
    plan->stepCount = count;
    if (plan->groupEnd) {
        plan->sendSize = plan->groupEnd + (record - plan->groupEnd) * groupMax;
        plan->wireMax = groupWire + (wire - groupWire) * groupMax;
    } else {
        plan->sendSize = record;
        plan->wireMax = wire;
    }
    ASSERT(plan->wireMax + 2 <= recordSize);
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

// The fields of a packed send record, in place.
struct RecordFields {
    const uint8_t *r;

    uint32_t Word() {
        const uint32_t v = Load32(r);
        r += 4;
        return v;
    }
    // A blob or an array: bytes of it are sent, the record skips room.
    const uint8_t *Bytes(uint32_t, uint32_t room) {
        const uint8_t *p = r;
        r += room;
        return p;
    }
    // A string in its room, measured up to its first zero unit.
    const uint8_t *Text(uint32_t max, uint32_t *units) {
        const uint8_t *p = r;
        *units = StringUnits(p, max);
        r += 2 * max;
        return p;
    }
    // The record's size was checked against its plan before the walk.
    void Finish() const {}
};

// The fields of a value list: integers in the low 32 bits of a slot, blobs,
// strings and arrays by pointer. Reading past the list is a definition
// error of the message.
struct ValueFields {
    const uintptr_t *values;
    uint32_t end;
    uint32_t pos;
    uint16_t code;

    uintptr_t Slot() {
        if (pos >= end)
            MsgDefError(code);
        return values[pos++];
    }
    uint32_t Word() { return static_cast<uint32_t>(Slot()); }
    const uint8_t *Bytes(uint32_t bytes, uint32_t) {
        const auto *p = reinterpret_cast<const uint8_t *>(Slot());
        ASSERT(p != nullptr || bytes == 0);
        return p;
    }
    // By pointer the text may end at its terminator: read unit by unit.
    const uint8_t *Text(uint32_t max, uint32_t *units) {
        const auto *p = reinterpret_cast<const uint8_t *>(Slot());
        ASSERT(p != nullptr);
        uint32_t n = 0;
        while (n < max && Load16(p + 2 * n))
            ++n;
        *units = n;
        return p;
    }
    // Every slot must have been used.
    void Finish() const {
        if (pos != end)
            MsgDefError(code);
    }
};

// Encodes the code word and the fields by the plan into out, which has room
// for the plan's wireMax plus 4 bytes (a slot step stores a whole word and
// moves on by its wire width). Returns the bytes written. The fields come by
// value: a local source stays in registers across the byte stores.
template <typename Fields>
uint32_t Encode(const MsgPlan *plan, Fields f, uint32_t word, uint8_t *out) {
    const MsgStep *steps = plan->steps;
    uint8_t *o = out;
    Store16(o, word);
    o += 2;
    uint32_t arrayBytes = 0, groupFirst = 0, groupLeft = 0;
    for (uint32_t i = 0; i < plan->stepCount;) {
        const MsgStep &st = steps[i];
        switch (st.kind) {
        case kMsgStepCopy:
            CopyBytes(o, f.Bytes(st.n, st.n), st.n);
            o += st.n;
            break;
        case kMsgStepSlots: {
            const uint8_t *w = plan->widths + st.first;
            for (uint32_t k = 0; k < st.n; ++k) {
                const uint32_t v = f.Word();
                memcpy(o, &v, 4);
                o += w[k];
            }
            break;
        }
        case kMsgStepCount: {
            const uint32_t c = f.Word();
            ASSERTMSG(c <= st.n, "array count above its maximum");
            Store16(o, c);
            arrayBytes = c << st.shift;
            o += 2;
            break;
        }
        case kMsgStepArray:
            CopyBytes(o, f.Bytes(arrayBytes, st.room), arrayBytes);
            o += arrayBytes;
            break;
        case kMsgStepString: {
            uint32_t units;
            const uint8_t *text = f.Text(st.n, &units);
            ASSERTMSG(units < st.n, "string at or above its maximum");
            Store16(o, units);
            CopyBytes(o + 2, text, 2 * units);
            o += 2 + 2 * units;
            break;
        }
        case kMsgStepGroup: {
            const uint32_t g = f.Word();
            ASSERTMSG(g <= st.n, "repeat count above its maximum");
            *o++ = static_cast<uint8_t>(g);
            if (g == 0)  // the message ends here, whatever the source holds after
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
    f.Finish();
    return static_cast<uint32_t>(o - out);
}

// Hands an encoded message to the send buffer: encode writes it straight
// into the buffer when the longest such message fits there, else into a
// stack buffer that is then written across the flush.
template <typename Encoder>
void Emit(MsgConn *conn, const MsgPlan *plan, Encoder encode) {
    if (conn->sendPos + plan->wireMax + 4 <= kMsgSendBufferBytes) {
        conn->sendPos += encode(conn->sendBuffer + conn->sendPos);
        if (conn->sendPos == kMsgSendBufferBytes)
            MsgConnFlush(conn);
    } else {
        uint8_t out[kMsgLayoutMaxRecord + 4];
        MsgConnWrite(conn, encode(out), out);
    }
    if (conn->flushList)
        MsgFlushListTouch(conn);
}

// The code word of the next message; every later one carries the mark.
uint32_t CodeWord(MsgConn *conn, uint32_t code) {
    const uint32_t word = conn->codeMark ? (code | kCodeMarkBit) : code;
    conn->codeMark = 1;
    return word;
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
    const uint32_t word = CodeWord(conn, code);
    Emit(conn, plan, [&](uint8_t *out) { return Encode(plan, RecordFields{rec + 4}, word, out); });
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
    const uint32_t code = static_cast<uint32_t>(values[0]) & 0xFFFF;
    const MsgPlan *plan = MsgChannelSendPlan(conn->channel, code);
    const uint32_t word = CodeWord(conn, code);
    const ValueFields fields{values, count, 1, static_cast<uint16_t>(code)};
    Emit(conn, plan, [&](uint8_t *out) { return Encode(plan, fields, word, out); });
}

namespace {

int Fail(const char *why, uint32_t code, uint32_t value) {
    LogPrintf(2, "MsgConn: receiving stopped: %s (code %u, value %u)", why, code, value);
    return 0;
}

enum : int { kShort = 0, kDone = 1, kBad = -1 };

// Decodes the message at msg (its code word, then the fields by the plan)
// into rec when all of it lies before end. kDone: *at is just after it.
// kShort: the input ends first, and *at is how far it must reach for the
// walk to get further. kBad: a count, length or repeat count over its
// maximum, named by *why and *value. Record bytes written before a short or
// bad end stay (the next attempt writes the same ones).
int Decode(const MsgPlan *plan, const uint8_t *msg, const uint8_t *end, uint8_t *rec, const uint8_t **at,
           const char **why, uint32_t *value) {
    const MsgStep *steps = plan->steps;
    const uint32_t code = Load16(msg);
    memcpy(rec, &code, 4);
    const uint8_t *p = msg + 2;
    uint8_t *r = rec + 4;
    uint32_t arrayBytes = 0, groupFirst = 0, groupLeft = 0;
    auto shortBy = [&](size_t bytes) {
        *at = p + bytes;
        return kShort;
    };
    for (uint32_t i = 0; i < plan->stepCount;) {
        const MsgStep &st = steps[i];
        const size_t left = static_cast<size_t>(end - p);
        switch (st.kind) {
        case kMsgStepCopy:
            if (left < st.n)
                return shortBy(st.n);
            CopyBytes(r, p, st.n);
            p += st.n;
            r += st.n;
            break;
        case kMsgStepSlots: {
            if (left < st.wire)
                return shortBy(st.wire);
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
                return shortBy(2);
            const uint32_t c = Load16(p);
            if (c > st.n) {
                *why = "array count above its maximum";
                *value = c;
                return kBad;
            }
            memcpy(r, &c, 4);
            arrayBytes = c << st.shift;
            p += 2;
            r += 4;
            break;
        }
        case kMsgStepArray:
            if (left < arrayBytes)
                return shortBy(arrayBytes);
            CopyBytes(r, p, arrayBytes);
            p += arrayBytes;
            r += st.room;
            break;
        case kMsgStepString: {
            if (left < 2)
                return shortBy(2);
            const uint32_t units = Load16(p);
            if (units >= st.n) {
                *why = "string at or above its maximum";
                *value = units;
                return kBad;
            }
            if (left - 2 < 2 * units)
                return shortBy(2 + 2 * units);
            CopyBytes(r, p + 2, 2 * units);
            r[2 * units] = 0;
            r[2 * units + 1] = 0;
            p += 2 + 2 * units;
            r += st.room;
            break;
        }
        case kMsgStepGroup: {
            if (left < 1)
                return shortBy(1);
            const uint32_t g = *p++;
            if (g > st.n) {
                *why = "repeat count above its maximum";
                *value = g;
                return kBad;
            }
            memcpy(r, &g, 4);
            r += 4;
            if (g == 0) {
                *at = p;
                return kDone;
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
    *at = p;
    return kDone;
}

// Hands a decoded record to the handler of its code.
int Handle(MsgConn *conn, const MsgPlan *plan, void *arg) {
    if (plan->layout.handler(conn->record, arg))
        return 1;
    return Fail("handler refused the message", plan->layout.desc[0], plan->layout.desc[0]);
}

enum : int { kTailBad = -1, kTailWait = 0, kTailReady = 1 };

// Adds the window's bytes to the message kept from earlier windows, at most
// up to the longest the message can be; the reader does not move. Ready
// when the bytes its walk was short of are there (*end then after the
// added bytes); Wait when the window went into the tail and more must come.
int FillTail(MsgConn *conn, const MsgPlan **plan, const uint8_t **end) {
    MsgBitReader *r = &conn->reader;
    uint8_t *tail = conn->tail;
    if (!conn->tailPlan) {
        tail[1] = *r->next++;  // the code word's second byte
        conn->tailBytes = 2;
        conn->tailNeed = 2;
        const uint32_t code = Load16(tail);
        conn->tailPlan = MsgChannelRecvPlan(conn->channel, code);
        if (!conn->tailPlan) {
            Fail("unknown message code", code, code);
            return kTailBad;
        }
    }
    *plan = conn->tailPlan;
    ASSERT((*plan)->wireMax <= conn->recordBytes);
    const auto left = static_cast<uint32_t>(r->end - r->next);
    const uint32_t room = (*plan)->wireMax - conn->tailBytes;
    const uint32_t take = left < room ? left : room;
    memcpy(tail + conn->tailBytes, r->next, take);
    if (conn->tailBytes + take < conn->tailNeed) {
        conn->tailBytes += take;
        r->next = r->end;
        return kTailWait;
    }
    *end = tail + conn->tailBytes + take;
    return kTailReady;
}

}  // namespace

int MsgConnDecode(MsgConn *conn, void *arg) {
    MsgBitReader *r = &conn->reader;
    while (r->next != r->end) {
        // The next message: in the window, or begun in an earlier one and
        // kept (its first kept bytes came before the reader's position).
        const MsgPlan *plan;
        const uint8_t *msg, *end;
        uint32_t kept = 0;  // bytes of the message the reader has passed
        if (conn->tailBytes) {
            const int tail = FillTail(conn, &plan, &end);
            if (tail != kTailReady)
                return tail == kTailWait;
            msg = conn->tail;
            kept = conn->tailBytes;
        } else {
            msg = r->next;
            end = r->end;
            if (end - msg < 2) {
                conn->tail[0] = *msg;
                conn->tailPlan = nullptr;
                conn->tailBytes = 1;
                r->next = end;
                break;
            }
            const uint32_t code = Load16(msg);
            plan = MsgChannelRecvPlan(conn->channel, code);
            if (!plan)
                return Fail("unknown message code", code, code);
        }
        const uint8_t *at;
        const char *why;
        uint32_t value;
        const int result = Decode(plan, msg, end, conn->record, &at, &why, &value);
        if (result == kBad)
            return Fail(why, plan->layout.desc[0], value);
        if (result == kShort) {
            // Kept until at: no message is longer than the plan's wireMax,
            // so the whole window went into the tail.
            const auto bytes = static_cast<uint32_t>(end - msg);
            const auto need = static_cast<uint32_t>(at - msg);
            ASSERT(bytes < need && need <= plan->wireMax && bytes - kept == static_cast<uint32_t>(r->end - r->next));
            if (!kept)
                memcpy(conn->tail, msg, bytes);
            conn->tailPlan = plan;
            conn->tailBytes = bytes;
            conn->tailNeed = need;
            r->next = r->end;
            break;
        }
        if (kept) {
            r->next += static_cast<uint32_t>(at - msg) - kept;
            conn->tailPlan = nullptr;
            conn->tailBytes = 0;
        } else {
            r->next = at;
        }
        if (!Handle(conn, plan, arg))
            return 0;
    }
    return 1;
}
