// The appearance switches: a drop menu per piece of equipment whose
// choices set two bits of the player flag word; the server's flags are the
// truth and come back with the player flags message.
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliQuery.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace inv_visibility {

// Kind k owns the two bits 0x3 << 2k, so kind 2 has 0x30. The four masks do not overlap, which
// lets one kind be changed without touching the others.
constexpr uint32_t kMasks[kInvVisibilityKinds] = {0x3, 0xC, 0x30, 0xC0};
// Each row pairs a choice value with its bits and covers all four patterns of the kind's mask. The
// values also index kValueTexts and kIconRows, so a new value needs an entry in both.
constexpr InvVisibilityChoice kChoices[kInvVisibilityKinds][kInvVisibilityChoices] = {
    {{0, 0x3}, {2, 0x1}, {5, 0x2}, {6, 0x0}},
    {{0, 0xC}, {2, 0x4}, {4, 0x8}, {3, 0x0}},
    {{1, 0x30}, {2, 0x10}, {4, 0x20}, {3, 0x0}},
    {{1, 0xC0}, {2, 0x40}, {4, 0x80}, {3, 0x0}},
};
constexpr uint32_t kKindTexts[kInvVisibilityKinds] = {810, 811, 89052, 89053};
constexpr uint32_t kValueTexts[] = {812, 89054, 813, 816, 814, 815, 817};
// Indexed by choice value, not by the position in the menu. Several values share a row: 4 and 5
// both use row 2.
constexpr int32_t kIconRows[] = {0, 0, 1, 3, 2, 2, 3};
constexpr uint32_t kOtherText = 100298;
constexpr uint32_t kMenuStyle = 640;
constexpr uint32_t kMenuChild = 0;

// The entry drawing's icon lists, made with the first entry frame.
struct Icons {
    HFrameImageList choices = nullptr, buttons = nullptr, frame = nullptr;
};
// Shared by the entry frames of all the menus. InvVisibilityEntryProc fills it at class init and
// closes it at class shutdown, not per frame.
Icons g_icons;
constexpr uint32_t kChoiceFile = 157730, kButtonFile = 157732, kFrameFile = 152636;
constexpr FrCellSize kIconCell{24, 24}, kChoiceImage{128, 64}, kButtonImage{64, 32}, kFrameCell{32, 32};

class CInvVisibilityStatus : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvVisibilityStatus";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    uint32_t kind = 0;
    uint32_t current = kInvVisibilityNone;

    // The creation argument points to a word holding the kind. A bad kind falls back to 0, because
    // the other methods index kMasks, kChoices and kKindTexts with it unchecked.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        kind = word ? uint32_t(*word) : 0;
        if (kind >= kInvVisibilityKinds) {
            LogPrintf(2, "InvVisibilityStatus: kind %u; shown as the cape's", kind);
            kind = 0;
        }
    }

    // The current value is worked out before the menu is created, since the menu is handed its
    // address. The tip comes last because it needs the menu's button.
    void OnInitialize() {
        current = InvVisibilityCurrent(kind, ChCliGetPlayerFlags());
        const UiDropMenuCreate create{InvVisibilityEntryProc, reinterpret_cast<uintptr_t>(&current)};
        FrCreate(frame, kMenuStyle, kMenuChild, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&create), nullptr);
        FrRegisterMsg(frame, UI_MSG_PLAYER_FLAGS);
        RefreshTip();
    }

    // The tip sits on the menu's button, which has to be asked for by message. The variable starts
    // at 0, so a menu that gives no button simply leaves the tip unset.
    void RefreshTip() {
        HFrame button = 0;
        FrSendMsg(FrGetChild(frame, kMenuChild), kUiDropMenuMsgButton, 0, &button);
        if (!button)
            return;
        const char16_t *choice = TextEncodeId(InvVisibilityText(current));
        FrSetTip(button, 0, UiCtlTipProc, TextEncodeIdParams(kKindTexts[kind], {{kTextParamFirstNested, choice}}), 0);
    }

    // Runs when the menu reports a click. The entries carry the choice value as their state, and
    // InvVisibilityEntryProc later turns that value into an icon.
    void Fill(HFrame menu) {
        for (const InvVisibilityChoice &c : kChoices[kind]) {
            const UiDropMenuEntry entry{c.value, {nullptr, InvVisibilityEntryProc, c.value,
                                                  TextEncodeId(InvVisibilityText(c.value))}};
            FrSendMsg(menu, kUiDropMenuMsgAdd, UiWord<kUiDropMenuMsgAdd>(&entry), nullptr);
        }
    }

    // Sends the choice's bits with the kind's mask: kind 1, value 4 sends 0x8 under 0xC. The
    // current value is left alone here and changes when the player flags message arrives. A value
    // outside the kind's row sends nothing.
    void Choose(uint32_t value) {
        if (value == current)
            return;
        for (const InvVisibilityChoice &c : kChoices[kind])
            if (c.value == value) {
                const uint32_t mask = kMasks[kind];
                ChCliSendCmd93(c.bits & mask, mask);
                return;
            }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kMenuChild)
            return;
        if (n.code == kCtlNotifyClicked)
            Fill(n.sender);
        else if (n.code == kCtlNotifyChecked)
            Choose(uint32_t(n.data));
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != UI_MSG_PLAYER_FLAGS)
            return false;
        const uint32_t *w = UiArg<UI_MSG_PLAYER_FLAGS>(value);
        // The message's first word is used as a filter: without a bit of this kind's mask nothing
        // is refreshed. The new value is then read from the client's player flags, not from the
        // message.
        if (w && (w[0] & kMasks[kind])) {
            current = InvVisibilityCurrent(kind, ChCliGetPlayerFlags());
            // The button's glyph is the value it was made with until told
            // the new one.
            if (const HFrame menu = FrGetChild(frame, kMenuChild)) {
                HFrame button = 0;
                FrSendMsg(menu, kUiDropMenuMsgButton, 0, &button);
                if (button)
                    FrSendMsg(button, kUiToggleBtnMsgGlyph, current, nullptr);
            }
            RefreshTip();
        }
        return false;
    }
};

// The guard after the assertion keeps existing lists from being overwritten, which would lose
// their handles, should execution go on past it.
void IconsCreate() {
    ASSERTMSG(!g_icons.choices, "InvVisibilityEntry: the icon lists made twice");
    if (g_icons.choices)
        return;
    // Eight cells serve four icon rows with an unchecked and a checked picture each; the highest
    // index the drawing computes is 3 * 2 + 1 = 7.
    g_icons.choices = FrImgListCreateGrid(ImgFormat(2), 7, 18, &kIconCell, &kChoiceImage,
                                          FileIdName(kChoiceFile).name, 8);
    g_icons.buttons = FrImgListCreateGrid(ImgFormat(2), 7, 18, &kIconCell, &kButtonImage,
                                          FileIdName(kButtonFile).name, 2);
    g_icons.frame = FrImgListCreateGrid(ImgFormat(2), 7, 18, &kFrameCell, &kFrameCell, FileIdName(kFrameFile).name, 1);
}

// The handles have to be null again after this, because IconsCreate does nothing but assert while
// the choices list is set.
void IconsClose() {
    HandleCloseClear(&g_icons.choices);
    HandleCloseClear(&g_icons.buttons);
    HandleCloseClear(&g_icons.frame);
}

}  // namespace inv_visibility

uint32_t InvVisibilityMask(uint32_t kind) {
    return kind < kInvVisibilityKinds ? inv_visibility::kMasks[kind] : 0;
}

const InvVisibilityChoice *InvVisibilityChoices(uint32_t kind) {
    return kind < kInvVisibilityKinds ? inv_visibility::kChoices[kind] : nullptr;
}

// Masks out the kind's two bits and looks them up in its row: kind 1 with flags 0x26 leaves 0x4,
// which is value 2. As a row covers the four patterns, kInvVisibilityNone comes back just for a
// bad kind.
uint32_t InvVisibilityCurrent(uint32_t kind, uint32_t playerFlags) {
    if (kind >= kInvVisibilityKinds)
        return kInvVisibilityNone;
    const uint32_t bits = playerFlags & inv_visibility::kMasks[kind];
    for (const InvVisibilityChoice &c : inv_visibility::kChoices[kind])
        if (c.bits == bits)
            return c.value;
    return kInvVisibilityNone;
}

uint32_t InvVisibilityText(uint32_t value) {
    return value < std::size(inv_visibility::kValueTexts) ? inv_visibility::kValueTexts[value]
                                                          : inv_visibility::kOtherText;
}

// For a value outside the table -1 tells the entry drawing to leave the glyph out.
int32_t InvVisibilityIconRow(uint32_t value) {
    return value < std::size(inv_visibility::kIconRows) ? inv_visibility::kIconRows[value] : -1;
}

uintptr_t InvVisibilityStatusProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_visibility::CInvVisibilityStatus, InvVisibilityStatusProc>(msg, value, out);
}

// Builds on the toggle button, named in the base query, and replaces its drawing. Messages that
// break out of the switch go on to FrDefProc; a handled draw returns 0 without reaching it.
uintptr_t InvVisibilityEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace inv_visibility;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlToggleBtnProc;
        break;
    case kFrMsgClassInit:
        FrNameProc(InvVisibilityEntryProc, "InvVisibilityEntry");
        IconsCreate();
        break;
    case kFrMsgClassShutdown:
        IconsClose();
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        if (!e)
            break;
        HFrameImageList list = nullptr;
        int32_t cell = -1;
        switch (e->kind) {
        case kUiTogglePartChecked:
            list = g_icons.buttons, cell = 1;
            break;
        case kUiTogglePartUnchecked:
            list = g_icons.buttons, cell = 0;
            break;
        case kUiTogglePartHighlight:
            list = g_icons.frame, cell = 0;
            break;
        case kUiTogglePartGlyphChecked:
        case kUiTogglePartGlyphUnchecked:
            // The state is the choice value. Value 4 has icon row 2, so its unchecked glyph is
            // cell 4 and its checked one cell 5.
            if (const int32_t row = InvVisibilityIconRow(e->state); row >= 0)
                list = g_icons.choices, cell = row * 2 + (e->kind == kUiTogglePartGlyphChecked ? 1 : 0);
            break;
        default:
            break;
        }
        // A part not listed above, or a value without an icon row, leaves the list null and
        // nothing is drawn.
        if (list && cell >= 0) {
            const FrQuadRect q{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
            FrAddImgListImage(msg->frame, &q, list, uint32_t(cell), e->layer, static_cast<HGrModel *>(e->out));
        }
        return 0;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
