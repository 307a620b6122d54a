// The message of the day on the product's skins, headless, over the landed
// guild client: an officer edits it, Enter typed through the window seam
// submits (197 with the text) and the author line shows the own name until
// the server's announcement; Escape restores the current message and sends
// nothing; a member sees no buttons, and a drop below officer ends the
// editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Guild/GuCliMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildTestWorld.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// Keeps a byte copy of each record the guild client sends, in order, so a test can count the
// records and decode them after the fact.
struct MotdWorld {
    std::vector<std::vector<uint8_t>> sent;
};
// The world's callbacks capture nothing, so this pointer is their only way to the running test's
// record. SetUp sets it and TearDown clears it; a send has to fall between the two.
MotdWorld *g_motd = nullptr;

const GuCliWorld &MotdGuildWorld() {
    // Built once on the first call and kept for the rest of the run, so the address given to
    // GuCliSetWorldForTest stays good from one test to the next.
    static const GuCliWorld world = {
        .postUi = [](uint32_t code, const uintptr_t *words,
                     uint32_t) { FrSendUiMsg(code, reinterpret_cast<uintptr_t>(words), nullptr); },
        .send =
            [](uint32_t size, const MsgRecord *record) {
                // The record is copied here as raw bytes, because the sender's buffer need not
                // outlive the call.
                const auto *bytes = reinterpret_cast<const uint8_t *>(record);
                g_motd->sent.emplace_back(bytes, bytes + size);
            },
        .postText = [](uint32_t, const char16_t *) {},
        .playerName = [] { return static_cast<const char16_t *>(u"Vendral"); },
        .nowMs = [] { return 1000u; },
    };
    return world;
}

class GuildMotdTest : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the test has to
        // stop here itself. TearDown still runs after this return, which is why it checks page and
        // context before using them.
        if (HasFatalFailure())
            return;
        GuCliModuleRegister();
        g_motd = &world;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        GuCliSetWorldForTest(&MotdGuildWorld());
        // The same name as the world's playerName gives, so the author line expected after a
        // submit does not depend on which of the two is read.
        StrCopyW(GuCliGetContext()->playerName, u"Vendral", 20);
    }
    // The page is destroyed and a frame run while the send record and the property context still
    // exist. The context is then taken out of use before it is destroyed, so a dead one never
    // stays current.
    void TearDown() override {
        if (page)
            FrDestroy(page);
        Frame();
        g_motd = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // Rank and message are in place before the page is created, so it can find both from its first
    // message on. Calling this again announces the first message anew.
    void Open(uint32_t rank) {
        GuCliGetContext()->ownRank = rank;
        GuCliOnMsg132(u"Meet at the gate", u"Tolvaric");
        page = FrCreate(0, 0, 32, GuildMotdProc, 0, nullptr);
        ASSERT_TRUE(page);
        FrSetRect(page, &kAt, &kSize);
        const FrPoint editAt{20, 200};
        const FrSize editSize{400, 100};
        FrSetRect(Child(kGuildMotdEdit), &editAt, &editSize);
        Frame();
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(page, id); }
    // Builds the key message's lParam: repeat count 1, the scan code from bit 16, and for the
    // release the two top bits, previously down and now going up. Enter with scan 0x1C gives
    // 0x001C0001 down and 0xC01C0001 up.
    void Key(uint32_t vk, uint32_t scan) {
        PlatPostToTopLevel(kWmKeyDown, vk, PlatLParam(1 | (scan << 16)));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, vk, PlatLParam(1 | (scan << 16) | (3u << 30)));
        Frame();
    }
    // Only the kWmChar message carries the text; the key pressed and released around it is the
    // same for every character. Each character gets its own frame.
    void TypeText(const std::u16string &text) {
        for (char16_t c : text) {
            PlatPostToTopLevel(kWmKeyDown, 0x10, PlatLParam(1 | (0x2A << 16)));
            PlatPostToTopLevel(kWmChar, c, PlatLParam(1 | (0x2A << 16)));
            PlatPostToTopLevel(kWmKeyUp, 0x10, PlatLParam(1 | (0x2A << 16) | (3u << 30)));
            Frame();
        }
    }
    // The player puts the caret after the message (the focus selects it all).
    void CaretToEnd() {
        const uint32_t n = CtlEditGetLength(Child(kGuildMotdEdit));
        // Start equal to end is an empty selection, so typing inserts. For the 16 characters of
        // the opening message both are 16.
        CtlEditSetSelection(Child(kGuildMotdEdit), n, n);
    }
    std::u16string EditText() const {
        char16_t buffer[300] = {};
        CtlEditGetText(Child(kGuildMotdEdit), buffer, 300);
        return buffer;
    }
    // Returns the encoded text, not the displayed one, so the tests compare it with what
    // TextEncodeId and TextEncodeIdParams build. A control without text gives an empty string.
    std::u16string AuthorLine() const {
        CArray<char16_t> raw{16};
        CtlTextGetRawText(Child(kGuildMotdAuthor), &raw);
        return raw.count && raw.data ? std::u16string(raw.data) : std::u16string();
    }
    // One letter each for edit, submit and cancel: E is shown and enabled, s shown but disabled, -
    // hidden. While editing this reads "sEE".
    std::string Buttons() const {
        std::string out;
        for (uint32_t id : {kGuildMotdBtnEdit, kGuildMotdBtnSubmit, kGuildMotdBtnCancel}) {
            const HFrame b = Child(id);
            out += FrIsVisible(b) ? (FrIsEnabled(b) ? "E" : "s") : "-";
        }
        return out;
    }

    static constexpr FrPoint kAt{0, 0};
    static constexpr FrSize kSize{600, 500};
    // Googletest builds a new fixture for each test, so the record starts empty every time.
    MotdWorld world;
    CPropContext *context = nullptr;
    HFrame page = 0;
};

TEST_F(GuildMotdTest, EnterSubmitsTheEditedMessageAndTheAuthorLineShowsTheOwnName) {
    Open(4);
    EXPECT_EQ(EditText(), u"Meet at the gate");
    EXPECT_EQ(AuthorLine(), std::u16string(TextEncodeIdParams(579, {{7, u"Tolvaric"}})));
    EXPECT_EQ(Buttons(), "Ess") << "edit enabled; submit and cancel shown, disabled";
    EXPECT_TRUE(CtlEditIsReadOnly(Child(kGuildMotdEdit)));
    // The button's notification is raised directly, with no mouse input; the checks below show
    // that the page takes it as the start of editing.
    FrNotifyParent(Child(kGuildMotdBtnEdit), 6, 0, nullptr);
    Frame();
    EXPECT_EQ(Buttons(), "sEE");
    EXPECT_FALSE(CtlEditIsReadOnly(Child(kGuildMotdEdit)));
    EXPECT_EQ(FrGetFocus(), Child(kGuildMotdEdit));
    EXPECT_EQ(AuthorLine(), std::u16string(TextEncodeId(578)));
    EXPECT_EQ(EditText(), u"Meet at the gate");
    // Without this the typed text would replace the selected message, and the record would not
    // hold the whole sentence.
    CaretToEnd();
    TypeText(u" now");
    Key(kVkReturn, 0x1C);
    ASSERT_EQ(world.sent.size(), 1u);
    EXPECT_EQ(SentWord(world.sent[0], 0), 197u);
    EXPECT_EQ(SentWord(world.sent[0], 4), 0u) << "request id 0";
    EXPECT_TRUE(SentHasName(world.sent[0], u"Meet at the gate now"));
    EXPECT_EQ(Buttons(), "Ess");
    EXPECT_EQ(AuthorLine(), std::u16string(TextEncodeIdParams(579, {{7, u"Vendral"}})));
    EXPECT_EQ(EditText(), u"Meet at the gate now") << "kept until the server's announcement";
}

TEST_F(GuildMotdTest, EscapeRestoresTheCurrentMessageAndSendsNothing) {
    Open(5);
    FrNotifyParent(Child(kGuildMotdBtnEdit), 6, 0, nullptr);
    Frame();
    CaretToEnd();
    TypeText(u" never");
    EXPECT_EQ(EditText(), u"Meet at the gate never");
    // The server's announcement waits while the player edits.
    GuCliOnMsg132(u"Changed elsewhere", u"Tolvaric");
    EXPECT_EQ(EditText(), u"Meet at the gate never");
    Key(kVkEscape, 0x01);
    EXPECT_TRUE(world.sent.empty());
    // The announcement that arrived during editing was kept back, not lost: Escape shows the
    // newest message, not the one the editing began with.
    EXPECT_EQ(EditText(), u"Changed elsewhere");
    EXPECT_EQ(Buttons(), "Ess");
    EXPECT_TRUE(CtlEditIsReadOnly(Child(kGuildMotdEdit)));
}

TEST_F(GuildMotdTest, AMemberSeesNoButtonsAndADropBelowOfficerEndsTheEditing) {
    Open(3);
    EXPECT_EQ(Buttons(), "---");
    FrDestroy(page);
    // Cleared so that the old handle is not destroyed a second time by TearDown.
    page = 0;
    Open(4);
    FrNotifyParent(Child(kGuildMotdBtnEdit), 6, 0, nullptr);
    Frame();
    TypeText(u"!");
    // The context changes before the message goes out, so a handler finds rank 3 whether it reads
    // the context or the message's word.
    GuCliGetContext()->ownRank = 3;
    const uintptr_t rank[1] = {3};
    FrSendUiMsg(UI_MSG_GUILD_OWN_RANK, reinterpret_cast<uintptr_t>(rank), nullptr);
    Frame();
    EXPECT_EQ(Buttons(), "---");
    EXPECT_EQ(EditText(), u"Meet at the gate");
    EXPECT_TRUE(world.sent.empty());
    // An empty message has an empty author line.
    GuCliOnMsg132(u"", u"");
    EXPECT_EQ(AuthorLine(), u"");
}

}  // namespace

namespace {

TEST_F(GuildMotdTest, TheStatusTabHoldsTheMessageAndTheHistoryInPanels) {
    GuCliGetContext()->ownRank = 3;
    // Held in a local, not in page, so this test destroys it itself and TearDown has no page to
    // remove.
    const HFrame status = FrCreate(0, 0, 33, GuildStatusProc, 0, nullptr);
    ASSERT_TRUE(status);
    Frame();
    const HFrame motd = FrGetChild(status, 0), history = FrGetChild(status, 1);
    ASSERT_TRUE(motd && history);
    EXPECT_TRUE(FrHasProc(motd, GuildMotdProc) && FrHasProc(motd, UiCtlPanelProc));
    EXPECT_TRUE(FrHasProc(history, GuildHistoryProc) && FrHasProc(history, UiCtlPanelProc));
    FrDestroy(status);
}

}  // namespace
