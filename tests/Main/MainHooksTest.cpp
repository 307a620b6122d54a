#include <string>

#include "Base/files/Riff.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliInt.h"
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

}  // namespace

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
