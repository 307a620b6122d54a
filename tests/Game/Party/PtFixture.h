// The party windows' tests: the mission, character and party clients' own
// state over the product skins' headless fixture, with the own party (id
// kPtParty) led by the own player kPtOwn and a second player kPtOther.
// What the party client sends is read back from its fake world.
#pragma once

#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliTable.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliScope.h"
#include "Client/Party/PyCliMsg.h"
#include "Client/Party/PyCliScope.h"
#include "Engine/Agent/AgApi.h"
#include "Ui/Controls/UiSkinFixture.h"

inline constexpr uint32_t kPtOwn = 4, kPtOther = 5, kPtOwnAgent = 10, kPtParty = 3;

class PtFixture : public UiSkinFixture {
protected:
    void SetUp() override {
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_msCliRecord = &record;
        MsCliSetWorldForTest(&kMsCliRecordingWorld);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        g_pyFake = &pyFake;
        pyWorld = PyFakeTable();
        pyWorld.postUi = [](uint32_t code, const uintptr_t *words, uint32_t) {
            FrSendUiMsg(code, reinterpret_cast<uintptr_t>(words), nullptr);
        };
        PyCliGetContext()->world = &pyWorld;
        MsCliGetContext()->ownPlayerNumber = kPtOwn;
        ChCliGetContext()->ownPlayerNumber = kPtOwn;
        ChCliIndexedTouch(&ChCliGetContext()->players, kPtOwn)->agentId = kPtOwnAgent;
        Spawn(kPtOwnAgent, kCharKeyPlayer + kPtOwn);
        PyCliDescribeBegin(kPtParty);
        PyCliPlayerAdd(kPtParty, kPtOwn, 0);
        PyCliPlayerAdd(kPtParty, kPtOther, 0);
        PyCliDescribeEnd(kPtParty);
        PyCliSetOwnParty(kPtParty, 1);
    }
    void TearDown() override {
        Frame();
        MsCliSetWorldForTest(nullptr);
        g_msCliRecord = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        g_chFake = nullptr;
        g_pyFake = nullptr;
        UiSkinFixture::TearDown();
    }
    // A character of the character client, as the server makes it.
    static void Spawn(uint32_t agent, uint32_t key) {
        uint32_t data = 0;
        const AgEventHandler handler = ChCliCharacterCreate(agent, key, &data);
        ChCliScope::Event(handler, kAgEventCreated, agent, data, 0);
    }
    // An NPC definition n with its flag word.
    static void AddNpc(uint32_t n, uint32_t flags) {
        ChCliIndexedTouch(&ChCliGetContext()->npcs, n);
        ChCliGetContext()->npcs[n].block[kChCliNpcFlagsWord] = flags;
    }

    CPropContext *context = nullptr;
    MsCliRecord record;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    PyFakeWorld pyFake;
    PyCliWorld pyWorld{};
};
