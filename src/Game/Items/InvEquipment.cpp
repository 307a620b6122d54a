// The equipment page: the shown agent's nine equipment places with their
// empty-place pictures, its doll and, for the own character, the gold, the
// cape place and the buttons; drops on a place equip the item on that agent.
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"
#include "Game/Ctl/GmItemApi.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace inv_equipment {

// Keeps a page of child controls in step with one agent, held in agent, inventory and own. Show
// sets those three and then redraws everything that depends on them. Later item and guild messages
// redraw just the places or the cape they touch. A place's drop is turned into a posted equip
// request; the page does not change its own state for it and waits for the item messages. Children
// are found again by id, so Build must run before any refresh is of use. The controls that come
// from g_services are chosen once, in Build.
const InvServices *g_services = nullptr;

// Indexed by equipment slot, 0 to 8, in the same order as kPlaceNames, items and the child ids
// from kInvEquipFirstPlace. A change of order in one of them gives a place the wrong picture or
// name.
constexpr uint32_t kPictures[kInvEquipSlots] = {
    kInvPicturePrimary, kInvPictureSecondary, kInvPictureChest,    kInvPictureLegs,     kInvPictureHelm,
    kInvPictureBoots,   kInvPictureGloves,    kInvPictureCostume1, kInvPictureCostume2,
};
constexpr const char16_t *kPlaceNames[kInvEquipSlots] = {u"PrimaryHand", u"SecondaryHand", u"ChestArmor",
                                                         u"LegArmor",    u"Helm",          u"Boots",
                                                         u"Gloves",      u"Costume1",      u"Costume2"};
constexpr uint32_t kOwnBackground = 134757, kHeroBackground = 229440;
constexpr float kBackgroundSide = 256;
constexpr uint32_t kButtonStyle = 0x20000, kTextSets = 1160, kTextPvp = 50515;
constexpr uint32_t kGoldStyle = 0x9000;
// Lowest guild status that counts as having the emblem: 19 gives the plain cape picture and tip,
// 20 the emblem ones.
constexpr uint32_t kGuildEmblemStatus = 20;
constexpr uint32_t kTipCape = 805, kTipCapeEmblem = 804, kTipSaveLoad = 54245;
constexpr uint32_t kNoSlot = 9;
constexpr uint32_t kButtonPressed = 6;
constexpr uint32_t kDollAgent = 84, kSaveLoadAgent = 70;
// The template menu's kind (71): the equipment's.
constexpr uint32_t kSaveLoadKind = 71, kSaveLoadEquipment = 1;

// Children shown for the own character only (the cape switch also needs
// the guild's emblem).
constexpr uint32_t kOwnOnly[] = {kInvEquipSets, kInvEquipGold, kInvEquipCape, kInvEquipFirstPlace + 7,
                                 kInvEquipFirstPlace + 8, kInvEquipVisCape + 1, kInvEquipVisCape + 2,
                                 kInvEquipVisCape + 3};

// The form where no form file names it: the armour on the left, the hands
// and costumes on the right, the doll between them, gold and buttons below.
constexpr FrFormControlDef kForm[] = {
    {kInvEquipBackground, 0, 0, 256, 256, 2 | 8, 0, 0},
    {kInvEquipFirstPlace + 4, 8, 8, 39, 48, 2 | 8, 0, 0},      // helm
    {kInvEquipFirstPlace + 2, 8, 58, 39, 48, 2 | 8, 0, 0},     // chest
    {kInvEquipFirstPlace + 6, 8, 108, 39, 48, 2 | 8, 0, 0},    // gloves
    {kInvEquipFirstPlace + 3, 8, 158, 39, 48, 2 | 8, 0, 0},    // legs
    {kInvEquipFirstPlace + 5, 8, 208, 39, 48, 2 | 8, 0, 0},    // boots
    {kInvEquipFirstPlace + 0, 209, 8, 39, 48, 4 | 8, 0, 0},    // primary hand
    {kInvEquipFirstPlace + 1, 209, 58, 39, 48, 4 | 8, 0, 0},   // secondary hand
    {kInvEquipFirstPlace + 7, 209, 108, 39, 48, 4 | 8, 0, 0},  // first costume
    {kInvEquipFirstPlace + 8, 209, 158, 39, 48, 4 | 8, 0, 0},  // second costume
    {kInvEquipCape, 209, 208, 39, 48, 4 | 8, 0, 0},
    {kInvEquipDoll, 52, 8, 152, 170, 2 | 8, 0, 0},
    {kInvEquipVisCape, 56, 182, 34, 24, 2 | 8, 0, 0},
    {kInvEquipVisCape + 1, 92, 182, 34, 24, 2 | 8, 0, 0},
    {kInvEquipVisCape + 2, 128, 182, 34, 24, 2 | 8, 0, 0},
    {kInvEquipVisCape + 3, 164, 182, 34, 24, 2 | 8, 0, 0},
    {kInvEquipGold, 52, 210, 110, 20, 2 | 8, 0, 0},
    {kInvEquipSets, 52, 232, 100, 22, 2 | 8, 0, 0},
    {kInvEquipSaveLoad, 156, 232, 24, 22, 2 | 8, 0, 0},
    {kInvEquipPvpItem, 182, 232, 24, 22, 2 | 8, 0, 0},
};
// The coordinates of kForm are laid out for this size: the right column ends at 209 + 39 = 248,
// eight units from the edge like the left one, and the lowest row ends at 208 + 48 = 256. Rows are
// 50 apart, 48 for the place and 2 for the gap.
constexpr FrSizeInt kFormSize{256, 256};

class CInvEquipment : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvEquipment";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // 0 while no agent is shown. Show compares against it, so asking for the agent already shown
    // costs nothing, and a fresh page ignores a Show(0).
    uint32_t agent = 0;
    uint32_t inventory = 0;
    // The items as last sent to the places, 0 for an empty one. RefreshItem needs these old ids to
    // find the place an item has left, and OnNotifyChild uses them to drop requests that would
    // change nothing.
    uint32_t items[kInvEquipSlots] = {};
    bool own = true;

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
        for (const uint32_t code :
             {uint32_t(UI_MSG_INVENTORY_SHOWN_AGENT), uint32_t(UI_MSG_GUILD_JOINED), uint32_t(UI_MSG_GUILD_LEFT),
              uint32_t(UI_MSG_GUILD_STATUS), uint32_t(UI_MSG_ITEM_CHANGED),
              uint32_t(UI_MSG_ITEM_EQUIPPED), uint32_t(UI_MSG_ITEM_UNEQUIPPED)})
            FrRegisterMsg(frame, code);
        // The children must exist before RefreshCape looks them up by id. The built-in layout is
        // defined just when FrSetForm reports that it has no form of that name.
        Build();
        if (!FrSetForm(frame, u"Inventory-Equipment"))
            FrFormDefine(frame, u"Inventory-Equipment", &kFormSize, std::size(kForm), kForm);
        RefreshCape();
    }

    void Build() {
        const HFrame background = FrCreate(frame, 0, kInvEquipBackground, CtlImgProc, 0, u"Background");
        FrSetOrder(background, 0);
        SetBackground();
        const HFrame sets = FrCreate(frame, kButtonStyle, kInvEquipSets, UiCtlBtnProc, 0, u"ConfigEquipSets");
        CtlBtnSetText(sets, TextEncodeId(kTextSets));
        FrSetOrder(sets, 4);
        // Without the service a plain group control stands in, so the child id and its place in
        // the form remain valid. Gold and the template menu below do the same.
        const FrProc doll = g_services && g_services->doll ? g_services->doll : CtlDefGroupProc;
        FrSetOrder(FrCreate(frame, 0, kInvEquipDoll, doll, 0, u"Doll"), 1);
        for (uint32_t i = 0; i < kInvEquipSlots; ++i) {
            const HFrame place = FrCreate(frame, 0, kInvEquipFirstPlace + i, InvSlotProc, 0, kPlaceNames[i]);
            // Slot i accepts the single bit 1 << i, so the helm at index 4 gets mask 16. The
            // slot's drag rules read this mask when an item is held over it.
            FrSendMsg(place, kInvSlotMsgAcceptMask, 1u << i, nullptr);
            FrSetOrder(place, 2);
            // No agent is set yet during Build, so this gives the place item 0 and its empty
            // picture.
            RefreshPlace(i);
        }
        const FrProc gold = g_services && g_services->gold ? g_services->gold : CtlDefGroupProc;
        const HFrame goldFrame = FrCreate(frame, kGoldStyle, kInvEquipGold, gold, 0, u"Gold");
        FrPushProc(goldFrame, UiCtlPanelProc, 0);
        FrSetOrder(goldFrame, 5);
        // Decided once, when the page is built. If the condition fails there is no such child,
        // although the form still has an entry for it.
        if (ChCliOwnPlayerGetFlag11() && MsCliGetInstanceType() == 0) {
            const HFrame pvp = FrCreate(frame, kButtonStyle, kInvEquipPvpItem, UiCtlBtnProc, 0, u"PvpItem");
            CtlBtnSetText(pvp, TextEncodeId(kTextPvp));
            FrSetOrder(pvp, 3);
        }
        // Uses the same slot control as the nine places but is sent no accept mask, so its mask
        // stays 0. It gets no item from this page either, just a picture and a tip.
        const HFrame cape = FrCreate(frame, 0, kInvEquipCape, InvSlotProc, 0, u"Cape");
        FrSetOrder(cape, 2);
        const FrProc saveLoad = g_services && g_services->saveLoad ? g_services->saveLoad : CtlDefGroupProc;
        const HFrame menu =
            FrCreate(frame, ChCliOwnPlayerGetFlag11() ? 0 : 1, kInvEquipSaveLoad, saveLoad, 0, u"SaveLoad");
        // The message number has a meaning for the real menu alone, so the plain group that may
        // stand in for it is not sent it.
        if (g_services && g_services->saveLoad)
            FrSendMsg(menu, kSaveLoadKind, kSaveLoadEquipment, nullptr);
        FrSetTip(menu, 0, UiCtlTipProc, TextEncodeId(kTipSaveLoad), 0);
        const FrPoint near{10, 5};
        FrSetTipParams(menu, 0, 0, &near);
        FrSetOrder(menu, 3);
        constexpr const char16_t *kSwitchNames[kInvVisibilityKinds] = {u"VisCape", u"VisHelm", u"VisCostume1",
                                                                       u"VisCostume2"};
        // k serves twice: added to the first id it names the child, and as the creation argument
        // it tells the switch which kind it is for.
        for (uint32_t k = 0; k < kInvVisibilityKinds; ++k)
            FrSetOrder(FrCreate(frame, 0, kInvEquipVisCape + k, InvVisibilityStatusProc, k, kSwitchNames[k]), 3);
    }

    HFrame Place(uint32_t i) const { return FrGetChild(frame, int32_t(kInvEquipFirstPlace + i)); }

    // Reads own, so Show must set that first. If the picture can't be loaded or no material is
    // made, the image keeps what it had.
    void SetBackground() {
        const HFrame image = FrGetChild(frame, kInvEquipBackground);
        HGrTexture texture = GrTextureCreateFromFile(FileIdName(InvEquipBackgroundFile(own)).name, 16);
        if (!image || !texture)
            return;
        const uint32_t op = 7, stage = 18;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 992, 0);
        HandleCloseClear(&texture);
        if (!material)
            return;
        const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {kBackgroundSide, kBackgroundSide};
        CtlImgSetImage(image, material, extent, origin, natural);
        HandleCloseClear(&material);
    }

    // Flags for slot i from the cached item and the shown value of the same query, so items[i]
    // must be fresh. An item with shown 0 is drawn disabled; an empty place never is. The two hand
    // places get the near tip. Places that pass the slot mask test can't be dragged from while the
    // agent is a hero.
    uint32_t PlaceFlags(uint32_t i, uint32_t shown) const {
        uint32_t f = 0;
        if (items[i] && shown == 0)
            f |= kInvSlotDisabled;
        if (i <= 1)
            f |= kInvSlotTipNear;
        if (GmItemSlotMaskHasSlot2To8(1u << i) && agent && ChCliHeroGetByAgent(agent))
            f |= kInvSlotNoDrag;
        return f;
    }

    void RefreshPlace(uint32_t i) {
        uint32_t shown = 0;
        // Without an inventory both the item and shown stay 0, which clears the place. The item is
        // stored before PlaceFlags reads it.
        items[i] = inventory ? ItCliAgentGetEquippedItem(inventory, i, &shown) : 0;
        const HFrame place = Place(i);
        FrSendMsg(place, kInvSlotMsgItem, items[i], nullptr);
        // This replaces the slot's whole flag word, so PlaceFlags has to return the complete set
        // and not just a change.
        FrSendMsg(place, kInvSlotMsgFlags, PlaceFlags(i, shown), nullptr);
        FrSendMsg(place, kInvSlotMsgPicture, items[i] ? uint32_t(kInvPictureFilled) : kPictures[i], nullptr);
    }

    void RefreshCape() {
        const uint32_t status = GuCliGuildGetStatus(0);
        const bool emblem = status >= kGuildEmblemStatus;
        // The one switch with two conditions, and therefore left out of kOwnOnly: here it is shown
        // for the own character with an emblem. Both a new agent and a new guild status must lead
        // here.
        if (const HFrame vis = FrGetChild(frame, kInvEquipVisCape))
            FrShow(vis, own && emblem);
        const HFrame cape = FrGetChild(frame, kInvEquipCape);
        FrSendMsg(cape, kInvSlotMsgPicture, emblem ? kInvPictureCapeEmblem : kInvPictureCape, nullptr);
        FrSetTip(cape, 0, UiCtlTipProc, TextEncodeId(emblem ? kTipCapeEmblem : kTipCape), 0);
        const FrPoint near{10, 5};
        FrSetTipParams(cape, 0, 0, &near);
    }

    void Show(uint32_t a) {
        if (a == agent)
            return;
        agent = a;
        inventory = a ? GmItemGetAgentInventory(a) : 0;
        // Must come before SetBackground, the loop over kOwnOnly and RefreshCape, which all read
        // it; inventory must likewise be set before RefreshPlace.
        own = a == ChCliGetControlledAgentId();
        SetBackground();
        for (const uint32_t id : kOwnOnly)
            if (const HFrame child = FrGetChild(frame, int32_t(id)))
                FrShow(child, own);
        RefreshCape();
        for (uint32_t i = 0; i < kInvEquipSlots; ++i)
            RefreshPlace(i);
        FrSendMsg(FrGetChild(frame, kInvEquipDoll), kDollAgent, a, nullptr);
        if (g_services && g_services->saveLoad)
            FrSendMsg(FrGetChild(frame, kInvEquipSaveLoad), kSaveLoadAgent, a, nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId >= kInvEquipFirstPlace && n.childId < kInvEquipFirstPlace + kInvEquipSlots) {
            const uint32_t slot = n.childId - kInvEquipFirstPlace;
            if (n.code != kInvNotifyEquip)
                return;
            const uint32_t item = uint32_t(n.data);
            // Dropping the item already in this place, or dropping with no agent shown, asks for
            // nothing. The request names the item and the agent but not the slot.
            if (item == items[slot] || !agent)
                return;
            const uint32_t w[2] = {item, agent};
            FrPostUi<UI_MSG_ITEM_EQUIP>(w);
            return;
        }
        if (n.childId == kInvEquipSets && n.code == kButtonPressed)
            FrNotifyParent(frame, kInvEquipNotifySets, 0, nullptr);
        else if (n.childId == kInvEquipPvpItem && n.code == kButtonPressed)
            FrNotifyParent(frame, kInvEquipNotifyPvp, 0, nullptr);
    }

    // Compares the item with both the cached and the current content of a place. If item 501 moves
    // from slot 0 to slot 1, slot 0 matches through items[0] and slot 1 through now, so the old
    // place is emptied and the new one filled by one call.
    void RefreshItem(uint32_t item) {
        for (uint32_t i = 0; i < kInvEquipSlots; ++i) {
            uint32_t shown = 0;
            const uint32_t now = inventory ? ItCliAgentGetEquippedItem(inventory, i, &shown) : 0;
            if (items[i] == item || now == item)
                RefreshPlace(i);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kInvEquipMsgAgent:
            Show(UiArg<kInvEquipMsgAgent>(value));
            return true;
        case UI_MSG_INVENTORY_SHOWN_AGENT:
            // A question to the page: the sender passes the address of a word and gets the shown
            // agent in it, 0 for none.
            if (uint32_t *out = UiArg<UI_MSG_INVENTORY_SHOWN_AGENT>(value))
                *out = agent;
            return false;
        case UI_MSG_GUILD_JOINED:
        case UI_MSG_GUILD_LEFT:
            RefreshCape();
            return false;
        case UI_MSG_GUILD_STATUS:
            // The own guild is guild 0.
            if (const uintptr_t *w = UiArg<UI_MSG_GUILD_STATUS>(value); w && w[0] == 0)
                RefreshCape();
            return false;
        // The equipped and unequipped messages carry the item in word 1, the changed message below
        // in word 0.
        case UI_MSG_ITEM_EQUIPPED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_EQUIPPED>(value))
                RefreshItem(w[1]);
            return false;
        case UI_MSG_ITEM_UNEQUIPPED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_UNEQUIPPED>(value))
                RefreshItem(w[1]);
            return false;
        case UI_MSG_ITEM_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_CHANGED>(value))
                RefreshItem(w[0]);
            return false;
        default:
            return false;
        }
    }
};

}  // namespace inv_equipment

uint32_t InvEquipBackgroundFile(bool own) {
    return own ? inv_equipment::kOwnBackground : inv_equipment::kHeroBackground;
}

// Keeps the pointer and not a copy, so the structure must outlive its use here. Null is allowed
// and leads to the plain group controls. Pages already built keep the doll, gold and menu controls
// they were made with.
void InvSetServices(const InvServices *services) {
    inv_equipment::g_services = services;
}

const InvServices *InvGetServices() {
    return inv_equipment::g_services;
}

uintptr_t InvEquipmentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_equipment::CInvEquipment, InvEquipmentProc>(msg, value, out);
}
