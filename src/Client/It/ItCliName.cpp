// The item name builder: an item's base name, quantity, type, flags, values
// and code words become three encoded texts (full name with count, short
// name, description in three sections). Every text is made of text ids with
// arguments; the text system turns them into words of the current language.
//
// Code words come from the server. A word whose value indexes past one of
// the constant tables (an attribute, a class, a skill, a name part...)
// writes nothing and is logged once per build; the rest is built. Broken
// inputs of the builder's own callers (no base name) stay fatal.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"

namespace {
namespace itname {

// Builds item texts in one shared NameBuilder. ItemNameBuild resets it, writes header lines, cuts
// the code words into groups and lets ReadGroup turn each group into a pending line with clauses,
// which Finish moves into one of three sections. Words also leave a prefix, a suffix, a type name
// and values that later words read, so their order matters. The trailer lines follow, and the
// names are composed only after that, because they depend on what the words left. All of this
// state is shared, so one build must end before the next begins.
constexpr uint32_t kNone = kConstTextNone;
// One past the last attribute, so a requirement that was not given fails the bound check of
// AttribName without a test of its own.
constexpr uint32_t kNoAttrib = kConstAttribCount;  // 51
// Equal to the bound used by ClassName and SecondClassName, so it can never be a class a word
// sets.
constexpr uint32_t kNoClass = 14;
constexpr uint32_t kNameGrow = 128;

// Builder flags.
constexpr uint32_t kOwnColour = 0x1;
// Set when a class word follows a prefix part; ClassFormat then uses the item's own colour instead
// of colour 1.
constexpr uint32_t kClassColour = 0x2;
constexpr uint32_t kWrap = 0x4;
constexpr uint32_t kShowCount = 0x8;
constexpr uint32_t kOverride = 0x10;
// Set by the first prefix word even when it leaves no text, so later prefix words cannot fill the
// gap.
constexpr uint32_t kPrefixDone = 0x20;
constexpr uint32_t kSuffixDone = 0x40;
constexpr uint32_t kNoWords = 0x80;
constexpr uint32_t kPriceMark = 0x100;
constexpr uint32_t kCaller200 = 0x200;
// Tells Finish that the pending clauses hold a requirement; together with kCaller200 it selects
// another wrapping text.
constexpr uint32_t kReqAdded = 0x400;
constexpr uint32_t kKindTexts = 0x800;
constexpr uint32_t kSkipNameParts = 0x1000;
constexpr uint32_t kSecondForm = 0x2000;

// Word flags a name-part word leaves for the next word of its group.
constexpr uint32_t kWordOverride = 1;
constexpr uint32_t kWordPrefix = 2;
constexpr uint32_t kWordSuffix = 4;

// Item flags the builder reads.
constexpr uint32_t kFlagUnique = 0x10;
constexpr uint32_t kFlagGreen = 0x20000;
constexpr uint32_t kFlagBlue = 0x400000;
constexpr uint32_t kFlagPvp = 0x10000000;

// Wrapping text of each line colour (2 is replaced by the item's own).
constexpr uint32_t kColourWrap[9] = {2366, 2363, 0, 2364, 2370, 2368, 2371, 65820, 71727};

constexpr uint32_t kLineBreak = 2;
constexpr uint32_t kClauseJoin = 2475;
constexpr uint32_t kPlainText = 8;
constexpr uint32_t kRankText[3] = {2394, 2395, 2396};
// The kNone entries lie inside the table, so Lookup accepts them without logging; codes 606 and
// 611 test for them afterwards and write no line.
constexpr uint32_t kK1[13] = {kNone, 2444, 2445, 2446, 2448, 2449, 2450, 2447, 74690, 74699, kNone, 84431, 84432};
constexpr uint32_t kK4[5] = {69416, 69417, 69418, 69419, 69420};

// The state of one build. line and clauses are pending text that Finish moves into sections;
// prefix, suffix and typeName wait for ComposeName. The initial section 3 and colour 9 are outside
// the ranges Finish accepts, and Reset replaces them before use.
struct NameBuilder {
    uint32_t reqValue = 0;
    uint32_t reqAttr = kNoAttrib;
    TextString baseName = nullptr;
    uint32_t colour = 9;
    uint32_t klass = kNoClass;
    uint32_t flags = 0;
    uint32_t typeName = kNone;
    uint32_t itemFlags = 0;
    uint32_t itemType = kItCliNoType;
    uint32_t level = 0;
    // Carries a value from one word to a later one: codes 8, 579 and 600 write it, codes 546, 548,
    // 578 and 601 read it. Only Reset clears it, so it survives the end of a group.
    uint32_t storedValue = 0;
    uint32_t storedAttr = 0;
    uint32_t section = 3;
    TextWords clauses{kNameGrow};
    TextWords prefix{kNameGrow};
    TextWords line{kNameGrow};
    TextWords sections[3] = {TextWords{kNameGrow}, TextWords{kNameGrow}, TextWords{kNameGrow}};
    TextWords suffix{kNameGrow};
    TextWords description{kNameGrow};
    // The words being read.
    const uint32_t *codes = nullptr;
    uint32_t count = 0;
    bool badLogged = false;
};

NameBuilder g_itName;

// Fields of a code word.
uint32_t CodeId(uint32_t w) {
    // A word holds B in bits 0 to 7, A in bits 8 to 17, a skip mark in bit 18, a group end in bit
    // 19, the code in bits 20 to 29 and a mode in the top two. 0x2140030F is code 532 with A 3 and
    // B 15.
    return (w >> 20) & 0x3ff;
}
uint32_t ValA(uint32_t w) {
    return (w >> 8) & 0x3ff;
}
uint32_t ValB(uint32_t w) {
    return w & 0xff;
}
uint32_t ValAB(uint32_t w) {
    // A and B read as one 18-bit number, A * 256 + B: A 3 and B 15 give 783.
    return w & 0x3ffff;
}
int32_t SignedA(uint32_t w) {
    // A as a 10-bit two's complement number, -512 to 511: 1019 reads as -5.
    const int32_t a = int32_t(ValA(w));
    return a >= 512 ? a - 1024 : a;
}
int32_t SignedAB(uint32_t w) {
    // The same for all 18 bits: 0x3ffff reads as -1.
    const int32_t ab = int32_t(ValAB(w));
    return ab >= 0x20000 ? ab - 0x40000 : ab;
}

TextString Id(uint32_t id) {
    return TextEncodeId(id);
}

bool Unique(const NameBuilder &b) {
    // The pvp flag cancels the unique flag here, so such an item still takes a prefix and suffix,
    // though OwnColour gives it a colour of its own.
    return (b.itemFlags & kFlagUnique) && !(b.itemFlags & kFlagPvp);
}

// A constant table look-up by a value the server sent: false (logged once
// per build) when it lies past the table.
bool Lookup(NameBuilder &b, uint32_t word, uint32_t index, uint32_t bound, uint32_t (*table)(uint32_t),
            uint32_t *id) {
    // The bound is tested before the table function is called, because the index comes straight
    // from the word. On failure *id keeps its old value, so callers must leave before using it.
    if (index < bound) {
        *id = table(index);
        return true;
    }
    if (!b.badLogged)
        LogRateLimited(2, __FILE__, __LINE__,
                       "ItemName: code word 0x%08x names index %u past its table of %u; the word is left out", word,
                       index, bound);
    // One flag serves every table, so after the first bad word the rest of the build logs nothing
    // more, whatever table fails next.
    b.badLogged = true;
    return false;
}

bool AttribName(NameBuilder &b, uint32_t word, uint32_t a, uint32_t *id) {
    return Lookup(b, word, a, kConstAttribCount, ConstAttribGetNameId, id);
}
bool ClassName(NameBuilder &b, uint32_t word, uint32_t c, uint32_t *id) {
    return Lookup(b, word, c, 14, ConstCharGetItemWordB, id);
}
bool SecondClassName(NameBuilder &b, uint32_t word, uint32_t c, uint32_t *id) {
    return Lookup(b, word, c, 14, ConstCharGetItemWordC, id);
}
bool TableC(NameBuilder &b, uint32_t word, uint32_t i, uint32_t *id) {
    return Lookup(b, word, i, 12, ConstCharGetItemWordD, id);
}
bool TableD(NameBuilder &b, uint32_t word, uint32_t i, uint32_t *id) {
    return Lookup(b, word, i, 12, ConstCharGetItemWordE, id);
}
bool TableE(NameBuilder &b, uint32_t word, uint32_t i, uint32_t *id) {
    return Lookup(b, word, i, 9, ConstCharGetItemWordA, id);
}
// An identity function, so that Skill can use the bound check and logging of Lookup before it asks
// for the definition.
uint32_t SkillIndex(uint32_t skill) {
    return skill;
}
bool Skill(NameBuilder &b, uint32_t word, uint32_t skill, const SkillDef **def) {
    uint32_t index = 0;
    if (!Lookup(b, word, skill, kConstSkillCount, SkillIndex, &index))
        return false;
    *def = ConstGetSkill(index);
    return true;
}
bool K1(NameBuilder &b, uint32_t word, uint32_t i, uint32_t *id) {
    return Lookup(b, word, i, 13, [](uint32_t n) { return kK1[n]; }, id);
}

void Clause(NameBuilder &b, uint32_t id, TextParams params = {}) {
    // The joiner goes in only between two clauses. Clauses collect until a line is finished and
    // then follow that line.
    if (b.clauses.count)
        TextArrayAppendId(&b.clauses, kClauseJoin);
    TextArrayAppendIdParams(&b.clauses, id, params);
}

// In the parameter lists keys 1 and 2 carry numbers and keys 10 to 12 carry texts. The text is
// appended to the pending line, not finished, and the latest call decides section and colour for
// the whole line. Colour 2 means the item's own.
void Line(NameBuilder &b, uint32_t id, TextParams params = {}, uint32_t section = 1, uint32_t colour = 2) {
    TextArrayAppendIdParams(&b.line, id, params);
    b.section = section;
    b.colour = colour;
}

// "pos" with the value when it is 0 or more, else "neg" with its absolute
// value.
void SignedLine(NameBuilder &b, uint32_t pos, uint32_t neg, uint32_t label, int32_t value, uint32_t section = 1,
                uint32_t colour = 2) {
    if (value >= 0)
        Line(b, pos, {{10, Id(label)}, {1, uint32_t(value)}}, section, colour);
    else
        Line(b, neg, {{10, Id(label)}, {1, uint32_t(-value)}}, section, colour);
}

// The array is emptied before the new text is read, so with must not point into the same array;
// Finish therefore passes a freshly encoded text.
void Replace(TextWords *words, TextString with) {
    ArrayTruncate(words, 0);
    TextArrayConcat(words, with);
}

void Append(TextWords *words, TextString text) {
    TextArrayConcat(words, text);
}

// The name parts are taken only once and never for unique items.
void SetSuffix(NameBuilder &b, TextString text) {
    if (!Unique(b) && b.suffix.count == 0)
        Replace(&b.suffix, text);
}

// The order of the tests is the priority: unique comes before blue and blue before green. Unique
// with pvp gives 7, unique alone 6, and an item with none of the flags 3.
uint32_t OwnColour(const NameBuilder &b) {
    if (b.itemFlags & kFlagUnique)
        return b.itemFlags & kFlagPvp ? 7 : 6;
    if (b.itemFlags & kFlagBlue)
        return 4;
    if (b.itemFlags & kFlagGreen)
        return 5;
    return 3;
}

void Finish(NameBuilder &b) {
    // Without a line the clauses are left waiting, so a group that writes only clauses passes them
    // on to the next line that is finished.
    if (b.line.count == 0)
        return;
    ASSERTMSG(b.section < 3, "ItemName: line without a section");
    TextWords *section = &b.sections[b.section];
    if (section->count)
        TextArrayAppendId(section, kLineBreak);
    // Must come before the assertion, since entry 2 of kColourWrap is 0. The flag lasts for the
    // rest of the build and makes ComposeName wrap an otherwise plain name in 2367 instead of
    // 2365.
    if (b.colour == 2) {
        b.colour = OwnColour(b);
        b.flags |= kOwnColour;
    }
    ASSERTMSG(b.colour <= 8 && kColourWrap[b.colour] != 0, "ItemName: line colour without a wrapping text");
    if (b.flags & kWrap)
        Replace(&b.line, TextEncodeIdParams(kColourWrap[b.colour], {{10, b.line.data}}));
    // The clauses come after the line and get a wrapping of their own, so they do not take its
    // colour.
    Append(section, b.line.data);
    if (b.clauses.count) {
        TextString clauses = TextEncodeIdParams(2472, {{10, b.clauses.data}});
        if (b.flags & kWrap) {
            const bool marked = (b.flags & kCaller200) && (b.flags & kReqAdded);
            clauses = TextEncodeIdParams(marked ? 2369 : 2366, {{10, clauses}});
        }
        Append(section, clauses);
        // Cleared with the clauses it described, or the next line's clauses would be marked as a
        // requirement too.
        b.flags &= ~kReqAdded;
        ArrayTruncate(&b.clauses, 0);
    }
    ArrayTruncate(&b.line, 0);
}

// A line written and finished at once.
void OneLine(NameBuilder &b, uint32_t id, uint32_t section, uint32_t colour, TextParams params = {}) {
    // Takes along any clause added before the call, which is how the list helpers give every line
    // its own clause.
    Line(b, id, params, section, colour);
    Finish(b);
}

bool RequirementClause(NameBuilder &b, uint32_t word) {
    // Uses the attribute and value that HeaderLines took from the 633 word. False means that no
    // clause was added; a line already written by the caller stays.
    uint32_t name = 0;
    if (!AttribName(b, word, b.reqAttr, &name))
        return false;
    Clause(b, 2473, {{10, Id(name)}, {1, b.reqValue}});
    b.flags |= kReqAdded;
    return true;
}

// The attribute's name, with the rank word for ranks 1..3.
TextString AttribRankText(uint32_t nameId, uint32_t rank) {
    // Rank 1 picks entry 0 of kRankText and rank 3 entry 2. Rank 0 and ranks above 3 give the bare
    // name.
    if (rank >= 1 && rank <= 3)
        return TextEncodeIdParams(2443, {{10, Id(nameId)}, {11, Id(kRankText[rank - 1])}});
    return Id(nameId);
}

// Index of a later word of the list with this code, or count when none.
bool LaterWord(const NameBuilder &b, uint32_t at, uint32_t code, uint32_t *found = nullptr) {
    // Searches to the end of the whole list, across group ends. The result is only whether a word
    // exists; found receives the word itself, not its index, and stays untouched when there is
    // none.
    for (uint32_t i = at + 1; i < b.count; ++i)
        if (CodeId(b.codes[i]) == code) {
            if (found)
                *found = b.codes[i];
            return true;
        }
    return false;
}

void SkillLine(NameBuilder &b, uint32_t word, uint32_t skill, uint32_t rank, uint32_t wordFlags) {
    const SkillDef *def = nullptr;
    if (!Skill(b, word, skill, &def))
        return;
    // True only when the word just before was a suffix name part; the skill then also names the
    // item.
    if (wordFlags & kWordSuffix) {
        TextString name = Id(def->nameId);
        if (rank >= 1 && rank <= 3)
            name = TextEncodeIdParams(2443, {{10, name}, {11, Id(kRankText[rank - 1])}});
        SetSuffix(b, TextEncodeIdParams(kPlainText, {{10, name}}));
    }
    if (def->flags & 0x10000)
        Clause(b, kPlainText, {{10, Id(2481)}});
    if (def->flags & 0x20000)
        Clause(b, kPlainText, {{10, Id(2482)}});
    // Spreads ranks over attribute levels with integer division: rank 1 gives 1 / 2 = 0, rank 2
    // gives 16 / 2 = 8 and rank 3 gives 31 / 2 = 15. Rank 0 is level 0 as well.
    const uint32_t attribLevel = rank >= 1 ? (15 * (rank - 1) + 1) / 2 : 0;
    const int32_t value = ConstSkillScale(attribLevel, int32_t(def->scale1[0]), int32_t(def->scale1[1]));
    const TextString text = TextEncodeIdParams(def->descriptionId, {{1, uint32_t(value)}});
    OneLine(b, kPlainText, 1, 2, {{10, text}});
}

// The class-line format with values B and A: class none gives 2440, else
// 2441 with the class's second name.
bool ClassFormat(NameBuilder &b, uint32_t word, uint32_t valueB, uint32_t valueA) {
    // klass comes from a 587 word, so that word has to stand earlier in the list to have an
    // effect. B fills number 1 of the format and A number 2.
    if (b.klass == kNoClass) {
        Line(b, 2440, {{10, Id(2382)}, {1, valueB}, {2, valueA}}, 0, 1);
        return true;
    }
    uint32_t second = 0;
    // On failure nothing has been written yet, so the caller can leave without a half-built line.
    if (!SecondClassName(b, word, b.klass, &second))
        return false;
    Line(b, 2441, {{10, Id(2382)}, {11, Id(second)}, {1, valueB}, {2, valueA}}, 0,
         b.flags & kClassColour ? 2 : 1);
    return true;
}

void AttributeRequirementLines(NameBuilder &b, uint32_t word, uint32_t valueB, uint32_t valueA) {
    static constexpr uint32_t k45[] = {2104, 2078, 2092, 2098, 2146, 0};
    static constexpr uint32_t k46[] = {2078, 2080, 2082, 2084, 0};
    static constexpr uint32_t k47[] = {2092, 2086, 2090, 2088, 0};
    static constexpr uint32_t k48[] = {2098, 2094, 2096, 2100, 2102, 0};
    static constexpr uint32_t k49[] = {2104, 2106, 2110, 2108, 0};
    static constexpr uint32_t k50[] = {2144, 2148, 2150, 2146, 0};
    static constexpr const uint32_t *kLists[] = {k45, k46, k47, k48, k49, k50};
    // A single attribute becomes a list of one entry ended by 0, so the loop below serves both
    // cases.
    uint32_t own[2] = {0, 0};
    const uint32_t *texts = own;
    // These attributes stand for a set and are not looked up by name: 46 picks k46 and gives four
    // lines, 45 gives five.
    if (b.reqAttr >= 45 && b.reqAttr <= 50)
        texts = kLists[b.reqAttr - 45];
    else if (!AttribName(b, word, b.reqAttr, &own[0]))
        return;
    for (; *texts; ++texts) {
        if (!ClassFormat(b, word, valueB, valueA))
            return;
        Clause(b, 2473, {{10, Id(*texts)}, {1, b.reqValue}});
        b.flags |= kReqAdded;
        // Finishing inside the loop gives each text its own line with its own requirement clause;
        // otherwise all would run together.
        Finish(b);
    }
}

// Lines for three, two or one times the value by item type.
void TripleLine(NameBuilder &b, uint32_t format, TextString label, uint32_t value) {
    // With value 10, type 7 shows 30, type 19 shows 20, and types 4, 13 and 16 show 10. Any other
    // type gets all three lines, 30, 20 and 10, each with a clause.
    switch (b.itemType) {
    case 4:
    case 13:
    case 16: OneLine(b, format, 1, 2, {{10, label}, {1, value}}); return;
    case 7: OneLine(b, format, 1, 2, {{10, label}, {1, 3 * value}}); return;
    case 19: OneLine(b, format, 1, 2, {{10, label}, {1, 2 * value}}); return;
    default:
        Clause(b, 51815);
        OneLine(b, format, 1, 2, {{10, label}, {1, 3 * value}});
        Clause(b, 51816);
        OneLine(b, format, 1, 2, {{10, label}, {1, 2 * value}});
        Clause(b, 51817);
        OneLine(b, format, 1, 2, {{10, label}, {1, value}});
        return;
    }
}

// One line 2436 ([2372], value) per list entry, each with its clause.
template <typename ClauseOf>
void ListLines(NameBuilder &b, uint32_t value, std::initializer_list<uint32_t> entries, ClauseOf clauseOf) {
    for (uint32_t n : entries) {
        // The clause must be pending before OneLine runs, since OneLine finishes the line and
        // takes the clauses with it.
        clauseOf(n);
        OneLine(b, 2436, 1, 2, {{10, Id(2372)}, {1, value}});
    }
}

void NamePartWord(NameBuilder &b, uint32_t word, uint32_t *wordFlags) {
    uint32_t id = 0;
    // Name parts use their own bit layout: bit 0 selects suffix or prefix, bits 1 to 16 are the
    // table index and bit 17 marks a type name. Low bits 0x25 mean suffix part 18.
    if (!Lookup(b, word, (word >> 1) & 0xffff, kConstItemNamePartCount, ConstItemGetNamePartId, &id))
        return;
    // wordFlags is set even when this kind of part was already taken, so the next word still
    // learns what it belongs to.
    if (word & (1u << 17)) {
        *wordFlags = kWordOverride;
        if (!(b.flags & kOverride)) {
            b.typeName = id;
            // For type 8 no line is written, because ComposeName makes the whole name from
            // typeName.
            if (b.itemType != 8 && id != kNone)
                OneLine(b, 56261, 1, 2, {{10, Id(id)}});
            b.flags |= kOverride;
        }
    } else if (word & 1) {
        *wordFlags = kWordSuffix;
        if (!(b.flags & kSuffixDone)) {
            if (id != kNone)
                SetSuffix(b, Id(id));
            b.flags |= kSuffixDone;
        }
    } else {
        *wordFlags = kWordPrefix;
        if (!(b.flags & kPrefixDone)) {
            // The part is dropped when it has no text, the item is unique or a prefix exists. The
            // done flag is set in all these cases.
            if (id != kNone && !Unique(b) && b.prefix.count == 0)
                Replace(&b.prefix, Id(id));
            b.flags |= kPrefixDone;
        }
    }
}

void SmallCode(NameBuilder &b, uint32_t word, uint32_t code, uint32_t *wordFlags) {
    const uint32_t a = ValA(word), v = ValB(word);
    uint32_t id = 0;
    // Most of these codes only add a clause and rely on another word to write the line it follows.
    switch (code) {
    case 1:
    case 14:
        if (!AttribName(b, word, a, &id))
            return;
        Clause(b, code == 1 ? 2473 : 2483, {{10, Id(id)}, {1, v}});
        b.flags |= kReqAdded;
        return;
    case 2: return;
    case 3: Clause(b, 2477); return;
    case 4: Clause(b, 2480); return;
    // A class past the table gets text 3 here instead of being logged and left out.
    case 5: Clause(b, 2476, {{10, a >= 14 ? Id(3) : Id(ConstCharGetItemWordC(a))}}); return;
    case 6:
        // Mode 2 in the top bits makes this a requirement clause of the current line; otherwise it
        // is a line of its own in section 2.
        if ((word >> 30) == 2) {
            Clause(b, 2473, {{10, Id(2390)}, {1, a}});
            b.flags |= kReqAdded;
        } else {
            Line(b, 2474, {{10, Id(2389)}, {1, a}}, 2, 0);
        }
        return;
    case 7: NamePartWord(b, word, wordFlags); return;
    case 8:
        if (!TableC(b, word, a, &id))
            return;
        Clause(b, 2479, {{10, Id(id)}});
        // Kept for a 546 or 548 word two places further on, which may turn it into the suffix.
        b.storedValue = a;
        return;
    case 9: Clause(b, 2484); return;
    case 10: Clause(b, 2496); return;
    case 11:
    case 20:
        id = ItemKindGetText(a);
        if (id != kNone) {
            Clause(b, code == 11 ? 52124 : 52125, {{10, Id(id)}});
            b.flags |= kReqAdded;
        }
        return;
    case 12: Clause(b, 2489); return;
    case 13: Clause(b, 2495); return;
    case 15: Clause(b, 27726, {{1, a}}); return;
    case 16: Clause(b, 31874, {{1, a}}); return;
    case 17: Clause(b, 2490); return;
    case 18: Clause(b, 52062); return;
    case 19: Clause(b, 52064); return;
    default: return;
    }
}

// Codes 514..554 and 557..568: an optional clause, then one line of format
// with label and value.
struct PlainRow {
    uint16_t code;
    uint16_t clause;  // 0 none
    uint16_t format;
    uint16_t label;
    uint8_t value;  // 0 B, 1 A, 2 100 - A
};
constexpr PlainRow kPlainRows[] = {
    {514, 2485, 2430, 2372, 0},  {515, 0, 2431, 2374, 2},     {516, 0, 2431, 2375, 2},
    {517, 0, 2431, 2379, 0},     {518, 0, 2431, 2380, 0},     {520, 2487, 2430, 56143, 0},
    {521, 2488, 2430, 56143, 0}, {522, 2490, 2430, 56143, 0}, {523, 0, 2430, 2383, 0},
    {524, 0, 2430, 2385, 0},     {525, 0, 2430, 2386, 0},     {526, 0, 2430, 2387, 0},
    {528, 0, 2436, 2372, 0},     {530, 2477, 2436, 2372, 0},  {531, 2477, 2436, 2372, 0},
    {533, 2480, 2436, 2372, 0},  {534, 2480, 2436, 2372, 0},  {535, 2484, 2436, 2372, 0},
    {536, 2485, 2436, 2372, 0},  {537, 2487, 2436, 2372, 0},  {540, 2488, 2436, 2372, 0},
    {541, 0, 2437, 2374, 1},     {547, 0, 2437, 2380, 0},     {549, 2478, 2437, 2380, 0},
    {550, 2487, 2437, 2380, 0},  {553, 2488, 2437, 2380, 0},  {554, 2490, 2437, 2380, 0},
    {557, 0, 2436, 2383, 0},     {559, 2487, 2436, 2383, 0},  {562, 2488, 2436, 2383, 0},
    {564, 0, 2436, 2386, 1},     {566, 2487, 2436, 2386, 1},  {567, 2488, 2436, 2386, 1},
    {568, 2490, 2436, 2386, 1},  {574, 0, 2437, 2373, 0},     {593, 0, 2438, 2384, 0},
    {594, 0, 2438, 2388, 1},     {639, 0, 2430, 56143, 1},
};

// Codes with a clause 2492/2491 ([2386], A) and a line of format with label
// and B.
struct ThresholdRow {
    uint16_t code;
    uint16_t clause;
    uint16_t format;
    uint16_t label;
};
constexpr ThresholdRow kThresholdRows[] = {
    {538, 2492, 2436, 2372}, {539, 2491, 2436, 2372}, {551, 2492, 2437, 2380},
    {552, 2491, 2437, 2380}, {560, 2492, 2436, 2383}, {561, 2491, 2436, 2383},
};

// Signed lines 2436 ± 2430 with a label and sA, by code.
constexpr uint16_t kSignedRows[][2] = {
    {527, 2372}, {558, 2072}, {563, 2069}, {565, 2070}, {613, 2071}, {619, 56143},
};

// Clause 2439 ([2376], A) first.
void ChanceClause(NameBuilder &b, uint32_t value) {
    Clause(b, 2439, {{10, Id(2376)}, {1, value}});
}

// Main codes 514..649; at is the word's index in the whole list.
void MainCode(NameBuilder &b, uint32_t word, uint32_t code, uint32_t at, uint32_t groupStart, uint32_t wordFlags) {
    const uint32_t a = ValA(word), v = ValB(word), ab = ValAB(word);
    // The three tables are searched before the switch, so a code listed in one of them never
    // reaches a case there.
    for (const PlainRow &r : kPlainRows)
        if (r.code == code) {
            if (r.clause)
                Clause(b, r.clause);
            // Code 515 has 2 in its last column, so A 80 is shown as 100 - 80 = 20; code 541 has 1
            // and shows A itself.
            const uint32_t value = r.value == 0 ? v : r.value == 1 ? a : 100 - a;
            Line(b, r.format, {{10, Id(r.label)}, {1, value}});
            return;
        }
    for (const ThresholdRow &r : kThresholdRows)
        if (r.code == code) {
            // A is the limit named in the clause and B the value of the line: code 538 with A 50
            // and B 5 puts 50 in clause 2492 and 5 in the line.
            Clause(b, r.clause, {{10, Id(2386)}, {1, a}});
            Line(b, r.format, {{10, Id(r.label)}, {1, v}});
            return;
        }
    for (const auto &r : kSignedRows)
        if (r[0] == code) {
            // A is read as signed: 527 with A 1019 is -5 and becomes format 2430 with 5.
            SignedLine(b, 2436, 2430, r[1], SignedA(word));
            return;
        }
    uint32_t id = 0, id2 = 0;
    const SkillDef *skill = nullptr;
    switch (code) {
    case 519: ChanceClause(b, a); Line(b, 2430, {{10, Id(56143)}, {1, v}}); return;
    case 529:
        if (!SecondClassName(b, word, a, &id))
            return;
        Clause(b, 2476, {{10, Id(id)}});
        Line(b, 2436, {{10, Id(2372)}, {1, v}});
        return;
    case 532:
        if (!TableC(b, word, a, &id))
            return;
        Clause(b, 2479, {{10, Id(id)}});
        Line(b, 2436, {{10, Id(2372)}, {1, v}});
        return;
    case 542:
    case 543:
        if (!AttribName(b, word, a, &id))
            return;
        Clause(b, code == 542 ? 2482 : 2481);
        // The suffix carries a rank word only for B 1 to 3, while the line shows B whatever it is.
        if (wordFlags & kWordSuffix)
            SetSuffix(b, TextEncodeIdParams(kPlainText, {{10, AttribRankText(id, v)}}));
        Line(b, 2436, {{10, Id(id)}, {1, v}});
        return;
    case 544: ChanceClause(b, a); Line(b, 2432, {{10, Id(2375)}}); return;
    case 545:
    case 569:
        // The attribute sits in B here, since A is taken by the chance.
        if (!AttribName(b, word, v, &id))
            return;
        ChanceClause(b, a);
        Line(b, 2433, {{10, Id(code == 545 ? 2375 : 2392)}, {11, Id(id)}});
        return;
    case 546:
    case 548:
        if (code == 546)
            SignedLine(b, 2436, 2430, 2382, SignedA(word));
        else
            SignedLine(b, 2437, 2431, 2382, SignedA(word));
        // Needs three neighbours in one group: a code 8 word, a suffix name part and this word.
        // The groupStart test comes first, so a word of the group before is not read; with a group
        // starting at 4, this word is at 6 or later.
        if ((wordFlags & kWordSuffix) && at >= groupStart + 2 && CodeId(b.codes[at - 2]) == 8 &&
            TableD(b, word, b.storedValue, &id))
            SetSuffix(b, Id(id));
        return;
    case 555: Line(b, 2466, {{1, v}}); return;
    case 556:
        // Only the last 556 word of the whole list writes a line, so several of them do not repeat
        // it. Codes 572 and 584 work the same way.
        if (!LaterWord(b, at, 556))
            SignedLine(b, 2436, 2430, 2071, SignedA(word), 0, 1);
        return;
    case 570:
        ChanceClause(b, a);
        if (v == 1)
            Line(b, 2432, {{10, Id(2392)}}, 0, 1);
        else
            Line(b, 2432, {{10, Id(2392)}});
        return;
    case 571: ChanceClause(b, v); Line(b, 2465); return;
    case 572:
        if (!LaterWord(b, at, 572))
            Line(b, 2438, {{10, Id(2372)}, {1, a}}, 0, 1);
        return;
    case 573:
        if (b.level != 0) {
            // Interpolates from B at level 0 to A at level 20: B 10, A 30 and level 10 give 10 +
            // 10 * 20 / 20 = 20. Multiplying first keeps the fraction until the one division.
            // Level 0 shows both ends instead.
            const uint32_t q = (b.level * (a - v)) / 20;
            Line(b, 2438, {{10, Id(2372)}, {1, v + q}}, 0, 1);
        } else {
            Line(b, 2440, {{10, Id(2372)}, {1, v}, {2, a}}, 0, 1);
        }
        Clause(b, 51163);
        return;
    case 575: ChanceClause(b, a); Line(b, 2437, {{10, Id(2373)}, {1, v}}); return;
    case 577:
        if (!AttribName(b, word, a, &id))
            return;
        Clause(b, 2497, {{1, v}});
        if (wordFlags & kWordSuffix)
            SetSuffix(b, Id(id));
        Line(b, 2436, {{10, Id(id)}, {1, 1}});
        return;
    case 578:
        // The attribute and value shown come from an earlier 579 word, so that word has to precede
        // this one.
        if (!Skill(b, word, ab, &skill) || !AttribName(b, word, b.storedAttr, &id))
            return;
        Clause(b, 2494, {{10, Id(skill->nameId)}});
        if (wordFlags & kWordSuffix)
            SetSuffix(b, TextEncodeIdParams(kPlainText, {{10, Id(skill->nameId)}}));
        Line(b, 2436, {{10, Id(id)}, {1, b.storedValue}});
        return;
    case 579:
        b.storedValue = v;
        b.storedAttr = a;
        return;
    case 580: Line(b, 2464, {{1, a}}, 0, 1); return;
    case 581: Line(b, 2438, {{10, Id(2377)}, {1, ab}}, 1, 0); return;
    case 582:
    case 583:
        if (!Skill(b, word, ab, &skill))
            return;
        Clause(b, 2481);
        Line(b, code == 582 ? 2468 : 2471, {{10, Id(skill->nameId)}});
        return;
    case 584:
        // ClassFormat runs only for the last 584 word. Dropping the class colour after it succeeds
        // returns later class lines to colour 1.
        if (!LaterWord(b, at, 584) && ClassFormat(b, word, v, a))
            b.flags &= ~kClassColour;
        return;
    case 585:
        // A is a percentage of the normal value: 125 shows 25, while 100 or less shows nothing.
        if (a >= 101)
            Line(b, 2437, {{10, Id(2380)}, {1, a - 100}}, 1, 1);
        return;
    case 587:
        // Both names are fetched before anything is stored, so a bad class leaves klass and the
        // prefix as they were.
        if (!ClassName(b, word, a, &id) || !SecondClassName(b, word, a, &id2))
            return;
        b.klass = a;
        if (wordFlags & kWordPrefix) {
            if (!Unique(b) && b.prefix.count == 0)
                Replace(&b.prefix, Id(id));
            b.flags |= kClassColour;
        }
        if (b.itemType == 8)
            Line(b, 2443, {{10, Id(2380)}, {11, Id(id2)}});
        return;
    case 589:
        // Colour 0 is a valid entry but writes nothing. For the others the colour name becomes the
        // suffix, and kSecondForm makes ComposeName choose the other set of suffix formats.
        if (!Lookup(b, word, a, kConstDyeColorCount, ConstItemGetDyeNameId, &id) || a == 0)
            return;
        if (a == 1)
            Line(b, 2442, {{10, Id(2378)}, {11, Id(id)}}, 0, 1);
        SetSuffix(b, TextEncodeIdParams(kPlainText, {{10, Id(id)}}));
        b.flags |= kSecondForm;
        return;
    case 595: return;  // read as a name-part word before the table
    case 596: Line(b, 2439, {{10, Id(2391)}, {1, v}}); return;
    case 600:
        // Skill and rank may be split over two words. If a 601 word follows, the skill is only
        // stored and that word writes the line; alone, this word writes it at rank 1.
        if (LaterWord(b, at, 601))
            b.storedValue = ab;
        else
            SkillLine(b, word, ab, 1, wordFlags);
        return;
    // The rank is stored from 0, so AB 2 means rank 3.
    case 601: SkillLine(b, word, b.storedValue, ab + 1, wordFlags); return;
    case 602: ChanceClause(b, v); Line(b, 2467); return;
    case 603:
        id = ItemTypeTable(a).nameText;
        if (id != kNone) {
            const bool marked = b.itemType == 8 && (b.itemFlags & 0x4000000);
            Line(b, 37404, {{10, marked ? TextEncodeIdParams(56363, {{10, Id(id)}}) : Id(id)}}, 2, 0);
        }
        return;
    case 606:
        // Entries 0 to 2 of kK1 are out of reach for this code, as A 0 already gives entry 3. The
        // line appears only when the caller asked for kind texts.
        if ((b.flags & kKindTexts) && K1(b, word, a + 3, &id) && id != kNone)
            Line(b, id, {}, 2, 0);
        return;
    case 607: Line(b, 2470); return;
    case 608: Line(b, 2469); return;
    case 609:
        if (b.itemType == 5 && Lookup(b, word, a, 5, [](uint32_t n) { return kK4[n]; }, &id))
            Line(b, 69415, {{10, Id(id)}}, 2, 0);
        return;
    case 610: Line(b, 2505, {}, 1, 1); return;
    case 611:
        if (K1(b, word, a, &id) && id != kNone)
            Line(b, id, {}, 2, 0);
        return;
    case 615:
        // B selects the text, starting at entry 2, and A is the number shown in it.
        if (K1(b, word, v + 2, &id))
            Line(b, id, {{1, a}}, 2, 1);
        return;
    case 620: TripleLine(b, 2436, Id(2383), v); return;
    case 621: TripleLine(b, 2436, Id(2386), a); return;
    case 622: ListLines(b, a, {1, 3, 5}, [&](uint32_t n) { Clause(b, 27726, {{1, n}}); }); return;
    case 623: ListLines(b, a, {1, 2, 3}, [&](uint32_t n) { Clause(b, 31874, {{1, n}}); }); return;
    case 624:
        // One line for each of four fixed texts, all with value A; B is the requirement in every
        // clause.
        ListLines(b, a, {2094, 2096, 2100, 2102}, [&](uint32_t t) { Clause(b, 2473, {{10, Id(t)}, {1, v}}); });
        return;
    case 625:
        id = ItemKindGetText(v);
        if (id != kNone)
            ListLines(b, a, {1, 2, 3, 4}, [&](uint32_t n) { Clause(b, 52126, {{10, Id(id)}, {1, n}}); });
        return;
    case 626: ListLines(b, a, {1, 3, 5}, [&](uint32_t n) { Clause(b, 52063, {{1, n}}); }); return;
    case 627:
        ListLines(b, a, {80, 60, 40, 20}, [&](uint32_t n) { Clause(b, 2491, {{10, Id(2386)}, {1, n}}); });
        return;
    case 628: Clause(b, 53730); Line(b, 2436, {{10, Id(2372)}, {1, a}}); return;
    case 629:
    case 646:
        if (SecondClassName(b, word, v, &id))
            TripleLine(b, 53729, Id(id), a);
        return;
    case 631:
        // 9 is one past the last entry of TableE and in B means that there is no second name. With
        // A 2 and B 5 the line for 5 is finished first and the line for 2 stays pending.
        if (a != 9 && v != 9) {
            if (!TableE(b, word, v, &id) || !TableE(b, word, a, &id2))
                return;
            Clause(b, 2482);
            OneLine(b, 2471, 1, 2, {{10, Id(id)}});
        } else if (!TableE(b, word, a, &id2)) {
            return;
        }
        Clause(b, 2482);
        Line(b, 2471, {{10, Id(id2)}});
        return;
    case 632:
        if (Lookup(b, word, ab, kConstItemModifierTextCount, ConstItemGetModifierTextId, &id))
            Line(b, id, {}, 2, 0);
        return;
    case 634:
        AttributeRequirementLines(b, word, v, a);
        b.flags &= ~kClassColour;
        return;
    case 635:
        // break, unlike return, leads to the AttribName call after the switch, which fails its
        // bound check and so logs the word.
        if (b.reqAttr >= kNoAttrib)
            break;
        Line(b, 2438, {{10, Id(2372)}, {1, a}}, 0, 1);
        RequirementClause(b, word);
        return;
    case 636:
        // Attribute 45 stands for a set, so the line is repeated and finished once for each of
        // five texts.
        if (b.reqAttr == 45) {
            for (uint32_t t : {2104u, 2078u, 2092u, 2098u, 2146u}) {
                SignedLine(b, 2436, 2430, 2071, SignedA(word), 0, 1);
                Clause(b, 2473, {{10, Id(t)}, {1, b.reqValue}});
                b.flags |= kReqAdded;
                Finish(b);
            }
            return;
        }
        if (b.reqAttr >= kNoAttrib)
            break;
        SignedLine(b, 2436, 2430, 2071, SignedA(word), 0, 1);
        RequirementClause(b, word);
        return;
    case 637:
    case 641:
        if (b.reqAttr >= kNoAttrib)
            break;
        if (code == 637)
            SignedLine(b, 2436, 2430, 2069, SignedA(word), 0, 1);
        else
            SignedLine(b, 2436, 2430, 2372, SignedA(word));
        RequirementClause(b, word);
        return;
    // The 18 low bits are split differently here: 16 bits of skill and 2 bits of rank. 0x10064 is
    // skill 100 at rank 2.
    case 638: SkillLine(b, word, word & 0xffff, ((word >> 16) & 3) + 1, wordFlags); return;
    case 640:
    case 642: {
        const uint32_t label = code == 640 ? 2375 : 2392;
        // No requirement is a normal case for this code and gets a text without an attribute. Only
        // another value past the table is logged.
        if (b.reqAttr == kNoAttrib) {
            ChanceClause(b, a);
            Line(b, 56260, {{10, Id(label)}});
        } else if (AttribName(b, word, b.reqAttr, &id)) {
            ChanceClause(b, a);
            Line(b, 2433, {{10, Id(label)}, {11, AttribRankText(id, 0)}});
        }
        return;
    }
    case 643:
        if (b.reqAttr == kNoAttrib)
            id = 56454;
        else if (!AttribName(b, word, b.reqAttr, &id))
            return;
        ChanceClause(b, a);
        Line(b, 2436, {{10, Id(id)}, {1, 1}});
        return;
    case 644: {
        uint32_t later = 0;
        // The attribute named here is the one in A of a later 542 word, not one of this word.
        if (LaterWord(b, at, 542, &later)) {
            if (!AttribName(b, word, ValA(later), &id))
                return;
        } else {
            id = 56454;
        }
        Clause(b, 2481);
        Line(b, 2436, {{10, Id(id)}, {1, v}});
        return;
    }
    case 645:
        // 9 is tested first, so an absent name is skipped without a log entry.
        if (a != 9 && TableE(b, word, a, &id)) {
            Clause(b, 2481);
            Line(b, 2471, {{10, Id(id)}});
        }
        return;
    case 649: SignedLine(b, 2436, 2430, 2069, SignedAB(word)); return;
    default: return;
    }
    // A requirement clause without a requirement attribute: the word is
    // left out like any word past its table.
    uint32_t unused = 0;
    AttribName(b, word, b.reqAttr, &unused);
}

// Reads the words first..last (inclusive) as one group.
void ReadGroup(NameBuilder &b, uint32_t first, uint32_t last) {
    uint32_t wordFlags = 0;
    for (uint32_t i = first; i <= last; ++i) {
        const uint32_t word = b.codes[i];
        // The flags of a name part reach exactly one word. They are taken and cleared before the
        // skip test, so a skipped word uses them up too.
        const uint32_t flagsNow = wordFlags;
        wordFlags = 0;
        if ((word >> 30) == 3 || (word & (1u << 18)))
            continue;
        const uint32_t code = CodeId(word);
        if (code == 595 || code == 7) {
            if (b.flags & kSkipNameParts) {
                // The next word depends on the name part for its suffix or prefix. If the part was
                // the last word, i passes last and the loop simply ends.
                ++i;  // the word after it goes too
                continue;
            }
            NamePartWord(b, word, &wordFlags);
        } else if (code >= 1 && code <= 20) {
            SmallCode(b, word, code, &wordFlags);
        } else if (code == 513) {
            Clause(b, 2484);
            Line(b, 2430, {{10, Id(2372)}, {1, ValB(word)}});
        } else if (code >= 514 && code <= 649) {
            MainCode(b, word, code, i, first, flagsNow);
        }
    }
    // Whatever the words left in the pending line becomes one line; codes that need several lines
    // have finished the earlier ones themselves.
    Finish(b);
}

void Reset(NameBuilder &b, TextString baseName, uint32_t itemType, uint32_t level, uint32_t itemFlags) {
    b.baseName = baseName;
    b.itemFlags = itemFlags;
    b.itemType = itemType;
    b.level = level;
    b.reqAttr = kNoAttrib;
    b.reqValue = 0;
    b.colour = 1;
    b.klass = kNoClass;
    b.flags = 0;
    b.typeName = kNone;
    b.storedValue = 0;
    b.storedAttr = 0;
    b.section = 2;
    b.badLogged = false;
    // description is not in this list: it keeps the text of an earlier build until Description
    // next runs. codes and count are set by ItemNameBuild.
    for (TextWords *w : {&b.clauses, &b.prefix, &b.line, &b.sections[0], &b.sections[1], &b.sections[2], &b.suffix})
        ArrayTruncate(w, 0);
}

void HeaderLines(NameBuilder &b, uint32_t callerFlags, uint32_t price) {
    const uint32_t f = b.itemFlags, type = b.itemType;
    // A price of 0 counts as no price, even when the caller asks for the mark.
    if ((callerFlags & 0x8) && price != 0)
        b.flags |= kPriceMark;
    if (callerFlags & 0x20)
        b.flags |= kKindTexts;
    if (f & 0x800000)
        OneLine(b, 2453, 1, 2);
    if ((f & 0x8000000) && !(f & 0x4000000))
        OneLine(b, 55327, 2, 2);
    if ((f & 0x2) && (f & 0x4000) && type != 0)
        OneLine(b, 70534, 2, 1);
    if (callerFlags & 0x40) {
        uint32_t id = 0;
        switch (type) {
        case 0:
        case 17: id = 2461; break;
        case 8: id = 2454; break;
        case 11:
            if (!(f & 0x20100))
                id = f & 0x20 ? 2458 : 2457;
            break;
        case 21: id = 2460; break;
        default: break;
        }
        if (id)
            OneLine(b, id, 0, 1);
    }
    // Items of type 17 get header and trailer lines, but none of their groups is read.
    if (type == 17)
        b.flags |= kNoWords;
    if ((f & 0x200000) && type != 5)
        OneLine(b, type == 32 ? 2451 : 2452, 2, 0);
    // Read ahead of the groups because codes 634 to 643 need the requirement wherever it stands in
    // the list. With several 633 words the last one counts; when the groups are read, the word
    // itself writes nothing.
    for (uint32_t i = 0; i < b.count; ++i)
        if (CodeId(b.codes[i]) == 633) {
            b.reqValue = ValB(b.codes[i]);
            b.reqAttr = ValA(b.codes[i]);
        }
}

void TrailerLines(NameBuilder &b, uint32_t callerFlags, uint32_t quantity, uint32_t unitValue, uint32_t price) {
    const uint32_t type = b.itemType;
    // The value shown is for the whole stack: 5 items at 250 give 1250.
    if ((callerFlags & 0x80) && unitValue != 0 && type != 20 && type != 3 && (b.itemFlags & 0x1))
        OneLine(b, 2442, 2, 0, {{10, Id(2393)}, {11, ItemFormatMoney(quantity * unitValue, 1)}});
    if (b.flags & kPriceMark)
        OneLine(b, 2442, 2, 8, {{10, Id(71728)}, {11, ItemFormatMoney(price, 1)}});
    if (b.flags & kKindTexts) {
        uint32_t id = 0;
        switch (type) {
        case 0:
        case 17: id = 2462; break;
        case 8: id = 2455; break;
        case 10: id = 2456; break;
        case 14: id = 2459; break;
        case 31: id = 2463; break;
        case 33: id = 771; break;
        case 34: id = 770; break;
        default: break;
        }
        if (id)
            Line(b, id, {}, 2, 0);
    }
    // The header and group lines are finished already, so only a kind text can be pending here.
    Finish(b);
}

TextString ComposeName(const NameBuilder &b, uint32_t count) {
    ASSERTMSG(b.baseName, "ItemName: no base name");
    // A type 8 item with a type name uses nothing else: base name, count, prefix, suffix and
    // colour wrapping are all passed over.
    if (b.itemType == 8 && b.typeName != kNone) {
        TextString name = TextEncodeIdParams(56261, {{10, Id(b.typeName)}});
        return b.flags & kPriceMark ? TextAppendId(name, 71729) : name;
    }
    const TextString n = b.baseName;
    // An empty array becomes null, so the tests below choose a format that has no gap for the
    // absent part.
    const TextString p = b.prefix.count ? b.prefix.data : nullptr;
    const TextString s = b.suffix.count ? b.suffix.data : nullptr;
    const bool second = b.flags & kSecondForm;
    TextString name;
    // A count of 0 or 1 is left out unless kShowCount is set; with that flag the short name is
    // written in the counted form as well.
    if (count > 1 || (b.flags & kShowCount)) {
        if (p && s)
            name = TextEncodeIdParams(second ? 2360 : 2359, {{1, count}, {10, n}, {11, p}, {12, s}});
        else if (p)
            name = TextEncodeIdParams(2358, {{1, count}, {10, n}, {11, p}});
        else if (s)
            name = TextEncodeIdParams(second ? 2362 : 2361, {{1, count}, {10, n}, {12, s}});
        else
            name = TextEncodeIdParams(2357, {{1, count}, {10, n}});
    } else if (p && s) {
        name = TextEncodeIdParams(second ? 2354 : 2353, {{10, n}, {11, p}, {12, s}});
    } else if (p) {
        name = TextEncodeIdParams(2352, {{10, n}, {11, p}});
    } else if (s) {
        name = TextEncodeIdParams(second ? 2356 : 2355, {{10, n}, {12, s}});
    } else {
        name = n;
    }
    // The default 2365 becomes 2367 when a line used the item's own colour, so the groups must
    // have been read before a name is composed.
    if (b.flags & kWrap) {
        const uint32_t f = b.itemFlags;
        uint32_t wrap = 2365;
        if (f & kFlagUnique)
            wrap = f & kFlagPvp ? 65820 : 2371;
        else if (f & kFlagGreen)
            wrap = 2368;
        else if (f & kFlagBlue)
            wrap = 2370;
        else if (b.flags & kOwnColour)
            wrap = 2367;
        name = TextEncodeIdParams(wrap, {{10, name}});
    }
    return b.flags & kPriceMark ? TextAppendId(name, 71729) : name;
}

// The non-empty sections joined by line breaks, in the builder's own array
// (valid until the next build).
TextString Description(NameBuilder &b) {
    ArrayTruncate(&b.description, 0);
    for (const TextWords &section : b.sections) {
        if (section.count == 0)
            continue;
        if (b.description.count)
            TextArrayAppendId(&b.description, kLineBreak);
        TextArrayConcat(&b.description, section.data);
    }
    // Never null: without any section the result is an empty text. Otherwise it points into the
    // builder's array, which a later build empties.
    return b.description.count ? b.description.data : u"";
}

}  // namespace itname
}  // namespace

TextString ItemNameBuild(TextString baseName, uint32_t quantity, uint32_t itemType, uint32_t level,
                         uint32_t callerFlags, uint32_t itemFlags, uint32_t unitValue, uint32_t price,
                         uint32_t wordCount, const uint32_t *codes, TextString *fullName, TextString *shortName,
                         TextString *description) {
    using namespace itname;
    NameBuilder &b = g_itName;
    Reset(b, baseName, itemType, level, itemFlags);
    b.codes = codes;
    // A null word list counts as empty, whatever wordCount says.
    b.count = codes ? wordCount : 0;
    if (callerFlags & 0x1)
        b.flags |= kWrap;
    if (callerFlags & 0x200)
        b.flags |= kCaller200;
    if (callerFlags & 0x400)
        b.flags |= kShowCount;
    if (callerFlags & 0x100)
        b.flags |= kSkipNameParts;
    HeaderLines(b, callerFlags, price);
    if (!(b.flags & kNoWords)) {
        uint32_t first = 0;
        // A group ends at a word with bit 19 or at the last word. With the bit on words 1 and 4 of
        // six, the groups are 0 to 1, 2 to 4 and 5 alone.
        for (uint32_t i = 0; i < b.count; ++i)
            if ((b.codes[i] & (1u << 19)) || i + 1 == b.count) {
                ReadGroup(b, first, i);
                first = i + 1;
            }
    }
    TrailerLines(b, callerFlags, quantity, unitValue, price);
    TextString last = nullptr;
    // For type 20 the full name counts unitValue instead of quantity. Each output is optional, and
    // the result is the last one built: the description if it was asked for, else the short name,
    // then the full name, or null.
    if (fullName)
        last = *fullName = ComposeName(b, itemType == 20 ? unitValue : quantity);
    if (shortName)
        last = *shortName = ComposeName(b, 1);
    if (description)
        last = *description = Description(b);
    // The words belong to the caller, so the shared builder must not keep pointing to them after
    // the build.
    b.codes = nullptr;
    b.count = 0;
    return last;
}

uint32_t ItemKindGetText(uint32_t kind) {
    using namespace itname;
    static constexpr uint32_t kKinds[30] = {kNone, 34036, 931,   956,   948,   946,   950,   936,   940,   32224,
                                            960,   32222, 952,   kNone, 911,   944,   942,   kNone, kNone, 923,
                                            938,   958,   kNone, 32219, 32220, 954,   38863, 36382, 18450, 51773};
    // The kind comes from a code word and can be as high as 1023, so values past the table give
    // kNone. No log entry is made; callers test for kNone, which some table entries hold too.
    return kind < 30 ? kKinds[kind] : kNone;
}

const char16_t *ItemFormatMoney(uint32_t amount, uint32_t shortForm) {
    // Splits the amount at 1000 and leaves out an empty part: 345 shows only the lower part, 12000
    // only the upper one, and 12345 both 12 and 345. An amount of 0 takes the first form and shows
    // 0.
    const uint32_t upper = amount / 1000;
    const uint32_t lower = amount % 1000;
    if (upper == 0)
        return TextEncodeIdParams(2498, {{1, lower}});
    if (lower == 0)
        return TextEncodeIdParams(2499, {{1, upper}});
    // shortForm matters only when both parts are present; just the value 1 selects the short text.
    return TextEncodeIdParams(shortForm == 1 ? 2500 : 2501, {{1, upper}, {2, lower}});
}

const char16_t *ItCliFormatMoney(uint32_t amount, uint32_t shortForm) {
    return ItemFormatMoney(amount, shortForm);
}
