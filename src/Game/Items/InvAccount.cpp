// The account storage window: the panes and the material page on tabbed
// pages, the storage gold and the buttons that move gold within the limits.
#include "Game/Items/InvAccountApi.h"

#include <algorithm>
#include <bit>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "App/UiMsgApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Items/InvAccountRulesApi.h"
#include "Game/Items/InvApi.h"
#include "Game/Items/InvInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace inv_account {
// The page control's message that adds a page and its tab.
enum PagesMsg : uint32_t { kMsgPageAdd = 70 };
}  // namespace inv_account
// The payload type lets UiArg hand the pages' OnMessage the argument of this message as a
// CtlPageAdd pointer.
VD_UI_PAYLOAD(inv_account::kMsgPageAdd, const CtlPageAdd *)

namespace inv_account {

constexpr uint32_t kFeaturePanes = 100;
// The first style is given when the page control is created; the own style is added later, when
// InvAccountPagesProc answers the base query.
constexpr uint32_t kPagesStyle = 0x22300, kPagesOwnStyle = 0x8000;
// Besides being passed on to the page control, this bit decides in AddPage whether the page gets a
// title text.
constexpr uint32_t kPageNoPanel = 0x1000;
constexpr uint32_t kTextPane = 18434;
constexpr uint32_t kMaterialBag = 5;
constexpr uint32_t kGoldStyle = 0x10300, kButtonStyle = 0x20300;
constexpr uint32_t kTextDeposit = 796, kTextWithdraw = 799;
constexpr uint32_t kTextDepositPrompt = 798, kTextDepositOk = 797;
constexpr uint32_t kTextWithdrawPrompt = 801, kTextWithdrawOk = 800;
constexpr uint32_t kDepositDialogStyle = 4096, kWithdrawDialogStyle = 8192;
constexpr uint32_t kMouseFlags = 8;
// The first value is a drag type to compare with, the second is the answer written through a
// drag's accept pointer. The tabs give the same answer for items.
constexpr uint32_t kDragCharacterGold = 3, kAcceptGold = 5;
constexpr float kGoldHeight = 24, kButtonMinWidth = 120;
// The tabs: the shared icon list of file 277149 (18 cells of 32 x 32 from
// 256 x 256), drawn on layer 5; a locked tab fades to half alpha.
constexpr uint32_t kTabIcons = 277149, kTabIconCells = 18;
constexpr FrCellSize kTabCell{32, 32}, kTabImage{256, 256};
constexpr uint32_t kTabLayer = 5;
constexpr FrSize kTabSize{43, 32};
constexpr uint32_t kHoverTimer = 0;
constexpr float kHoverSeconds = 0.5f, kFadeSeconds = 0.5f, kLockedAlpha = 0.5f;
constexpr uint32_t kMaterialCell = 17, kNoMaterialKind = 41;
constexpr uint32_t kSplitModifier = 0x4;
constexpr FrPoint kTipOffset{10, 5};

// Borrowed from the program and null until InvAccountSetServices runs, so every use tests the
// pointer and then the member it needs.
const InvAccountServices *g_services = nullptr;
// One list shared by all tabs. InvAccountTabProc creates and closes it; while it is null the tabs
// draw no picture.
HFrameImageList g_tabIcons = nullptr;

// The result is a count, so pane i is locked when i >= count: with a count of 2, panes 0 and 1 are
// open and pane 2 is locked. The window and its tabs both use this function, which keeps the
// locked pages and the faded pictures in step.
uint32_t UnlockedPanes(uint32_t extraPane) {
    return InvAccountUnlockedPanes(MsCliGetChapterMaskB(), AcctCliGetFeatureQuantity(int32_t(kFeaturePanes)), extraPane);
}
// Without a service the limit is 0, which disables the button, refuses dragged gold and makes Move
// return early.
uint32_t DepositLimit() {
    return g_services && g_services->depositLimit ? g_services->depositLimit() : 0;
}
uint32_t WithdrawLimit() {
    return g_services && g_services->withdrawLimit ? g_services->withdrawLimit() : 0;
}

// Asks the page control what a tab needs to know of its window.
uint32_t AskPages(HFrame tab, uint32_t code) {
    // The answer starts at 0 because a parent that does not know the code leaves it untouched.
    uint32_t answer = 0;
    FrNotifyParent(tab, code, 0, &answer);
    return answer;
}

// The window itself. It builds the page control, gold display and buttons once, then reacts to
// child notifications, gold messages and drags. Every move of gold, dropped or clicked, goes
// through a button or an amount dialog, so the limits are applied in one place.
class CInvAccount : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvAccount";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    InvAccountParam param{};

    void OnCreate(uintptr_t value) override {
        // The message carries the address of the creation value, and that value is itself the
        // address of the record, hence the two steps. The record is copied so that later methods
        // do not depend on the creator's memory.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *p = word ? reinterpret_cast<const InvAccountParam *>(*word) : nullptr;
        ASSERTMSG(p, "InvAccount: no creation record");
        if (p)
            param = *p;
    }

    void OnInitialize() {
        const uint32_t unlocked = UnlockedPanes(param.extraPane);
        const InvAccountPageCount count = InvAccountPagesFor(ItCliGetStorageBagCount());
        // A lone pane without the material page keeps its panel and gets a title; as soon as there
        // are several tabs the panels are dropped.
        const uint32_t pageStyle = param.materials || count.panes > 1 ? kPageNoPanel : 0;
        const uint32_t selected = PrefGetEnum(kInvAccountPrefPage);
        // The page control must exist before any AddPage call. It receives extraPane as its
        // creation value because its tabs ask for it while they are being made.
        const HFrame pages = FrCreate(frame, kPagesStyle, kInvAccountPagesChild, InvAccountPagesProc, param.extraPane,
                                      nullptr);
        // Holds the first page number after the last pane added, where the placeholders continue.
        // With three panes and two placeholders these get 3 and 4; if the third pane has no cells,
        // they get 2 and 3.
        uint32_t id = 0;
        for (uint32_t i = 0; i < count.panes; ++i) {
            if (!ItCliBagGetSlotCount(kInvAccountFirstBag + i))
                continue;  // a pane without cells gets no page
            // A kept page that is locked now is not opened.
            AddPage(pages, i, pageStyle, InvBagProc, kInvAccountFirstBag + i, i >= unlocked,
                    i == selected && i < unlocked);
            id = i + 1;
        }
        // Placeholders are locked, bound to no storage bag and not selected, even if the kept page
        // number matches one of them.
        for (uint32_t i = 0; i < count.placeholders; ++i, ++id)
            AddPage(pages, id, pageStyle, InvBagProc, 0, true, false);
        if (param.materials)
            AddPage(pages, kInvAccountMaterialPage, kPageNoPanel, InvElementBagProc, kMaterialBag, false,
                    selected == kInvAccountMaterialPage);
        // The gold display is optional. The panel procedure is pushed over it only once the frame
        // has been created.
        if (g_services && g_services->gold)
            if (const HFrame gold = FrCreate(frame, kGoldStyle, kInvAccountGold, g_services->gold, 0, nullptr))
                FrPushProc(gold, UiCtlPanelProc, 0);
        for (const auto &[child, text] : {std::pair{kInvAccountDeposit, kTextDeposit}, {kInvAccountWithdraw, kTextWithdraw}})
            if (const HFrame b = FrCreate(frame, kButtonStyle, child, UiCtlBtnProc,
                                          reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr))
                FrSetProcFlags(b, UiCtlBtnProc, 1, 0);
        FrSetMouseFlags(frame, kMouseFlags, 0);
        // Both gold amounts matter to the buttons, so a change of either one must reach OnMessage.
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_STORAGE);
        // Runs last because it looks the buttons up by child id, and the registered messages only
        // tell of later changes.
        EvaluateButtons();
    }

    // Adds one page and sets up its state. The lock and select messages name the page by id, so
    // they must follow the add.
    static void AddPage(HFrame pages, uint32_t id, uint32_t style, FrProc proc, uintptr_t value, bool locked,
                        bool select) {
        if (!pages)
            return;
        const CtlPageAdd add{0, style, int32_t(id), proc, value};
        const HFrame page = CtlPageAddPage(pages, &add);
        if (locked)
            FrSendMsg(pages, 71, id, nullptr);
        if (page && !(style & kPageNoPanel))
            FrSetNonclientText(page, TextEncodeId(kTextPane));
        if (select)
            FrSendMsg(pages, 77, id, nullptr);
    }

    // A button is enabled only when its source holds gold and its limit is above zero. For
    // example, 50 gold carried with a deposit limit of 0 leaves the deposit button disabled.
    void EvaluateButtons() {
        const uint32_t carried = ItCliGetGoldCharacter(), stored = ItCliGetGoldStorage();
        if (const HFrame b = FrGetChild(frame, kInvAccountDeposit))
            FrEnable(b, carried && DepositLimit() ? 1 : 0);
        if (const HFrame b = FrGetChild(frame, kInvAccountWithdraw))
            FrEnable(b, stored && WithdrawLimit() ? 1 : 0);
    }

    // A move of one gold goes at once; a larger one asks how much.
    void Move(bool deposit) {
        // The limit is read again at the press, since it may have changed after the buttons were
        // last evaluated.
        const uint32_t most = deposit ? DepositLimit() : WithdrawLimit();
        if (most == 0)
            return;  // the button was stale: nothing can move
        // The request takes the two new totals, not a difference, so both sides must change by the
        // same amount. With 7 carried and 10 stored, depositing one asks for 6 and 11.
        const uint32_t carried = ItCliGetGoldCharacter(), stored = ItCliGetGoldStorage();
        if (most == 1) {
            if (deposit)
                ItCliRequestGoldMove(carried - 1, stored + 1);
            else
                ItCliRequestGoldMove(carried + 1, stored - 1);
            return;
        }
        const uint32_t child = deposit ? kInvAccountDepositDialog : kInvAccountWithdrawDialog;
        // One dialog of each kind at a time: a second press while it is open does nothing, as does
        // a press without a split service.
        if (FrGetChild(frame, child) || !g_services || !g_services->goldSplit)
            return;
        // The dialog's creation value points to this local pair, so goldSplit must read the two
        // pointers, prompt first, while it is being created. The address is dead once Move
        // returns.
        struct Texts {
            const char16_t *prompt, *ok;
        } const texts{TextEncodeId(deposit ? kTextDepositPrompt : kTextWithdrawPrompt),
                      TextEncodeId(deposit ? kTextDepositOk : kTextWithdrawOk)};
        if (const HFrame dialog = FrCreate(frame, deposit ? kDepositDialogStyle : kWithdrawDialogStyle, child,
                                           g_services->goldSplit, reinterpret_cast<uintptr_t>(&texts), nullptr))
            FrPushProc(dialog, UiCtlDlgProc, 0);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // Read when the notification arrives, so a dialog that stayed open for a while still
        // computes its totals from the current gold.
        const uint32_t carried = ItCliGetGoldCharacter(), stored = ItCliGetGoldStorage();
        switch (n.childId) {
        case kInvAccountPagesChild:
            // The data is the page number. It is kept as a preference, which OnInitialize reads to
            // choose the page the next time the window is built.
            if (n.code == kCtlNotifyClicked)
                PrefSetEnum(kInvAccountPrefPage, uint32_t(n.data));
            break;
        case kInvAccountGold:
            // The storage gold dropped where it was taken acts as withdraw.
            if (n.code == kCtlNotifyClicked && n.data && reinterpret_cast<const FrDragMsg *>(n.data)->accept)
                if (const HFrame b = FrGetChild(frame, kInvAccountWithdraw))
                    CtlMsg70(b);
            break;
        case kInvAccountDeposit:
        case kInvAccountWithdraw:
            if (n.code == kCtlNotifyClicked)
                Move(n.childId == kInvAccountDeposit);
            break;
        case kInvAccountDepositDialog:
            if (n.code == kCtlNotifyClicked && n.data) {
                // The limit is applied again because it may have fallen while the dialog was open.
                // If 500 was entered and the limit is now 300, then 300 moves; if it is now 0, no
                // request is sent.
                const uint32_t amount = std::min(uint32_t(n.data), DepositLimit());
                if (amount)
                    ItCliRequestGoldMove(carried - amount, stored + amount);
            }
            break;
        case kInvAccountWithdrawDialog:
            if (n.code == kCtlNotifyClicked && n.data) {
                // The same second check as for deposits, here against the withdraw limit.
                const uint32_t amount = std::min(uint32_t(n.data), WithdrawLimit());
                if (amount)
                    ItCliRequestGoldMove(carried + amount, stored - amount);
            }
            break;
        default:
            break;
        }
    }

    void OnDragOver(const FrDragMsg &d) {
        // The accept field holds the address of a pointer-sized answer. It is left untouched when
        // nothing can be deposited, so this window does not accept the drag.
        if (d.accept && d.type == kDragCharacterGold && DepositLimit())
            *reinterpret_cast<uintptr_t *>(d.accept) = kAcceptGold;
    }
    void OnDrop(const FrDragMsg &d) {
        // A drop carries no amount here; it goes to the deposit button, so a disabled or limited
        // deposit is treated as it is for a click.
        if (d.type == kDragCharacterGold)
            if (const HFrame b = FrGetChild(frame, kInvAccountDeposit))
                CtlMsg70(b);
    }

    // Returns false even after updating the buttons, so the message is not claimed from other
    // handling.
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == UI_MSG_ITEM_GOLD_CHARACTER || msg->id == UI_MSG_ITEM_GOLD_STORAGE)
            EvaluateButtons();
        return false;
    }

    // From the top: the gold display, half a line, the two buttons one
    // under the other, a line, the pages; each centred across.
    struct Heights {
        float line, gold, deposit, withdraw, pages;
        FrSize button, pagesSize;
    };
    // Used by both OnMeasure and OnArranged, so the size asked for and the layout made from it
    // rest on the same numbers.
    Heights Measure(float width) const {
        Heights h{};
        h.line = FrGetFontHeight(frame);
        h.gold = kGoldHeight;
        FrSize s{};
        const FrSize available{width, 0};
        for (const uint32_t id : {uint32_t(kInvAccountDeposit), uint32_t(kInvAccountWithdraw)})
            if (const HFrame b = FrGetChild(frame, int32_t(id))) {
                FrMeasure(&s, b, &available);
                // Both buttons get the larger of the two sizes and at least the minimum width:
                // widths of 90 and 135 give 135 for both, 90 and 100 give 120.
                h.button.w = std::max({h.button.w, s.w, kButtonMinWidth});
                h.button.h = std::max(h.button.h, s.h);
            }
        if (const HFrame pages = FrGetChild(frame, kInvAccountPagesChild))
            FrMeasure(&h.pagesSize, pages, &available);
        return h;
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        const Heights h = Measure(m.width);
        // With a line of 16, buttons 24 high and pages 200 high, the height is 24 + 8 + 48 + 16 +
        // 200 = 296. The gold row is counted even if there is no gold display.
        if (m.desired)
            *m.desired = {std::max({h.pagesSize.w, h.button.w}),
                          h.gold + h.line / 2 + 2 * h.button.h + h.line + h.pagesSize.h};
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const Heights h = Measure(a.clientWidth);
        // Heights grow upward from the bottom edge, so the layout starts at the client height and
        // works down. In a client height of 296 with the sizes above, the gold lands at 272, the
        // buttons at 240 and 216, and the pages at 0.
        float top = a.clientHeight;
        // Lowers top even when the child does not exist, which keeps the rows below where Measure
        // counted them.
        const auto put = [&](uint32_t id, FrSize size) {
            const FrPoint at{(a.clientWidth - size.w) / 2, top - size.h};
            if (const HFrame c = FrGetChild(frame, int32_t(id)))
                FrSetRect(c, &at, &size);
            top -= size.h;
        };
        FrSize goldSize{};
        const FrSize available{a.clientWidth, h.gold};
        // Only the measured width is used; the row height is fixed.
        if (const HFrame gold = FrGetChild(frame, kInvAccountGold))
            FrMeasure(&goldSize, gold, &available);
        put(kInvAccountGold, {std::min(goldSize.w, a.clientWidth), h.gold});
        top -= h.line / 2;
        put(kInvAccountDeposit, h.button);
        put(kInvAccountWithdraw, h.button);
        top -= h.line;
        // The pages come last and take the space that is left. In a window that is too short they
        // shrink, down to 0 but not to a negative height.
        put(kInvAccountPagesChild, {std::min(h.pagesSize.w, a.clientWidth), std::max(0.0f, std::min(h.pagesSize.h, top))});
    }
};

// The page control: the product's tabbed pages with storage tabs.
class CInvAccountPages : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvAccountPages";
    static constexpr FrProc kBaseProc = UiCtlPageProc;

    uint32_t extraPane = 0;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // Any non-zero creation value becomes 1. This must be set before the first page is added,
        // because new tabs ask for it.
        extraPane = word && *word ? 1 : 0;
    }
    // Every tab the control makes becomes a storage tab over the
    // product's tab art.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id != kMsgPageAdd)
            return false;
        // The base control has to handle the message first, as it makes the tab that is looked up
        // next. Returning true afterwards keeps the same page from being added a second time.
        FrDefProc(msg, value, out);
        if (const CtlPageAdd *add = UiArg<kMsgPageAdd>(value))
            if (const HFrame tab = FrGetChild(frame, ~add->pageId))
                FrPushProc(tab, InvAccountTabProc, 0);
        return true;
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Ids of zero and above belong to the panes themselves; only the negative ids are tabs.
        if (int32_t(n.childId) >= 0)
            return;
        const uint32_t page = uint32_t(~int32_t(n.childId));
        switch (n.code) {
        case kInvAccountTabDrop:
            // The data points to an InvSlotPlace on the dropping tab's stack. It is passed on
            // within the same call and must not be kept by the pane.
            if (n.data)
                if (const HFrame pane = FrGetChild(frame, int32_t(page)))
                    FrSendMsg(pane, kInvBagMsgPut, n.data, nullptr);
            break;
        case kInvAccountTabPageId:
            if (n.out)
                *static_cast<uint32_t *>(n.out) = page;
            break;
        case kInvAccountTabExtraPane:
            if (n.out)
                *static_cast<uint32_t *>(n.out) = extraPane;
            break;
        default:
            break;
        }
    }
};

// One storage tab: its pane's picture and tip, drops and hovered drags.
class CInvAccountTab : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvAccountTab";
    static constexpr FrProc kBaseProc = UiCtlPageTabProc;

    // Filled once in OnCreate from the parent's answers; the picture, the tip and the fade all
    // follow from these values.
    uint32_t page = 0, unlocked = 0, extraPane = 0;
    InvAccountTab tab{};

    void OnCreate(uintptr_t) override {
        // The tab does not know its own number, so it asks the page control, which derives it from
        // the child id. This must come first, as the picture and tip depend on it.
        page = AskPages(frame, kInvAccountTabPageId);
        extraPane = AskPages(frame, kInvAccountTabExtraPane);
        unlocked = UnlockedPanes(extraPane);
        tab = InvAccountTabFor(page, unlocked, extraPane);
        FrSetTip(frame, 0, UiCtlTipProc, TextEncodeId(tab.tip), 0);
        FrSetTipParams(frame, 0, 0, &kTipOffset);
        FrSetMouseFlags(frame, kMouseFlags, 0);
        // The material page's number may lie beyond the unlocked panes although it is not a locked
        // pane, so its picture is exempt from the fade.
        if (page >= unlocked && tab.cell != kMaterialCell)
            FrFadeAlpha(frame, 0, 0.0f, kLockedAlpha, kFadeSeconds);
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!g_tabIcons || tab.cell >= kTabIconCells || !(p.layers & (1u << kTabLayer)))
            return;
        // The picture stays square and centred. On a tab of 43 by 32 the side is 32, so it spans
        // 5.5 to 37.5 across and the full height.
        const float side = std::min(p.width, p.height);
        const FrQuadRect rect{(p.width - side) / 2, (p.height - side) / 2, (p.width + side) / 2, (p.height + side) / 2};
        FrAddImgListImage(frame, &rect, g_tabIcons, tab.cell, kTabLayer, nullptr);
    }
    bool Accepts(const FrDragMsg &d) const {
        // A locked pane takes nothing, whatever its page holds.
        if (d.type != kInvDragItem || !FrIsEnabled(frame))
            return false;
        if (page != kInvAccountMaterialPage)
            return true;
        // The material page takes only items that have a material kind; the value compared with
        // here marks an item without one.
        return ItCliItemGetModifier592(inv_slot_drag::ItemOfDrag(d)) != kNoMaterialKind;
    }
    void OnDragOver(const FrDragMsg &d) {
        if (d.accept && Accepts(d))
            *reinterpret_cast<uintptr_t *>(d.accept) = kAcceptGold;
    }
    void OnDropTarget(uintptr_t entered) {
        // Resting a drag on the tab for half a second opens its page; leaving earlier cancels
        // that.
        if (entered)
            FrSetTimer(frame, kHoverTimer, kHoverSeconds);
        else
            FrKillTimer(frame, kHoverTimer);
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kHoverTimer) {
            // Stopped before acting, so one hover opens the page once.
            FrKillTimer(frame, kHoverTimer);
            CtlMsg70(frame);
        }
    }
    void OnDrop(const FrDragMsg &d) {
        // Stopped before the test, so that even a refused drop does not switch pages afterwards.
        FrKillTimer(frame, kHoverTimer);
        if (!Accepts(d))
            return;
        // The modifier is a single bit: modifiers of 5 contain it and give split 1, modifiers of 3
        // do not and give 0.
        const InvSlotPlace place{inv_slot_drag::ItemOfDrag(d), (d.modifiers & kSplitModifier) ? 1u : 0u};
        // For a split the page is brought up before the item is handed on, so the pane is already
        // showing when it receives the request.
        if (place.split)
            CtlMsg70(frame);
        FrNotifyParent(frame, kInvAccountTabDrop, reinterpret_cast<uintptr_t>(&place), nullptr);
    }
};

}  // namespace inv_account

void InvAccountSetServices(const InvAccountServices *services) {
    // Only the pointer is kept, so the structure must outlive every use by the window. Null
    // switches off gold display, limits and dialogs together.
    inv_account::g_services = services;
}

uintptr_t InvAccountProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_account::CInvAccount, InvAccountProc>(msg, value, out);
}

uintptr_t InvAccountPagesProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The pages take the height of the shown pane.
    if (msg->id == kFrMsgQueryBase)
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value); q && q->style)
            *q->style |= inv_account::kPagesOwnStyle;
    return UiCtlNamedProc<inv_account::CInvAccountPages, InvAccountPagesProc>(msg, value, out);
}

uintptr_t InvAccountTabProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace inv_account;
    // The first tab made anywhere loads the shared icon list, the last
    // one gone closes it.
    if (msg->id == kFrMsgClassInit && !g_tabIcons)
        g_tabIcons = FrImgListCreateGrid(ImgFormat(2), 7, 18, &kTabCell, &kTabImage, FileIdName(kTabIcons).name,
                                         kTabIconCells);
    else if (msg->id == kFrMsgClassShutdown)
        HandleCloseClear(&g_tabIcons);
    // The dispatch runs before the size is written; the other way round, the base procedure's
    // measurement would replace the fixed tab size.
    const uintptr_t r = UiCtlNamedProc<CInvAccountTab, InvAccountTabProc>(msg, value, out);
    // A picture tab is as large as its picture, whatever the text button
    // beneath it measured.
    if (msg->id == kFrMsgMeasure)
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = kTabSize;
    return r;
}
