// Profile files: the store of sections, keys and elements, the text parser
// (a state machine over UTF-16 units) and the writer.
#include "Base/files/Profile.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Array.h"
#include "Base/files/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

// Keeps settings as sections of keys, each key with a list of text elements, and reads and writes
// them as UTF-16 text. ProfileLoad only opens a file and queues it; the first call that goes
// through Access parses the queue in load order, so later files override earlier ones element by
// element, and values set afterwards override both. Names are compared without case. Sections and
// keys are removed only when the profile is destroyed, which lets enumerators walk the live lists
// while they hold a reference to it. Saving writes the whole store again, without the comments of
// the files read.
static_assert(std::endian::native == std::endian::little, "profiles are saved as UTF-16LE from memory");

namespace {

constexpr char16_t kMark = 0xFEFF;
constexpr uint32_t kSaveReserveUnits = 65536;

bool IsLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n';
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || IsLineEnd(c);
}

char16_t *CopyText(const char16_t *text, uint32_t units) {
    auto *copy = static_cast<char16_t *>(MEM_ALLOC((size_t{units} + 1) * sizeof(char16_t), 0));
    if (units)
        memcpy(copy, text, size_t{units} * sizeof(char16_t));
    copy[units] = 0;
    return copy;
}

// An element may be absent (null): set past the end, or never given.
struct ProfKey {
    char16_t *name;
    CArray<char16_t *> elements;
    CHashLink link;
};

struct ProfSection {
    char16_t *name;
    // Every key, newest first; walked backwards for creation order.
    CHashTable<ProfKey> keys{offsetof(ProfKey, link), 8};
    CHashLink link;
};

template <typename T>
T *FindNamed(const CHashTable<T> *table, const char16_t *name) {
    return HashFind(table, StrHashNoCaseW(name), [&](const T *e) { return StrCompareNoCaseW(e->name, name) == 0; });
}

// REQUIRES: name[units] == 0.
template <typename T>
T *FindOrAddNamed(CHashTable<T> *table, const char16_t *name, uint32_t units) {
    const uint32_t hash = StrHashNoCaseW(name);
    if (T *found = HashFind(table, hash, [&](const T *e) { return StrCompareNoCaseW(e->name, name) == 0; }))
        return found;
    // Only a new entry takes the spelling given: after [Video] a later [VIDEO] finds the same
    // section, and it is saved as [Video].
    T *entry = new T{};
    entry->name = CopyText(name, units);
    HashInsert(table, entry, hash);
    return entry;
}

class CProfile : public CHandleObject {
public:
    ~CProfile() override;

    // Every section, newest first.
    CHashTable<ProfSection> sections{offsetof(ProfSection, link), 8};
    // Files opened by ProfileLoad and not parsed yet, in load order.
    CArray<HFile> pending{64};
};

class CProfSectionEnum : public CHandleObject {
public:
    // The reference keeps the sections and keys that next points to alive even when the caller
    // closes the profile's handle first.
    explicit CProfSectionEnum(CProfile *p) : profile(p) { profile->AddRef(); }
    ~CProfSectionEnum() override { profile->Release(); }
    CProfile *profile;
    // The section the next call returns, null at the end. The walk goes from oldest to newest, so
    // a section added on the way is still met, unless next is already null.
    ProfSection *next = nullptr;
};

class CProfKeyEnum : public CHandleObject {
public:
    explicit CProfKeyEnum(CProfile *p) : profile(p) { profile->AddRef(); }
    ~CProfKeyEnum() override { profile->Release(); }
    CProfile *profile;
    ProfSection *section = nullptr;
    ProfKey *next = nullptr;
};

void FreeKey(ProfKey *key) {
    for (char16_t *element : key->elements)
        MemFree(element);
    MemFree(key->name);
    delete key;
}

void FreeSection(ProfSection *section) {
    while (ProfKey *key = ListFirst(&section->keys.all)) {
        HashRemove(&section->keys, key);
        FreeKey(key);
    }
    MemFree(section->name);
    delete section;
}

CProfile::~CProfile() {
    for (HFile file : pending)
        HandleClose(HandleOf(file));
    while (ProfSection *section = ListFirst(&sections.all)) {
        HashRemove(&sections, section);
        FreeSection(section);
    }
}

// Handles of these kinds carry key 0, which checks nothing: the kind is
// checked here, so an enumerator never passes for a profile.
template <class T, class H>
T *GetAs(H handle) {
    ASSERT(handle);
    T *object = dynamic_cast<T *>(HandleGetObject(HandleOf(handle), 0));
    ASSERTMSG(object, "Profile: handle of another kind");
    return object;
}

// Takes ownership of text and frees the element it replaces. Setting element 3 of a key with one
// element raises the count to 4; elements 1 and 2 stay null, and new slots have to be null for the
// MemFree below.
void SetElement(ProfKey *key, uint32_t index, char16_t *text) {
    if (index >= key->elements.count)
        ArraySetCount(&key->elements, index + 1, 1);
    MemFree(key->elements[index]);
    key->elements[index] = text;
}

// ---------------------------------------------------------------------------
// The parser. A comment is a ";" right after the mark or a blank; line ends
// are CR or LF each on its own. See docs/formats/profile.md.
// ---------------------------------------------------------------------------
class CParser {
public:
    explicit CParser(CProfile *profile) : m_profile(profile) {}
    void Run(const char16_t *text, uint32_t units);

private:
    enum State { kLineStart, kComment, kSectionName, kKeyName, kValue };

    void EndKeyName();
    void EndElement(bool keepEmpty);
    // The name read so far, terminated in place.
    const char16_t *Name() {
        // The zero is pushed and then dropped from the count, so the text is terminated for
        // lookups without the terminator being part of the name. It holds until the next push.
        ArrayPush(&m_text, char16_t{0});
        --m_text.count;
        return m_text.data;
    }

    CProfile *m_profile;
    ProfSection *m_section = nullptr;  // null: the unnamed section, made on its first key
    ProfKey *m_key = nullptr;
    CArray<char16_t> m_text{256};  // the name or element being read
    uint32_t m_keep = 0;           // units of m_text up to its last non-blank or quoted unit
    uint32_t m_element = 0;
    bool m_quoted = false;
};

void CParser::EndKeyName() {
    while (m_text.count && IsBlank(m_text[m_text.count - 1]))
        --m_text.count;
    if (!m_section)
        m_section = FindOrAddNamed(&m_profile->sections, u"", 0);
    m_key = FindOrAddNamed(&m_section->keys, Name(), m_text.count);
    m_text.count = 0;
}

// Cuts the text back to m_keep, which drops trailing blanks outside quotes. A comma keeps an empty
// element, the end of the line doesn't: a=1,, stores 1 as element 0 and an empty element 1, and
// nothing for element 2. Elements that a line doesn't give keep their old text, so a=1,2 followed
// by a=3 leaves 3 and 2.
void CParser::EndElement(bool keepEmpty) {
    m_text.count = m_keep;
    if (m_text.count || keepEmpty)
        SetElement(m_key, m_element, CopyText(m_text.data, m_text.count));
    m_text.count = 0;
    m_keep = 0;
    m_quoted = false;
}

void CParser::Run(const char16_t *text, uint32_t units) {
    // Text without the mark is logged and leaves the profile unchanged; the count is tested first
    // so that no unit of an empty text is read.
    if (units == 0 || text[0] != kMark) {
        LogPrintf(2, "Profile: Invalid unicode file");
        return;
    }
    State state = kLineStart;
    bool afterBlank = true;  // the mark counts as a blank for the comment rule
    for (uint32_t i = 1; i < units && text[i]; ++i) {
        const char16_t c = text[i];
        // Has to be worked out before afterBlank is updated for this unit. In a=x;y the semicolon
        // follows x and belongs to the value; in a=x ;y it follows a blank, so the value is x and
        // the rest a comment.
        const bool comment = c == u';' && afterBlank;
        afterBlank = IsBlank(c);
        switch (state) {
        case kLineStart:
            if (comment)
                state = kComment;
            else if (c == u'[')
                state = kSectionName;
            else if (!IsBlank(c)) {
                ArrayPush(&m_text, c);  // even "=": a name has at least one unit
                state = kKeyName;
            }
            break;
        case kComment:
            if (IsLineEnd(c))
                state = kLineStart;
            break;
        case kSectionName:
            // The line end closes a name as the bracket does. Blanks in the name are kept and a
            // semicolon is an ordinary unit here. After the bracket a key may follow on the same
            // line, since the state is the same as after a line end.
            if (c == u']' || IsLineEnd(c)) {
                m_section = FindOrAddNamed(&m_profile->sections, Name(), m_text.count);
                m_text.count = 0;
                state = kLineStart;
            } else {
                ArrayPush(&m_text, c);
            }
            break;
        case kKeyName:
            if (c == u'=') {
                EndKeyName();
                m_element = 0;
                state = kValue;
            } else if (IsLineEnd(c) || comment) {
                EndKeyName();
                state = IsLineEnd(c) ? kLineStart : kComment;
            } else {
                ArrayPush(&m_text, c);
            }
            break;
        case kValue:
            // Tested before everything else, so commas, semicolons and line feeds inside quotes
            // are plain text. An open quote runs on over line ends until the next quote or the end
            // of the text.
            if (m_quoted) {
                if (c == u'"') {
                    m_quoted = false;
                } else if (c != u'\r') {
                    ArrayPush(&m_text, c);
                    // A blank counts here, unlike outside quotes, so "x " keeps its last blank.
                    m_keep = m_text.count;
                }
            } else if (c == u'"') {
                m_quoted = true;
            } else if (c == u',') {
                EndElement(true);
                ++m_element;
            } else if (IsLineEnd(c) || comment) {
                EndElement(false);
                state = IsLineEnd(c) ? kLineStart : kComment;
            } else if (IsBlank(c)) {
                if (m_text.count)
                    ArrayPush(&m_text, c);  // kept only if more than blanks follow
            } else {
                ArrayPush(&m_text, c);
                m_keep = m_text.count;
            }
            break;
        }
    }
    // The text may end without a line end, so an open key or value is finished here. A section
    // name still open is dropped.
    if (state == kKeyName)
        EndKeyName();
    else if (state == kValue)
        EndElement(false);
}

void ParsePending(CProfile *profile) {
    if (!profile->pending.count)
        return;
    // Taken first: nothing a parse does queues files, but the array is the
    // profile's, so it is emptied before the handles close.
    CArray<HFile> files = static_cast<CArray<HFile> &&>(profile->pending);
    for (HFile file : files) {
        uint32_t size = 0;
        void *data = FileReadAll(file, &size);
        uint32_t bytes = 0;
        const char16_t *text = ExeFileToText(data, size, &bytes);
        CParser(profile).Run(text, bytes / 2);
        if (text != data)
            MemFree(const_cast<char16_t *>(text));
        // The buffer goes back before the handle closes, because the file object asserts on its
        // destruction that none is out. A converted text is a block of its own and was freed
        // above.
        FileFreeData(file, data);
        HandleClose(HandleOf(file));
    }
}

// Readers, writers and enumerators get the profile through here, so a value set after ProfileLoad
// comes on top of the file, even though the file is parsed only now. ProfileLoad itself uses GetAs
// and leaves the queue alone.
CProfile *Access(HProfile handle) {
    CProfile *profile = GetAs<CProfile>(handle);
    ParsePending(profile);
    return profile;
}

ProfKey *FindKey(CProfile *profile, const char16_t *section, const char16_t *key) {
    ASSERT(section && key);
    ProfSection *s = FindNamed(&profile->sections, section);
    return s ? FindNamed(&s->keys, key) : nullptr;
}

ProfKey *AddKey(CProfile *profile, const char16_t *section, const char16_t *key) {
    ASSERT(section && key);
    ProfSection *s = FindOrAddNamed(&profile->sections, section, StrLenW(section));
    return FindOrAddNamed(&s->keys, key, StrLenW(key));
}

// The element's text, or null when it is absent or empty.
const char16_t *GetElement(HProfile handle, const char16_t *section, const char16_t *key, uint32_t element) {
    ProfKey *k = FindKey(Access(handle), section, key);
    if (!k || element >= k->elements.count)
        return nullptr;
    const char16_t *text = k->elements[element];
    // Absent and empty are the same to readers: a=,5 gives the default for element 0 and 5 for
    // element 1.
    return text && *text ? text : nullptr;
}

// The number parsed from text, with the reports of what went wrong; ok false
// when nothing could be parsed.
template <typename Parse>
auto ParseNumber(const char16_t *section, const char16_t *key, const char16_t *text, const char16_t *typeName,
                 Parse &&parse, bool *ok) {
    // parse moves end to the first unit it didn't use. From 12 px the value is 12 and end is at
    // the blank; the loop below then meets p, logs it and still accepts 12. From px nothing is
    // used, end stays at text, and the caller falls back to its default.
    const char16_t *end = text;
    auto value = parse(text, &end);
    if (end == text) {
        LogPrintfW(2, u"The profile string [%s]:%s:'%s' is not a valid %s.", section, key, text, typeName);
        *ok = false;
        return value;
    }
    for (; *end; ++end) {
        if (*end != u' ' && (*end < 9 || *end > 13)) {
            LogPrintfW(1, u"The profile string [%s]:%s:'%s' contains trailing non-whitespace characters.", section,
                       key, text);
            break;
        }
    }
    *ok = true;
    return value;
}

// ---------------------------------------------------------------------------
// The writer.
// ---------------------------------------------------------------------------
void Append(CArray<char16_t> *out, const char16_t *text, uint32_t units) {
    const uint32_t at = out->count;
    ArrayGrow(out, at + units, at + units);
    memcpy(out->data + at, text, size_t{units} * sizeof(char16_t));
}

void Append(CArray<char16_t> *out, const char16_t *text) {
    Append(out, text, StrLenW(text));
}

// Writes one element so that it reads back as it is. The reader drops double
// quotes and, inside quotes, carriage returns, so those cannot be stored:
// they are left out and the loss is logged. Anything else the reader would
// split, trim or take for a comment is written inside double quotes.
void AppendElement(CArray<char16_t> *out, const char16_t *text, const char16_t *section, const char16_t *key,
                   uint32_t index) {
    const uint32_t units = StrLenW(text);
    bool quote = units && (IsBlank(text[0]) || IsBlank(text[units - 1]));
    bool lost = false;
    for (uint32_t i = 0; i < units; ++i) {
        const char16_t c = text[i];
        // A semicolon needs quotes only after a blank within the text: at its start it follows =
        // or a comma, which the parser doesn't take for a blank. The text say "hi", ok is written
        // as "say hi, ok": its own quotes are lost and the comma calls for new ones.
        if (c == u'"' || c == u'\r')
            lost = true;
        else if (c == u',' || c == u'\n' || (c == u';' && i && IsBlank(text[i - 1])))
            quote = true;
    }
    if (lost)
        LogPrintfW(2, u"Profile: [%s]:%s element %u holds a double quote or carriage return, saved without it",
                   section, key, index);
    if (quote)
        ArrayPush(out, u'"');
    if (!lost) {
        Append(out, text, units);
    } else {
        for (uint32_t i = 0; i < units; ++i)
            if (text[i] != u'"' && text[i] != u'\r')
                ArrayPush(out, text[i]);
    }
    if (quote)
        ArrayPush(out, u'"');
}

void BuildText(CProfile *profile, CArray<char16_t> *out) {
    ArrayPush(out, kMark);
    CHashTable<ProfSection> *sections = &profile->sections;
    for (ProfSection *s = ListLast(&sections->all); s; s = ListPrev(&sections->all, s)) {
        ArrayPush(out, u'[');
        Append(out, s->name);
        Append(out, u"]\r\n");
        for (ProfKey *k = ListLast(&s->keys.all); k; k = ListPrev(&s->keys.all, k)) {
            Append(out, k->name);
            ArrayPush(out, u'=');
            for (uint32_t i = 0; i < k->elements.count; ++i) {
                // The comma is written even before an absent element, to keep the positions:
                // elements 0 and 2 alone give k=a,,c. Element 1 comes back empty, which GetElement
                // treats like absent.
                if (i)
                    ArrayPush(out, u',');
                if (k->elements[i])
                    AppendElement(out, k->elements[i], s->name, k->name, i);
            }
            Append(out, u"\r\n");
        }
        Append(out, u"\r\n");
    }
}

}  // namespace

HProfile ProfileCreate() {
    return HandleAs<HProfile>(HandleCreate(new CProfile, "HProfile", 0, nullptr, nullptr));
}

// A result of 1 means only that the file could be opened. Its content is read later, and text the
// parser rejects is then merely logged.
uint32_t ProfileLoad(HProfile handle, FileName name) {
    CProfile *profile = GetAs<CProfile>(handle);
    ASSERT(name);
    uint32_t error = 0;
    HFile file = FileOpen(name, kFileRead, &error);
    if (!file)
        return 0;
    ArrayPush(&profile->pending, file);
    return 1;
}

uint32_t ProfileSave(HProfile handle, FileName name) {
    // Parses the queue before the file is opened for writing, so a profile can be saved under a
    // name it was loaded from: by then that content is read and its handle closed.
    CProfile *profile = Access(handle);
    ASSERT(name);
    uint32_t error = 0;
    HFile file = FileOpen(name, kFileWrite, &error);
    if (!file)
        return 0;
    CArray<char16_t> text;
    ArrayGrow(&text, kSaveReserveUnits, 0);
    BuildText(profile, &text);
    const bool written = FileWrite(file, text.data, text.count * static_cast<uint32_t>(sizeof(char16_t)));
    HandleClose(HandleOf(file));
    return written ? 1 : 0;
}

void ProfileWriteText(HProfile handle, CArray<char16_t> *out) {
    ASSERT(out);
    BuildText(Access(handle), out);
}

void ProfileParseText(HProfile handle, const char16_t *text, uint32_t units) {
    // The queued files are parsed first, so this text overrides them. Each call uses a new parser:
    // no section carries over from an earlier text.
    CParser(Access(handle)).Run(text, units);
}

const char16_t *ProfileGetString(HProfile profile, const char16_t *section, const char16_t *key, const char16_t *def,
                                 uint32_t element) {
    // The result belongs to the profile and lasts until that element is set again or the profile
    // goes; def is returned as it is, null included.
    const char16_t *text = GetElement(profile, section, key, element);
    return text ? text : def;
}

int32_t ProfileGetInt(HProfile profile, const char16_t *section, const char16_t *key, int32_t def, uint32_t element) {
    const char16_t *text = GetElement(profile, section, key, element);
    if (!text)
        return def;
    bool ok;
    const int32_t value = ParseNumber(
        section, key, text, u"integer", [](const char16_t *t, const char16_t **end) { return StrToIntW(t, end, 0); },
        &ok);
    return ok ? value : def;
}

uint32_t ProfileGetUint(HProfile profile, const char16_t *section, const char16_t *key, uint32_t def,
                        uint32_t element) {
    const char16_t *text = GetElement(profile, section, key, element);
    if (!text)
        return def;
    bool ok;
    const uint32_t value = ParseNumber(
        section, key, text, u"unsigned integer",
        [](const char16_t *t, const char16_t **end) { return StrToUintW(t, end, 0); }, &ok);
    return ok ? value : def;
}

float ProfileGetFloat(HProfile profile, const char16_t *section, const char16_t *key, float def, uint32_t element) {
    const char16_t *text = GetElement(profile, section, key, element);
    if (!text)
        return def;
    bool ok;
    const double value = ParseNumber(
        section, key, text, u"float", [](const char16_t *t, const char16_t **end) { return StrToFloatW(t, end); }, &ok);
    return ok ? static_cast<float>(value) : def;
}

void ProfileSetString(HProfile profile, const char16_t *section, const char16_t *key, const char16_t *text,
                      uint32_t element) {
    ASSERT(text);
    ProfKey *k = AddKey(Access(profile), section, key);
    // The copy is made before SetElement frees the old text, so text may be what ProfileGetString
    // returned for this same element, as long as no file was queued in between.
    SetElement(k, element, CopyText(text, StrLenW(text)));
}

void ProfileSetUint(HProfile profile, const char16_t *section, const char16_t *key, uint32_t value,
                    uint32_t element) {
    char16_t text[16];
    StrPrintfW(text, 16, u"%u", value);
    ProfileSetString(profile, section, key, text, element);
}

HProfSectionEnum ProfileSectionEnumCreate(HProfile handle) {
    CProfile *profile = Access(handle);
    auto *e = new CProfSectionEnum(profile);
    e->next = ListLast(&profile->sections.all);
    return HandleAs<HProfSectionEnum>(HandleCreate(e, "HProfSectionEnum", 0, nullptr, nullptr));
}

const char16_t *ProfileSectionEnumNext(HProfSectionEnum handle) {
    CProfSectionEnum *e = GetAs<CProfSectionEnum>(handle);
    ProfSection *s = e->next;
    if (!s)
        return nullptr;
    e->next = ListPrev(&e->profile->sections.all, s);
    return s->name;
}

HProfKeyEnum ProfileKeyEnumCreate(HProfile handle, const char16_t *section) {
    ASSERT(section);
    CProfile *profile = Access(handle);
    auto *e = new CProfKeyEnum(profile);
    // An unknown section isn't an error: the enumerator is made with next null and ends at once,
    // before ProfileKeyEnumNext would use the null section.
    e->section = FindNamed(&profile->sections, section);
    e->next = e->section ? ListLast(&e->section->keys.all) : nullptr;
    return HandleAs<HProfKeyEnum>(HandleCreate(e, "HProfKeyEnum", 0, nullptr, nullptr));
}

const char16_t *ProfileKeyEnumNext(HProfKeyEnum handle) {
    CProfKeyEnum *e = GetAs<CProfKeyEnum>(handle);
    ProfKey *k = e->next;
    if (!k)
        return nullptr;
    e->next = ListPrev(&e->section->keys.all, k);
    return k->name;
}
