// The vendor tests' fixture: the product skins' headless screen with the
// text context whose string files never arrive, under it a character client
// whose UI messages reach the frames and an item client with items and
// carried gold of the test's own, the controlled character (agent 10) able
// to act, and the client messages it sends recorded as their records. The
// frames under test stand in a host that records its children's
// notifications. Input goes through the window seam.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "GamePeerCharTable.h"
#include "GamePeerCodec.h"
#include "Platform/PlatWindow.h"
#include "Ui/Controls/UiSkinEntryFixture.h"
#include "Vendor/VendorApi.h"

struct VnHeard {
    uint32_t childId, code;
    uintptr_t data;
    bool operator==(const VnHeard &) const = default;
};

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

    // An item of the client's table with its details: its value in gold and
    // its flag word.
    static void MakeItem(uint32_t id, uint32_t value, uint32_t flags = 0) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 0, 0, 0, 0, 0, flags, value}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), nullptr, 0);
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

// The game view's part: the vendor window 72 made for a vendor's first
// page, replaced when a new vendor's first page comes, and handed every
// record.
struct VnOpener {
    static constexpr uint32_t kWindowId = 72;
    static constexpr FrPoint kWindowAt{100, 80};
    static constexpr FrSize kWindowSize{420, 540};
    HFrame host = 0;
    HFrame window = 0;
    uint32_t records = 0;
    static inline VnOpener *current = nullptr;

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
            window = FrCreate(host, 0, kWindowId, UiCtlInstance<VnFrame>::Proc, 0, nullptr);
            FrSetRect(window, &kWindowAt, &kWindowSize);
        }
        FrSendMsg(window, kVnMsgAddPage, UiWord<kVnMsgAddPage>(record), nullptr);
    }
};
