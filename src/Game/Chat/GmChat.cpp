// The chat panel: six channel tabs, the message edit and the whisper name,
// the six channel filters, the log and the state button, in three modes
// (closed, full, typing); how a line is composed, checked and sent, the
// keys of the edits and the local slash words.
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <string>

#include "App/EvtApi.h"
#include "App/PrefApi.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Url.h"
#include "Client/Chat/CtApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Chat/GmChatInt.h"
#include "Net/gc/GcApi.h"
#include "Text/GmNameApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

// The edit's text drawing, which a procedure above the edit may answer.
enum GmChatEditMsg : uint32_t { kGmChatEditMsgDrawText = 79 };
// Ties the message to its payload type, so that UiArg in EditFilterProc reads the value as a
// pointer to the text parameters.
VD_UI_PAYLOAD(kGmChatEditMsgDrawText, const FrTextParams *)

namespace {

// Preferences the panel keeps.
constexpr uint32_t kPrefMode = 1;          // enumerated: 0 closed, 1 full, 2 typing
// Written when the tab changes from one already set, and once more when a panel sends its first
// line. The first tab a panel sets is not written back.
constexpr uint32_t kPrefTab = 2;           // enumerated: the tab
// Cleared once a line goes out to the server while HintCondition holds, so the hint goes away
// after its first use.
constexpr uint32_t kPrefOutpostHint = 47;  // flag: the message edit's outpost hint

// Styles of the children.
constexpr uint32_t kStyleState = 0x10000;
constexpr uint32_t kStyleMessage = 0x2020000;
constexpr uint32_t kStyleName = 0x492e000;
constexpr uint32_t kStyleFilter = 0x8000;
constexpr uint32_t kStyleNote = 288;

// Texts.
constexpr uint32_t kTextNameHint = 730;
constexpr uint32_t kTextOutpostHint = 728;
constexpr uint32_t kTextWhisperHint = 729;
constexpr uint32_t kTextWarnControl = 715;
constexpr uint32_t kTextWarnScript = 714;
constexpr uint32_t kTextNone = 100298;
constexpr uint32_t kTextInsertTooLong = 63457;
constexpr uint32_t kChannelNotice = 7;

// Key ids of the frame system.
constexpr uint32_t kKeyEscape = 9;
constexpr uint32_t kKeyEnter = 20;
constexpr uint32_t kKeyTab = 22;
constexpr uint32_t kKeyDown = 28;
constexpr uint32_t kKeyUp = 31;
constexpr uint32_t kKeyPadEnter = 105;
constexpr uint32_t kKeyActionCommand = 192;  // starts a chat command; "/" by default

// The edits' own notifications to the panel.
enum : uint32_t {
    kNotifyColor = 12,  // out: the colour word
    kNotifyKey = 13,    // data: the FrKeyMsg
};
// Messages the edits' filter takes.
enum : uint32_t {
    kEditMsgNote = 85,        // a warning text id; kTextNone removes the note
    kEditMsgInvalidate = 84,
};
// Messages of the log, the tab strip and the state button.
enum : uint32_t {
    kPageMsgDisable = 71,
    kPageMsgCurrent = 73,
    kPageMsgEnabled = 76,
    kPageMsgShow = 77,
};

constexpr uint32_t kEditTextLayer = 6;

// The character hook's flags while a typed prefix key's character is due.
constexpr uint32_t kPrefixHookFlags = 5;
constexpr float kNoteMaxWidth = 400.0f;

struct TabText {
    uint32_t text, observing;
};
// Indexed by tab. Only tab 3 has a different text for an observer: 724 in place of 725.
constexpr TabText kTabTexts[kGmChatTabCount] = {{722, 722}, {16194, 16194}, {723, 723},
                                                {725, 724}, {726, 726},     {727, 727}};
// The order in which the pages join the strip.
constexpr uint32_t kPageOrder[kGmChatTabCount] = {0, 2, 3, 4, 1, 5};

struct FilterRow {
    uint32_t channel, text, observing;
};
// The row index is also the child id of its check button, so reordering rows moves the buttons,
// while OnNotifyChild still finds the right channel. Only the row of channel 11 has its own
// observer text.
constexpr FilterRow kFilters[6] = {{3, 718, 718}, {9, 717, 717}, {11, 720, 719},
                                   {12, 721, 721}, {0, 27504, 27504}, {6, 716, 716}};

// The edit's length word counts the terminator.
uint32_t EditLimit(uint32_t characters) {
    // A limit of 19 characters is therefore passed on as 20. Lengths reach the control through
    // here, so a caller gives plain character counts.
    return characters + 1;
}

// Asked when the panel starts, when a mode is set and after a line is sent. The preference is read
// only when the instance type is 0.
bool HintCondition() {
    return MsCliGetInstanceType() == 0 && PrefGetFlag(kPrefOutpostHint);
}

// Returns an empty string for a null edit. The buffer has one extra place for the terminator and
// is then cut at the first terminator, so size() of the result counts characters only, which the
// length and blank checks rely on.
std::u16string EditText(HFrame edit) {
    if (!edit)
        return {};
    const uint32_t n = CtlEditGetLength(edit);
    std::u16string text(n + 1, u'\0');
    CtlEditGetText(edit, text.data(), n + 1);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

// Swallows the panel's background and lets clicks through.
uintptr_t QuietProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Used while the panel is closed or typing. Drawing and both hit tests are answered here with
    // 0 and never reach FrDefProc; everything else passes on.
    switch (msg->id) {
    case kFrMsgDraw:
        return 0;
    case kFrMsgHitTestClient:
    case kFrMsgHitTestFrame:
        return 0;
    default:
        return FrDefProc(msg, value, out);
    }
}
// Changes nothing, but keeps a procedure at modeLevel, so that GmChatSetMode has a level to
// exchange with QuietProc.
uintptr_t PassProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

// The filter pushed on both edits: keys to the panel, the warning note,
// the colour of the text.
uintptr_t EditFilterProc(const FrameMsg *msg, uintptr_t value, void *out);

// The six channel filters: one check button each, a sixth of the width.
struct Filters : CUiCtl {
    static constexpr const char *kProcName = "GmChatFilters";
    void OnInitialize() {
        const bool observing = MsCliIsObserving() != 0;
        // The loop counter becomes the child id, which OnArranged and OnNotifyChild use to find
        // the button and its row again.
        for (int32_t i = 5; i >= 0; --i) {
            const FilterRow &row = kFilters[i];
            const HFrame check = FrCreate(frame, kStyleFilter, uint32_t(i), UiCtlBtnProc,
                                          reinterpret_cast<uintptr_t>(
                                              TextEncodeId(observing ? row.observing : row.text)),
                                          nullptr);
            // The sense is reversed: the client keeps whether a channel is hidden, while the
            // button shows whether it is visible. A hidden channel starts unchecked.
            CtlMsg71Set(check, CtChatChannelIsHidden(row.channel) ? 0 : 1);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // Placement follows the child id and not the order of creation. A width of 300 gives cells
        // of 50, with button 3 at x = 150.
        const float cell = a.clientWidth / 6.0f;
        for (uint32_t i = 0; i < 6; ++i) {
            if (const HFrame check = FrGetChild(frame, int32_t(i))) {
                const FrPoint at{cell * float(i), 0};
                const FrSize size{cell, a.clientHeight};
                FrSetRect(check, &at, &size);
            }
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // The id test also guards the kFilters lookup below.
        if (n.childId >= 6 || (n.code != kCtlNotifyChecked && n.code != kCtlNotifyUnchecked))
            return;
        // The flag means hidden, so checking the button writes 0 and unchecking it writes 1. A
        // channel without a flag writes nothing.
        const uint32_t pref = CtChatChannelPref(kFilters[n.childId].channel);
        ASSERTMSG(pref != kCtPrefNone, "GmChat: a filter whose channel has no flag");
        if (pref != kCtPrefNone)
            PrefSetFlag(pref, n.code == kCtlNotifyChecked ? 0 : 1);
    }
};

// The panel's state and behaviour. Mode and tab change only in GmChatSetMode, which keeps the
// visible children, the form, the length limit and the preferences in step with them; keys, clicks
// and messages all go through it.
struct GmChatWnd : CUiCtl {
    static constexpr const char *kProcName = "GmChat";

    // Set when this panel sends its first line, so that the tab preference is written at that
    // moment only once.
    uint32_t lineSaved = 0;
    // 3 means that no mode has been set yet. It differs from every valid mode, so the first
    // GmChatSetMode call always does its work, and it keeps GmChatRebuildTabs from setting a mode
    // during OnInitialize.
    uint32_t mode = 3;
    // kGmChatTabNone until the first GmChatSetMode call, which uses it to tell the starting tab
    // from a later change.
    uint32_t tab = kGmChatTabNone;
    // The level returned by FrPushProc. GmChatSetMode replaces the procedure there, so it must be
    // pushed before the first mode is set.
    uint32_t modeLevel = 0;
    // The filter's flags for the current message, kept by GmChatCheckLine. While nonzero, Enter
    // does not send and the text takes the colour of tab 0.
    uint32_t lineFlags = 0;
    // Starts at 1, so tabs 1 and 2 are enabled until a guild message says otherwise.
    uint32_t guildFlag = 1;
    // Whether the form was found. When it was not, OnArranged places the children itself.
    bool formBound = false;

    HFrame Child(int32_t id) const { return FrGetChild(frame, id); }
    HFrame Message() const { return Child(kGmChatChildMessage); }
    HFrame Name() const { return Child(kGmChatChildName); }

    // Tabs 0 and 4 are closed to an observer, tabs 1 and 2 follow guildFlag, and 3 and 5 are
    // always open. Because of those two, GmChatFirstEnabledTab always finds a tab.
    bool TabEnabled(uint32_t t) const {
        const bool observing = MsCliIsObserving() != 0;
        switch (t) {
        case 0:
        case 4:
            return !observing;
        case 1:
        case 2:
            return guildFlag != 0;
        case 3:
        case 5:
            return true;
        default:
            return false;
        }
    }

    // The order matters. The edits must exist and hold their saved text before the tab is chosen,
    // since the whisper tab depends on the name, and the strip and the mode level must exist
    // before GmChatSetMode uses them.
    void OnInitialize() {
        // 1. The children and the form.
        FrCreate(frame, kStyleState, kGmChatChildState, GmChatBtn, 0, u"BtnStateSwitch");
        const HFrame message = FrCreate(frame, kStyleMessage, kGmChatChildMessage, UiCtlEditProc, 0, u"EditMessage");
        // Pushed above the edit's own procedure, so the filter sees keys and text drawing first
        // and can keep them from the edit.
        FrPushProc(message, EditFilterProc, 0);
        const HFrame name = FrCreate(frame, kStyleName, kGmChatChildName, UiCtlAutoCompleteProc, 0, u"EditName");
        FrPushProc(name, EditFilterProc, 0);
        CtlMsg74Set(name, EditLimit(kGmChatNameChars));
        CtlMsg76Set(name, reinterpret_cast<uintptr_t>(TextEncodeId(kTextNameHint)));
        FrCreate(frame, 0, kGmChatChildFilters, UiCtlInstance<Filters>::Proc, 0, u"Filters");
        // The log clips its rows: those scrolled past lie outside it.
        if (const HFrame log = FrCreate(frame, kFrStyleClipClient, kGmChatChildLog, GmChatLog, 0, u"Log")) {
            FrSetOrder(log, -1);
            // Hidden only until GmChatSetMode shows it, which it does in every mode.
            FrShow(log, 0);
        }
        formBound = FrSetForm(frame, u"GmChat") != 0;
        // 2. The edits as the last panel left them.
        Restore(message, true);
        Restore(name, false);
        // 3.
        GmChatRebuildTabs();
        // 4. The decoration, and the level whose procedure follows the mode.
        FrPushProc(frame, UiCtlPanelProc, kUiPanelB);
        modeLevel = FrPushProc(frame, PassProc, 0);
        // 5. Mode and tab from the preferences.
        uint32_t m = PrefGetEnum(kPrefMode);
        // A stored value outside the three modes counts as closed; passed on, it would trip the
        // assertion in GmChatSetMode and leave the panel without a mode.
        if (m >= 3)
            m = 0;
        uint32_t t = PrefGetEnum(kPrefTab);
        // A whisper tab without a name has nobody to write to, so the panel starts on tab 0. The
        // name edit has been restored by now, including its fallback to the last partner.
        if (t == kGmChatTabWhisper && EditText(name).empty())
            t = 0;
        // An observer whose stored tab is 0 starts on tab 1 while guildFlag is 1.
        t = GmChatFirstEnabledTab(t);
        // A closed panel would not show the outpost hint, so it opens for typing instead.
        // GmChatSetMode then stores mode 2 as the preference.
        if (m == 0 && HintCondition())
            m = 2;
        // 6.
        GmChatSetMode(m, t);
        // 7. The whisper names offered for completion.
        GiveCompletions();
        // 8. The shortcuts: Shift and a tab's key, and the command key.
        for (int32_t i = kGmChatTabCount - 1; i >= 0; --i)
            FrAddHotkey(frame, GmChatTabToKey(uint32_t(i)), kFrKeyShift);
        // Accepted with any modifiers, unlike the tab keys, which need Shift. Both kinds of
        // shortcut are handled in OnKeyDown.
        FrAddHotkey(frame, kKeyActionCommand, kFrKeyAnyModifiers);
        // 9.
        FrRegisterMsg(frame, UI_MSG_CHAT_NAMES_CHANGED);
        FrRegisterMsg(frame, UI_MSG_GUILD_JOINED);
        FrRegisterMsg(frame, UI_MSG_GUILD_LEFT);
        FrRegisterMsg(frame, UI_MSG_PREF_FLAG);
        FrRegisterMsg(frame, UI_MSG_CHAT_INSERT_TEXT);
    }

    // Puts back what SaveDraft stored: draft A is the message, draft B the name. An empty name
    // draft falls back to the last whisper partner, while an empty message stays empty.
    void Restore(HFrame edit, bool message) {
        CArray<char16_t> text{32};
        uint32_t focused = 0;
        if (message)
            CtChatGetDraftA(&text, &focused);
        else
            CtChatGetDraftB(&text, &focused);
        // An array without elements has no text to point at, so an empty literal stands in and the
        // test below can read its first character.
        const char16_t *saved = text.count ? text.data : u"";
        if (*saved) {
            CtlEditSetText(edit, saved);
        } else if (!message) {
            if (const char16_t *partner = CtChatGetLastName())
                CtlEditSetText(edit, partner);
        }
        if (focused) {
            FrSetFocus(edit);
            const uint32_t n = CtlEditGetLength(edit);
            // A selection from n to n selects nothing and puts the caret behind the restored text.
            CtlEditSetSelection(edit, n, n);
        }
    }

    void GiveCompletions() {
        CArray<char16_t> names{64};
        CtChatGetCompletions(&names);
        // The candidates point into the local array, which ends with this method. The count is in
        // UTF-16 units, not in names.
        const CtlEditCandidates c{names.data, 0, names.count};
        CtlMsg82Set(Name(), reinterpret_cast<uintptr_t>(&c));
    }

    // -----------------------------------------------------------------------
    // Modes and tabs
    // -----------------------------------------------------------------------
    uint32_t GmChatFirstEnabledTab(uint32_t t) const {
        if (TabEnabled(t))
            return t;
        // Searches by tab number, not in the order of the strip. An observer without a guild skips
        // 0, 1 and 2 and gets 3.
        for (uint32_t i = 0; i < kGmChatTabCount; ++i)
            if (TabEnabled(i))
                return i;
        ASSERTMSG(false, "GmChat: no tab is enabled");
        return 3;
    }

    // Replaces the whole strip, since the texts and the enabled pages depend on observing and on
    // the guild. The shown page and the visibility are read from the old strip before it is
    // destroyed and given to the new one.
    void GmChatRebuildTabs() {
        int32_t selected = kGmChatTabNone;
        uint32_t visible = 1;
        if (const HFrame old = Child(kGmChatChildTabs)) {
            // Stays -1 when the old strip writes no page, and the range test further down then
            // shows none.
            int32_t current = -1;
            FrSendMsg(old, kPageMsgCurrent, 0, &current);
            selected = current;
            visible = FrIsVisible(old);
            FrDestroy(old);
        }
        const HFrame strip = FrCreate(frame, 0, kGmChatChildTabs, GmChatPage, 0, u"Tabs");
        FrSetOrder(strip, -1);
        if (!formBound || FrSetForm(frame, u"GmChat") == 0)
            FrInvalidateLayout(frame);
        const bool observing = MsCliIsObserving() != 0;
        for (uint32_t t : kPageOrder) {
            CtlPageAdd add{};
            add.tabParam = reinterpret_cast<uintptr_t>(
                TextEncodeId(observing ? kTabTexts[t].observing : kTabTexts[t].text));
            // The page id is the tab number although the pages join in a different order, so ids
            // from the strip can be used directly as tabs.
            add.pageId = int32_t(t);
            add.pageProc = nullptr;
            CtlPageAddPage(strip, &add);
            if (!TabEnabled(t))
                FrSendMsg(strip, kPageMsgDisable, t, nullptr);
        }
        // The earlier page is shown again only if it is still enabled. The test for negative
        // values comes before the cast to unsigned.
        if (selected >= 0 && selected < int32_t(kGmChatTabCount) && TabEnabled(uint32_t(selected)))
            FrSendMsg(strip, kPageMsgShow, uintptr_t(selected), nullptr);
        FrShow(strip, visible);
        // Moves the panel off a tab that has just been disabled: a player on tab 2 who leaves the
        // guild lands on tab 0. During OnInitialize the mode is still 3 and this is skipped.
        if (mode != 3)
            GmChatSetMode(mode, GmChatFirstEnabledTab(tab));
    }

    // The one place where mode and tab change. It shows and hides the children, picks the form and
    // the background procedure, tells the button and the strip, rechecks the line under the new
    // tab and stores the preferences. Setting the present pair again does nothing.
    void GmChatSetMode(uint32_t m, uint32_t t) {
        if (m == mode && t == tab)
            return;
        ASSERTMSG(m <= 2, "GmChat: a mode outside 0..2");
        ASSERTMSG(t < kGmChatTabCount, "GmChat: a tab outside 0..5");
        // Repeats the assertions as a test, so that a bad pair changes nothing even where
        // assertions are compiled out.
        if (m > 2 || t >= kGmChatTabCount)
            return;
        // 1.
        FrProc proc = m == 1 ? PassProc : QuietProc;
        // Typing mode shows the tabs but not the filters; only the full mode shows both and
        // expands the log.
        const bool tabs = m != 0, filters = m == 1;
        const uint32_t expanded = m == 1 ? 1 : 0;
        // 2.
        bool message = false, name = false;
        const char16_t *form = u"";
        uint32_t hint = 0;
        // When closing, both edits stay hidden and the form name stays empty, so the previous form
        // is kept.
        if (m != 0) {
            message = true;
            if (t == kGmChatTabWhisper) {
                name = true;
                form = u"GmChat-NameAndMessage";
                hint = kTextWhisperHint;
            } else {
                form = u"GmChat-MessageOnly";
                hint = HintCondition() ? kTextOutpostHint : 0;
            }
        }
        // 3.
        FrShow(Child(kGmChatChildFilters), filters);
        FrShow(Message(), message);
        FrShow(Name(), name);
        FrShow(Child(kGmChatChildTabs), tabs);
        const HFrame log = Child(kGmChatChildLog);
        // The log is visible even when the panel is closed; the message after it tells it whether
        // to show itself expanded.
        FrShow(log, 1);
        FrSendMsg(log, kGmChatLogMsgExpanded, expanded, nullptr);
        // 4.
        if (*form)
            FrSetForm(frame, form);
        // Exchanges only the procedure at modeLevel and leaves the panel decoration in place. Full
        // mode gets PassProc, the other two QuietProc.
        FrSetProc(frame, modeLevel, proc, 0);
        FrInvalidate(frame);
        FrInvalidateLayout(frame);
        // 5.
        FrSendMsg(Child(kGmChatChildState), kGmChatBtnMsgMode, m, nullptr);
        FrSendMsg(Child(kGmChatChildTabs), kGmChatPageMsgMode, m, nullptr);
        // 6.
        CtlMsg76Set(Message(), hint ? reinterpret_cast<uintptr_t>(TextEncodeId(hint)) : 0);
        FrSendMsg(Message(), kEditMsgInvalidate, 0, nullptr);
        // 7.
        const uint32_t oldMode = mode, oldTab = tab;
        // Stored before the strip is told to show its page, so a call that comes back here with
        // the same pair returns at once.
        mode = m;
        tab = t;
        GmChatSetMaxLength(t);
        GmChatCheckLine(t);
        // 8.
        if (t != oldTab)
            FrSendMsg(Child(kGmChatChildTabs), kPageMsgShow, t, nullptr);
        // 9.
        if (m != oldMode && m != 3)
            PrefSetEnum(kPrefMode, m);
        // Skips the starting tab. If a stored whisper tab fell back to 0 for want of a name, the
        // preference still says whisper until the user changes tabs or sends a line.
        if (oldTab != kGmChatTabNone && t != oldTab)
            PrefSetEnum(kPrefTab, t);
    }

    // The mode to use when a key or a click needs the edits: a closed panel opens for typing, an
    // open one keeps its mode.
    uint32_t OpenMode() const { return mode == 0 ? 2 : mode; }

    // -----------------------------------------------------------------------
    // The line
    // -----------------------------------------------------------------------
    void GmChatBuildLine(uint32_t t, std::u16string *line, std::u16string *message, std::u16string *name) {
        // Reads both edits once and composes the full line from them. An output that the caller
        // passes as null is skipped.
        ASSERT(t < kGmChatTabCount);
        const std::u16string m = EditText(Message());
        const std::u16string n = EditText(Name());
        if (line)
            *line = GmChatComposeLine(t, m, n);
        if (message)
            *message = m;
        if (name)
            *name = n;
    }

    // On the whisper tab the name shares the room of the line, so its length goes into the limit.
    // This must run again whenever the name or the tab changes; the other tabs pass 0.
    void GmChatSetMaxLength(uint32_t t) {
        const uint32_t n = t == kGmChatTabWhisper ? uint32_t(EditText(Name()).size()) : 0;
        CtlMsg74Set(Message(), EditLimit(GmChatMaxLength(t, n)));
    }

    // Runs the message through the text filter without changing it, marks the characters the
    // filter would replace and shows or removes the warning note. It works on the message alone,
    // not on the composed line.
    void GmChatCheckLine(uint32_t t) {
        if (t >= kGmChatTabCount)
            return;
        const std::u16string message = EditText(Message());
        const uint32_t channel = GmChatTabToChannel(t);
        uint32_t unrestricted = 1;
        // The map rule is asked only for channels 3, 11 and 12, and not for an observer; in all
        // other cases the line counts as unrestricted.
        if ((channel == 3 || channel == 11 || channel == 12) && !MsCliIsObserving())
            unrestricted = MsCliMapRuleApplies();
        char16_t copy[kGmChatLineChars];
        uint32_t flags = 0;
        GmChatTextFilter(copy, message.c_str(), kGmChatLineChars, GcGetRegion(), unrestricted, &flags);
        const size_t copied = std::char_traits<char16_t>::length(copy);
        // Marks begin as 1 and are cleared where the filtered copy agrees. For the message "abcd"
        // and the copy "a*cd" they become 0, 1, 0, 0.
        std::vector<uint32_t> marks(message.size(), 1);
        bool differs = false;
        for (size_t i = 0; i < message.size(); ++i) {
            if (i < copied) {
                marks[i] = copy[i] == message[i] ? 0 : 1;
                differs = differs || marks[i];
            }
        }
        // With no difference the record has a count of 0 and a null pointer. The marks live only
        // in this call.
        const CtlEditMarks m{differs ? uint32_t(marks.size()) : 0, differs ? marks.data() : nullptr};
        CtlMsg73Set(Message(), reinterpret_cast<uintptr_t>(&m));
        // The note is touched only when the flags change, so typing on under the same warning does
        // not set it again. The control warning goes before the script warning, and flags of 0
        // send kTextNone, which removes the note.
        if (flags != lineFlags) {
            lineFlags = flags;
            const uint32_t warning = (flags & kGmChatFlagControl)  ? kTextWarnControl
                                     : (flags & kGmChatFlagScript) ? kTextWarnScript
                                                                   : kTextNone;
            FrSendMsg(Message(), kEditMsgNote, warning, nullptr);
        }
    }

    // Called for every drawing of the message, through kNotifyColor. A line with a warning, or one
    // that starts with a slash, takes the colour of tab 0 whatever the tab, since a command does
    // not go to the tab's channel.
    uint32_t GmChatEditColor() {
        const std::u16string message = EditText(Message());
        if (lineFlags || (!message.empty() && message[0] == u'/'))
            return GmChatTextColor(3);
        switch (tab) {
        case 0:
            return GmChatTextColor(3);
        case 1:
            return GmChatLinkColor(0);
        case 2:
            return GmChatLinkColor(9);
        case 3:
            return GmChatLinkColor(11);
        case 4:
            return GmChatLinkColor(12);
        case 5:
            return GmChatTextColor(14);
        default:
            ASSERTMSG(false, "GmChat: a colour for no tab");
            return GmChatTextColor(3);
        }
    }

    // A handled local word: true ends the send.
    bool RunCommand(const GmChatCommand &c, const std::u16string &name) {
        // A return of false lets the line go on to CommCliSendText like any other text, so words
        // that do not meet their conditions here are not lost.
        if (c.table == 1) {
            switch (c.id) {
            case 1:
                // Handled here only with a target and nothing after the word; otherwise the line
                // is sent.
                if (AvGetCurrentTarget() && c.rest.empty()) {
                    FrPostUi<UI_MSG_CHAT_EXAMINE_TARGET>(UiNoData{});
                    return true;
                }
                return false;
            case 2:
                FrPostUi<UI_MSG_CHAT_TOGGLE_EXAMINE>(UiNoData{});
                return true;
            case 4:
                CtChatLogDump();
                return true;
            default:
                return false;
            }
        }
        if (c.table == 2) {
            switch (c.id) {
            case 0: {
                char url[3072];  // 256 characters of 3 bytes, each byte as %XX
                if (c.rest.empty()) {
                    UrlBuild(kUrlLinkWiki, sizeof url, url);
                } else {
                    // The cut keeps the search within the buffer: 256 units at up to 3 bytes, 3
                    // characters per escaped byte, make 2304, which leaves 768 for the rest of the
                    // address. A surrogate pair needs 4 bytes for two units, less than the 6
                    // allowed for.
                    std::u16string search = c.rest.substr(0, 256);
                    UrlBuildWikiSearch(search.c_str(), sizeof url, url);
                }
                UiOpenUrl(url);
                return true;
            }
            case 1:
                // Needs the whisper tab, a name in the edit and nothing after the word.
                if (c.rest.empty() && tab == kGmChatTabWhisper && !name.empty()) {
                    const ChCliNameNotice report{0, name.c_str()};
                    FrPostUi<UI_MSG_NAME_NOTICE>(&report);
                    return true;
                }
                return false;
            case 2:
                FrPostUi<UI_MSG_CHAT_HELP>(UiNoData{});
                return true;
            default:
                return false;
            }
        }
        return false;
    }

    // Sends the message as the current tab composes it. It leaves the edit alone; MessageKey
    // clears it afterwards, whether or not anything was sent.
    void GmChatSend() {
        std::u16string line, message, name;
        GmChatBuildLine(tab, &line, &message, &name);
        if (message.empty() || GmChatIsBlankAfterFirst(line))
            return;
        // The history keeps the text as typed, without what the tab adds, and takes it before the
        // local words run, so those can be recalled too.
        CtChatHistoryAdd(message.c_str());
        if (RunCommand(GmChatParseCommand(line, MsCliGetInstanceFlagC()), name))
            return;
        // Only slash lines carry the current target; for plain chat it is 0.
        const uint32_t target = line[0] == u'/' ? AvGetCurrentTarget() : 0;
        if (!lineSaved) {
            lineSaved = 1;
            PrefSetEnum(kPrefTab, tab);
        }
        CommCliSendText(line.c_str(), target);
        if (HintCondition()) {
            PrefSetFlag(kPrefOutpostHint, 0);
            CtlMsg76Set(Message(), 0);
        }
    }

    // Appends text from elsewhere to the message. It is all or nothing: when the sum passes the
    // limit, the edit keeps its text and a notice goes to the chat.
    void GmChatInsertText(const char16_t *text) {
        if (!text)
            return;
        // A closed panel has no visible edit, so it opens in full mode first.
        if (mode == 0)
            GmChatSetMode(1, tab);
        const std::u16string current = EditText(Message());
        const size_t add = std::char_traits<char16_t>::length(text);
        if (current.size() + add > kGmChatInsertChars) {
            CommCliPostText(kChannelNotice, TextEncodeId(kTextInsertTooLong));
            return;
        }
        CtlEditSetText(Message(), (current + text).c_str());
        // The limit and the check follow the new text here directly, without waiting for a
        // notification from the edit.
        GmChatSetMaxLength(tab);
        GmChatCheckLine(tab);
    }

    // -----------------------------------------------------------------------
    // Keys
    // -----------------------------------------------------------------------
    void DropFocus() {
        // The typing mode lasts only as long as an edit is in use, so leaving it closes the panel.
        // The full mode stays open.
        FrSetFocus(0);
        if (mode == 2)
            GmChatSetMode(0, tab);
    }

    // The keyboard's way to a tab. Unlike a click on the strip, it opens a closed panel and
    // empties the message. The whisper tab goes through StartWhisper, which also settles the name.
    void SelectTab(uint32_t t) {
        if (!TabEnabled(t))
            return;
        if (t == kGmChatTabWhisper) {
            StartWhisper(nullptr);
            return;
        }
        GmChatSetMode(OpenMode(), t);
        CtlEditSetText(Message(), u"");
        FrSetFocus(Message());
    }

    // Opens the whisper tab with an empty message and finds a name in this order: the one given,
    // the one already in the edit, the last partner. Only when all are missing does the focus go
    // to the name instead of the message.
    void StartWhisper(const char16_t *who) {
        if (!TabEnabled(kGmChatTabWhisper))
            return;
        GmChatSetMode(OpenMode(), kGmChatTabWhisper);
        CtlEditSetText(Message(), u"");
        if (who && *who) {
            char16_t cut[kGmChatNameChars + 1];
            // Room for the name and its terminator, but never more than the local array holds: a
            // source of 5 characters gives 6.
            const uint32_t room = std::min<uint32_t>(kGmChatNameChars + 1,
                                                     uint32_t(std::char_traits<char16_t>::length(who)) + 1);
            CtParseCommandName(cut, who, room);
            CtlEditSetText(Name(), cut);
            FrSetFocus(Message());
        } else if (!EditText(Name()).empty()) {
            FrSetFocus(Message());
        } else if (const char16_t *partner = CtChatGetLastName()) {
            CtlEditSetText(Name(), partner);
            FrSetFocus(Message());
        } else {
            FrSetFocus(Name());
        }
        // GmChatSetMode worked out the limit with the old name, so it is set again now that the
        // name may have changed.
        GmChatSetMaxLength(tab);
    }

    // A Shift and tab key typed into an empty edit selects that tab; the
    // character it makes is caught before it reaches the edit.
    void PrefixKey(HFrame edit, const FrKeyMsg &k) {
        // With text already in the edit, the same key is ordinary typing and must not change the
        // tab.
        if (!(k.modifiers & kEvtModShift) || !EditText(edit).empty())
            return;
        const uint32_t t = GmChatKeyToTab(k.key);
        if (t >= kGmChatTabCount || !TabEnabled(t))
            return;
        SelectTab(t);
        // The hook is set after the tab is selected, and the panel then receives the character in
        // OnChar in place of the edit that now has the focus.
        FrAddCharHook(frame, kPrefixHookFlags);
    }

    void MessageKey(const FrKeyMsg &k) {
        switch (k.key) {
        case kKeyEscape:
            CtlEditSetText(Message(), u"");
            CtChatHistoryReset();
            DropFocus();
            return;
        case kKeyEnter:
        case kKeyPadEnter:
            // A line with a warning stays in the edit, with the focus, until the text is changed.
            if (lineFlags)
                return;
            GmChatSend();
            CtlEditSetText(Message(), u"");
            CtChatHistoryReset();
            // This also runs when nothing was sent, so Enter on an empty message leaves the edit
            // and closes a panel in typing mode.
            DropFocus();
            return;
        case kKeyTab:
            FrSetFocus(Name());
            return;
        case kKeyUp:
        case kKeyDown:
            // At an end of the history the call may give null, and the text then stays as it is. A
            // recalled line is checked again, since it may carry a warning on the present tab.
            if (const char16_t *line = k.key == kKeyUp ? CtChatHistoryPrev() : CtChatHistoryNext()) {
                CtlEditSetText(Message(), line);
                GmChatCheckLine(tab);
            }
            return;
        default:
            PrefixKey(Message(), k);
            return;
        }
    }

    // Escape keeps the name, where the message edit would be emptied. Enter sends nothing here: it
    // moves on to the message, or leaves the edit when there is no name.
    void NameKey(const FrKeyMsg &k) {
        switch (k.key) {
        case kKeyEscape:
            DropFocus();
            return;
        case kKeyEnter:
        case kKeyPadEnter:
            if (EditText(Name()).empty())
                DropFocus();
            else
                FrSetFocus(Message());
            return;
        case kKeyTab:
            FrSetFocus(Message());
            return;
        default:
            PrefixKey(Name(), k);
            return;
        }
    }

    // -----------------------------------------------------------------------
    // Frame messages
    // -----------------------------------------------------------------------
    ~GmChatWnd() = default;

    // Takes the single character that PrefixKey was waiting for and removes the hook, so that
    // later characters reach the edit again.
    void OnChar(const uint32_t &) override { FrRemoveCharHook(frame); }

    // Receives the shortcuts registered in OnInitialize. The command key keeps the tab and
    // replaces the message with a slash, with the caret behind it, so that typing goes on with the
    // command word.
    void OnKeyDown(const FrKeyMsg &k) override {
        if (k.key == kKeyActionCommand) {
            GmChatSetMode(OpenMode(), tab);
            CtlEditSetText(Message(), u"/");
            FrSetFocus(Message());
            CtlEditSetSelection(Message(), 1, 1);
            return;
        }
        const uint32_t t = GmChatKeyToTab(k.key);
        if (t < kGmChatTabCount)
            SelectTab(t);
    }

    void OnMeasure(const FrMeasureRecord &m) override { UiMeasureTakeAll(m); }

    // Without the form files the panel lays itself out: the log over the
    // tab strip, the edits and the filters, the state button at the left of
    // the edit row.
    void OnArranged(const FrArrangedMsg &a) override {
        if (formBound)
            return;
        constexpr float kRow = 24.0f, kButton = 40.0f;
        float y = 0;
        // Captures y by reference, so each call places its child in the row reached so far.
        auto place = [&](HFrame f, float x, float w) {
            if (!f)
                return;
            const FrPoint at{x, y};
            // A panel narrower than the button would give the message a negative width, which
            // becomes 0.
            const FrSize size{std::max(w, 0.0f), kRow};
            FrSetRect(f, &at, &size);
        };
        const float width = a.clientWidth;
        if (FrIsVisible(Child(kGmChatChildFilters))) {
            place(Child(kGmChatChildFilters), 0, width);
            y += kRow;
        }
        place(Child(kGmChatChildState), 0, kButton);
        const bool name = FrIsVisible(Name()) != 0;
        // At a width of 300 the name gets 100 and the message 160, starting at x = 140. From 480
        // upwards the name stays at 160.
        const float nameWidth = name ? std::min(160.0f, width / 3) : 0;
        place(Name(), kButton, nameWidth);
        place(Message(), kButton + nameWidth, width - kButton - nameWidth);
        y += kRow;
        place(Child(kGmChatChildTabs), 0, width);
        y += kRow;
        if (const HFrame log = Child(kGmChatChildLog)) {
            const FrPoint at{0, y};
            // The log takes the height that is left. With the filters visible three rows use 72,
            // so a height of 200 leaves 128; without them it gets 152.
            const FrSize size{width, std::max(a.clientHeight - y, 0.0f)};
            FrSetRect(log, &at, &size);
        }
    }

    // Where the children report back: the state button, both edits through their own codes and
    // those of EditFilterProc, the log and the tab strip.
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kGmChatChildState:
            // The button opens a closed panel in full mode and closes it from either of the other
            // two.
            if (n.code == kCtlNotifyClicked)
                GmChatSetMode(mode == 0 ? 1 : 0, tab);
            return;
        case kGmChatChildMessage:
        case kGmChatChildName: {
            const bool message = n.childId == uint32_t(kGmChatChildMessage);
            const HFrame edit = message ? Message() : Name();
            switch (n.code) {
            case 6:  // the text changed
                // Saved on every change, so that a panel created later can restore the text.
                SaveDraft(edit, message);
                if (!message)
                    GmChatSetMaxLength(tab);
                GmChatCheckLine(tab);
                return;
            case 7:  // focus gained
            case 8:  // focus lost
                // The text is the same, but the draft also records the focus, which Restore uses
                // to give it back.
                SaveDraft(edit, message);
                return;
            case kNotifyColor:
                // Nothing is written for the name edit, so the filter sees a colour of 0 and lets
                // that edit draw its own text.
                if (message && n.out)
                    *static_cast<uint32_t *>(n.out) = GmChatEditColor();
                return;
            case kNotifyKey:
                // Points at the filter's local copy of the key and is valid only during this
                // notification.
                if (const auto *k = reinterpret_cast<const FrKeyMsg *>(n.data)) {
                    if (message)
                        MessageKey(*k);
                    else
                        NameKey(*k);
                }
                return;
            default:
                return;
            }
        }
        case kGmChatChildLog:
            // The data is the name to whisper to.
            if (n.code == kCtlNotifyClicked)
                StartWhisper(reinterpret_cast<const char16_t *>(n.data));
            return;
        case kGmChatChildTabs:
            if (n.code == kCtlNotifyClicked) {
                ASSERTMSG(n.data < kGmChatTabCount, "GmChat: a chosen tab outside 0..5");
                if (n.data >= kGmChatTabCount)
                    return;
                // A click keeps the mode and the text in the message edit, so a line can be moved
                // to another tab before it is sent.
                GmChatSetMode(mode, uint32_t(n.data));
                if (tab == kGmChatTabWhisper && EditText(Name()).empty())
                    FrSetFocus(Name());
                else
                    FrSetFocus(Message());
            }
            return;
        default:
            return;
        }
    }

    void SaveDraft(HFrame edit, bool message) {
        const std::u16string text = EditText(edit);
        const uint32_t focused = FrHasFocus(edit) ? 1 : 0;
        if (message)
            CtChatSetDraftA(text.c_str(), focused);
        else
            CtChatSetDraftB(text.c_str(), focused);
    }

    // Returns true for the panel's own messages and false for the registered UI messages and for
    // unknown ones.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmChatMsgClose:
            if (mode != 0)
                GmChatSetMode(0, tab);
            return true;
        case kGmChatMsgFocus:
            // On the whisper tab an empty name comes first. In closed mode neither edit is visible
            // and the focus does not move.
            if (FrIsVisible(Name()) && EditText(Name()).empty())
                FrSetFocus(Name());
            else if (FrIsVisible(Message()))
                FrSetFocus(Message());
            return true;
        case kGmChatMsgIsClosed:
            if (out)
                *static_cast<uint32_t *>(out) = mode == 0 ? 1 : 0;
            return true;
        case kGmChatMsgOpenFull:
        case kGmChatMsgOpenTyping:
            // A panel that is already open keeps its mode, so a request to open for typing does
            // not shrink the full panel.
            if (mode == 0)
                GmChatSetMode(msg->id == kGmChatMsgOpenFull ? 1 : 2, tab);
            return true;
        case kGmChatMsgWhisper:
            StartWhisper(UiArg<kGmChatMsgWhisper>(value));
            return true;
        case UI_MSG_CHAT_NAMES_CHANGED:
            GiveCompletions();
            return false;
        case UI_MSG_GUILD_JOINED:
        case UI_MSG_GUILD_LEFT:
            guildFlag = msg->id == UI_MSG_GUILD_JOINED ? 1 : 0;
            GmChatRebuildTabs();
            return false;
        case UI_MSG_PREF_FLAG:
            // Preference 4 and preferences 7 to 10 rebuild the strip; other flags, such as the
            // outpost hint, do not.
            if (const uint32_t *p = UiArg<UI_MSG_PREF_FLAG>(value); p && (p[0] == 4 || (p[0] >= 7 && p[0] <= 10)))
                GmChatRebuildTabs();
            return false;
        case UI_MSG_CHAT_INSERT_TEXT:
            GmChatInsertText(UiArg<UI_MSG_CHAT_INSERT_TEXT>(value));
            return false;
        default:
            return false;
        }
    }
};

// The note beside an edit: created on demand, capped at 400 wide, placed
// towards the middle of the screen.
void ShowNote(HFrame edit, uint32_t textId) {
    // The note is a child of the edit, which holds one at most, so a second warning changes the
    // text of the first.
    HFrame note = FrGetChild(edit, kGmChatChildNote);
    if (textId == kTextNone) {
        if (note)
            FrDestroy(note);
        return;
    }
    if (!note) {
        note = FrCreate(edit, kStyleNote, kGmChatChildNote, CtlTextMlProc, 0, nullptr);
        FrPushProc(note, UiCtlTipProc, 0);
    }
    CtlTextMlSetText(note, TextEncodeId(textId));
    // The new text may need another size; the layout pass that follows reaches PlaceNote through
    // the arranged message.
    FrInvalidateLayout(edit);
}

// Sets the note at a corner of the edit, on the sides that face the middle of the screen, so that
// it does not run off the nearer edges.
void PlaceNote(HFrame edit, const FrArrangedMsg &a) {
    const HFrame note = FrGetChild(edit, kGmChatChildNote);
    if (!note)
        return;
    FrSize size{};
    FrMeasureUnbounded(&size, note);
    size.w = std::min(size.w, kNoteMaxWidth);
    float sw = 0, sh = 0;
    FrGetScreenSize(&sw, &sh);
    FrPoint centre{a.clientWidth / 2, a.clientHeight / 2}, screen{};
    FrMapPoint(&screen, edit, &centre, 0);
    // On a 1000 by 800 screen, an edit 200 wide with its centre at 300, 700 gets the note at x =
    // 200, past its right edge, and at y = minus the note's height, above it.
    const FrPoint at{screen.x < sw / 2 ? a.clientWidth : -size.w, screen.y < sh / 2 ? a.clientHeight : -size.h};
    FrSetRect(note, &at, &size);
}

// Sits above each edit's own procedure. It asks the panel for the text colour, offers it each key
// before the edit sees it, and looks after the warning note.
uintptr_t EditFilterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kGmChatEditMsgDrawText: {
        // The panel's colour for the line, when it has one, in place of the
        // edit's own.
        uint32_t color = 0;
        FrNotifyParent(msg->frame, kNotifyColor, 0, &color);
        const FrTextParams *p = UiArg<kGmChatEditMsgDrawText>(value);
        if (!color || !p)
            break;
        // Draws the text itself with the panel's colour and returns, so that the edit does not
        // draw it a second time.
        FrAddText(msg->frame, p->text, p->length, p->rect, p->align, kFrStyleOwn, p->textFlags, color, p->info,
                  p->models, kEditTextLayer);
        return 0;
    }
    case kFrMsgKeyDown:
        if (const FrKeyMsg *k = UiArg<kFrMsgKeyDown>(value)) {
            // The key and the frame are copied first, since the panel's handler may move the focus
            // or change the edit before control returns here.
            const FrKeyMsg copy = *k;
            const HFrame edit = msg->frame;
            FrNotifyParent(edit, kNotifyKey, reinterpret_cast<uintptr_t>(&copy), nullptr);
            // If the handler destroyed the edit or moved the focus away, as Enter and Escape do,
            // the key ends here. Otherwise it goes on to the edit, which is how ordinary typing
            // gets through.
            if (!FrIsValid(edit) || !FrHasFocus(edit))
                return 0;
        }
        break;
    case kEditMsgNote:
        ShowNote(msg->frame, uint32_t(value));
        return 0;
    case kEditMsgInvalidate:
        FrInvalidate(msg->frame);
        return 0;
    case kFrMsgArranged: {
        // The edit arranges itself first, and the note is then placed by the size given in the
        // message.
        const uintptr_t r = FrDefProc(msg, value, out);
        if (const FrArrangedMsg *a = UiArg<kFrMsgArranged>(value))
            PlaceNote(msg->frame, *a);
        return r;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

}  // namespace

// Binds the frame procedure to a GmChatWnd instance, which handles the messages.
uintptr_t GmChatProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<GmChatWnd>::Proc(msg, value, out);
}

// Gives 3 for a frame without a panel instance, the same value as a panel that has not set its
// first mode, so a caller cannot tell the two apart.
uint32_t GmChatGetMode(HFrame panel) {
    const GmChatWnd *w = CtlInstanceOf<GmChatWnd>(panel);
    return w ? w->mode : 3;
}

// Likewise, kGmChatTabNone means either no instance or no tab set yet, so test for it before using
// the result as an index.
uint32_t GmChatGetTab(HFrame panel) {
    const GmChatWnd *w = CtlInstanceOf<GmChatWnd>(panel);
    return w ? w->tab : kGmChatTabNone;
}
