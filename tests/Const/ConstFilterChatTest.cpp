// The chat word filter: folding, and masking on a fixture word list compiled
// the way the program's own list is.
#include <atomic>
#include <string>

#include "Const/ConstApi.h"
#include "Const/ConstFilterChatTrie.h"
#include "TestSupport/TestSupport.h"

namespace {

using namespace IConstFilterChat;

// Fixture words and their actions at levels 1, 2 and 3.
constexpr Word kWords[] = {
    {u"BAD", {1, 1, 1}},       {u"spaced", {2, 2, 2}},   {u"pre", {3, 3, 3}},     {u"whole", {4, 4, 4}},
    {u"onlyone", {1, 0, 0}},   {u"twothree", {0, 1, 1}}, {u"\u306D\u3053", {1, 1, 1}},
    {u"abcd", {1, 1, 1}},      {u"cdef", {1, 1, 1}},     {u"ab", {1, 1, 1}},      {u"xy", {0, 2, 2}},
};
// The fixture goes through three steps while the test is being built: FoldWords normalises the
// words, Compile lays them out as an array of nodes, and kTrie points into that array. The tests
// then run Apply on this trie, mostly through Filtered, so their results do not depend on the
// program's own list.
constexpr uint32_t kCount = sizeof kWords / sizeof kWords[0];
constexpr FoldedList<kCount> kFolded = FoldWords<kCount>(kWords);
// A word the compiler refuses stops the build here, before the trie is made from the list.
static_assert(kFolded.error == kOk);
// NodeCount is a template argument, so the array gets its exact size during compilation; this
// requires kFolded to be a constant expression.
constexpr Compiled<NodeCount(kFolded.words)> kCompiled = Compile<NodeCount(kFolded.words)>(kFolded.words);
// Holds only a pointer, so kCompiled has to live as long as the trie is used.
constexpr Trie kTrie = {kCompiled.nodes.data(), kCompiled.rootCount};

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (declared here: the compiler need
// not ship the header); they stay installed and count while counting is on.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));
// The hooks see allocations from the whole process, so counting is switched on only around the
// calls under test.
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};
void CountMalloc(const volatile void *, size_t) {
    // Relaxed order is enough because the counter does not publish any other data. The hook must
    // not allocate, or it would call itself.
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
void IgnoreFree(const volatile void *) {}
#endif

// Takes the text by value because Apply masks in place; the caller's string stays as it was for
// comparison.
std::u16string Filtered(std::u16string text, int32_t level) {
    Apply(kTrie, text.data(), level);
    return text;
}

}  // namespace

TEST(ConstFilterChat, FoldingOfWidthCaseKanaAndPunctuation) {
    // From tests/Const/chat_fold.py: 0xFF01..0xFF5E, then 0xFF66..0xFF9F.
    const char16_t expected[] = {
    0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
    0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034,
    0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
    0x0020, 0x0020, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068,
    0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072,
    0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x0020, 0x0020,
    0x0020, 0x0020, 0x0020, 0x0020, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066,
    0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070,
    0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A,
    0x0020, 0x0020, 0x0020, 0x0020, 0x3092, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049,
    0x3083, 0x3085, 0x3087, 0x3063, 0x309C, 0x3042, 0x3044, 0x3046, 0x3048, 0x304A,
    0x304B, 0x304D, 0x304F, 0x3051, 0x3053, 0x3055, 0x3057, 0x3059, 0x305B, 0x305D,
    0x305F, 0x3061, 0x3064, 0x3066, 0x3068, 0x306A, 0x306B, 0x306C, 0x306D, 0x306E,
    0x306F, 0x3072, 0x3075, 0x3078, 0x307B, 0x307E, 0x307F, 0x3080, 0x3081, 0x3082,
    0x3084, 0x3086, 0x3088, 0x3089, 0x308A, 0x308B, 0x308C, 0x308D, 0x308F, 0x3093,
    0x309B, 0x309C,
    };
    // The text is built in the order of the table: 94 characters from the first range and 58 from
    // the second, 152 in all.
    std::u16string text;
    for (char16_t c = 0xFF01; c <= 0xFF5E; ++c)
        text += c;
    for (char16_t c = 0xFF66; c <= 0xFF9F; ++c)
        text += c;
    ASSERT_EQ(text.size(), sizeof expected / sizeof expected[0]);
    // One place more than the text, for the terminator. The question marks show up any place that
    // was not written.
    std::u16string folded(text.size() + 1, u'?');
    // Folding maps one character to one character, so results can be compared by position.
    ConstFilterChatNormalise(folded.data(), text.c_str());
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(uint32_t(folded[i]), uint32_t(expected[i])) << std::hex << uint32_t(text[i]);
    EXPECT_EQ(folded[text.size()], u'\0');

    const char16_t cases[][2] = {
        {u'A', u'a'},     {u'Z', u'z'},       {u'z', u'z'},       {u'0', u'0'},       {0x01, 0x01},
        {0x1F, 0x1F},     {u' ', u' '},       {u'/', u' '},       {u':', u' '},       {u'@', u' '},
        {u'[', u' '},     {u'`', u' '},      {u'{', u' '},       {0x7F, u' '},       {0x80, u' '},
        {0xBF, u' '},     {0xC0, 0xC0},       {0xC9, 0xC9},       {0xFF, 0xFF},       {0x100, 0x100},
        {0x2010, u' '},   {0x2670, u' '},     {0x2671, 0x2671},   {0x200F, 0x200F},   {0x3000, u' '},
        {0x301F, u' '},   {0x3020, 0x3020},   {0x30A1, 0x3041},   {0x30F6, 0x3096},   {0x30F7, 0x30F7},
        {0x30A0, 0x30A0}, {0xFF5F, 0xFF5F},   {0xFF61, u' '},     {0xFF65, u' '},     {0xFFA0, 0xFFA0},
        {0xD83D, 0xD83D},
    };
    // Many of these characters sit at the edge of a range: 0x2670 becomes a space and 0x2671 is
    // kept, while 0x30F6 moves down by 0x60 to 0x3096 and 0x30F7 is kept.
    for (const auto &c : cases) {
        const char16_t one[2] = {c[0], 0};
        char16_t out[2] = {u'?', u'?'};
        ConstFilterChatNormalise(out, one);
        EXPECT_EQ(uint32_t(out[0]), uint32_t(c[1])) << std::hex << uint32_t(c[0]);
        EXPECT_EQ(out[1], u'\0');
    }
}

TEST(ConstFilterChat, CompiledTrieHoldsSortedSiblings) {
    EXPECT_GT(kTrie.rootCount, 0u);
    const uint32_t total = NodeCount(kFolded.words);
    for (uint32_t i = 0; i < total; ++i) {
        const Node &n = kTrie.nodes[i];
        EXPECT_EQ(n.zero, 0);
        // A node's children form one unbroken run starting at firstChild, and that run must end
        // inside the array.
        EXPECT_LE(uint32_t(n.firstChild) + n.childCount, total);
        // Strictly less, so siblings are sorted and no character occurs twice among them.
        for (uint32_t k = 1; k < n.childCount; ++k)
            EXPECT_LT(kTrie.nodes[n.firstChild + k - 1].character, kTrie.nodes[n.firstChild + k].character);
    }
    // The roots are the first rootCount nodes of the array and obey the same order.
    for (uint32_t k = 1; k < kTrie.rootCount; ++k)
        EXPECT_LT(kTrie.nodes[k - 1].character, kTrie.nodes[k].character);
}

TEST(ConstFilterChat, WordListsTheCompilerRefuses) {
    // Sixteen characters is the longest word accepted, as the next list shows. These checks are
    // made by the compiler, so a wrong answer fails the build and not the run.
    constexpr Word longWord[] = {{u"abcdefghijklmnopq", {1, 1, 1}}};  // 17 characters
    static_assert(FoldWords<1>(longWord).error == kTooLong);
    constexpr Word sixteen[] = {{u"abcdefghijklmnop", {1, 1, 1}}};
    static_assert(FoldWords<1>(sixteen).error == kOk);
    // The second word starts with a full-width w. Both entries fold to "word", and differing
    // actions do not make them distinct.
    constexpr Word twice[] = {{u"Word", {1, 1, 1}}, {u"\uFF57ord", {2, 2, 2}}};
    static_assert(FoldWords<2>(twice).error == kTwice, "the same word once folded");
    // The hyphen folds to a space, which a listed word may not contain.
    constexpr Word spaced[] = {{u"a-b", {1, 1, 1}}};
    static_assert(FoldWords<1>(spaced).error == kSpaceInWord);
    // Actions run from 0, not listed at that level, to 4.
    constexpr Word action[] = {{u"ab", {5, 0, 0}}};
    static_assert(FoldWords<1>(action).error == kBadAction);
    constexpr Word empty[] = {{u"", {1, 1, 1}}};
    static_assert(FoldWords<1>(empty).error == kEmptyWord);
    // The checks above leave nothing to do at run time.
    SUCCEED();
}

TEST(ConstFilterChat, MasksWordsByTheirActions) {
    struct Case {
        const char16_t *text;
        int32_t level;
        const char16_t *expected;
    };
    // Some cases hang on overlaps. In "abcdef" the word "abcd" covers positions 0 to 3 and "cdef"
    // 2 to 5, so all six are masked. In "abcx" only "ab" is complete, so the c stays. Masked text
    // keeps its length, since each hit letter becomes one dash.
    const Case cases[] = {
        // Case, width and kana forms fold to the listed word.
        {u"This is BAD.", 1, u"This is ---."},
        {u"so bad", 2, u"so ---"},
        {u"\uFF22\uFF41\uFF44!", 1, u"---!"},
        {u"\u30CD\u30B3 \uFF88\uFF7A \u306D\u3053", 3, u"-- -- --"},
        {u"badly", 1, u"---ly"},
        {u"b a d", 1, u"b a d"},  // action 1: letters together only
        // Action 2: through spaces and punctuation, which stay.
        {u"s-p a.c e d", 1, u"--- -.- - -"},
        {u"spaced", 1, u"------"},
        {u"x y", 1, u"x y"},      // listed at levels 2 and 3 only
        {u"x..y", 2, u"-..-"},
        // Action 3: at a word's start only.
        {u"prefix", 1, u"---fix"},
        {u"spree", 1, u"spree"},
        {u"go pre", 1, u"go ---"},
        {u"(prefix", 1, u"(---fix"},
        // Action 4: only as a whole word.
        {u"whole", 1, u"-----"},
        {u"a whole day", 1, u"a ----- day"},
        {u"wholesome", 1, u"wholesome"},
        {u"unwhole", 1, u"unwhole"},
        {u"whole!", 1, u"-----!"},
        // The longest hit of a candidate; overlapping hits mask their union.
        {u"abcx", 1, u"--cx"},
        {u"abcd", 1, u"----"},
        {u"abcdef", 1, u"------"},
        {u"xabcdefx", 1, u"x------x"},
        // Levels choose the action column.
        {u"onlyone", 1, u"-------"},
        {u"onlyone", 2, u"onlyone"},
        {u"twothree", 1, u"twothree"},
        {u"twothree", 2, u"--------"},
        {u"twothree", 3, u"--------"},
        // Nothing listed: nothing changes, not even surrogate pairs.
        {u"\U0001F600 fine \u00C9t\u00E9", 1, u"\U0001F600 fine \u00C9t\u00E9"},
        {u"", 1, u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Filtered(c.text, c.level), std::u16string(c.expected)) << "level " << c.level;
}

TEST(ConstFilterChat, LevelsOffAndLevelsTwoAndThreeAgree) {
    const std::u16string texts[] = {u"bad twothree onlyone x y prefix whole", u"\u30CD\u30B3!", u"s p a c e d abcdef"};
    for (const std::u16string &t : texts) {
        // Filtering happens at levels 1 to 3 only. Level 0 and levels above 3 leave the text
        // alone, and a negative level asserts.
        EXPECT_EQ(Filtered(t, 0), t);
        EXPECT_EQ(Filtered(t, 4), t);
        EXPECT_EQ(Filtered(t, 1000), t);
        // Each fixture word has the same action at levels 2 and 3, so a new word with different
        // ones could break this line.
        EXPECT_EQ(Filtered(t, 2), Filtered(t, 3));
        EXPECT_EQ(Filtered(t, 2).size(), t.size());
        // Guards the comparison above: two equal results would prove nothing if neither had been
        // masked.
        EXPECT_NE(Filtered(t, 2), t);
    }
    std::u16string t = u"bad";
    EXPECT_ASSERTS(Apply(kTrie, t.data(), -1));
}

TEST(ConstFilterChat, LongLinesAreFilteredWhole) {
    // The lengths lie just below, at and above 512, plus one far beyond. A limit on the part of
    // the line that is filtered would leave the word at the end unmasked.
    for (size_t length : {511u, 512u, 513u, 5000u}) {
        std::u16string line(length - 3, u'z');
        line += u"BAD";
        std::u16string expected(length - 3, u'z');
        expected += u"---";
        EXPECT_EQ(Filtered(line, 1), expected) << length;
        // Puts a second listed word at the start, so both ends of the line have to be masked in
        // one call.
        line.replace(0, 3, u"BAD");
        expected.replace(0, 3, u"---");
        EXPECT_EQ(Filtered(line, 1), expected) << length;
    }
}

TEST(ConstFilterChat, AllocatesNothingOnceItsBufferHasGrown) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the sanitizer's allocation hooks";
#else
    ASSERT_NE(__sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree), 0);
    std::u16string shortLine = u"this BAD line is short, \u30CD\u30B3 and whole";
    std::u16string longLine(3000, u'x');
    longLine += u" prefix";
    // The longest line goes first, so no later call needs a larger buffer. As the buffer belongs
    // to the thread, the counted calls have to run on this same one.
    Apply(kTrie, longLine.data(), 2);  // grows the per-thread buffer
    // Reset after the buffer has grown and before counting starts, so that growth is not counted.
    g_allocations = 0;
    g_counting = true;
    for (int n = 0; n < 100; ++n) {
        // Cycles through levels 1, 2 and 3. The lines are masked in place, so later rounds run
        // over text that already holds dashes.
        Apply(kTrie, shortLine.data(), 1 + n % 3);
        Apply(kTrie, longLine.data(), 1 + n % 3);
    }
    // Counting ends before the checks, since the test framework may allocate on its own.
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0u);
    // Shows that the loop really filtered: BAD at positions 5 to 7 has become dashes.
    EXPECT_EQ(shortLine.substr(0, 12), u"this --- lin");
#endif
}

TEST(ConstFilterChat, TheProgramsListMasksOnlyListedWords) {
    if (IConstFilterChat::Status().supplied == 0) {
        // With no list the filter changes nothing.
        std::u16string t = u"Anything at all, \uFF21\uFF22 \u30CD\u30B3";
        const std::u16string before = t;
        // Level 3 is a filtering level, so the unchanged text is due to the missing list and not
        // to the level. The full-width and kana letters also show that folding does not leak into
        // the caller's text.
        ConstFilterChatApply(t.data(), 3);
        EXPECT_EQ(t, before);
        // Skips only after the check above, so the case without a list is still tested.
        GTEST_SKIP() << "constant data not supplied";
    }
    std::u16string t = u"an ordinary friendly line";
    const std::u16string before = t;
    ConstFilterChatApply(t.data(), 1);
    EXPECT_EQ(t.size(), before.size());
}
