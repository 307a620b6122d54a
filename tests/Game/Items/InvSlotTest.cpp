// The inventory slot in a test window over the item client's own items:
// clicks against the drag threshold through the window's pointer, a drag
// from one slot onto another, drops turned into notifications or item
// requests, the drag cancelled when its item leaves, and the hover
// notification of a drag held over a slot.
#include <cstring>
#include <vector>

#include "Client/Char/CharData.h"
#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace inv_slot_test {

constexpr uint32_t kOwner = 10, kCarried = 800, kEquipment = 801;

struct Note {
    uint32_t child, code, a, b;
    bool operator==(const Note &) const = default;
};
std::vector<Note> g_notes;
std::vector<std::vector<uint32_t>> g_sent;
std::vector<std::pair<uint32_t, std::vector<uint32_t>>> g_posts;

uintptr_t WindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        Note note{n->childId, n->code, 0, 0};
        if (n->code == kInvNotifyPlace) {
            const auto *p = reinterpret_cast<const InvSlotPlace *>(n->data);
            note.a = p->item;
            note.b = p->split;
        } else if (n->code == kInvNotifyHover || n->code == kInvNotifyEquip) {
            note.a = uint32_t(n->data);
        }
        if (n->code >= kInvNotifyBookEntry && n->code <= kInvNotifyDragEnd)
            g_notes.push_back(note);
    }
    if (msg->id == UI_MSG_DYE_OPEN)
        g_posts.push_back({UI_MSG_DYE_OPEN, {UiArg<UI_MSG_DYE_OPEN>(value)}});
    if (msg->id == UI_MSG_ITEM_SALVAGE_KIT) {
        const uint32_t *w = UiArg<UI_MSG_ITEM_SALVAGE_KIT>(value);
        g_posts.push_back({UI_MSG_ITEM_SALVAGE_KIT, {w[0], w[1]}});
    }
    if (msg->id == UI_MSG_ITEM_UPGRADE_START) {
        const uint32_t *w = UiArg<UI_MSG_ITEM_UPGRADE_START>(value);
        g_posts.push_back({UI_MSG_ITEM_UPGRADE_START, {w[1], w[2], w[3]}});
    }
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

class InvSlot : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kCarried, 20, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagEquipment, 0, kEquipment, 9, 0), 1u);
        g_notes.clear();
        g_sent.clear();
        g_posts.clear();
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        parent = MakeParent(WindowProc);
        for (const uint32_t code : {uint32_t(UI_MSG_DYE_OPEN), uint32_t(UI_MSG_ITEM_SALVAGE_KIT),
                                    uint32_t(UI_MSG_ITEM_UPGRADE_START)})
            FrRegisterMsg(parent, code);
        // The first item type with an equipment place.
        for (uint32_t type = 1; type < 46 && !wearable; ++type)
            if (ItCliItemTypeGetEquipSlot(type) != 9 && type != 3 && type != 10)
                wearable = type;
        ASSERT_NE(wearable, 0u);
    }
    void TearDown() override {
        FrDragCancel();
        if (parent)
            FrDestroy(parent);
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // An item of that type and flags at that place of the carried bag.
    static void Item(uint32_t id, uint32_t type, uint32_t flags = 0, uint32_t slot = 0, uint32_t bag = kCarried) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, flags, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), nullptr, 0);
        ASSERT_EQ(ItCliInvPlace(kOwner, id, bag, slot), 1u);
    }
    HFrame Slot(uint32_t id, FrPoint at, uint32_t item, uint32_t flags, uint32_t mask = 0) {
        const HFrame slot = FrCreate(parent, 0, id, InvSlotProc, 0, nullptr);
        FrSendMsg(slot, kInvSlotMsgPicture, kInvPictureFilled, nullptr);
        FrSendMsg(slot, kInvSlotMsgFlags, flags, nullptr);
        FrSendMsg(slot, kInvSlotMsgAcceptMask, mask, nullptr);
        FrSendMsg(slot, kInvSlotMsgItem, item, nullptr);
        return Place(slot, at, {39, 48});
    }
    static void Send(HFrame f, uint32_t id, const void *record) {
        FrSendInternal(&FrLookup(f)->msg, id, reinterpret_cast<uintptr_t>(record), nullptr);
    }
    // The answer of a drag query, then the drop, as the frame system sends
    // them to the target.
    uintptr_t Query(HFrame slot, uint32_t kind, uint32_t item, uint32_t modifiers = 0) {
        uintptr_t accept = 0;
        const FrDragMsg d{0, 0, kind, reinterpret_cast<const void *>(uintptr_t(item)),
                          reinterpret_cast<uintptr_t>(&accept), modifiers, 0};
        Send(slot, kFrMsgDragOver, &d);
        return accept;
    }
    uintptr_t QueryAndDrop(HFrame slot, uint32_t kind, uint32_t item, uint32_t modifiers = 0) {
        uintptr_t accept = Query(slot, kind, item, modifiers);
        const FrDragMsg d{0, 0, kind, reinterpret_cast<const void *>(uintptr_t(item)),
                          reinterpret_cast<uintptr_t>(&accept), modifiers, 0};
        Send(slot, kFrMsgDrop, &d);
        return accept;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> out;
        for (const auto &w : g_sent)
            out.push_back(w.empty() ? 0 : w[0]);
        return out;
    }
    // Press at the slot's middle, move by dx, release there.
    void PressMoveRelease(float dx) {
        const float unit = FrGetPixelSize();
        Press(20, 24);
        MoveTo(20 + dx * unit, 24, true);
        Release(20 + dx * unit, 24);
    }

    CPropContext *context = nullptr;
    HFrame parent = 0;
    uint32_t wearable = 0;
};

TEST_F(InvSlot, TwoUnitsOfMovementIsAClickThreeStartADrag) {
    Item(500, 2);
    const HFrame slot = Slot(4, {0, 0}, 500, kInvSlotAcceptItem);
    ASSERT_EQ(FrGetMouseOverFrame(), 0u);
    PressMoveRelease(2);
    EXPECT_EQ(g_notes, (std::vector<Note>{{4, kInvNotifyClick, 0, 0}}));

    g_notes.clear();
    Press(20, 24);
    MoveTo(23, 24, true);
    // The drag's cursor frame is named, so a capture sees the drag.
    const auto dragImage = [] {
        const HFrame root = FrGetRootFrame();
        for (HFrame c = FrGetRelative(root, kFrRelSiblingFirst, 0); c; c = FrGetRelative(root, kFrRelSiblingNext, c))
            if (FrHasProcNamed(c, "InvDragImage"))
                return c;
        return HFrame(0);
    };
    EXPECT_TRUE(dragImage()) << "the dragged item's picture";
    // The item leaves its place while it is dragged: the drag ends.
    const uint32_t removed[4] = {kOwner, 500, 0, 0};
    FrPostUi<UI_MSG_ITEM_REMOVED>(removed);
    Release(23, 24);
    EXPECT_EQ(g_notes, (std::vector<Note>{{4, kInvNotifyDragEnd, 0, 0}}));
    Frame();
    EXPECT_FALSE(dragImage()) << "gone with the drag";
    (void)slot;
}

TEST_F(InvSlot, ASlotThatKeepsItsItemClicksButNeverDrags) {
    Item(500, 2);
    Slot(4, {0, 0}, 500, kInvSlotAcceptItem | kInvSlotNoDrag);
    PressMoveRelease(6);
    EXPECT_EQ(g_notes, (std::vector<Note>{{4, kInvNotifyClick, 0, 0}}));
}

TEST_F(InvSlot, AnItemDraggedOntoAnotherSlotIsPlacedThere) {
    Item(500, 2);
    Slot(4, {0, 0}, 500, kInvSlotAcceptItem);
    Slot(5, {100, 0}, 0, kInvSlotAcceptItem);
    Drag({20, 24}, {120, 24});
    EXPECT_EQ(g_notes, (std::vector<Note>{{5, kInvNotifyPlace, 500, 0}, {4, kInvNotifyDragEnd, 0, 0}}));
}

TEST_F(InvSlot, ItemDropsEquipOrPlaceByTheSlotsMaskAndFlags) {
    const uint32_t mask = 1u << ItCliItemTypeGetEquipSlot(wearable);
    Item(500, wearable);
    Item(501, wearable, 0, 3, kEquipment);
    Item(502, 2, 0, 4);
    const HFrame place = Slot(1, {0, 0}, 0, kInvSlotAcceptItem, mask);
    const HFrame occupied = Slot(2, {50, 0}, 502, kInvSlotAcceptItem | kInvSlotRefuseEquipped);
    const HFrame empty = Slot(3, {100, 0}, 0, kInvSlotAcceptItem | kInvSlotRefuseEquipped);
    // Equipping wins over placing even with the slot taking items.
    EXPECT_EQ(QueryAndDrop(place, kInvDragItem, 500), uintptr_t(kInvAcceptEquip));
    // An equipped item: refused by an occupied cell that refuses those, a
    // split asked for on an empty one.
    EXPECT_EQ(QueryAndDrop(occupied, kInvDragItem, 501), 0u);
    EXPECT_EQ(QueryAndDrop(empty, kInvDragItem, 501, 0x4), uintptr_t(kInvAcceptPlace));
    // A slot's own item is never dropped on itself.
    EXPECT_EQ(QueryAndDrop(occupied, kInvDragItem, 502), 0u);
    EXPECT_EQ(g_notes, (std::vector<Note>{{1, kInvNotifyEquip, 500, 0}, {3, kInvNotifyPlace, 501, 1}}));
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(InvSlot, ToolDropsSendTheirRequests) {
    constexpr uint32_t kTarget = 510, kArmour = 511, kKit = 512, kDye = 513, kSalvage = 514;
    Item(kTarget, 2, 0x10000, 0);
    Item(kArmour, wearable, 0, 1);
    Item(kKit, 29, 0, 2);
    Item(kDye, 10, 0, 3);
    Item(kSalvage, 29, 0, 4);
    const HFrame target = Slot(1, {0, 0}, kTarget, kInvSlotAcceptItem);
    const HFrame armour = Slot(2, {50, 0}, kArmour, kInvSlotAcceptItem);
    EXPECT_EQ(QueryAndDrop(target, kInvDragKit, kKit), uintptr_t(kInvAcceptKit));
    // The item is salvaged in full by a kit of no special kind.
    EXPECT_EQ(QueryAndDrop(target, kInvDragSalvage, kSalvage), uintptr_t(kInvAcceptSalvage));
    // A kit never acts on itself.
    EXPECT_EQ(QueryAndDrop(Slot(3, {100, 0}, kKit, 0), kInvDragKit, kKit), 0u);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{114, 125}));
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>(g_sent[0].begin() + 1, g_sent[0].end()), (std::vector<uint32_t>{kKit, kTarget}));
    EXPECT_EQ(std::vector<uint32_t>(g_sent[1].begin() + 1, g_sent[1].end()),
              (std::vector<uint32_t>{kOwner, kSalvage, kTarget}));
    ASSERT_EQ(g_posts.size(), 1u);
    EXPECT_EQ(g_posts[0], (std::pair<uint32_t, std::vector<uint32_t>>{UI_MSG_ITEM_SALVAGE_KIT, {kTarget, kSalvage}}));
    // Dyes need an item of the controlled character: none here.
    EXPECT_EQ(Query(target, kInvDragDye, kDye), 0u);
    (void)armour;
}

TEST_F(InvSlot, AContainerFillingABagPositionAnswersButTakesNoDrop) {
    Item(520, 3);
    ItCliItem *container = ItCliItemFind(520);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 1, 802, 10, 520), 1u);
    Item(521, 2, 0, 5);
    const HFrame bagPlace = Slot(1, {0, 0}, 520, 0);
    EXPECT_EQ(QueryAndDrop(bagPlace, kInvDragItem, 521), uintptr_t(kInvAcceptBagPlace));
    EXPECT_TRUE(g_notes.empty());
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(InvSlot, ADragHeldOverASlotForHalfASecondNotifiesOnce) {
    Item(500, 2);
    Item(501, 2, 0, 1);
    const HFrame slot = Slot(4, {0, 0}, 501, kInvSlotAcceptItem);
    Send(slot, kFrMsgDropTarget, reinterpret_cast<const void *>(uintptr_t(1)));
    EXPECT_EQ(Query(slot, kInvDragItem, 500), uintptr_t(kInvAcceptPlace));
    Frame(300);
    EXPECT_TRUE(g_notes.empty());
    Send(slot, kFrMsgDropTarget, nullptr);
    Frame(400);
    EXPECT_TRUE(g_notes.empty());
    Send(slot, kFrMsgDropTarget, reinterpret_cast<const void *>(uintptr_t(1)));
    ASSERT_TRUE(FramesUntil([] { return !g_notes.empty(); }));
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_EQ(g_notes, (std::vector<Note>{{4, kInvNotifyHover, 501, 0}}));
}

}  // namespace inv_slot_test

namespace inv_slot_test {

// The grab cursor shows over a slot with an item, also when the item came
// before the pointer did, and goes with the item.
TEST_F(InvSlot, ThePointerOverASlotWithAnItemShowsTheGrabCursor) {
    Item(500, 2);
    const HFrame slot = Slot(4, {0, 0}, 500, kInvSlotAcceptItem);
    const HGrTexture grab = FrCursorLoadNamed(FileIdName(134684).name);
    MoveTo(200, 200);
    MoveTo(20, 24);
    ASSERT_NE(FrCursorSelectedForTest(), nullptr);
    EXPECT_EQ(FrCursorSelectedForTest()->named, grab);
    EXPECT_EQ(FrCursorSelectedForTest()->hotX, 7u);
    EXPECT_EQ(FrCursorSelectedForTest()->hotY, 14u);
    FrSendMsg(slot, kInvSlotMsgItem, 0, nullptr);
    MoveTo(21, 24);
    EXPECT_TRUE(!FrCursorSelectedForTest() || FrCursorSelectedForTest()->named != grab);
}

}  // namespace inv_slot_test

namespace inv_slot_test {

// The empty-place pictures come from the sheet of the current character's
// look, chosen as the first slot makes them: without a composite the plain
// one, with one whose appearance field 6 is set the other.
TEST_F(InvSlot, TheEmptyPlacePicturesFollowTheCurrentCharactersLook) {
    constexpr uint32_t kOther = 157726, kPlain = 157728;
    PutArt({kOther, 260, 256, 0xFFC02020});
    PutArt({kPlain, 260, 256, 0xFF2020C0});
    // The texture data of a sheet as the picture list loads it.
    std::vector<HGrTexture> held;
    const auto sheet = [&](uint32_t file) {
        held.push_back(GrTextureCreateFromFile(FileIdName(file).name, 112));
        const CIGrTexture *t = GrTextureResolve(HandleOf(held.back()));
        return t ? t->data : nullptr;
    };
    const CIGrTextureData *other = sheet(kOther), *plain = sheet(kPlain);
    ASSERT_NE(other, plain);
    // Which sheet the empty helm place draws.
    const auto shown = [&](uint32_t appearance, bool composite) -> uint32_t {
        HComposite c = composite ? CpsPlayerCreate(0, 0, appearance, Vec3{}, nullptr, nullptr) : nullptr;
        CpsSetCurrent(c);
        const HFrame slot = Slot(4, {0, 0}, 0, 0);
        FrSendMsg(slot, kInvSlotMsgPicture, kInvPictureHelm, nullptr);
        Frame();
        const CIGrTextureData *drawn = nullptr;
        const CArray<FrContentLayer> &layers = FrLookup(slot)->content.layers;
        if (layers.count && layers.data[0].count)
            if (const CGrModel *m = GrModelFromHandle(layers.data[0].models[0]); m && m->partCount) {
                const CGrMaterial *material = m->parts[0].material;
                if (material && material->textureSet && material->textureSet->textures.count)
                    drawn = material->textureSet->textures.data[0]->data;
            }
        FrDestroy(slot);
        Frame();
        CpsSetCurrent(nullptr);
        if (c)
            HandleClose(HandleOf(c));
        return drawn == other ? kOther : drawn == plain ? kPlain : 0;
    };
    EXPECT_EQ(shown(0, false), kPlain);
    EXPECT_EQ(shown(CharAppearanceEncodeField(6, 1), true), kOther);
    EXPECT_EQ(shown(CharAppearanceEncodeField(4, 1), true), kPlain);
    for (HGrTexture t : held)
        HandleClose(HandleOf(t));
}

}  // namespace inv_slot_test
