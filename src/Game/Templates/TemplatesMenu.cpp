// The template storage menu: the small drop-down through which the skill
// deck and the equipment window reach the template windows. Its entries
// follow the kind and the agent, each disabled while its window is open
// (loading also in an instance of type 1); choosing one posts the message
// that makes the game view open the window.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Templates/TemplatesApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace templates_menu {

// A small group frame wraps a drop menu, whose button and entry icons are drawn from three shared
// image lists. When the drop menu reports a click, Build fills it from the current kind and agent,
// asking by broadcast which windows are open; when it reports a checked entry, Choose posts the
// matching message. A change of the agent, the kind or a window that concerns this menu leads to
// Refresh, which asks the drop menu to refill. The image lists are counted: the icon procedure and
// the button procedure each take one use at class init and return it at class shutdown.
constexpr uint32_t kMenuStyle = 0x280, kMenuChild = 0;
constexpr uint32_t kTextCode = 59953, kTextLoad = 54455, kTextManage = 54456, kTextSave = 54457;
constexpr uint32_t kIconLoad = 1, kIconSave = 2, kIconManage = 3, kIconCode = 4, kIconButton = 5;
constexpr uint32_t kLastButtonState = 4;
constexpr uint32_t kIconLayer = 2;
constexpr uint32_t kAllMouseFlags = ~0u;
constexpr float kIconSize = 23;

// The lists exist while users is above 0. DrawIcon reaches them by number, in the order a, b, c.
struct Icons {
    HFrameImageList a = nullptr, b = nullptr, c = nullptr;
    uint32_t users = 0;
};
Icons g_icons;
constexpr uint32_t kFileA = 265577, kFileB = 265579, kFileC = 152636;
// The whole cells that fit an image agree with the last arguments in IconsCreate: 64 by 32 holds 2
// by 1 cells of 24, which is 2; 128 by 64 holds 5 by 2, which is 10; and the third image is one
// cell by itself.
constexpr FrCellSize kCell{24, 24}, kImageA{64, 32}, kImageB{128, 64}, kImageC{32, 32};

// Only the first user creates the lists. With two classes the count goes 0 to 1 and creates, then
// 1 to 2 and returns; on the way down 2 to 1 keeps the lists and 1 to 0 closes them.
void IconsCreate() {
    if (g_icons.users++)
        return;
    g_icons.a = FrImgListCreateGrid(ImgFormat(17), 7, 18, &kCell, &kImageA, FileIdName(kFileA).name, 2);
    g_icons.b = FrImgListCreateGrid(ImgFormat(19), 7, 18, &kCell, &kImageB, FileIdName(kFileB).name, 10);
    g_icons.c = FrImgListCreateGrid(ImgFormat(21), 14, 0x100000, &kImageC, &kImageC, FileIdName(kFileC).name, 1);
}

void IconsClose() {
    // The first test stops a call without a user from wrapping the unsigned count below 0.
    if (!g_icons.users || --g_icons.users)
        return;
    HandleCloseClear(&g_icons.a);
    HandleCloseClear(&g_icons.b);
    HandleCloseClear(&g_icons.c);
}

}  // namespace templates_menu

// Gives the number of the image list and the cell within it. Load, save and manage have one fixed
// cell each, whatever the state; the code icon and the button change with it. An unknown kind
// yields -1 for both, which DrawIcon takes as nothing to draw.
TemplatesIconCell TemplatesIconCellOf(uint32_t iconKind, uint32_t state) {
    using namespace templates_menu;
    switch (iconKind) {
    case kIconLoad:
        return {0, 1};
    case kIconSave:
        return {0, 0};
    case kIconManage:
        return {2, 0};
    case kIconCode:
        // The second list holds two cells for each state, the button's at the even numbers and the
        // code icon's at the odd ones. State 2 gives 5 here and 4 for the button; a state above 4
        // is held at 4 and gives 9 and 8, the last two of the ten cells.
        return {1, int32_t(2 * std::min(state, kLastButtonState) + 1)};
    case kIconButton:
        return {1, int32_t(2 * std::min(state, kLastButtonState))};
    default:
        return {-1, -1};
    }
}

namespace templates_menu {

void DrawIcon(HFrame frame, uint32_t iconKind, uint32_t state, const float *rect, uint32_t layer, void *out) {
    const TemplatesIconCell cell = TemplatesIconCellOf(iconKind, state);
    // The order has to match the list numbers that TemplatesIconCellOf returns.
    const HFrameImageList lists[3] = {g_icons.a, g_icons.b, g_icons.c};
    // Besides an unknown icon kind this catches a list that is null, either not created or already
    // closed.
    if (cell.list < 0 || cell.cell < 0 || !lists[cell.list])
        return;
    const FrQuadRect q{rect[0], rect[1], rect[2], rect[3]};
    FrAddImgListImage(frame, &q, lists[cell.list], uint32_t(cell.cell), layer, static_cast<HGrModel *>(out));
}

// An entry's icon: one cell, its state the entry's hover (message 70).
// Its creation value is the icon kind, which a text base would read as a
// text: the icon stands on the plain group.
class TemplatesMenuIcon final : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "TemplatesMenuIcon";
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // Without a creation value the kind is 0, for which no cell exists, so the icon stays
        // blank.
        m_kind = word ? uint32_t(*word) : 0;
        // A picture only: presses go to the entry beneath.
        FrSetMouseFlags(frame, 0, kAllMouseFlags);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kFrMsgFirstUser)
            return false;
        // The state changes the picture of the code icon only: from state 0 to 1 it moves from
        // cell 1 to cell 3, while the other entries keep their single cell.
        m_state = uint32_t(value);
        FrInvalidate(frame);
        return true;
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kIconSize, kIconSize};
    }
    void OnDraw(const FrDrawParams &p) override {
        // The frame may be asked for several layers at once, one bit for each; the icon belongs to
        // layer 2 alone, which is bit value 4.
        if (p.layers & (1u << kIconLayer))
            DrawIcon(frame, m_kind, m_state, p.local, kIconLayer, nullptr);
    }

private:
    uint32_t m_kind = 0, m_state = 0;
};

// The kind and the agent arrive by message after creation. Until then the kind is
// kTemplateKindNone and the agent 0, for which Build offers the manage entry alone.
class TemplatesStorageMenu final : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "TemplatesStorageMenu";
    void OnInitialize() {
        // The toggle beneath the button takes a pointer to its glyph value.
        static constexpr uint32_t kButtonGlyph = kIconButton;
        const UiDropMenuCreate create{TemplatesMenuButtonProc, reinterpret_cast<uintptr_t>(&kButtonGlyph)};
        FrCreate(frame, kMenuStyle, kMenuChild, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&create), nullptr);
        // These are the messages after which a template window may have opened or closed, and with
        // it the state of an entry.
        for (const uint32_t code : {uint32_t(UI_MSG_TEMPLATE_CLOSE), uint32_t(UI_MSG_TEMPLATE_LOAD),
                                    uint32_t(UI_MSG_TEMPLATE_MANAGE), uint32_t(UI_MSG_TEMPLATE_SAVE_OPEN),
                                    uint32_t(UI_MSG_TEMPLATE_CODE_OPEN)})
            FrRegisterMsg(frame, code);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kTemplatesMenuMsgAgent:
            // An unchanged agent causes no refill; the kind below is treated the same way.
            if (uint32_t(value) != m_agent) {
                m_agent = uint32_t(value);
                Refresh();
            }
            return true;
        case kTemplatesMenuMsgKind:
            ASSERTMSG(value <= kTemplateKindNone, "TemplatesStorageMenu: a kind above 2");
            if (value <= kTemplateKindNone && uint32_t(value) != m_kind) {
                m_kind = uint32_t(value);
                Refresh();
            }
            return true;
        case UI_MSG_TEMPLATE_CLOSE: {
            const uint32_t type = UiArg<UI_MSG_TEMPLATE_CLOSE>(value);
            // The numbers are the window types that Build passes to Add: for skills 1, 3 and 6
            // (code, load, save), for equipment 0, 2 and 5, and 4 for the manage window, which
            // both kinds offer. Closing type 3 therefore refreshes a skills menu but not an
            // equipment menu. A new window type has to be entered here and in Build.
            const bool skills = type == 1 || type == 3 || type == 6, equip = type == 0 || type == 2 || type == 5;
            if (type == 4 || (skills && m_kind == kTemplateKindSkill) || (equip && m_kind == kTemplateKindEquip))
                Refresh();
            return false;
        }
        case UI_MSG_TEMPLATE_LOAD:
        case UI_MSG_TEMPLATE_SAVE_OPEN:
            // Both messages carry words that begin with the kind, as Choose fills them, so one way
            // of reading serves both.
            if (const uint32_t *w = UiArg<UI_MSG_TEMPLATE_LOAD>(value); w && w[0] == m_kind)
                Refresh();
            return false;
        case UI_MSG_TEMPLATE_MANAGE:
            // The manage entry appears for each kind, so there is nothing to compare first.
            Refresh();
            return false;
        case UI_MSG_TEMPLATE_CODE_OPEN:
            if (const TemplatesCodeParam *m = UiArg<UI_MSG_TEMPLATE_CODE_OPEN>(value); m && m->kind == m_kind)
                Refresh();
            return false;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kMenuChild)
            return;
        // The sender of the notice is the menu to be filled, and for a checked entry n.data holds
        // its number.
        if (n.code == kCtlNotifyClicked)
            Build(n.sender);
        else if (n.code == kCtlNotifyChecked)
            Choose(uint32_t(n.data));
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kIconSize, kIconSize};
    }
    void OnArranged(const FrArrangedMsg &a) override {
        GmCtlPut(FrGetChild(frame, kMenuChild), 0, 0, a.clientWidth, a.clientHeight);
    }

private:
    // Adds no entries itself, only asks the drop menu to refill; the entries come from Build. Does
    // nothing while the child does not exist.
    void Refresh() {
        if (const HFrame menu = FrGetChild(frame, kMenuChild))
            FrSendMsg(menu, kUiDropMenuMsgRefill, 0, nullptr);
    }
    // Sends the question synchronously and reads the answer from open. If nobody answers it stays
    // 0 and the window counts as closed.
    static bool IsOpen(uint32_t type) {
        uint32_t open = 0;
        FrSendUiMsg(UI_MSG_TEMPLATE_IS_OPEN, UiWord<UI_MSG_TEMPLATE_IS_OPEN>(type), &open);
        return open == 1;
    }
    void Add(HFrame menu, uint32_t entry, uint32_t type, uint32_t icon, uint32_t text, bool forcedOff) {
        const UiDropMenuEntry e{entry, {nullptr, TemplatesMenuIconProc, icon, TextEncodeId(text)}};
        // With forcedOff set the entry is disabled without asking whether its window is open.
        FrSendMsg(menu, forcedOff || IsOpen(type) ? kUiDropMenuMsgAddDisabled : kUiDropMenuMsgAdd,
                  UiWord<kUiDropMenuMsgAdd>(&e), nullptr);
    }
    // Entries depend on what is known: load and save need a kind and an agent, the code entry
    // needs a kind only, and manage is there in any case. Equipment with an agent gives the window
    // types 2, 5, 4 and 0 in that order; without an agent 4 and 0 remain.
    void Build(HFrame menu) {
        // The stored templates of this kind are loaded when the menu is first filled for it, and
        // not again while the store reports them as loaded.
        if (m_kind != kTemplateKindNone && !AcctCliTemplateIsLoaded(int32_t(m_kind)))
            AcctCliTemplateLoadAll(int32_t(m_kind));
        const bool skills = m_kind == kTemplateKindSkill;
        if (m_kind != kTemplateKindNone && m_agent) {
            // In an instance of type 1 this entry is disabled even though its window is closed;
            // the others depend on their windows alone.
            Add(menu, kTemplatesEntryLoad, skills ? 3 : 2, kIconLoad, kTextLoad, MsCliGetInstanceType() == 1);
            Add(menu, kTemplatesEntrySave, skills ? 6 : 5, kIconSave, kTextSave, false);
        }
        Add(menu, kTemplatesEntryManage, 4, kIconManage, kTextManage, false);
        if (m_kind != kTemplateKindNone)
            Add(menu, kTemplatesEntryCode, skills ? 1 : 0, kIconCode, kTextCode, false);
    }
    // Opens no window itself. Each entry posts one message with the current kind, and the load,
    // save and code messages add the agent.
    void Choose(uint32_t entry) {
        switch (entry) {
        case kTemplatesEntryCode: {
            const TemplatesCodeParam param{m_agent, m_kind, u"", nullptr};
            FrPostUi<UI_MSG_TEMPLATE_CODE_OPEN>(&param);
            break;
        }
        case kTemplatesEntryLoad: {
            // The kind comes first and the agent second; OnMessage relies on this when it compares
            // the first word with m_kind.
            const uint32_t words[2] = {m_kind, m_agent};
            FrPostUi<UI_MSG_TEMPLATE_LOAD>(words);
            break;
        }
        case kTemplatesEntryManage: {
            const uint32_t kind = m_kind;
            FrPostUi<UI_MSG_TEMPLATE_MANAGE>(&kind);
            break;
        }
        case kTemplatesEntrySave: {
            const uint32_t words[2] = {m_kind, m_agent};
            FrPostUi<UI_MSG_TEMPLATE_SAVE_OPEN>(words);
            break;
        }
        default:
            // An entry number that Build does not hand out is logged and otherwise ignored.
            LogPrintf(1, "TemplatesStorageMenu: entry %u", entry);
            break;
        }
    }

    uint32_t m_agent = 0;
    // Decides which entries Build offers, which window types they ask about and which broadcasts
    // lead to a refill.
    uint32_t m_kind = kTemplateKindNone;
};

}  // namespace templates_menu

uintptr_t TemplatesMenuIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace templates_menu;
    // The lists are only counted on the way: both messages still go on to UiCtlNamedProc.
    if (msg->id == kFrMsgClassInit)
        IconsCreate();
    else if (msg->id == kFrMsgClassShutdown)
        IconsClose();
    return UiCtlNamedProc<TemplatesMenuIcon, TemplatesMenuIconProc>(msg, value, out);
}

// The menu's button: the drop menu's toggle with the button cells of list B
// (closed, open, under the mouse).
uintptr_t TemplatesMenuButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace templates_menu;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlToggleBtnProc;
        // What is not answered here falls to the toggle button, so pressing and checking work as
        // they do there.
        break;
    case kFrMsgClassInit:
        FrNameProc(TemplatesMenuButtonProc, "TemplatesMenuButton");
        IconsCreate();
        break;
    case kFrMsgClassShutdown:
        IconsClose();
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        if (!e)
            break;
        // Unchecked, checked and highlighted become states 0, 1 and 2, which the button kind turns
        // into cells 0, 2 and 4. Other parts get ~0u and are not drawn.
        const uint32_t state = e->kind == kUiTogglePartUnchecked ? 0 : e->kind == kUiTogglePartChecked ? 1
                               : e->kind == kUiTogglePartHighlight                                    ? 2
                                                                                                      : ~0u;
        if (state != ~0u)
            DrawIcon(msg->frame, kIconButton, state, e->rect, e->layer, e->out);
        // Returned for the parts that were left out as well, so the toggle button does not draw
        // its own look for them.
        return 0;
    }
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired) {
            *m->desired = {kIconSize, kIconSize};
            // Returning here keeps the base from replacing the fixed size with its own
            // measurement.
            return 0;
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t TemplatesStorageMenuProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_menu::TemplatesStorageMenu, TemplatesStorageMenuProc>(msg, value, out);
}
