// The field codec: encoding send records and value lists into the send
// buffer, and resumable decoding of deciphered input into the receive
// record.
#include <cstring>

#include "Net/Msg/MsgApi.h"
#include "Base/exe/ExeApi.h"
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

namespace {

constexpr uint32_t kCodeMarkBit = 0x8000;

uint32_t IntMask(uint32_t size) { return 0xFFFFFFFFu >> (32 - 8 * size); }

// Where the field bytes of one message come from: a packed send record
// (everything in place) or a value list (strings, blobs and arrays by
// pointer). Both walk the same layout.
struct RecordSource {
    const uint8_t *record;
    uint32_t end;
    uint32_t pos;
    uint16_t code;

    bool UsedUp() const { return pos >= end; }
    const uint8_t *Take(uint32_t bytes) {
        if (uint64_t(pos) + bytes > end)
            MsgDefError(code);
        const uint8_t *p = record + pos;
        pos += bytes;
        return p;
    }
    uint32_t U32() {
        uint32_t v;
        memcpy(&v, Take(4), 4);
        return v;
    }
    const uint8_t *InPlace(uint32_t bytes, uint32_t room) {
        const uint8_t *p = Take(room);
        (void)bytes;
        return p;
    }
};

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
    const uint8_t *InPlace(uint32_t bytes, uint32_t room) {
        (void)room;
        const auto *p = reinterpret_cast<const uint8_t *>(Slot());
        ASSERT(p != nullptr || bytes == 0);
        return p;
    }
};

uint32_t StringLength(const uint8_t *text, uint32_t maxUnits) {
    uint32_t n = 0;
    while (n < maxUnits) {
        char16_t unit;
        memcpy(&unit, text + 2 * n, 2);
        if (unit == 0)
            break;
        ++n;
    }
    return n;
}

void WriteU16(MsgConn *conn, uint32_t value) {
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    MsgConnWrite(conn, 2, b);
}

void WriteU32(MsgConn *conn, uint32_t value) {
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    MsgConnWrite(conn, 4, b);
}

template <typename Source>
void Encode(MsgConn *conn, Source &src, bool record) {
    const uint32_t code = src.U32() & 0xFFFF;
    src.code = static_cast<uint16_t>(code);
    const MsgLayout *layout = MsgChannelSendLayout(conn->channel, code);
    WriteU16(conn, conn->codeMark ? (code | kCodeMarkBit) : code);
    conn->codeMark = 1;

    uint32_t arrayBytes = 0, arrayRoom = 0;
    uint32_t groupFirst = 0, groupLeft = 0, groupMax = 0, groupCount = 0, groupStart = 0;
    bool ended = false;
    for (uint32_t n = 1; n < layout->count && !ended;) {
        if (src.UsedUp())
            MsgDefError(src.code);
        const MsgFieldDesc d = layout->desc[n];
        const uint32_t type = MsgFieldTypeOf(d), shift = MsgFieldShiftOf(d), max = MsgFieldSizeOf(d);
        switch (type) {
        case kMsgFieldU32:
        case kMsgFieldU32b:
            WriteU32(conn, src.U32());
            break;
        case kMsgFieldU64:
            for (int k = 0; k < 2; ++k)
                WriteU32(conn, src.U32());
            break;
        case kMsgFieldU96:
            for (int k = 0; k < 3; ++k)
                WriteU32(conn, src.U32());
            break;
        case kMsgFieldInt:
        case kMsgFieldInt2: {
            const uint32_t v = src.U32();
            const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            MsgConnWrite(conn, max, b);
            break;
        }
        case kMsgFieldBlob:
        case kMsgFieldBlob2:
            MsgConnWrite(conn, max, src.InPlace(max, max));
            break;
        case kMsgFieldCount: {
            const uint32_t c = src.U32();
            ASSERTMSG(c <= max, "array count above its maximum");
            WriteU16(conn, c);
            arrayBytes = c << shift;
            arrayRoom = max << shift;
            break;
        }
        case kMsgFieldArray:
        case kMsgFieldArray2:
            MsgConnWrite(conn, arrayBytes, src.InPlace(arrayBytes, arrayRoom));
            break;
        case kMsgFieldString: {
            const uint8_t *text = src.InPlace(0, 2 * max);
            ASSERT(text != nullptr);
            const uint32_t units = StringLength(text, max);
            ASSERTMSG(units < max, "string at or above its maximum");
            WriteU16(conn, units);
            MsgConnWrite(conn, 2 * units, text);
            break;
        }
        case kMsgFieldGroup: {
            const uint32_t g = src.U32();
            ASSERTMSG(g <= max, "repeat count above its maximum");
            const uint8_t b = static_cast<uint8_t>(g);
            MsgConnWrite(conn, 1, &b);
            if (g == 0) {
                ended = true;
                continue;
            }
            groupFirst = n + 1;
            groupLeft = g;
            groupMax = max;
            groupCount = g;
            groupStart = src.pos;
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
    if (ended) {
        src.pos = src.end;
    } else if (record && groupCount) {
        // The record has room for the maximum number of entries.
        const uint64_t scaled = groupStart + uint64_t(src.pos - groupStart) * groupMax / groupCount;
        src.pos = scaled > src.end ? src.end + 1 : static_cast<uint32_t>(scaled);
    }
    if (src.pos != src.end)
        MsgDefError(src.code);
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
    RecordSource src{static_cast<const uint8_t *>(record), size, 0, 0};
    Encode(conn, src, true);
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
    Encode(conn, src, false);
}

namespace {

int Fail(MsgConn *conn, const char *why, uint32_t value) {
    const uint32_t code = conn->dec.layout ? conn->dec.layout->desc[0] : value;
    LogPrintf(2, "MsgConn: receiving stopped: %s (code %u, value %u)", why, code, value);
    return 0;
}

}  // namespace

int MsgConnDecode(MsgConn *conn, void *arg) {
    MsgDecodeState &s = conn->dec;
    MsgBitReader *r = &conn->reader;
    uint8_t *rec = conn->record;
    while (r->next != r->end || r->bits != 0) {
        if (!s.layout) {
            uint32_t code = 0;
            if (!MsgBitRead(r, 16, 0xFFFF, &code, 4))
                return 1;
            const MsgLayout *layout = MsgChannelRecvLayout(conn->channel, code);
            if (!layout)
                return Fail(conn, "unknown message code", code);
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
