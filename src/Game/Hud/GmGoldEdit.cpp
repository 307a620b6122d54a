// The gold edit: an amount as a gold field and a platinum field, each with
// its coin and a spin control, within a range the creator sets or the
// money keeps (the deposit limit, the withdraw limit or the carried gold).
// The rules live in GmGoldRules.cpp; this is the frame around them.
#include <iterator>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Hud/GmGoldApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace gm_gold_edit {

// Wraps the gold edit's rules in a frame: two digit fields, two spin controls and two coin
// pictures around one range record. Typed text and spin steps arrive as child notifications and go
// to the rules, which change the record and answer through a sink that rewrites a field or tells
// the parent. Control messages from the creator change the same record without telling the parent.
// Under a follow style the money messages recompute the maximum from the item client. The children
// must exist before the first refresh, because the sink finds the fields by child id.
constexpr uint32_t kCoinFile = 122674;
// A 64 x 32 image cut into 32 x 32 cells gives two coins side by side, cell 0 platinum and cell 1
// gold.
constexpr FrCellSize kCoinCell{32, 32}, kCoinImage{64, 32};
constexpr uint32_t kCoinFormat = 17, kCoinTextureOp = 7, kCoinCells = 2;
constexpr uint32_t kCellPlatinum = 0, kCellGold = 1;
constexpr uint32_t kFollowDeposit = 0x1000, kFollowWithdraw = 0x2000, kFollowCarried = 0x4000;
constexpr uint32_t kFollowStorage = kFollowDeposit | kFollowWithdraw;
constexpr uint32_t kFollowAny = kFollowStorage | kFollowCarried;
constexpr uint32_t kIconMouse = 16;
constexpr uint32_t kTipGold = 765, kTipPlat = 766;
// Indexed by field number, which is also the edit's child id. Four gold characters allow an entry
// such as 1500, which the rules carry over into the platinum part.
constexpr uint32_t kFieldChars[2] = {4, 5};  // gold, platinum
constexpr uint32_t kTextChars = 12;
// Indexed by child id minus kChildSpinGold, so the two spin ids must stay adjacent and in this
// order.
constexpr int32_t kStep[2] = {1, 1000};  // SpinGold, SpinPlat
constexpr uint32_t kEditChanged = 6;

// The first two ids must equal kGmGoldFieldGold and kGmGoldFieldPlat: Write uses a field number as
// a child id, and OnNotifyChild passes a child id on as a field number.
enum : uint32_t {
    kChildEditGold = 0,
    kChildEditPlat = 1,
    kChildIconGold = 2,
    kChildIconPlat = 3,
    kChildSpinGold = 4,
    kChildSpinPlat = 5,
};

// The form for a 1024 x 768 screen: the platinum part left of the gold.
constexpr FrFormControlDef kForm[] = {
    {kChildEditPlat, 0, 0, 52, 24, 2 | 8, 0, 0},   {kChildSpinPlat, 52, 0, 16, 24, 2 | 8, 0, 0},
    {kChildIconPlat, 68, 0, 24, 24, 2 | 8, 0, 0},  {kChildEditGold, 96, 0, 44, 24, 2 | 8, 0, 0},
    {kChildSpinGold, 140, 0, 16, 24, 2 | 8, 0, 0}, {kChildIconGold, 156, 0, 24, 24, 2 | 8, 0, 0},
};

// Owns the range record and translates between frame messages and the rules. It keeps no other
// state; which money it follows is read from the style bits whenever it is needed.
class CGmGoldEdit : public CCtl {
public:
    static constexpr const char *kProcName = "GmGoldEdit";
    // The controls' default: the focus by mouse and Tab, tips on its coins.
    static constexpr FrProc kBaseProc = CtlDefProc;
    // Starts with maximum 0, so without a follow style the edit refuses every amount but 0 until
    // the creator sends kGmGoldEditSetMax.
    GmGoldEditRange range;

    static void Notify(void *context, uint32_t code, uint32_t data) {
        FrNotifyParent(static_cast<CGmGoldEdit *>(context)->frame, code, data, nullptr);
    }
    // The sink's write: prints the number into the field's edit. Nothing is set when the child is
    // missing or the print reports 0.
    static void Write(void *context, uint32_t field, uint32_t number) {
        const HFrame edit = FrGetChild(static_cast<CGmGoldEdit *>(context)->frame, int32_t(field));
        char16_t text[kTextChars];
        // The size passed is the field's characters plus the terminator, 5 for gold and 6 for
        // platinum, so the text never exceeds what the field accepts.
        const uint32_t written = StrPrintfW(text, kFieldChars[field] + 1, u"%u", number);
        ASSERTMSG(written, "GmGoldEdit: a part that does not fit its field");
        if (edit && written)
            CtlEditSetText(edit, text);
    }
    // Built anew for each call. The context is this object, which Notify and Write cast back, so
    // the sink must not outlive it.
    GmGoldEditSink Sink() { return GmGoldEditSink{Notify, Write, this}; }

    // Registers or unregisters the money messages. Without a follow style it does nothing, so
    // kGmGoldEditListen has no effect on an edit whose range the creator sets.
    void Listen(uint32_t on) {
        if (!FrTestStyle(frame, kFollowAny))
            return;
        for (uint32_t id : {uint32_t(UI_MSG_ITEM_GOLD_CHARACTER), uint32_t(UI_MSG_ITEM_GOLD_STORAGE)}) {
            // The storage matters to the deposit and withdraw limits alone; an edit that follows
            // the carried gold skips its message.
            if (id == UI_MSG_ITEM_GOLD_STORAGE && !FrTestStyle(frame, kFollowStorage))
                continue;
            if (on)
                FrRegisterMsg(frame, id);
            else
                FrUnregisterMsg(frame, id);
        }
    }

    // Picks the maximum by style and hands it to the rules. Deposit comes before withdraw and
    // withdraw before carried if several bits are set; with none of them the present maximum is
    // passed on as it is.
    void GmGoldEditUpdateMax() {
        uint32_t max = range.max;
        if (FrTestStyle(frame, kFollowDeposit))
            max = GmGoldDepositLimit();
        else if (FrTestStyle(frame, kFollowWithdraw))
            max = GmGoldWithdrawLimit();
        else if (FrTestStyle(frame, kFollowCarried))
            max = ItCliGetGoldCharacter();
        ::GmGoldEditUpdateMax(range, max, Sink());
    }

    void OnInitialize() { GmGoldEditCreate(); }

    void GmGoldEditCreate() {
        for (uint32_t field : {kChildEditGold, kChildEditPlat}) {
            const HFrame edit = FrCreate(frame, kCtlEditDigits | kCtlStyleFocusable, field, UiCtlEditProc, 0,
                                         field == kChildEditGold ? u"EditGold" : u"EditPlat");
            CtlMsg74Set(edit, kFieldChars[field]);
        }
        // The spin controls hold no amount. Their range is the single step 0 to 1 and their
        // position is not read; OnNotifyChild acts on their step notifications and takes the size
        // of the step from kStep.
        for (uint32_t spin : {kChildSpinGold, kChildSpinPlat}) {
            const HFrame spinner = FrCreate(frame, kCtlScrollArrowsOnly, spin, UiCtlScrollProc, 0,
                                            spin == kChildSpinGold ? u"SpinGold" : u"SpinPlat");
            const CtlScrollRange oneStep{0, 1};
            FrSendMsg(spinner, 79, reinterpret_cast<uintptr_t>(&oneStep), nullptr);
        }
        const HFrameImageList coins = FrImgListCreateGrid(kCoinFormat, kCoinTextureOp, 0, &kCoinCell, &kCoinImage,
                                                          FileIdName(kCoinFile).name, kCoinCells);
        for (uint32_t icon : {kChildIconGold, kChildIconPlat}) {
            const HFrame frameIcon = FrCreate(frame, 0, icon, CtlImageListProc, 0,
                                              icon == kChildIconGold ? u"IconGold" : u"IconPlat");
            if (!frameIcon)
                continue;
            // Without the image list the icon frames still exist and still get their tips.
            if (coins)
                CtlImageListSetImage(frameIcon, coins, int32_t(icon == kChildIconGold ? kCellGold : kCellPlatinum));
            FrSetMouseFlags(frameIcon, kIconMouse, 0);
            // Which coin is which: the tip names it.
            const char16_t *tip = TextEncodeId(icon == kChildIconGold ? kTipGold : kTipPlat);
            // The length is in bytes and includes the terminator.
            FrSetTip(frameIcon, 0, UiTipProcText, tip, (StrLenW(tip) + 1) * sizeof(char16_t));
        }
        // Gives up the handle held here, after both icons have been given the list.
        if (coins)
            HandleClose(HandleOf(coins));
        // The width is the right edge of the last control in kForm, the gold icon at 156 + 24 =
        // 180.
        const FrSizeInt design{180, 24};
        // The built-in table is used when no form of this name can be set.
        if (!FrSetForm(frame, u"GmGoldEdit"))
            FrFormDefine(frame, u"GmGoldEdit", &design, uint32_t(std::size(kForm)), kForm);
        if (FrTestStyle(frame, kFollowAny)) {
            // Listening starts before the maximum is first read, so a later change of the money
            // finds the edit registered.
            Listen(1);
            GmGoldEditUpdateMax();
        }
        // The rewrite is forced because the shown numbers start at 0: an amount of 0 would count
        // as unchanged and leave both fields blank.
        GmGoldEditRefresh(range, 1, Sink());
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.childId == kChildEditGold || n.childId == kChildEditPlat) {
            if (n.code == kEditChanged) {
                char16_t text[kTextChars] = {};
                CtlEditGetText(n.sender, text, kTextChars);
                GmGoldEditOnEdit(range, n.childId, text, Sink());
            } else if (n.code == kCtlEditNotifyEnter || n.code == kCtlEditNotifyEscape) {
                // Enter and Escape do the same: the focus goes and the value stays, since each
                // edit was already taken or refused when it was typed.
                FrSetFocus(0);
            }
        } else if (n.childId == kChildSpinGold || n.childId == kChildSpinPlat) {
            const int32_t step = kStep[n.childId - kChildSpinGold];
            // Forward lowers the amount and back raises it, hence the swapped signs.
            if (n.code == kCtlScrollStepForward)
                GmGoldEditStep(range, -step, Sink());
            else if (n.code == kCtlScrollStepBack)
                GmGoldEditStep(range, step, Sink());
        }
    }

    // Disabled while a field has the focus: the focus goes.
    void OnEnableChanged(uintptr_t enabled) {
        const HFrame focus = FrGetFocus();
        // A focus held by some other frame is left alone.
        if (!enabled && focus &&
            (focus == FrGetChild(frame, kChildEditGold) || focus == FrGetChild(frame, kChildEditPlat)))
            FrSetFocus(0);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmGoldEditListen:
            Listen(uint32_t(value));
            return true;
        case kGmGoldEditGetValue:
        case kGmGoldEditGetMax:
            // A null out pointer is accepted and gets no answer.
            if (auto *answer = static_cast<uint32_t *>(out))
                *answer = msg->id == kGmGoldEditGetValue ? range.value : range.max;
            return true;
        case kGmGoldEditSetValue:
            GmGoldEditSet(range, uint32_t(value), 0, 0, Sink());
            return true;
        case kGmGoldEditFillMax:
            GmGoldEditSet(range, range.max, 0, 0, Sink());
            return true;
        case kGmGoldEditSetMax:
            // The new limit must be stored before the value is set to itself, because that call
            // clamps against it. With a value of 800, a maximum of 500 brings the value to 500.
            // The parent hears neither code 6 nor code 7.
            range.max = uint32_t(value);
            GmGoldEditSet(range, range.value, 0, 0, Sink());
            return true;
        case kGmGoldEditSetMin:
            // Works like the maximum: a value below the new minimum is raised to it silently, even
            // past the maximum.
            range.min = uint32_t(value);
            GmGoldEditSet(range, range.value, 0, 0, Sink());
            return true;
        // The message's own value is ignored; both amounts are read again from the item client.
        case UI_MSG_ITEM_GOLD_CHARACTER:
        case UI_MSG_ITEM_GOLD_STORAGE:
            GmGoldEditUpdateMax();
            return true;
        default:
            return false;
        }
    }
};

}  // namespace gm_gold_edit

uintptr_t GmGoldEditProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_gold_edit::CGmGoldEdit>::Proc(msg, value, out);
}
