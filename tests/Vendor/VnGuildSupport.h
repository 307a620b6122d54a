// The guild pages' fixture: the vendor fixture with the guild client's
// context, the own guild joined and left as the guild client records them,
// and the vendor window opened by the loopback game server's page messages.
#pragma once

#include "Client/Guild/GuCliApi.h"
#include "Client/Guild/GuCliInt.h"
#include <string>

#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "VnTestSupport.h"
#include "Vendor/VnGuildApi.h"

class VnGuildFixture : public VnFixture {
protected:
    static constexpr uint32_t kVendor = 0x66;
    static constexpr uint32_t kGuildIndex = 3;

    void SetUp() override {
        GuCliModuleRegister();
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        Own();
        opener.host = host;
        VnOpener::current = &opener;
        listener = FrCreate(host, 0, 60, VnOpener::Proc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_NPC_DIALOG);
    }
    void TearDown() override {
        VnOpener::current = nullptr;
        VnFixture::TearDown();
    }

    // The own guild of this name, rank, emblem (null: none yet) and
    // allegiance, joined; its messages reach the frames.
    static void Join(const char16_t *name, uint32_t rank, const GuildEmblem *emblem = nullptr,
                     uint32_t allegiance = kGuCliNoAllegiance, uint32_t factionPoints = 0) {
        const GuildKey key{{1, 2, 3, 4}};
        ASSERT_NE(GuildTablePutSummary(kGuildIndex, key, name, u"VD", emblem ? kGuCliEmblemStatus : 0,
                                       emblem ? *emblem : GuildEmblem{}, allegiance, factionPoints, 0),
                  nullptr);
        GuCliOwnGuildSet(kGuildIndex, key, rank);
        ASSERT_EQ(GuCliGetOwnGuildId(), kGuildIndex);
    }
    static void Leave() { GuCliOwnGuildLeft(false); }

    // A page of a kind from the page message the server sends for it.
    void OpenPage(const GamePeerRecord &page) {
        Serve(GamePeerRecord(0xc5).U32(kVendor));
        Serve(page);
        Frame();
        Frame();
        ASSERT_NE(Page(), 0) << "the kind has a page";
    }
    HFrame Page() const { return FrGetChild(FrGetChild(opener.window, 0), 0); }
    HFrame Child(uint32_t id) const { return FrGetChild(Page(), id); }
    bool Closed() const { return !FrIsValid(opener.window); }
    // A message dialog's text (its box's text view, child 1), empty
    // without the dialog.
    static std::u16string DialogText(HFrame dialog) {
        if (!dialog)
            return u"";
        const HFrame text = CtlViewGetContent(FrGetChild(FrGetChild(dialog, 0), 1));
        CArray<char16_t> shown;
        CtlTextMlGetRawText(text, &shown);
        return std::u16string(shown.data, shown.count ? shown.count - 1 : 0);
    }

    VnOpener opener;
    HFrame listener = 0;
};
