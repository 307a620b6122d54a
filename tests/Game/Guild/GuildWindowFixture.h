// The guild windows on the product's skins, headless, over the landed guild
// and mission clients: the guild client's UI messages are broadcast to the
// frames as the program does, its records are kept (read back as the
// loopback server would), the requests' reports are recorded, and a
// listener frame keeps the trips and chats the windows ask for.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Guild/GuCliMsg.h"
#include "Client/Mission/MsCliInt.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildTestWorld.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Ui/Controls/UiSkinFixture.h"

struct GuildAsked {
    std::vector<std::vector<uint8_t>> trips;  // hall keys
    uint32_t returns = 0;                     // leave-the-hall trips
    std::vector<std::u16string> chats;        // private chat names
    bool forwardResults = false;              // completes requests as a guild window would
};
inline GuildAsked *g_asked = nullptr;
// UI message codes the guild client's broadcasts lose on their way (a test
// makes a record go without the windows hearing of it).
inline std::set<uint32_t> *g_swallowed = nullptr;

inline uintptr_t GuildAskedProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (g_asked && msg->id == UI_MSG_TRAVEL_BY_KEY) {
        // A trip without a key is kept too (empty): nobody may ask for one.
        const uint8_t *key = UiArg<UI_MSG_TRAVEL_BY_KEY>(value);
        g_asked->trips.push_back(key ? std::vector<uint8_t>(key, key + 16) : std::vector<uint8_t>());
    } else if (g_asked && msg->id == UI_MSG_TRAVEL_RETURN) {
        ++g_asked->returns;
    } else if (g_asked && msg->id == UI_MSG_GUILD_REQUEST_RESULT && g_asked->forwardResults) {
        if (const uintptr_t *words = UiArg<UI_MSG_GUILD_REQUEST_RESULT>(value))
            GuildTransactionOnResult({uint32_t(words[0]), uint32_t(words[1])});
    } else if (g_asked && msg->id == UI_MSG_CHAT_WHISPER) {
        if (const char16_t *name = UiArg<UI_MSG_CHAT_WHISPER>(value))
            g_asked->chats.emplace_back(name);
    }
    return FrDefProc(msg, value, out);
}

inline const GuCliWorld &GuildWindowWorld() {
    static const GuCliWorld world = {
        .postUi =
            [](uint32_t code, const uintptr_t *words, uint32_t) {
                if (!g_swallowed || !g_swallowed->count(code))
                    FrSendUiMsg(code, reinterpret_cast<uintptr_t>(words), nullptr);
            },
        .send =
            [](uint32_t size, const MsgRecord *record) {
                const auto *bytes = reinterpret_cast<const uint8_t *>(record);
                g_tx->sent.emplace_back(bytes, bytes + size);
            },
        .postText = [](uint32_t, const char16_t *) {},
        .playerName = [] { return static_cast<const char16_t *>(u"Vendral"); },
        .nowMs = [] { return TimeGetMs(); },
    };
    return world;
}

inline GuKeyBytes GuildKeyOf(uint8_t seed) {
    GuKeyBytes key{};
    for (uint32_t i = 0; i < 16; ++i)
        key.bytes[i] = uint8_t(seed + i);
    return key;
}

class GuildWindowFixture : public UiSkinFixture {
public:
    // A page or list alone, without the guild window that keeps the
    // requests: the fixture keeps them and completes them as it would.
    explicit GuildWindowFixture(bool keepsRequests = false) : m_keepsRequests(keepsRequests) {}

protected:
    static constexpr uint32_t kOwnIndex = 3;
    static constexpr FrPoint kAt{0, 0};
    static constexpr FrSize kSize{700, 560};

    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        GuCliModuleRegister();
        MsCliModuleRegister();
        g_tx = &tx;
        g_asked = &asked;
        g_swallowed = &swallowed;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        GuCliSetWorldForTest(&GuildWindowWorld());
        StrCopyW(GuCliGetContext()->playerName, u"Vendral", 20);
        GuildTxSetServicesForTest(&kRecording);
        GuildContextCreate();
        listener = FrCreate(0, 0, 90, GuildAskedProc, 0, nullptr);
        for (uint32_t code : {UI_MSG_TRAVEL_BY_KEY, UI_MSG_TRAVEL_RETURN, UI_MSG_CHAT_WHISPER, UI_MSG_GUILD_REQUEST_RESULT})
            FrRegisterMsg(listener, code);
        if (m_keepsRequests) {
            GuildTransactionCreate();
            asked.forwardResults = true;
        }
    }
    void TearDown() override {
        if (window)
            FrDestroy(window);
        window = 0;
        if (m_keepsRequests)
            GuildTransactionDestroy();
        if (listener)
            FrDestroy(listener);
        Frame();
        // The tabards drawn keep their pictures in the shared registry.
        UiTabardResetForTest();
        CpsReleaseAll();
        GuildContextDestroy();
        ConstClearTestRowsForTest();
        GuildTxSetServicesForTest(nullptr);
        g_tx = nullptr;
        g_asked = nullptr;
        g_swallowed = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }

    // A guild record as the server's details bring it.
    static void Guild(uint32_t index, const char16_t *name, const char16_t *tag, uint32_t status,
                      uint32_t faction = 1, uint32_t points = 0) {
        const GuKeyBytes key = GuildKeyOf(uint8_t(index * 16));
        GuCliOnMsg124(index, &key, name, tag, status, 2, 1, 2, 3, 4, 5, 6, 0, faction, points, 21, 33, 0, 0);
    }
    // The player's own guild, at a rank, and the guild client ready.
    void Member(uint32_t rank, uint32_t status = 40) {
        Guild(kOwnIndex, u"Vendral Guard", u"VG", status);
        const GuKeyBytes key = GuildKeyOf(uint8_t(kOwnIndex * 16));
        GuCliOnMsg11b(kOwnIndex, &key, rank);
    }
    static void Invite(uint8_t seed, const char16_t *guild, uint32_t kind, uint32_t ageMinutes = 0) {
        const GuKeyBytes key = GuildKeyOf(seed);
        GuCliOnMsg126(&key, guild, u"TG", u"Tolvaric", 0, ageMinutes, kind);
    }
    static void Ready() { GuCliOnMsg11f(); }
    // The map the player stands on.
    static void OnMap(uint32_t mapId) { MsCliGetContext()->mapId = mapId; }
    // A map of the given record words 1 (world) and 3 (type), for this test.
    static uint32_t SupplyMap(uint32_t map, uint32_t world, uint32_t type) {
        MissionDef row{};
        row.world = world;
        row.type = type;
        row.parentMap = kConstMissionCount;
        ConstSupplyMissionForTest(map, row);
        return map;
    }
    void Open(FrProc proc, uintptr_t param = 0) {
        window = FrCreate(0, 0, 32, proc, param, nullptr);
        ASSERT_TRUE(window);
        FrSetRect(window, &kAt, &kSize);
        Frame();
        Frame();
    }
    static HFrame Child(HFrame parent, std::initializer_list<uint32_t> path) {
        HFrame f = parent;
        for (uint32_t id : path)
            f = f ? FrGetChild(f, int32_t(id)) : 0;
        return f;
    }
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> raw{16};
        CtlTextGetRawText(text, &raw);
        return raw.count && raw.data ? std::u16string(raw.data) : std::u16string();
    }
    // A button's look: "-" hidden, "s" shown and disabled, "E" enabled.
    static char Look(HFrame b) { return !b || !FrIsVisible(b) ? '-' : FrIsEnabled(b) ? 'E' : 's'; }
    static void PressButton(HFrame b) { FrSendMsg(b, 70, 0, nullptr); }
    // The row ids of a list of child frames, in list order.
    static std::vector<uint32_t> ListIds(HFrame list) {
        std::vector<uint32_t> ids;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, nullptr, &id);
        while (id) {
            ids.push_back(id);
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, nullptr, &id);
        }
        return ids;
    }
    // The sent records' message codes.
    std::vector<uint32_t> SentCodes() const {
        std::vector<uint32_t> codes;
        for (const auto &r : tx.sent)
            codes.push_back(SentWord(r, 0));
        return codes;
    }

    TxWorld tx;
    GuildAsked asked;
    std::set<uint32_t> swallowed;
    CPropContext *context = nullptr;
    HFrame window = 0;
    HFrame listener = 0;

private:
    bool m_keepsRequests;
};
