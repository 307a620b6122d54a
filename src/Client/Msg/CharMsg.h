// The message-unit convention every client-state module follows: the one
// place where the wire layout of a game message meets module code.
//
// A unit holds the layouts of its codes (static tables of descriptor words,
// word 0 the code), one receive stub per server code that reads the decoded
// record and calls the module's handler, one send operation per client code
// that builds the record on the stack at full size and hands the game
// connection its exact size, and a channel registration that adds its
// tables to the game protocol (protocol 0, version 0).
//
// The record of a message is 32-bit words: the code, then every field in
// layout order. Scalars take a word (int8 and int16 zero-extended), 2x32 and
// 3x32 two and three; a string lies inline with room for its maximum, an
// array is a count word and room for its maximum, so every field behind
// either stays in place; only a group is packed (a count word, then count
// repetitions of the fields after it, which end the layout).
//
// Thread rules: stubs run on the thread that feeds the game connection,
// with the game's context current, and never keep the record past their
// return; send operations use only their own stack.
#pragma once

#include <cstdint>
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Agent/AgApi.h"
#include "Net/Msg/MsgApi.h"

inline constexpr uint32_t kCharMsgProtocol = 0;

// The head of a message record: the code word; the fields follow in layout
// order. Records are read and written through CharMsgRecord and
// CharMsgBuilder, never through this type's members.
struct MsgRecord {
    uint32_t code;
};
static_assert(sizeof(MsgRecord) == 4);
inline uint32_t CharMsgCode(const void *record) {
    uint32_t code;
    std::memcpy(&code, record, sizeof code);
    return code;
}

// ---------------------------------------------------------------------------
// Descriptor vocabulary, in the message layer's words (kind in bits 0-3,
// element-size shift in bits 4-7, size, maximum or count in bits 8-31).
// ---------------------------------------------------------------------------
inline constexpr MsgFieldDesc kCharMsgU32 = 0x10;
inline constexpr MsgFieldDesc kCharMsgInt8 = 0x104;
inline constexpr MsgFieldDesc kCharMsgInt16 = 0x204;
inline constexpr MsgFieldDesc kCharMsgInt32 = 0x404;
inline constexpr MsgFieldDesc kCharMsg2x32 = 0x12;
inline constexpr MsgFieldDesc kCharMsg3x32 = 0x3;
inline constexpr MsgFieldDesc kCharMsgData = 0x6;
// A string of at most n - 1 16-bit characters.
constexpr MsgFieldDesc CharMsgWstr(uint32_t n) {
    return n * 256 + 0x17;
}
// An array of at most n 32-bit elements (then kCharMsgData).
constexpr MsgFieldDesc CharMsgCount4(uint32_t n) {
    return n * 256 + 0x2b;
}
// An array of at most n bytes (then kCharMsgData).
constexpr MsgFieldDesc CharMsgCount1(uint32_t n) {
    return n * 256 + 0xb;
}
// n raw bytes, in the record at their own size.
constexpr MsgFieldDesc CharMsgBlob(uint32_t n) {
    return n * 256 + 0x5;
}
// At most n repetitions of every field after it (server messages only).
constexpr MsgFieldDesc CharMsgGroup(uint32_t n) {
    return n * 256 + 0xc;
}

// The room a field takes in the record (a group: its count word; the data
// word of an array: its room, the count word counted 4).
constexpr uint32_t CharMsgFieldRoom(const MsgFieldDesc *desc, uint32_t index) {
    const MsgFieldDesc d = desc[index];
    switch (MsgFieldTypeOf(d)) {
    case kMsgFieldU64:
        return 8;
    case kMsgFieldU96:
        return 12;
    case kMsgFieldString:
        return MsgFieldSizeOf(d) * 2;
    case kMsgFieldBlob:
        return MsgFieldSizeOf(d);
    case kMsgFieldArray:
    case kMsgFieldArray2:
        return MsgFieldSizeOf(desc[index - 1]) << MsgFieldShiftOf(desc[index - 1]);
    case kMsgFieldCount:
        return 4;
    default:
        return 4;
    }
}
// The record's bytes up to a group's count word included (the whole record
// of a layout without a group), code word included.
constexpr uint32_t CharMsgFixedBytes(const MsgFieldDesc *desc, uint32_t count) {
    uint32_t bytes = 4;
    for (uint32_t i = 1; i < count; ++i) {
        bytes += CharMsgFieldRoom(desc, i);
        if (MsgFieldTypeOf(desc[i]) == kMsgFieldGroup)
            break;
    }
    return bytes;
}
template <uint32_t N>
constexpr uint32_t CharMsgFixedBytes(const MsgFieldDesc (&desc)[N]) {
    return CharMsgFixedBytes(desc, N);
}
// The largest record of a layout: a group at its maximum repetitions.
constexpr uint32_t CharMsgRecordBytes(const MsgFieldDesc *desc, uint32_t count) {
    uint32_t bytes = 4;
    for (uint32_t i = 1; i < count; ++i) {
        bytes += CharMsgFieldRoom(desc, i);
        if (MsgFieldTypeOf(desc[i]) == kMsgFieldGroup) {
            uint32_t repetition = 0;
            for (uint32_t j = i + 1; j < count; ++j)
                repetition += CharMsgFieldRoom(desc, j);
            return bytes + MsgFieldSizeOf(desc[i]) * repetition;
        }
    }
    return bytes;
}

// The largest record of a table's layouts.
template <uint32_t N>
constexpr uint32_t CharMsgLargestRecord(const MsgLayout (&table)[N]) {
    uint32_t largest = 0;
    for (const MsgLayout &l : table) {
        const uint32_t bytes = CharMsgRecordBytes(l.desc, l.count);
        largest = bytes > largest ? bytes : largest;
    }
    return largest;
}

// ---------------------------------------------------------------------------
// The record view a stub reads with: fields in layout order. The layer has
// checked every bound of the layout before the stub runs, so the view only
// guards the stub's own reading against its layout.
// ---------------------------------------------------------------------------
class CharMsgRecord {
public:
    CharMsgRecord(const void *record, uint32_t bytes)
        : m_at(static_cast<const uint8_t *>(record)), m_end(m_at + bytes) {}

    uint32_t U32() { return Word(); }
    float Float() {
        const uint32_t bits = Word();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // A 2x32 point and the int16 plane after it: {x, y, plane, 0}.
    AgentPosition Point() {
        AgentPosition p;
        p.x = Float();
        p.y = Float();
        p.plane = Word() & 0xFFFFu;
        p.trapezoid = 0;
        return p;
    }
    void Words(uint32_t n, uint32_t *out) {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = Word();
    }
    // A string of room n characters: a pointer into the record.
    const char16_t *Wstr(uint32_t n) { return reinterpret_cast<const char16_t *>(Take(n * 2)); }
    // An array of room n elements of elementBytes: its count, and a pointer
    // to its first element.
    const void *Array(uint32_t n, uint32_t elementBytes, uint32_t *count) {
        *count = Word();
        ASSERT(*count <= n);
        return Take(n * elementBytes);
    }
    const uint32_t *Array4(uint32_t n, uint32_t *count) { return static_cast<const uint32_t *>(Array(n, 4, count)); }
    // The same as a plain bound: null when the count is above n (the view is
    // then spent).
    const uint32_t *Array4Bounded(uint32_t n, uint32_t *count) {
        *count = Word();
        if (*count > n)
            return nullptr;
        return reinterpret_cast<const uint32_t *>(Take(n * 4));
    }
    // n raw bytes: a pointer into the record.
    const void *Bytes(uint32_t n) { return Take(n); }
    uint32_t Left() const { return uint32_t(m_end - m_at); }

private:
    uint32_t Word() {
        uint32_t w;
        std::memcpy(&w, Take(4), 4);
        return w;
    }
    const uint8_t *Take(uint32_t bytes) {
        ASSERTMSG(bytes <= Left(), "stub reads past its layout");
        const uint8_t *at = m_at;
        m_at += bytes;
        return at;
    }
    const uint8_t *m_at;
    const uint8_t *m_end;
};

// A group's repetitions as an array of handler records: read fills one
// record from the view per repetition; the array is the message's one
// temporary allocation and is freed after the handler returns.
template <typename Rec, typename Read, typename Handle>
void CharMsgExpandGroup(CharMsgRecord &view, Read read, Handle handle) {
    const uint32_t count = view.U32();
    ASSERT(count <= kMsgGroupMax);
    CArray<Rec> records(4);
    ArrayResize(&records, count, count);
    for (uint32_t i = 0; i < count; ++i)
        read(view, &records[i]);
    handle(count, records.data);
    ArrayDestroy(&records);
}

// ---------------------------------------------------------------------------
// The record a send operation builds, at its layout's full size on the
// stack. Fields go in layout order; Send checks that the record is full.
// ---------------------------------------------------------------------------
enum class CharMsgOver : uint32_t {
    kFatal,  // a count above the maximum is the caller's fault
    kCut,    // a count above the maximum is limited to it
};

template <uint32_t Bytes>
class CharMsgBuilder {
public:
    explicit CharMsgBuilder(uint32_t code) { Put(code); }

    CharMsgBuilder &U32(uint32_t v) {
        Put(v);
        return *this;
    }
    CharMsgBuilder &Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return U32(bits);
    }
    // A point's x and y (2x32), then its plane as the next field when the
    // layout has one.
    CharMsgBuilder &Point(const AgentPosition &p, bool withPlane) {
        Float(p.x).Float(p.y);
        if (withPlane)
            Put(p.plane);
        return *this;
    }
    // Copied with the bounded copy: at most n - 1 characters, terminated.
    CharMsgBuilder &Wstr(const char16_t *text, uint32_t n) {
        StrCopyW(reinterpret_cast<char16_t *>(Room(n * 2)), text ? text : u"", n);
        return *this;
    }
    // n raw bytes (zero when bytes is null).
    CharMsgBuilder &Blob(const void *bytes, uint32_t n) {
        uint8_t *room = Room(n);
        if (bytes)
            std::memcpy(room, bytes, n);
        return *this;
    }
    // Writes the count and copies count elements into room for n; the rest
    // of the room is zero. Returns the count written.
    uint32_t Array(const void *elements, uint32_t count, uint32_t n, uint32_t elementBytes, CharMsgOver over) {
        if (count > n) {
            ASSERTMSG(over == CharMsgOver::kCut, "array count above its maximum");
            count = n;
        }
        Put(count);
        uint8_t *room = Room(n * elementBytes);
        if (count)
            std::memcpy(room, elements, size_t(count) * elementBytes);
        return count;
    }

    uint32_t Size() const { return m_size; }
    const MsgRecord *Data() const { return reinterpret_cast<const MsgRecord *>(m_words); }

private:
    void Put(uint32_t v) { std::memcpy(Room(4), &v, 4); }
    uint8_t *Room(uint32_t bytes) {
        ASSERTMSG(bytes <= Bytes - m_size, "send record past its layout");
        uint8_t *at = reinterpret_cast<uint8_t *>(m_words) + m_size;
        std::memset(at, 0, bytes);
        m_size += bytes;
        return at;
    }
    uint32_t m_words[(Bytes + 3) / 4];
    uint32_t m_size = 0;
};

// Hands a full record to the game connection; nothing happens while there
// is none (the module APIs send only while a game is in progress).
void CharMsgSendRecord(uint32_t size, const MsgRecord *record);

// A value list for MsgConnSendFields, to the same connection.
void CharMsgSendValues(const uintptr_t *values, uint32_t count);

template <uint32_t Bytes>
void CharMsgSend(const CharMsgBuilder<Bytes> &record) {
    ASSERTMSG(record.Size() == Bytes, "send record not full");
    CharMsgSendRecord(record.Size(), record.Data());
}

#if VD_TEST_BUILD
// Sends go to conn in place of the game connection; null restores it.
void CharMsgSetConnForTest(MsgConn *conn);
// Sends go to probe (the full record) in place of any connection; null
// restores them.
void CharMsgSetSendProbeForTest(void (*probe)(uint32_t size, const MsgRecord *record));
#endif
