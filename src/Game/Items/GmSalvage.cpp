// The salvage and upgrade dialogs. The salvage window offers the item's
// upgrade components and its materials; the upgrade window asks whether
// to apply a component. Each sends exactly one answer: a choice or a
// cancel, whatever way the window goes.
#include "Game/Items/GmSalvageApi.h"

#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace gm_salvage {

constexpr uint32_t kTextStyle = 0x300, kButtonStyle = 0x20000, kSalvageButtonStyle = 0x20300;
constexpr uint32_t kListStyle = 0x18300, kRowStyle = 0x200;
constexpr uint32_t kDialogStyle = 0x254030;
constexpr uint32_t kTextCancel = 24, kTextSalvage = 38526, kTextConfirmMaterials = 44177, kTextYes = 25,
                   kTextNo = 26;
constexpr uint32_t kTextStack = 50580, kTextComponents = 38527, kTextOnlyMaterials = 51162;
constexpr uint32_t kTextMaterialsNote = 52136, kTextComponentNote = 38528, kTextMaterialsLine = 44176;
// The box's buttons are labelled by these numbers, while its answers come back under the other
// pair, kNotifyYes and kNotifyNo. The two sets must not be mixed up in OnNotifyChild.
constexpr uint32_t kYesButton = 6, kNoButton = 4;
constexpr uint32_t kNotifyYes = 11, kNotifyNo = 9;
constexpr uint32_t kFlagNoMaterialsA = 0x100, kFlagNoMaterialsB = 0x1000, kFlagShowsTarget = 0x80000;
constexpr uint32_t kNoExtra = 1498, kKitComponentsOnly = 6;
constexpr uint32_t kTitleA = 45, kTitleB = 46;
constexpr uint32_t kNameFlags = 255, kNamePlain = 1, kNameWithMods = 65, kTextFlags = 69;
constexpr uint32_t kLineFont = 7;
constexpr float kMinButton = 100.0f;
constexpr uint32_t kEquipNone = 9;

// The pictures: the windows' arrow, the lines' highlight and materials.
constexpr uint32_t kArrowFile = 144535, kMaterialsFile = 175137;
constexpr uint32_t kHighlightFile = 157728;
constexpr FrCellSize kCell64{64, 64}, kArrowImage{256, 64}, kSheet{256, 256}, kHighlightCell{52, 64};
constexpr uint32_t kMaterialsCell = 3, kHighlightCellIndex = 13, kArrowCell = 0;
constexpr FrSize kLinePicture{39, 48};

struct Pictures {
    HFrameImageList arrow = nullptr, materials = nullptr, highlight = nullptr;
    // Counts the salvage windows and choice lines now alive. The lists exist exactly while this is
    // above zero, and may still be null if loading failed, so the drawing code tests each one.
    uint32_t users = 0;
};
Pictures g_pictures;

// The lists are made for the first user and shared by the later ones. Each call needs one matching
// PicturesRelease; the callers pair them in OnCreate and OnDestroy.
void PicturesAcquire() {
    if (g_pictures.users++ != 0)
        return;
    g_pictures.arrow =
        FrImgListCreateGrid(ImgFormat(2), 7, 18, &kCell64, &kArrowImage, FileIdName(kArrowFile).name, 3);
    g_pictures.materials =
        FrImgListCreateGrid(ImgFormat(2), 7, 18, &kCell64, &kSheet, FileIdName(kMaterialsFile).name, 11);
    g_pictures.highlight =
        FrImgListCreateGrid(ImgFormat(2), 7, 18, &kHighlightCell, &kSheet, FileIdName(kHighlightFile).name, 20);
}

void PicturesRelease() {
    ASSERTMSG(g_pictures.users, "Salvage: the pictures released twice");
    // The test for zero stops a surplus release from wrapping the unsigned count. With two users
    // the first release leaves 1 and returns, and the second closes the lists.
    if (!g_pictures.users || --g_pictures.users != 0)
        return;
    HandleCloseClear(&g_pictures.arrow);
    HandleCloseClear(&g_pictures.materials);
    HandleCloseClear(&g_pictures.highlight);
}

// Creates the control even when there is no text, so a caller can fill it later by child number,
// as Explain does with the explanation.
HFrame Text(HFrame parent, uint32_t id, uint32_t style, const char16_t *encoded) {
    const HFrame t = FrCreate(parent, style, id, CtlTextMlProc, 0, nullptr);
    // An item not known in detail has empty texts, which decode to nothing.
    if (t && encoded && *encoded)
        CtlTextMlSetText(t, encoded);
    return t;
}

HFrame Button(HFrame parent, uint32_t style, uint32_t id, uint32_t textId) {
    return FrCreate(parent, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(textId)), nullptr);
}

// Gives the size a control wants at the given width; callers pass 0 where they set no width. A
// missing control measures 0 by 0, so the layouts below simply close up over children that were
// never created.
FrSize Measure(HFrame f, float width) {
    FrSize size{0, 0};
    const FrSize available{width, 0};
    if (f)
        FrMeasure(&size, f, &available);
    return size;
}

// Sizes below zero become 0, since the layouts subtract without checking: a text left with 30 - 50
// units gets a height of 0, not -20.
void PutAt(HFrame f, float x, float y, float w, float h) {
    if (!f)
        return;
    const FrPoint at{x, y};
    const FrSize size{std::max(w, 0.0f), std::max(h, 0.0f)};
    FrSetRect(f, &at, &size);
}

// ---------------------------------------------------------------------------
// A choice line
// ---------------------------------------------------------------------------
class CSalvageLine : public CUiCtl {
public:
    static constexpr const char *kProcName = "SalvageLine";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The item the line shows, or 0 for the materials line without an item, whose picture OnDraw
    // then paints from the shared sheet.
    uint32_t item = 0;
    uint32_t selected = 0;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *w = UiArg<kFrMsgAttached>(value);
        item = w ? uint32_t(*w) : 0;
        PicturesAcquire();
    }
    void OnInitialize() {
        Build();
        FrRegisterMsg(frame, UI_MSG_ITEM_ICON_CHANGED);
    }
    void OnDestroy() override { PicturesRelease(); }

    // Runs at creation and again on kSalvageLineMsgItem. The old children are destroyed first
    // because the new ones take the same numbers: 0 the picture, 1 the description, 2 the name.
    void Build() {
        for (const uint32_t id : {0u, 1u, 2u})
            if (const HFrame old = FrGetChild(frame, int32_t(id)))
                FrDestroy(old);
        if (item) {
            const GmItemImageDesc desc{0, 0, item, kGmItemSourceItem};
            FrCreate(frame, 0, 0, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&desc), nullptr);
        }
        const HFrame name = Text(frame, 2, kTextStyle, nullptr);
        if (name) {
            FrSetFont(name, kLineFont);
            // Clears the text's mouse flags, so that a click on it goes to the line, whose
            // OnMouseDown reports it.
            FrSetMouseFlags(name, 0, ~0u);
        }
        const ItCliItemData *data = item ? ItCliItemGetData(item) : nullptr;
        // Three cases meet here. No item, or an item with this flag, reads as the materials line,
        // the latter with its own picture; any other item shows its name and description. When the
        // item's data is unknown the line takes the last case, and empty texts are left out.
        if (!item || (data && (data->flags & kFlagShowsTarget))) {
            if (name)
                CtlTextMlSetText(name, TextEncodeId(kTextMaterialsLine));
        } else {
            const char16_t *itemName = nullptr, *description = nullptr;
            ItCliItemGetText(item, kNamePlain, 0, &itemName, &description);
            if (name && itemName && *itemName)
                CtlTextMlSetText(name, itemName);
            if (const HFrame text = Text(frame, 1, kTextStyle, description)) {
                FrSetMouseFlags(text, 0, ~0u);
            }
        }
        // The new texts may wrap to another height, so the line must be measured again as well as
        // redrawn.
        FrInvalidateSize(frame);
        FrInvalidate(frame);
    }
    // Passes the state on to the item picture, which is absent on the materials line, and redraws
    // the line for its highlight and border.
    void Select(uint32_t on) {
        selected = on;
        if (const HFrame image = item ? FrGetChild(frame, 0) : 0)
            FrSendMsg(image, kGmItemImageFlagsMsg, on ? 1u : 0u, nullptr);
        FrInvalidate(frame);
    }

    void OnDraw(const FrDrawParams &p) override {
        const float h = FrGetFontHeight(frame);
        // The same rectangle that OnArranged gives child 0, so highlight and picture coincide.
        // With a height of 68 and a font height of 20 it runs from 68 - 10 - 48 = 10 up to 58.
        const FrQuadRect picture{0, p.height - h * 0.5f - kLinePicture.h, kLinePicture.w, p.height - h * 0.5f};
        // Each bit of layers stands for one drawing pass: highlight in the first, the materials
        // picture in the second, the border in the third. Keeping them apart puts the highlight
        // behind the picture.
        if (selected && g_pictures.highlight && (p.layers & 1u))
            FrAddImgListImage(frame, &picture, g_pictures.highlight, kHighlightCellIndex, 0, nullptr);
        if (!item && g_pictures.materials && (p.layers & 2u))
            FrAddImgListImage(frame, &picture, g_pictures.materials, kMaterialsCell, 1, nullptr);
        if (p.layers & 4u)
            UiArtDrawBorder(frame, FrRectF{0, 0, p.width, p.height}, 2, selected, FrIsMouseOver(frame), nullptr);
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        // The line does not select itself. It reports the click to its parent and changes its look
        // when kSalvageLineMsgSelect or kSalvageLineMsgDeselect comes back, so the list can keep a
        // single row selected.
        if (m.button == 0)
            FrNotifyParent(frame, kCtlSelNotifyWanted, 0, nullptr);
    }
    void OnArranged(const FrArrangedMsg &) override {
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        const float h = FrGetFontHeight(frame);
        // The text column starts half a font height right of the picture. OnMeasure has to
        // subtract the same amount, or the texts would wrap differently from how they were
        // measured.
        const float x = kLinePicture.w + h * 0.5f, w = size.w - x;
        PutAt(FrGetChild(frame, 0), 0, size.h - h * 0.5f - kLinePicture.h, kLinePicture.w, kLinePicture.h);
        const FrSize name = Measure(FrGetChild(frame, 2), w);
        // Heights count from the bottom, so the name is set at the top edge and the description
        // gets what is left under it.
        PutAt(FrGetChild(frame, 2), x, size.h - name.h, w, name.h);
        PutAt(FrGetChild(frame, 1), x, 0, w, size.h - name.h);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        const float h = FrGetFontHeight(frame);
        const float w = m.width - kLinePicture.w - h * 0.5f;
        const float text = Measure(FrGetChild(frame, 2), w).h + Measure(FrGetChild(frame, 1), w).h;
        // The line is at least as high as the picture with half a font height above and below: at
        // a font height of 16, texts of 30 still give 16 + 48 = 64, while texts of 90 give 90.
        if (m.desired)
            *m.desired = {m.width, std::max(text, h + 48.0f)};
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kSalvageLineMsgDeselect:
            Select(0);
            return true;
        case kSalvageLineMsgSelect:
            Select(1);
            return true;
        case kSalvageLineMsgItem: {
            const uint32_t *w = UiArg<kSalvageLineMsgItem>(value);
            item = w ? w[0] : 0;
            Build();
            return true;
        }
        case UI_MSG_ITEM_ICON_CHANGED:
            FrInvalidate(frame);
            return false;
        default:
            return false;
        }
    }
};

// The window's arrow picture, shown with the materials choice.
class CSalvageArrow : public CUiCtl {
public:
    static constexpr const char *kProcName = "SalvageArrow";
    static constexpr FrProc kBaseProc = CtlDefProc;
    void OnDraw(const FrDrawParams &p) override {
        // The arrow takes no share in the picture count. It relies on the salvage window that
        // contains it, which acquires the lists before creating it.
        if (g_pictures.arrow && (p.layers & 1u)) {
            const FrQuadRect r{0, 0, p.width, p.height};
            FrAddImgListImage(frame, &r, g_pictures.arrow, kArrowCell, 0, nullptr);
        }
    }
};

// ---------------------------------------------------------------------------
// The salvage window
// ---------------------------------------------------------------------------
class CSalvage : public CUiCtl {
public:
    static constexpr const char *kProcName = "Salvage";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // A copy of the opening record, because later clicks, notices and the kit check read it long
    // after creation. It stays zeroed if no record came.
    SalvageOpen open{};
    // Either a component's index 0 to 2 or kSalvageMaterials. The same numbers serve as row
    // numbers in the list, so a selected row can be stored here directly.
    uint32_t choice = kSalvageMaterials;
    // Whether the target was a stack when the window opened. Salvage asks for the quantity again,
    // as it can have shrunk since.
    bool stack = false;
    bool components = false;
    // Set once no further answer is owed. It is what keeps Cancel and a close request from sending
    // a second one.
    bool answered = false;

    void OnCreate(uintptr_t value) override {
        PicturesAcquire();
        const uintptr_t *w = UiArg<kFrMsgAttached>(value);
        const auto *o = w ? reinterpret_cast<const SalvageOpen *>(*w) : nullptr;
        ASSERTMSG(o && o->kit, "Salvage: no salvage under way");
        if (o)
            open = *o;
        stack = ItCliItemGetQuantity(open.target) > 1;
    }
    void OnDestroy() override {
        PicturesRelease();
        // The game view forgets the noted pair with a single target's window.
        if (!stack) {
            // Two zeros stand for "no pair". The post is left out for a stack, whose salvage can
            // go on after this window.
            const uint32_t none[2] = {0, 0};
            FrPostUi<UI_MSG_ITEM_SALVAGE_KIT>(none);
        }
    }
    void OnInitialize() {
        const uint32_t equipped = ItCliItemGetEquipSlot(open.target);
        // The explanation is created for a target that is not equipped, is in equipment slot 0 or
        // 1, or lies in the player's own inventory. For others the child is missing, which Explain
        // and OnArranged allow for.
        if (equipped == kEquipNone || equipped <= 1 || ItCliItemGetInventory(open.target) == ItCliGetPlayerInventory())
            Text(frame, kSalvageExplanation, kTextStyle, nullptr);
        Button(frame, kButtonStyle, kSalvageCancel, kTextCancel);
        Button(frame, kSalvageButtonStyle, kSalvageButton, kTextSalvage);
        if (const HFrame arrow = FrCreate(frame, kTextStyle, kSalvageArrow, UiCtlInstance<CSalvageArrow>::Proc, 0,
                                          nullptr))
            FrShow(arrow, 0);
        const HFrame list = FrCreate(frame, kListStyle, kSalvageList, CtlFrameListSelProc, 0, nullptr);
        bool first = true;
        // Rows keep the component's index as their number, gaps included: with components {0, A,
        // B} the rows are 1 and 2 and the choice starts at 1. With no component the choice stays
        // on the materials.
        for (uint32_t i = 0; i < 3; ++i) {
            if (!open.components[i])
                continue;
            if (first)
                choice = i;
            first = false;
            components = true;
            if (list)
                CtlFrameListAddRow(list, kRowStyle, i, SalvageLineProc, open.components[i]);
        }
        const ItCliItemData *data = ItCliItemGetData(open.item);
        const uint32_t flags = data ? data->flags : 0;
        // The materials row needs three things: neither flag on the item, an extra id other than
        // kNoExtra, and a kit whose modifier 606 is not the kind for components alone.
        const bool materials = !(flags & (kFlagNoMaterialsA | kFlagNoMaterialsB)) &&
                               ItCliItemGetExtraId(open.item) != kNoExtra &&
                               ItCliItemGetModifier606(open.kit) != kKitComponentsOnly;
        if (materials && list) {
            const ItCliItemData *target = ItCliItemGetData(open.target);
            // The target's own picture appears on the row if its data carries the flag; Build in
            // CSalvageLine tests the same flag and keeps the materials text. Otherwise 0 selects
            // the picture from the sheet.
            const uint32_t shown = target && (target->flags & kFlagShowsTarget) ? open.target : 0;
            CtlFrameListAddRow(list, kRowStyle, kSalvageMaterials, SalvageLineProc, shown);
        }
        // Being a stack outranks having components when the question is chosen.
        const uint32_t question = stack ? kTextStack : (components ? kTextComponents : kTextOnlyMaterials);
        Text(frame, kSalvageQuestion, kTextStyle,
             TextEncodeIdParams(question, {{kTextParamFirstNested, ItCliItemGetName(open.item, kNameFlags, 0)}}));
        // Called after the children exist, since it sets the arrow and the explanation for the
        // choice made in the loop above.
        Explain();
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
    }

    // Brings the arrow and the explanation in line with choice, so it must run after each change
    // of it. For a component the note carries a number worked out from two title ranks and the
    // kit.
    void Explain() {
        const HFrame explanation = FrGetChild(frame, kSalvageExplanation);
        if (const HFrame arrow = FrGetChild(frame, kSalvageArrow))
            FrShow(arrow, choice == kSalvageMaterials ? 1 : 0);
        if (explanation) {
            if (choice == kSalvageMaterials) {
                CtlTextMlSetText(explanation, TextEncodeId(kTextMaterialsNote));
            } else {
                const uint32_t sum = SalvageTitleRankValue(kTitleA) + SalvageTitleRankValue(kTitleB);
                const uint32_t number = SalvageKeepChance(sum, ItCliItemGetModifier606(open.kit));
                CtlTextMlSetText(explanation,
                                 TextEncodeIdParams(kTextComponentNote,
                                                    {{1, number},
                                                     {kTextParamFirstNested, ItCliItemGetName(open.target, kNamePlain, 0)}}));
            }
        }
        // Needed even when the text keeps its length: the arrow's presence shifts and narrows the
        // explanation in OnArranged.
        FrInvalidateSize(frame);
    }

    void Destroy() {
        // Set before the frame goes, so that a close request or a cancel on the way finds the
        // answer settled and sends nothing.
        answered = true;
        FrDestroy(frame);
    }
    void Cancel() {
        if (answered)
            return;
        ItCliSalvageCancel();
        Destroy();
    }
    void Salvage() {
        // Disabled first, so a second click cannot send a second request. Answering no to the
        // confirmation is what enables the window again.
        FrEnable(frame, 0);
        // Asking for materials while components are on offer needs a confirmation, and nothing is
        // sent until it is answered. Without components the request goes out at once, and a chosen
        // component is sent by its index without a question.
        if (choice == kSalvageMaterials && components) {
            if (const HFrame box = UiMsgBoxCreate(frame, kSalvageConfirm, kDialogStyle,
                                                  TextEncodeId(kTextConfirmMaterials))) {
                UiMsgBoxSetLabel(box, kYesButton, kTextYes);
                UiMsgBoxSetLabel(box, kNoButton, kTextNo);
            }
            return;
        }
        if (choice == kSalvageMaterials) {
            ItCliSalvageAccept();
            // A stack waits, disabled, for the server's next answer.
            if (ItCliItemGetQuantity(open.target) > 1)
                answered = true;
            else
                Destroy();
            return;
        }
        ItCliSalvageChoose(choice);
        Destroy();
    }

    void OnCloseQuery(uint32_t &veto) override {
        // The frame is never closed directly. Unless an answer has been given, the request is
        // passed to the cancel button, so a close takes the same path as Cancel and the server is
        // told.
        veto = 1;
        if (!answered)
            if (const HFrame cancel = FrGetChild(frame, kSalvageCancel))
                CtlMsg70(cancel);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kSalvageCancel && n.code == kCtlNotifyClicked) {
            Cancel();
        } else if (n.childId == kSalvageButton && n.code == kCtlNotifyClicked) {
            Salvage();
        } else if (n.childId == kSalvageList && n.code == kCtlListNotifySelected) {
            const uint32_t row = uint32_t(n.data);
            // The row number comes from outside, so it is checked before it indexes components: 3
            // or more is refused unless it is kSalvageMaterials, and so is an index whose
            // component is 0.
            if (row == kSalvageMaterials || (row < 3 && open.components[row])) {
                choice = row;
                Explain();
            }
        } else if (n.childId == kSalvageConfirm && n.code == kNotifyYes) {
            ItCliSalvageAccept();
            Destroy();
        } else if (n.childId == kSalvageConfirm && n.code == kNotifyNo) {
            // Undoes the FrEnable(frame, 0) at the start of Salvage; the player can then choose
            // again.
            FrEnable(frame, 1);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_ITEM_REMOVED)
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_REMOVED>(value); w && open.kit && w[1] == open.kit)
                Destroy();
        return false;
    }

    // Works inwards from both ends, with heights counted from the bottom: question and list from
    // the top down, buttons at the bottom, and arrow and explanation in what remains. gap is half
    // a font height.
    void OnArranged(const FrArrangedMsg &) override {
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        const float h = FrGetFontHeight(frame), gap = h * 0.5f;
        float top = size.h;
        const HFrame question = FrGetChild(frame, kSalvageQuestion);
        const FrSize q = Measure(question, size.w);
        PutAt(question, 0, top - q.h, size.w, q.h);
        top -= q.h + gap;
        float right = size.w;
        float buttonHeight = 0;
        for (const uint32_t id : {uint32_t(kSalvageCancel), uint32_t(kSalvageButton)}) {
            const HFrame b = FrGetChild(frame, int32_t(id));
            const FrSize s = Measure(b, 0);
            // Buttons are set from the right edge, cancel first. At a width of 400 with a gap of 8
            // and two buttons of 100, cancel starts at 300 and the salvage button at 192.
            const float w = std::max(s.w, kMinButton);
            PutAt(b, right - w, 0, w, s.h);
            right -= w + gap;
            buttonHeight = std::max(buttonHeight, s.h);
        }
        const float bottom = buttonHeight + gap;
        const HFrame list = FrGetChild(frame, kSalvageList);
        const FrSize l = Measure(list, size.w);
        PutAt(list, 0, top - l.h, size.w, l.h);
        top -= l.h + gap;
        float x = 0;
        const HFrame arrow = FrGetChild(frame, kSalvageArrow);
        // A hidden arrow takes no room and the explanation spans the full width; a visible one
        // moves it right by 32 plus two gaps, 48 for a gap of 8.
        if (arrow && FrIsVisible(arrow)) {
            PutAt(arrow, gap, top - 32, 32, 32);
            x = 32 + 2 * gap;
        }
        // The explanation keeps a height of at least seven gaps even when the list leaves less.
        PutAt(FrGetChild(frame, kSalvageExplanation), x, bottom, size.w - x, std::max(top - bottom, 7 * gap));
    }
};

// ---------------------------------------------------------------------------
// The upgrade window
// ---------------------------------------------------------------------------
class CInvUpgrade : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvUpgrade";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    UpgradeOpen open{};
    bool answered = false;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *w = UiArg<kFrMsgAttached>(value);
        // Copied because the confirm and layout code runs after creation; without a record the
        // item numbers stay 0.
        if (const auto *o = w ? reinterpret_cast<const UpgradeOpen *>(*w) : nullptr)
            open = *o;
    }
    void OnInitialize() {
        // The nested names take parameter numbers in a row, the component first and the target
        // second. The target is named with other flags than the component.
        Text(frame, kUpgradeQuestion, kTextStyle,
             TextEncodeIdParams(52391, {{kTextParamFirstNested, ItCliItemGetName(open.component, kNamePlain, 0)},
                                        {kTextParamFirstNested + 1, ItCliItemGetName(open.target, kNameWithMods, 0)}}));
        const GmItemImageDesc desc{0, 0, open.shown, kGmItemSourceItem};
        FrCreate(frame, 0, kUpgradeImage, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&desc), nullptr);
        if (const HFrame name = Text(frame, kUpgradeName, kTextStyle, ItCliItemGetName(open.shown, kNameWithMods, 0)))
            FrSetFont(name, kLineFont);
        const char16_t *shownName = nullptr, *description = nullptr;
        const char16_t *text = ItCliItemGetText(open.shown, kTextFlags, 0, &shownName, &description);
        Text(frame, kUpgradeText, kTextStyle, text);
        Button(frame, kSalvageButtonStyle, kUpgradeCancel, kTextCancel);
        Button(frame, kSalvageButtonStyle, kUpgradeConfirm, 39909);
    }
    // The one place that sends the refusal, request 135. It does not veto, so the window goes on
    // closing; answered makes a repeated request send nothing more.
    void OnCloseQuery(uint32_t &) override {
        if (answered)
            return;
        answered = true;
        ItCliRequest135();
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCtlNotifyClicked)
            return;
        if (n.childId == kUpgradeConfirm && !answered) {
            // Marked before the window is destroyed, so that a close request coming from it does
            // not follow the acceptance, request 136, with a refusal.
            answered = true;
            ItCliRequest136();
            FrDestroy(frame);
        } else if (n.childId == kUpgradeCancel) {
            // Closes instead of destroying, which brings the button through OnCloseQuery like any
            // other way of closing the window.
            FrClose(frame);
        }
    }
    void OnArranged(const FrArrangedMsg &) override {
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        const float h = FrGetFontHeight(frame), gap = h * 0.5f;
        const HFrame question = FrGetChild(frame, kUpgradeQuestion);
        const FrSize q = Measure(question, size.w);
        PutAt(question, 0, size.h - q.h, size.w, q.h);
        float right = size.w, buttons = 0;
        for (const uint32_t id : {uint32_t(kUpgradeCancel), uint32_t(kUpgradeConfirm)}) {
            const HFrame b = FrGetChild(frame, int32_t(id));
            const FrSize s = Measure(b, 0);
            PutAt(b, right - s.w, 0, s.w, s.h);
            right -= s.w + gap;
            buttons = std::max(buttons, s.h);
        }
        // Two gaps separate the middle part from the question above and from the buttons below.
        // The picture takes 52 by 64 at its upper left, and with a gap of 8 the name and text
        // begin at 8 + 52 + 8 = 68.
        const float top = size.h - q.h - gap - gap, bottom = buttons + gap + gap;
        PutAt(FrGetChild(frame, kUpgradeImage), gap, top - 64, 52, 64);
        const float x = gap + 52 + gap;
        const HFrame name = FrGetChild(frame, kUpgradeName);
        const FrSize n = Measure(name, size.w - x);
        PutAt(name, x, top - n.h, size.w - x, n.h);
        // The text gets the height left under the name; when that comes out negative PutAt turns
        // it into 0.
        PutAt(FrGetChild(frame, kUpgradeText), x, bottom, size.w - x, top - n.h - gap - bottom);
    }
};

}  // namespace gm_salvage

// A percentage that falls by 3 for each rank: a sum of 0 gives 50 and a sum of 10 gives 20. From
// 17 on the value is negative and 0 is returned, which also avoids converting a negative float to
// an unsigned number. The fraction is cut off, not rounded.
uint32_t SalvageKeepChance(uint32_t rankSum, uint32_t kitKind) {
    if (kitKind == gm_salvage::kKitComponentsOnly)
        return 0;
    const float factor = 0.03f;
    const float chance = (0.5f - factor * float(rankSum)) * 100.0f;
    return chance > 0.0f ? uint32_t(chance) : 0;
}

uint32_t SalvageTitleRankValue(uint32_t title) {
    // A zero here ends the lookup before the result of ChCliTitleGet is dereferenced. A title
    // without a rank record counts as 0 too, so Explain can add two titles without checking
    // either.
    if (!ChCliTitleGetWord1(title))
        return 0;
    const ChCliTrackRecord *rank = ChCliTrackFind(ChCliTitleGet(title)->words[2]);
    return rank ? rank->values[1] : 0;
}

uintptr_t SalvageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_salvage::CSalvage, SalvageProc>(msg, value, out);
}

uintptr_t SalvageLineProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_salvage::CSalvageLine, SalvageLineProc>(msg, value, out);
}

uintptr_t InvUpgradeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_salvage::CInvUpgrade, InvUpgradeProc>(msg, value, out);
}
