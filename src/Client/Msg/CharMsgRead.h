// The generic receive stub of the message units: it walks a layout over the
// decoded record and hands each field to the code's handler in order. A
// unit's Probe type decides, in test builds, whether a probe takes the
// fields in place of the handler (static bool Take(handler, fields...)).
#pragma once

#include <cstring>
#include <type_traits>

#include "Client/Msg/CharMsg.h"

// A blob field: its N bytes as they came.
template <uint32_t N>
struct CharMsgBytes {
    uint8_t bytes[N];
};

// A group's repetitions in record form: count rows of rowWords words each
// (every field of a row a word, a string at its full room).
struct CharMsgGroupRows {
    uint32_t count;
    uint32_t rowWords;
    const uint32_t *rows;
};

#if VD_TEST_BUILD
// A unit's test probe: the handler a stub would call and its fields
// flattened.
using CharMsgProbeFn = void (*)(const void *handler, const uint32_t *words, uint32_t count);

// The fields flattened for a probe: a scalar its word; a string its
// characters and a 0; a map point x, y, plane and its trapezoid; an
// array's pointer as many elements as the count word just before it; a
// blob each byte as a word; a group its count and its rows' words.
struct CharMsgProbeWords {
    uint32_t words[2048];
    uint32_t count = 0;
    uint32_t lastWord = 0;
    void Put(uint32_t w) {
        if (count < sizeof words / sizeof words[0])
            words[count++] = w;
    }
    void Put(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        Put(w);
    }
    void PutWords(const uint32_t *w, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            Put(w[i]);
    }
};

template <typename T>
struct CharMsgIsBytes : std::false_type {};
template <uint32_t N>
struct CharMsgIsBytes<const CharMsgBytes<N> *> : std::true_type {};

// Extra::Put(p, field) flattens the shapes a unit's own stubs pass.
template <typename Extra>
void CharMsgFlatten(CharMsgProbeWords &) {}
template <typename Extra, typename First, typename... Rest>
void CharMsgFlatten(CharMsgProbeWords &p, First first, Rest... rest) {
    if constexpr (std::is_same_v<First, uint32_t>) {
        p.Put(first);
        p.lastWord = first;
    } else if constexpr (std::is_same_v<First, float>) {
        p.Put(first);
    } else if constexpr (std::is_same_v<First, const char16_t *>) {
        for (const char16_t *c = first; c && *c; ++c)
            p.Put(uint32_t(*c));
        p.Put(0u);
    } else if constexpr (std::is_same_v<First, const AgentPosition *>) {
        p.Put(first->x);
        p.Put(first->y);
        p.Put(first->plane);
        p.Put(first->trapezoid);
    } else if constexpr (std::is_same_v<First, const uint32_t *>) {
        p.PutWords(first, p.lastWord);
    } else if constexpr (std::is_same_v<First, const uint8_t *>) {
        for (uint32_t i = 0; i < p.lastWord; ++i)
            p.Put(uint32_t(first[i]));
    } else if constexpr (CharMsgIsBytes<First>::value) {
        for (uint8_t b : first->bytes)
            p.Put(uint32_t(b));
    } else if constexpr (std::is_same_v<First, const CharMsgGroupRows *>) {
        p.Put(first->count);
        p.PutWords(first->rows, first->count * first->rowWords);
    } else {
        Extra::Put(p, first);
    }
    CharMsgFlatten<Extra>(p, rest...);
}

// With a probe set, hands it the handler and the fields, and says so (the
// handler then does not run).
template <typename Extra, typename Handler, typename... Fields>
bool CharMsgProbeCall(CharMsgProbeFn probe, Handler handler, Fields... fields) {
    if (!probe)
        return false;
    CharMsgProbeWords p;
    CharMsgFlatten<Extra>(p, fields...);
    probe(reinterpret_cast<const void *>(handler), p.words, p.count);
    return true;
}
#endif

// Reads field I onwards and calls Handler with the fields read so far and
// the rest: a scalar as its word, a string as a pointer into the record, an
// array as (count, pointer to its first element), a blob as a pointer to
// its bytes, a 2x32 with the int16 after it as a map point, a group (which
// ends the layout) as its rows. The handler's parameter list has to match
// the layout, which the compiler checks.
template <typename Probe, const MsgFieldDesc *Layout, uint32_t Count, uint32_t I, auto Handler, typename... Args>
void CharMsgReadOn(CharMsgRecord &r, Args... args) {
    if constexpr (I == Count) {
        if (!Probe::Take(Handler, args...))
            Handler(args...);
    } else {
        constexpr MsgFieldDesc d = Layout[I];
        if constexpr (MsgFieldTypeOf(d) == kMsgFieldU64) {
            static_assert(I + 1 < Count && Layout[I + 1] == kCharMsgInt16, "a 2x32 field is a map point's x and y");
            const AgentPosition point = r.Point();
            CharMsgReadOn<Probe, Layout, Count, I + 2, Handler>(r, args..., &point);
        } else if constexpr (MsgFieldTypeOf(d) == kMsgFieldString) {
            CharMsgReadOn<Probe, Layout, Count, I + 1, Handler>(r, args..., r.Wstr(MsgFieldSizeOf(d)));
        } else if constexpr (MsgFieldTypeOf(d) == kMsgFieldCount) {
            uint32_t count;
            if constexpr (MsgFieldShiftOf(d) == 2) {
                const uint32_t *elements = r.Array4(MsgFieldSizeOf(d), &count);
                CharMsgReadOn<Probe, Layout, Count, I + 2, Handler>(r, args..., count, elements);
            } else {
                static_assert(MsgFieldShiftOf(d) == 0, "arrays of words or of bytes");
                const auto *bytes = static_cast<const uint8_t *>(r.Array(MsgFieldSizeOf(d), 1, &count));
                CharMsgReadOn<Probe, Layout, Count, I + 2, Handler>(r, args..., count, bytes);
            }
        } else if constexpr (MsgFieldTypeOf(d) == kMsgFieldBlob) {
            const auto *blob = static_cast<const CharMsgBytes<MsgFieldSizeOf(d)> *>(r.Bytes(MsgFieldSizeOf(d)));
            CharMsgReadOn<Probe, Layout, Count, I + 1, Handler>(r, args..., blob);
        } else if constexpr (MsgFieldTypeOf(d) == kMsgFieldGroup) {
            constexpr uint32_t kRowBytes =
                (CharMsgRecordBytes(Layout, Count) - CharMsgFixedBytes(Layout, Count)) / MsgFieldSizeOf(d);
            static_assert(kRowBytes % 4 == 0, "a row is whole words");
            CharMsgGroupRows group;
            group.count = r.U32();
            ASSERT(group.count <= MsgFieldSizeOf(d));
            group.rowWords = kRowBytes / 4;
            group.rows = static_cast<const uint32_t *>(r.Bytes(group.count * kRowBytes));
            CharMsgReadOn<Probe, Layout, Count, Count, Handler>(r, args...,
                                                                static_cast<const CharMsgGroupRows *>(&group));
        } else {
            static_assert(MsgFieldTypeOf(d) == kMsgFieldU32 || MsgFieldTypeOf(d) == kMsgFieldInt,
                          "the generic stub reads scalars, strings, arrays, blobs, map points and groups");
            CharMsgReadOn<Probe, Layout, Count, I + 1, Handler>(r, args..., r.U32());
        }
    }
}

template <typename Probe, const MsgFieldDesc *Layout, uint32_t Count, auto Handler>
int CharMsgReadStub(const void *record, void *) {
    CharMsgRecord r(record, CharMsgRecordBytes(Layout, Count));
    r.U32();  // the code
    CharMsgReadOn<Probe, Layout, Count, 1, Handler>(r);
    return 1;
}
