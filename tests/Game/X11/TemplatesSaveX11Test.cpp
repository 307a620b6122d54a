// The template save window under a real keyboard and pointer (Xvfb), in a
// test window of a windowed device: xdotool clicks the name edit and types
// an existing template's name in another case, which selects it and takes
// its stored name; Enter
// saves the character's build over it, says so in the chat and closes.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GmX11Pointer.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliSkill.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Templates/TemplatesApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace templates_save_x11 {

// Saves a character's build over a stored template by keyboard and checks the file store, the chat
// and the window afterwards. SetUp writes the template "Kept" into a temporary folder before it
// creates the window, and gives the character a different profession so that an overwrite can be
// told from the old content. UI messages from the character client and the template store both go
// into the frame system, where ChatProc picks out chat texts. The callbacks capture nothing, so
// they share their data with the test through globals.
constexpr PrefSaveHooks kSaveHooks = {[] { return uint32_t(0); }, [](uint32_t, float) {}, [](uint32_t) {}};
constexpr uint32_t kAgent = 10, kPlayer = 4;
// Fixed answers in place of real skill and attribute data: attributes 0 to 10 belong to the
// profession of the same number and higher ones to 11, so 3 gives 3 and 15 gives 11.
const AcctTemplateRules kRules = {
    .skillTemplateFlag = [](uint32_t) { return 1u; },
    .skillProfession = [](uint32_t) { return 0u; },
    .attribProfession = [](uint32_t a) { return a <= 10 ? a : 11u; },
    .attribPrimaryOnly = [](uint32_t) { return 0u; },
};

std::vector<std::vector<uint32_t>> g_sent;  // the client messages
std::vector<uint32_t> g_chatChannels;
std::u16string g_folder;

// Keeps the channel of a chat message and ignores its text, then passes the message on.
uintptr_t ChatProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_CHAT_TEXT)
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value))
            g_chatChannels.push_back(m->channel);
    return FrDefProc(msg, value, out);
}

class TemplatesSaveX11 : public GmX11PointerTest {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 10; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        PrefResetForTest();
        // The hooks that replace real preference saving are installed after the reset and before
        // the load.
        PrefSetSaveHooksForTest(&kSaveHooks);
        PrefLoad();
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ItCliModuleRegister();
        ChCliModuleRegister();
        AcctCliModuleRegister();
        PyCliModuleRegister();
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        ChCliGetContext()->world = &chWorld;
        MsCliGetContext()->ownPlayerNumber = kPlayer;
        MsCliGetContext()->instanceType = 0;
        ASSERT_NE(GmCtlTestOwnCharacter(kAgent, kPlayer), nullptr);
        // Primary profession 3 is the value the test expects to read back from the overwritten
        // template.
        ChCliProfessionSet(kAgent, 3, 0, 0);
        ChCliSkillBarLoad(kAgent, 0, nullptr, 0, nullptr, 1);
        ChCliAttribCreateRecord(ChCliGetContext(), kAgent, 0, 0);
        AcctTemplateSetRulesForTest(&kRules);
        g_folder = ProgramPath(dir.Path());
        AcctCliTemplateGetStore()->host = {
            [](char16_t *out, uint32_t chars) {
                // Leaves room for the terminator: with a buffer of 260 characters at most 259 are
                // copied, and the zero follows the last one.
                const size_t n = std::min<size_t>(g_folder.size(), chars - 1);
                std::copy(g_folder.begin(), g_folder.begin() + long(n), out);
                out[n] = 0;
            },
            [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); }};
        AcctTemplate old{};
        // Differs from the character's 3, so the final check fails if the template was left as it
        // was.
        old.primary = 6;
        AcctCliTemplateSaveSkills(0, u"Kept", &old, nullptr);
        g_sent.clear();
        g_chatChannels.clear();
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        chat = FrCreate(0, 0, 3, ChatProc, 0, nullptr);
        // Registers the frame for chat texts before the window exists, so the message sent on
        // saving is heard.
        FrRegisterMsg(chat, UI_MSG_CHAT_TEXT);
        record[0] = kTemplateKindSkill;
        record[1] = kAgent;
        // The window receives the address of record, a fixture member, so the two words stay valid
        // for as long as the window lives.
        window = FrCreate(0, 0x20, kTemplatesSaveSkillWindow, TemplatesSaveProc, reinterpret_cast<uintptr_t>(record),
                          nullptr);
        ASSERT_NE(window, 0);
        const FrPoint at{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(window, &at, &whole);
        PlatSetFocus(Dx(device)->window);
        Pump(300);
        RenderPass();
        RenderPass();
    }
    void TearDown() override {
        // A successful save has already closed the window, and its handle is then no longer valid
        // to destroy. After a failed test it may still be open.
        if (window && FrIsValid(window))
            FrDestroy(window);
        if (chat)
            FrDestroy(chat);
        RenderPass();
        CharMsgSetSendProbeForTest(nullptr);
        AcctTemplateSetRulesForTest(nullptr);
        ConstClearTestRowsForTest();
        // The window and the chat frame are gone by now; the game context must not be current when
        // it is destroyed.
        PropSetContext(context);
        if (game)
            PropContextDestroy(game);
        g_chFake = nullptr;
        PrefResetForTest();
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    static FrPoint Centre(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return FrPoint{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
    }
    // Walks the store's skill templates, with id carrying the position from one call to the next.
    // The comparison is exact, case included, and 0 means that no template has the name.
    static uint32_t Find(const char16_t *name) {
        for (uint32_t id = 0; AcctCliTemplateNextInFolder(kAcctTemplateKindSkills, u"", &id);)
            if (std::u16string(AcctCliTemplateGetName(id)) == name)
                return id;
        return 0;
    }
    std::u16string Name() const {
        char16_t text[kTemplatesPathChars] = {};
        CtlEditGetText(FrGetChild(window, kTemplatesSaveName), text, kTemplatesPathChars);
        return text;
    }

    CPropContext *context = nullptr, *game = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    TempDir dir;
    HFrame window = 0, chat = 0;
    uint32_t record[2] = {};
};

TEST_F(TemplatesSaveX11, TypingAnExistingNameInAnotherCaseSelectsItAndEnterOverwritesIt) {
    const uint32_t kept = Find(u"Kept");
    ASSERT_NE(kept, 0u);
    const HFrame edit = FrGetChild(window, kTemplatesSaveName);
    ASSERT_TRUE(Do(At(Centre(edit)) + " click 1", [&] { return FrHasFocus(edit) != 0; }));
    // The selected template gives the edit its stored name.
    ASSERT_TRUE(Do("type --delay 40 kEPT", [&] { return Name() == u"Kept"; }));
    // Starts with id 0, which is no template's id, so the check below also fails if the list
    // leaves the record unfilled.
    TemplatesListSelection s{0, 1};
    FrSendMsg(FrGetChild(window, kTemplatesSaveList), kTemplatesListMsgSelection, 0, &s);
    EXPECT_EQ(s.id, kept) << "the name selects the template of that name";
    ASSERT_TRUE(Do("key Return", [&] { return !FrIsValid(window); })) << "Enter saves and closes";
    // One entry means that the save was reported once, on channel 10.
    EXPECT_EQ(g_chatChannels, std::vector<uint32_t>{10});
    AcctTemplate back{};
    // Find distinguishes case, so a template stored under the typed spelling would turn up here.
    EXPECT_EQ(Find(u"kEPT"), 0u) << "no second template";
    // Looks the name up again and loads from the store, so the check reads what was saved and not
    // what the window held.
    ASSERT_EQ(AcctCliTemplateLoadSkills(Find(u"Kept"), &back, nullptr), 1u);
    EXPECT_EQ(back.primary, 3u) << "the character's build written";
}

}  // namespace templates_save_x11
