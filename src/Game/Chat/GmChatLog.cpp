// The chat panel's log (one row per chat line, at most 512, faded while the
// panel is collapsed), its tab strip and its state button.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/LogRate.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsSys.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Chat/CtApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Chat/GmChatInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

// A row's content (its message 73): the line's channel, encoded text and
// time.
struct GmChatRowContent {
    uint32_t channel;
    // Borrowed for the length of the send: SetContent appends the encoded words to an array of its
    // own, so the sender may keep both this record and the text on its stack.
    const char16_t *text;
    // A file time, turned into a local clock time and read only while time stamps are switched on.
    uint64_t time;
};
enum GmChatRowMsg : uint32_t { kGmChatRowMsgContent = 73 };
VD_UI_PAYLOAD(kGmChatRowMsgContent, const GmChatRowContent *)

namespace {

using RowContent = GmChatRowContent;
constexpr GmChatRowMsg kRowMsgContent = kGmChatRowMsgContent;

// The bound of the stored log as well, because Fill(false) pairs stored line n with row n.
constexpr uint32_t kRowLimit = kCtLogLines;
// While the log is collapsed a new line stays for 18.5 seconds and then fades for 2.5, so it is
// gone 21 seconds after it came.
constexpr float kRowLiveSeconds = 18.5f;
constexpr float kRowFadeSeconds = 2.5f;
constexpr uint32_t kPrefStamps = 86;
// Lines on this channel get no row; AddLine and LineSaid both drop them.
constexpr uint32_t kChannelUnlogged = 7;
constexpr uint32_t kWheelRows = 3;

// Texts.
constexpr uint32_t kTextEmpty = 1;
constexpr uint32_t kTextLiteral = 8;
constexpr uint32_t kTextStamp = 100270;
constexpr uint32_t kTextChannel13 = 57736;
constexpr uint32_t kTextSaid = 1643;
constexpr uint32_t kTextSaidObserving = 1644;
constexpr uint32_t kTextSaidChannel1 = 36304;
constexpr uint32_t kTextNameExtra = 2067;
constexpr uint32_t kTextKindNames[2] = {75648, 75647};
// ARGB with alpha 200 of 255. SetContent hands it to the stamp text as decimal digits,
// "3372220415".
constexpr uint32_t kStampColor = 0xC8FFFFFF;

// The row's text control.
constexpr uint32_t kRowTextStyle = 0x8200;
constexpr uint32_t kRowTextFlags = 24;
constexpr uint32_t kHoverColor = 0xFFFF0000;
// Link id 1 is the sender's name; template links are numbered from 2, so one id tells the two
// kinds of click apart.
constexpr uint32_t kSenderLink = 1;

// Messages of a row, of the log and of the strip and the button.
enum : uint32_t {
    kRowMsgRedecode = 70,
    kRowMsgIsFaded = 71,
    kRowMsgSetFaded = 72,
    kRowMsgHasText = 74,
    // A message of the base page control: Page lets the base answer it and then replaces one
    // field.
    kPageMsgMetrics = 78,
};
// The row's notification to the log: a sender's name was clicked.
constexpr uint32_t kRowNotifyName = 47;

// Mouse flags of the expanded log: the left button and hover; the log
// scrolls itself, so it takes the wheel too (no drop target).
constexpr uint32_t kMouseExpandedSet = 17 | kFrMouseWheel;
constexpr uint32_t kMouseExpandedClear = kFrMouseDropTarget;

// The tab strip's button art and the state button's cells.
constexpr uint32_t kPageArtFile = 134756;
// Under the caret layer, whose models show only while the frame has the focus.
constexpr uint32_t kPageArtLayer = 6;
constexpr uint32_t kStateArtFile = 143014;


// A literal parameter holds plain text only: no character below 10.
bool IsPlainText(const char16_t *text) {
    // Null and empty count as not plain, so callers need no separate test for a missing name. A
    // tab (9) is refused, a line feed (10) passes.
    if (!text || !*text)
        return false;
    for (; *text; ++text)
        if (*text < 10)
            return false;
    return true;
}

bool Filtered(uint32_t channel) {
    return CtChatChannelIsHidden(channel) != 0;
}

// The time of a line as the user's locale writes a clock.
std::u16string StampText(uint64_t fileTime) {
    OsDate d{};
    OsFileTimeToLocalDate(&d, fileTime);
    const uint32_t flags = OsTimeFormatFlags();
    uint32_t hour = d.hour;
    const bool ampm = (flags & kOsTimeAmPm) != 0;
    if (ampm) {
        // Folds 24 hours into 12: 0 and 12 both become 12, and 13 becomes 1.
        hour %= 12;
        if (!hour)
            hour = 12;
    }
    char text[32];
    // The half of the day comes from d.hour, since hour is already folded: 13:05 gives "1:05 PM",
    // and 0:05 gives "12:05 AM", or "01:05 PM" for the first with the leading zero flag.
    snprintf(text, sizeof text, (flags & kOsTimeLeadingZero) ? "%02u:%02u%s" : "%u:%02u%s", hour, d.minute,
             ampm ? (d.hour < 12 ? " AM" : " PM") : "");
    std::u16string out;
    // The format yields ASCII only, so widening each char gives the right UTF-16 unit.
    for (const char *p = text; *p; ++p)
        out.push_back(char16_t(*p));
    return out;
}

void FilterName(std::u16string &name) {
    std::u16string copy = name;
    // The filter works on a terminated buffer in place, hence the copy with its own zero. The
    // assign below stops at the first zero, so a shortened name comes back at its new length.
    copy.push_back(0);
    CtFilterText(copy.data(), PrefGetChatFilterLevel());
    name.assign(copy.c_str());
}

uint32_t Classify(const std::u16string &code) {
    return GmChatClassifyCode(code);
}

// Declared ahead because Row and LogWnd need each other: the log creates rows, and
// Row::OnNotifyChild, defined after LogWnd, reads the log's kind names.
struct LogWnd;

// One line of the log: a markup text control over the row.
struct Row : CUiCtl {
    static constexpr const char *kProcName = "GmChatRow";
    uint32_t channel = 3;
    // Set for history rows and when a row's live time runs out, also while the log is expanded. On
    // collapse it decides whether the row stays on screen.
    uint32_t faded = 0;
    // Stays 1 until the decoded text has come through OnNotifyChild, so a row still waiting for
    // its text counts as having none.
    uint32_t empty = 1;
    // The template links of the current text, searched by id when one is clicked.
    std::vector<GmChatLink> links;

    HFrame Text() const { return FrGetChild(frame, 0); }

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        const HFrame text = FrCreate(frame, kRowTextStyle, 0, CtlTextMlProc, 0, nullptr);
        FrSetMouseFlags(text, 0, ~0u);
        FrSendMsg(text, 78, 1, nullptr);
        FrSendMsg(text, 79, kRowTextFlags, nullptr);
        FrSendMsg(text, 75, kRowTextFlags, nullptr);
        // The colour messages take a pointer to the value, so the constant needs a local to point
        // at.
        const uint32_t hover = kHoverColor;
        FrSendMsg(text, 76, reinterpret_cast<uintptr_t>(&hover), nullptr);
    }

    // Only the last inset is used: 6 for Korean, Japanese and both Chinese scripts, 2 for any
    // other language.
    void OnInsets(FrInsets &insets) override {
        const uint32_t language = TextGetLanguage();
        const bool wide = language == kLangKorean || language == kLangChineseTraditional ||
                          language == kLangChineseSimplified || language == kLangJapanese;
        insets = FrInsets{0, 0, 0, wide ? 6.0f : 2.0f};
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const FrPoint at{0, 0};
        const FrSize size{a.clientWidth, a.clientHeight};
        FrSetRect(Text(), &at, &size);
    }

    // A row is as large as its text. The log passes its own width and a height of 0, and stacks
    // the rows by the height it gets back.
    void OnMeasure(const FrMeasureRecord &m) override {
        FrSize available{m.width, m.height};
        FrMeasure(m.desired, Text(), &available);
    }

    // Builds one encoded string from the stamp, the channel 13 text and the line, then gives it to
    // the text control. The decoded result returns through OnNotifyChild with code 8. Recycled
    // rows and a change of the stamp setting run this again, so it must set everything that
    // depends on the line.
    void SetContent(const RowContent &c) {
        channel = c.channel;
        TextWords words{64};
        if (!PrefGetFlag(kPrefStamps)) {
            // With stamps off the array still opens with the empty text, so the appends below have
            // a text to follow and a line whose own text is refused still sets something encoded.
            TextArrayEncodeId(&words, kTextEmpty);
        } else {
            const std::string decimal = std::to_string(kStampColor);
            const std::u16string color(decimal.begin(), decimal.end());
            const std::u16string time = StampText(c.time);
            TextArrayEncodeIdParams(&words, kTextStamp,
                                    {{kTextParamFirstLiteral, color.c_str()},
                                     {kTextParamFirstNested + 1,
                                      TextEncodeIdParams(kTextLiteral, {{kTextParamFirstLiteral, time.c_str()}})}});
            TextArrayAppendIdParams(&words, kTextLiteral, {{kTextParamFirstLiteral, u" "}});
        }
        if (channel == 13)
            TextArrayAppendId(&words, kTextChannel13);
        if (c.text && TextIsEncoded(c.text))
            TextArrayConcat(&words, c.text);
        // Sent with each content because a recycled row may change channel.
        const uint32_t textColor = GmChatTextColor(channel), linkColor = GmChatLinkColor(channel);
        FrSendMsg(Text(), 77, reinterpret_cast<uintptr_t>(&textColor), nullptr);
        FrSendMsg(Text(), 74, reinterpret_cast<uintptr_t>(&linkColor), nullptr);
        CtlTextMlSetText(Text(), words.data);
    }

    void OnNotifyChild(FrNotifyRecord &n) override;

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        // Decoding again runs the code 8 rewrite again, which picks up the current filter level
        // and the current template kind names.
        case kRowMsgRedecode:
            CtlMsg70(Text());
            return true;
        case kRowMsgIsFaded:
            if (out)
                *static_cast<uint32_t *>(out) = faded;
            return true;
        case kRowMsgSetFaded:
            faded = uint32_t(value);
            return true;
        case kRowMsgContent:
            if (const RowContent *c = UiArg<kRowMsgContent>(value))
                SetContent(*c);
            return true;
        case kRowMsgHasText:
            if (out)
                *static_cast<uint32_t *>(out) = empty ? 0 : 1;
            return true;
        default:
            return false;
        }
    }
};

struct LogWnd : CUiCtl {
    static constexpr const char *kProcName = "GmChatLog";
    std::vector<HFrame> rows;  // oldest first
    // Equals rows.size() and serves as the child id of the next new row. Rows are never destroyed
    // here, so ids 0 to 511 stay unique.
    uint32_t rowCount = 0;
    uint32_t expanded = 0;
    // Counts rows, not pixels. At 0 the log follows the newest line; at 3 a new visible line makes
    // it 4, so the text being read does not move.
    uint32_t scrolled = 0;  // shown rows below the bottom while expanded
    std::u16string kindNames[2];

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        Fill(true);
        // The names may arrive after the rows were decoded; OnTextDecoded then has each row decode
        // again.
        RequestKindNames();
        FrRegisterMsg(frame, kFrMsgLanguage);
        FrRegisterMsg(frame, UI_MSG_CHAT_TEXT);
        FrRegisterMsg(frame, UI_MSG_CHAT_TEXT_EXTRA);
        FrRegisterMsg(frame, UI_MSG_CHAT_TEXT_NAMED);
        FrRegisterMsg(frame, UI_MSG_CHAT_TEXT_PLAYER);
        FrRegisterMsg(frame, UI_MSG_CHAT_FILTER_CHANGED);
        FrRegisterMsg(frame, UI_MSG_PREF_FLAG);
    }

    void RequestKindNames() {
        for (uint32_t slot = 0; slot < 2; ++slot)
            FrDecodeText(frame, TextEncodeId(kTextKindNames[slot]), slot);
    }

    // The stored lines of the chat log as history rows (creation), or again
    // into the rows from the first (the time stamps changed).
    void Fill(bool history) {
        // The cursor CtChatLogGetLine advances; a null line ends the walk.
        uint32_t at = 0, channel = 0;
        uint64_t time = 0;
        size_t index = 0;
        while (const char16_t *text = CtChatLogGetLine(&at, &channel, &time)) {
            if (history) {
                AddRow(channel, text, time, 1);
            } else if (index < rows.size()) {
                const RowContent c{channel, text, time};
                // Only the content and the channel change here. Alpha, faded flag and timer stay,
                // so switching the stamps does not bring faded lines back. The pairing needs rows
                // in the order of the stored log; stored lines beyond the last row are skipped.
                FrSendMsg(rows[index], kRowMsgContent, reinterpret_cast<uintptr_t>(&c), nullptr);
                FrSetUserData(rows[index], channel);
            }
            ++index;
        }
    }

    static uint32_t HasText(HFrame row) {
        uint32_t has = 0;
        FrSendMsg(row, kRowMsgHasText, 0, &has);
        return has;
    }
    static uint32_t IsFaded(HFrame row) {
        uint32_t faded = 0;
        FrSendMsg(row, kRowMsgIsFaded, 0, &faded);
        return faded;
    }

    // Adds the newest row. Up to 512 rows each line gets a new frame; after that the oldest row
    // moves to the end and is refilled, keeping its child id. A history row starts faded and fully
    // transparent, a live one opaque.
    void AddRow(uint32_t channel, const char16_t *text, uint64_t time, uint32_t history) {
        ASSERTMSG(rowCount <= kRowLimit, "GmChatLog: more than 512 rows");
        HFrame row = 0;
        if (rowCount == kRowLimit) {
            row = rows.front();
            rows.erase(rows.begin());
            rows.push_back(row);
        } else {
            row = FrCreate(frame, 0, rowCount, UiCtlInstance<Row>::Proc, 0, nullptr);
            rows.push_back(row);
            ++rowCount;
        }
        // Shown before the content is sent: if the text turns out empty, OnNotifyChild hides the
        // row, and showing it afterwards would undo that.
        FrShow(row, Filtered(channel) ? 0 : 1);
        const RowContent c{channel, text, time};
        FrSendMsg(row, kRowMsgContent, reinterpret_cast<uintptr_t>(&c), nullptr);
        FrSendMsg(row, kRowMsgSetFaded, history, nullptr);
        FrSetAlpha(row, history ? 0.0f : 1.0f);
        // Keeps the channel on the frame, where ShowCandidate reads it for the filter without
        // asking the row.
        FrSetUserData(row, channel);
        // The timer belongs to the log, with the row's child id as its id; OnTimer finds the row
        // by it.
        FrSetTimer(frame, uint32_t(FrGetChildId(row)), kRowLiveSeconds);
        // Scrolled back, the lines read stay where they are.
        if (expanded && scrolled && FrIsVisible(row))
            ++scrolled;
        FrInvalidateLayout(frame);
    }

    void AddLine(uint32_t channel, const char16_t *text) {
        if (channel == kChannelUnlogged)
            return;
        if (!TextIsEncoded(text)) {
            LogRateLimited(2, __FILE__, __LINE__, "GmChatLog: a chat line on channel %u is no text, dropped", channel);
            return;
        }
        // A live line is stamped with the time it arrives here; a later refill takes the time kept
        // in the stored log.
        AddRow(channel, text, TimeGetFileTime(), 0);
    }

    // Shows a row only when it has decoded text and its channel is not filtered. Alpha is left
    // alone, so callers that want a faded row readable set it first.
    void ShowCandidate(HFrame row) {
        FrShow(row, HasText(row) && !Filtered(FrGetUserData(row)) ? 1 : 0);
    }

    void SetExpanded(uint32_t on) {
        expanded = on;
        // Each switch starts at the newest line again.
        scrolled = 0;
        if (on)
            FrSetMouseFlags(frame, kMouseExpandedSet, kMouseExpandedClear);
        else
            FrSetMouseFlags(frame, 0, ~0u);
        for (HFrame row : rows) {
            if (on) {
                // Undoes the fade and the zero alpha of history rows; without it they would take
                // up room but stay invisible.
                FrSetAlpha(row, 1.0f);
                ShowCandidate(row);
            } else if (!IsFaded(row)) {
                ShowCandidate(row);
            } else {
                FrShow(row, 0);
            }
        }
        FrInvalidateLayout(frame);
    }

    void OnTimer(const FrTimerMsg &t) override {
        const HFrame row = FrGetChild(frame, int32_t(t.id));
        if (!row)
            return;
        // The flag is set even while the log is expanded, where no fade runs, so that a line whose
        // time ran out is hidden at the next collapse.
        FrSendMsg(row, kRowMsgSetFaded, 1, nullptr);
        if (!expanded)
            FrFadeAlpha(row, 0, 1.0f, 0.0f, kRowFadeSeconds);
    }

    void OnTextDecoded(const FrTextDecodedMsg &d) override {
        ASSERTMSG(d.slot <= 1, "GmChatLog: a kind name's slot above 1");
        if (d.slot > 1)
            return;
        // A failed decode leaves an empty name rather than a null one.
        kindNames[d.slot] = d.text ? d.text : u"";
        for (HFrame row : rows)
            FrSendMsg(row, kRowMsgRedecode, 0, nullptr);
    }

    // The answers arrive in OnTextDecoded, which also refreshes the rows.
    void OnLanguage(const FrLanguageMsg &) override { RequestKindNames(); }

    // The wheel scrolls the expanded log by three lines.
    void OnWheel(const FrMouseMsg &m) {
        if (!expanded)
            return;
        uint32_t shown = 0;
        for (HFrame row : rows)
            shown += FrIsVisible(row) ? 1 : 0;
        // The button field carries the wheel's direction as a signed number. Going up stops with
        // one row left: with 5 rows shown, 3 becomes min(6, 4) = 4. Going down stops at 0, so 2
        // becomes 0 without wrapping the unsigned count.
        if (int32_t(m.button) > 0)
            scrolled = std::min(scrolled + kWheelRows, shown ? shown - 1 : 0);
        else
            scrolled = scrolled > kWheelRows ? scrolled - kWheelRows : 0;
        FrInvalidateLayout(frame);
    }

    // The rows from the newest up, shown ones only; the rows scrolled past
    // lie below the bottom, outside the clipped log.
    void OnArranged(const FrArrangedMsg &a) override {
        std::vector<std::pair<HFrame, float>> shown;
        // Total height of the newest rows that are scrolled past.
        float below = 0;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (!FrIsVisible(*it))
                continue;
            FrSize size{};
            // The width is fixed and the height left at 0, so each row reports the height its
            // wrapped text needs.
            const FrSize available{a.clientWidth, 0};
            FrMeasure(&size, *it, &available);
            // shown.size() is the number of newer visible rows already taken, so exactly the first
            // "scrolled" rows are added up.
            if (shown.size() < scrolled)
                below += size.h;
            shown.emplace_back(*it, size.h);
        }
        // Heights grow upward from the bottom edge. With rows of 10, 20 and 10 from the newest and
        // one scrolled past, they land at -10, 0 and 20.
        float y = -below;
        for (const auto &[row, h] : shown) {
            const FrPoint at{0, y};
            const FrSize place{a.clientWidth, h};
            FrSetRect(row, &at, &place);
            y += h;
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // Passes the clicked name on to the panel. The pointer leads to a buffer on the row's
        // stack, so it must be used or copied before the notification returns.
        if (n.code == kRowNotifyName)
            FrNotifyParent(frame, kCtlNotifyClicked, n.data, nullptr);
    }

    // Wraps speaker and words into one encoded line. The temporary string lives until AddLine
    // returns, by which time the row has copied it.
    void LineSaid(uint32_t channel, uint32_t textId, TextParams params) {
        if (channel == kChannelUnlogged)
            return;
        AddLine(channel, TextEncodeIdParams(textId, params));
    }

    // Broadcast messages return false even when they were used; only the log's own expanded
    // message returns true.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kGmChatLogMsgExpanded:
            SetExpanded(uint32_t(value));
            return true;
        case UI_MSG_CHAT_TEXT:
            if (const auto *m = UiArg<UI_MSG_CHAT_TEXT>(value))
                AddLine(m->channel, m->text);
            return false;
        case UI_MSG_CHAT_TEXT_EXTRA:
            if (const auto *m = UiArg<UI_MSG_CHAT_TEXT_EXTRA>(value);
                m && TextIsEncoded(m->text) && TextIsEncoded(m->shortText))
                LineSaid(m->channel, kTextSaid,
                         {{kTextParamFirstNested, m->shortText}, {kTextParamFirstNested + 1, m->text}});
            return false;
        case UI_MSG_CHAT_TEXT_NAMED:
            if (const auto *m = UiArg<UI_MSG_CHAT_TEXT_NAMED>(value);
                m && TextIsEncoded(m->text) && IsPlainText(m->senderName)) {
                // The second string is optional: when it is not plain text the line is still
                // added, with the sender's name alone.
                if (IsPlainText(m->shortText)) {
                    const TextString name = TextEncodeIdParams(
                        kTextNameExtra, {{kTextParamFirstLiteral, m->senderName},
                                         {kTextParamFirstLiteral + 1, m->shortText}});
                    LineSaid(m->channel, kTextSaid,
                             {{kTextParamFirstNested, name}, {kTextParamFirstNested + 1, m->text}});
                } else {
                    LineSaid(m->channel, kTextSaid,
                             {{kTextParamFirstLiteral, m->senderName}, {kTextParamFirstNested + 1, m->text}});
                }
            }
            return false;
        case UI_MSG_CHAT_TEXT_PLAYER:
            if (const auto *m = UiArg<UI_MSG_CHAT_TEXT_PLAYER>(value); m && TextIsEncoded(m->text)) {
                // Channel 11 has its own wording while observing, and channel 1 has one at any
                // time; other cases share the common text.
                const uint32_t id = (m->channel == 11 && MsCliIsObserving()) ? kTextSaidObserving
                                    : m->channel == 1                        ? kTextSaidChannel1
                                                                             : kTextSaid;
                const char16_t *who = ChCliPlayerGetDisplayName(m->playerNumber);
                // A player without a known name still gets a line, with the empty text in the
                // name's place.
                const TextString name = who && *who
                                            ? TextEncodeIdParams(kTextLiteral, {{kTextParamFirstLiteral, who}})
                                            : TextEncodeId(kTextEmpty);
                LineSaid(m->channel, id, {{kTextParamFirstNested, name}, {kTextParamFirstNested + 1, m->text}});
            }
            return false;
        case UI_MSG_CHAT_FILTER_CHANGED:
            for (HFrame row : rows)
                FrSendMsg(row, kRowMsgRedecode, 0, nullptr);
            return false;
        case UI_MSG_PREF_FLAG:
            if (const uint32_t *p = UiArg<UI_MSG_PREF_FLAG>(value)) {
                // These flags make each row be tested against the channel filter again. The rows
                // get full alpha even while the log is collapsed; their faded flags stay as they
                // were.
                if (p[0] >= 4 && p[0] <= 10) {
                    for (HFrame row : rows) {
                        FrSetAlpha(row, 1.0f);
                        ShowCandidate(row);
                    }
                    FrInvalidateLayout(frame);
                } else if (p[0] == kPrefStamps) {
                    Fill(false);
                }
            }
            return false;
        default:
            return false;
        }
    }

    const std::u16string *KindNames() const { return kindNames; }
};

void Row::OnNotifyChild(FrNotifyRecord &n) {
    // Only the row's own text control is listened to.
    if (n.sender != Text())
        return;
    if (n.code == 8 && n.out) {
        // The decoded line, rewritten in place into safe markup.
        auto *array = static_cast<CArray<char16_t> *>(n.out);
        // The control's array may be empty or without data, which reads as an empty line.
        std::u16string text(array->count && array->data ? array->data : u"");
        // Null when the parent is no log; the rewrite then gets two empty kind names.
        const LogWnd *log = CtlInstanceOf<LogWnd>(FrGetParent(frame));
        static const std::u16string kNoNames[2];
        const GmChatRewriteEnv env{Classify, log ? log->KindNames() : kNoNames, FilterName};
        GmChatRewriteLine(channel, text, env, &links);
        // Same pattern as in FilterName: a terminator for the in-place filter, then a cut at the
        // first zero. The filter runs after the rewrite because GmChatRewriteLine leaves the
        // whole-text filtering to its caller.
        text.push_back(0);
        CtFilterText(text.data(), PrefGetChatFilterLevel());
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        // The array belongs to the text control, so it is emptied and refilled, ending in a zero,
        // instead of being replaced.
        ArrayTruncate(array, 0);
        for (char16_t c : text)
            ArrayPush(array, c);
        ArrayPush(array, char16_t(0));
        // An empty result hides the row, but text never shows it here, since filter and fade state
        // may want it hidden.
        empty = text.empty() ? 1 : 0;
        if (empty)
            FrShow(frame, 0);
        return;
    }
    if (n.code == 7) {
        const uint32_t id = uint32_t(n.data);
        if (id == kSenderLink) {
            char16_t name[64];
            CtlTextMlGetLinkText(Text(), int32_t(kSenderLink), name, 64);
            FrNotifyParent(frame, kRowNotifyName, reinterpret_cast<uintptr_t>(name), nullptr);
            return;
        }
        // An id that matches no stored link does nothing.
        for (const GmChatLink &l : links) {
            if (l.id != id)
                continue;
            ASSERTMSG(l.kind <= 1, "GmChatLog: a link kind above 1");
            const TemplatesCodeParam m{0, l.kind, l.code.c_str(), l.name.c_str()};
            FrPostUi<UI_MSG_TEMPLATE_CODE_OPEN>(&m);
            return;
        }
    }
}

// The tab strip: the product page control whose tab buttons draw the
// strip's own art.
uintptr_t PageButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgDraw: {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        // Without the art file the button falls through to the default drawing.
        if (p && (p->layers & 1) && FileIdExists(nullptr, kPageArtFile, 0)) {
            const FrQuadRect r{0, 0, p->width, p->height};
            const FrTexSize size{32, 32};
            FrAddNineGridThirds(msg->frame, &r, FileIdName(kPageArtFile).name, &size, 7, 0, kPageArtLayer, nullptr);
            return 0;
        }
        break;
    }
    case kFrMsgInsets:
        // No insets, so the button's content area is its full size.
        if (FrInsets *i = static_cast<FrInsets *>(out))
            *i = FrInsets{};
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

struct Page : CUiCtl {
    static constexpr const char *kProcName = "GmChatPage";
    static constexpr FrProc kBaseProc = UiCtlPageProc;
    // 3 is none of the panel's modes 0 to 2, so the first mode sent always counts as a change.
    uint32_t mode = 3;
    void OnInitialize() { FrSetMouseFlags(frame, 0, ~0u); }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kGmChatPageMsgMode) {
            if (mode != uint32_t(value)) {
                mode = uint32_t(value);
                FrInvalidate(frame);
            }
            return true;
        }
        if (msg->id == kPageMsgMetrics && out) {
            // The base fills the whole record first; the other way round it could overwrite the
            // tab art set below.
            FrDefProc(msg, value, out);
            static_cast<CtlPageMetrics *>(out)->tabArt = PageButtonProc;
            return true;
        }
        return false;
    }
};

// The state button: the product button drawn as one cell of its own art.
struct Btn : CUiCtl {
    static constexpr const char *kProcName = "GmChatBtn";
    static constexpr FrProc kBaseProc = UiCtlBtnProc;
    // Starts outside the panel's modes; BtnDraw paints nothing until a real one has been sent.
    uint32_t mode = 3;
    // Owned by the button and closed in its destructor; stays null when the art file is missing.
    HFrameImageList cells = nullptr;

    void OnInitialize() {
        if (FileIdExists(nullptr, kStateArtFile, 0)) {
            const FrCellSize cell{40, 32}, image{64, 64};
            cells = FrImgListCreateGrid(kImgFmtArgb8888, 7, 18, &cell, &image, FileIdName(kStateArtFile).name, 2);
        }
    }
    ~Btn() {
        if (cells)
            HandleClose(HandleOf(cells));
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kGmChatBtnMsgMode)
            return false;
        if (mode != uint32_t(value)) {
            mode = uint32_t(value);
            FrInvalidate(frame);
        }
        return true;
    }
};

// Runs ahead of the button's own procedure. Element drawing, insets and drawing end here, so the
// base button never paints its standard look; everything else, creation and clicks included, goes
// on to Btn.
uintptr_t BtnDraw(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgDrawElement || msg->id == kFrMsgInsets)
        return 0;
    if (msg->id == kFrMsgDraw) {
        const Btn *b = CtlInstanceOf<Btn>(msg->frame);
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        // The mask 0x20 is bit 5, the layer the image is added to below.
        if (b && p && b->mode != 3 && b->cells && (p->layers & 0x20)) {
            const FrQuadRect r{0, 0, p->width, p->height};
            // Mode 0 (closed) uses cell 0; full and typing share cell 1.
            FrAddImgListImage(msg->frame, &r, b->cells, b->mode == 0 ? 0 : 1, 5, nullptr);
        }
        return 0;
    }
    return UiCtlInstance<Btn>::Proc(msg, value, out);
}

}  // namespace

uintptr_t GmChatLog(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<LogWnd>::Proc(msg, value, out);
}

uintptr_t GmChatPage(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<Page>::Proc(msg, value, out);
}

// Must go through BtnDraw, not straight to Btn's procedure, or the base button would draw itself.
uintptr_t GmChatBtn(const FrameMsg *msg, uintptr_t value, void *out) {
    return BtnDraw(msg, value, out);
}
