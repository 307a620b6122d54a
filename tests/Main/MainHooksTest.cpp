#include <string>
#include <utility>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/files/Riff.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliInt.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliQuery.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Mdl/CpsInt.h"
#include "Main/MainApi.h"
#include "Net/download/DnBloat.h"
#include "TestSupport/TestSupport.h"

namespace {

std::string Riff(uint32_t type) {
    HRiff riff = RiffCreate(type);
    CArray<uint8_t> out;
    RiffWrite(riff, &out);
    HandleClose(HandleOf(riff));
    return std::string(reinterpret_cast<const char *>(out.data), out.count);
}

// A frame system over a recording device beside a loaded preference store
// whose saves wait on timers nobody fires.
constexpr PrefSaveHooks kMainNoSaves = {[] { return 0u; }, [](uint32_t, float) {}, [](uint32_t) {}};

class MainPreferenceFrames : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kMainNoSaves);
        PrefLoad();
    }
    void TearDown() override {
        PrefSetFrameServices(nullptr);
        PrefResetForTest();
        PrefSetSaveHooksForTest(nullptr);
        FrFixture::TearDown();
    }
};

}  // namespace

// Once the program has wired them, a changed preference reaches the frames
// registered for its UI message with the item's index and value, and the
// key bindings become the frame system's key map, whose frames hear that it
// changed.
TEST_F(MainPreferenceFrames, ChangesAndKeyBindingsReachTheFrameSystem) {
    MainRegisterPreferenceHooks();
    const HFrame listener = Create(0, kA), bystander = Create(0, kB);
    FrRegisterMsg(listener, UI_MSG_PREF_FLAG);
    FrRegisterMsg(listener, kFrMsgKeyMapChanged);
    FrRegisterMsg(bystander, UI_MSG_PREF_ENUM);
    std::vector<std::pair<uint32_t, uint32_t>> heard;  // {index, value}
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (msg->id == UI_MSG_PREF_FLAG) {
            const auto *data = reinterpret_cast<const uint32_t *>(value);
            heard.push_back({data[0], data[1]});
        }
        return std::nullopt;
    };
    const uint32_t flipped = PrefGetFlag(kPrefFlagSoundEax) ? 0 : 1;
    PrefSetFlag(kPrefFlagSoundEax, flipped);
    EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, uint32_t>>{{kPrefFlagSoundEax, flipped}}));
    EXPECT_EQ(script.Of(UI_MSG_PREF_FLAG), (std::vector<std::string>{"1:" + std::to_string(listener)}));

    uint32_t bindings[kPrefKeyCount];
    for (uint32_t i = 0; i < kPrefKeyCount; ++i)
        bindings[i] = 0x200 + kPrefKeyCount - i;
    script.calls.clear();
    PrefSetKeyBindings(kPrefKeyCount, bindings);
    uint32_t map[kFrKeyCount] = {};
    FrGetKeyMap(kFrKeyCount, map);
    EXPECT_EQ(std::vector<uint32_t>(map, map + kFrKeyCount), std::vector<uint32_t>(bindings, bindings + kPrefKeyCount));
    EXPECT_EQ(script.Of(kFrMsgKeyMapChanged), (std::vector<std::string>{"1:" + std::to_string(listener)}));
}

// The composites list an NPC's model parts from the character client's own
// state: the NPC definition's model list without the entries the
// character's mask hides.
TEST(MainHooks, CompositesListAnNpcsModelPartsFromTheCharacterClient) {
    MainRegisterCompositeQueries();
    ChCliScope scope;
    scope.AddNpc(2, 0);
    scope.context->npcs[2].words = new CArray<uint32_t>(4);
    for (uint32_t model : {100u, 101u, 102u, 103u})
        ArrayPush(scope.context->npcs[2].words, model);
    ChCliCharacter *npc = scope.Spawn(20, kCharKeyNpc + 2);
    npc->npcListMask = 0b0010;
    std::vector<uint32_t> listed;
    uint32_t cursor = 0, id = 0;
    while (CpsQueries().enumCompositeData(20, &cursor, &id))
        listed.push_back(id);
    EXPECT_EQ(listed, (std::vector<uint32_t>{100, 102, 103}));
    ChCliPlayerTouch(scope.context, 6);
    scope.Spawn(22, kCharKeyPlayer + 6);
    cursor = 0;
    EXPECT_EQ(CpsQueries().enumCompositeData(22, &cursor, &id), 0u) << "a player has no NPC model list";
}

// The program's start-up hands the network the expanders of the modules
// above it; each kind then reaches its own module's answer.
TEST(MainHooks, EveryExpandableKindReachesItsModule) {
    MainRegisterNetworkHooks();
    struct Case {
        const char *what;
        std::string bytes;
        int failed;
    } cases[] = {
        {"texture no reader takes", "QTEX....", 1},
        {"terrain texture, counted as done", "QTTX....", 0},
        {"model 2", Riff(2), 0},
        {"client map without its header chunk: the map module refuses it", Riff(3), 1},
        {"model 5", Riff(5), 0},
        {"sound: nothing to do", Riff(8), 0},
        {"server map: never expanded", Riff(1), 1},
    };
    for (const Case &c : cases) {
        int failed = 7;
        CArray<uint8_t> out;
        DnBloat(0x77, static_cast<uint32_t>(c.bytes.size()), c.bytes.data(), &failed, &out, nullptr);
        EXPECT_EQ(failed, c.failed) << c.what;
        EXPECT_EQ(out.count, 0u) << c.what << ": kept as fetched";
    }
}

// Every context made after start-up holds the character client, which the
// agents' character type reaches.
TEST(MainHooks, ContextsMadeAfterStartUpHoldTheCharacterClient) {
    MainRegisterNetworkHooks();
    CPropContext *previous = PropGetContext();
    CPropContext *context = PropContextCreate(0);
    EXPECT_NE(context->slots[2], nullptr);
    EXPECT_NE(context->slots[11], nullptr);
    EXPECT_NE(context->slots[10], nullptr) << "the account client";
    PropContextDestroy(context);
    PropSetContext(previous);
}

// The client-state modules below the character and mission clients ask
// those through queries the start-up installs: without them a party never
// finds a player's agent or the current map, and the guild client never
// knows the character's name.
TEST(MainHooks, TheClientsLowerModulesReachTheModulesAboveThem) {
    MainRegisterNetworkHooks();
    const PyCliWorld &party = PyCliRealWorld();
    const GuCliWorld &guild = GuCliRealWorld();
    struct Case {
        const char *what;
        const void *installed;
        const void *expected;
    } cases[] = {
        {"a party's player agents", reinterpret_cast<const void *>(party.playerAgentId),
         reinterpret_cast<const void *>(&ChCliPlayerGetAgentId)},
        {"a party's current map", reinterpret_cast<const void *>(party.mapId),
         reinterpret_cast<const void *>(&MsCliGetMapId)},
        {"the tournament notice", reinterpret_cast<const void *>(party.tournamentNoticeChanged),
         reinterpret_cast<const void *>(&MsCliTournNotify)},
        {"the guild's character name", reinterpret_cast<const void *>(guild.playerName),
         reinterpret_cast<const void *>(&MsCliGetCharacterName)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.installed, c.expected) << c.what;
}
