// The command-line parser.
//
// A parse walks the text word by word (the word separators below, with
// double quotes grouping). A word is the value of a pending option, option
// words, an argument file, a positional argument or an extra argument, in
// that order of preference. Option words are split into names at the name
// separators; each name is matched against the table, longest name first,
// and switches may be chained inside one name.
//
// Every string the parser copies (values, words, file contents) is wiped
// before it is released: a command line can carry a password.
#include "Base/files/CmdParser.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/files/File.h"
#include "Base/rtl/Str.h"

namespace {

constexpr char16_t kWordSeparators[] = u" \"\t\r\n\x1A";
constexpr char16_t kNameSeparators[] = u" \"\t\r\n\x1A-/=:+";
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
// Argument files may name further files; a file that names itself must end
// in an error, not in a stack overflow.
constexpr uint32_t kMaxFileDepth = 16;
constexpr char16_t kByteOrderMark = 0xFEFF;

char16_t g_emptyValue[1] = {0};

struct Entry {
    uint32_t flags;
    const char16_t *name;
    uint32_t id;
    uint32_t value;   // switch 0/1, float bits, integer, or unused for strings
    char16_t *owned;  // a string's value; g_emptyValue until one is given
    uint32_t nameLength;
    uint32_t seen;
};

void WipeAndFree(char16_t *text, size_t chars) {
    if (!text)
        return;
    MemZero(text, chars * sizeof(char16_t));
    MemFree(text);
}

void WipeAndFreeString(char16_t *text) {
    if (text && text != g_emptyValue)
        WipeAndFree(text, StrLenW(text) + 1);
}

class CCmdParser : public CHandleObject {
public:
    ~CCmdParser() override {
        for (uint32_t i = 0; i < count; ++i)
            WipeAndFreeString(entries[i].owned);
        MemFree(entries);
        MemFree(idIndex);
        MemFree(positional);
    }

    Entry *entries = nullptr;
    uint32_t count = 0;
    uint32_t *idIndex = nullptr;  // id -> entry for ids below idIndexCount
    uint32_t idIndexCount = 0;
    uint32_t *positional = nullptr;  // required ones first, then optional ones
    uint32_t positionalCount = 0;
    uint32_t requiredCount = 0;

    uint32_t Find(uint32_t id) const {
        if (id < idIndexCount)
            return idIndex[id];
        for (uint32_t i = 0; i < count; ++i) {
            if (entries[i].id == id)
                return i;
        }
        return kNoEntry;
    }
};

using CmdKind = THandleKind<HCmdParser, CCmdParser, HandleKey("cmd")>;

struct ParseState {
    CCmdParser *parser;
    CmdExtraProc extra;
    CmdErrorProc error;
    void *user;
    uint32_t pending;  // entry waiting for its value in the next word
    uint32_t positionalUsed;
    uint32_t depth;
    uint32_t errors;
};

// Error messages, by error number.
constexpr const char16_t *kErrorFormats[] = {
    u"Invalid argument: %s",
    u"Invalid file: %s",
    u"Argument %s invalid value: %s",
    u"Too few arguments",
    u"Too many arguments: %s",
};

void Report(ParseState &st, uint32_t error, const char16_t *argument, const char16_t *value) {
    ASSERT(error < sizeof kErrorFormats / sizeof kErrorFormats[0]);
    ++st.errors;
    if (!st.error)
        return;
    if (!argument)
        argument = g_emptyValue;
    if (!value)
        value = g_emptyValue;
    const uint32_t chars = StrLenW(argument) + StrLenW(value) + 256;
    auto *message = static_cast<char16_t *>(MEM_ALLOC(chars * sizeof(char16_t), 0));
    StrPrintfW(message, chars, StrRuntimeFormat(kErrorFormats[error]), argument, value);
    st.error(message, error, argument, value, st.user);
    WipeAndFree(message, chars);
}

bool IsSwitch(const Entry &e) {
    return (e.flags & kCmdTypeMask) == kCmdSwitch;
}

char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// The first n characters of a equal those of b under the entry's case rule;
// a terminator in a ends the comparison with a mismatch.
bool EqualPrefix(const char16_t *a, const char16_t *b, uint32_t n, uint32_t flags) {
    const bool exact = flags & kCmdCaseSensitive;
    for (uint32_t i = 0; i < n; ++i) {
        if (!a[i])
            return false;
        if (exact ? a[i] != b[i] : Fold(a[i]) != Fold(b[i]))
            return false;
    }
    return true;
}

// Matches a name at text. previous is the option matched just before in the
// same name (kNoEntry when none): names that continue its first i characters
// are tried first, for i from its length down to 0, so that -sndasiofastbuf
// sets "sndasio" and then "sndfastbuf". Longest name wins; a name that
// consumes the whole text wins at once.
uint32_t MatchName(const CCmdParser &p, const char16_t *text, uint32_t previous, uint32_t *consumed) {
    const uint32_t top = previous == kNoEntry ? 0 : p.entries[previous].nameLength;
    for (uint32_t i = top + 1; i-- > 0;) {
        uint32_t best = kNoEntry;
        uint32_t bestLength = 0;
        for (uint32_t k = 0; k < p.count; ++k) {
            const Entry &e = p.entries[k];
            if (!e.nameLength || e.nameLength < i)
                continue;
            if (i > 0 && (e.nameLength <= i || !EqualPrefix(e.name, p.entries[previous].name, i, e.flags)))
                continue;
            const uint32_t n = e.nameLength - i;
            if (!EqualPrefix(text, e.name + i, n, e.flags))
                continue;
            if (!text[n]) {
                *consumed = n;
                return k;
            }
            if (e.nameLength >= bestLength) {
                best = k;
                bestLength = e.nameLength;
            }
        }
        if (best != kNoEntry) {
            *consumed = bestLength - i;
            return best;
        }
    }
    return kNoEntry;
}

float ToFloat(double d) {
    // Out of float range is undefined behaviour in the conversion itself.
    if (d > FLT_MAX)
        return INFINITY;
    if (d < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(d);
}

// Stores a value. A value that does not convert completely is reported
// (error 2) and stored as far as it converted; parsing goes on.
void SetValue(ParseState &st, uint32_t k, const char16_t *value) {
    Entry &e = st.parser->entries[k];
    e.seen = 1;
    const char16_t *end = value;
    switch (e.flags & kCmdTypeMask) {
    case kCmdSwitch:
        if (!value[0]) {
            e.value = (e.flags & kCmdDefaultOn) ? 0 : 1;
        } else if (value[0] == u'+' && !value[1]) {
            e.value = 1;
        } else if (value[0] == u'-' && !value[1]) {
            e.value = 0;
        } else {
            Report(st, kCmdErrInvalidValue, e.name, value);
        }
        return;
    case kCmdFloat: {
        const float f = ToFloat(StrToFloatW(value, &end));
        memcpy(&e.value, &f, sizeof f);
        break;
    }
    case kCmdInt:
        e.value = static_cast<uint32_t>(StrToIntW(value, &end, 0));
        break;
    case kCmdUint:
        e.value = StrToUintW(value, &end, 0);
        break;
    case kCmdString:
        WipeAndFreeString(e.owned);
        e.owned = StrDupW(value);
        return;
    default:
        FATAL("unknown value type");
    }
    if (*end)
        Report(st, kCmdErrInvalidValue, e.name, value);
}

// One word beginning with a prefix. Returns false when a name does not
// match; the word is then handled as a plain word.
bool ParseOptionWord(ParseState &st, const char16_t *word) {
    CCmdParser &p = *st.parser;
    const size_t length = StrLenW(word);
    auto *name = static_cast<char16_t *>(MEM_ALLOC((length + 1) * sizeof(char16_t), 0));
    const char16_t *rest = word + 1;
    bool ok = true;
    while (StrGetTokenW(&rest, name, static_cast<uint32_t>(length + 1), kNameSeparators)) {
        uint32_t consumed = 0;
        uint32_t k = MatchName(p, name, kNoEntry, &consumed);
        if (k == kNoEntry) {
            Report(st, kCmdErrInvalidArgument, name, nullptr);
            ok = false;
            break;
        }
        const char16_t *text = name + consumed;
        // Chained switches: set this one and read on as the continuation of
        // its name.
        while (*text && IsSwitch(p.entries[k])) {
            SetValue(st, k, g_emptyValue);
            k = MatchName(p, text, k, &consumed);
            if (k == kNoEntry) {
                Report(st, kCmdErrInvalidArgument, text, nullptr);
                ok = false;
                break;
            }
            text += consumed;
        }
        if (!ok)
            break;
        if (*rest == u'=' || *rest == u':') {
            SetValue(st, k, rest + 1);
            break;
        }
        if (!IsSwitch(p.entries[k])) {
            if (*text)
                SetValue(st, k, text);  // glued value, as in -fps60
            else
                st.pending = k;
            break;
        }
        if (*rest == u'+' || *rest == u'-') {
            const char16_t sign[2] = {*rest, 0};
            ++rest;
            SetValue(st, k, sign);
        } else {
            SetValue(st, k, g_emptyValue);
        }
    }
    WipeAndFree(name, length + 1);
    return ok;
}

bool ParseText(ParseState &st, const char16_t *text);

// An argument file: UTF-16 in the machine's byte order after a byte-order
// mark. A file without the mark is reported as invalid.
bool ParseFile(ParseState &st, const char16_t *fileName) {
    if (st.depth >= kMaxFileDepth) {
        Report(st, kCmdErrInvalidFile, fileName, nullptr);
        return false;
    }
    uint32_t openError = 0;
    HFile file = FileOpen(fileName, kFileRead, &openError);
    if (!file) {
        Report(st, kCmdErrInvalidFile, fileName, nullptr);
        return false;
    }
    uint32_t size = 0;
    auto *data = static_cast<uint8_t *>(FileReadAll(file, &size));
    const size_t units = size / sizeof(char16_t);
    char16_t *text = nullptr;
    if (data && units >= 1) {
        char16_t mark;
        memcpy(&mark, data, sizeof mark);
        if (mark == kByteOrderMark) {
            text = static_cast<char16_t *>(MEM_ALLOC(units * sizeof(char16_t), 0));
            memcpy(text, data + sizeof(char16_t), (units - 1) * sizeof(char16_t));
            text[units - 1] = 0;
        }
    }
    if (data) {
        MemZero(data, size);
        FileFreeData(file, data);
    }
    HandleClose(HandleOf(file));
    if (!text) {
        Report(st, kCmdErrInvalidFile, fileName, nullptr);
        return false;
    }
    ++st.depth;
    const bool ok = ParseText(st, text);
    --st.depth;
    WipeAndFree(text, units);
    return ok;
}

bool ParseText(ParseState &st, const char16_t *text) {
    CCmdParser &p = *st.parser;
    const size_t length = StrLenW(text);
    auto *word = static_cast<char16_t *>(MEM_ALLOC((length + 1) * sizeof(char16_t), 0));
    const char16_t *cursor = text;
    bool ok = true;
    while (StrGetTokenW(&cursor, word, static_cast<uint32_t>(length + 1), kWordSeparators)) {
        if (st.pending != kNoEntry) {
            const uint32_t k = st.pending;
            st.pending = kNoEntry;
            SetValue(st, k, word);
            continue;
        }
        if ((word[0] == u'-' || word[0] == u'/') && ParseOptionWord(st, word))
            continue;
        if (word[0] == u'@') {
            if (!ParseFile(st, word + 1)) {
                ok = false;
                break;
            }
            continue;
        }
        if (st.positionalUsed < p.positionalCount) {
            SetValue(st, p.positional[st.positionalUsed++], word);
            continue;
        }
        if (st.extra && st.extra(word, st.user))
            continue;
        Report(st, kCmdErrTooMany, word, nullptr);
        ok = false;
        break;
    }
    WipeAndFree(word, length + 1);
    return ok;
}

const Entry &EntryFor(HCmdParser parser, uint32_t id) {
    CCmdParser *p = CmdKind::Get(parser);
    ASSERT(p);
    const uint32_t k = p->Find(id);
    ASSERTMSG(k != kNoEntry, "unknown option id");
    return p->entries[k];
}

}  // namespace

HCmdParser CmdParserCreate(const CmdOption *table, uint32_t count) {
    ASSERT(table || count == 0);
    for (uint32_t i = 0; i < count; ++i) {
        ASSERTMSG((table[i].flags & kCmdTypeMask) <= kCmdUint, "unknown value type");
        ASSERTMSG(!(table[i].flags & kCmdKindMask) || !table[i].name, "a positional argument has no name");
    }
    auto *p = new CCmdParser;
    p->count = count;
    p->entries = static_cast<Entry *>(MEM_ALLOC(sizeof(Entry) * (count ? count : 1), kMemZero));
    p->positional = static_cast<uint32_t *>(MEM_ALLOC(sizeof(uint32_t) * (count ? count : 1), 0));
    uint32_t maxId = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const CmdOption &d = table[i];
        const uint32_t type = d.flags & kCmdTypeMask;
        Entry &e = p->entries[i];
        e.flags = d.flags;
        e.name = d.name;
        e.id = d.id;
        e.nameLength = d.name ? StrLenW(d.name) : 0;
        e.owned = g_emptyValue;
        e.value = type == kCmdSwitch && (d.flags & kCmdDefaultOn) ? 1 : 0;
        if (d.id > maxId)
            maxId = d.id;
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t kind = table[i].flags & kCmdKindMask;
            if (kind == kCmdNamed || (kind == kCmdRequired) != (pass == 0))
                continue;
            p->positional[p->positionalCount++] = i;
            if (pass == 0)
                ++p->requiredCount;
        }
    }
    p->idIndexCount = count ? (maxId + 1 < 2 * count ? maxId + 1 : 2 * count) : 0;
    p->idIndex = static_cast<uint32_t *>(MEM_ALLOC(sizeof(uint32_t) * (p->idIndexCount ? p->idIndexCount : 1), 0));
    for (uint32_t id = 0; id < p->idIndexCount; ++id)
        p->idIndex[id] = kNoEntry;
    for (uint32_t i = count; i-- > 0;) {
        if (table[i].id < p->idIndexCount)
            p->idIndex[table[i].id] = i;  // the first row of an id wins, as in a search
    }
    return CmdKind::Create(p, "HCmdParser");
}

uint32_t CmdParse(HCmdParser parser, CmdExtraProc extra, CmdErrorProc error, const char16_t *commandLine,
                  void *user) {
    CCmdParser *p = CmdKind::Get(parser);
    ASSERT(p);
    ParseState st{p, extra, error, user, kNoEntry, 0, 0, 0};
    const char16_t *text = commandLine;
    if (!text) {
        // The process's own command line: skip the program's name.
        text = OsCmdLineGet();
        char16_t none[1];
        StrGetTokenW(&text, none, 1, kWordSeparators);
        while (*text == u' ')
            ++text;
    }
    bool ok = ParseText(st, text);
    if (ok && st.positionalUsed < p->requiredCount) {
        Report(st, kCmdErrTooFew, nullptr, nullptr);
        ok = false;
    }
    // Any reported error means the line was not wholly accepted.
    return ok && st.errors == 0 ? 1 : 0;
}

uint32_t CmdGetFlag(HCmdParser parser, uint32_t id) {
    return EntryFor(parser, id).value;
}

const char16_t *CmdGetString(HCmdParser parser, uint32_t id) {
    return EntryFor(parser, id).owned;
}

uint32_t CmdGetNumber(HCmdParser parser, uint32_t id) {
    return EntryFor(parser, id).value;
}

uint32_t CmdWasSeen(HCmdParser parser, uint32_t id) {
    return EntryFor(parser, id).seen;
}
