// Character select: the account's characters in a fixed number of slots,
// in the player's sort order, with the selected one's details, Play,
// Create, Delete, Rename, Edit Account and Logout. The characters' models
// go to the pre-game scene and the selector strip, which keep them; every
// request to the account server goes through the network client and comes
// back as a posted notification.
#include <algorithm>
#include <cstring>

#include "Engine/Frame/FrNames.h"
#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiChModelApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlColumn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/UiChSelectInt.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiPregameApi.h"

namespace ui_chselect {

// ---------------------------------------------------------------------------
// The account
// ---------------------------------------------------------------------------
constexpr UiChAccount kProgramAccount = {
    GcCharacterGet,       GcCharacterGetByName,   GcCharacterDelete,         GcCharacterPlay,
    GcCharacterRename,    GcCharacterRenamePaid,  GcGetCounter,              GcIncCounter,
    GcAccountListGetCount, GcGetAccountType,      GcGetLoginRegion,          GcGetAccountContentBits,
    GcGetAccountContentBitsAlt, GcCharSlotsRequest, GcCancel,                MsCliGetChapterMask,
    MsCliGetChapterMaskD,
};
// Account reads and requests made by the screen go through this table, so pointing it at another
// table redirects them together. UiChAccountGet hands the same table to code outside the
// namespace.
const UiChAccount *g_account = &kProgramAccount;

// The selector strip's proc (tests put a recording one in its place).
FrProc g_selectorProc = UiSelectorStripProc;

// ---------------------------------------------------------------------------
// The screen's children and texts
// ---------------------------------------------------------------------------
enum : uint32_t {
    // These numbers serve three ends at once: the id given to FrCreate, the key for Child, and the
    // childId that OnNotifyChild switches on. A changed value has to stay unique among the
    // screen's children.
    kTitle = 0,
    kAcctRestrict = 1,
    kCharRestrict = 2,
    kLogout = 6,
    kPlay = 7,
    kPlayNoChar = 8,
    kPurchase = 9,
    kCreate = 10,
    kCreateNoChar = 11,
    kDelete = 12,
    kEditAcct = 13,
    kInfo = 14,
    kDeleteDlg = 15,
    kRename = 16,
    kStatusOverride = 17,
    kPaidRenameDlg = 19,
    kRenameDlg = 20,
    kSelector = 21,
    kSlotCount = 22,
    kSort = 23,
    kDeleteWait = 24,
    kPlayWait = 25,
    kResultDlg = 26,
};
// One row per plain button; OnInitialize creates the buttons from these rows in order.
struct ButtonRow {
    uint32_t id;
    const char16_t *name;
    uint32_t style, text;
};
// Play and Create exist twice with the same text, 451 and 447 respectively. UpdateButtons shows
// one of each pair, depending on whether a character is selected, so a click on either twin must
// lead to the same action.
constexpr ButtonRow kButtons[] = {
    {kLogout, u"Logout", 0x222000, 450},         {kPlay, u"Play", 0x620000, 451},
    {kPlayNoChar, u"PlayNoChar", 0x220000, 451}, {kCreate, u"CharCreate", 0x220000, 447},
    {kCreateNoChar, u"CharCreateNoChar", 0x620000, 447}, {kDelete, u"CharDelete", 0x220002, 448},
    {kEditAcct, u"EditAcct", 0x220000, 449},     {kRename, u"CharRename", 0x220002, 87533},
};
// The text is what the list shows, the value is what StartPlay sends on as the status.
struct OverrideItem {
    uint32_t text, value;
};
// The rows are not in value order: the second row carries 3 and the last one 0. A row index must
// therefore not be used as the status.
constexpr OverrideItem kOverrideItems[] = {{0x11923, 1}, {0x11920, 3}, {0x11921, 2}, {0x11922, 0}};
constexpr uint32_t kOverrideMax = 3;

constexpr uint32_t kTextTitle = 452, kTextSlotCount = 41843;
constexpr uint32_t kTitleStyle = 0x24000, kSlotCountStyle = 0x4000, kSlotCountFont = 8, kSortStyle = 0x300;
constexpr uint32_t kDialogStyle = 48;
constexpr uint32_t kHintLook = 2;
constexpr uint32_t kClickSound = 175328, kPurchaseLink = 48;
constexpr uint32_t kInfoBackdrop = 296984, kInfoBackdropLayer = 6;  // not the caret layer, hidden while unfocused
constexpr float kInfoBackdropExtra = 36.0f, kFade = 0.25f;
constexpr uint32_t kStatusRename = 107;
// The requests the wait dialogs cancel.
constexpr uint32_t kCancelDelete = 12, kCancelPlay = 17;
// The restriction texts.
constexpr uint32_t kTextRestrictCampaign = 459, kTextRestrictNone = 85984, kTextRestrictOther = 1260;
// Professions below this number are looked up; from here up the restriction check is skipped.
constexpr uint32_t kNoProfession = 11;

// The account restriction's text.
uint32_t AccountRestrictionText() {
    // The tests run in order of precedence. The account type wins over both counts, count 68 wins
    // over count 70, and 123 is the text when none of them applies.
    const UiChAccount &a = *g_account;
    const uint32_t type = a.accountType();
    if (type == 10 || type == 12)
        return 59770;
    if (a.listCount(68))
        return 82857;
    if (a.listCount(70))
        return 91381;
    return 123;
}

// The comparison is limited to kGcNameChars because a record's name can fill its array without a
// terminator, which is also why UiChRecordName adds one.
bool SameName(const char16_t *a, const char16_t *b) {
    return StrCompareW(a, b, kGcNameChars) == 0;
}

// The panel backdrop under the info panel, extended below it.
uintptr_t InfoBackdropProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Drawing happens only in the pass that includes layer bit 0. The message goes on to FrDefProc
    // in every case, so this proc adds to the panel without replacing anything it does.
    if (msg->id == kFrMsgDraw) {
        const FrDrawParams *d = UiArg<kFrMsgDraw>(value);
        if (d && (d->layers & 1)) {
            // The negative second coordinate is what extends the backdrop: the quad starts 36
            // units below the panel's own lower edge and still ends at its top.
            const FrQuadRect q{0.0f, -kInfoBackdropExtra, d->width, d->height};
            const FrTexSize size{128, 128};
            const FrPixelPos from{0, 0};
            FrAddTexture(msg->frame, &q, FileIdName(kInfoBackdrop).name, &size, &from, &size, 7, 0,
                         kInfoBackdropLayer, nullptr);
        }
    }
    return FrDefProc(msg, value, out);
}

// ---------------------------------------------------------------------------
// The sort control: the order list and its label.
// ---------------------------------------------------------------------------
class SortControl : public CUiColumnCtl {
public:
    static constexpr const char *kProcName = "UiChSortProc";

    // The list is child 0 and the label child 1. Layout and OnNotifyChild find them by these ids.
    void OnInitialize() {
        const HFrame list = FrCreate(frame, 0x300, 0, UiCtlDropListProc, 0, nullptr);
        // Each row's value equals its position, 0 to 2, and that number is what the screen stores
        // as the sort preference and hands to Rebuild.
        constexpr uint32_t kItems[] = {33901, 33903, 34767};
        for (uint32_t i = 0; i < 3; ++i)
            CtlDropListAddItem(list, TextEncodeId(kItems[i]), i);
        // A stored preference beyond the last row is brought back to it, so 7 selects row 2.
        CtlMsg81Set(list, std::min<uint32_t>(PrefGetValue(kPrefValueCharSortOrder), 2));
        const HFrame label = FrCreate(frame, 0x8300, 1, CtlTextProc, 0, nullptr);
        FrSetFont(label, 8);
        CtlTextSetText(label, TextEncodeId(36213));
    }
    // The list's control notifications are passed up under this control's own id, which is how the
    // screen receives them as kSort. Codes below kFrNotifyFirstControl stop here.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == 0 && n.code >= kFrNotifyFirstControl)
            FrNotifyParent(frame, n.code, n.data, n.out);
    }

private:
    // The label left and the list beside it, half a line apart.
    void Layout(float width, float height, FrSize *desired) override {
        // The same sequence serves measuring and placing. With desired set the label takes other
        // placement flags and the column's size is returned; the label must come first because the
        // inset and the list follow from where it ends.
        UiColumn c(width, height, desired != nullptr);
        c.Place(FrGetChild(frame, 1), desired ? 0x94 : 0x86);
        c.Inset(kFrPlaceLeft, FrGetFontHeight(frame) / 2.0f);
        c.Place(FrGetChild(frame, 0), 0x94);
        if (desired)
            *desired = c.Size();
    }
};

// ---------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------
class CharSelect : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiCharSelect";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize();
    void OnNotifyChild(FrNotifyRecord &n) override;
    void OnPosted(const FrPostedMsg &p) override;
    // The selector strip is shown and hidden along with the screen by an explicit call. It may not
    // exist yet, hence the check.
    void OnShowChanged(uintptr_t shown) override {
        if (const HFrame s = Child(kSelector))
            FrShow(s, shown ? 1 : 0);
    }
    // The band is drawn only in its own layer, 64 units below the top: in a screen 768 high it
    // sits at 704.
    void OnDraw(const FrDrawParams &d) override {
        if (d.layers & (1u << kUiArtBandLayer))
            UiArtDrawBandAt(frame, d.width, d.height - 64.0f, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out);
    int32_t SelectedSlot() const { return selectedSlot; }
    void UpdateButtons();

private:
    // Returns null when the child has not been created. Several children come and go, so callers
    // test the result.
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    // Does nothing when the child is absent, so callers can use it to free an id before creating
    // that child again.
    void DestroyChild(uint32_t id) {
        if (const HFrame c = Child(id))
            FrDestroy(c);
    }
    // True while the screen's object is still this one (a parent may
    // destroy the screen while it hears a notification).
    bool Alive(HFrame self) const { return FrIsValid(self) && !FrIsDestroying(self); }

    void CreateHeader();
    void Rebuild(uint32_t order);
    void BuildList(CArray<CharListEntry> *list, const char16_t *deleted);
    void Sort(CArray<CharListEntry> *list, uint32_t order);
    void Populate(const CArray<CharListEntry> &list);
    void AppendEmpty();
    void Select(const char16_t *name, bool notify);
    void ShowInfo(const char16_t *name);
    void HideInfo();
    void CheckRestriction();
    void Play();
    void StartPlay();
    void CreatePressed();
    void OpenDialog(uint32_t id, FrProc proc);
    void Delete(const char16_t *name);
    void OnDeleted(const char16_t *name);
    void OnNameChanged(const UiChRenamePair &pair);
    void Refresh();
    void UpdateSlotText();
    void UpdateRenameButton();
    int32_t AskSelector() const;

    // Characters listed for the account, without empty slots and without one that is just being
    // deleted. BuildList sets it.
    uint32_t count = 0;
    uint32_t flags = 0;  // bit 0 the account owns no campaign; bit 1 the selected one's campaign is missing
    uint32_t purchaseFlags = 0;
    bool purchaseMade = false;
    // An empty string means that nothing is selected. The other methods test the first character
    // instead of keeping a separate flag.
    char16_t selected[64] = {};
    // The last known slot. CreatePressed falls back on it when the strip names none, and the
    // pre-game reads it through kUiChSelectMsgSlot.
    int32_t selectedSlot = 0;
    // Two basic slots plus the extra ones the account owns.
    uint32_t slotCount = 2;
    // Kept so that a rebuild after a creation or deletion uses the order the player is looking at.
    uint32_t sortOrder = 0;
    bool renameHidden = false;  // no paid rename left: the button stays at alpha 0
};

// The order matters: flag bit 0 is settled before CreateHeader, which chooses by it, and the
// buttons, strip and slot text exist before Rebuild, which fills and updates them.
void CharSelect::OnInitialize() {
    const UiChAccount &a = *g_account;
    FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
    if (!a.chapterMask() && !a.chapterMaskD())
        flags |= 1;
    CreateHeader();
    for (const ButtonRow &b : kButtons) {
        const HFrame button = FrCreate(frame, b.style, b.id, UiCtlBtnProc, 0, b.name);
        CtlBtnSetText(button, TextEncodeId(b.text));
    }
    const HFrame status = FrCreate(frame, 0, kStatusOverride, UiCtlDropListProc, 0, u"StatusOverride");
    for (const OverrideItem &item : kOverrideItems)
        CtlDropListAddItem(status, TextEncodeId(item.text), item.value);
    CtlMsg81Set(status, 0);
    const HFrame selector = FrCreate(frame, 0, kSelector, g_selectorProc, 0, u"Selector");
    FrSetOrder(selector, -1);
    const HFrame sort = FrCreate(frame, kSortStyle, kSort, UiCtlInstance<SortControl>::Proc, 0, u"Sort");
    FrSetOrder(sort, 2);
    const HFrame slots = FrCreate(frame, kSlotCountStyle, kSlotCount, CtlTextProc, 0, u"SlotCount");
    FrSetFont(slots, kSlotCountFont);
    UpdateRenameButton();

    // Slot information is requested only for regions 0 to 3. The answer arrives as
    // kGcNotifyCharSlots, and the purchase panel is created then, not here.
    const int32_t region = a.loginRegion();
    if (region >= 0 && region <= 3)
        a.slotsRequest();

    selected[0] = 0;
    // Fills the strip and sets count, which the test for an empty account below depends on.
    Rebuild(PrefGetValue(kPrefValueCharSortOrder));
    FrFadeAlpha(frame, 4, 0.0f, 1.0f, kFade);
    // An account with campaign content but no characters goes straight to creation. Without
    // content it stays here, where the header shows the restriction.
    if (count == 0 && !(flags & 1))
        CreatePressed();
    // The parent may have replaced this screen while it handled the creation request, and then
    // nothing more may be done with the frame.
    if (!FrIsValid(frame))
        return;
    FrSetForm(frame, u"UiCharSelect");
    FrRegisterMsg(frame, UI_MSG_CHAPTERS_CHANGED);
    FrRegisterMsg(frame, kFrMsgPosted);
}

// "Title" when the account owns campaign content, else the account
// restriction's text (flag bit 0).
void CharSelect::CreateHeader() {
    // Exactly one of the two header children is made. Refresh destroys both ids before calling
    // this again, since bit 0 may have changed in between.
    if (!(flags & 1)) {
        const HFrame title = FrCreate(frame, kTitleStyle, kTitle, UiCtlTitleProc, 0, u"Title");
        CtlTextSetText(title, TextEncodeId(kTextTitle));
        return;
    }
    const HFrame text = FrCreate(frame, 0, kAcctRestrict, CtlTextMlProc, 0, u"TxtAcctRestrict");
    FrPushProc(text, UiCtlHintProc, kHintLook);
    FrSetOrder(text, 3);
    CtlTextMlSetText(text, TextEncodeId(AccountRestrictionText()));
}

void CharSelect::BuildList(CArray<CharListEntry> *list, const char16_t *deleted) {
    const UiChAccount &a = *g_account;
    if (deleted) {
        CharListEntry e{};
        e.slot = -1;
        StrCopyW(e.record.name, deleted, kGcNameChars);
        ArrayPush(list, e);
    }
    CharListEntry e{};
    // The account's characters are read by index until the call reports no more. Records with a
    // nonzero status or no content are left out and not counted.
    for (uint32_t i = 0; a.character(i, &e.record); ++i) {
        if (e.record.status != 0 || UiChEntryEmpty(e))
            continue;
        // The entry is reused from pass to pass. A slot of -1 marks it as unplaced, which
        // UiChSlotOrderApply looks for when it hands out free positions.
        e.slot = -1;
        ArrayPush(list, e);
    }
    count = list->count - (deleted ? 1 : 0);
    slotCount = a.listCount(kUiChCountExtraSlots) + 2;
    UpdateSlotText();
    // Name order is the base for all three orders: byte k of the stored slot order belongs to the
    // k-th character by name. The sort must come before the padding so that the empty entries stay
    // behind the characters.
    UiChSortByName(list->data, list->count);
    CharListEntry empty{};
    empty.slot = -1;
    while (list->count < slotCount + (deleted ? 1 : 0))
        ArrayPush(list, empty);
}

// Expects the list as BuildList leaves it. Name order therefore needs no work, and any value that
// is neither names nor kind is treated as the player's own slot order.
void CharSelect::Sort(CArray<CharListEntry> *list, uint32_t order) {
    if (order == kUiChSortNames)
        return;
    if (order == kUiChSortKind) {
        UiChSortByKind(list->data, list->count);
        return;
    }
    uint8_t stored[kUiChSlotOrderBytes + 2];
    const uint32_t length = UiChSlotOrderLoad(stored);
    // The preference is rewritten only when Apply met a byte it could not use. This has to happen
    // before the sort by slot, because the bytes are written in name order.
    if (UiChSlotOrderApply(list->data, list->count, stored, length))
        UiChSlotOrderStore(list->data, list->count);
    UiChSortBySlot(list->data, list->count);
}

// Empties the parent's scene and the strip, fills both again in the same order, and then restores
// a selection. Each notification can end with the screen destroyed, so the frame is kept in a
// local and tested before any member is touched again.
void CharSelect::Rebuild(uint32_t order) {
    const HFrame self = frame;
    sortOrder = order;
    CArray<CharListEntry> list{8};
    BuildList(&list, nullptr);
    Sort(&list, order);
    FrNotifyParent(frame, kUiPregameSelectEmpty, 0, nullptr);
    if (!Alive(self))
        return;
    if (const HFrame s = Child(kSelector))
        FrSendMsg(s, kUiSelectorMsgClear, 0, nullptr);
    Populate(list);
    if (!Alive(self))
        return;
    if (selected[0]) {
        // Select copies its argument into selected, so the name is copied out first; otherwise
        // source and target would be the same buffer.
        char16_t name[64];
        StrCopyW(name, selected, 64);
        Select(name, true);
    } else {
        // A null name asks the account for its current character. It becomes the selection if it
        // has a name and its status is 0; otherwise the screen starts with nothing selected.
        GcCharacterEntry current{};
        g_account->characterByName(nullptr, &current);
        if (current.name[0] && current.status == 0) {
            char16_t name[kGcNameChars + 1];
            UiChRecordName(current, name);
            Select(name, true);
        } else {
            Select(nullptr, true);
        }
    }
    if (!Alive(self))
        return;
    // The strip may have placed the selection elsewhere than before, so it is asked once it is
    // filled. An answer of -1 is kept as slot 0.
    const int32_t slot = AskSelector();
    selectedSlot = slot < 0 ? 0 : slot;
}

// Gives -1 when there is no strip, or when the strip leaves the answer untouched.
int32_t CharSelect::AskSelector() const {
    int32_t slot = -1;
    if (const HFrame s = Child(kSelector))
        FrSendMsg(s, kUiSelectorMsgSelected, 0, &slot);
    return slot;
}

// Hands each entry first to the parent's scene and then to the strip, empty ones included, so that
// the positions on both sides stay the same.
void CharSelect::Populate(const CArray<CharListEntry> &list) {
    const HFrame self = frame;
    for (uint32_t i = 0; i < list.count && Alive(self); ++i) {
        const CharListEntry &e = list.data[i];
        if (UiChEntryEmpty(e)) {
            AppendEmpty();
            continue;
        }
        UiChSummary summary{};
        uint32_t error = 0;
        // The recorded size is capped at the array, since a larger number would make the decoder
        // read past it.
        const uint32_t size = std::min<uint32_t>(e.record.appearanceSize, sizeof e.record.appearance);
        // A character whose summary cannot be decoded is still added, with parsed set to 0, so it
        // keeps its place and remains selectable.
        const uint32_t parsed = UiChSummaryDecode(&summary, size, e.record.appearance, &error) && !error ? 1 : 0;
        UiChModel *model = UiChModelCreate();
        // This reference belongs to the loop pass. It keeps the model alive through both calls and
        // is given up at the end, also when the screen has gone in the meantime.
        UiChModelAddRef(model);
        UiPregameCharAdd add{};
        memcpy(add.name, e.record.name, sizeof add.name);
        add.parsed = parsed;
        add.summary = &summary;
        add.model = model;
        FrNotifyParent(frame, kUiPregameSelectAdd, reinterpret_cast<uintptr_t>(&add), nullptr);
        // The parent may have destroyed the screen during the notification; the strip is then left
        // alone, but the release below still runs.
        if (Alive(self))
            if (const HFrame s = Child(kSelector)) {
                const UiSelectorSlot slot{e.record.name,
                                          std::min<uint32_t>(e.record.appearanceSize, sizeof e.record.appearance),
                                          e.record.appearance, model};
                FrSendMsg(s, kUiSelectorMsgAppend, UiWord<kUiSelectorMsgAppend>(&slot), nullptr);
            }
        UiChModelRelease(model);
    }
}

// For the parent a value of 0 means an empty slot, while the strip gets a zeroed slot record.
void CharSelect::AppendEmpty() {
    FrNotifyParent(frame, kUiPregameSelectAdd, 0, nullptr);
    if (const HFrame s = Child(kSelector)) {
        const UiSelectorSlot empty{};
        FrSendMsg(s, kUiSelectorMsgAppend, UiWord<kUiSelectorMsgAppend>(&empty), nullptr);
    }
}

// The one place where the selection changes along with everything that shows it: the info panel,
// the buttons, the parent and the strip. With notify false the parent is left out, which is meant
// for selections it asked for itself.
void CharSelect::Select(const char16_t *name, bool notify) {
    const HFrame self = frame;
    StrCopyW(selected, name ? name : u"", 64);
    if (selected[0]) {
        ShowInfo(selected);
    } else {
        HideInfo();
        // Without a character there is no missing campaign to report. With one, ShowInfo settles
        // this bit through CheckRestriction.
        flags &= ~2u;
    }
    UpdateButtons();
    if (notify) {
        FrNotifyParent(frame, kUiPregameSelectShow, reinterpret_cast<uintptr_t>(selected[0] ? selected : nullptr),
                       nullptr);
        if (!Alive(self))
            return;
    }
    if (const HFrame s = Child(kSelector))
        FrSendMsg(s, kUiSelectorMsgSelect, UiWord<kUiSelectorMsgSelect>(selected[0] ? selected : nullptr), nullptr);
}

// The first call creates the panel and passes the name as its creation value; later calls send it
// as a message. The restriction check comes last because it puts its questions to the panel.
void CharSelect::ShowInfo(const char16_t *name) {
    HFrame info = Child(kInfo);
    if (!info) {
        info = FrCreate(frame, 0, kInfo, UiChInfoProc, reinterpret_cast<uintptr_t>(name), u"Info");
        FrSetOrder(info, 1);
        // The form is applied again after children are added late, here as well as for the
        // restriction line, the new header and the purchase panel.
        FrSetForm(frame, u"UiCharSelect");
        FrPushProc(info, InfoBackdropProc, 0);
        FrFadeAlpha(info, 4, 0.0f, 1.0f, kFade);
    } else {
        FrSendMsg(info, kUiChInfoShow, UiWord<kUiChInfoShow>(name), nullptr);
        FrFadeAlpha(info, 0, 0.0f, 1.0f, kFade);
    }
    CheckRestriction();
}

// Both children are only faded out. They still exist afterwards, so ShowInfo and CheckRestriction
// find them and fade them in again instead of creating new ones.
void CharSelect::HideInfo() {
    if (const HFrame info = Child(kInfo))
        FrFadeAlpha(info, 0, 1.0f, 0.0f, kFade);
    if (const HFrame text = Child(kCharRestrict))
        FrFadeAlpha(text, 0, 1.0f, 0.0f, kFade);
}

// Decides whether the shown character's campaign is missing from the account, records that in flag
// bit 1 and shows or hides the text for it. The character's data comes from the info panel, which
// must already show that character.
void CharSelect::CheckRestriction() {
    const UiChAccount &a = *g_account;
    const HFrame info = Child(kInfo);
    ASSERTMSG(info, "UiCharSelect: no info panel");
    if (!info)
        return;
    // The answer starts at 0, so a question the panel does not answer counts as no.
    const auto ask = [info](uint32_t id) {
        uint32_t answer = 0;
        FrSendMsg(info, id, 0, &answer);
        return answer;
    };
    const uint32_t hasSummary = ask(kUiChInfoHasSummary), kind = ask(kUiChInfoKind);
    const uint32_t campaign = ask(kUiChInfoCampaign), primary = ask(kUiChInfoPrimary);
    const char16_t *text = nullptr;
    // A profession the constant tables lack (the server's word decodes as
    // 0..15) restricts nothing, as the info panel reads it as none.
    if (hasSummary && primary < kNoProfession) {
        // A nonzero kind tests the chapter of the primary profession against chapterMaskD; kind 0
        // tests the character's campaign against chapterMask. With campaign 3 and a mask of 6, bit
        // 3 (value 8) is not set, so the character is restricted and the text names chapter 3.
        const uint32_t tested = kind ? ConstProfessionGetChapter(primary) : campaign;
        const uint32_t mask = kind ? a.chapterMaskD() : a.chapterMask();
        // The range test has to come first, as shifting a 32-bit value by 32 or more is undefined.
        if (tested >= 32 || !(mask & (1u << tested))) {
            if (tested >= 1 && tested <= 5)
                text = TextEncodeIdParams(kTextRestrictCampaign, {{10, TextEncodeId(ConstChapterGetNameId(tested))}});
            else if (tested == 0)
                text = TextEncodeId(kTextRestrictNone);
            else
                text = TextEncodeId(kTextRestrictOther);
        }
    }
    if (text)
        flags |= 2;
    else
        flags &= ~2u;
    // With no campaign on the account the header already shows the account's restriction, so no
    // line is added for the character.
    if (flags & 1)
        return;
    HFrame line = Child(kCharRestrict);
    if (text) {
        if (!line) {
            line = FrCreate(frame, 0, kCharRestrict, CtlTextMlProc, 0, u"TxtCharRestrict");
            FrPushProc(line, UiCtlHintProc, kHintLook);
            FrSetOrder(line, 1);
            FrSetForm(frame, u"UiCharSelect");
        }
        CtlTextMlSetText(line, text);
        FrFadeAlpha(line, 4, 0.0f, 1.0f, kFade);
    } else if (line) {
        FrFadeAlpha(line, 0, 1.0f, 0.0f, kFade);
    }
}

// The single set of rules for what can be pressed. It has to run after each change of the
// selection, the count, the slots or the frame's enabled state.
void CharSelect::UpdateButtons() {
    const bool e = FrIsEnabled(frame), r = flags & 1, s = selected[0] != 0;
    // With showKnown false only the enabled state is set and the visibility stays as it was.
    const auto set = [this](uint32_t id, bool on, bool shown, bool showKnown) {
        if (const HFrame c = Child(id)) {
            if (showKnown)
                FrShow(c, shown ? 1 : 0);
            FrEnable(c, on ? 1 : 0);
        }
    };
    // With 2 slots, 2 characters and one of them selected, count < slotCount fails: Play is
    // enabled and Create is visible but disabled.
    const bool create = e && !r && count < slotCount, play = e && !r && s;
    set(kPlay, play, s, true);
    set(kCreate, create, s, true);
    set(kPlayNoChar, play, !s, true);
    set(kCreateNoChar, create, !s, true);
    set(kDelete, e && count > 0 && s, false, false);
    set(kRename, e && count > 0 && s, false, false);
    set(kEditAcct, e, false, false);
    set(kLogout, e, false, false);
    set(kStatusOverride, play, false, false);
}

void CharSelect::UpdateSlotText() {
    if (const HFrame t = Child(kSlotCount))
        CtlTextSetText(t, TextEncodeIdParams(kTextSlotCount, {{1, slotCount}, {2, count}}));
}

// With no paid rename left the button is disabled and invisible; the
// button rules may enable it again, but it stays invisible.
void CharSelect::UpdateRenameButton() {
    const HFrame b = Child(kRename);
    if (!b)
        return;
    renameHidden = UiChPaidRenamesLeft() == 0;
    FrSetAlpha(b, renameHidden ? 0.0f : 1.0f);
    FrEnable(b, renameHidden ? 0 : 1);
}

// Asks the strip which slot is meant and uses the remembered one if it has no answer.
void CharSelect::CreatePressed() {
    const int32_t slot = AskSelector();
    const uint32_t at = slot < 0 ? uint32_t(selectedSlot) : uint32_t(slot);
    const HFrame self = frame;
    FrNotifyParent(frame, kUiPregameSelectCreate, at, nullptr);
    // Clearing the name keeps the old selection from coming back: the rebuild after a creation
    // then takes the account's current character.
    if (Alive(self))
        selected[0] = 0;
}

// Refuses a second dialog with the same id, and any dialog without a selected character to act on.
void CharSelect::OpenDialog(uint32_t id, FrProc proc) {
    if (Child(id) || !selected[0])
        return;
    // The dialog receives the address of this local pointer, so it has to read the name while it
    // is being created. The address is no longer valid once this method returns.
    const char16_t *name = selected;
    const HFrame dlg = FrCreate(frame, kDialogStyle, id, proc, reinterpret_cast<uintptr_t>(&name), nullptr);
    if (dlg)
        FrPushProc(dlg, UiCtlDlgProc, 0);
}

// Checks the character's record before anything is sent. The value 107 calls for a new name first,
// any other nonzero value is shown as an error, and 0 lets play go on.
void CharSelect::Play() {
    const UiChAccount &a = *g_account;
    ASSERTMSG(selected[0], "UiCharSelect: Play without a selection");
    if (!selected[0])
        return;
    GcCharacterEntry record{};
    a.characterByName(selected, &record);
    if (record.value == kStatusRename) {
        OpenDialog(kRenameDlg, UiChRenameProc);
        return;
    }
    if (record.value != 0) {
        DestroyChild(kResultDlg);
        UiErrorDlgShowCode(frame, kResultDlg, record.value);
        return;
    }
    // If the selected character is already the account's current one, no request is needed and
    // play starts at once.
    GcCharacterEntry current{};
    a.characterByName(nullptr, &current);
    if (current.name[0] && SameName(current.name, selected)) {
        StartPlay();
        return;
    }
    // The screen is locked and the wait dialog put up before the request is sent. The answer to
    // kGcNotifyCharacterPlay undoes both and calls StartPlay on success.
    FrEnable(frame, 0);
    FrCreate(frame, 0, kPlayWait, DlgNetCancelProc, 0, nullptr);
    const uint32_t chatOff[2] = {0, 0};
    FrPostUi<UI_MSG_CHAT_LOG_STATE>(chatOff);
    a.play(selected);
}

// Gathers what the parent needs to enter the game. It runs either directly from Play or after the
// server's consent, and looks the record up again by the selected name.
void CharSelect::StartPlay() {
    GcCharacterEntry record{};
    g_account->characterByName(selected, &record);
    UiPlayCharacter p{};
    memcpy(p.key, record.key, sizeof p.key);
    memcpy(p.name, record.name, sizeof p.name);
    // The length is capped at the target's size and is also the number of bytes copied, so the two
    // agree.
    p.summaryLength = std::min<uint32_t>(record.appearanceSize, sizeof p.summary);
    memcpy(p.summary, record.appearance, p.summaryLength);
    if (const HFrame status = Child(kStatusOverride)) {
        // The chosen row is turned into its item's value, since the two differ, and the value is
        // capped at 3. Without the list the status stays 0.
        const uint32_t value = CtlDropListGetItemValue(status, CtlMsg76Get(status));
        p.status = std::min(value, kOverrideMax);
    }
    FrNotifyParent(frame, kUiPregameSelectPlay, reinterpret_cast<uintptr_t>(&p), nullptr);
}

// Called with the name the delete dialog confirmed. The wait dialog is created while that dialog
// is still reporting, so its later destruction finds kDeleteWait and leaves the screen disabled.
void CharSelect::Delete(const char16_t *name) {
    if (!name || !name[0])
        return;
    FrEnable(frame, 0);
    FrCreate(frame, 0, kDeleteWait, DlgNetCancelProc, 0, nullptr);
    g_account->remove(name);
}

// Runs after the server confirmed the deletion. The parent and the strip drop the character first,
// then the stored slot order is rewritten without it, and finally the list is rebuilt.
void CharSelect::OnDeleted(const char16_t *name) {
    const HFrame self = frame;
    char16_t gone[kGcNameChars + 1] = {};
    StrCopyW(gone, name, kGcNameChars + 1);
    FrNotifyParent(frame, kUiPregameSelectRemove, reinterpret_cast<uintptr_t>(gone), nullptr);
    if (!Alive(self))
        return;
    if (const HFrame s = Child(kSelector))
        FrSendMsg(s, kUiSelectorMsgEmpty, UiWord<kUiSelectorMsgEmpty>(gone), nullptr);
    if (!Alive(self))
        return;
    selected[0] = 0;
    UpdateButtons();
    HideInfo();

    // The survivors keep their slots: the stored order is read with the
    // deleted character in its place, which is then taken out.
    CArray<CharListEntry> scratch{8};
    // BuildList overwrites count, so the number from before the deletion is kept and lowered by
    // one further down.
    const uint32_t before = count;
    BuildList(&scratch, gone);
    uint8_t stored[kUiChSlotOrderBytes + 2];
    const uint32_t length = UiChSlotOrderLoad(stored);
    UiChSlotOrderApply(scratch.data, scratch.count, stored, length);
    for (uint32_t i = 0; i < scratch.count; ++i) {
        if (SameName(scratch.data[i].record.name, gone)) {
            ArrayMoveElements(&scratch, i, i + 1, scratch.count - i - 1);
            ArrayTruncate(&scratch, scratch.count - 1);
            break;
        }
    }
    UiChSlotOrderStore(scratch.data, scratch.count);

    count = before ? before - 1 : 0;
    // When the last character is gone the parent is asked to open creation at slot 0. If the
    // screen survives that, the rebuild below still runs and shows only empty slots.
    if (count == 0) {
        Select(nullptr, false);
        FrNotifyParent(frame, kUiPregameSelectCreate, 0, nullptr);
        if (!Alive(self))
            return;
    }
    Rebuild(sortOrder);
}

// Used by both rename dialogs. The new name replaces the selection, and the parent and the strip
// are told to rename their entry in place; the list itself is not rebuilt.
void CharSelect::OnNameChanged(const UiChRenamePair &pair) {
    const HFrame self = frame;
    char16_t name[kGcNameChars + 1] = {};
    StrCopyW(name, pair.newName, kGcNameChars + 1);
    HideInfo();
    ShowInfo(name);
    StrCopyW(selected, name, 64);
    UiPregameRename r{};
    memcpy(r.oldName, pair.oldName, sizeof r.oldName);
    memcpy(r.newName, pair.newName, sizeof r.newName);
    FrNotifyParent(frame, kUiPregameSelectRename, reinterpret_cast<uintptr_t>(&r), nullptr);
    if (!Alive(self))
        return;
    if (const HFrame s = Child(kSelector))
        FrSendMsg(s, kUiSelectorMsgRename, UiWord<kUiSelectorMsgRename>(&pair), nullptr);
}

// Brings the header, the slots and the buttons up to date after the account's content changed,
// without touching the characters already listed. Bit 0 is taken here from content word 0.
void CharSelect::Refresh() {
    const UiChAccount &a = *g_account;
    flags = (flags & ~1u) | (a.content(0) == 0 ? 1u : 0u);
    DestroyChild(kTitle);
    DestroyChild(kAcctRestrict);
    CreateHeader();
    FrSetForm(frame, u"UiCharSelect");
    const uint32_t slots = a.listCount(kUiChCountExtraSlots) + 2;
    const HFrame self = frame;
    // Slots are only added. Going from 2 slots to 3 extra ones gives 5, so three empty slots are
    // appended; a smaller number removes nothing.
    for (; slotCount < slots && Alive(self); ++slotCount)
        AppendEmpty();
    if (!Alive(self))
        return;
    UpdateRenameButton();
    UpdateSlotText();
    UpdateButtons();
}

// The hub for the children's notifications. A branch that calls Select checks afterwards that the
// screen still exists before it touches a member.
void CharSelect::OnNotifyChild(FrNotifyRecord &n) {
    if (n.code == kCtlNotifyClicked && n.childId != kTitle)
        UiPlaySound(FileIdName(kClickSound).name, 0);
    const bool clicked = n.code == kCtlNotifyClicked;
    switch (n.childId) {
    case kAcctRestrict:
        // Notification 11 from the restriction text leads to the same logout as the button.
        if (n.code == 11)
            FrNotifyParent(frame, kUiPregameSelectLogout, 0, nullptr);
        break;
    case kLogout:
        if (clicked)
            FrNotifyParent(frame, kUiPregameSelectLogout, 0, nullptr);
        break;
    case kPlay:
    case kPlayNoChar:
        if (clicked)
            Play();
        break;
    case kPurchase:
        if (clicked)
            UiOpenUrlById(kPurchaseLink);
        break;
    case kCreate:
    case kCreateNoChar:
        if (clicked)
            CreatePressed();
        break;
    case kDelete:
        if (clicked)
            OpenDialog(kDeleteDlg, UiChDeleteProc);
        break;
    case kEditAcct:
        if (clicked)
            FrNotifyParent(frame, kUiPregameSelectEditAccount, 0, nullptr);
        break;
    case kRename:
        if (clicked)
            OpenDialog(kPaidRenameDlg, UiChPaidRenameProc);
        break;
    case kDeleteDlg:
    case kPaidRenameDlg:
    case kRenameDlg:
        // The dialog's own creation and destruction lock and unlock the screen, which makes it
        // modal for all three ids.
        if (n.code == kFrNotifyCreated) {
            FrEnable(frame, 0);
        } else if (n.code == kFrNotifyDestroyed) {
            // A confirmed delete goes on waiting for the server.
            if (!Child(kDeleteWait) && !Child(kPlayWait))
                FrEnable(frame, 1);
        } else if (clicked && n.data) {
            // The payload's type depends on the dialog: the delete dialog sends a name, the two
            // rename dialogs send a pair of old and new names.
            if (n.childId == kDeleteDlg)
                Delete(reinterpret_cast<const char16_t *>(n.data));
            else
                OnNameChanged(*reinterpret_cast<const UiChRenamePair *>(n.data));
        }
        break;
    case kSelector:
        if (n.code == kUiSelectorChosen && n.data) {
            // The choice is copied because Select sends messages back to the strip, which owns the
            // data behind the notification.
            const UiSelectorChoice pick = *reinterpret_cast<const UiSelectorChoice *>(n.data);
            const HFrame self = frame;
            Select(pick.name, true);
            if (!Alive(self))
                return;
            selectedSlot = int32_t(pick.slot);
            // A repeated choice acts like the matching button: Play for a character, creation for
            // an empty slot.
            if (pick.repeat) {
                if (pick.name && pick.name[0])
                    Play();
                else
                    CreatePressed();
            }
        }
        break;
    case kSort:
        if (clicked) {
            // The order is limited to the three known ones before it is stored, so the preference
            // and the list agree.
            const uint32_t order = std::min<uint32_t>(uint32_t(n.data), 2);
            PrefSetValue(kPrefValueCharSortOrder, order);
            Rebuild(order);
        }
        break;
    case kDeleteWait:
        // This only asks for the request to be cancelled. The screen is unlocked and the wait
        // dialog removed when the answer is posted.
        if (n.code == kCtlNotifyChecked)
            g_account->cancel(kCancelDelete);
        break;
    case kPlayWait:
        if (n.code == kCtlNotifyChecked)
            g_account->cancel(kCancelPlay);
        break;
    default:
        break;
    }
}

// Handles the answers from the server. Records are checked for size and copied into locals before
// use, since the posted buffer has no type or alignment to rely on.
void CharSelect::OnPosted(const FrPostedMsg &p) {
    switch (p.code) {
    case kGcNotifyContent:
    case 20:
        Refresh();
        break;
    case kGcNotifyCharacterDelete: {
        GcCharacterNameRecord r{};
        if (!p.data || p.size < sizeof r)
            break;
        memcpy(&r, p.data, sizeof r);
        DestroyChild(kDeleteWait);
        // Enabling the frame enables the buttons too, so the rules are applied right after it.
        FrEnable(frame, 1);
        UpdateButtons();
        // Result 0 removes the character from the screen, result 1 ends the wait without a
        // message, and any other opens the error dialog.
        if (r.result == 0) {
            OnDeleted(r.name);
        } else if (r.result != 1) {
            UiResultRecord result{};
            result.result = r.result;
            DestroyChild(kResultDlg);
            UiErrorDlgCreate(frame, kResultDlg, kGcNotifyCharacterDelete, &result);
        }
        break;
    }
    case kGcNotifyCharacterPlay: {
        GcCharacterPlayRecord r{};
        // Only the result is required. A shorter record leaves the remaining fields, such as the
        // address, at zero.
        if (!p.data || p.size < sizeof r.result)
            break;
        memcpy(&r, p.data, std::min<uint32_t>(p.size, sizeof r));
        DestroyChild(kPlayWait);
        FrEnable(frame, 1);
        UpdateButtons();
        if (r.result == 0) {
            // The selection can have been cleared while the answer was on its way, and then there
            // is no character to start with.
            if (selected[0])
                StartPlay();
        } else if (r.result != 1) {
            UiResultRecord result{};
            result.result = r.result;
            result.serverAddress = r.address;
            DestroyChild(kResultDlg);
            UiErrorDlgCreate(frame, kResultDlg, kGcNotifyCharacterPlay, &result);
        }
        break;
    }
    case kGcNotifyCharacterCreate:
        Rebuild(sortOrder);
        break;
    case kGcNotifyCharSlots: {
        uint32_t words[2] = {};
        if (!p.data || p.size < sizeof words)
            break;
        memcpy(words, p.data, sizeof words);
        purchaseFlags = words[1];
        HFrame panel = Child(kPurchase);
        // The panel is created by the first answer; later ones only send it the new flags.
        if (!panel) {
            panel = FrCreate(frame, 0, kPurchase, UiChPurchaseProc, 0, u"Purchase");
            purchaseMade = true;
        }
        FrSendMsg(panel, kUiChPurchaseFlags, UiWord<kUiChPurchaseFlags>(purchaseFlags), nullptr);
        FrSetForm(frame, u"UiCharSelect");
        break;
    }
    default:
        break;
    }
}

// Messages the parent sends to the screen. Both selecting messages pass notify as false, so the
// parent is not told about its own choice.
bool CharSelect::OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kUiChSelectMsgSlot:
        if (out)
            *static_cast<int32_t *>(out) = selectedSlot;
        return true;
    case kUiChSelectMsgPlay: {
        const HFrame self = frame;
        Select(UiArg<kUiChSelectMsgPlay>(value), false);
        if (Alive(self))
            Play();
        return true;
    }
    case kUiChSelectMsgSelect:
        Select(UiArg<kUiChSelectMsgSelect>(value), false);
        return true;
    case UI_MSG_CHAPTERS_CHANGED:
        Refresh();
        // The result is false although the message was acted on, the same as for messages this
        // method does not know.
        return false;
    default:
        return false;
    }
}

uintptr_t CharSelectProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The frame and id are saved before the call because handling the message may destroy the
    // screen. The object is looked up again afterwards for the same reason, and a null result
    // skips the extra work.
    const HFrame f = msg->frame;
    const uint32_t id = msg->id;
    uintptr_t answer = UiCtlInstance<CharSelect>::Proc(msg, value, out);
    // The selected slot is the answer itself for the pre-game.
    if (id == kUiChSelectMsgSlot)
        if (CharSelect *self = CtlInstanceOf<CharSelect>(f))
            answer = uintptr_t(intptr_t(self->SelectedSlot()));
    // Enabling the screen enables every button; the rules then decide.
    if (id == kFrMsgEnableChanged && FrIsValid(f))
        if (CharSelect *self = CtlInstanceOf<CharSelect>(f))
            self->UpdateButtons();
    return answer;
}

}  // namespace ui_chselect

// ---------------------------------------------------------------------------
// The account, the list's orders and the stored slot order
// ---------------------------------------------------------------------------
const UiChAccount &UiChAccountGet() {
    return *ui_chselect::g_account;
}

uint32_t UiChPaidRenamesLeft() {
    const UiChAccount &a = UiChAccountGet();
    // Both numbers are unsigned, so the comparison guards the subtraction: 3 bought and 1 used
    // leaves 2, while 1 bought and 2 used gives 0 instead of a huge number.
    const uint32_t bought = a.listCount(kUiChCountPaidRenames), used = a.paidRenamesUsed();
    return bought > used ? bought - used : 0;
}

void UiChRecordName(const GcCharacterEntry &record, char16_t out[kGcNameChars + 1]) {
    // The record's name is a fixed-size array that may be completely full. The extra element in
    // out guarantees a terminator.
    memcpy(out, record.name, sizeof record.name);
    out[kGcNameChars] = 0;
}

void UiChSortByName(CharListEntry *entries, uint32_t count) {
    std::stable_sort(entries, entries + count, [](const CharListEntry &a, const CharListEntry &b) {
        return StrCompareW(a.record.name, b.record.name, kGcNameChars) < 0;
    });
}

// Characters come before empty entries, decodable ones before those that are not, kind 1 before
// kind 0, and names settle the rest.
void UiChSortByKind(CharListEntry *entries, uint32_t count) {
    // The summary is decoded once per entry and kept beside it, so that the comparisons need not
    // decode it each time.
    struct Keyed {
        CharListEntry entry;
        bool empty, bad;
        uint32_t kind;
    };
    CArray<Keyed> keyed{count ? count : 1};
    for (uint32_t i = 0; i < count; ++i) {
        Keyed k{entries[i], UiChEntryEmpty(entries[i]), false, 0};
        if (!k.empty) {
            UiChSummary s{};
            uint32_t error = 0;
            const uint32_t size = std::min<uint32_t>(k.entry.record.appearanceSize, sizeof k.entry.record.appearance);
            k.bad = !UiChSummaryDecode(&s, size, k.entry.record.appearance, &error) || error;
            k.kind = s.kindFlag ? 1 : 0;
        }
        ArrayPush(&keyed, k);
    }
    std::stable_sort(keyed.data, keyed.data + keyed.count, [](const Keyed &a, const Keyed &b) {
        if (a.empty != b.empty)
            return b.empty;
        // Two empty entries must compare as equal in both directions, or the sort would lack the
        // consistent ordering it requires.
        if (a.empty)
            return false;
        if (a.bad != b.bad)
            return b.bad;
        if (a.kind != b.kind)
            return a.kind > b.kind;
        return StrCompareW(a.entry.record.name, b.entry.record.name, kGcNameChars) < 0;
    });
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = keyed.data[i].entry;
}

// Meant for a list that went through UiChSlotOrderApply, where each entry has a position of its
// own.
void UiChSortBySlot(CharListEntry *entries, uint32_t count) {
    std::stable_sort(entries, entries + count,
                     [](const CharListEntry &a, const CharListEntry &b) { return a.slot < b.slot; });
}

// Gives each entry a slot. Entry k takes stored byte k minus one, and entries without a usable
// byte get the smallest free position. The list must be in name order with its slots at -1.
// Returns 1 if a byte was out of range or repeated.
uint32_t UiChSlotOrderApply(CharListEntry *entries, uint32_t count, const uint8_t *stored, uint32_t length) {
    CArray<uint8_t> taken{count ? count : 1};
    ArraySetCount(&taken, count, 1);
    uint32_t invalid = 0;
    for (uint32_t k = 0; k < length && k < count; ++k) {
        // For 4 entries and the bytes 3 1 3, the first two get slots 2 and 0. The third byte names
        // slot 2 again, so it is invalid; the third entry then gets slot 1, the fourth slot 3, and
        // the result is 1.
        const int32_t position = int32_t(int8_t(stored[k])) - 1;
        if (position >= 0 && uint32_t(position) < count && !taken.data[position]) {
            entries[k].slot = position;
            taken.data[position] = 1;
        } else {
            invalid = 1;
        }
    }
    uint32_t next = 0;
    // The search for a free position can go on from where it stopped, because everything below
    // next is already taken.
    for (uint32_t i = 0; i < count; ++i) {
        if (entries[i].slot >= 0)
            continue;
        while (next < count && taken.data[next])
            ++next;
        entries[i].slot = int32_t(next);
        if (next < count)
            taken.data[next] = 1;
    }
    return invalid;
}

// Writes one byte per character, its slot plus one, in the order of the list. Adding one avoids
// the zero byte that would end the stored string. Empty entries are skipped, so the list must
// still be in name order for the bytes to match on reading.
uint32_t UiChSlotOrderEncode(const CharListEntry *entries, uint32_t count, uint8_t *out, uint32_t capacity) {
    uint32_t written = 0;
    for (uint32_t i = 0; i < count && written < capacity; ++i) {
        if (UiChEntryEmpty(entries[i]))
            continue;
        // A byte is read back signed: a position it cannot hold is not kept,
        // and the character takes the smallest free slot when read.
        const int32_t byte = entries[i].slot + 1;
        // Writing stops here instead of skipping the character, since a missing byte would shift
        // the later ones onto the wrong names. Slots 0 to 126 can be kept, as bytes 1 to 127.
        if (byte < 1 || byte > 0x7F)
            break;
        out[written++] = uint8_t(byte);
    }
    return written;
}

// Unpacks the preference string, two bytes to a character with the low byte first: 0x0103 gives 3
// and then 1. A zero byte ends the order, and a missing string gives length 0.
uint32_t UiChSlotOrderLoad(uint8_t out[kUiChSlotOrderBytes + 2]) {
    const char16_t *text = PrefGetString(kPrefStringSlotOrder);
    uint32_t length = 0;
    for (uint32_t unit = 0; text && text[unit] && length < kUiChSlotOrderBytes; ++unit) {
        const uint8_t low = uint8_t(text[unit] & 0xFF), high = uint8_t(text[unit] >> 8);
        if (!low)
            break;
        out[length++] = low;
        // An odd number of bytes leaves the last high byte at zero, which is the normal end of the
        // data.
        if (!high || length >= kUiChSlotOrderBytes)
            break;
        out[length++] = high;
    }
    // The length is at most kUiChSlotOrderBytes, and the two spare bytes of the buffer leave room
    // for this terminator.
    out[length] = 0;
    return length;
}

// Call this while the entries are still in name order; after a sort by slot the bytes would belong
// to the wrong characters.
void UiChSlotOrderStore(const CharListEntry *entries, uint32_t count) {
    // The preference keeps 255 wide characters: 510 bytes and the terminator.
    uint8_t bytes[kUiChSlotOrderBytes + 2] = {};
    const uint32_t length = UiChSlotOrderEncode(entries, count, bytes, kUiChSlotOrderBytes);
    UiChSlotOrderStoreBytes(bytes, length);
}

void UiChSlotOrderStoreBytes(const uint8_t *source, uint32_t length) {
    uint8_t bytes[kUiChSlotOrderBytes + 2] = {};
    // Copying stops at the first zero byte, because UiChSlotOrderLoad would stop there as well.
    for (uint32_t i = 0; i < length && i < kUiChSlotOrderBytes && source[i]; ++i)
        bytes[i] = source[i];
    char16_t text[kUiChSlotOrderBytes / 2 + 1] = {};
    // Packs the bytes in pairs, the reverse of the loading: 3 1 2 becomes 0x0103 and 0x0002. The
    // last element of text is not written here and stays zero as the terminator.
    for (uint32_t unit = 0; unit < kUiChSlotOrderBytes / 2; ++unit)
        text[unit] = char16_t(bytes[2 * unit] | (bytes[2 * unit + 1] << 8));
    PrefSetString(kPrefStringSlotOrder, text);
}

uintptr_t UiChSelectFrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The frame tree (the road's captures and input) names the frame.
    static const bool named = (FrNameProc(UiChSelectFrameProc, ui_chselect::CharSelect::kProcName), true);
    (void)named;
    return ui_chselect::CharSelectProc(msg, value, out);
}

#if VD_TEST_BUILD
// Passing null puts the program's own table back.
void UiChSetAccountForTest(const UiChAccount *account) {
    ui_chselect::g_account = account ? account : &ui_chselect::kProgramAccount;
}
// The proc is read when a screen is created, so this affects only screens opened afterwards. Null
// restores the normal strip.
void UiChSelectSetSelectorProcForTest(FrProc proc) {
    ui_chselect::g_selectorProc = proc ? proc : UiSelectorStripProc;
}
#endif
