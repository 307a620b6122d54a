// The client state the shared controls read, for their tests: the
// character, item and mission clients' contexts over the product skins'
// headless fixture, and the own character as the server assigns it.
#pragma once

#include "App/PrefPriv.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Ui/Controls/UiSkinFixture.h"

// The character client's own character: player number player, agent agent,
// created as the agent's report creates it and assigned as controlled.
inline ChCliCharacter *GmCtlTestOwnCharacter(uint32_t agent, uint32_t player) {
    ChCliContext *ch = ChCliGetContext();
    ch->ownPlayerNumber = player;
    uint32_t data = 0;
    const AgEventHandler handler = ChCliCharacterCreate(agent, kCharKeyPlayer + player, &data);
    AgEventFields e{};
    e.kind = kAgEventCreated;
    e.agentId = agent;
    e.agentType = 1;
    e.agentData = data;
    handler(&e);
    ch->controlled = ChCliCharacterFromAgent(agent);
    return ch->controlled;
}

class GmCtlClientFixture : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ItCliModuleRegister();
        ChCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
    }
    void TearDown() override {
        ConstClearTestRowsForTest();
        PrefResetForTest();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    CPropContext *context = nullptr;
};
