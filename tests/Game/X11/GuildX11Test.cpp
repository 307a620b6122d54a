// The guild windows in a real window (Xvfb): the member invite box and the
// message of the day over the game window of a windowed device, clicked and
// typed into with xdotool, the keys reaching the frame system through the
// window's input records as a player's would; over the landed guild and
// item clients, whose sent records are read back.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../Engine/Frame/X11/FrWindowTestSupport.h"
#include "../../Client/It/ItCliScope.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Guild/GuCliMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"
#include "Game/View/GmTestGeometry.h"
#include "Text/TextApi.h"

namespace {

// Turns xdotool input into guild requests and checks the bytes that come out. Do runs the input
// and pumps until a condition holds; the controls then call the guild client, whose world table
// copies outgoing records into the fixture's sent list. That table holds captureless callbacks, so
// SetUp points this global at the list and TearDown clears it. A test first calls Place to lay the
// control out, then Focus, and only then Type or a key, because keys go to the focused edit.
std::vector<std::vector<uint8_t>> *g_guildSent = nullptr;

// The table is a function static because SetUp hands its address to the client, which goes on
// using it after this call. UI messages go on into the frame system with the words' address as the
// value, while posted text is dropped.
const GuCliWorld &X11GuildWorld() {
    static const GuCliWorld world = {
        .postUi = [](uint32_t code, const uintptr_t *words,
                     uint32_t) { FrSendUiMsg(code, reinterpret_cast<uintptr_t>(words), nullptr); },
        .send =
            [](uint32_t size, const MsgRecord *record) {
                // The bytes are copied, so a test can read the record after the sending call has
                // returned.
                const auto *bytes = reinterpret_cast<const uint8_t *>(record);
                if (g_guildSent)
                    g_guildSent->emplace_back(bytes, bytes + size);
            },
        .postText = [](uint32_t, const char16_t *) {},
        .playerName = [] { return static_cast<const char16_t *>(u"Vendral"); },
        .nowMs = [] { return 1000u; },
    };
    return world;
}
// The guild transaction gets callbacks that do nothing, and the one that returns a frame answers
// 0, for no frame.
const GuildTxServices kQuietReports = {
    [](uint32_t, const char16_t *) {},
    [](const char16_t *, uint32_t) {},
    [](HFrame, uint32_t, const char16_t *, uint32_t, uint32_t) -> HFrame { return 0; },
};

// Reads four bytes at an offset, where a negative one counts from the end: in a 12-byte record, -4
// reads bytes 8 to 11. The record must hold four bytes from that point on. The memcpy makes the
// read independent of alignment.
uint32_t Word(const std::vector<uint8_t> &record, int offset) {
    uint32_t w = 0;
    std::memcpy(&w, record.data() + (offset < 0 ? record.size() + offset : size_t(offset)), 4);
    return w;
}
// Looks for the name's UTF-16 code units as raw bytes anywhere in the record, without a
// terminator, so a longer text that contains the name matches too.
bool HasName(const std::vector<uint8_t> &record, const std::u16string &name) {
    std::vector<uint8_t> bytes(name.size() * 2);
    std::memcpy(bytes.data(), name.data(), bytes.size());
    return std::search(record.begin(), record.end(), bytes.begin(), bytes.end()) != record.end();
}

constexpr uint32_t kGoldOwner = 7;

class GuildX11 : public FrWindowTest {
protected:
    // The client modules are registered under the outer context, and the game context is created
    // and made current after that. What follows, from the player's name to the gold, is set up
    // with the game context current.
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // checked here. TearDown still runs afterwards, which is why it tests parent and game
        // first.
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 12; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        GuCliModuleRegister();
        ItCliModuleRegister();
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        g_guildSent = &sent;
        g_itFake = &items;
        GuCliSetWorldForTest(&X11GuildWorld());
        StrCopyW(GuCliGetContext()->playerName, u"Vendral", 20);
        ItCliGetContext()->world = &ItFakeTable();
        ASSERT_EQ(ItCliInvCreate(kGoldOwner, 0), 1u);
        // The quiet services are in place before the transaction is created, and TearDown takes
        // them away after destroying it.
        GuildTxSetServicesForTest(&kQuietReports);
        GuildTransactionCreate();
        parent = FrCreate(0, 0, 1, CtlDefGroupProc, 0, nullptr);
        const FrPoint origin{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(parent, &origin, &whole);
        // xdotool sends its keys to whichever window has the X focus, so without this the typed
        // text would not arrive here.
        PlatSetFocus(Dx(device)->window);
    }
    // Frames go first, while the game context and both fakes still exist. The outer context is
    // made current before the game context is destroyed, and none is current when the outer one
    // goes in its turn.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        RenderPass();
        GuildTransactionDestroy();
        GuildTxSetServicesForTest(nullptr);
        g_guildSent = nullptr;
        g_itFake = nullptr;
        PropSetContext(context);
        if (game)
            PropContextDestroy(game);
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // The control under test over the window, and its edit where a click
    // finds it.
    HFrame Place(FrProc proc, uintptr_t param, uint32_t editChild) {
        const HFrame f = FrCreate(parent, 0, 2, proc, param, nullptr);
        const FrPoint at{0, 0};
        const FrSize size{sw, sh};
        FrSetRect(f, &at, &size);
        // Gives the edit a known place whatever the control's own layout: on a 320 by 240 screen
        // it spans x 32 to 288 and y 120 to 160, so the click lands at (160, 140).
        const FrPoint editAt{sw * 0.1f, sh * 0.5f};
        const FrSize editSize{sw * 0.8f, 40};
        FrSetRect(FrGetChild(f, int32_t(editChild)), &editAt, &editSize);
        Pump(300);
        RenderPass();
        RenderPass();
        return f;
    }
    // Converts frame units to screen pixels for a client area of 320 by 240. Frame y grows upwards
    // and pixel y downwards, hence the subtraction: with sw 640 and sh 480, the point (320, 120)
    // becomes pixel (160, 180), to which the window's origin is added.
    std::string At(FrPoint p) const {
        PlatPoint origin{0, 0};
        PlatClientToScreen(Dx(device)->window, &origin);
        const int px = int(std::lround(p.x / sw * 320)), py = int(std::lround(240 - p.y / sh * 240));
        return "mousemove " + std::to_string(origin.x + px) + " " + std::to_string(origin.y + py);
    }
    // Polls for up to 100 rounds and stops as soon as the condition holds. It then pumps once more
    // and asks again, so a state that appears briefly and goes away counts as a failure.
    bool Do(const std::string &actions, const std::function<bool()> &done) {
        EXPECT_TRUE(FrWindowShell("xdotool " + actions)) << actions;
        for (int i = 0; i < 100 && !done(); ++i) {
            Pump(30);
            RenderPass();
        }
        Pump(50);
        RenderPass();
        return done();
    }
    static std::u16string Text(HFrame edit) {
        char16_t buffer[300] = {};
        CtlEditGetText(edit, buffer, 300);
        return buffer;
    }
    // A click into the edit gives it the keys.
    void Focus(HFrame edit) {
        ASSERT_TRUE(Do(At(GmTestCentre(edit)) + " click 1", [&] { return FrHasFocus(edit) != 0; }));
    }
    // The expected string is the edit's whole content, not just the typed part. The text goes onto
    // the command line as it stands, so one with spaces must bring its own quotes.
    void Type(HFrame edit, const std::string &text, const std::u16string &expected) {
        ASSERT_TRUE(Do("type --delay 30 " + text, [&] { return Text(edit) == expected; })) << "typed";
    }

    CPropContext *context = nullptr, *game = nullptr;
    HFrame parent = 0;
    float sw = 0, sh = 0;
    std::vector<std::vector<uint8_t>> sent;
    ItFakeWorld items;
};

// The two halves bracket the price: 40 gold is too little, and 40 + 60 = 100 is enough.
TEST_F(GuildX11, TheMemberInviteBoxAsksWithEnoughGoldAndSaysWhatIsMissingWithout) {
    GuCliGetContext()->ownRank = 4;
    ItCliInvGoldAdd(kGoldOwner, 0, 40);
    const HFrame box = Place(GuildInviteEditProc, kGuildInviteKindMember, kGuildInviteEdit);
    const HFrame edit = FrGetChild(box, kGuildInviteEdit);
    Focus(edit);
    Type(edit, "Tolvaric", u"Tolvaric");
    ASSERT_TRUE(Do("key Return", [&] { return FrGetChild(box, kGuildInviteNoGold) != 0; }))
        << "too little gold: the missing amount is shown";
    EXPECT_FALSE(FrGetChild(box, kGuildInviteConfirm));
    EXPECT_TRUE(sent.empty());

    ItCliInvGoldAdd(kGoldOwner, 0, 60);
    // The notice is removed by hand before the second attempt. The name is not typed again; the
    // edit still holds it, as the sent record shows at the end.
    FrDestroy(FrGetChild(box, kGuildInviteNoGold));
    Focus(edit);
    ASSERT_TRUE(Do("key Return", [&] { return FrGetChild(box, kGuildInviteConfirm) != 0; })) << "asked first";
    EXPECT_TRUE(sent.empty());
    // The confirmation's notification is raised directly instead of being clicked. The record is
    // expected as soon as the call returns, with no pumping in between.
    FrNotifyParent(FrGetChild(box, kGuildInviteConfirm), 11, 0, nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Word(sent[0], 0), 188u);
    EXPECT_EQ(Word(sent[0], -4), 2u) << "kind 2: a member";
    EXPECT_TRUE(HasName(sent[0], u"Tolvaric"));
}

TEST_F(GuildX11, EnterSubmitsTheMessageOfTheDayAndEscapeRestoresIt) {
    GuCliGetContext()->ownRank = 4;
    // Calls the client's message handler directly, which makes "Meet" the current message of the
    // day.
    GuCliOnMsg132(u"Meet", u"Tolvaric");
    const HFrame motd = Place(GuildMotdProc, 0, kGuildMotdEdit);
    const HFrame edit = FrGetChild(motd, kGuildMotdEdit);
    FrSendMsg(FrGetChild(motd, kGuildMotdBtnEdit), 70, 0, nullptr);
    Pump(50);
    RenderPass();
    ASSERT_TRUE(FrIsEnabled(FrGetChild(motd, kGuildMotdBtnCancel))) << "editing";
    Focus(edit);
    // The click leaves the caret wherever it landed. An empty selection at 4, the length of
    // "Meet", makes the typed text an addition at the end.
    CtlEditSetSelection(edit, 4, 4);
    Type(edit, "' at noon'", u"Meet at noon");
    ASSERT_TRUE(Do("key Return", [&] { return !sent.empty(); }));
    EXPECT_EQ(Word(sent[0], 0), 197u);
    EXPECT_TRUE(HasName(sent[0], u"Meet at noon"));
    EXPECT_FALSE(FrIsEnabled(FrGetChild(motd, kGuildMotdBtnCancel))) << "done editing";

    // No answer to the sent text is ever delivered, so the client's current message is still
    // "Meet". That is why the second edit starts from it and not from "Meet at noon".
    FrSendMsg(FrGetChild(motd, kGuildMotdBtnEdit), 70, 0, nullptr);
    Pump(50);
    RenderPass();
    Focus(edit);
    CtlEditSetSelection(edit, 0, 0);
    Type(edit, "x", u"xMeet");
    ASSERT_TRUE(Do("key Escape", [&] { return Text(edit) == u"Meet"; })) << "the current message back";
    // The count is still the one from Enter, so Escape restored the text without sending anything.
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
