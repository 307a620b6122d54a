// The name, e-mail and chat checks: every answer against an independent
// python model (which first checks its character classes against python's
// unicodedata), then the cases a reader would check by hand, the tables and
// the preconditions.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Char.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Text/GmNameApi.h"

namespace {

// Reads four hex digits per UTF-16 unit, so "00410062" gives "Ab". The model writes "-" for an
// empty text because an empty field would vanish when the line is split at blanks.
std::u16string FromHex(const std::string &hex) {
    std::u16string s;
    if (hex == "-")
        return s;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4)
        s.push_back(static_cast<char16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
    return s;
}

std::string Show(const std::u16string &s) {
    std::ostringstream o;
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F)
            o << char(c);
        else
            o << "\\u" << std::hex << int(c) << std::dec;
    }
    return o.str();
}

// A copy buffer wider than the capacity, so that a write past it shows.
struct Copy {
    explicit Copy(uint32_t capacity) : buf(capacity + 8, u'~') {}
    std::u16string Text() const {
        // Reads up to the first 0, so it depends on the checked function having ended its output.
        return std::u16string(buf.data());
    }
    std::vector<char16_t> buf;
};

struct NameResult {
    std::u16string out;
    uint32_t flags, remaining;
};
using NameCheck = void (*)(char16_t *, const char16_t *, uint32_t, uint32_t, uint32_t *, uint32_t *);
// The position is the check number, which the model's "name" rows also use: 0 for names, 1 for
// guild names, 2 for guild tags. Reordering the array would silently pair rows with the wrong
// function.
constexpr NameCheck kChecks[3] = {GmNameValidate, GmGuildNameValidate, GmGuildTagValidate};

NameResult Name(uint32_t check, uint32_t type, const std::u16string &in, uint32_t capacity = 64) {
    Copy out(capacity);
    // Both outputs start at 99, a value no table row expects, so a check that leaves one unwritten
    // fails the comparison.
    NameResult r{{}, 99, 99};
    kChecks[check](out.buf.data(), in.c_str(), capacity, type, &r.flags, &r.remaining);
    r.out = out.Text();
    // With capacity 64 the valid units are 0 to 63, so unit 64 must still hold the filler.
    EXPECT_EQ(out.buf[capacity], u'~') << "wrote past the capacity";
    return r;
}

std::pair<std::u16string, uint32_t> Email(const std::u16string &in, uint32_t flags, uint32_t capacity = 64) {
    Copy out(capacity);
    const uint32_t code = GmEmailValidate(out.buf.data(), in.c_str(), capacity, flags);
    EXPECT_EQ(out.buf[capacity], u'~') << "wrote past the capacity";
    return {out.Text(), code};
}

struct ChatResult {
    std::u16string out;
    uint32_t flags, code;
};
// The code is the function's return value and the flags come through the pointer; starting the
// flags at 99 shows a call that never sets them.
ChatResult Chat(const std::u16string &in, int32_t region, uint32_t allowAll = 0, uint32_t capacity = 122) {
    Copy out(capacity);
    ChatResult r{{}, 99, 0};
    r.code = GmChatTextFilter(out.buf.data(), in.c_str(), capacity, region, allowAll, &r.flags);
    r.out = out.Text();
    EXPECT_EQ(out.buf[capacity], u'~') << "wrote past the capacity";
    return r;
}

TEST(GmName, EveryCheckAgreesWithThePythonModel) {
    // Standard error is joined to the output, so when the model fails, its traceback appears in
    // the message below instead of being lost.
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Text/gm_name_model.py"));
    ASSERT_EQ(run.status, 0) << run.output.substr(0, 2000);
    std::istringstream lines(run.output);
    std::string line;
    // Reading a missing key of these maps gives 0, so a kind or answer that never occurred fails
    // the counts at the end.
    std::map<std::string, uint32_t> rows;
    std::map<uint32_t, uint32_t> nameFlags, emailCodes, chatFlags;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        ++rows[kind];
        if (kind == "range") {
            uint32_t first = 0, last = 0;
            int32_t index = 0;
            f >> first >> last >> index;
            // The counter is 32 bits wide because a range may end at 0xFFFF, where a 16-bit
            // counter would wrap to 0 and never finish.
            for (uint32_t c = first; c <= last; ++c)
                ASSERT_EQ(CharGetScript(static_cast<char16_t>(c)), index) << std::hex << c;
        } else if (kind == "norm") {
            std::string in, out;
            uint32_t code = 0;
            f >> in >> out >> code;
            std::u16string text = FromHex(in);
            text.push_back(0);
            EXPECT_EQ(GmNameNormalize(text.data()), code) << line;
            // Normalising works in place and cannot change the string's size, so the result is
            // read through c_str() up to its new terminator.
            EXPECT_EQ(std::u16string(text.c_str()), FromHex(out)) << line;
        } else if (kind == "email") {
            std::string in, out;
            uint32_t flags = 0, capacity = 0, code = 0;
            f >> flags >> capacity >> in >> out >> code;
            const auto [ours, ourCode] = Email(FromHex(in), flags, capacity);
            EXPECT_EQ(ourCode, code) << line;
            EXPECT_EQ(Show(ours), Show(FromHex(out))) << line;
            ++emailCodes[code];
        } else if (kind == "name") {
            std::string in, out;
            uint32_t check = 0, type = 0, capacity = 0, flags = 0, remaining = 0;
            f >> check >> type >> capacity >> in >> out >> flags >> remaining;
            const NameResult r = Name(check, type, FromHex(in), capacity);
            EXPECT_EQ(r.flags, flags) << line;
            EXPECT_EQ(r.remaining, remaining) << line;
            EXPECT_EQ(Show(r.out), Show(FromHex(out))) << line;
            // One row can raise several flags and counts once for each; a row without flags counts
            // under key 0 instead.
            for (uint32_t bit = 1; bit <= 0x40; bit <<= 1)
                nameFlags[bit] += (flags & bit) != 0;
            nameFlags[0] += flags == 0;
        } else if (kind == "chat") {
            std::string in, out;
            int32_t region = 0;
            uint32_t allowAll = 0, capacity = 0, flags = 0, code = 0;
            f >> region >> allowAll >> capacity >> in >> out >> flags >> code;
            const ChatResult r = Chat(FromHex(in), region, allowAll, capacity);
            EXPECT_EQ(r.flags, flags) << line;
            EXPECT_EQ(r.code, code) << line;
            EXPECT_EQ(Show(r.out), Show(FromHex(out))) << line;
            for (uint32_t bit : {0u, 1u, 2u, 8u})
                chatFlags[bit] += bit ? (flags & bit) != 0 : flags == 0;
        } else {
            ADD_FAILURE() << "unknown model line: " << line;
        }
        if (HasFailure())
            return;  // the first disagreement says enough
    }
    // The exact count catches a model that ends early yet still exits with 0, which would leave
    // part of the script table unchecked.
    EXPECT_EQ(rows["range"], 32u);
    EXPECT_GT(rows["norm"], 100u);
    // The random cases reach every answer.
    for (uint32_t code : {0u, 27u, 28u, 30u})
        EXPECT_GT(emailCodes[code], 10u) << "e-mail code " << code;
    // Agreement proves little for an answer that hardly occurs, so each flag, and the row without
    // flags, must turn up more than ten times.
    for (uint32_t bit : {0u, 1u, 2u, 4u, 8u, 0x10u, 0x20u, 0x40u})
        EXPECT_GT(nameFlags[bit], 10u) << "name flag " << bit;
    for (uint32_t bit : {0u, 1u, 2u, 8u})
        EXPECT_GT(chatFlags[bit], 10u) << "chat flag " << bit;
}

// In the first case the outer blanks go, the run of three becomes one space, and each word gets a
// capital followed by small letters. The tab, line breaks and vertical tab count as blanks too. A
// text that is too short is still rewritten: " a " becomes "A" along with its error code. In the
// last case the accented letter already opens the word, so the M after it is lowered.
TEST(GmName, NormalisingTrimsCollapsesAndCapitalises) {
    const struct {
        const char16_t *in, *out;
        uint32_t code;
    } cases[] = {
        {u"  aNNa   maria ", u"Anna Maria", 0},
        {u" a ", u"A", kGmNameTooShort},
        {u"\t\r\n", u"", kGmNameTooShort},
        {u"jOHN\x0bSMITH", u"John Smith", 0},
        {u"\u00e9MILE", u"\u00e9mile", 0},  // only ASCII letters change case
    };
    for (const auto &c : cases) {
        // The function writes into its argument, so each case needs its own copy of the literal.
        std::u16string text(c.in);
        EXPECT_EQ(GmNameNormalize(text.data()), c.code) << Show(c.in);
        EXPECT_EQ(Show(text.c_str()), Show(c.out));
    }
}

// A refused character becomes "#" in the output and the rest is still copied. The second of two
// dots, a second at sign, a plus after the at sign and a final hyphen are all refused. A missing
// part outranks a bad character: "a;b\c.d" gets two marks, yet its code is the one for the missing
// at sign. With kGmEmailBackslash a backslash can stand where the at sign would.
TEST(GmName, EmailAddressesByPatternAndCharacter) {
    const struct {
        const char16_t *in;
        uint32_t flags;
        const char16_t *out;
        uint32_t code;
    } cases[] = {
        {u"Joe.Bloggs@Example.COM", 0, u"joe.bloggs@example.com", 0},
        {u"joe@example", 0, u"joe@example", kGmNameTooShort},  // no dot after the at sign
        {u"joe@example", kGmEmailNoDot, u"joe@example", 0},
        {u"a..b@c.d", 0, u"a.#b@c.d", kGmEmailBadChar},
        {u"a+b@c.d", 0, u"a+b@c.d", 0},
        {u"a@b+c.d", 0, u"a@b#c.d", kGmEmailBadChar},
        {u"@a.b", 0, u"@a.b", kGmNameTooShort},
        {u"a@b.c-", 0, u"a@b.c#", kGmEmailBadChar},
        {u"a@b@c.d", 0, u"a@b#c.d", kGmEmailBadChar},
        {u"a\\b.c", kGmEmailBackslash, u"a\\b.c", 0},
        {u"a;b\\c.d", 0, u"a#b#c.d", kGmNameTooShort},  // the slips counted, then the missing "@" last
        {u"a b@c.d", 0, u"a#b@c.d", kGmEmailBadChar},
    };
    for (const auto &c : cases) {
        const auto [out, code] = Email(c.in, c.flags);
        EXPECT_EQ(code, c.code) << Show(c.in) << " flags " << c.flags;
        EXPECT_EQ(Show(out), Show(c.out)) << Show(c.in);
    }
    // Too long for the buffer: cut, and 30 whatever came before.
    const auto [cut, code] = Email(u"a..b@c.d", 0, 4);
    EXPECT_EQ(code, kGmEmailTooLong);
    EXPECT_EQ(Show(cut), "a.#");

    // This asks about single characters as they stand. Capitals are refused here although
    // "Joe.Bloggs" passes above, because the address check lowers letters and this one does not.
    for (char16_t ch : std::u16string(u"az09+-.@_"))
        EXPECT_EQ(GmEmailIsValidChar(ch, 0), 1u) << char(ch);
    for (char16_t ch : std::u16string(u"AZ ;\\!\u00e9\uac00"))
        EXPECT_EQ(GmEmailIsValidChar(ch, 0), 0u) << int(ch);
    // The flag admits the semicolon together with the backslash; without it both are refused, as
    // the loop above shows.
    EXPECT_EQ(GmEmailIsValidChar(u';', kGmEmailBackslash), 1u);
    EXPECT_EQ(GmEmailIsValidChar(u'\\', kGmEmailBackslash), 1u);
}

// The remaining count is the type's maximum less the text's weight, and never below 0. "Anna
// Maria" weighs 10 of 19, which leaves 9. An ideograph weighs two: eight of them fill the maximum
// of 16 exactly, and nine weigh 18, which raises the length flag. Hangul syllables weigh one, so
// two of them, a space and a digit leave 15 of 19.
TEST(GmName, NameChecksMarkWhatIsWrong) {
    enum : uint32_t { kName = 0, kGuild = 1, kTag = 2 };
    const std::u16string han8(8, u'\u4e00'), han9(9, u'\u4e00');
    // Some flags come without any mark in the text. "Anna" is unchanged but lacks a second word,
    // and the 32-character guild name is one over its maximum of 31 and is still returned whole.
    // "Al" is reported as short without the word flag, while the empty Latin name gets both.
    const struct {
        uint32_t check, type;
        std::u16string in, out;
        uint32_t flags, remaining;
    } cases[] = {
        {kName, kGmNameLatin, u"Anna Maria", u"Anna Maria", 0, 9},
        {kName, kGmNameLatin, u"Anna", u"Anna", kGmNameFlagWords, 15},
        {kName, kGmNameLatin, u"Anna maria", u"Anna #aria", kGmNameFlagChar, 9},
        {kName, kGmNameLatin, u"Anna  Maria", u"Anna #Maria", kGmNameFlagChar, 8},  // "#" is the second space
        {kName, kGmNameLatin, u"Anna Maria ", u"Anna Maria#", kGmNameFlagChar, 8},
        {kName, kGmNameLatin, u"Jo3n Smith", u"Jo#n Smith", kGmNameFlagChar | kGmNameFlagDigit, 9},
        {kName, kGmNameLatin, u"Al", u"Al", kGmNameFlagShort, 17},
        {kName, kGmNameLatin, u"", u"", kGmNameFlagShort | kGmNameFlagWords, 19},
        {kName, kGmNameHangul, u"", u"", kGmNameFlagShort | kGmNameFlagScript, 19},
        {kName, kGmNameHanA, han8, han8, 0, 0},
        {kName, kGmNameHanA, han9, han9, kGmNameFlagLong, 0},
        {kTag, kGmNameHanA, u"\u4e00\u4e00", u"\u4e00\u4e00", 0, 0},
        {kTag, kGmNameHanA, u"\u4e00\u4e00\u4e00", u"\u4e00\u4e00\u4e00", 0, 0},  // counted once: 3 of 4
        {kTag, kGmNameLatin, u"AB C", u"AB#C", kGmNameFlagSpace, 0},
        {kTag, kGmNameLatin, u"aBc", u"aBc", 0, 1},
        {kTag, kGmNameHangul, u"\uac00\uac011", u"\uac00\uac01#", kGmNameFlagDigit, 1},
        {kName, kGmNameHangul, u"\uac00\uac01 1", u"\uac00\uac01 1", 0, 15},  // names may hold digits
        {kName, kGmNameHangul, u"Abc", u"Abc", kGmNameFlagScript, 16},
        {kName, kGmNameHanA, u"\u4e0c\u4e02\u4e0c", u"\u4e0c#\u4e0c", kGmNameFlagChar, 11},  // class 0x40 taken, 0x80 not
        {kName, kGmNameHanB, u"\u4e0e\u4e0c", u"\u4e0e#", kGmNameFlagChar, 13},  // 0x54 holds 0x10; 0x40 does not
        {kName, kGmNameJapanese, u"\u3042\u30fc\u4e0e", u"\u3042\u30fc\u4e0e", 0, 10},
        {kName, kGmNameJapanese, u"\u30fc\u3042\u3042", u"#\u3042\u3042", kGmNameFlagChar, 10},
        {kName, kGmNameJapanese, u"\u3042\u3042\u30fb", u"\u3042\u3042#", kGmNameFlagChar, 10},
        {kGuild, kGmNameLatin, u"The Order Of The Long Guild Name", u"The Order Of The Long Guild Name",
         kGmNameFlagLong, 0},
    };
    for (const auto &c : cases) {
        // The default capacity of 64 is longer than every text in the table, so no row here is
        // affected by a cut.
        const NameResult r = Name(c.check, c.type, c.in);
        EXPECT_EQ(r.flags, c.flags) << Show(c.in) << " check " << c.check << " type " << c.type;
        EXPECT_EQ(r.remaining, c.remaining) << Show(c.in) << " check " << c.check << " type " << c.type;
        EXPECT_EQ(Show(r.out), Show(c.out)) << " check " << c.check << " type " << c.type;
    }
}

TEST(GmName, ATextLongerThanTheBufferIsCutAndMarkedPastTheMaximum) {
    // Capacity 8 keeps 7 characters; the tag's maximum is 4, so the last
    // three are marked. Ideographs weigh two: the third one is past it.
    NameResult r = Name(2, kGmNameLatin, u"Abcdefghij", 8);
    EXPECT_EQ(r.flags, kGmNameFlagLong);
    EXPECT_EQ(Show(r.out), "Abcd###");
    // Capacity 4 keeps three of the four ideographs, with a weight of 6 against the tag's maximum
    // of 4, so the third is marked. The table above expects three ideographs that fit their buffer
    // to pass unmarked, so the cut makes the difference.
    r = Name(2, kGmNameHanA, u"\u4e00\u4e00\u4e00\u4e00", 4);
    EXPECT_EQ(r.flags, kGmNameFlagLong);
    EXPECT_EQ(Show(r.out), Show(u"\u4e00\u4e00#"));
    EXPECT_EQ(r.remaining, 0u);
}

TEST(GmName, TablesByTypeAndRegion) {
    // The row number is the name type. Type 5 lies past the last real one: the lookups answer it
    // with zeros, whereas GmNameValidate asserts on it in the precondition test.
    const struct {
        uint32_t rules, nameMin, nameMax, guildMin, guildMax, tagMin, tagMax;
    } rows[] = {{0x77, 4, 16, 4, 16, 2, 4}, {0x77, 3, 16, 3, 16, 2, 4}, {0x3B, 3, 19, 3, 31, 2, 4},
                {0x77, 4, 16, 4, 16, 2, 4}, {0x17, 3, 19, 3, 31, 2, 4}, {0, 0, 0, 0, 0, 0, 0}};
    for (uint32_t type = 0; type < 6; ++type) {
        // 9 appears nowhere in the expected lengths, so a lookup that writes nothing cannot pass
        // by chance.
        uint32_t lo = 9, hi = 9;
        EXPECT_EQ(GmNameGetRules(type), rows[type].rules) << type;
        GmNameGetLengths(type, &lo, &hi);
        EXPECT_EQ(lo, rows[type].nameMin) << type;
        EXPECT_EQ(hi, rows[type].nameMax) << type;
        GmGuildNameGetLengths(type, &lo, &hi);
        EXPECT_EQ(lo, rows[type].guildMin) << type;
        EXPECT_EQ(hi, rows[type].guildMax) << type;
        GmTagGetLengths(type, &lo, &hi);
        EXPECT_EQ(lo, rows[type].tagMin) << type;
        EXPECT_EQ(hi, rows[type].tagMax) << type;
    }
    // One list per region from 0 to 6, in the order the function must return it; a list with the
    // same scripts in another order fails.
    const std::vector<std::vector<uint32_t>> scripts = {{2}, {4, 2}, {2}, {1, 2}, {3, 2}, {0, 2}, {0, 2}};
    // Each guild script equals the first entry of that region's list above, so a change to one
    // table usually needs the same change in the other.
    const uint32_t guild[] = {2, 4, 2, 1, 3, 0, 0};
    for (int32_t region = -1; region < 9; ++region) {
        // Regions outside 0 to 6 fall back to the first row, so -1, 7 and 8 must all give the list
        // {2}. The chat filter differs: there region 7 has rules of its own.
        const size_t row = (region >= 0 && region < 7) ? static_cast<size_t>(region) : 0;
        uint32_t count = 0;
        const uint32_t *list = GmNameScriptsForRegion(region, &count);
        EXPECT_EQ(std::vector<uint32_t>(list, list + count), scripts[row]) << region;
        EXPECT_EQ(*GmGuildScriptForRegion(region), guild[row]) << region;
    }
}

// A refused character becomes "#", and the flag tells whether its script or its being a control
// character was the reason. The same ideograph U+4E2D is marked in region 0 and passes in region
// 7, where the control character after it is still refused. A character passes when its class
// shares a bit with the region's mask: 0x55 & 3 is 1, but 0x80 & 3 is 0. With allowAll set even
// control characters go through unmarked.
TEST(GmName, ChatTextByRegion) {
    const struct {
        std::u16string in;
        int32_t region;
        uint32_t allowAll;
        std::u16string out;
        uint32_t flags, code;
    } cases[] = {
        {u"hello \u4e2d", 0, 0, u"hello #", kGmChatFlagScript, kGmChatRefused},
        {u"hello \u4e2d\u0001", 7, 0, u"hello \u4e2d#", kGmChatFlagControl, kGmChatRefused},
        {u"\u00e9\u0410\u20ac\u3042\uac00\uff21", 7, 0, u"\u00e9\u0410\u20ac\u3042\uac00\uff21", 0, 0},
        {u"\uac00\u3131 \u4e00", 1, 0, u"\uac00\u3131 \u4e00", 0, 0},      // 0x55 shares bit 1 with mask 3
        {u"\u4e02", 1, 0, u"#", kGmChatFlagScript, kGmChatRefused},          // 0x80 does not
        {u"\u4e02\u3042", 5, 0, u"\u4e02#", kGmChatFlagScript, kGmChatRefused},  // 0x80 in mask 0xC0; no kana
        {u"\u0410\u0001", 9, 0, u"\u0410#", kGmChatFlagControl, kGmChatRefused},  // region 9 counts as 0
        {u"\u0001\u4e2d\u007f", 0, 1, u"\u0001\u4e2d\u007f", 0, 0},
    };
    for (const auto &c : cases) {
        const ChatResult r = Chat(c.in, c.region, c.allowAll);
        EXPECT_EQ(r.flags, c.flags) << Show(c.in) << " region " << c.region;
        EXPECT_EQ(r.code, c.code) << Show(c.in) << " region " << c.region;
        EXPECT_EQ(Show(r.out), Show(c.out)) << " region " << c.region;
    }
    // The line is cut at the buffer, even when everything passes.
    const ChatResult cut = Chat(u"abcdef", 0, 1, 4);
    EXPECT_EQ(cut.flags, kGmChatFlagLong);
    EXPECT_EQ(Show(cut.out), "abc");
}

TEST(GmName, ChatRangeCacheFollowsTheCharacter) {
    // The same character in two regions, then another after it: a cache
    // that kept the answer instead of the range would carry it over.
    EXPECT_EQ(Chat(u"\u3042\u3042", 4).flags, 0u);
    // Region 4 has just accepted this kana, and region 0 must refuse it, so an answer remembered
    // from the previous call would fail here.
    EXPECT_EQ(Chat(u"\u3042\u3042", 0).flags, kGmChatFlagScript);
    // Here the change is within one line: the kana is refused, and the Hangul syllable after it
    // must be judged anew and kept.
    EXPECT_EQ(Chat(u"\u3042\uac00", 1).out, u"#\uac00");
}

// These checks need the test main's hook, which throws EdAssertError out of the failing call;
// otherwise the first assertion would end the whole process.
TEST(GmName, PreconditionsAssert) {
    char16_t out[8];
    uint32_t flags = 0, remaining = 0;
    // A capacity of 0 leaves no room even for the terminator, so it is a caller's error here and
    // in the tag and chat checks below, not a text that was cut.
    EXPECT_ASSERTS(GmEmailValidate(out, u"a@b.c", 0, 0));
    EXPECT_ASSERTS(GmNameValidate(out, u"Ab", 8, 5, &flags, &remaining));
    EXPECT_ASSERTS(GmGuildTagValidate(out, u"Ab", 0, 2, &flags, &remaining));
    // A null text asserts, unlike an empty one, which is a valid input that gets flags as its
    // answer.
    EXPECT_ASSERTS(GmGuildNameValidate(out, nullptr, 8, 2, &flags, &remaining));
    EXPECT_ASSERTS(GmChatTextFilter(out, u"a", 0, 0, 0, &flags));
    EXPECT_ASSERTS(GmNameNormalize(nullptr));
}

}  // namespace
