// The message of the day beside the login dialog: short announcements, each
// a header that opens to a body text. They come from the message file
// (archive file 10, ini-style: one section an entry, shown to the languages
// and territories its flag tokens name), from the seasonal calendar and from
// the two weekly rotations. The panel stays invisible while it has nothing
// to show, and fills once the auth server's hello told the territory.
//
// Rebuild, in eight steps (Rebuild numbers them): fade out; the territory,
// or wait for it; a new list; the message file; the calendar; rotation A;
// rotation B; fade in when anything was added.
#include <iterator>

#include "Base/files/File.h"
#include "Base/files/Profile.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Base/rtl/Token.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiLoginChainInt.h"

namespace act_motd {

constexpr uint32_t kMessageFile = 10;
constexpr uint32_t kTextAnnounce = 33250, kTitleFont = 8;
constexpr uint32_t kStyleView = 0x20000;
// A record whose id is kTextNone carries its words as a string. EntryText then passes that string
// as parameter kLiteralParam of the text kTextLiteral, so both kinds end up as encoded text.
constexpr uint32_t kTextNone = 100298, kTextLiteral = 8, kLiteralParam = 7;
constexpr float kFadeSeconds = 0.25f;
constexpr uint32_t kBackground = 192406, kBackgroundSide = 128, kBackgroundOp = 7;
constexpr float kInset = 16.0f;
constexpr uint32_t kHelloNotify = 10;
constexpr uint32_t kTokenChars = 256;  // 255 and the terminator
constexpr uint32_t kLinkChars = 256;

// The entries' look and place.
constexpr uint32_t kStyleHeader = 0x300, kStyleBody = 0x301, kTextFormat = 272;
constexpr uint32_t kWideLanguage = 6;  // Traditional Chinese: the plain font in white
constexpr uint32_t kWideFont = 1, kFont = 7;
constexpr uint32_t kWideColor = 0xFFFFFFFF, kColor = 0xFFF0F0F0;
constexpr uint32_t kCursorHand = 1;
constexpr uint32_t kToggleSound = 175330;
constexpr float kEntryWidth = 310.0f, kIndent = 20.0f, kGap = 10.0f, kButtonSide = 16.0f, kButtonDrop = 13.0f;
constexpr uint32_t kMouseDown = 5, kChecked = 7, kLinkClicked = 7;
// The expand button's checked state (the button control's message 71).
constexpr uint32_t kBtnSetChecked = 71;
// The markup text's text colour and text flags.
constexpr uint32_t kTextMlColour = 77, kTextMlFlags = 79;

// Bits 0 to 15 stand for languages and bits 16 and up for territories. The positions must match
// the indices Rebuild shifts by: language 6 gives 1 << 6 = 0x40, LangCHT, and territory 2 gives
// 0x10000 << 2 = 0x40000, LocEurope.
constexpr CTokenRow kFlagTokens[] = {
    {u"LangEnglish", 0x1},       {u"LangKorean", 0x2},    {u"LangFrench", 0x4},   {u"LangGerman", 0x8},
    {u"LangItalian", 0x10},      {u"LangSpanish", 0x20},  {u"LangCHT", 0x40},     {u"LangCHS", 0x80},
    {u"LangJPN", 0x100},         {u"LangPolish", 0x200},  {u"LangRussian", 0x400}, {u"LocAmerica", 0x10000},
    {u"LocKorea", 0x20000},      {u"LocEurope", 0x40000}, {u"LocCHT", 0x80000},   {u"LocJPN", 0x100000},
    {u"LocCHS", 0x200000},       {u"LocCHN", 0x400000},
};

// Built on the first call and shared by all later ones, so parsing many sections sets the table up
// once.
const CTokenTable &FlagTable() {
    static const CTokenTable table = [] {
        CTokenTable t;
        TokenTableInit(&t, uint32_t(std::size(kFlagTokens)), kFlagTokens);
        return t;
    }();
    return table;
}

// The seasonal calendar: each window from its start to its end in the
// current UTC year (window 3 ends in the next), with its texts.
struct Moment {
    uint32_t month, day, hour;
};
struct Window {
    Moment start, end;
    // When set, the end is computed with the current year plus one; the start keeps the current
    // year.
    bool endsNextYear;
    ActMotdTexts texts;
};
// A row's index is its window number, which ActMotdCalendarWindows returns and
// ActMotdCalendarTexts accepts. Open windows are listed in row order, not by date: on October 20,
// row 2 comes before row 12. Windows may overlap, and each open one gets its own entry.
constexpr Window kCalendar[] = {
    {{1, 24, 20}, {2, 7, 20}, false, {99835, 99836}},   {{6, 20, 19}, {7, 4, 19}, false, {99845, 99846}},
    {{10, 11, 19}, {11, 2, 20}, false, {99855, 99856}}, {{12, 12, 20}, {1, 2, 20}, true, {99859, 99860}},
    {{1, 1, 0}, {1, 2, 20}, false, {99859, 99860}},     {{3, 7, 19}, {3, 21, 19}, false, {99837, 99838}},
    {{4, 1, 7}, {4, 2, 7}, false, {99839, 99840}},      {{4, 3, 19}, {4, 17, 19}, false, {99841, 99842}},
    {{4, 15, 19}, {5, 6, 19}, false, {99843, 99844}},   {{7, 17, 19}, {7, 31, 19}, false, {99847, 99848}},
    {{8, 18, 19}, {9, 1, 19}, false, {99849, 99850}},   {{9, 6, 19}, {9, 20, 19}, false, {99851, 99852}},
    {{10, 1, 7}, {11, 1, 8}, false, {99853, 99854}},    {{11, 14, 20}, {11, 28, 20}, false, {99857, 99858}},
};
// Callers of ActMotdCalendarWindows pass an array of 14, enough for every window being open at
// once. A new row needs that size raised in the function's signature and in Rebuild as well.
static_assert(std::size(kCalendar) == 14);

struct RotationRow {
    uint32_t value;
    ActMotdTexts texts;
};
constexpr RotationRow kRotationA[] = {
    {24, {100075, 100076}},  {12, {100069, 100070}},  {25, {100073, 100074}},
    {23, {100081, 100082}},  {128, {100085, 100086}}, {129, {100079, 100080}},
    {130, {100071, 100072}}, {131, {100077, 100078}}, {132, {100083, 100084}},
};
constexpr RotationRow kRotationB[] = {
    {28, {100057, 100058}}, {9, {100065, 100066}},  {14, {100063, 100064}},
    {92, {100067, 100068}}, {6, {100059, 100060}},  {30, {100061, 100062}},
};

// Finds a row by its value, not its position, so the rows need no order: in rotation A, 128 gives
// texts 100085 and 100086. A value without a row gives {0, 0}, which Add drops, so an unknown
// rotation shows no entry.
template <size_t n>
ActMotdTexts Lookup(const RotationRow (&rows)[n], uint32_t value) {
    for (const RotationRow &row : rows) {
        if (row.value == value)
            return row.texts;
    }
    return {0, 0};
}

// Seconds since 2001 of a moment of a UTC year; 0 for a date the calendar
// cannot hold.
int64_t SecondsOf(uint32_t year, const Moment &m) {
    const OsDate date{year, m.month, m.day, 0, m.hour, 0, 0};
    const uint64_t fileTime = OsDateToFileTime(date);
    if (!fileTime)
        return 0;
    // File times count in units of 100 nanoseconds, hence the division by 10000000. The
    // subtraction is signed, so a date before 2001 comes out negative instead of wrapping to a
    // huge value.
    return (int64_t(fileTime) - int64_t(kTime2001FileTime)) / 10000000;
}

int32_t HelloTerritory(uint32_t *value) {
    return GcGetHelloValue(value);
}
constexpr ActMotdSources kProgramSources = {HelloTerritory, TimeGetSeconds, ConstWeeklyRotationA,
                                            ConstWeeklyRotationB};
// Where Rebuild gets the territory, the clock and both rotation values. It is read anew on each
// rebuild, so a change shows from the next one on.
const ActMotdSources *g_sources = &kProgramSources;

// An entry's creation value: its texts by id, or by string when the id is
// none (the message file's markup).
struct EntryRecord {
    const char16_t *header;
    const char16_t *body;
    uint32_t headerId;
    uint32_t bodyId;
    uint32_t expanded;
};

const char16_t *EntryText(uint32_t id, const char16_t *text) {
    if (id != kTextNone)
        return TextEncodeId(id);
    return TextEncodeIdParams(kTextLiteral, {{kLiteralParam, text ? text : u""}});
}

class MotdEntry : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActMotdEntry";

    // The word points to the creation value, which is itself the address of the EntryRecord that
    // Add passed, hence the two steps of dereferencing.
    void OnCreate(uintptr_t word) override {
        m_record = reinterpret_cast<const EntryRecord *>(*reinterpret_cast<const uintptr_t *>(word));
        ASSERTMSG(m_record, "ActMotd: an entry without its record");
    }

    void OnInitialize() {
        const EntryRecord *r = m_record;
        // The record sits on the stack of MotdPanel::Add, and its strings may belong to the
        // profile that AddMessageFile closes after its loop. Everything needed is therefore handed
        // to the child controls here, and the member is cleared so that no later message can
        // follow a dead pointer.
        m_record = nullptr;  // the creator's record lives for the creation only
        if (!r)
            return;
        const bool wide = TextGetLanguage() == kWideLanguage;
        const uint32_t color = wide ? kWideColor : kColor;
        const HFrame header = FrCreate(frame, kStyleHeader, kActMotdEntryHeader, CtlTextMlProc, 0, nullptr);
        CtlTextMlSetText(header, EntryText(r->headerId, r->header));
        FrSetFont(header, wide ? kWideFont : kFont);
        FrSendMsg(header, kTextMlColour, reinterpret_cast<uintptr_t>(&color), nullptr);
        FrSendMsg(header, kTextMlFlags, kTextFormat, nullptr);
        const HFrame body = FrCreate(frame, kStyleBody, kActMotdEntryBody, CtlTextMlProc, 0, nullptr);
        CtlTextMlSetText(body, EntryText(r->bodyId, r->body));
        const HFrame button = FrCreate(frame, 0, kActMotdEntryButton, UiCtlBtnExpandProc, 0, nullptr);
        // The header opens and closes the entry like the button.
        FrSetMouseFlags(header, kFrMouseLeft, 0);
        FrSetCursorIndex(kCursorHand, header);
        FrSetCursorIndex(kCursorHand, button);
        if (r->expanded)
            SetExpanded(true);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // The same code means different things from different children, so the child id is tested
        // along with it. A link inside the header toggles the entry instead of opening an address;
        // only links in the body lead to the browser.
        if ((n.childId == kActMotdEntryButton && n.code == kMouseDown) ||
            (n.childId == kActMotdEntryHeader && (n.code == kLinkClicked || n.code == kMouseDown))) {
            UiPlaySound(FileIdName(kToggleSound).name, 0);
            // Toggles this entry alone; the others keep their state, so several can be open
            // together.
            SetExpanded(!m_expanded);
        } else if (n.childId == kActMotdEntryBody && n.code == kLinkClicked) {
            char16_t target[kLinkChars] = {};
            CtlTextMlGetLinkText(n.sender, int32_t(n.data), target, kLinkChars);
            // A link of the message file without a target is bad data: it is
            // dropped here, as the opener would refuse it.
            if (!target[0]) {
                LogPrintf(2, "Ui: an empty web address was not opened");
                return;
            }
            UiOpenUrlWide(target);
        }
    }

    // Heights run upwards from the bottom edge, so the body is placed first and the header above
    // it. With a header 20 high and a body 100 high, an open entry has its body at 10 and its
    // header at 10 + 100 + 10 = 120; a closed one has its header at 10.
    void OnArranged(const FrArrangedMsg &a) override {
        if (a.clientWidth == 0.0f || a.clientHeight == 0.0f)
            return;
        const FrSize header = Measured(kActMotdEntryHeader), body = Measured(kActMotdEntryBody);
        float headerY = kGap;
        if (m_expanded) {
            const FrPoint at{kIndent, kGap};
            FrSetRect(FrGetChild(frame, kActMotdEntryBody), &at, &body);
            headerY = kGap + body.h + kGap;
        }
        const FrPoint headerAt{kIndent, headerY};
        FrSetRect(FrGetChild(frame, kActMotdEntryHeader), &headerAt, &header);
        const FrPoint buttonAt{0.0f, headerY + header.h - kButtonDrop};
        const FrSize button{kButtonSide, kButtonSide};
        FrSetRect(FrGetChild(frame, kActMotdEntryButton), &buttonAt, &button);
    }

    // Must agree with OnArranged about the gaps. For a header of 20 and a body of 100, a closed
    // entry is 20 + 20 = 40 high and an open one 40 + 100 + 10 = 150, which leaves one gap above
    // the header in both cases.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize header = Measured(kActMotdEntryHeader);
        float height = header.h + 2.0f * kGap;
        if (m_expanded)
            height += Measured(kActMotdEntryBody).h + kGap;
        *m.desired = {header.w, height};
    }

private:
    // Measures a child at the fixed entry width with no limit on height, so long texts wrap and
    // grow downwards in full. A child that does not exist counts as 0 by 0.
    FrSize Measured(uint32_t child) const {
        FrSize size{};
        const FrSize available{kEntryWidth, kCtlLayoutUnbounded};
        if (const HFrame f = FrGetChild(frame, child))
            FrMeasure(&size, f, &available);
        return size;
    }

    // The single place that changes m_expanded. It keeps body, entry height and button mark in
    // step, also when the click came from the header and the button knows nothing of it. The flag
    // is set before the size is invalidated because OnMeasure and OnArranged read it.
    void SetExpanded(bool expanded) {
        m_expanded = expanded;
        if (const HFrame body = FrGetChild(frame, kActMotdEntryBody))
            FrShow(body, expanded ? 1 : 0);
        FrInvalidateSize(frame);
        if (const HFrame button = FrGetChild(frame, kActMotdEntryButton))
            FrSendMsg(button, kBtnSetChecked, expanded ? 1 : 0, nullptr);
    }

    const EntryRecord *m_record = nullptr;
    bool m_expanded = false;
};

class MotdPanel : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActMotd";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The list must exist before Rebuild, which looks it up by id and gives up without it. Alpha
    // goes to 0 first, so the panel stays unseen until a rebuild has added something, even if that
    // has to wait for the hello.
    void OnInitialize() {
        const HFrame title = FrCreate(frame, 0, kActMotdTitle, CtlTextProc, 0, u"Announce");
        CtlTextSetText(title, TextEncodeId(kTextAnnounce));
        FrSetFont(title, kTitleFont);
        FrCreate(frame, kStyleView, kActMotdList, UiCtlViewProc, 0, u"List");
        FrSetAlpha(frame, 0.0f);
        FrRegisterMsg(frame, kFrMsgLanguage);
        Rebuild();
        // Nonzero means the layout template was applied; OnArranged then leaves title and list
        // where it put them.
        m_formed = FrSetForm(frame, u"Motd") != 0;
    }

    // Without the layout template: the title at the top, the list under it.
    void OnArranged(const FrArrangedMsg &a) override {
        if (m_formed)
            return;
        const HFrame title = FrGetChild(frame, kActMotdTitle), view = FrGetChild(frame, kActMotdList);
        FrSize size{};
        const FrSize avail{a.clientWidth, a.clientHeight};
        FrMeasure(&size, title, &avail);
        // Heights count from the bottom: in a client area 400 high, a title measuring 30 goes to
        // 370 and the list fills 0 to 370.
        const FrPoint titleAt{0.0f, a.clientHeight - size.h};
        const FrSize titleSize{a.clientWidth, size.h};
        FrSetRect(title, &titleAt, &titleSize);
        const FrPoint viewAt{0.0f, 0.0f};
        const FrSize viewSize{a.clientWidth, a.clientHeight - size.h};
        FrSetRect(view, &viewAt, &viewSize);
    }

    void OnLanguage(const FrLanguageMsg &) override { Rebuild(); }

    void OnPosted(const FrPostedMsg &p) override {
        if (p.code != kHelloNotify || !m_waiting)
            return;
        // Both the flag and the registration are cleared before the rebuild. If the territory is
        // still not known, Rebuild sets them again; clearing them afterwards would undo that, and
        // the panel would miss the next hello.
        m_waiting = false;
        FrUnregisterMsg(frame, kFrMsgPosted);
        Rebuild();
    }

    void OnDraw(const FrDrawParams &d) override {
        if (!(d.layers & 1u))
            return;
        const FrInsets in = FrGetInsets(frame);
        // The rectangle is widened by the insets so the background also lies under the border
        // around the client area: with insets of 16 it starts at -16 and ends 16 past the width
        // and height.
        const FrQuadRect rect{-in.left, -in.bottom, d.width + in.right, d.height + in.top};
        const FrTexSize size{kBackgroundSide, kBackgroundSide};
        FrAddNineGridThirds(frame, &rect, FileIdName(kBackground).name, &size, kBackgroundOp, 0, 0, nullptr);
    }

    void OnInsets(FrInsets &in) override { in = {kInset, kInset, kInset, kInset}; }

private:
    void Rebuild() {
        // 1. Fade out.
        FrFadeAlpha(frame, 0, FrGetAlpha(frame), 0.0f, kFadeSeconds);
        // 2. The territory; while the auth connection is being set up, wait
        // for its hello.
        uint32_t territory = 0;
        const int32_t status = g_sources->territory(&territory);
        if (status == -1) {
            // A language change can call Rebuild again during the wait; the flag keeps the message
            // from being registered twice. The old list is left in place, faded out.
            if (!m_waiting) {
                m_waiting = true;
                FrRegisterMsg(frame, kFrMsgPosted);
            }
            return;
        }
        // Any other failure counts as territory 0, whose bit is LocAmerica, so the panel still
        // fills.
        if (status != 0)
            territory = 0;
        const uint32_t language = TextGetLanguage();
        // At most one language bit and one territory bit. An index of 16 or more sets no bit,
        // which also keeps the shift within range. Language 0 in territory 2 gives 0x1 | 0x40000 =
        // 0x40001.
        const uint32_t mask = (language < 16 ? 1u << language : 0u) | (territory < 16 ? 0x10000u << territory : 0u);
        // 3. A new list.
        const HFrame view = FrGetChild(frame, kActMotdList);
        if (!view)
            return;
        CtlViewCreateContent(view, 0, CtlFrameListProc, 0);
        m_list = CtlViewGetContent(view);
        // Restarts the row numbers and, with them, the rule that row 0 opens expanded; step 8 also
        // reads this count to decide on the fade in.
        m_rows = 0;
        // 4. The message file.
        AddMessageFile(mask);
        // 5. The calendar.
        const uint32_t now = g_sources->seconds();
        uint32_t windows[14];
        const uint32_t count = ActMotdCalendarWindows(now, windows);
        for (uint32_t i = 0; i < count; ++i)
            Add(nullptr, nullptr, kCalendar[windows[i]].texts);
        // 6. and 7. The weekly rotations.
        Add(nullptr, nullptr, ActMotdRotationA(g_sources->rotationA()));
        Add(nullptr, nullptr, ActMotdRotationB(g_sources->rotationB()));
        // 8. Fade in when anything was added.
        if (m_rows)
            FrFadeAlpha(frame, 0, FrGetAlpha(frame), 1.0f, kFadeSeconds);
    }

    void AddMessageFile(uint32_t mask) {
        const HProfile profile = ProfileCreate();
        if (!ProfileLoad(profile, FileIdName(kMessageFile).name)) {
            HandleClose(HandleOf(profile));
            return;
        }
        const HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
        while (const char16_t *section = ProfileSectionEnumNext(sections)) {
            if (!StrCompareNoCaseW(section, u"ChatFilter"))
                continue;
            uint32_t exact = 0, partial = 0;
            // One unknown token in either list drops the whole section, so a misspelt flag hides a
            // message instead of showing it to everyone.
            if (!ActMotdParseFlags(ProfileGetString(profile, section, u"exact", u"", 0), &exact) ||
                !ActMotdParseFlags(ProfileGetString(profile, section, u"partial", u"", 0), &partial))
                continue;
            // Every flag in exact must be in the mask, while one shared flag is enough for
            // partial; an empty list sets no condition. With mask 0x40001, exact "LangEnglish
            // LocEurope" passes and partial "LangFrench LangGerman" (0xC) does not. Two languages
            // in exact can never match, as the mask holds only one.
            if ((exact & mask) != exact || (partial && !(partial & mask)))
                continue;
            // kTextNone is not zero, so these ids pass the check in Add and then make EntryText
            // use the strings.
            Add(ProfileGetString(profile, section, u"header", u"", 0), ProfileGetString(profile, section, u"text", u"", 0),
                {kTextNone, kTextNone});
        }
        HandleClose(HandleOf(sections));
        HandleClose(HandleOf(profile));
    }

    // Only the first entry of a rebuild opens expanded.
    void Add(const char16_t *header, const char16_t *body, ActMotdTexts texts) {
        // A header id of 0 is how the rotation lookups say there is nothing to show.
        if (!texts.header || !m_list)
            return;
        // Sources are added in the order message file, calendar, rotation A, rotation B, so the
        // open entry comes from the first of them that has anything.
        const EntryRecord record{header, body, texts.header, texts.body, m_rows == 0 ? 1u : 0u};
        CtlFrameListAddRow(m_list, 0, m_rows++, UiCtlInstance<MotdEntry>::Proc, reinterpret_cast<uintptr_t>(&record));
    }

    HFrame m_list = 0;
    uint32_t m_rows = 0;
    bool m_waiting = false;
    bool m_formed = false;
};

}  // namespace act_motd

const FrProc ActMotdProc = UiCtlInstance<act_motd::MotdPanel>::Proc;

// Writes the indices of the windows open at the given time, counted in seconds since 2001, and
// returns how many. Entries of out past that count are left untouched.
uint32_t ActMotdCalendarWindows(uint32_t seconds, uint32_t out[14]) {
    OsDate today{};
    OsFileTimeToDate(&today, TimeSecondsToFileTime(seconds));
    uint32_t count = 0;
    for (uint32_t i = 0; i < std::size(act_motd::kCalendar); ++i) {
        const act_motd::Window &w = act_motd::kCalendar[i];
        const int64_t start = act_motd::SecondsOf(today.year, w.start);
        // The year always comes from the current date, so window 3 covers only the December part
        // of its span: on January 1 its start already lies in the coming December. Window 4, with
        // the same texts, covers January 1 and 2.
        const int64_t end = act_motd::SecondsOf(w.endsNextYear ? today.year + 1 : today.year, w.end);
        // Both ends are exclusive. The comparison is made in 64 bits, so a negative start or end
        // still orders correctly against the unsigned clock value.
        if (start < int64_t(seconds) && int64_t(seconds) < end)
            out[count++] = i;
    }
    return count;
}

// Returns 1 with the flags of all tokens combined, or 0 with the flags cleared at the first
// unknown token. Null or empty text succeeds with no flags, which callers treat as no condition.
uint32_t ActMotdParseFlags(const char16_t *text, uint32_t *flags) {
    *flags = 0;
    if (!text)
        return 1;
    char16_t token[act_motd::kTokenChars];
    const char16_t *cursor = text;
    // The quote is a separator like space and tab, so a quoted value parses the same as a bare
    // one.
    while (StrGetTokenW(&cursor, token, act_motd::kTokenChars, u" \t\"")) {
        // The match works on a copy of the pointer, so the log line below can still print the
        // token from its start.
        const char16_t *at = token;
        uint32_t value = 0;
        // A token counts by its start: what follows a known name is ignored.
        if (!TokenTableMatch(&act_motd::FlagTable(), &at, &value)) {
            LogPrintfW(2, u"Unknown flag token '%s' in MotD file", static_cast<const char16_t *>(token));
            *flags = 0;
            return 0;
        }
        *flags |= value;
    }
    return 1;
}

ActMotdTexts ActMotdRotationA(uint32_t value) {
    return act_motd::Lookup(act_motd::kRotationA, value);
}
ActMotdTexts ActMotdRotationB(uint32_t value) {
    return act_motd::Lookup(act_motd::kRotationB, value);
}
// A window number past the table gives {0, 0}, the same answer as a rotation value without a row.
ActMotdTexts ActMotdCalendarTexts(uint32_t window) {
    return window < std::size(act_motd::kCalendar) ? act_motd::kCalendar[window].texts : ActMotdTexts{0, 0};
}

#if VD_TEST_BUILD
// Null brings back the program's own sources. Only the pointer is kept, so the given struct must
// outlive its use by any panel.
void ActMotdSetSourcesForTest(const ActMotdSources *sources) {
    act_motd::g_sources = sources ? sources : &act_motd::kProgramSources;
}
#endif
