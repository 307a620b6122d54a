// The name change page (page kind 0): which of the account's character
// names the account is known by. It lists the names with the one in use
// marked, asks the player to type the chosen name again, and sends the
// choice; on success the chat log tells it and the vendor window closes.
#include <algorithm>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/Chat/CtApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Net/gc/GcApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"

// The row's and the confirmation's creation records and the row's name
// query (the answer: the name, 20 characters with the terminator).
struct VnAcctNameRowInit {
    // Nonzero gives the row its mark child; zero leaves that child out.
    uint32_t current;
    // Copied into the row during OnCreate, so the pointer need not outlive the row's creation.
    const char16_t *name;
};
enum VnAcctNameRowMsg : uint32_t {
    kVnAcctNameRowMsgDeselect = 70,
    kVnAcctNameRowMsgSelect = 71,
    kVnAcctNameRowMsgName = 72,
};
VD_UI_PAYLOAD(kVnAcctNameRowMsgDeselect, UiNoData)
VD_UI_PAYLOAD(kVnAcctNameRowMsgSelect, UiNoData)
VD_UI_PAYLOAD(kVnAcctNameRowMsgName, UiNoData)

// Named apart: the unity build shares one file between the pages.
namespace vn_acct_name {
namespace {

constexpr uint32_t kChars = kVnAcctNameChars;
constexpr uint32_t kTitleStyle = 0x100, kTitleText = 58767;
constexpr uint32_t kButtonStyle = 0x20100, kSetText = 58766, kExitText = 967;
constexpr uint32_t kListStyle = 0x20000, kListContentStyle = 0x18000;
constexpr uint32_t kConfirmStyle = 48;
// Bits of VnAcctNameSet::flags: kConfirming is set while the confirmation is open, kPending from
// sending the request until its answer. Either one keeps the set button disabled.
constexpr uint32_t kConfirming = 0x1, kPending = 0x2;
constexpr uint32_t kDoneText = 58769, kDoneChannel = 10;
// Shares its value with kEditChanged without a clash, because this one is compared only for the
// page's list and the other only for the confirmation's edit.
constexpr uint32_t kListForwarded = 6;
constexpr uint32_t kEditChanged = 6;

constexpr uint32_t kRowTextStyle = 0x20300, kCurrentText = 63278, kCurrentFont = 2, kRowTextFlags = 64;
constexpr uint32_t kNameColor = 0xFFF0F0F0, kSelectedColor = 0xFFFFEAB8;

constexpr uint32_t kPromptStyle = 0x300, kPromptText = 58768;
// Letters, blanks and an input method, as a name is typed; the case stays
// as typed, since the comparison is by code unit.
constexpr uint32_t kEditStyle = 0x300 | kCtlEditLetters | kCtlEditIme | kCtlEditCollapseBlanks | kCtlStyleFocusable;
// The confirm button starts disabled, and only a matching text in the edit enables it.
constexpr uint32_t kConfirmButtonStyle = 0x24300 | kFrStyleDisabled, kCancelButtonStyle = 0x22300;
constexpr uint32_t kCancelText = 24;
constexpr float kButtonWidth = 100, kConfirmButtonWidth = 120, kConfirmWidth = 300;
constexpr uint32_t kPlaceTop = 304, kPlaceButton = 137, kPlaceRest = 96;
constexpr uint32_t kExactWidth = 1;
constexpr uint32_t kEdgeTop = 16, kEdgeBottom = 1;

// The limit is the whole buffer, so a name that merely begins another is not the same: "Mira" and
// "Miran" differ.
bool SameName(const char16_t *a, const char16_t *b) {
    return StrCompareW(a, b, kChars) == 0;
}

void SetColor(HFrame text, uint32_t color) {
    // The message carries the address of the parameter, which is gone once this function returns,
    // so the colour has to be read during the send.
    if (text)
        FrSendMsg(text, 74, reinterpret_cast<uintptr_t>(&color), nullptr);
}

// One name of the list, marked when it is the account's.
class VnAcctNameRow : public CCtl {
public:
    static constexpr const char *kProcName = "VnAcctNameRow";

    // The parameter points to a word that in turn holds the record's address, hence the two steps.
    // If either is null the row keeps its defaults, an empty name and no mark.
    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *init = word ? reinterpret_cast<const VnAcctNameRowInit *>(*word) : nullptr;
        if (!init)
            return;
        current = init->current;
        StrCopyW(name, init->name ? init->name : u"", kChars);
    }
    void OnInitialize() {
        const HFrame text = FrCreate(frame, kRowTextStyle, kVnAcctNameRowText, CtlTextProc, 0, nullptr);
        CtlTextSetPlainText(text, name);
        CtlMsg75Set(text, kRowTextFlags);
        // The row itself handles presses and hovering over its whole width, so its text, selection
        // and mark all get the same mouse flags.
        FrSetMouseFlags(text, 0, ~0u);
        SetColor(text, kNameColor);
        const HFrame selection = FrCreate(frame, 0, kVnAcctNameRowSelection, GmCtlSelectionProc, 0, nullptr);
        FrSetMouseFlags(selection, 0, ~0u);
        // The selection covers the same area as the name and the mark, so its place in the order
        // matters.
        FrSetOrder(selection, -1);
        // Only the row of the name in use has this child. OnArranged asks for it by id and gives
        // the name the full width when it is absent.
        if (current) {
            const HFrame mark = FrCreate(frame, kRowTextStyle, kVnAcctNameRowCurrent, CtlTextProc,
                                         reinterpret_cast<uintptr_t>(TextEncodeId(kCurrentText)), nullptr);
            CtlMsg75Set(mark, kRowTextFlags);
            FrSetFont(mark, kCurrentFont);
            FrSetMouseFlags(mark, 0, ~0u);
        }
    }
    void OnMouseDown(const FrMouseMsg &m) { UiRowPressNotify(frame, m); }
    void OnHover(uintptr_t value) {
        if (const HFrame selection = FrGetChild(frame, kVnAcctNameRowSelection))
            FrSendMsg(selection, 70, value, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        switch (msg->id) {
        case kVnAcctNameRowMsgDeselect:
        case kVnAcctNameRowMsgSelect: {
            // Both messages take one path, so the text colour and the selection's state cannot
            // disagree.
            const bool on = msg->id == kVnAcctNameRowMsgSelect;
            SetColor(FrGetChild(frame, kVnAcctNameRowText), on ? kSelectedColor : kNameColor);
            if (const HFrame selection = FrGetChild(frame, kVnAcctNameRowSelection))
                FrSendMsg(selection, 71, on ? 1 : 0, nullptr);
            return true;
        }
        case kVnAcctNameRowMsgName:
            ASSERTMSG(out, "VnAcctNameRow: no answer buffer");
            if (out)
                StrCopyW(static_cast<char16_t *>(out), name, kChars);
            return true;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) {
        // The height is top minus bottom because y grows upward in these rectangles; a reversed
        // rectangle counts as empty.
        const float w = std::max(a.right - a.left, 0.0f), h = std::max(a.top - a.bottom, 0.0f);
        const FrPoint at{0, 0};
        const FrSize whole{w, h};
        FrSetRect(FrGetChild(frame, kVnAcctNameRowSelection), &at, &whole);
        const HFrame mark = FrGetChild(frame, kVnAcctNameRowCurrent);
        FrSize markSize{0, 0};
        if (mark) {
            const FrSize room{w, h};
            FrMeasure(&markSize, mark, &room);
            // The mark sits at the right edge with its measured width and the name gets what is
            // left. In a row 200 wide with a mark of 60, the mark starts at 140 and the name is
            // 140 wide.
            const FrPoint markAt{w - markSize.w, 0};
            const FrSize markBox{markSize.w, h};
            FrSetRect(mark, &markAt, &markBox);
        }
        const FrSize nameBox{std::max(w - markSize.w, 0.0f), h};
        FrSetRect(FrGetChild(frame, kVnAcctNameRowText), &at, &nameBox);
    }
    void OnMeasure(const FrMeasureRecord &m) {
        // Takes the offered width and one and a half lines of height: a font height of 12 gives a
        // row of 18.
        if (m.desired)
            *m.desired = {m.width, 1.5f * FrGetFontHeight(frame)};
    }

    uint32_t current = 0;
    char16_t name[kChars] = {};
};

// The confirmation: the chosen name typed again, confirmed only when it is
// the same name unit for unit.
class VnAcctNameConfirm : public CCtl {
public:
    static constexpr const char *kProcName = "VnAcctNameConfirm";
    static constexpr FrProc kBaseProc = CtlDefProc;

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *chosen = word ? reinterpret_cast<const char16_t *>(*word) : nullptr;
        ASSERTMSG(chosen, "VnAcctNameConfirm: no name");
        // Keeps its own copy, because OpenConfirmation passes a local array that ends with that
        // call.
        StrCopyW(name, chosen ? chosen : u"", kChars);
    }
    void OnInitialize() {
        FrCreate(frame, kPromptStyle, kVnAcctNameConfirmPrompt, CtlTextMlProc,
                 reinterpret_cast<uintptr_t>(TextEncodeIdParams(kPromptText, {{7, name}})), nullptr);
        const HFrame edit = FrCreate(frame, kEditStyle, kVnAcctNameConfirmEdit, UiCtlEditProc, 0, nullptr);
        // One less than the buffer, leaving room for the terminator when CtlEditGetText fills an
        // array of kChars.
        FrSendMsg(edit, 74, kChars - 1, nullptr);
        FrCreate(frame, kConfirmButtonStyle, kVnAcctNameConfirmOk, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kSetText)), nullptr);
        FrCreate(frame, kCancelButtonStyle, kVnAcctNameConfirmCancel, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kCancelText)), nullptr);
        FrSetFocus(edit);
    }
    // Tells the parent only that the player confirmed or cancelled. The name is not handed over;
    // the page reads it again from its list.
    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.childId == kVnAcctNameConfirmEdit && n.code == kEditChanged) {
            char16_t typed[kChars] = {};
            CtlEditGetText(FrGetChild(frame, kVnAcctNameConfirmEdit), typed, kChars);
            // Decided anew at every change, so typing on past a match disables the button again.
            FrEnable(FrGetChild(frame, kVnAcctNameConfirmOk), SameName(typed, name) ? 1 : 0);
        } else if (n.childId == kVnAcctNameConfirmOk && n.code == kCtlNotifyClicked) {
            FrNotifyParent(frame, kVnAcctNameNotifyConfirmed, 0, nullptr);
        } else if (n.childId == kVnAcctNameConfirmCancel && n.code == kCtlNotifyClicked) {
            FrNotifyParent(frame, kVnAcctNameNotifyCancelled, 0, nullptr);
        }
    }
    void OnArranged(const FrArrangedMsg &a) {
        const float w = std::max(a.right - a.left, 0.0f), h = std::max(a.top - a.bottom, 0.0f);
        FrRectF r{0, 0, w, h};
        const float fh = FrGetFontHeight(frame);
        // Both are placed against what is left of r, so the order of the ids is the order from top
        // to bottom; the inset moves whatever follows down by one font height.
        for (const uint32_t id : {kVnAcctNameConfirmPrompt, kVnAcctNameConfirmEdit}) {
            FrRectPlacement p{0, 0, 0, 0, 0, 0, 0};
            FrRectPlace(FrGetChild(frame, id), kPlaceTop, &r, &p);
            FrRectInset(kEdgeTop, &r, fh);
        }
        // The two buttons share one placement code, so this order decides which gets which place.
        for (const uint32_t id : {kVnAcctNameConfirmCancel, kVnAcctNameConfirmOk}) {
            FrRectPlacement p{kExactWidth, kConfirmButtonWidth, 0, 0, 0, 0, 0};
            FrRectPlace(FrGetChild(frame, id), kPlaceButton, &r, &p);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) {
        // A fixed size that ignores the room offered: with a font height of 12 it is 300 by 72.
        // The page centres the dialog by this answer.
        if (m.desired)
            *m.desired = {kConfirmWidth, 6 * FrGetFontHeight(frame)};
    }

    char16_t name[kChars] = {};
};

class VnAcctNameSet : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnAcctNameSet";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        FrCreate(frame, kTitleStyle, kVnAcctNameTitle, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kTitleText)), nullptr);
        FrCreate(frame, kButtonStyle, kVnAcctNameBtnSet, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kSetText)), nullptr);
        FrCreate(frame, kButtonStyle, kVnAcctNameBtnExit, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kExitText)), nullptr);
        const CtlViewChildDesc content{kListContentStyle, CtlFrameListSelProc, 0};
        const HFrame view = FrCreate(frame, kListStyle, kVnAcctNameList, UiCtlViewProc,
                                     reinterpret_cast<uintptr_t>(&content), nullptr);
        FrPushProc(view, UiCtlPanelProc, 0);
        // Fill adds its rows to the view's content, so the view must exist by now. UpdateButton
        // comes after it because it compares the selection with the m_current that Fill stores.
        Fill();
        UpdateButton();
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnAcctNameList:
            // The list passes on a row's own notification as a record in n.data. A double press on
            // a row then acts as a press of the set button; other forwarded codes are ignored.
            if (n.code == kListForwarded) {
                const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
                if (row && row->code == kVnItemNotifyDoublePressed)
                    CtlMsg70(FrGetChild(frame, kVnAcctNameBtnSet));
            } else if (n.code == kCtlListNotifySelected || n.code == kCtlListNotifyCleared) {
                // Losing the selection counts as much as gaining one, since the button needs a
                // selected row.
                UpdateButton();
            }
            break;
        case kVnAcctNameBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        case kVnAcctNameBtnSet:
            if (n.code == kCtlNotifyClicked)
                OpenConfirmation();
            break;
        case kVnAcctNameConfirm:
            if (n.code == kVnAcctNameNotifyConfirmed)
                Confirmed();
            else if (n.code == kVnAcctNameNotifyCancelled)
                CloseConfirmation();
            break;
        default:
            break;
        }
    }

    // Takes the server's two answers, an error or a close. Each counts only if its first word
    // names this page and a request is pending, so answers meant for other pages change nothing.
    // Both are reported as not handled.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_NPC_DIALOG_VALUE) {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            if (error && error[0] == kVnPageAcctNameSet && (flags & kPending)) {
                chosen[0] = 0;
                // Has to come before UpdateButton, which keeps the button disabled while kPending
                // is set. After this the player can try again with the same selection.
                flags &= ~kPending;
                UpdateButton();
                // The message dialog has a fixed child id, so one left from an earlier error goes
                // before the next is made.
                if (const HFrame old = FrGetChild(frame, kVnAcctNameDialog))
                    FrDestroy(old);
                UiMsgDlgCreate(frame, kVnAcctNameDialog,
                               TextEncodeId(VnErrorTextId(kVnPageAcctNameSet, error[1])), 0, 0);
            }
        } else if (msg->id == UI_MSG_NPC_DIALOG_CLOSE) {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            if (done && done[0] == kVnPageAcctNameSet && (flags & kPending)) {
                flags &= ~kPending;
                // Posted before the parent is told to close, because the text is made from chosen,
                // a member of the page that is about to go.
                CommCliPostText(kDoneChannel, TextEncodeIdParams(kDoneText, {{7, chosen}}));
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            }
        }
        return false;
    }

    // Cuts the page from the outside in: title at the top, buttons at the bottom, and the list in
    // what remains. The list therefore has to be placed last.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, std::max(a.right - a.left, 0.0f), std::max(a.top - a.bottom, 0.0f)};
        FrRectPlacement p{0, 0, 0, 0, 0, 0, 0};
        FrRectPlace(FrGetChild(frame, kVnAcctNameTitle), kPlaceTop, &r, &p);
        FrRectInset(kEdgeTop, &r, FrGetFontHeight(frame));
        float buttons = 0;
        for (const uint32_t id : {kVnAcctNameBtnExit, kVnAcctNameBtnSet}) {
            p = {kExactWidth, kButtonWidth, 0, 0, 0, 0, 0};
            FrRectPlace(FrGetChild(frame, id), kPlaceButton, &r, &p);
            // The strip taken off the bottom is as high as the taller button, so the list overlaps
            // neither.
            buttons = std::max(buttons, p.outHeight);
        }
        FrRectInset(kEdgeBottom, &r, buttons);
        p = {0, 0, 0, 0, 0, 0, 0};
        FrRectPlace(FrGetChild(frame, kVnAcctNameList), kPlaceRest, &r, &p);
        // The confirmation in the middle of the page.
        if (const HFrame confirm = FrGetChild(frame, kVnAcctNameConfirm)) {
            FrSize size{kConfirmWidth, 0};
            const FrSize room{kConfirmWidth, a.top - a.bottom};
            FrMeasure(&size, confirm, &room);
            // A page 500 wide puts the dialog at (500 - 300) / 2 = 100. One 280 wide would give
            // -10, which is raised to 0 so that the left edge stays inside the page.
            const FrPoint at{std::max((a.right - a.left - size.w) / 2, 0.0f),
                             std::max((a.top - a.bottom - size.h) / 2, 0.0f)};
            FrSetRect(confirm, &at, &size);
        }
    }

    uint32_t flags = 0;
    // The name in the pending request: filled by Confirmed, emptied on an error, and read for the
    // chat line on success.
    char16_t chosen[kChars] = {};

private:
    // Rows are children of the view's content, not of the view, so selection and row lookups go
    // through here.
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kVnAcctNameList)); }

    struct Entry {
        // Becomes the row's child id, by which SelectedName finds the row again. It is the
        // character's index in the account's list, or one past the end for an own character added
        // separately.
        uint32_t id;
        char16_t name[kChars];
    };

    // Collects the account's characters, adds the player's own if it is not among them, sorts them
    // and makes one row for each. It only adds rows, so it suits a list that is still empty.
    void Fill() {
        char16_t current[kChars] = {};
        GcGetSecurityName(current, kChars);
        char16_t own[kChars] = {};
        // The own character's name comes from the server, which may not
        // have sent it yet: then the account's list alone is shown.
        const char16_t *ownName = ChCliPlayerGetCharName(MsCliGetOwnPlayerNumber());
        if (!ownName)
            LogRateLimited(1, __FILE__, __LINE__, "Vendor: the own character has no name yet");
        else
            CtParseCommandName(own, ownName, kChars);
        std::vector<Entry> entries;
        bool ownListed = false;
        uint32_t index = 0;
        GcCharacterEntry e{};
        // The index also advances over skipped entries, so ids may have gaps. With statuses 0, 1,
        // 0 the rows get ids 0 and 2, and the loop ends with index 3, free for the own character.
        for (; GcCharacterGet(index, &e); ++index) {
            if (e.status != 0)
                continue;
            Entry row{index, {}};
            StrCopyW(row.name, e.name, kChars);
            ownListed = ownListed || SameName(row.name, own);
            entries.push_back(row);
        }
        // The array own stays empty when the server has not sent the name, and then no row is
        // added for it.
        if (!ownListed && own[0]) {
            Entry row{index, {}};
            StrCopyW(row.name, own, kChars);
            entries.push_back(row);
        }
        // Over the shorter of the two names: a name that begins another
        // keeps its place.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
            const uint32_t n = std::min(StrLenW(a.name), StrLenW(b.name));
            return StrCompareW(a.name, b.name, n) < 0;
        });
        const HFrame list = List();
        for (const Entry &row : entries) {
            // With no account name in use, current is empty and no row is marked. The record and
            // the name it points to last through the row's creation, which is as long as OnCreate
            // needs them.
            const VnAcctNameRowInit init{current[0] && SameName(current, row.name) ? 1u : 0u, row.name};
            CtlFrameListAddRow(list, 0, row.id, CtlInstanceProc<VnAcctNameRow>, reinterpret_cast<uintptr_t>(&init));
        }
        // Kept for the button's test, which refuses the name already in use.
        StrCopyW(m_current, current, kChars);
    }

    // The selected row's name, false without one.
    bool SelectedName(char16_t *out) const {
        uint32_t id = 0;
        if (!CtlFrameListGetSelection(List(), &id))
            return false;
        const HFrame row = FrGetChild(List(), int32_t(id));
        if (!row)
            return false;
        // Emptied before asking, so the caller has a valid string even if the row writes nothing.
        // On the earlier false returns out is left untouched.
        out[0] = 0;
        FrSendMsg(row, kVnAcctNameRowMsgName, 0, out);
        return true;
    }

    // The one place that decides whether the set button works, so it must run after any change to
    // flags, to the selection or to m_current. With no name in use yet, any selected row will do.
    void UpdateButton() {
        char16_t name[kChars] = {};
        const bool can = !(flags & (kConfirming | kPending)) && SelectedName(name) &&
                         (!m_current[0] || !SameName(name, m_current));
        FrEnable(FrGetChild(frame, kVnAcctNameBtnSet), can ? 1 : 0);
    }

    void OpenConfirmation() {
        char16_t name[kChars] = {};
        // A double press reaches here with the button disabled.
        if ((flags & (kConfirming | kPending)) || !SelectedName(name) || (m_current[0] && SameName(name, m_current)))
            return;
        // Set before the dialog is made, so that another press stops at the test above instead of
        // opening a second one.
        flags |= kConfirming;
        const HFrame confirm = FrCreate(frame, kConfirmStyle, kVnAcctNameConfirm, CtlInstanceProc<VnAcctNameConfirm>,
                                        reinterpret_cast<uintptr_t>(name), nullptr);
        FrPushProc(confirm, UiCtlDlgProc, 0);
        // Disables the set button while the confirmation is up; CloseConfirmation enables it again
        // if the selection still allows it.
        UpdateButton();
    }

    void CloseConfirmation() {
        if (const HFrame confirm = FrGetChild(frame, kVnAcctNameConfirm))
            FrDestroy(confirm);
        // Cleared even when no dialog was found, so the page cannot stay stuck in the confirming
        // state.
        flags &= ~kConfirming;
        UpdateButton();
    }

    void Confirmed() {
        // Closing first clears kConfirming, leaving kPending alone to hold the button from here
        // on.
        CloseConfirmation();
        ASSERTMSG(!(flags & kPending), "VnAcctNameSet: a second request");
        // Takes the name from the selected row and stores it in chosen; without a selection
        // nothing is sent and kPending stays clear.
        if ((flags & kPending) || !SelectedName(chosen))
            return;
        // Set before sending, because OnMessage ignores any answer that arrives while this bit is
        // clear.
        flags |= kPending;
        UpdateButton();
        ChCliVendorSetAccountName(kVnPageAcctNameSet, chosen);
    }

    // The account's name as it was when the list was filled, or empty if it had none. It is not
    // changed on success, since the page then asks to be closed.
    char16_t m_current[kChars] = {};
};

}  // namespace
}  // namespace vn_acct_name

uintptr_t VnAcctNameSetProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_acct_name::VnAcctNameSet>::Proc(msg, value, out);
}
