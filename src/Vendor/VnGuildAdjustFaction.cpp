// The guild faction page (page kind 6): a member of a guild allied with
// one of the two factions gives 5000 of the player's points of that
// faction to the guild. One status text explains the player's situation;
// the donation waits until the own character's name has been typed.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/Chat/CtApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"
#include "Vendor/VnGuildApi.h"

namespace vn_faction {

// Shows the player's standing with one faction and sends a donation to the guild once the right
// name is typed. AdjustFaction holds the page's state and works it out again when points, guild or
// dialog messages arrive, while its child Confirm compares the typed name and reports a change of
// the result upwards. The own name comes through OnTextDecoded; until then it is empty and nothing
// matches. Word gives the columns of a faction's row in kTable, three point kinds and then text
// ids, so its order and the table's must agree.
enum Word : uint32_t {
    kCounter = 0,
    kSecondCounter = 1,
    kOtherCounter = 2,
    kHeader = 3,
    kStatusEnough = 4,
    kStatusOtherFaction = 5,
    kStatusFew = 6,
    kStatusGuildNotAllied = 7,
    kStatusSome = 8,
    kStatusNoGuild = 9,
    kCaption = 10,
    kRequest = 11,
};
// The row is the faction number from the server, the columns are in the order of Word. The two
// rows mirror each other in their counters: the first has 1 as its own and 3 as the other's, the
// second the reverse.
constexpr uint32_t kTable[kVnFactionCount][12] = {
    {1, 2, 3, 1012, 1011, 1013, 1014, 1015, 1016, 1017, 1021, 1020},
    {3, 4, 1, 1018, 31190, 31191, 31192, 31193, 31194, 31195, 1022, 1019},
};

// Differs from both row numbers, 0 and 1, so it cannot be taken for a faction.
constexpr uint32_t kNoAllegiance = 4;
// Below this the status is the one for few points; from here up to the donation it is the one for
// some. With a donation of 5000, 2499 is few, 2500 and 4999 are some, and 5000 is enough.
constexpr uint32_t kFewPoints = 2500;
constexpr uint32_t kTextStyle = 0x300, kHeaderStyle = 0x8300, kHeaderFont = 3;
constexpr uint32_t kDonateStyle = 0x20300 | kFrStyleDisabled, kDonateText = 1010;
constexpr uint32_t kCancelStyle = 0x20300, kCancelText = 967;
constexpr uint32_t kConfirmStyle = 0x300, kConfirmBorder = 4;
constexpr uint32_t kCaptionFont = 8, kHintText = 1009;
constexpr float kPageWidth = 272.0f, kButtonWidth = 137.0f, kButtonMinWidth = 120.0f;
// kMatches repeats the confirmation's last result, so the button can be set without asking for it.
// kPending is set from sending a donation until its answer.
constexpr uint32_t kMatches = 0x1, kPending = 0x2;

// The confirmation's notifications: the match changed (data: 0 or 1),
// Enter on a match, and the question for the expected name (out: const
// char16_t **).
constexpr uint32_t kNotifyMatch = 6, kNotifyEnter = 7, kNotifyAskName = 8;
// The edit's notifications.
constexpr uint32_t kEditChanged = 6, kEditEnter = 9;

// The height offered is far more than a text needs, so the result is the natural height at this
// width and not one cut to the page.
float Height(HFrame f, float width) {
    FrSize size{};
    const FrSize avail{width, 100000.0f};
    FrMeasure(&size, f, &avail);
    return size.h;
}

// Turns a missing name into an empty one, so that the texts built with it always get a string.
const char16_t *OwnGuildName() {
    const char16_t *name = GuCliGuildGetName(GuCliGetOwnGuildId());
    return name ? name : u"";
}

// Keeps no copy of the expected name. It asks its parent at each edit, so a name that arrives late
// is used from the next keystroke on.
class Confirm : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnGuildFactionConfirm";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The word holds the faction number itself, not a pointer to a record as it does for the
    // pages.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        faction = word ? uint32_t(*word) : 0;
    }

    void OnInitialize() {
        const uint32_t *def = VnFactionDef(faction);
        ASSERTMSG(def, "VnGuildFactionConfirm: no such faction");
        const HFrame caption = FrCreate(frame, kTextStyle, kVnConfirmCaption, CtlTextMlProc, 0, u"TxtCaption");
        FrSetFont(caption, kCaptionFont);
        FrSetMouseFlags(caption, 0, ~0u);
        if (def)
            CtlTextMlSetText(caption, TextEncodeId(def[kCaption]));
        const HFrame request = FrCreate(frame, kTextStyle, kVnConfirmRequest, CtlTextMlProc, 0, u"TxtRequest");
        FrSetMouseFlags(request, 0, ~0u);
        const HFrame edit = FrCreate(frame, kTextStyle, kVnConfirmEdit, GmEditBoxProc, 0, u"EditName");
        // The edit takes as many characters as Compare reads and compares, so nothing typed is
        // left out of the comparison.
        CtlMsg74Set(edit, kVnFactionNameChars);
        FrSendMsg(edit, 76, reinterpret_cast<uintptr_t>(TextEncodeId(kHintText)), nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kVnConfirmEdit)
            return;
        if (n.code == kEditChanged) {
            const char16_t *expected = nullptr;
            // The parent writes its answer into the local during the call. If it gives none, the
            // pointer stays null and Compare counts that as no match.
            FrNotifyParent(frame, kNotifyAskName, 0, &expected);
            Compare(expected, true);
        } else if (n.code == kEditEnter && FrGetUserData(FrGetChild(frame, kVnConfirmEdit))) {
            // Enter is passed on only when the stored result is a match; with a wrong name it does
            // nothing.
            FrNotifyParent(frame, kNotifyEnter, 0, nullptr);
        }
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const float h = FrGetFontHeight(frame);
        float top = a.clientHeight;
        // Indexed by child id, so the three ids from caption to edit have to stay 0 to 2 in this
        // order.
        const float gaps[3] = {h, h, h / 2};
        for (uint32_t id = kVnConfirmCaption; id <= kVnConfirmEdit; ++id) {
            const HFrame f = FrGetChild(frame, id);
            const float height = Height(f, a.clientWidth);
            VnGuildPlace(f, 0, top - height, a.clientWidth, height);
            top -= height + gaps[id];
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float h = FrGetFontHeight(frame);
        // The two gaps between the three children, after the caption and after the request, as
        // OnArranged leaves them.
        float height = h + h;
        for (uint32_t id = kVnConfirmCaption; id <= kVnConfirmEdit; ++id)
            height += Height(FrGetChild(frame, id), m.width);
        m.desired->w = m.width;
        m.desired->h = height;
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kVnConfirmMsgMatches) {
            ASSERTMSG(out, "VnGuildFactionConfirm: no answer word");
            if (out)
                *static_cast<uint32_t *>(out) = FrGetUserData(FrGetChild(frame, kVnConfirmEdit));
            return true;
        }
        if (msg->id == kVnConfirmMsgExpected) {
            const char16_t *expected = UiArg<kVnConfirmMsgExpected>(value);
            ASSERTMSG(expected, "VnGuildFactionConfirm: no expected name");
            if (const uint32_t *def = VnFactionDef(faction))
                CtlTextMlSetText(FrGetChild(frame, kVnConfirmRequest),
                                 TextEncodeIdParams(def[kRequest], {{7, expected ? expected : u""},
                                                                    {8, OwnGuildName()}}));
            // No notice is sent to the parent from here: it is the sender of this message and asks
            // for the result itself right afterwards.
            Compare(expected, false);
            return true;
        }
        return false;
    }

    uint32_t faction = 0;

private:
    // The last result stays in the edit's user data.
    void Compare(const char16_t *expected, bool notify) {
        // Compares, stores the result in the edit, and notifies only when the result has changed,
        // so typing on with a wrong name causes no further notices.
        const HFrame edit = FrGetChild(frame, kVnConfirmEdit);
        if (!edit)
            return;
        // One character longer than the limit and zeroed, so the text ends in a zero even at full
        // length or when nothing is read.
        char16_t typed[kVnFactionNameChars + 1] = {};
        CtlEditGetText(edit, typed, kVnFactionNameChars + 1);
        // An empty own name is no name to match.
        const uint32_t matches =
            expected && expected[0] && StrCompareW(typed, expected, kVnFactionNameChars) == 0 ? 1 : 0;
        if (matches == FrGetUserData(edit))
            return;
        FrSetUserData(edit, matches);
        if (notify)
            FrNotifyParent(frame, kNotifyMatch, matches, nullptr);
    }
};

// m_def decides what the page is. It is null when the server named a faction without a row, and
// the page then has just a status text and Cancel. Code that reads the row must test it first or
// be reached only through a caller that did.
class AdjustFaction : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnGuildAdjustFaction";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *record = word ? reinterpret_cast<const ChCliDialogWordsStep *>(*word) : nullptr;
        ASSERTMSG(record, "VnGuildAdjustFaction: no page record");
        ASSERTMSG(!record || record->head.kind == kVnPageGuildAdjustFaction,
                  "VnGuildAdjustFaction: another page's record");
        // A missing record is given the first number past the table, so it ends in the same
        // refusal as an unknown faction and not in faction 0.
        faction = record ? record->words[0] : kVnFactionCount;
    }

    void OnInitialize() {
        m_def = VnFactionDef(faction);
        if (!m_def) {
            // The faction is a server word: a page that can only explain
            // and close.
            LogRateLimited(1, __FILE__, __LINE__, "Vendor: faction page of faction %u refused", faction);
            const HFrame status = FrCreate(frame, kTextStyle, kVnFactionStatus, CtlTextMlProc, 0, u"TxtStatus");
            FrSetMouseFlags(status, 0, ~0u);
            CtlTextMlSetText(status, TextEncodeId(kVnFactionUnknownText));
            FrCreate(frame, kCancelStyle, kVnFactionBtnCancel, UiCtlBtnProc,
                     reinterpret_cast<uintptr_t>(TextEncodeId(kCancelText)), u"BtnCancel");
            // Returns before the name is asked for and the messages are registered, as there is no
            // row to work with.
            return;
        }
        FrCreate(frame, kHeaderStyle, kVnFactionHeader, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeIdParams(m_def[kHeader], {{1, kVnFactionDonation},
                                                                                 {2, kVnFactionDonation}})),
                 u"TxtHeader");
        FrSetFont(FrGetChild(frame, kVnFactionHeader), kHeaderFont);
        const HFrame status = FrCreate(frame, kTextStyle, kVnFactionStatus, CtlTextMlProc, 0, u"TxtStatus");
        FrSetMouseFlags(status, 0, ~0u);
        const HFrame confirm =
            FrCreate(frame, kConfirmStyle, kVnFactionConfirm, VnGuildFactionConfirm, faction, u"Confirm");
        FrPushProc(confirm, UiCtlPanelProc, kConfirmBorder);
        FrCreate(frame, kDonateStyle, kVnFactionBtnDonate, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kDonateText)), u"BtnDonate");
        FrCreate(frame, kCancelStyle, kVnFactionBtnCancel, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kCancelText)), u"BtnCancel");
        const char16_t *name = ChCliPlayerGetDisplayName(MsCliGetOwnPlayerNumber());
        ASSERTMSG(name, "VnGuildAdjustFaction: the own player has no name");
        // The name is decoded separately and comes back through OnTextDecoded. Without a name
        // m_name stays empty, which Compare never accepts, so no donation can be sent.
        if (name)
            FrDecodeText(frame, name, 0);
        // All children exist by now. This call gives them their first visibility and text; the
        // messages registered below only follow later changes.
        RefreshAll();
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        FrRegisterMsg(frame, UI_MSG_GUILD_JOINED);
        FrRegisterMsg(frame, UI_MSG_GUILD_LEFT);
        FrRegisterMsg(frame, UI_MSG_GUILD_ALLEGIANCE);
    }

    void OnTextDecoded(const FrTextDecodedMsg &m) override {
        if (!m_def)
            return;
        // Emptied first, so a decoding that brings no text does not leave an earlier name in
        // place.
        m_name[0] = 0;
        // A buffer of 20 holds 19 characters, as many as the edit takes.
        if (m.text)
            CtParseCommandName(m_name, m.text, kVnFactionNameChars);
        // The status text contains the name and was first written without it.
        ShowStatus();
        const HFrame confirm = FrGetChild(frame, kVnFactionConfirm);
        // The new name goes in before the result is asked for, because the player may already have
        // typed something and it has to be compared again. Asked the other way round, the answer
        // would belong to the old name.
        FrSendMsg(confirm, kVnConfirmMsgExpected, UiWord<kVnConfirmMsgExpected>(m_name), nullptr);
        uint32_t matches = 0;
        FrSendMsg(confirm, kVnConfirmMsgMatches, 0, &matches);
        flags = matches ? flags | kMatches : flags & ~kMatches;
        ShowButton();
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnFactionConfirm:
            if (n.code == kNotifyMatch) {
                flags = n.data ? flags | kMatches : flags & ~kMatches;
                ShowButton();
            } else if (n.code == kNotifyEnter) {
                // Enter is sent to the Donate button instead of calling Donate() directly.
                CtlMsg70(FrGetChild(frame, kVnFactionBtnDonate));
            } else if (n.code == kNotifyAskName) {
                ASSERTMSG(n.out, "VnGuildAdjustFaction: no answer for the name");
                // Hands out the member's address, not a copy. It stays valid as long as the page
                // does, and the confirmation uses it at once.
                if (n.out)
                    *static_cast<const char16_t **>(n.out) = m_name;
            }
            break;
        case kVnFactionBtnDonate:
            if (n.code == kCtlNotifyClicked)
                Donate();
            break;
        case kVnFactionBtnCancel:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_POINTS_CHANGED: {
            const uint32_t kind = UiArg<UI_MSG_POINTS_CHANGED>(value);
            // The other faction's counter matters as well as the own one, because the player's
            // allegiance is worked out anew and can rule the donation out.
            if (m_def && (kind == m_def[kCounter] || kind == m_def[kOtherCounter]))
                RefreshAll();
            return false;
        }
        case UI_MSG_GUILD_JOINED:
        case UI_MSG_GUILD_LEFT:
        case UI_MSG_GUILD_ALLEGIANCE:
            RefreshAll();
            return false;
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            if (done && done[0] == kVnPageGuildAdjustFaction && (flags & kPending)) {
                // Cleared before the two calls below, which keep the panel and the button disabled
                // while it is set.
                flags &= ~kPending;
                ShowConfirm();
                ShowButton();
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            // Acts only on an answer to this page kind while a donation is waiting. The pending
            // state ends as on success, and the dialog then gives the reason; the typed name
            // stays, so the player can try again.
            if (error && error[0] == kVnPageGuildAdjustFaction && (flags & kPending)) {
                flags &= ~kPending;
                ShowConfirm();
                ShowButton();
                if (const HFrame old = FrGetChild(frame, kVnFactionDialog))
                    FrDestroy(old);
                UiMsgDlgCreate(frame, kVnFactionDialog,
                               TextEncodeId(VnErrorTextId(kVnPageGuildAdjustFaction, error[1])), 0, 0);
            }
            return false;
        }
        default:
            return false;
        }
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const float h = FrGetFontHeight(frame);
        const float w = a.clientWidth;
        float top = a.clientHeight;
        // The status comes first and so stands at the top, with the header below it. Hidden
        // children are skipped and leave no gap.
        for (const uint32_t id : {kVnFactionStatus, kVnFactionHeader}) {
            const HFrame f = FrGetChild(frame, id);
            if (!f || !FrIsVisible(f))
                continue;
            const float height = Height(f, w);
            VnGuildPlace(f, 0, top - height, w, height);
            top -= height + h;
        }
        float right = w, buttons = 0;
        for (const uint32_t id : {kVnFactionBtnCancel, kVnFactionBtnDonate}) {
            const HFrame b = FrGetChild(frame, id);
            if (!b || !FrIsVisible(b))
                continue;
            FrSize size{};
            const FrSize avail{w, a.clientHeight};
            FrMeasure(&size, b, &avail);
            const float bw = std::max({size.w, kButtonWidth, kButtonMinWidth});
            VnGuildPlace(b, right - bw, 0, bw, size.h);
            right -= bw;
            buttons = std::max(buttons, size.h);
        }
        if (const HFrame confirm = FrGetChild(frame, kVnFactionConfirm); confirm && FrIsVisible(confirm)) {
            // The confirmation is cut to the room above the buttons. In a page 300 high with a
            // font height of 15, a status of 40 and a header of 20 leave 210; buttons of 25 reduce
            // that to 184 at most.
            const float height = std::min(Height(confirm, w), std::max(0.0f, top - buttons - 1));
            VnGuildPlace(confirm, 0, top - height, w, height);
        }
    }

    // Asks for a fixed width whatever is offered and measures the children at that width. The gaps
    // are those of OnArranged: a line after status and header, none after the confirmation, and 1
    // above the buttons. Hidden children add nothing.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float h = FrGetFontHeight(frame);
        float height = 0, buttons = 0;
        for (const uint32_t id : {kVnFactionStatus, kVnFactionHeader, kVnFactionConfirm}) {
            const HFrame f = FrGetChild(frame, id);
            if (f && FrIsVisible(f))
                height += Height(f, kPageWidth) + (id == kVnFactionConfirm ? 0.0f : h);
        }
        for (const uint32_t id : {kVnFactionBtnCancel, kVnFactionBtnDonate})
            if (const HFrame b = FrGetChild(frame, id); b && FrIsVisible(b))
                buttons = std::max(buttons, Height(b, kPageWidth));
        m.desired->w = kPageWidth;
        m.desired->h = height + buttons + 1;
    }

    uint32_t faction = 0;
    uint32_t flags = 0;

private:
    uint32_t Allegiance() const { return ChCliComparePoints(); }
    // Reads the faction's row without a test, so it may be called only where m_def is known to be
    // set.
    uint32_t Points() const { return ChCliGetPoints(m_def[kCounter]); }

    // The player must be in a guild allied with this faction and must not lean to the other one.
    // With ignorePoints the amount is left out: at 4999 points the header still shows, but the
    // confirmation and the button do not.
    bool Eligible(bool ignorePoints) const {
        if (!m_def || !GuCliGetOwnGuildId())
            return false;
        const uint32_t own = Allegiance();
        uint32_t guild = 0, amount = 0;
        GuCliGuildGetAllegiance(GuCliGetOwnGuildId(), &guild, &amount);
        return (own == kNoAllegiance || own == faction) && guild == faction &&
               (ignorePoints || Points() >= kVnFactionDonation);
    }

    // Shows or hides a child; a change moves the others.
    void Show(uint32_t id, bool show) {
        const HFrame f = FrGetChild(frame, id);
        // Returns when nothing would change, so frequent messages do not cause a new layout each
        // time.
        if (!f || (FrIsVisible(f) != 0) == show)
            return;
        FrShow(f, show ? 1 : 0);
        FrInvalidateLayout(frame);
    }

    void ShowHeader() { Show(kVnFactionHeader, Eligible(true)); }

    void ShowStatus() {
        const uint32_t own = Allegiance();
        const uint32_t guildId = GuCliGetOwnGuildId();
        // Starts as no allegiance, so a player without a guild does not appear to be allied with
        // faction 0.
        uint32_t guild = kNoAllegiance, amount = 0;
        if (guildId)
            GuCliGuildGetAllegiance(guildId, &guild, &amount);
        const uint32_t points = Points();
        // The tests below run from the most basic obstacle to the least, and the first that
        // applies gives the text: a player of the other faction without a guild reads about the
        // faction. What none of them catches keeps this word, which is the range from 2500 up to
        // the donation.
        Word word = kStatusSome;
        if (own != kNoAllegiance && own != faction)
            word = kStatusOtherFaction;
        else if (!guildId)
            word = kStatusNoGuild;
        else if (guild != faction)
            word = kStatusGuildNotAllied;
        else if (points < kFewPoints)
            word = kStatusFew;
        else if (points >= kVnFactionDonation)
            word = kStatusEnough;
        CtlTextMlSetText(FrGetChild(frame, kVnFactionStatus),
                         TextEncodeIdParams(m_def[word], {{1, amount},
                                                          {2, points},
                                                          {3, kVnFactionDonation},
                                                          {7, m_name},
                                                          {8, guildId ? OwnGuildName() : u""}}));
    }

    void ShowConfirm() {
        const bool eligible = Eligible(false);
        Show(kVnFactionConfirm, eligible);
        // While a donation is pending the panel stays in view but is disabled, so the name cannot
        // be edited before the answer.
        FrEnable(FrGetChild(frame, kVnFactionConfirm), eligible && !(flags & kPending) ? 1 : 0);
    }

    void ShowButton() {
        const bool eligible = Eligible(false);
        Show(kVnFactionBtnDonate, eligible);
        // The button shows as soon as the player could donate, but it needs the typed name as well
        // and no donation under way before it can be pressed.
        FrEnable(FrGetChild(frame, kVnFactionBtnDonate),
                 eligible && (flags & kMatches) && !(flags & kPending) ? 1 : 0);
    }

    // Stops at a refused faction, since ShowStatus and Points() read the row. It leaves the flags
    // alone: a guild or points message does not end a pending donation or undo a match.
    void RefreshAll() {
        if (!m_def)
            return;
        ShowHeader();
        ShowStatus();
        ShowConfirm();
        ShowButton();
    }

    void Donate() {
        ASSERTMSG(!(flags & kPending), "VnGuildAdjustFaction: a donation is pending");
        // Points, guild and allegiance are asked for again at the click, so the button's earlier
        // state is not relied on.
        if ((flags & kPending) || !Eligible(false) || !(flags & kMatches))
            return;
        // Set before the request is sent, so that its answer is recognised and the panel and
        // button are disabled in the meantime.
        flags |= kPending;
        ShowConfirm();
        ShowButton();
        ChCliGuildDonateFaction(0, faction, kVnFactionDonation);
    }

    // Points into the constant table, so it is never freed.
    const uint32_t *m_def = nullptr;
    char16_t m_name[kVnFactionNameChars + 1] = {};
};

}  // namespace vn_faction

// The bound check for a number that comes from the server. Both classes get their row through it
// and treat null as no such faction.
const uint32_t *VnFactionDef(uint32_t faction) {
    return faction < kVnFactionCount ? vn_faction::kTable[faction] : nullptr;
}

uintptr_t VnGuildFactionConfirm(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_faction::Confirm>::Proc(msg, value, out);
}

uintptr_t VnGuildAdjustFactionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_faction::AdjustFaction>::Proc(msg, value, out);
}
