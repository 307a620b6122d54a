// The text API: the buffer pool, building and joining strings, the
// substitution of player references and the settings.
#include "TextTestSupport.h"

#include "Const/ConstApi.h"

namespace {

uint32_t ListCount(const CList<TextBuffer> *list) {
    uint32_t count = 0;
    for (TextBuffer *b = ListFirst(list); b; b = ListNext(list, b))
        ++count;
    return count;
}

// Player 1 is named, every other number names nobody.
TextString PlayerName(uint32_t player) {
    return player == 1 ? TextEncodeIdParams(40, {{7, u"Ana"}}) : nullptr;
}

TextString BrokenName(uint32_t) {
    static const char16_t words[] = {0x0128, 0x0005, TERM_FINAL};
    return words;
}

}  // namespace

TEST_F(TextTest, EveryCallReturnsItsOwnBufferUntilTheTickEnds) {
    TextString first = TextEncodeId(1);
    TextString second = TextEncodeId(2);
    EXPECT_NE(first, second);
    EXPECT_EQ(WordsOf(first), (Words{0x0101, 0}));
    EXPECT_EQ(WordsOf(second), (Words{0x0102, 0}));

    TextContext *context = TextGetContext();
    for (int n = 0; n < 38; ++n)
        TextEncodeIdParams(n, {{1, n}});
    EXPECT_EQ(context->handedOut, 40u);
    TextBufferReleaseAll();
    EXPECT_EQ(context->handedOut, 0u);
    EXPECT_EQ(context->freeCount, 16u);
    EXPECT_EQ(ListCount(&context->freeBuffers), 16u);
    EXPECT_EQ(ListCount(&context->inUse), 0u);
    // The kept buffers are handed out again before any new one.
    TextEncodeId(3);
    EXPECT_EQ(context->freeCount, 15u);
}

TEST_F(TextTest, BuildingStringsAllocatesNothingOnceWarm) {
#ifndef VD_TEXT_COUNT_ALLOCS
    GTEST_SKIP() << "needs the sanitizer's allocation hooks";
#else
    auto tick = [] {
        TextString inner = TextEncodeIdParams(100, {{1, 123456}, {7, u"a [b]"}});
        TextString outer = TextEncodeIdParams(200, {{10, inner}, {2, 7}});
        TextString joined = TextConcat(outer, TextAppendId(inner, 300));
        TextString named = TextSubstitute(TextEncodeIdParams(5, {{13, 1}, {14, 2}}), 13, 15, PlayerName);
        EXPECT_EQ(TextIsEncoded(joined) + TextIsEncoded(named), 2u);
        TextBufferReleaseAll();
    };
    for (int n = 0; n < 3; ++n)
        tick();
    uint64_t allocs = 0;
    {
        AllocCounter counter;
        for (int n = 0; n < 200; ++n)
            tick();
        allocs = counter.Count();
    }
    EXPECT_EQ(allocs, 0u);
#endif
}

TEST_F(TextTest, AppendingAndJoining) {
    TextString one = TextEncodeId(1);
    EXPECT_EQ(WordsOf(TextAppendIdParams(one, 2, {{1, 9}})), (Words{0x0101, 0x0002, 0x0102, 0x0101, 0x0109, 0}));
    EXPECT_EQ(WordsOf(TextConcat(one, TextEncodeId(3))), (Words{0x0101, 0x0002, 0x0103, 0}));
    EXPECT_EQ(WordsOf(one), (Words{0x0101, 0})) << "inputs stay unchanged";

    // An empty first string gives a leading CONCAT_ENCODED: valid, but not
    // an encoded string for outside checks.
    static const char16_t empty[] = {TERM_FINAL};
    TextString appended = TextAppendId(empty, 4);
    TextString joined = TextConcat(empty, one);
    EXPECT_EQ(WordsOf(appended), (Words{0x0002, 0x0104, 0}));
    EXPECT_EQ(WordsOf(joined), (Words{0x0002, 0x0101, 0}));
    EXPECT_EQ(TextIsEncoded(appended), 0u);

    TextWords array;
    EXPECT_EQ(WordsOf(TextArrayEncodeId(&array, 7)), (Words{0x0107, 0}));
    TextArrayAppendIdParams(&array, 8, {{7, u"x"}});
    TextArrayConcat(&array, one);
    EXPECT_EQ(WordsOf(array), (Words{0x0107, 0x0002, 0x0108, 0x0107, 'x', 0x0001, 0x0002, 0x0101, 0}));
    TextArrayEncodeIdParams(&array, 9, {{2, 2}});
    EXPECT_EQ(WordsOf(array), (Words{0x0109, 0x0102, 0x0102, 0}));
    TextArrayAppendId(&array, 10);
    EXPECT_EQ(WordsOf(array), (Words{0x0109, 0x0102, 0x0102, 0x0002, 0x010A, 0}));

    EXPECT_ASSERTS(TextConcat(one, empty));
    EXPECT_ASSERTS(TextConcat(one, nullptr));
    EXPECT_ASSERTS(TextArrayConcat(&array, empty));

    // A literal run between two elements: the next element follows it with
    // its own CONCAT_ENCODED, and the whole stays a valid string.
    TextArrayEncodeId(&array, 7);
    TextArrayAppendLiteral(&array, u" ");
    TextArrayAppendId(&array, 8);
    EXPECT_EQ(WordsOf(array), (Words{0x0107, 0x0003, ' ', 0x0001, 0x0002, 0x0108, 0}));
    EXPECT_TRUE(TextIsEncoded(array.data));
    EXPECT_ASSERTS(TextArrayAppendLiteral(&array, u""));
}

TEST_F(TextTest, SubstituteReplacesPlayerReferences) {
    // Player 1 has a name, player 2 none; code 1 is left alone; a reference
    // inside a nested list is replaced as well.
    TextString nested = TextEncodeIdParams(50, {{15, 1}});
    TextString input = TextEncodeIdParams(5, {{13, 1}, {14, 2}, {1, 13}, {12, nested}});
    TextString output = TextSubstitute(input, 13, 15, PlayerName);
    EXPECT_EQ(WordsOf(output), (Words{0x0105,
                                      0x010A, 0x0128, 0x0107, 'A', 'n', 'a', 0x0001, 0x0001,  // 13 -> 10
                                      0x0108, 0x0001,                                        // 14 -> empty 8
                                      0x0101, 0x010D,                                        // code 1 kept
                                      0x010C, 0x0132, 0x010C, 0x0128, 0x0107, 'A', 'n', 'a', 0x0001, 0x0001,
                                      0x0001, 0}));
    EXPECT_EQ(TextIsEncoded(output), 1u);
    // Literal runs and later elements pass through.
    static const char16_t withRun[] = {0x0105, 0x010E, 0x0102, 0x0003, 'h', 'i', 0x0001, 0x0106, 0};
    EXPECT_EQ(WordsOf(TextSubstitute(withRun, 13, 15, PlayerName)),
              (Words{0x0105, 0x0108, 0x0001, 0x0003, 'h', 'i', 0x0001, 0x0106, 0}));
    // A name that breaks the string gives text id 0.
    EXPECT_EQ(WordsOf(TextSubstitute(input, 13, 15, BrokenName)), (Words{0x0100, 0}));
}

TEST_F(TextTest, SettingsStartAtTheirDefaults) {
    EXPECT_EQ(TextGetLanguage(), 0u);
    TextSetLanguage(3);
    EXPECT_EQ(TextGetLanguage(), 3u);
    TextSetGender(1);
    EXPECT_EQ(TextGetContext()->gender, 1u);
    uint32_t count = 1;
    EXPECT_EQ(TextGetSecuredIds(&count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(TextContext, LivesInTheContextsSlotAndNeedsOne) {
    EXPECT_ASSERTS(TextEncodeId(1)) << "no current context";
    CPropContext *context = PropContextCreate(kPropInteractive);
    PropSetContext(context);
    TextEncodeId(1);
    EXPECT_NE(PropGet(kTextPropSlot), nullptr);
    PropSetContext(nullptr);
    PropContextDestroy(context);  // frees the text state (the leak checker watches)
}

TEST(TextContext, TheSecuredIdSetLivesInTheContextAndKeepsItsSize) {
    static const uint32_t words[kConstTextSecuredWordCount] = {};
    EXPECT_ASSERTS(TextSetSecuredIds(kTextIdCount, words)) << "no current context";
    CPropContext *context = PropContextCreate(kPropInteractive);
    PropSetContext(context);
    uint32_t count = 1;
    EXPECT_EQ(TextGetSecuredIds(&count), nullptr);
    EXPECT_EQ(count, 0u);
    TextSetSecuredIds(kTextIdCount, words);
    TextSetSecuredIds(kTextIdCount, words);
    EXPECT_ASSERTS(TextSetSecuredIds(kTextIdCount - 1, words));
    EXPECT_EQ(TextGetSecuredIds(&count), words);
    EXPECT_EQ(count, kTextIdCount);
    EXPECT_EQ(kConstTextSecuredIdCount, kTextIdCount);
    PropSetContext(nullptr);
    PropContextDestroy(context);  // frees the text state (the leak checker watches)
}
