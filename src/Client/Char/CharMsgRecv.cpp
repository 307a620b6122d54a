// The character unit's receive side: one stub a server code, most of them
// the generic stub that walks the layout and hands each field to the
// handler in order; the rest reshape fields first (parallel arrays, packed
// pairs, blocks, the appearance block, shared handlers, the group rows).
#include <cstring>
#include <iterator>
#include <type_traits>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharMsgLayouts.h"
#include "Client/Char/CharMsgTables.h"
#include "Client/Msg/CharMsgRead.h"

namespace {

#if VD_TEST_BUILD
// Null until ChCliMsgSetProbeForTest stores a probe. The pointer and its setter exist only when
// VD_TEST_BUILD is nonzero; other builds take the constant-false CharMsgProbed below.
ChCliMsgProbe g_charMsgProbe = nullptr;

// A block of words whose size the stub knows.
struct CharMsgWords {
    // Borrowed, not owned. Several stubs point this at an array on their own stack, so it must not
    // be kept after the call it was passed to.
    const uint32_t *words;
    // Counted in words, not bytes: Stub4b gives its handler count * 4 but puts the plain count
    // here.
    uint32_t count;
};

// The character stubs' own shapes for the probe.
struct CharMsgProbeExtra {
    static void Put(CharMsgProbeWords &p, CharMsgWords w) { p.PutWords(w.words, w.count); }
    // A pair pointer carries no length, so the number of pairs comes from p.lastWord. That ties
    // the overload to the order of the fields: Stub92 passes count directly before pairs. Each
    // pair goes out as two words, low then high.
    static void Put(CharMsgProbeWords &p, const ChCliMsgPair *pairs) {
        for (uint32_t i = 0; i < p.lastWord; ++i)
            p.Put(uint32_t(pairs[i].low)), p.Put(uint32_t(pairs[i].high));
    }
    // Rows work like pairs: the length comes from p.lastWord, which is why Stub78 passes count
    // directly before rows. The 30 has to agree with the size of ChCliMsgGroupRow's word array.
    static void Put(CharMsgProbeWords &p, const ChCliMsgGroupRow *rows) {
        for (uint32_t i = 0; i < p.lastWord; ++i)
            p.PutWords(rows[i].words, 30);
    }
};

// With a probe set, the stub hands it the handler and the fields it would
// have passed, and the handler does not run.
template <typename Handler, typename... Fields>
bool CharMsgProbed(Handler handler, Fields... fields) {
    // The result decides who gets the message. Callers run the handler only on false, so a true
    // from here means the probe took the fields instead.
    return CharMsgProbeCall<CharMsgProbeExtra>(g_charMsgProbe, handler, fields...);
}
#else
// The same shape as in the test build, so that the stubs compile from one source in both builds.
struct CharMsgWords {
    const uint32_t *words;
    uint32_t count;
};
template <typename Handler, typename... Fields>
constexpr bool CharMsgProbed(Handler, Fields...) {
    // A constant false makes the stubs' "if (!CharMsgProbed(...))" always true, so the handler
    // runs for each message that gets that far.
    return false;
}
#endif

template <const MsgFieldDesc *Layout, uint32_t Count>
CharMsgRecord CharMsgViewOf(const void *record) {
    // The view is bounded by the byte size worked out from the layout, not by anything in the
    // record, so a stub has to be given the layout that belongs to its code.
    CharMsgRecord r(record, CharMsgRecordBytes(Layout, Count));
    // Steps over the leading code word, so the first read in a stub is the first field after the
    // code. Reads then advance through the record, which makes their order in each stub part of
    // the format.
    r.U32();  // the code
    return r;
}
// Expects a parameter named record in the calling function. The layout has to be named as an
// array, since std::size supplies the count that the template's pointer parameter loses.
#define CHAR_MSG_VIEW(layout) CharMsgViewOf<layout, uint32_t(std::size(layout))>(record)

// Wraps CharMsgProbed in a type, because a function template cannot itself be passed as the type
// argument that CharMsgReadStub takes.
struct CharMsgProbe {
    template <typename Handler, typename... Fields>
    static bool Take(Handler handler, Fields... fields) {
        return CharMsgProbed(handler, fields...);
    }
};
// Each layout and handler pair gives a separate function with the plain stub signature, so its
// address can sit in a table row without any per-message state.
template <const MsgFieldDesc *Layout, uint32_t Count, auto Handler>
int CharMsgStub(const void *record, void *arg) {
    return CharMsgReadStub<CharMsgProbe, Layout, Count, Handler>(record, arg);
}

// 0x3b: up to 48 words, three arrays of equal length one after another.
int Stub3b(const void *record, void *) {
    CharMsgRecord r = CHAR_MSG_VIEW(kCharRecv3b);
    const uint32_t agentId = r.U32();
    uint32_t count;
    const uint32_t *words = r.Array4(48, &count);
    // One length serves all three arrays, which start at 0, third and 2 * third. With 12 words
    // third is 4 and the arrays start at 0, 4 and 8; the full 48 gives 16 each. The division
    // rounds down, so 47 words give 15 each and the last two are not passed on.
    const uint32_t third = count / 3;
    if (!CharMsgProbed(ChCliOnMsg3b, agentId, third, CharMsgWords{words, third}, CharMsgWords{words + third, third},
                       CharMsgWords{words + 2 * third, third}))
        ChCliOnMsg3b(agentId, third, words, words + third, words + 2 * third);
    return 1;
}

// 0x4b: the bit set's size in bytes.
int Stub4b(const void *record, void *) {
    CharMsgRecord r = CHAR_MSG_VIEW(kCharRecv4b);
    uint32_t count;
    const uint32_t *words = r.Array4(64, &count);
    // The handler takes bytes while the array is counted in words: 3 words are passed as 12, and
    // the full 64 as 256.
    if (!CharMsgProbed(ChCliOnMsg4b, count * 4, CharMsgWords{words, count}))
        ChCliOnMsg4b(count * 4, words);
    return 1;
}

// 0x56: fields 2-8 as one block {five int32, first int8, 0, second int8}.
int Stub56(const void *record, void *) {
    CharMsgRecord r = CHAR_MSG_VIEW(kCharRecv56);
    const uint32_t index = r.U32();
    // Zeroed first because word 6 has no field in the record and must reach the handler as 0.
    uint32_t block[8] = {};
    // Fills words 0 to 5, the five int32 and the first int8. The next read goes to word 7,
    // skipping 6, so fields a b c d e f g arrive as {a, b, c, d, e, f, 0, g}.
    r.Words(6, block);
    block[7] = r.U32();
    const char16_t *name = r.Wstr(8);
    if (!CharMsgProbed(ChCliOnMsg56, index, CharMsgWords{block, 8}, name))
        ChCliOnMsg56(index, block, name);
    return 1;
}

// 0x57: the words go to a local copy. The layer has bounded the count by
// the layout already; the check stays as a plain bound all the same.
int Stub57(const void *record, void *) {
    CharMsgRecord r = CHAR_MSG_VIEW(kCharRecv57);
    const uint32_t index = r.U32();
    uint32_t count;
    // A null result marks a count above 8. The count is still set in that case, and the log line
    // below prints it.
    const uint32_t *elements = r.Array4Bounded(8, &count);
    if (!elements) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg57: %u words past the 8 of the layout, dropped", count);
        // Returns the same 1 as the normal path, so the return value does not tell the caller that
        // the message was dropped.
        return 1;
    }
    uint32_t words[8] = {};
    // Has to follow the null check: count is at most 8 here, so the copy stays within the 32 bytes
    // of words. A count of 3 copies 12 bytes and leaves words 3 to 7 zero.
    std::memcpy(words, elements, count * sizeof words[0]);
    if (!CharMsgProbed(ChCliOnMsg57, index, count, CharMsgWords{words, count}))
        ChCliOnMsg57(index, count, words);
    return 1;
}

// 0x59: the appearance block, zero but for words 3-6; the sixth field is
// read past and not passed.
int Stub59(const void *record, void *) {
    CharMsgRecord r = CHAR_MSG_VIEW(kCharRecv59);
    const uint32_t playerNumber = r.U32();
    const uint32_t agentId = r.U32();
    const uint32_t appearance = r.U32();
    const uint32_t fourth = r.U32();
    const uint32_t fifth = r.U32();
    // The result is unused but the read is needed: without it the name would be read from the
    // sixth field's position.
    r.U32();
    // The order differs from the record's: the fifth field goes to word 4 and the fourth to word
    // 6, with a value decoded from the third field between them. With fields A, 7 and 9 the block
    // is {0, 0, 0, A, 9, decoded A, 7, 0}.
    const uint32_t block[8] = {0, 0, 0, appearance, fifth, CharAppearanceDecodeField(3, appearance), fourth, 0};
    const char16_t *name = r.Wstr(32);
    if (!CharMsgProbed(ChCliOnMsg59, playerNumber, agentId, CharMsgWords{block, 8}, name))
        ChCliOnMsg59(playerNumber, agentId, block, name);
    return 1;
}

// 0x73 and 0x74: one handler; the short form has no ninth value, no look
// and no name.
int StubHero(const void *record, void *) {
    // The code is read straight from the record before a view exists, because it decides which
    // layout bounds the view.
    const bool look = CharMsgCode(record) == 0x74;
    CharMsgRecord r = look ? CHAR_MSG_VIEW(kCharRecv74) : CHAR_MSG_VIEW(kCharRecv73);
    uint32_t values[8];
    // Both forms begin with the same eight words, so this read needs no branch.
    r.Words(8, values);
    // These defaults are what the handler gets for 0x73: a ninth value of 0, two arrays of zeros
    // rather than null pointers, and a null name. The handler has to accept that null.
    uint32_t ninth = 0;
    uint32_t first[5] = {};
    uint32_t second[5] = {};
    const char16_t *name = nullptr;
    if (look) {
        ninth = r.U32();
        r.Words(5, first);
        r.Words(5, second);
        name = r.Wstr(32);
    }
    if (!CharMsgProbed(ChCliOnMsg73, CharMsgWords{values, 8}, ninth, CharMsgWords{first, 5}, CharMsgWords{second, 5},
                       name))
        ChCliOnMsg73(values, ninth, first, second, name);
    return 1;
}
// The sum is 4 bytes for the ninth value, 2 * 5 * 4 = 40 for the two arrays and 32 * 2 = 64 for
// the name. Only total sizes are compared, so swapping fields in one layout would not trip it.
static_assert(CharMsgFixedBytes(kCharRecv73) + 4 + 40 + 64 == CharMsgFixedBytes(kCharRecv74),
              "0x74 is 0x73 with a ninth value, two 5-word looks and a name");

// 0x78: each repetition {int16, int8, int32, int32, int8} widened to a row
// of thirty words.
int Stub78(const void *record, void *) {
    CharMsgRecord r = CHAR_MSG_VIEW(kCharRecv78);
    const uint32_t lead = r.U32();
    // The first lambda turns one repetition into one row, and the second receives the count and
    // the rows, which is why the handler call sits inside it. The second captures lead by
    // reference, so it has to run before the stub returns.
    CharMsgExpandGroup<ChCliMsgGroupRow>(
        r,
        [](CharMsgRecord &v, ChCliMsgGroupRow *row) {
            *row = {};
            // Each field is read in its own statement because the reads must follow the record's
            // order. A repetition {7, 3, 100, 200, 1} gives words[0] = 7, [2] = 20, [3] = 3, [5] =
            // 100, [6] = 200 and [8] = 2; the others stay 0 from the reset above.
            row->words[0] = v.U32();
            row->words[2] = 20;
            row->words[3] = v.U32();
            row->words[5] = v.U32();
            row->words[6] = v.U32();
            // The last field is reduced to a choice: any nonzero value, not just 1, becomes 2, and
            // 0 stays 0.
            row->words[8] = v.U32() ? 2 : 0;
        },
        [&](uint32_t count, const ChCliMsgGroupRow *rows) {
            if (!CharMsgProbed(ChCliOnMsg78, lead, count, rows))
                ChCliOnMsg78(lead, count, rows);
        });
    return 1;
}

// 0x89: the 3x32 and 2x32 fields as one five-word block.
int Stub89(const void *record, void *) {
    CharMsgRecord r = CHAR_MSG_VIEW(kCharRecv89);
    const uint32_t value = r.U32();
    uint32_t block[5];
    // One read covers both fields because they are adjacent. It fills all five words, so block
    // needs no initial value.
    r.Words(5, block);
    if (!CharMsgProbed(ChCliOnMsg89, value, CharMsgWords{block, 5}))
        ChCliOnMsg89(value, block);
    return 1;
}

// Splits a word into two signed halves, the low one first. CharMsgSend49 packs its pairs in the
// same order on the way out.
ChCliMsgPair CharMsgUnpack(uint32_t word) {
    // The cast through int16_t extends the sign of the low half, and the arithmetic right shift
    // does so for the high half. 0xFFFE0005 gives {5, -2} and 0x0001FFFF gives {-1, 1}.
    return {int32_t(int16_t(word & 0xFFFFu)), int32_t(word) >> 16};
}

// 0x92: each element unpacked into its pair. The count is bounded by the
// layer already; the check stays as a plain bound.
int Stub92(const void *record, void *) {
    CharMsgRecord r = CHAR_MSG_VIEW(kCharRecv92);
    const uint32_t number = r.U32();
    const uint32_t value = r.U32();
    uint32_t count;
    // Null means more than 16 elements; the stub then logs and drops the message before anything
    // is written to pairs.
    const uint32_t *elements = r.Array4Bounded(16, &count);
    if (!elements) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg92: %u pairs past the 16 of the layout, dropped", count);
        return 1;
    }
    // Left uninitialised: only the first count entries are written below, so nothing may read
    // beyond count.
    ChCliMsgPair pairs[16];
    for (uint32_t i = 0; i < count; ++i)
        pairs[i] = CharMsgUnpack(elements[i]);
    // The cast gives the deduced field type the const that the probe's pair overload declares; the
    // bare array would decay to a non-const pointer.
    if (!CharMsgProbed(ChCliOnMsg92, number, value, count, static_cast<const ChCliMsgPair *>(pairs)))
        ChCliOnMsg92(number, value, count, pairs);
    return 1;
}

// 0x93: the first field unpacked, passed by pointer beside the second.
int Stub93(const void *record, void *) {
    CharMsgRecord r = CHAR_MSG_VIEW(kCharRecv93);
    const ChCliMsgPair pair = CharMsgUnpack(r.U32());
    const uint32_t value = r.U32();
    // The probe gets the pair as two separate words, while the handler gets a pointer to the local
    // pair, good only for the length of the call.
    if (!CharMsgProbed(ChCliOnMsg93, uint32_t(pair.low), uint32_t(pair.high), value))
        ChCliOnMsg93(&pair, value);
    return 1;
}

// 0x9e: the two values are the bits of floats.
int Stub9e(const void *record, void *) {
    CharMsgRecord r = CHAR_MSG_VIEW(kCharRecv9e);
    const uint32_t agentId = r.U32();
    // Float takes the word's bits as they are. 0x3F800000 has to arrive as 1.0; reading it with
    // U32 and converting would give 1065353216.0.
    const float value = r.Float();
    const float rate = r.Float();
    if (!CharMsgProbed(ChCliOnMsg9e, agentId, value, rate))
        ChCliOnMsg9e(agentId, value, rate);
    return 1;
}

// {kind, agent, [second,] value}: 0xa0 and 0xa1 share a handler, as do 0xa3
// and 0xa4; the shorter form passes 0 for the field it lacks.
template <uint32_t WideCode, void (*Handler)(uint32_t, uint32_t, uint32_t, uint32_t)>
int StubAgentStat(const void *record, void *) {
    // WideCode is the longer code of the two that share the instance, so any other code arriving
    // here is read as the short form. A table row must therefore pair its code with the right
    // instance.
    const bool wide = CharMsgCode(record) == WideCode;
    // The 0xa0 and 0xa1 layouts are used for 0xa3 and 0xa4 too, which the size check below the
    // template makes possible.
    CharMsgRecord r = wide ? CHAR_MSG_VIEW(kCharRecva1) : CHAR_MSG_VIEW(kCharRecva0);
    const uint32_t kind = r.U32();
    const uint32_t agentId = r.U32();
    // Sits between the agent and the value in the wide form, so it has to be read before value.
    // Wide {1, 42, 9, 5} calls the handler with (1, 42, 9, 5), and short {1, 42, 5} with (1, 42,
    // 0, 5).
    const uint32_t second = wide ? r.U32() : 0;
    const uint32_t value = r.U32();
    if (!CharMsgProbed(Handler, kind, agentId, second, value))
        Handler(kind, agentId, second, value);
    return 1;
}
// Compares the fixed sizes only. If the fields of 0xa3 or 0xa4 are reordered without a change of
// size, this still passes and the stub has to be checked by hand.
static_assert(CharMsgFixedBytes(kCharRecva0) == CharMsgFixedBytes(kCharRecva3) &&
                  CharMsgFixedBytes(kCharRecva1) == CharMsgFixedBytes(kCharRecva4),
              "the value messages read with the stat messages' views");
#undef CHAR_MSG_VIEW

// Builds one table row by pasting the code onto kCharRecv, so the code must be written as the bare
// hex digits of the layout's name.
#define CHAR_RECV(code, stub) \
    { kCharRecv##code, uint32_t(std::size(kCharRecv##code)), stub }
// The parentheses around the stub keep the commas of its template arguments from being taken as
// macro argument separators. The StubAgentStat rows in the table need them for the same reason.
#define CHAR_PLAIN(code, handler) \
    CHAR_RECV(code, (CharMsgStub<kCharRecv##code, uint32_t(std::size(kCharRecv##code)), handler>))
// In the order the server's table lists them (0xcd between 0x6f and 0x70);
// the layer indexes them by code.
constexpr MsgLayout kCharRecvTable[] = {
    CHAR_PLAIN(31, ChCliOnMsg31),
    CHAR_PLAIN(32, ChCliOnMsg32),
    CHAR_PLAIN(33, ChCliOnMsg33),
    CHAR_PLAIN(34, ChCliOnMsg34),
    CHAR_PLAIN(35, ChCliOnMsg35),
    CHAR_PLAIN(36, ChCliOnMsg36),
    CHAR_PLAIN(37, ChCliOnMsg37),
    CHAR_PLAIN(38, ChCliOnMsg38),
    CHAR_PLAIN(39, ChCliOnMsg39),
    CHAR_PLAIN(3a, ChCliOnMsg3a),
    CHAR_RECV(3b, Stub3b),
    CHAR_PLAIN(3c, ChCliOnMsg3c),
    CHAR_PLAIN(3d, ChCliOnMsg3d),
    CHAR_PLAIN(3e, ChCliOnMsg3e),
    CHAR_PLAIN(3f, ChCliOnMsg3f),
    CHAR_PLAIN(40, ChCliOnMsg40),
    CHAR_PLAIN(41, ChCliOnMsg41),
    CHAR_PLAIN(42, ChCliOnMsg42),
    CHAR_PLAIN(43, ChCliOnMsg43),
    CHAR_PLAIN(44, ChCliOnMsg44),
    CHAR_PLAIN(45, ChCliOnMsg45),
    CHAR_PLAIN(46, ChCliOnMsg46),
    CHAR_PLAIN(47, ChCliOnMsg47),
    CHAR_PLAIN(48, ChCliOnMsg48),
    CHAR_PLAIN(49, ChCliOnMsg49),
    CHAR_PLAIN(4a, ChCliOnMsg4a),
    CHAR_RECV(4b, Stub4b),
    CHAR_PLAIN(4c, ChCliOnMsg4c),
    CHAR_PLAIN(4d, ChCliOnMsg4d),
    CHAR_PLAIN(4e, ChCliOnMsg4e),
    CHAR_PLAIN(50, ChCliOnMsg50),
    CHAR_PLAIN(51, ChCliOnMsg51),
    CHAR_PLAIN(52, ChCliOnMsg52),
    CHAR_PLAIN(53, ChCliOnMsg53),
    CHAR_PLAIN(54, ChCliOnMsg54),
    CHAR_RECV(56, Stub56),
    CHAR_RECV(57, Stub57),
    CHAR_PLAIN(58, ChCliOnMsg58),
    CHAR_RECV(59, Stub59),
    CHAR_PLAIN(5a, ChCliOnMsg5a),
    CHAR_PLAIN(5b, ChCliOnMsg5b),
    CHAR_PLAIN(5c, ChCliOnMsg5c),
    CHAR_PLAIN(5d, ChCliOnMsg5d),
    CHAR_PLAIN(5e, ChCliOnMsg5e),
    CHAR_PLAIN(5f, ChCliOnMsg5f),
    CHAR_PLAIN(60, ChCliOnMsg60),
    CHAR_PLAIN(61, ChCliOnMsg61),
    CHAR_PLAIN(62, ChCliOnMsg62),
    CHAR_PLAIN(63, ChCliOnMsg63),
    CHAR_PLAIN(64, ChCliOnMsg64),
    CHAR_PLAIN(65, ChCliOnMsg65),
    CHAR_PLAIN(66, ChCliOnMsg66),
    CHAR_PLAIN(67, ChCliOnMsg67),
    CHAR_PLAIN(68, ChCliOnMsg68),
    CHAR_PLAIN(69, ChCliOnMsg69),
    CHAR_PLAIN(6a, ChCliOnMsg6a),
    CHAR_PLAIN(6b, ChCliOnMsg6b),
    CHAR_PLAIN(6c, ChCliOnMsg6c),
    CHAR_PLAIN(6d, ChCliOnMsg6d),
    CHAR_PLAIN(6e, ChCliOnMsg6e),
    CHAR_PLAIN(6f, ChCliOnMsg6f),
    CHAR_PLAIN(70, ChCliOnMsg70),
    CHAR_PLAIN(71, ChCliOnMsg71),
    CHAR_PLAIN(72, ChCliOnMsg72),
    CHAR_RECV(73, StubHero),
    CHAR_RECV(74, StubHero),
    CHAR_PLAIN(75, ChCliOnMsg75),
    CHAR_PLAIN(76, ChCliOnMsg76),
    CHAR_PLAIN(77, ChCliOnMsg77),
    CHAR_RECV(78, Stub78),
    CHAR_PLAIN(79, ChCliOnMsg79),
    CHAR_PLAIN(7a, ChCliOnMsg7a),
    CHAR_PLAIN(7b, ChCliOnMsg7b),
    CHAR_PLAIN(7c, ChCliOnMsg7c),
    CHAR_PLAIN(7d, ChCliOnMsg7d),
    CHAR_PLAIN(7e, ChCliOnMsg7e),
    CHAR_PLAIN(80, ChCliOnMsg80),
    CHAR_PLAIN(81, ChCliOnMsg81),
    CHAR_PLAIN(82, ChCliOnMsg82),
    CHAR_PLAIN(83, ChCliOnMsg83),
    CHAR_PLAIN(84, ChCliOnMsg84),
    CHAR_PLAIN(85, ChCliOnMsg85),
    CHAR_PLAIN(86, ChCliOnMsg86),
    CHAR_PLAIN(87, ChCliOnMsg87),
    CHAR_PLAIN(88, ChCliOnMsg88),
    CHAR_RECV(89, Stub89),
    CHAR_PLAIN(8a, ChCliOnMsg8a),
    CHAR_PLAIN(8b, ChCliOnMsg8b),
    CHAR_PLAIN(8c, ChCliOnMsg8c),
    CHAR_PLAIN(8d, ChCliOnMsg8d),
    CHAR_PLAIN(8f, ChCliOnMsg8f),
    CHAR_PLAIN(90, ChCliOnMsg90),
    CHAR_PLAIN(91, ChCliOnMsg91),
    CHAR_RECV(92, Stub92),
    CHAR_RECV(93, Stub93),
    CHAR_PLAIN(94, ChCliOnMsg94),
    CHAR_PLAIN(95, ChCliOnMsg95),
    CHAR_PLAIN(96, ChCliOnMsg96),
    CHAR_PLAIN(97, ChCliOnMsg97),
    CHAR_PLAIN(98, ChCliOnMsg98),
    CHAR_PLAIN(99, ChCliOnMsg99),
    CHAR_PLAIN(9a, ChCliOnMsg9a),
    CHAR_PLAIN(9b, ChCliOnMsg9b),
    CHAR_PLAIN(9c, ChCliOnMsg9c),
    CHAR_PLAIN(9d, ChCliOnMsg9d),
    CHAR_RECV(9e, Stub9e),
    CHAR_PLAIN(9f, ChCliOnMsg9f),
    CHAR_RECV(a0, (StubAgentStat<0xa1, ChCliOnMsga0>)),
    CHAR_RECV(a1, (StubAgentStat<0xa1, ChCliOnMsga0>)),
    CHAR_PLAIN(a2, ChCliOnMsga2),
    CHAR_RECV(a3, (StubAgentStat<0xa4, ChCliOnMsga3>)),
    CHAR_RECV(a4, (StubAgentStat<0xa4, ChCliOnMsga3>)),
    CHAR_PLAIN(a5, ChCliOnMsga5),
    CHAR_PLAIN(a6, ChCliOnMsga6),
    CHAR_PLAIN(a7, ChCliOnMsga7),
    CHAR_PLAIN(a8, ChCliOnMsga8),
    CHAR_PLAIN(a9, ChCliOnMsga9),
    CHAR_PLAIN(aa, ChCliOnMsgaa),
    CHAR_PLAIN(ab, ChCliOnMsgab),
    CHAR_PLAIN(ac, ChCliOnMsgac),
    CHAR_PLAIN(ad, ChCliOnMsgad),
    CHAR_PLAIN(ae, ChCliOnMsgae),
    CHAR_PLAIN(af, ChCliOnMsgaf),
    CHAR_PLAIN(b0, ChCliOnMsgb0),
    CHAR_PLAIN(b1, ChCliOnMsgb1),
    CHAR_PLAIN(b2, ChCliOnMsgb2),
    CHAR_PLAIN(b3, ChCliOnMsgb3),
    CHAR_PLAIN(b4, ChCliOnMsgb4),
    CHAR_PLAIN(b5, ChCliOnMsgb5),
    CHAR_PLAIN(b6, ChCliOnMsgb6),
    CHAR_PLAIN(b7, ChCliOnMsgb7),
    CHAR_PLAIN(b8, ChCliOnMsgb8),
    CHAR_PLAIN(b9, ChCliOnMsgb9),
    CHAR_PLAIN(ba, ChCliOnMsgba),
    CHAR_PLAIN(bb, ChCliOnMsgbb),
    CHAR_PLAIN(bc, ChCliOnMsgbc),
    CHAR_PLAIN(bd, ChCliOnMsgbd),
    CHAR_PLAIN(be, ChCliOnMsgbe),
    CHAR_PLAIN(bf, ChCliOnMsgbf),
    CHAR_PLAIN(c0, ChCliOnMsgc0),
    CHAR_PLAIN(c1, ChCliOnMsgc1),
    CHAR_PLAIN(c2, ChCliOnMsgc2),
    CHAR_PLAIN(c3, ChCliOnMsgc3),
    CHAR_PLAIN(c4, ChCliOnMsgc4),
    CHAR_PLAIN(c5, ChCliOnMsgc5),
    CHAR_PLAIN(c6, ChCliOnMsgc6),
    CHAR_PLAIN(c7, ChCliOnMsgc7),
    CHAR_PLAIN(c8, ChCliOnMsgc8),
    CHAR_PLAIN(c9, ChCliOnMsgc9),
    CHAR_PLAIN(ca, ChCliOnMsgca),
    CHAR_PLAIN(cb, ChCliOnMsgcb),
    CHAR_PLAIN(cc, ChCliOnMsgcc),
    CHAR_PLAIN(cd, ChCliOnMsgcd),
    CHAR_PLAIN(ce, ChCliOnMsgce),
    CHAR_PLAIN(cf, ChCliOnMsgcf),
    CHAR_PLAIN(d0, ChCliOnMsgd0),
    CHAR_PLAIN(d1, ChCliOnMsgd1),
    CHAR_PLAIN(d2, ChCliOnMsgd2),
    CHAR_PLAIN(d3, ChCliOnMsgd3),
    CHAR_PLAIN(d4, ChCliOnMsgd4),
    CHAR_PLAIN(d5, ChCliOnMsgd5),
    CHAR_PLAIN(d6, ChCliOnMsgd6),
    CHAR_PLAIN(d7, ChCliOnMsgd7),
    CHAR_PLAIN(d8, ChCliOnMsg84),
    CHAR_PLAIN(d9, ChCliOnMsgd9),
    CHAR_PLAIN(da, ChCliOnMsgda),
    CHAR_PLAIN(db, ChCliOnMsgdb),
    CHAR_PLAIN(dc, ChCliOnMsgdc),
    CHAR_PLAIN(dd, ChCliOnMsgdd),
    CHAR_PLAIN(de, ChCliOnMsgde),
    CHAR_PLAIN(df, ChCliOnMsgdf),
    CHAR_PLAIN(e0, ChCliOnMsge0),
    CHAR_PLAIN(e1, ChCliOnMsge1),
    CHAR_PLAIN(e2, ChCliOnMsge2),
    CHAR_PLAIN(e3, ChCliOnMsge3),
    CHAR_PLAIN(e4, ChCliOnMsge3),
    CHAR_PLAIN(e5, ChCliOnMsge5),
    CHAR_PLAIN(e6, ChCliOnMsge6),
    CHAR_PLAIN(e7, ChCliOnMsge7),
    CHAR_PLAIN(e8, ChCliOnMsge8),
    CHAR_PLAIN(e9, ChCliOnMsge9),
    CHAR_PLAIN(ea, ChCliOnMsgea),
    CHAR_PLAIN(eb, ChCliOnMsgeb),
    CHAR_PLAIN(ec, ChCliOnMsgec),
    CHAR_PLAIN(ed, ChCliOnMsged),
    CHAR_PLAIN(ee, ChCliOnMsgee),
    CHAR_PLAIN(ef, ChCliOnMsgef),
    CHAR_PLAIN(f0, ChCliOnMsgf0),
    CHAR_PLAIN(f1, ChCliOnMsgf1),
    CHAR_PLAIN(f2, ChCliOnMsgf2),
    CHAR_PLAIN(f3, ChCliOnMsgf3),
    CHAR_PLAIN(f4, ChCliOnMsgf4),
    CHAR_PLAIN(f5, ChCliOnMsgf5),
    CHAR_PLAIN(f6, ChCliOnMsgf6),
    CHAR_PLAIN(f7, ChCliOnMsgf7),
    CHAR_PLAIN(f8, ChCliOnMsgf8),
    CHAR_PLAIN(f9, ChCliOnMsgf9),
    CHAR_PLAIN(fa, ChCliOnMsgd9),
    CHAR_PLAIN(fb, ChCliOnMsgfb),
    CHAR_PLAIN(fc, ChCliOnMsgfc),
    CHAR_PLAIN(fd, ChCliOnMsgfd),
    CHAR_PLAIN(fe, ChCliOnMsgfe),
};
#undef CHAR_PLAIN
#undef CHAR_RECV
// Callers get the table as a bare pointer, so this count is what tells them its length, and adding
// or removing a row means changing it. Codes have gaps, such as 0x4f and 0x55, so a row's position
// does not follow from its code. Some rows share a handler: 0xd8 goes to ChCliOnMsg84, 0xe4 to
// ChCliOnMsge3 and 0xfa to ChCliOnMsgd9, so a change to one of those handlers affects both codes.
static_assert(std::size(kCharRecvTable) == kCharMsgRecvCount);
// Checked at compile time, so a layout that grows past 8192 bytes stops the build instead of
// failing when a message arrives.
static_assert(CharMsgLargestRecord(kCharRecvTable) <= 8192, "a record the message layer takes");

}  // namespace

#if VD_TEST_BUILD
// One probe serves all the stubs in the table, and a new one replaces the last. Passing null
// restores the initial state, in which the handlers run.
void ChCliMsgSetProbeForTest(ChCliMsgProbe probe) {
    g_charMsgProbe = probe;
}
#endif

// The table has internal linkage, so this is how other units reach it. It is constant static data:
// the pointer stays valid and nothing has to be freed.
const MsgLayout *CharMsgRecvTable() {
    return kCharRecvTable;
}
