// The vendor tests' fixture: the product skins' headless screen with the
// text context whose string files never arrive, under it a character client
// whose UI messages reach the frames and an item client with items and
// carried gold of the test's own, the controlled character (agent 10) able
// to act, and the client messages it sends recorded as their records. The
// frames under test stand in a host that records its children's
// notifications. Input goes through the window seam.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "GamePeerCharTable.h"
#include "GamePeerCodec.h"
#include "Platform/PlatWindow.h"
#include "Ui/Controls/UiSkinEntryFixture.h"
#include "Vendor/VendorApi.h"

// A frame list's row ids, first to last.
inline std::vector<uint32_t> VnRowIds(HFrame list) {
    std::vector<uint32_t> ids;
    HFrame row = 0;
    uint32_t id = 0;
    for (CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id); row;
         CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, &id))
        ids.push_back(id);
    return ids;
}

// The game view's part: the vendor window 72 made for a vendor's first
// page, replaced when a new vendor's first page comes, and handed every
// record.
struct VnOpener {
    HFrame host = 0;
    HFrame window = 0;
    HFrame listener = 0;
    uint32_t records = 0;
    static inline VnOpener *current = nullptr;
    static constexpr FrPoint kWindowAt{100, 80};
    static constexpr FrSize kWindowSize{420, 540};

    void Listen(HFrame parent) {
        host = parent;
        current = this;
        listener = FrCreate(host, 0, 60, Proc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_NPC_DIALOG);
    }
    static uintptr_t Proc(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == UI_MSG_NPC_DIALOG && current)
            current->Open(UiArg<UI_MSG_NPC_DIALOG>(value));
        return FrDefProc(msg, value, out);
    }
    void Open(const VnPageOpenRecord *record) {
        ++records;
        if (window && record->pending) {
            FrDestroy(window);
            window = 0;
        }
        if (!FrIsValid(window)) {
            window = FrCreate(host, 0, 72, UiCtlInstance<VnFrame>::Proc, 0, nullptr);
            FrSetRect(window, &kWindowAt, &kWindowSize);
        }
        FrSendMsg(window, kVnMsgAddPage, UiWord<kVnMsgAddPage>(record), nullptr);
    }
    HFrame Page(int32_t id = 0) const { return FrGetChild(FrGetChild(window, 0), id); }
};

// A vendor transaction (client message 80 or 83) as the game server reads
// it.
struct VnDeal {
    uint32_t kind, goldGiven;
    std::vector<uint32_t> given, givenQuantities;
    uint32_t goldReceived;
    std::vector<uint32_t> received, receivedQuantities;
    bool operator==(const VnDeal &) const = default;
};
inline void PrintTo(const VnDeal &d, std::ostream *os) {
    auto list = [&](const std::vector<uint32_t> &v) {
        *os << "{";
        for (uint32_t x : v)
            *os << " " << x;
        *os << " }";
    };
    *os << "kind " << d.kind << " gold " << d.goldGiven << " given ";
    list(d.given);
    list(d.givenQuantities);
    *os << " gold received " << d.goldReceived << " received ";
    list(d.received);
    list(d.receivedQuantities);
}

struct VnHeard {
    uint32_t childId, code;
    uintptr_t data;
    bool operator==(const VnHeard &) const = default;
};

// The vendor the loopback server announces.
inline constexpr uint32_t kVnVendorAgent = 0x99;
// What the player's own inventory is owned by.
inline constexpr uint32_t kVnOwner = 10;

class VnFixture : public UiSkinEntryFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        UiSkinEntryFixture::SetUp();
        if (HasFatalFailure())
            return;
        Self() = this;
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        ChCliGetContext()->world = &chWorld;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            Self()->sent.push_back(words);
        });
        host = FrCreate(parent, 0, 50, HostProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{1000, 700};
        FrSetRect(host, &at, &whole);
        ItCliInvCreate(kVnOwner, 0);
    }
    void TearDown() override {
        if (host)
            FrDestroy(host);
        host = 0;
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        Self() = nullptr;
        // The characters go with the context, the fake world's timers with
        // them.
        UiSkinEntryFixture::TearDown();
        g_chFake = nullptr;
    }

    static VnFixture *&Self() {
        static VnFixture *current = nullptr;
        return current;
    }
    static uintptr_t HostProc(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kFrMsgQueryBase)
            UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
        if (msg->id == kFrMsgNotifyChild && Self()) {
            const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
            if (n->code >= kFrNotifyFirstControl) {
                Self()->heard.push_back({n->childId, n->code, n->data});
                if (n->code == kVnQuantityNotifyChanged)
                    Self()->told.push_back(uint32_t(n->data));
                if (n->code == kVnBuyNotifyFactor && n->out && Self()->factor > 0)
                    *static_cast<float *>(n->out) = Self()->factor;
            }
        }
        return FrDefProc(msg, value, out);
    }

    // A key's window message with the US layout's scan code.
    static PlatLParam KeyParam(uint32_t message, uint32_t vk, bool extended) {
        static const PlatKeyLayout us = PlatLoadKeyboardLayout("00000409", 0);
        const uint32_t scan = PlatMapVirtualKey(vk, kMapVkToScan, us);
        const uint32_t up = message == kWmKeyUp ? (3u << 30) : 0;
        return PlatLParam(1 | scan << 16 | (extended ? 1u << 24 : 0) | up);
    }
    void Key(uint32_t message, uint32_t vk, bool extended = false) {
        PlatPostToTopLevel(message, vk, KeyParam(message, vk, extended));
        Frame();
    }
    void ClickAt(float x, float y) {
        Press(x, y);
        Release(x, y);
    }
    // A frame's centre in root units.
    static FrPoint Centre(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
    }
    void Click(HFrame f) {
        const FrPoint c = Centre(f);
        ClickAt(c.x, c.y);
    }
    // A skill list's row of a skill (its first copy), and the item flags the
    // list holds for it (~0 when it does not list the skill).
    static HFrame SkillRow(HFrame list, uint32_t skill) {
        const HFrame groups = CtlViewGetContent(FrGetChild(list, 0));
        for (HFrame g = FrGetRelative(groups, kFrRelSiblingFirst, 0); g; g = FrGetRelative(groups, kFrRelSiblingNext, g))
            if (const HFrame row = FrGetChild(FrGetChild(g, 1), int32_t(skill)))
                return row;
        return 0;
    }
    static uint32_t SkillFlags(HFrame list, uint32_t skill) {
        const HFrame groups = CtlViewGetContent(FrGetChild(list, 0));
        for (HFrame g = FrGetRelative(groups, kFrRelSiblingFirst, 0); g; g = FrGetRelative(groups, kFrRelSiblingNext, g)) {
            CArray<SkillListItem> items;
            FrSendMsg(g, kGmSkGroupMsgCollect, 0, &items);
            for (const SkillListItem &item : items)
                if (item.skill == skill)
                    return item.flags;
        }
        return ~0u;
    }
    void SelectSkill(HFrame list, uint32_t skill) {
        const HFrame row = SkillRow(list, skill);
        ASSERT_TRUE(row) << "row of skill " << skill;
        // The groups lay out their rows a frame after they change.
        for (int i = 0; i < 10 && !FrIsShown(row); ++i)
            Frame();
        ASSERT_TRUE(FrIsShown(row)) << "row of skill " << skill << " in sight";
        Click(row);
        Frame();
        ASSERT_EQ(GmCtlSkListSelected(list).skill, skill);
    }

    // An item of the client's table with its details: its value in gold and
    // its flag word.
    static void MakeItem(uint32_t id, uint32_t value, uint32_t flags = 0) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 0, 0, 0, 0, 0, flags, value}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), nullptr, 0);
    }
    // An item as the item client keeps it after the server described it:
    // its type, material kind (modifier 592; none when above 1023), stack
    // quantity, flag word, key, and extra id (none at 1498) with its byte.
    struct Stack {
        uint32_t id, type = 0, kind = 1024, quantity = 1, flags = 0, key = 0, extraId = 1498, extraByte = 0;
    };
    static void MakeStack(const Stack &s) {
        uint32_t existed = 0;
        const uint32_t extra = s.extraId == 1498 ? 0 : s.extraId + 1;
        ItCliItem *item = ItCliItemCreate({s.id, 100 + s.id, s.type, 0, 0, extra, s.extraByte, s.flags, 1}, nullptr,
                                          &existed);
        ASSERT_NE(item, nullptr);
        const uint32_t code = 592u << 20 | s.kind << 8;
        ItCliItemSetDetails(item, s.key, s.quantity, TextEncodeId(70000 + s.id), &code, s.kind < 1024 ? 1 : 0);
    }
    // Five carried bags of that many slots each; Carry fills them in order.
    static void CarriedBags(uint32_t slots) {
        for (uint32_t i = 0; i < 5; ++i)
            ASSERT_EQ(ItCliInvBagCreate(kVnOwner, 1, i, kVnBagId + i, slots, 0), 1u);
    }
    // The first free slot of bag 0, then of bag 1, and so on.
    static void Carry(uint32_t id) {
        CArray<uint32_t> slots;
        for (uint32_t bag = 0; bag < 5; ++bag) {
            ItCliBagGetItems(bag, &slots);
            for (uint32_t slot = 0; slot < slots.count; ++slot)
                if (!slots.data[slot]) {
                    ASSERT_EQ(ItCliInvPlace(kVnOwner, id, kVnBagId + bag, slot), 1u);
                    return;
                }
        }
        FAIL() << "the carried bags are full";
    }
    static void MakeCarried(const Stack &s) {
        MakeStack(s);
        Carry(s.id);
    }
    // A carried item's quantity as the server changes it.
    static void SetQuantity(uint32_t id, uint32_t quantity) {
        ItCliItem *item = ItCliItemFind(id);
        ASSERT_NE(item, nullptr);
        item->quantity = quantity;
        ItCliItemChanged(item);
    }
    static void Drop(uint32_t id) { ASSERT_EQ(ItCliInvTakeOut(kVnOwner, id), 1u); }
    static constexpr uint32_t kVnBagId = 200;

    // The skill points (counter 13), published and announced at once.
    static void SetPoints(uint32_t points) {
        AvHoldDeferredForTest(0);
        const uint32_t now = ChCliGetPoints(13);
        if (points != now)
            ChCliOnMsgef(13, points - now);
        ASSERT_EQ(ChCliGetPoints(13), points);
    }
    // The carried gold, told to the frames as the item client tells it.
    static void SetGold(uint32_t gold) {
        const uint32_t now = ItCliGetGoldCharacter();
        if (gold > now)
            ItCliInvGoldAdd(kVnOwner, 0, gold - now);
        else if (gold < now)
            ItCliInvGoldSubtract(kVnOwner, 0, now - gold);
    }
    // The own character, agent 10, controlled and able to act.
    void Own() {
        ChCliContext *context = ChCliGetContext();
        context->ownPlayerNumber = 4;
        uint32_t data = 0;
        const AgEventHandler handler = ChCliCharacterCreate(10, kCharKeyPlayer + 4, &data);
        AgEventFields e{};
        e.kind = kAgEventCreated;
        e.agentId = 10;
        e.agentType = 1;
        e.agentData = data;
        handler(&e);
        context->controlled = ChCliCharacterFromAgent(10);
        ASSERT_NE(context->controlled, nullptr);
    }
    // A server message of the character unit, as the loopback game server
    // encodes it from its own table, decoded into the client's stubs.
    static void Serve(const GamePeerRecord &record) {
        uint32_t code;
        std::memcpy(&code, record.bytes.data(), 4);
        const std::vector<uint8_t> wire = GamePeerCharLayout(false, code)->Encode(record.bytes);
        ASSERT_FALSE(wire.empty()) << std::hex << code;
        CharMsgRegisterChannel();
        ASSERT_EQ(GamePeerDeliver(wire), 1) << std::hex << code;
    }

    // The transactions sent since the last call, each passed through the
    // game server's reading of its message.
    std::vector<VnDeal> Deals() {
        std::vector<VnDeal> out;
        for (const std::vector<uint32_t> &words : sent) {
            // 80 without quantities, 83 with them.
            const bool counted = !words.empty() && words[0] == 83;
            if (!(counted ? words.size() == 48 : words.size() == 38 && words[0] == 80)) {
                ADD_FAILURE() << "not a transaction: message " << (words.empty() ? 0 : words[0]);
                continue;
            }
            std::vector<uint8_t> bytes(words.size() * 4);
            std::memcpy(bytes.data(), words.data(), bytes.size());
            const GamePeerLayout *layout = GamePeerCharLayout(true, words[0]);
            const std::vector<uint8_t> wire = layout->Encode(bytes);
            std::vector<uint8_t> back;
            size_t used = 0;
            EXPECT_TRUE(layout->Decode(wire.data(), wire.size(), &used, &back));
            EXPECT_EQ(back, bytes);
            auto list = [&](uint32_t at) {
                return std::vector<uint32_t>(words.begin() + at + 1, words.begin() + at + 1 + std::min(words[at], 16u));
            };
            auto quantities = [&](uint32_t at) {
                std::vector<uint32_t> q;
                for (uint32_t i = 0; i < std::min(words[at], 16u); ++i)
                    q.push_back(bytes[(at + 1) * 4 + i]);
                return q;
            };
            if (counted)
                out.push_back({words[1], words[2], list(3), quantities(20), words[25], list(26), quantities(43)});
            else
                out.push_back({words[1], words[2], list(3), {}, words[20], list(21), {}});
        }
        sent.clear();
        return out;
    }
    // A message dialog's text (child 1 of its box holds it).
    static std::u16string DialogText(HFrame dialog) {
        const HFrame text = CtlViewGetContent(FrGetChild(FrGetChild(dialog, 0), 1));
        CArray<char16_t> shown;
        CtlTextMlGetRawText(text, &shown);
        return std::u16string(shown.data, shown.count ? shown.count - 1 : 0);
    }
    static std::u16string Text(HFrame text) {
        CArray<char16_t> out;
        CtlTextGetRawText(text, &out);
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    void ClickRow(HFrame list, uint32_t id) {
        float r[4] = {};
        CtlFrameListGetRowRect(list, id, r);
        ASSERT_GT(r[2], r[0]) << "row " << id << " laid out";
        ClickAt((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    }
    void DoubleClickRow(HFrame list, uint32_t id) {
        ClickRow(list, id);
        float r[4] = {};
        CtlFrameListGetRowRect(list, id, r);
        Mouse(kWmLButtonDblClk, 1, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
        Release((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    }

    // The client records of a code sent since the last call, each checked
    // as the loopback game server encodes and decodes it; the others stay.
    std::vector<std::vector<uint32_t>> Sent(uint32_t code) {
        std::vector<std::vector<uint32_t>> out, rest;
        for (const std::vector<uint32_t> &words : sent) {
            if (words.empty() || words[0] != code) {
                rest.push_back(words);
                continue;
            }
            std::vector<uint8_t> bytes(words.size() * 4);
            std::memcpy(bytes.data(), words.data(), bytes.size());
            const GamePeerLayout *layout = GamePeerCharLayout(true, code);
            EXPECT_NE(layout, nullptr) << code;
            if (!layout)
                continue;
            const std::vector<uint8_t> wire = layout->Encode(bytes);
            EXPECT_FALSE(wire.empty()) << "a record the server reads";
            std::vector<uint8_t> back;
            size_t used = 0;
            EXPECT_TRUE(layout->Decode(wire.data(), wire.size(), &used, &back));
            EXPECT_EQ(back, bytes);
            out.push_back(words);
        }
        sent = rest;
        return out;
    }

    HFrame host = 0;
    std::vector<VnHeard> heard;
    std::vector<uint32_t> told;
    std::vector<std::vector<uint32_t>> sent;
    float factor = 0.0f;  // the host's answer to a factor query, none at 0
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
};

