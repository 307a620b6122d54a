// The name change page on the road a vendor takes: the loopback game
// server's page (0xc4 kind 0), refusal (0xc7) and completion (0xcd) reach
// it through the character client; the account's characters and the name
// it is known by are the network client's, the own character's name the
// character client's. Rows and buttons are clicked and the name typed
// through the window seam; the request is read as the client record.
#include <string>
#include <vector>

#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Net/gc/GcPriv.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {


struct Character {
    uint32_t status;
    const char16_t *name;
};

class VnAcctNameSetTest : public VnFixture {
protected:
    void SetUp() override {
        MsCliModuleRegister();
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        Own();
        MsCliGetContext()->ownPlayerNumber = 4;
        opener.Listen(host);
        CommCliListen();
    }
    void TearDown() override {
        VnOpener::current = nullptr;
        GcCharacterListClear();
        GcData()->securityName[0] = 0;
        VnFixture::TearDown();
    }
    static void Account(const char16_t *current, const std::vector<Character> &characters) {
        GcCharacterListClear();
        GcSessionData *d = GcData();
        d->characters = new GcCharacterEntry[characters.size()]{};
        d->characterCount = uint32_t(characters.size());
        for (size_t i = 0; i < characters.size(); ++i) {
            d->characters[i].status = characters[i].status;
            StrCopyW(d->characters[i].name, characters[i].name, kGcNameChars);
        }
        StrCopyW(d->securityName, current, kGcNameChars);
    }
    void ServePage(const char16_t *own) {
        if (opener.window)
            FrDestroy(opener.window);
        opener.window = 0;
        ChCliOnMsg58(4, own);
        Serve(GamePeerRecord(0xc5).U32(kVnVendorAgent));
        Serve(GamePeerRecord(0xc4).U32(kVnPageAcctNameSet).U32(0));
        Frame();
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(opener.Page(), id); }
    HFrame List() const { return CtlViewGetContent(Child(kVnAcctNameList)); }
    HFrame Row(uint32_t id) const { return FrGetChild(List(), int32_t(id)); }
    bool CanSet() const { return FrIsEnabled(Child(kVnAcctNameBtnSet)) != 0; }
    std::u16string RowName(uint32_t id) const {
        char16_t name[kVnAcctNameChars] = {};
        FrSendMsg(Row(id), 72, 0, name);
        return name;
    }
    HFrame Confirm(uint32_t id) const { return FrGetChild(Child(kVnAcctNameConfirm), id); }
    // erase characters taken back from the end, then the text typed key by
    // key (capitals with the shift key held).
    void TypeName(const std::u16string &text, uint32_t erase = 0) {
        Frame();  // the confirmation laid out
        Click(Confirm(kVnAcctNameConfirmEdit));
        Key(kWmKeyDown, kVkEnd, true);
        Key(kWmKeyUp, kVkEnd, true);
        for (uint32_t i = 0; i < erase; ++i) {
            Key(kWmKeyDown, kVkBack);
            Key(kWmKeyUp, kVkBack);
        }
        for (char16_t c : text) {
            const bool upper = c >= u'A' && c <= u'Z';
            const uint32_t vk = upper ? uint32_t(c) : uint32_t(c - u'a' + u'A');
            if (upper)
                Key(kWmKeyDown, kVkShift);
            Key(kWmKeyDown, vk);
            Key(kWmKeyUp, vk);
            if (upper)
                Key(kWmKeyUp, kVkShift);
        }
    }
    // The name requests sent (client message 84 {kind, name}).
    std::vector<std::u16string> Requests() {
        std::vector<std::u16string> names;
        for (const std::vector<uint32_t> &words : sent) {
            if (words.size() < 3 || words[0] != 84)
                continue;
            EXPECT_EQ(words[1], 0u);
            const auto *text = reinterpret_cast<const char16_t *>(words.data() + 2);
            names.emplace_back(text, StrLenW(text));
        }
        sent.clear();
        return names;
    }
    // What the page posts to chat, heard as the chat window hears it.
    void CommCliListen() {
        FrRegisterMsg(FrCreate(host, 0, 61, ChatProc, 0, nullptr), UI_MSG_CHAT_TEXT);
    }
    static uintptr_t ChatProc(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == UI_MSG_CHAT_TEXT)
            if (const auto *m = UiArg<UI_MSG_CHAT_TEXT>(value); m && Self())
                static_cast<VnAcctNameSetTest *>(Self())->chat.push_back({m->channel, m->text});
        return FrDefProc(msg, value, out);
    }

    struct Chat {
        uint32_t channel;
        std::u16string text;
        bool operator==(const Chat &) const = default;
    };
    std::vector<Chat> chat;
    VnOpener opener;
};

TEST_F(VnAcctNameSetTest, TheAccountsNamesOnceEachSortedWithTheOneInUseMarked) {
    struct Case {
        const char *what;
        const char16_t *own;
        std::vector<uint32_t> rows;
    };
    Account(u"Zed", {{0, u"Zed"}, {kGcCharacterDeleted, u"Gone"}, {0, u"Mira Dawn"}, {0, u"Ann"}});
    for (const Case &c : {Case{"the own character listed", u"Mira Dawn [HQ]", {3, 2, 0}},
                          Case{"the own character not listed", u"Bo (second)", {3, 4, 2, 0}}}) {
        ServePage(c.own);
        EXPECT_EQ(VnRowIds(List()), c.rows) << c.what;
        for (uint32_t id : c.rows)
            EXPECT_EQ(FrGetChild(Row(id), kVnAcctNameRowCurrent) != 0, id == 0) << c.what << " row " << id;
    }
    EXPECT_EQ(RowName(4), u"Bo") << "the own name up to its first bracket";
    // The first row is selected; the name in use cannot be set again.
    EXPECT_TRUE(CanSet());
    ClickRow(List(), 0);
    EXPECT_FALSE(CanSet());
    ClickRow(List(), 2);
    EXPECT_TRUE(CanSet());
    // The selected row shows the game windows' selection look; the others none.
    Frame();
    EXPECT_FALSE(Models(FrGetChild(Row(2), kVnAcctNameRowSelection), 0).empty());
    EXPECT_TRUE(Models(FrGetChild(Row(3), kVnAcctNameRowSelection), 0).empty());
}

TEST_F(VnAcctNameSetTest, TheNameTypedAgainUnitForUnitIsSentAndTheAnswerEndsIt) {
    Account(u"Zed", {{0, u"Zed"}, {0, u"Ann"}});
    ServePage(u"Zed");
    // A double press opens the confirmation at once.
    DoubleClickRow(List(), 1);
    ASSERT_NE(Child(kVnAcctNameConfirm), 0);
    EXPECT_FALSE(CanSet()) << "while confirming";
    EXPECT_FALSE(FrIsEnabled(Confirm(kVnAcctNameConfirmOk)));
    TypeName(u"ann");
    EXPECT_FALSE(FrIsEnabled(Confirm(kVnAcctNameConfirmOk))) << "another letter case is another name";
    TypeName(u"Ann", 3);
    EXPECT_TRUE(FrIsEnabled(Confirm(kVnAcctNameConfirmOk)));
    Click(Confirm(kVnAcctNameConfirmOk));
    Frame();
    EXPECT_EQ(Child(kVnAcctNameConfirm), 0);
    EXPECT_EQ(Requests(), (std::vector<std::u16string>{u"Ann"}));
    EXPECT_FALSE(CanSet()) << "while the request is out";
    // Refused with code 2: its own text, and the page usable again.
    Serve(GamePeerRecord(0xc7).U32(kVnPageAcctNameSet).U32(2));
    Frame();
    ASSERT_NE(Child(kVnAcctNameDialog), 0);
    EXPECT_EQ(DialogText(Child(kVnAcctNameDialog)), std::u16string(TextEncodeId(58770)));
    FrDestroy(Child(kVnAcctNameDialog));
    EXPECT_TRUE(CanSet());
    // Cancelling sends nothing; confirming again and done: the notice on
    // channel 10 and the window closed.
    Click(Child(kVnAcctNameBtnSet));
    Click(Confirm(kVnAcctNameConfirmCancel));
    Frame();
    EXPECT_EQ(Child(kVnAcctNameConfirm), 0);
    EXPECT_TRUE(Requests().empty());
    Click(Child(kVnAcctNameBtnSet));
    ASSERT_NE(Child(kVnAcctNameConfirm), 0);
    TypeName(u"Ann");
    EXPECT_TRUE(FrIsEnabled(Confirm(kVnAcctNameConfirmOk)));
    Click(Confirm(kVnAcctNameConfirmOk));
    Frame();
    EXPECT_EQ(Requests(), (std::vector<std::u16string>{u"Ann"}));
    chat.clear();
    Serve(GamePeerRecord(0xcd).U32(kVnPageAcctNameSet));
    Frame();
    EXPECT_EQ(chat, (std::vector<Chat>{{10, TextEncodeIdParams(58769, {{7, u"Ann"}})}}));
    EXPECT_FALSE(FrIsValid(opener.window));
}

}  // namespace
