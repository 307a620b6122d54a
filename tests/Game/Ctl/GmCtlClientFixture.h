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
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Ui/Controls/UiSkinFixture.h"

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
