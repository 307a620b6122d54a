#include <string>

#include "Base/files/Riff.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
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
