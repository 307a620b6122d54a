// Item names and descriptions: what the builder makes of an item's fields,
// code words and caller flags, shown as the text ids and arguments the text
// system receives; the hostile words a server might send; and the texts the
// item records store and hand out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/It/ItCliScope.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"

namespace {
namespace itnametest {

// Builds item names and descriptions from hand-made code words and compares them in a readable
// notation. W and NamePart pack the words, Build passes them with an item's fields to
// ItemNameBuild, and Show and Render turn the three encoded results into strings such as
// "2357(1=3, 10=[9001])", which Check compares with a table of cases. The numbers in these strings
// are text ids and arguments, so no translated wording is involved. The last test goes through a
// stored item record and its query functions instead.
constexpr uint32_t kBaseName = 9001;
// Bit 19 of a code word ends a group; the words up to and including it form one description line
// with its clauses.
constexpr uint32_t kGroupEnd = 1u << 19;

// Packs a code word: the code from bit 20 up, a from bit 8 and b in the low byte. W(633, 3, 9) is
// 0x27900309. Nothing is masked, so b must stay below 256 and a below 1024, or they spill into
// their neighbours.
uint32_t W(uint32_t code, uint32_t a, uint32_t b, uint32_t end = 0) {
    return (code << 20) | (a << 8) | b | end;
}
// A name-part word (code 595): index, and bit 0 for a suffix.
uint32_t NamePart(uint32_t index, uint32_t suffix = 0, uint32_t end = 0) {
    // The index sits above the suffix bit: NamePart(0, 1) has 1 in its low bits, and NamePart(600)
    // has 1200.
    return (595u << 20) | (index << 1) | suffix | end;
}

std::string S(uint32_t n) {
    return std::to_string(n);
}

// An encoded text in a readable form: elements "id(code=argument, ...)"
// joined by " + "; numbers as they are, nested texts in brackets, literal
// strings in quotes. Walked with the text system's own readers.
std::string Render(const char16_t *&at, const char16_t *end) {
    std::string out;
    // One round reads one element. Because the position is passed by reference, a nested call
    // moves it forward and leaves it on the terminator, which the caller then steps over.
    for (;;) {
        uint32_t id = 0;
        uint64_t key = 0;
        // The key is read to get past it but is not shown, so two texts that differ only in a key
        // look the same here.
        at = TextReadIdKey(at, end, &id, &key);
        out += S(id);
        std::string params;
        // Arguments follow the id as a code word and a value. A word outside the range of argument
        // codes ends the list.
        while (*at > WORD_VALUE_BASE && *at <= WORD_VALUE_BASE + kTextParamLast) {
            const uint32_t code = *at++ - WORD_VALUE_BASE;
            params += (params.empty() ? "" : ", ") + S(code) + "=";
            // The code decides how the value is stored: 10, 11 and 12 hold nested texts, 7 holds a
            // literal string and 1 and 2 hold numbers in the expected strings below.
            if (code >= kTextParamFirstNested && code < kTextParamFirstReference) {
                params += "[" + Render(at, end) + "]";
                ++at;  // its TERM_INTERMEDIATE
            } else if (code >= kTextParamFirstLiteral && code < kTextParamFirstNested) {
                params += "'";
                // Backslashes are left out and each character is cut to a char, so literals in
                // these tests have to be plain ASCII.
                for (; *at != TERM_INTERMEDIATE; ++at)
                    if (*at != u'\\')
                        params += char(*at);
                ++at;
                params += "'";
            } else {
                uint32_t value = 0;
                at = TextReadValue(at, end, &value);
                params += S(value);
            }
        }
        if (!params.empty())
            out += "(" + params + ")";
        // Anything but a joining mark ends the text: the final terminator at the top level, the
        // intermediate one inside an argument. It is not consumed here.
        if (*at != CONCAT_ENCODED)
            return out;
        ++at;
        out += " + ";
    }
}

std::string Show(const char16_t *text) {
    // A null text and an empty one both give "", so a test that cares about the difference has to
    // look at the pointer.
    if (!text || !text[0])
        return "";
    EXPECT_TRUE(TextIsEncoded(text));
    const char16_t *end = text;
    // The scan relies on the final terminator being there. The end handed to the readers lies one
    // past it, so that the terminator itself is still in range.
    while (*end != TERM_FINAL)
        ++end;
    const char16_t *at = text;
    return Render(at, end + 1);
}

struct Built {
    std::string full, shortName, description;
};

// The defaults describe a plain single item of type 2, so a case names just the fields that matter
// to it. The order counts as well, because the random test fills the fields by position.
struct Item {
    uint32_t type = 2, quantity = 1, itemFlags = 0, unitValue = 0, price = 0, level = 0;
};

Built Build(const Item &item, uint32_t caller, const std::vector<uint32_t> &codes) {
    const char16_t *full = nullptr, *shortName = nullptr, *description = nullptr;
    const char16_t *last = ItemNameBuild(TextEncodeId(kBaseName), item.quantity, item.type, item.level, caller,
                                         item.itemFlags, item.unitValue, item.price, uint32_t(codes.size()),
                                         codes.data(), &full, &shortName, &description);
    // The builder also returns the description pointer, the last of its three texts.
    EXPECT_EQ(last, description);
    return {Show(full), Show(shortName), Show(description)};
}

struct Case {
    const char *what;
    Item item;
    uint32_t caller;
    std::vector<uint32_t> codes;
    std::string full, shortName, description;
};

// Uses EXPECT throughout, so one run reports each wrong case of a table, with its label, and does
// not stop at the first.
void Check(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        const Built got = Build(c.item, c.caller, c.codes);
        EXPECT_EQ(got.full, c.full) << c.what;
        EXPECT_EQ(got.shortName, c.shortName) << c.what;
        EXPECT_EQ(got.description, c.description) << c.what;
    }
}

TEST(ItemName, CountsPartsOfTheNameAndGroupsOfWords) {
    ItCliScope scope;
    // A prefix word lets the 587 word after it put the class name first.
    const std::vector<uint32_t> prefixed = {NamePart(0), W(587, 2, 0)};
    // Ids that come from the constant tables are looked up, not written as numbers. The argument
    // matches the word under test: class 2 for W(587, 2, 0) here, dye 1 for W(589, 1, 0) below.
    const std::string partText = "[" + S(ConstCharGetItemWordB(2)) + "]";
    const std::string tableD = "[" + S(ConstCharGetItemWordE(2)) + "]";
    const std::string dye = "[" + S(ConstItemGetDyeNameId(1)) + "]";
    const std::string counted3 = "2357(1=3, 10=[9001])";
    // The quantity goes into the full name; the short name is counted only with caller flag 0x400.
    // In descriptions, text 2 separates lines. The line of word 580 comes first even where its
    // word is last. A value field is signed in ten bits: 1021 - 1024 = -3, which the 556 row shows
    // as 3 in the format for negative values.
    Check({
        {"quantity 1 is the base name alone", {}, 0, {}, "9001", "9001", ""},
        {"quantity 3 counts", {.quantity = 3}, 0, {}, counted3, "9001", ""},
        {"caller 0x400 always counts", {}, 0x400, {}, "2357(1=1, 10=[9001])", "2357(1=1, 10=[9001])", ""},
        {"type 20 counts its unit value", {.type = 20, .unitValue = 7}, 0, {}, "2357(1=7, 10=[9001])", "9001", ""},
        {"type 17 takes only header and trailer lines",
         {.type = 17},
         0x40 | 0x20,
         {W(528, 0, 5), W(580, 4, 0)},
         "9001",
         "9001",
         "2461 + 2 + 2462"},
        {"words up to the group end make one line, its clauses after it",
         {},
         0,
         {W(3, 0, 0), W(528, 0, 5), W(607, 0, 0), W(555, 0, 7, kGroupEnd), W(580, 4, 0, kGroupEnd)},
         "9001",
         "9001",
         "2464(1=4) + 2 + 2436(10=[2372], 1=5) + 2470 + 2466(1=7) + 2472(10=[2477])"},
        {"only the last 556 word counts, negative values take the second format",
         {},
         0,
         {W(556, 5, 0, kGroupEnd), W(528, 0, 2, kGroupEnd), W(556, 1021, 0, kGroupEnd)},
         "9001",
         "9001",
         "2430(10=[2071], 1=3) + 2 + 2436(10=[2372], 1=2)"},
        {"a class-name prefix", {.quantity = 3}, 0, prefixed, "2358(1=3, 10=[9001], 11=" + partText + ")",
         "2352(10=[9001], 11=" + partText + ")", ""},
        {"caller 0x100 leaves out a name-part word and the word after it",
         {},
         0x100,
         {NamePart(0), W(587, 2, 0), W(607, 0, 0)},
         "9001",
         "9001",
         "2470"},
        {"a unique item takes no prefix", {.itemFlags = 0x10}, 0, prefixed, "9001", "9001", ""},
        {"a unique PvP item does", {.itemFlags = 0x10000010}, 0, prefixed,
         "2352(10=[9001], 11=" + partText + ")", "2352(10=[9001], 11=" + partText + ")", ""},
        {"589 value 1 writes its line and a suffix of the second form",
         {.quantity = 2},
         0,
         {W(589, 1, 0)},
         "2362(1=2, 10=[9001], 12=[8(10=" + dye + ")])",
         "2356(10=[9001], 12=[8(10=" + dye + ")])",
         "2442(10=[2378], 11=" + dye + ")"},
        {"a suffix word between small code 8 and a 546 word names table D",
         {},
         0,
         {W(8, 2, 0), NamePart(0, 1), W(546, 4, 0)},
         "2355(10=[9001], 12=" + tableD + ")",
         "2355(10=[9001], 12=" + tableD + ")",
         "2436(10=[2382], 1=4) + 2472(10=[2479(10=[" + S(ConstCharGetItemWordD(2)) + "])])"},
    });
}

TEST(ItemName, ColourRulesWrapLinesAndNames) {
    ItCliScope scope;
    // The argument part of a colour wrapper around the line that word 528 with value 5 makes. A
    // case puts the wrapper's id in front, so "2364" + line is that line in the plain colour.
    const std::string line = "(10=[2436(10=[2372], 1=5)])";
    const std::vector<uint32_t> words = {W(528, 0, 5)};
    // Caller flag 0x1 turns the wrapping on; without it the same words give bare texts, as in the
    // test above. Line and name choose their colour separately: flags 0x420000 are blue 0x400000
    // and green 0x20000 together, and the line turns out blue while the name turns out green.
    Check({
        {"plain item: colour 3, name 2367", {}, 0x1, words, "2367(10=[9001])", "2367(10=[9001])", "2364" + line},
        {"blue 0x400000: colour 4", {.itemFlags = 0x400000}, 0x1, words, "2370(10=[9001])", "2370(10=[9001])",
         "2370" + line},
        {"green 0x20000: colour 5", {.itemFlags = 0x20000}, 0x1, words, "2368(10=[9001])", "2368(10=[9001])",
         "2368" + line},
        {"blue wins the line, green the name", {.itemFlags = 0x420000}, 0x1, words, "2368(10=[9001])",
         "2368(10=[9001])", "2370" + line},
        {"unique: colour 6", {.itemFlags = 0x10}, 0x1, words, "2371(10=[9001])", "2371(10=[9001])", "2371" + line},
        {"unique PvP: colour 7", {.itemFlags = 0x10000010}, 0x1, words, "65820(10=[9001])", "65820(10=[9001])",
         "65820" + line},
        {"lines of colours 1 and 0 keep the plain name wrapping",
         {},
         0x1,
         {W(580, 4, 0, kGroupEnd), W(581, 0, 3)},
         "2365(10=[9001])",
         "2365(10=[9001])",
         "2363(10=[2464(1=4)]) + 2 + 2366(10=[2438(10=[2377], 1=3)])"},
    });
}

TEST(ItemName, RequirementsValuesPricesAndTableLines) {
    ItCliScope scope;
    const std::string attr3 = "[" + S(ConstAttribGetNameId(3)) + "]";
    // Word 633 carries the attribute in its upper field and the required value in its low byte, so
    // W(633, 3, 9) asks for 9 in attribute 3.
    const std::string clause = "2472(10=[2473(10=" + attr3 + ", 1=9)])";
    const uint32_t typeName = ItemTypeTable(2).nameText;
    // Without a name for type 2, the expected text of the 603 case would be built from the marker
    // for "no text".
    ASSERT_NE(typeName, kConstTextNone);
    const std::string cls = S(ConstCharGetItemWordC(2));
    // Some expected numbers are worked out. Money is split at 1000: a price of 1500 shows as 1 and
    // 500, and a stack of 4 at 250 each is worth 1000, shown as 1. Word 573 with 30 and 10 gives
    // 20 at level 10 but shows both ends at level 0. Word 620 with 5 gives lines of 15, 10 and 5,
    // except on type 4, where 5 stands alone.
    Check({
        {"a requirement clause after its line", {}, 0, {W(633, 3, 9), W(641, 5, 0)}, "9001", "9001",
         "2436(10=[2372], 1=5) + " + clause},
        {"caller 0x200 marks a wrapped requirement clause",
         {},
         0x1 | 0x200,
         {W(633, 3, 9), W(641, 5, 0)},
         "2367(10=[9001])",
         "2367(10=[9001])",
         "2364(10=[2436(10=[2372], 1=5)]) + 2369(10=[" + clause + "])"},
        {"the value line of a stack", {.quantity = 4, .itemFlags = 0x1, .unitValue = 250}, 0x80, {},
         "2357(1=4, 10=[9001])", "9001", "2442(10=[2393], 11=[2499(1=1)])"},
        {"a price line and the price mark", {.price = 1500}, 0x8, {}, "9001 + 71729", "9001 + 71729",
         "2442(10=[71728], 11=[2500(1=1, 2=500)])"},
        {"603 names the upgrade's target type", {.type = 8, .itemFlags = 0x4000000}, 0, {W(603, 2, 0)}, "9001",
         "9001", "37404(10=[56363(10=[" + S(typeName) + "])])"},
        {"573 interpolates with the level", {.level = 10}, 0, {W(573, 30, 10)}, "9001", "9001",
         "2438(10=[2372], 1=20) + 2472(10=[51163])"},
        {"573 at level 0 shows the range", {}, 0, {W(573, 30, 10)}, "9001", "9001",
         "2440(10=[2372], 1=10, 2=30) + 2472(10=[51163])"},
        {"a triple line on a plain type", {}, 0, {W(620, 0, 5)}, "9001", "9001",
         "2436(10=[2383], 1=15) + 2472(10=[51815]) + 2 + 2436(10=[2383], 1=10) + 2472(10=[51816]) + 2 + "
         "2436(10=[2383], 1=5) + 2472(10=[51817])"},
        {"a triple line on type 4 is one line", {.type = 4}, 0, {W(620, 0, 5)}, "9001", "9001",
         "2436(10=[2383], 1=5)"},
        {"the class line names the class of a 587 word", {}, 0, {W(587, 2, 0), W(584, 9, 3)}, "9001", "9001",
         "2441(10=[2382], 11=[" + cls + "], 1=3, 2=9)"},
        {"attribute 45 requirement lines",
         {},
         0,
         {W(633, 45, 6), W(634, 9, 3)},
         "9001",
         "9001",
         "2440(10=[2382], 1=3, 2=9) + 2472(10=[2473(10=[2104], 1=6)]) + 2 + "
         "2440(10=[2382], 1=3, 2=9) + 2472(10=[2473(10=[2078], 1=6)]) + 2 + "
         "2440(10=[2382], 1=3, 2=9) + 2472(10=[2473(10=[2092], 1=6)]) + 2 + "
         "2440(10=[2382], 1=3, 2=9) + 2472(10=[2473(10=[2098], 1=6)]) + 2 + "
         "2440(10=[2382], 1=3, 2=9) + 2472(10=[2473(10=[2146], 1=6)])"},
    });
}

TEST(ItemName, WordsPastTheirTablesAreLeftOutAndLoggedOnce) {
    ItCliScope scope;
    LogCapture log;
    // What the two good words, 580 and 528, produce by themselves. Equality with this shows that
    // the bad words around them add nothing and do not stop the build.
    const std::string kept = "2464(1=4) + 2 + 2436(10=[2372], 1=5)";
    // Large indices are spread over both fields of a word: W(582, 19, 0x88) is 19 * 256 + 136 =
    // 5000, and W(632, 1, 0x90) is 256 + 144 = 400. The last word is a good one in nearly every
    // case, so giving up at a bad word would lose its line.
    Check({
        {"attribute 51 and 60 in small codes 1 and 14, table C 12, 589 value 14, requirement attribute 60",
         {},
         0,
         {W(1, 51, 3), W(14, 60, 2), W(528, 0, 5, kGroupEnd), W(8, 12, 0), W(589, 14, 0, kGroupEnd), W(633, 60, 1),
          W(635, 7, 0, kGroupEnd), W(580, 4, 0)},
         "9001",
         "9001",
         kept},
        {"skill 5000, name part 600, item text 400, K1 index 13, table E 20, class 14",
         {},
         0,
         {W(582, 19, 0x88), NamePart(600), W(528, 0, 5), W(632, 1, 0x90, kGroupEnd), W(611, 13, 0), W(631, 0, 20),
          W(587, 14, 0, kGroupEnd), W(580, 4, 0)},
         "9001",
         "9001",
         kept},
        {"a requirement line without a requirement attribute", {}, 0,
         {W(528, 0, 5, kGroupEnd), W(637, 3, 0), W(580, 4, 0)}, "9001", "9001", kept},
    });
    const std::string lines = log.Take();
    size_t count = 0;
    // Counts the marks by searching again from one character past the last hit.
    for (size_t at = lines.find("ItemName:"); at != std::string::npos; at = lines.find("ItemName:", at + 1))
        ++count;
    // One line for the three builds: a build logs once, and the rate limit
    // of lines about outside data holds the later builds' lines back.
    EXPECT_EQ(count, 1u) << lines;
}

TEST(ItemName, AnyWordsTheServerSendsGiveValidTexts) {
    ItCliScope scope;
    LogCapture log;
    // A fixed seed gives the same words on each run, so the round number printed on failure is
    // enough to repeat it. It must not be 0, since the shifts and xors below would then give 0 for
    // ever.
    uint32_t seed = 0x9e3779b9u;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    std::vector<uint32_t> codes(6);
    for (uint32_t round = 0; round < 20000; ++round) {
        for (uint32_t &w : codes) {
            // Mostly known codes (1..20, 513..649) with any values and bits.
            const uint32_t pick = next() % 4;
            // A quarter of the draws take codes 1 to 20, half take 513 to 649 and the last quarter
            // take any code from 0 to 1023.
            const uint32_t code = pick == 0 ? 1 + next() % 20 : pick == 3 ? next() % 1024 : 513 + next() % 137;
            // The mask clears the ten bits that hold the code and leaves the others random,
            // including the group end and the two bits above the code.
            w = (next() & 0xc00fffffu) | (code << 20);
        }
        // Filled in field order: type, quantity, item flags, unit value, price, level. Quantity 0
        // and types up to 47 are included on purpose of the ranges, so the builder has to cope
        // with both.
        const Item item = {next() % 48, next() % 5, next(), next() % 3000, next() % 3, next() % 25};
        const Built got = Build(item, next() & 0x7ff, codes);
        // Both names must have text whatever the words are; the description may be empty. Show
        // also walks each text, so a badly formed one would come to light there.
        ASSERT_FALSE(got.full.empty()) << round;
        ASSERT_FALSE(got.shortName.empty()) << round;
        // Build has already turned the texts into strings, so their buffers can go; otherwise the
        // texts of 20000 rounds would pile up.
        TextBufferReleaseAll();
    }
}

TEST(ItCliItemName, StoredTextsAndQueriesWithTheirAdditions) {
    ItCliScope scope;
    LogCapture log;
    uint32_t existed = 0;
    ItCliItem *item = ItCliItemCreate({7, 107, 2, 0, 0, 0, 0, 0x40000000, 0}, nullptr, &existed);
    ASSERT_NE(item, nullptr);
    const uint32_t codes[] = {W(528, 0, 5)};
    // Quantity 3 and a single word. The stored texts are built from these, and the queries below
    // start from the same data.
    ItCliItemSetDetails(item, 0, 3, TextEncodeId(kBaseName), codes, 1);
    ItCliItemSetInscription(item, u"Tolvaric");

    const std::string counted = "2357(1=3, 10=[9001])";
    const std::string storedDescription = "2364(10=[2436(10=[2372], 1=5)])";
    // The record keeps its texts in the coloured form, with the count in the full name and not in
    // the short one.
    EXPECT_EQ(Show(item->fullName), "2367(10=[" + counted + "])");
    EXPECT_EQ(Show(item->shortName), "2367(10=[9001])");
    EXPECT_EQ(Show(item->description), storedDescription);

    // Flag 0x1 asks for the colour and 0x2 for the count: 3 gives both, 2 the count alone, 0 the
    // bare name. With 1 as last argument the count is left out even though flag 0x2 is set.
    EXPECT_EQ(Show(ItCliItemGetName(7, 3, 0)), "2367(10=[" + counted + "])");
    EXPECT_EQ(Show(ItCliItemGetName(7, 2, 0)), counted);
    EXPECT_EQ(Show(ItCliItemGetName(7, 2, 1)), "9001");
    EXPECT_EQ(Show(ItCliItemGetName(7, 0, 0)), "9001");

    const char16_t *name = nullptr, *description = nullptr;
    // The name comes back twice, as the return value and through the pointer, and both must be the
    // same text.
    EXPECT_EQ(ItCliItemGetText(7, 0x14, 0, &name, &description), name);
    EXPECT_EQ(Show(name), "9001");
    EXPECT_EQ(Show(description), "2436(10=[2372], 1=5) + 2 + 2503(7='Tolvaric') + 2 + 77462");
    ItCliItemGetTextEx(7, 0xff, 0, 0, &name, &description);
    EXPECT_EQ(Show(name), "2367(10=[" + counted + "])");
    EXPECT_EQ(Show(description), storedDescription + " + 2 + 2503(7='Tolvaric') + 2 + 77462");

    EXPECT_EQ(Show(ItCliItemGetDescription(7, 0xe5, 0)), storedDescription + " + 2 + 2503(7='Tolvaric')");
    EXPECT_EQ(Show(ItCliItemGetDescription(7, 0x10, 0)), "2436(10=[2372], 1=5) + 2 + 77462");
    EXPECT_EQ(Show(ItCliItemGetDescription(7, 0xe5, 4)), storedDescription + " + 2 + 2503(7='Tolvaric')");

    // An unknown id, and a name text that is no encoded text.
    EXPECT_EQ(Show(ItCliItemGetName(8, 3, 0)), "");
    // Replaces good details with plain characters that are not an encoded text. The earlier name
    // must not survive: the stored pointer becomes null, the query gives an empty text and the log
    // says why.
    ItCliItemSetDetails(item, 0, 3, u"Vendral", codes, 1);
    EXPECT_EQ(item->fullName, nullptr);
    EXPECT_EQ(Show(ItCliItemGetName(7, 2, 1)), "");
    EXPECT_NE(log.Take().find("no valid name text"), std::string::npos);
}

}  // namespace itnametest
}  // namespace
