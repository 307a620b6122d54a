// Names and e-mail addresses: the shaping of typed log-in names, the e-mail
// walk over its pattern, and the four script checkers of character names,
// guild names and tags over one common frame.
#include <algorithm>

#include "Base/rtl/Char.h"
#include "Base/rtl/ExeBase.h"
#include "Text/GmNameApi.h"

namespace {

// ---------------------------------------------------------------------------
// Normalising
// ---------------------------------------------------------------------------
bool IsBlank(char16_t ch) {
    return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20;
}

// ---------------------------------------------------------------------------
// E-mail addresses
// ---------------------------------------------------------------------------
bool IsAsciiDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

// The e-mail walk's state: where in the pattern it stands and what it saw.
struct EmailWalk {
    const char *separators;  // the separators still to match, in order
    uint32_t lastMatch = 0;  // index of the previous separator match
    bool beforeAt = true;    // "+" is allowed only in the local part
    char16_t previous = 0;   // the previous character, "\" read as "@"
};

// ---------------------------------------------------------------------------
// Names: character classes, one bit each, ORed over the whole name
// ---------------------------------------------------------------------------
constexpr uint32_t kClsOther = 0x001;  // never allowed (also: the state before the first character)
constexpr uint32_t kClsSpace = 0x002;
constexpr uint32_t kClsLower = 0x004;
constexpr uint32_t kClsUpper = 0x008;
constexpr uint32_t kClsDigit = 0x010;
constexpr uint32_t kClsHangul = 0x020;
constexpr uint32_t kClsHan = 0x040;
constexpr uint32_t kClsKana = 0x080;
constexpr uint32_t kClsDot = 0x100;      // the Katakana middle dot
constexpr uint32_t kClsProlong = 0x200;  // the prolonged sound mark
constexpr uint32_t kClsMisplaced = 0x400;  // not allowed, or not after the class before it
constexpr uint32_t kClsMarked = 0x800;     // refused by a rule flag (a space, a digit) without being misplaced
constexpr uint32_t kClsKinds = 0x3FF;

// Mode bits of a check: names use none, tags 1 and 2.
constexpr uint32_t kModeOneWord = 1;  // a Latin name needs no space
constexpr uint32_t kModeAnyCase = 2;  // the text starts as after a letter-less character; capitals may follow letters
constexpr uint32_t kModeWideOnce = 4; // wide characters count once for the length tests
constexpr uint32_t kModeName = 0;
constexpr uint32_t kModeTag = kModeAnyCase | kModeWideOnce;

// Rule flags of a type.
constexpr uint32_t kRuleScript = 0x04;  // the text must hold a character of the type's own script
constexpr uint32_t kRuleDigits = 0x20;  // Hangul: digits are refused
constexpr uint32_t kRuleSpaces = 0x40;  // spaces are refused

struct NameTypeRow {
    uint32_t rules;
    uint32_t nameMin, nameMax, guildMin, guildMax;
};
constexpr NameTypeRow kNameTypes[kGmNameTypeCount] = {
    {0x77, 4, 16, 4, 16},  // Han, class 0x40
    {0x77, 3, 16, 3, 16},  // Han, class 0x10
    {0x3B, 3, 19, 3, 31},  // Latin
    {0x77, 4, 16, 4, 16},  // Japanese
    {0x17, 3, 19, 3, 31},  // Hangul
};
constexpr uint32_t kTagRules = 0x73, kTagMin = 2, kTagMax = 4;

constexpr uint8_t kHanClassOfType[kGmNameTypeCount] = {0x40, 0x10, 0, 0x04, 0};

// What a checker needs to classify a character.
struct ClassifyIn {
    char16_t ch;
    uint32_t previous;  // one class bit
    uint32_t mode, rules;
    uint8_t hanClass;   // the ideograph class the type accepts
};

uint32_t Allow(uint32_t cls, bool allowed) {
    return allowed ? cls : cls | kClsMisplaced;
}
bool IsUpper(char16_t ch) {
    return ch >= u'A' && ch <= u'Z';
}
bool IsLower(char16_t ch) {
    return ch >= u'a' && ch <= u'z';
}
bool IsHangul(char16_t ch) {
    return ch >= 0xAC00 && ch <= 0xD7A3;
}
bool IsAcceptedHan(const ClassifyIn &in) {
    return (CharGetCjkClass(in.ch) & in.hanClass) != 0;
}
bool IsHan(char16_t ch) {
    return ch >= kCharCjkFirst && ch <= kCharCjkLast;
}
// A character every checker refuses outright keeps its kind for the flags.
uint32_t Refused(char16_t ch) {
    const uint32_t cls = IsAsciiDigit(ch) ? kClsDigit : ch == u' ' ? kClsSpace : kClsOther;
    return cls | kClsMisplaced;
}
// The ASCII letters, which every script accepts: a capital after a
// letter-less class (with kModeAnyCase also after a letter or `anyCaseAlso`),
// a small letter after a letter or `smallAlso`.
uint32_t Letter(const ClassifyIn &in, uint32_t anyCaseAlso, uint32_t smallAlso) {
    if (IsUpper(in.ch)) {
        const uint32_t after =
            (in.mode & kModeAnyCase) ? kClsOther | kClsSpace | kClsLower | kClsUpper | anyCaseAlso : kClsOther | kClsSpace;
        return Allow(kClsUpper, (in.previous & after) != 0);
    }
    return Allow(kClsLower, (in.previous & (kClsOther | kClsLower | kClsUpper | smallAlso)) != 0);
}
uint32_t Space(const ClassifyIn &in) {
    const uint32_t cls = Allow(kClsSpace, in.previous != kClsSpace);
    return (in.rules & kRuleSpaces) ? cls | kClsMarked : cls;
}

uint32_t ClassifyLatin(const ClassifyIn &in) {
    if (IsUpper(in.ch) || IsLower(in.ch))
        return Letter(in, 0, 0);
    if (in.ch == u' ')
        return Space(in);
    return Refused(in.ch);
}

uint32_t ClassifyHangul(const ClassifyIn &in) {
    if (IsHangul(in.ch))
        return kClsHangul;
    if (IsUpper(in.ch) || IsLower(in.ch))
        return Letter(in, kClsHangul, kClsDigit | kClsHangul);
    if (IsAsciiDigit(in.ch))
        return (in.rules & kRuleDigits) ? kClsDigit | kClsMarked : kClsDigit;
    if (in.ch == u' ')
        return Space(in);
    return Refused(in.ch);
}

uint32_t ClassifyHan(const ClassifyIn &in) {
    if (IsHan(in.ch))
        return IsAcceptedHan(in) ? kClsHan : kClsOther | kClsMisplaced;
    if (IsUpper(in.ch) || IsLower(in.ch))
        return Letter(in, kClsHan, kClsHan);
    return Refused(in.ch);
}

constexpr char16_t kMiddleDot = 0x30FB, kProlongMark = 0x30FC;
uint32_t ClassifyJapanese(const ClassifyIn &in) {
    if (IsHan(in.ch))
        return IsAcceptedHan(in) ? kClsHan : kClsOther | kClsMisplaced;
    if (in.ch == kMiddleDot)
        return Allow(kClsDot, (in.previous & (kClsLower | kClsUpper | kClsDigit | kClsHangul | kClsHan | kClsKana)) != 0);
    if (in.ch == kProlongMark)
        return Allow(kClsProlong, (in.previous & (kClsHan | kClsKana)) != 0);
    if ((in.ch >= 0x3041 && in.ch <= 0x3094) || (in.ch >= 0x30A1 && in.ch <= 0x30FC))
        return kClsKana;
    if (IsUpper(in.ch) || IsLower(in.ch))
        return Letter(in, kClsHan | kClsKana, kClsHan | kClsKana);
    return Refused(in.ch);
}

// What the end rules see of a finished text.
struct NameEnd {
    char16_t *out;
    uint32_t length;  // characters copied
    uint32_t seen;    // classes ORed
    uint32_t last;    // the last character's class
    uint32_t mode, rules;
};
// The last character gets "#" and the name flag 0x10.
uint32_t MarkLast(const NameEnd &e) {
    e.out[e.length - 1] = u'#';
    return kGmNameFlagChar;
}

uint32_t EndLatin(const NameEnd &e) {
    if (e.rules & kRuleSpaces)
        return (e.seen & kClsSpace) ? kGmNameFlagSpace : 0;
    uint32_t flags = (e.last & kClsKinds) == kClsSpace ? MarkLast(e) : 0;
    if (!(e.seen & kClsSpace) && !(e.mode & kModeOneWord))
        flags |= kGmNameFlagWords;
    return flags;
}

uint32_t EndHangul(const NameEnd &e) {
    uint32_t flags = 0;
    if (e.rules & kRuleSpaces)
        flags |= (e.seen & kClsSpace) ? kGmNameFlagSpace : 0;
    else if ((e.last & kClsKinds) == kClsSpace)
        flags |= MarkLast(e);
    if ((e.rules & kRuleScript) && !(e.seen & kClsHangul))
        flags |= kGmNameFlagScript;
    return flags;
}

uint32_t EndHan(const NameEnd &e) {
    uint32_t flags = (e.seen & kClsSpace) ? kGmNameFlagSpace : 0;
    if ((e.rules & kRuleScript) && !(e.seen & kClsHan))
        flags |= kGmNameFlagScript;
    return flags;
}

uint32_t EndJapanese(const NameEnd &e) {
    const uint32_t last = e.last & kClsKinds;
    uint32_t flags = (last == kClsSpace || last == kClsDot) ? MarkLast(e) : 0;
    if ((e.rules & kRuleScript) && !(e.seen & (kClsHan | kClsKana)))
        flags |= kGmNameFlagScript;
    if (e.seen & kClsSpace)
        flags |= kGmNameFlagSpace;
    return flags;
}

struct Checker {
    uint32_t required;  // rule bits the checker needs
    bool requireAll;    // all of them, or some
    uint32_t valid;     // the classes a valid name may hold
    uint32_t wide;      // classes that count twice
    uint32_t emptyFlag; // what an empty text reports
    bool digitsAlways;  // a digit is reported whatever the rules
    bool digitIsStart;  // a digit counts as the letter-less class for the next character
    uint32_t (*classify)(const ClassifyIn &);
    uint32_t (*end)(const NameEnd &);
};
constexpr Checker kLatin{0x33, true, kClsSpace | kClsLower | kClsUpper, 0, kGmNameFlagWords, true, true,
                         ClassifyLatin, EndLatin};
constexpr Checker kHangul{0x13, false, kClsSpace | kClsLower | kClsUpper | kClsDigit | kClsHangul, 0,
                          kGmNameFlagScript, false, false, ClassifyHangul, EndHangul};
constexpr Checker kHan{0x73, true, kClsLower | kClsUpper | kClsHan, kClsHan, kGmNameFlagScript, true, false,
                       ClassifyHan, EndHan};
constexpr Checker kJapanese{0x73, true, kClsLower | kClsUpper | kClsHan | kClsKana | kClsDot | kClsProlong,
                            kClsHan | kClsKana | kClsDot | kClsProlong, kGmNameFlagScript, true, false,
                            ClassifyJapanese, EndJapanese};
constexpr const Checker *kCheckerOfType[kGmNameTypeCount] = {&kHan, &kHan, &kLatin, &kJapanese, &kHangul};

struct NameRules {
    uint32_t type, rules, minimum, maximum, mode;
};

// The common frame of the three name checks: copy, classify, count, then
// the length, class and end rules at the terminator, or the cut at the
// capacity.
void CheckName(char16_t *out, const char16_t *in, uint32_t capacity, const NameRules &r, uint32_t *flagsOut,
               uint32_t *remainingOut) {
    ASSERT(out && in && flagsOut && remainingOut);
    ASSERT(capacity != 0);
    ASSERT(r.type < kGmNameTypeCount);
    ASSERTMSG(r.minimum >= 2 && r.maximum >= 2, "GmName: lengths below 2");
    const Checker &checker = *kCheckerOfType[r.type];
    ASSERTMSG(checker.requireAll ? (r.rules & checker.required) == checker.required : (r.rules & checker.required) != 0,
              "GmName: rule flags the checker cannot work with");

    int64_t remaining = r.maximum;
    uint32_t counted = 0;  // the length as the length tests count it
    uint32_t weighed = 0;  // the length with wide characters twice
    uint32_t firstOver = capacity;  // the first character beyond the maximum, weighed
    uint32_t previous = (r.mode & kModeAnyCase) ? kClsOther : kClsSpace;
    uint32_t seen = 0, last = 0;
    for (uint32_t i = 0; i < capacity; ++i) {
        const char16_t ch = in[i];
        if (ch == 0) {
            out[i] = 0;
            *remainingOut = static_cast<uint32_t>(std::max<int64_t>(remaining, 0));
            uint32_t flags = 0;
            if (counted < r.minimum) {
                flags = kGmNameFlagShort;
                if (i == 0)
                    flags |= checker.emptyFlag;
            } else {
                if (counted > r.maximum)
                    flags |= kGmNameFlagLong;
                if (seen & (kClsOther | kClsMisplaced))
                    flags |= kGmNameFlagChar;
                if ((seen & kClsDigit) && (checker.digitsAlways || (r.rules & kRuleDigits)))
                    flags |= kGmNameFlagDigit;
                flags |= checker.end({out, i, seen, last, r.mode, r.rules});
            }
            ASSERTMSG(flags || !(seen & ~checker.valid), "GmName: a valid name of classes outside its script");
            *flagsOut = flags;
            return;
        }
        if (i == capacity - 1)
            break;
        ASSERTMSG(previous != 0, "GmName: a character classified without the class before it");
        const uint32_t cls = checker.classify({ch, previous, r.mode, r.rules, kHanClassOfType[r.type]});
        out[i] = (cls & (kClsMisplaced | kClsMarked)) ? u'#' : ch;
        const uint32_t weight = (cls & checker.wide) ? 2 : 1;
        remaining -= weight;
        counted += (r.mode & kModeWideOnce) ? 1 : weight;
        weighed += weight;
        if (weighed > r.maximum && firstOver == capacity)
            firstOver = i;
        seen |= cls & ~kClsMarked;
        last = cls;
        previous = cls & kClsKinds;
        if (checker.digitIsStart && previous == kClsDigit)
            previous = kClsOther;
    }
    // No terminator within the capacity: the copy is cut, and what lies
    // beyond the maximum is marked.
    out[capacity - 1] = 0;
    for (uint32_t i = firstOver; i < capacity - 1; ++i)
        out[i] = u'#';
    *remainingOut = static_cast<uint32_t>(std::max<int64_t>(remaining, 0));
    *flagsOut = kGmNameFlagLong;
}

constexpr uint32_t kRegionScripts[7][2] = {{2, 0}, {4, 2}, {2, 0}, {1, 2}, {3, 2}, {0, 2}, {0, 2}};
constexpr uint32_t kRegionScriptCounts[7] = {1, 2, 1, 2, 2, 2, 2};
constexpr uint32_t kRegionGuildScript[7] = {2, 4, 2, 1, 3, 0, 0};

uint32_t RegionRow(int32_t region) {
    return (region >= 0 && region < 7) ? static_cast<uint32_t>(region) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Normalising
// ---------------------------------------------------------------------------
uint32_t GmNameNormalize(char16_t *name) {
    ASSERT(name);
    uint32_t write = 0, letters = 0;
    bool wordStart = true;
    for (const char16_t *read = name; *read; ++read) {
        const char16_t ch = *read;
        if (IsBlank(ch)) {
            wordStart = true;
            continue;
        }
        if (wordStart && write != 0)
            name[write++] = u' ';
        name[write++] = wordStart ? CharToUpperAscii(ch) : CharToLowerAscii(ch);
        wordStart = false;
        ++letters;
    }
    name[write] = 0;
    return letters < 2 ? kGmNameTooShort : 0;
}

// ---------------------------------------------------------------------------
// E-mail addresses
// ---------------------------------------------------------------------------
uint32_t GmEmailIsValidChar(char16_t ch, uint32_t flags) {
    if ((ch >= u'a' && ch <= u'z') || IsAsciiDigit(ch))
        return 1;
    switch (ch) {
    case u'+':
    case u'-':
    case u'.':
    case u'@':
    case u'_':
        return 1;
    case u';':
    case u'\\':
        return (flags & kGmEmailBackslash) ? 1 : 0;
    default:
        return 0;
    }
}

uint32_t GmEmailValidate(char16_t *out, const char16_t *in, uint32_t capacity, uint32_t flags) {
    ASSERT(out && in);
    ASSERTMSG(capacity != 0, "GmEmailValidate: no room for the copy");
    EmailWalk walk{(flags & kGmEmailNoDot) ? "@" : "@."};
    uint32_t result = 0;
    for (uint32_t i = 0;; ++i) {
        const char16_t ch = CharToLowerAscii(in[i]);
        if (ch == 0) {
            out[i] = 0;
            return *walk.separators ? kGmNameTooShort : result;
        }
        if (i == capacity - 1) {
            out[i] = 0;
            return kGmEmailTooLong;
        }
        // 1. The pattern: the next separator, met, moves the walk on.
        const char16_t as = ((flags & kGmEmailBackslash) && ch == u'\\') ? u'@' : ch;
        bool matched = false;
        if (*walk.separators && as == static_cast<char16_t>(*walk.separators)) {
            if (i == walk.lastMatch)
                result = kGmNameTooShort;
            walk.lastMatch = i;
            ++walk.separators;
            matched = true;
        }
        // 2. The character where it stands.
        bool ok = GmEmailIsValidChar(ch, flags) != 0;
        if (CharToLowerAscii(in[i + 1]) == 0 && !IsAsciiDigit(ch) && !CharIsLetter(ch))
            ok = false;
        if (as == u'+' && !walk.beforeAt)
            ok = false;
        if (as == u'@') {
            if (matched && walk.separators[-1] == '@')
                walk.beforeAt = false;
            else
                ok = false;
        }
        if ((as == u'.' || as == u'@') && (walk.previous == u'.' || walk.previous == u'@'))
            ok = false;
        walk.previous = as;
        out[i] = ok ? ch : u'#';
        if (!ok)
            result = kGmEmailBadChar;
    }
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
void GmNameValidate(char16_t *out, const char16_t *in, uint32_t capacity, uint32_t type, uint32_t *flags,
                    uint32_t *remaining) {
    ASSERT(type < kGmNameTypeCount);
    const NameTypeRow &t = kNameTypes[type];
    CheckName(out, in, capacity, {type, t.rules, t.nameMin, t.nameMax, kModeName}, flags, remaining);
}

void GmGuildNameValidate(char16_t *out, const char16_t *in, uint32_t capacity, uint32_t type, uint32_t *flags,
                         uint32_t *remaining) {
    ASSERT(type < kGmNameTypeCount);
    const NameTypeRow &t = kNameTypes[type];
    CheckName(out, in, capacity, {type, t.rules, t.guildMin, t.guildMax, kModeName}, flags, remaining);
}

void GmGuildTagValidate(char16_t *out, const char16_t *in, uint32_t capacity, uint32_t type, uint32_t *flags,
                        uint32_t *remaining) {
    ASSERT(type < kGmNameTypeCount);
    CheckName(out, in, capacity, {type, kTagRules, kTagMin, kTagMax, kModeTag}, flags, remaining);
}

uint32_t GmNameGetRules(uint32_t type) {
    return type < kGmNameTypeCount ? kNameTypes[type].rules : 0;
}

uint32_t GmTagGetRules() {
    return kTagRules;
}

void GmNameGetLengths(uint32_t type, uint32_t *minimum, uint32_t *maximum) {
    const bool known = type < kGmNameTypeCount;
    *minimum = known ? kNameTypes[type].nameMin : 0;
    *maximum = known ? kNameTypes[type].nameMax : 0;
}

void GmGuildNameGetLengths(uint32_t type, uint32_t *minimum, uint32_t *maximum) {
    const bool known = type < kGmNameTypeCount;
    *minimum = known ? kNameTypes[type].guildMin : 0;
    *maximum = known ? kNameTypes[type].guildMax : 0;
}

void GmTagGetLengths(uint32_t type, uint32_t *minimum, uint32_t *maximum) {
    const bool known = type < kGmNameTypeCount;
    *minimum = known ? kTagMin : 0;
    *maximum = known ? kTagMax : 0;
}

const uint32_t *GmNameScriptsForRegion(int32_t region, uint32_t *count) {
    const uint32_t row = RegionRow(region);
    if (count)
        *count = kRegionScriptCounts[row];
    return kRegionScripts[row];
}

const uint32_t *GmGuildScriptForRegion(int32_t region) {
    return &kRegionGuildScript[RegionRow(region)];
}
