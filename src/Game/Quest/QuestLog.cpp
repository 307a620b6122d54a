// The quest log window: the list of quests above the chosen item's detail
// pane and the abandon button. Choosing an item in the list makes it the
// active quest (or, for the mission objectives, clears the active quest);
// the log follows the character client's quest messages while it is open.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Quest/QuestInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

// The confirmation keeps the quest it asks about.
enum ConfirmMsg : uint32_t { kConfirmMsgGetKey = 80, kConfirmMsgSetKey = 81 };
VD_UI_PAYLOAD(kConfirmMsgGetKey, UiNoData)
VD_UI_PAYLOAD(kConfirmMsgSetKey, const QuestKey *)

namespace quest_log {

constexpr uint32_t kPartStyle = 0x20100, kHeadingStyle = 0x90100, kConfirmStyle = 0x89000;
constexpr uint32_t kHeadingFont = 8;
constexpr uint32_t kHeadingColour = 0xFFFFEAB8;  // bytes 184, 234, 255, 255
constexpr uint32_t kTextAbandon = 1117, kTextConfirm = 1118, kTextNotHere = 1119, kTextHeading = 1120,
                   kTextDetailHeading = 1128, kTextLocked = 73947, kTextYes = 23, kTextNo = 24;
constexpr uint32_t kTextMsgSecondColour = 74;
constexpr uint32_t kBoxMsgSecondButton = 73, kBoxMsgFifthButton = 77;
constexpr uint32_t kBoxNotifyConfirmed = 10;
// UpdateAbandon tests kFlagNoAbandon first, so it outranks kFlagLocked: flags 0x18 hide the
// button, while 0x08 alone shows it disabled with a tip.
constexpr uint32_t kFlagNoAbandon = 0x10, kFlagLocked = 0x08;
constexpr uint32_t kTipAnchor = 4, kTipAlign = 2;
constexpr float kGapAfterHeading = 4, kGapAfterList = 4, kGapAfterRow = 5;
// kListShare is taken from the height left under the heading and its gap, not from the whole
// window.
constexpr float kListShare = 0.4f, kListLeast = 80, kButtonLeast = 100, kListInset = 2;

// Message box that carries the key of the quest it asks about. The log hands the key over with
// kConfirmMsgSetKey after creation and reads it back with kConfirmMsgGetKey, so the answer stays
// tied to that quest even if the list selection moves on in the meantime.
class CQuestAbandonDialog final : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = UiCtlMsgBoxProc;
    static constexpr const char *kProcName = "QuestAbandonDialog";
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kConfirmMsgGetKey) {
            // A null out is tolerated: the message still counts as handled, but nothing is
            // written.
            if (out)
                *static_cast<QuestKey *>(out) = m_key;
            return true;
        }
        if (msg->id == kConfirmMsgSetKey) {
            // The key is copied, so the sender may pass the address of a local, as AskAbandon
            // does.
            if (const QuestKey *key = UiArg<kConfirmMsgSetKey>(value))
                m_key = *key;
            return true;
        }
        return false;
    }

private:
    // Stays kQuestNoKey until the set message arrives; a confirmation before that fails the kind
    // test in OnNotifyChild and abandons nothing.
    QuestKey m_key = kQuestNoKey;
};

// Declared ahead because AskAbandon names it as the procedure of the frame it creates, before its
// definition below the class.
uintptr_t QuestAbandonDialogProc(const FrameMsg *msg, uintptr_t value, void *out);

// A marker exists when either coordinate differs from +infinity (a NaN
// counts as equal: no marker).
bool HasMarker(const AgentPosition &p) {
    // v == v is false only for NaN. A point (infinity, 5) has a marker and (infinity, infinity)
    // has none; negative infinity counts as a coordinate.
    const auto differs = [](float v) { return v == v && v != std::numeric_limits<float>::infinity(); };
    return differs(p.x) || differs(p.y);
}

// Tells whether the character still has the quest by walking the client's enumeration, which
// starts from cursor 0 and ends with 0xFFFFFFFF. Keys can outlive their quest in the list, the
// detail pane or the dialog, so callers check here before acting on an id.
bool Held(uint32_t quest) {
    uint32_t cursor = 0;
    for (uint32_t id; (id = ChCliQuestEnum(&cursor)) != 0xFFFFFFFFu;)
        if (id == quest)
            return true;
    return false;
}

// Holds no selection of its own: the list view is asked for the selected key and the detail view
// for the shown key whenever they matter. ShowItem brings the two into line, and UpdateAbandon
// derives the button from the current selection.
class CQuestLog final : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "QuestLog";
    // The child frames come first, because AddToList, ShowItem and UpdateAbandon silently do
    // nothing when their frame is missing. The list is then filled from the client, an item is
    // chosen, and only after that are the client messages registered.
    void OnInitialize() {
        if (const HFrame abandon = FrCreate(frame, kPartStyle, kQuestLogAbandon, UiCtlBtnProc,
                                            reinterpret_cast<uintptr_t>(TextEncodeId(kTextAbandon)), nullptr))
            FrSetProcFlags(abandon, UiCtlBtnProc, 1, 0);
        const CtlViewChildDesc content{0, QuestListProc, 0};
        if (const HFrame view = FrCreate(frame, kPartStyle, kQuestLogListView, UiCtlViewProc,
                                         reinterpret_cast<uintptr_t>(&content), nullptr))
            FrPushProc(view, UiCtlPanelProc, 0);
        for (const auto &[child, text] :
             {std::pair{kQuestLogHeading, kTextHeading}, std::pair{kQuestLogDetailHeading, kTextDetailHeading}}) {
            if (const HFrame heading = FrCreate(frame, kHeadingStyle, child, CtlTextProc,
                                                reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr)) {
                FrSetFont(heading, kHeadingFont);
                FrSendMsg(heading, kTextMsgSecondColour, reinterpret_cast<uintptr_t>(&kHeadingColour), nullptr);
            }
        }
        // Created without content; ShowItem puts a detail frame in it or takes it out again.
        FrCreate(frame, kPartStyle, kQuestLogDetailView, UiCtlViewProc, 0, nullptr);

        uint32_t cursor = 0;
        for (uint32_t id; (id = ChCliQuestEnum(&cursor)) != 0xFFFFFFFFu;)
            AddToList({kQuestKeyQuest, id});
        // The cursor is reused for a different enumeration, so it must go back to 0. One objective
        // is enough, since all objectives share the single kQuestMissionKey item.
        cursor = 0;
        const bool missionItem = ChCliObjectiveEnum(&cursor) != 0xFFFFFFFFu;
        if (missionItem)
            AddToList(kQuestMissionKey);
        uint32_t active = 0;
        AgentPosition marker{};
        // An active quest without a marker gives way to the mission item if there is one. For
        // example, active quest 12 with both coordinates infinite selects the mission item when
        // objectives exist, and quest 12 when they don't. With neither an active quest nor
        // objectives, nothing is selected.
        if (ChCliQuestGetActive(&active, &marker, nullptr))
            ShowItem(HasMarker(marker) || !missionItem ? QuestKey{kQuestKeyQuest, active} : kQuestMissionKey, true);
        else if (missionItem)
            ShowItem(kQuestMissionKey, true);
        // ShowItem may not have run, or may have returned before its own update, so the button is
        // set once here in any case.
        UpdateAbandon();
        for (uint32_t code : {UI_MSG_QUEST_ADD, UI_MSG_QUEST_REMOVED, UI_MSG_QUEST_ACTIVE_SET, UI_MSG_OBJECTIVE_ADDED})
            FrRegisterMsg(frame, code);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_QUEST_ADD:
            if (const ChCliQuestMsg *q = UiArg<UI_MSG_QUEST_ADD>(value)) {
                // The item has to be in the list before ShowItem can ask the list to select it.
                AddToList({kQuestKeyQuest, q->questId});
                ShowItem({kQuestKeyQuest, q->questId}, true);
            }
            return false;
        case UI_MSG_QUEST_REMOVED:
            if (const ChCliIdMsg *q = UiArg<UI_MSG_QUEST_REMOVED>(value)) {
                const QuestKey key{kQuestKeyQuest, q->id};
                // The detail pane is not touched here; it is emptied when the list answers with
                // kQuestListNotifyLost.
                SendList(kQuestListMsgRemove, &key);
                // An open question about the removed quest has lost its subject, so its box is
                // closed. A box asking about another quest stays.
                if (const HFrame box = FrGetChild(frame, kQuestLogConfirm)) {
                    QuestKey asked = kQuestNoKey;
                    FrSendMsg(box, kConfirmMsgGetKey, 0, &asked);
                    if (asked == key)
                        FrDestroy(box);
                }
                UpdateAbandon();
            }
            return false;
        case UI_MSG_QUEST_ACTIVE_SET:
            if (const ChCliQuestMsg *q = UiArg<UI_MSG_QUEST_ACTIVE_SET>(value))
                ShowItem({kQuestKeyQuest, q->questId}, true);
            return false;
        case UI_MSG_OBJECTIVE_ADDED:
            AddToList(kQuestMissionKey);
            // A new objective takes the selection only when nothing is selected, so it doesn't
            // pull the player away from the quest being read.
            if (Selected().kind == kQuestKeyNone)
                ShowItem(kQuestMissionKey, true);
            return false;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kQuestLogAbandon && n.code == kCtlNotifyClicked) {
            AskAbandon();
        } else if (n.childId == kQuestLogConfirm && n.code == kBoxNotifyConfirmed) {
            // The key comes from the dialog, not from Selected(), as the selection may have
            // changed since the question was asked.
            QuestKey key = kQuestNoKey;
            FrSendMsg(n.sender, kConfirmMsgGetKey, 0, &key);
            // The quest may have gone while the question stood.
            if (key.kind == kQuestKeyQuest && Held(key.id))
                ChCliQuestSendAbandon(key.id);
        } else if (n.childId == kQuestLogListView && n.data) {
            // Copied out of the notification before anything else runs, since the calls below can
            // change the list. Any notification with data from the list view must therefore point
            // at a QuestKey.
            const QuestKey key = *reinterpret_cast<const QuestKey *>(n.data);
            if (n.code == kQuestListNotifyLost)
                ShowItem(kQuestNoKey, false);
            else if (n.code == kQuestListNotifyChosen)
                Choose(key);
        }
    }
    // Lays the parts out from top to bottom: heading, list, a row with the detail heading and
    // abandon button, then the detail pane. The y axis points up, so top is the larger number, and
    // r is the space still free, shrinking from its top. In a 500 high window with a 20 high
    // heading, the list starts at 476 and its 40 percent share ends at 285.6.
    void OnArranged(const FrArrangedMsg &a) override {
        constexpr uint32_t kTopRow = kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight;  // 0x130
        // A window shorter than its parts (its first arrange, or one the
        // player shrank) gives the lower parts no height, never a rectangle
        // whose top lies below its bottom.
        const auto lower = [](FrRectF *r, float by) { r->top = std::max(r->bottom, r->top - by); };
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame heading = FrGetChild(frame, kQuestLogHeading))
            FrRectPlace(heading, kTopRow, &r, nullptr);
        lower(&r, kGapAfterHeading);
        // Keeps the full width and the real bottom, because the next two steps narrow r to the
        // list's strip.
        const FrRectF saved = r;
        FrRectInset(kFrPlaceLeft | kFrPlaceRight, &r, kListInset);
        r.bottom = r.top - kListShare * (r.top - r.bottom);
        if (const HFrame list = FrGetChild(frame, kQuestLogListView)) {
            FrRectPlacement least{0x20, 0, kListLeast, 0, 0, 0, 0};
            FrRectPlace(list, kTopRow, &r, &least);
        }
        // Sides and bottom return to the saved values, but the top is where the list really ended,
        // which placement may have moved away from the plain share.
        r = {saved.left, saved.bottom, saved.right, r.top};
        lower(&r, kGapAfterList);
        const FrRectF row = r;
        float rowHeight = 0;
        // The button is placed before the heading and takes its width from the right, so the
        // heading gets what remains. A hidden button uses neither width nor height.
        if (const HFrame abandon = FrGetChild(frame, kQuestLogAbandon); abandon && FrIsVisible(abandon)) {
            FrRectPlacement least{4, kButtonLeast, 0, 0, 0, 0, 0};
            FrRectPlace(abandon, kFrPlaceRight | kFrPlaceTop | kFrPlaceConsumeWidth, &r, &least);
            rowHeight = least.outHeight > 0 ? least.outHeight : 0;
        }
        if (const HFrame heading = FrGetChild(frame, kQuestLogDetailHeading)) {
            FrRectPlacement placed{};
            FrRectPlace(heading, kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeWidth, &r, &placed);
            // The row is as high as its taller part: a button of 24 beside a heading of 18 moves
            // the detail pane down by 24 plus the gap.
            rowHeight = placed.outHeight > rowHeight ? placed.outHeight : rowHeight;
        }
        // Placing the row's parts used up width, so the full-width rectangle is restored before
        // the row's height is taken off.
        r = row;
        lower(&r, rowHeight + kGapAfterRow);
        if (const HFrame detail = FrGetChild(frame, kQuestLogDetailView))
            FrRectPlace(detail, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, nullptr);
    }

private:
    HFrame ListView() const { return FrGetChild(frame, kQuestLogListView); }
    // Messages go to the view frame, not to the QuestListProc content inside it. The key pointer
    // is only lent for the length of the call.
    void SendList(uint32_t message, const QuestKey *key) {
        if (const HFrame view = ListView())
            FrSendMsg(view, message, reinterpret_cast<uintptr_t>(key), nullptr);
    }
    void AddToList(const QuestKey &key) { SendList(kQuestListMsgAdd, &key); }
    // Returns kQuestNoKey when the view is missing or leaves the key unwritten.
    QuestKey Selected() const {
        QuestKey key = kQuestNoKey;
        if (const HFrame view = ListView())
            FrSendMsg(view, kQuestListMsgSelected, 0, &key);
        return key;
    }
    // Shows the item in the detail pane, first selecting it in the list if select is set. Callers
    // reacting to the list itself pass false, as its selection has already changed. A quest no
    // longer held, or kQuestNoKey, empties the pane.
    void ShowItem(const QuestKey &key, bool select) {
        // The handle is copied because selecting can run other handlers; if this window is
        // destroyed meanwhile, the check below must not read a member of the dead object.
        const HFrame self = frame;
        if (select)
            SendList(kQuestListMsgSelect, &key);
        if (!FrIsValid(self))
            return;
        const HFrame detail = FrGetChild(frame, kQuestLogDetailView);
        if (!detail)
            return;
        QuestKey shown = kQuestNoKey;
        FrSendMsg(detail, kQuestDetailMsgKey, 0, &shown);
        // Content that already shows this key is kept rather than rebuilt, and the button is left
        // as it was.
        if (shown == key)
            return;
        if (key.kind == kQuestKeyQuest && Held(key.id))
            CtlViewCreateContent(detail, 0, QuestChallengeDetailProc, reinterpret_cast<uintptr_t>(&key));
        else if (key.kind == kQuestKeyMission)
            CtlViewCreateContent(detail, 0, QuestMissionDetailProc, reinterpret_cast<uintptr_t>(&key));
        else if (const HFrame old = CtlViewGetContent(detail))
            FrDestroy(old);
        UpdateAbandon();
    }
    // Applies a choice made in the list to the character client as well as to the detail pane.
    void Choose(const QuestKey &key) {
        ShowItem(key, false);
        if (key.kind == kQuestKeyMission) {
            ChCliQuestClearActive();
        } else if (key.kind == kQuestKeyQuest && Held(key.id)) {
            uint32_t active = 0;
            // Asking for the quest that is already active is skipped. Otherwise a selection made
            // in answer to UI_MSG_QUEST_ACTIVE_SET could send the same request again if the list
            // reports it as chosen.
            if (!ChCliQuestGetActive(&active, nullptr, nullptr) || active != key.id)
                ChCliQuestSetActive(key.id);
        }
    }
    // Must run after whatever changes the selection. The button is hidden for the mission item,
    // for no selection, for a quest not held and for one that can't be abandoned; it is visible
    // but disabled, with a tip giving the reason, when locked or when the instance type isn't 0.
    void UpdateAbandon() {
        const HFrame button = FrGetChild(frame, kQuestLogAbandon);
        if (!button)
            return;
        const QuestKey key = Selected();
        bool shown = false, enabled = false;
        uint32_t tip = 0;
        if (key.kind == kQuestKeyQuest && Held(key.id)) {
            ChCliQuestInfo info{};
            ChCliQuestGetInfo(key.id, &info);
            if (info.flags & kFlagNoAbandon) {
            } else if (info.flags & kFlagLocked) {
                shown = true;
                tip = kTextLocked;
            } else if (MsCliGetInstanceType() != 0) {
                shown = true;
                tip = kTextNotHere;
            } else {
                shown = enabled = true;
            }
        }
        FrShow(button, shown);
        FrEnable(button, enabled);
        if (tip) {
            const char16_t *text = TextEncodeId(tip);
            // The size is in bytes and includes the terminating zero: a text of 5 characters
            // passes 12.
            FrSetTip(button, 0, UiTipProcText, text, (StrLenW(text) + 1) * sizeof(char16_t));
            const FrPoint offset{0, 0};
            FrSetTipParams(button, kTipAnchor, kTipAlign, &offset);
        } else {
            FrClearTip(button);
        }
    }
    void AskAbandon() {
        const QuestKey key = Selected();
        // The instance type is read again here, because the button's state dates from the last
        // UpdateAbandon.
        if (key.kind != kQuestKeyQuest || MsCliGetInstanceType() != 0)
            return;
        // Only one question stands at a time; the old box goes first, as the new one uses the same
        // child id.
        if (const HFrame old = FrGetChild(frame, kQuestLogConfirm))
            FrDestroy(old);
        const HFrame box = FrCreate(frame, kConfirmStyle, kQuestLogConfirm, QuestAbandonDialogProc,
                                    reinterpret_cast<uintptr_t>(TextEncodeId(kTextConfirm)), nullptr);
        if (!box)
            return;
        FrPushProc(box, UiCtlDlgProc, 0);
        FrSendMsg(box, kBoxMsgFifthButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextYes)), nullptr);
        FrSendMsg(box, kBoxMsgSecondButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextNo)), nullptr);
        FrSendMsg(box, kConfirmMsgSetKey, reinterpret_cast<uintptr_t>(&key), nullptr);
    }
};

uintptr_t QuestAbandonDialogProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<CQuestAbandonDialog, QuestAbandonDialogProc>(msg, value, out);
}

}  // namespace quest_log

uintptr_t QuestLogProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<quest_log::CQuestLog, QuestLogProc>(msg, value, out);
}

// Writes one log line with the held quest ids and the active one, such as "Game: quest log 12 40
// active 40". It reads the client directly, so it doesn't need the window to be open.
void QuestCaptureNote() {
    std::string quests;
    uint32_t cursor = 0;
    for (uint32_t id = ChCliQuestEnum(&cursor); id != 0xFFFFFFFFu; id = ChCliQuestEnum(&cursor))
        quests += (quests.empty() ? "" : " ") + std::to_string(id);
    uint32_t active = 0;
    const bool has = ChCliQuestGetActive(&active, nullptr, nullptr) != 0;
    // The temporary string from std::to_string lives until the end of the full expression, so its
    // c_str() stays valid throughout the LogPrintf call.
    LogPrintf(1, "Game: quest log %s active %s", quests.empty() ? "none" : quests.c_str(),
              has ? std::to_string(active).c_str() : "none");
}
