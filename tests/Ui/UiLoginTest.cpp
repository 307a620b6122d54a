// The log-in screen on the headless screen: the login frame with its login
// dialog and credential control, typed into through the window's key and
// character messages, logging in through the network client against the
// loopback auth server of the login road. The network client runs on its
// own event context (GcHarness) beside the screen's loop; each frame passes
// its notifications on to the frames as the program's event context does.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "App/InApi.h"
#include "App/InPriv.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "AuthPeer.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Url.h"
#include "GcHarness.h"
#include "LoginRoad.h"
#include "Net/gc/GcPriv.h"
#include "TestSupport/TestPaths.h"
#include "Text/TextApi.h"
#include "Text/textint.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/Controls/UiLoopbackFixture.h"
#include "Ui/UiLoginApi.h"

namespace {
namespace ui_login_test {

constexpr uint32_t kVkTab = 0x09, kVkEnter = 0x0D, kVkTyping = 0x41;
constexpr uint32_t kPrefRemember = 45;
constexpr uint32_t kDialog = kUiLoginChildFirstDialog + 1;

uint32_t Ip(uint8_t last) {
    return 0x0000007Fu | uint32_t(last) << 24;
}
ExeNetAddr Addr(uint8_t last, uint16_t port) {
    ExeNetAddr a{};
    a.family = kExeAddrFamilyInet;
    a.ip = Ip(last);
    ExeAddrSetPort(port, &a);
    return a;
}
std::vector<MsgPeerStep> operator+(std::vector<MsgPeerStep> a, const std::vector<MsgPeerStep> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the login frame's parent heard: codes and the record it was handed.
struct Heard {
    std::vector<uint32_t> codes;
    GcLoginRecord record{};
    uint32_t optionsToggles = 0;  // the options window asked of the root
};
Heard *g_heard = nullptr;

// What the dialogs reach above the front end, recorded.
uint32_t g_chapterResets = 0, g_friendResets = 0;
const char16_t *g_ownName = nullptr;
constexpr UiLoginServices kRecording = {
    nullptr,
    [] { ++g_friendResets; },
    [] { ++g_chapterResets; },
    [] { return g_ownName; },
};
uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_OPTIONS_TOGGLE && g_heard)
        ++g_heard->optionsToggles;
    if (msg->id == kFrMsgNotifyChild && g_heard) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code >= kFrNotifyFirstControl) {
            g_heard->codes.push_back(n->code);
            if (n->code == kUiLoginFrameDone && n->data)
                g_heard->record = **reinterpret_cast<const GcLoginRecord *const *>(n->data);
        }
    }
    return FrDefProc(msg, value, out);
}

class UiLogin : public UiLoopbackFixture {
protected:
    void SetUp() override {
        UiLoopbackFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The generated world's forms place the screen's controls.
        FrFormLoadFile(ProgramPath(std::string(VdWorldgenDir()) + "/96337").c_str());
        ParamSetString(kParamEmail, u"");
        ParamSetString(kParamCharacter, u"");
        // An installation that recorded no territory.
        InResetForTest();
        const char *texts[kInStringCount];
        for (const char *&t : texts)
            t = "Vendral";
        const uint8_t guid[kInGuidBytes] = {1};
        InInit(texts, guid);
        PlatSetHostTypesText(true);
        g_chapterResets = g_friendResets = 0;
        g_ownName = nullptr;
        UiLoginSetServices(&kRecording);
        heard = {};
        g_heard = &heard;
        parent = MakeParent();
        FrPushProc(parent, ParentProc, 0);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        g_heard = nullptr;
        Close();
        ParamSetString(kParamEmail, u"");
        ParamSetString(kParamCharacter, u"");
        InResetForTest();
        PlatSetHostTypesText(false);
        UiLoginSetServices(nullptr);
        UiLoopbackFixture::TearDown();
        auth.reset();
    }

    // The auth server with one script, and the network client connected to
    // it (the hello announces the territory).
    void Serve(std::vector<MsgPeerStep> script, uint32_t territory = 77) {
        auth = std::make_unique<AuthPeer>(Ip(1));
        game = Addr(5, auth->Port());
        auth->Add(AuthPeerOpening(0x1234, territory) + script);
        auth->Start();
        net.Start(auth->Port());
        ASSERT_TRUE(Until([&] { return net.Has(kGcNotifyHello); })) << auth->Errors();
    }
    // The expected start of the login message of an account.
    static MsgPeerBytes LoginMessage(const char16_t *account, const char16_t *password) {
        uint8_t user[16], token[16];
        GcPortalDerive(account, password, user, token);
        return AuthRecord(56 | 0x8000).Int(1).Blob(user, 16).Blob(token, 16);
    }

    HFrame Open() {
        login = FrCreate(parent, 0, 0, ActFrLoginProc, 0, u"Login");
        const FrPoint at{0, 0};
        const FrSize whole{1000, 700};
        FrSetRect(login, &at, &whole);
        Frame();
        return login;
    }
    HFrame Dialog() const { return FrGetChild(login, kDialog); }
    HFrame Control() const {
        const HFrame host = FrGetChild(Dialog(), kUiLoginDlgChildControl);
        return FrGetChild(FrGetChild(host, 0), 0);
    }
    HFrame Field(uint32_t id) const { return FrGetChild(Control(), int32_t(id)); }
    HFrame LoginButton() const { return FrGetChild(Dialog(), kUiLoginDlgChildLogin); }
    std::u16string Text(uint32_t id) const {
        char16_t buffer[kUiLoginPasswordMax + 1] = {};
        CtlEditGetText(Field(id), buffer, kUiLoginPasswordMax + 1);
        return buffer;
    }

    // A key as the desktop sends it (the US layout's scan code), and typed
    // text as the host hands it on: each character between its key's press
    // and release (the host types the text, the key makes none).
    void Key(uint32_t vk, char16_t typed = 0) {
        static const PlatKeyLayout us = PlatLoadKeyboardLayout("00000409", 0);
        const uint32_t scan = PlatMapVirtualKey(vk, kMapVkToScan, us);
        PlatPostToTopLevel(kWmKeyDown, vk, PlatLParam(1 | scan << 16));
        if (typed)
            PlatPostToTopLevel(kWmChar, typed, PlatLParam(1 | scan << 16));
        PlatPostToTopLevel(kWmKeyUp, vk, PlatLParam(1 | scan << 16 | 3u << 30));
        Frame();
    }
    void Type(const std::u16string &text) {
        for (char16_t c : text)
            Key(kVkTyping, c);
    }
    void TypeInto(uint32_t id, const std::u16string &text) {
        FrSetFocus(Field(id));
        Type(text);
    }
    // A message dialog's button: it tells its parent and goes.
    void Dismiss(HFrame box) {
        FrNotifyParent(box, 6, 0, nullptr);
        if (FrIsValid(box))
            FrDestroy(box);
        Frame();
    }
    UiLoginValues Values() {
        UiLoginValues v{};
        FrSendMsg(Dialog(), kUiLoginDlgRead, UiWord<kUiLoginDlgRead>(&v), nullptr);
        return v;
    }

    std::unique_ptr<AuthPeer> auth;
    ExeNetAddr game{};
    HFrame parent = 0, login = 0;
    Heard heard;
};

// The main road: the account and the password typed, Enter, the login
// through the portal stand-in to the auth server, and the account ready for
// character select.
TEST_F(UiLogin, TypedCredentialsLogInAndTheFrameHandsOverTheRecord) {
    ParamSetString(kParamCharacter, u"Hero");
    Serve(std::vector<MsgPeerStep>{MsgPeerExpect(56, LoginMessage(u"tester@vd.example", u"secret7"))} +
          LoginRoadLoginReplies(1, Addr(5, 0), {0, 4, 0, false}) + std::vector<MsgPeerStep>{MsgPeerDrain()});
    Open();
    ASSERT_TRUE(Dialog());
    EXPECT_FALSE(FrIsEnabled(LoginButton())) << "both fields empty";
    EXPECT_TRUE(FrHasFocus(Field(kUiLoginChildAccount))) << "the account field takes the first key";
    Type(u"tester@vd.example");
    EXPECT_EQ(Text(kUiLoginChildAccount), u"tester@vd.example");
    EXPECT_FALSE(FrIsEnabled(LoginButton())) << "no password yet";
    Key(kVkTab);
    EXPECT_TRUE(FrHasFocus(Field(kUiLoginChildPassword)));
    Type(u"secret7");
    EXPECT_TRUE(FrIsEnabled(LoginButton()));
    EXPECT_EQ(Text(kUiLoginChildSecurity), u"Hero") << "the option names the security character";

    LogCapture log;
    Key(kVkEnter);
    EXPECT_FALSE(FrIsEnabled(Dialog())) << "the dialog waits for the login";
    EXPECT_TRUE(FrGetChild(Dialog(), kUiLoginDlgChildWait)) << "the network cancel dialog";
    ASSERT_TRUE(Until([&] { return !heard.codes.empty(); })) << auth->Errors();
    EXPECT_EQ(heard.codes, std::vector<uint32_t>{kUiLoginFrameDone});
    EXPECT_EQ(std::u16string(heard.record.accountName), u"tester@vd.example");
    EXPECT_EQ(std::u16string(heard.record.character), u"Hero") << "the option's character";
    EXPECT_EQ(std::u16string(heard.record.extra), u"Hero") << "the security name";
    EXPECT_EQ(g_friendResets, 1u);
    EXPECT_EQ(g_chapterResets, 1u);
    EXPECT_FALSE(FrIsEnabled(login)) << "the frame is done";
    EXPECT_FALSE(FrGetChild(Dialog(), kUiLoginDlgChildWait));
    EXPECT_NE(log.Take().find("OnAccountLogin err=0"), std::string::npos);
    EXPECT_EQ(auth->Errors(), "");
}

// The logo sits centred along the frame's top, 18 units above its edge,
// and shows while a field of the dialog holds the focus: it lies under the
// caret layer, whose models show only in the focused frame.
TEST_F(UiLogin, TheLogoShowsAlongTheTopWhileTheDialogHasTheFocus) {
    Open();
    ASSERT_TRUE(FrHasFocus(Field(kUiLoginChildAccount)));
    std::vector<UiSkinModel> logo;
    for (const UiSkinModel &m : Models(login, 6))
        if (m.texture == 301200)
            logo.push_back(m);
    ASSERT_EQ(logo.size(), 1u);
    EXPECT_EQ(std::vector<float>(logo[0].rect, logo[0].rect + 4), (std::vector<float>{244, 554, 756, 682}));
    EXPECT_TRUE(Models(login, 7).empty());
    for (const FrPoint p : {FrPoint{250, 560}, FrPoint{750, 676}})
        EXPECT_TRUE(FramesUntil([&] { return ColorNear(At(p.x, p.y), 0xFF3C5A78u); }))
            << std::hex << At(p.x, p.y) << " at " << std::dec << p.x << "," << p.y;
}

// Tab walks the fields; a disabled field is passed over, and with both the
// account and the security field disabled Tab stays in the password.
TEST_F(UiLogin, TabWalksTheFieldsPastDisabledOnes) {
    Open();
    struct Case {
        uint32_t from;
        bool accountOn, securityOn;
        uint32_t to;
    } const table[] = {
        {kUiLoginChildAccount, true, true, kUiLoginChildPassword},
        {kUiLoginChildPassword, true, true, kUiLoginChildSecurity},
        {kUiLoginChildPassword, true, false, kUiLoginChildAccount},
        {kUiLoginChildPassword, false, false, kUiLoginChildPassword},
        {kUiLoginChildSecurity, true, true, kUiLoginChildAccount},
        {kUiLoginChildSecurity, false, true, kUiLoginChildPassword},
    };
    for (const Case &c : table) {
        FrEnable(Field(kUiLoginChildAccount), c.accountOn);
        FrEnable(Field(kUiLoginChildSecurity), c.securityOn);
        FrSetFocus(Field(c.from));
        Frame();
        Key(kVkTab);
        EXPECT_TRUE(FrHasFocus(Field(c.to))) << c.from << " " << c.accountOn << c.securityOn;
    }
    // 1075 with a disabled account field focuses the password.
    FrSendMsg(Control(), kUiLoginMsgFocusFirst, 0, nullptr);
    EXPECT_TRUE(FrHasFocus(Field(kUiLoginChildPassword)));
}

// Hiding the dialog clears the password; a name without an at sign never
// reaches the auth server and shows text 1276; "a@b" passes the check.
TEST_F(UiLogin, HidingClearsThePasswordAndANameWithoutAnAtSignStaysHere) {
    Serve({MsgPeerAwait(56), MsgPeerSend(AuthRecord(3).Int(1).Int(7)), MsgPeerDrain()});
    Open();
    TypeInto(kUiLoginChildAccount, u"tester");
    TypeInto(kUiLoginChildPassword, u"secret7");
    FrShow(Dialog(), 0);
    Frame();
    EXPECT_EQ(Text(kUiLoginChildPassword), u"");
    FrShow(Dialog(), 1);
    Frame();
    EXPECT_FALSE(FrIsEnabled(LoginButton()));
    EXPECT_TRUE(FrHasFocus(Field(kUiLoginChildPassword))) << "the account holds text";

    Type(u"secret7");
    Key(kVkEnter);
    const HFrame message = FrGetChild(Dialog(), kUiLoginDlgChildMessage);
    ASSERT_TRUE(message) << "the name is no e-mail address";
    EXPECT_FALSE(FrGetChild(Dialog(), kUiLoginDlgChildWait));
    EXPECT_FALSE(FrIsEnabled(Dialog()));
    Dismiss(message);
    EXPECT_TRUE(FrIsEnabled(Dialog()));
    EXPECT_EQ(Text(kUiLoginChildPassword), u"") << "the password is typed again";

    // The automatic log-in hands the frame the password; the dialog logs in
    // with the other fields as they stand.
    FrSetFocus(Field(kUiLoginChildAccount));
    CtlEditSetText(Field(kUiLoginChildAccount), u"");
    Type(u"a@b");
    ActFrLoginSubmitPassword(login, u"secret7");
    Frame();
    EXPECT_TRUE(FrGetChild(Dialog(), kUiLoginDlgChildWait)) << "\"a@b\" passes";
    ASSERT_TRUE(Until([&] { return auth->SessionsPast(6) > 0; })) << "the login reached the server " << auth->Errors();
}

// Failed logins as one table against the server's failure replies. Result
// 8 logs out before its message (the server sees the log-out before the
// next login); a cancel through the network cancel dialog comes last, as
// the client then drops the connection.
TEST_F(UiLogin, FailedLoginsShowTheirResultAndLetThePlayerRetry) {
    struct Case {
        uint32_t result;  // 1: the player cancels, the server never answers
        uint32_t child;   // the message shown, 0 for none
        bool usable;      // the dialog takes input at once
    } const table[] = {
        {3039, kUiLoginDlgChildResult, true},
        {8, kUiLoginDlgChildMessage, false},
        {45, kUiLoginDlgChildMessage, false},
        {7, kUiLoginDlgChildMessage, false},
        {1, 0, true},
    };
    std::vector<MsgPeerStep> script;
    std::vector<uint32_t> loginStep;  // the steps done once the case's login arrived
    uint32_t serial = 0;
    for (const Case &c : table) {
        script.push_back(MsgPeerAwait(56));
        loginStep.push_back(uint32_t(AuthPeerOpening().size() + script.size()));
        ++serial;
        if (c.result != 1)
            script.push_back(MsgPeerSend(AuthRecord(3).Int(serial).Int(c.result)));
        if (c.result == 8)
            script.push_back(MsgPeerAwait(13));
    }
    script.push_back(MsgPeerDrain());
    Serve(script);
    Open();
    LogCapture log;
    for (size_t i = 0; i < std::size(table); ++i) {
        const Case &c = table[i];
        SCOPED_TRACE(c.result);
        heard.codes.clear();
        CtlEditSetText(Field(kUiLoginChildAccount), u"");
        TypeInto(kUiLoginChildAccount, u"tester@vd.example");
        TypeInto(kUiLoginChildPassword, u"secret7");
        const size_t before = net.notices.size();
        Key(kVkEnter);
        ASSERT_TRUE(FrGetChild(Dialog(), kUiLoginDlgChildWait));
        ASSERT_TRUE(Until([&] { return auth->SessionsPast(loginStep[i]) > 0; })) << auth->Errors();
        if (c.result == 1)
            FrNotifyParent(FrGetChild(Dialog(), kUiLoginDlgChildWait), 7, 0, nullptr);  // its button
        ASSERT_TRUE(Until([&] {
            for (size_t n = before; n < net.notices.size(); ++n)
                if (net.notices[n].code == kGcNotifyLogin)
                    return n < forwarded;
            return false;
        })) << auth->Errors();
        Frame();
        EXPECT_FALSE(FrGetChild(Dialog(), kUiLoginDlgChildWait));
        EXPECT_NE(log.Take().find("OnAccountLogin err=" + std::to_string(c.result)), std::string::npos);
        EXPECT_EQ(bool(FrGetChild(Dialog(), kUiLoginDlgChildResult)), c.child == kUiLoginDlgChildResult);
        EXPECT_EQ(bool(FrGetChild(Dialog(), kUiLoginDlgChildMessage)), c.child == kUiLoginDlgChildMessage);
        EXPECT_EQ(bool(FrIsEnabled(Dialog())), c.usable);
        EXPECT_TRUE(heard.codes.empty()) << "nothing reaches the pre-game";
        if (c.child)
            Dismiss(FrGetChild(Dialog(), c.child));
        EXPECT_TRUE(FrIsEnabled(Dialog()));
        EXPECT_EQ(Text(kUiLoginChildPassword), u"") << "the password is typed again";
    }
    EXPECT_EQ(auth->Errors(), "");
}

// The account field's marks and suffix, and the values it reads.
TEST_F(UiLogin, TheAccountFieldMarksAndAppendsTheSuffix) {
    struct Case {
        uint32_t language;
        int32_t territory;  // announced by the server; -1 none
        const char16_t *typed;
        uint32_t markRuns;
        const char16_t *read;  // what 1070 delivers
    } const table[] = {
        {kLangKorean, -1, u"tester", 0, u"tester@kr.vendral.example"},
        {kLangKorean, -1, u"tester@x", 0, u"tester@x"},
        {kLangKorean, -1, u"@tester", 0, u"@tester"},
        {kLangEnglish, -1, u"Tester", 0, u"Tester"},
        {kLangEnglish, -1, u"te ster", 1, u"te ster"},
        {kLangEnglish, -1, u"te,st ér", 2, u"te,st ér"},
        {kLangJapanese, -1, u"x", 0, u"x@jp.vendral.example"},
        {kLangEnglish, 1, u"x", 0, u"x@kr.vendral.example"},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(Narrow(c.typed));
        if (c.territory >= 0) {
            Serve({MsgPeerDrain()}, uint32_t(c.territory));
        }
        TextSetLanguage(c.language);
        if (login)
            FrDestroy(login);
        Open();
        const HFrame field = Field(kUiLoginChildAccount);
        Place(field, FrPoint{0, 0}, FrSize{400, 30});
        TypeInto(kUiLoginChildAccount, c.typed);
        Frame();
        uint32_t runs = 0;
        for (const UiSkinModel &m : Models(field, 4))
            runs += m.rect[2] > m.rect[0] ? 1 : 0;
        EXPECT_EQ(runs, c.markRuns);
        const UiLoginValues v = Values();
        EXPECT_EQ(std::u16string(v.account), c.read);
        EXPECT_EQ(bool(FrGetChild(field, 0)), std::u16string(c.read) != c.typed) << "the suffix label";
    }
    TextSetLanguage(kLangEnglish);
}

// A 120-character password: 100 characters in the values, 120 told to the
// network client.
TEST_F(UiLogin, ALongPasswordIsCutButItsLengthIsTold) {
    Open();
    const std::u16string password(120, u'p');
    TypeInto(kUiLoginChildPassword, password);
    EXPECT_EQ(Text(kUiLoginChildPassword), password);
    const UiLoginValues v = Values();
    EXPECT_EQ(std::u16string(v.password), password.substr(0, 100));
    EXPECT_EQ(GcGetPasswordLength(), 120u);
}

// The chain after a successful login, as a table over the account status,
// the login region with the accepted agreement version and the second
// factor. Without the chain's own dialogs, a step that needs one ends the
// login there: logged as not built, logged out, the login dialog again.
TEST_F(UiLogin, TheChainOpensEachStepItNeedsAndCompletesWithoutOne) {
    Open();
    for (uint32_t status : {0u, 1u, 2u, 3u})
        for (int32_t region : {-2, 0, 4})
            for (uint8_t accepted : {uint8_t(16), uint8_t(17)})
                for (uint32_t factor : {0u, 1u}) {
                    SCOPED_TRACE(testing::Message()
                                 << status << " " << region << " " << int(accepted) << " " << factor);
                    // A fresh login frame each time: a step's dialog stays open.
                    FrDestroy(login);
                    Open();
                    heard.codes.clear();
                    GcData()->loginRegion = region;
                    GcLoginRecord record{};
                    StrCopyW(record.accountName, u"tester@vd.example", 64);
                    record.region = region;
                    record.flag = accepted;
                    record.infoFlag = factor;
                    const UiLoginSucceeded done{&record, int32_t(status)};
                    FrNotifyParent(Dialog(), kUiLoginDlgDone, reinterpret_cast<uintptr_t>(&done), nullptr);
                    Frame();
                    // The step's dialog is child 10 + its row: validation 4,
                    // agreement 0, second factor 2.
                    const int32_t row = status >= 2 ? 4 : region == 0 && accepted == 16 ? 0 : factor ? 2 : -1;
                    if (row >= 0) {
                        for (int32_t r : {0, 2, 3, 4})
                            EXPECT_EQ(FrGetChild(login, kUiLoginChildFirstDialog + uint32_t(r)) != 0, r == row) << r;
                        EXPECT_TRUE(heard.codes.empty()) << "nothing completed past the step";
                        EXPECT_FALSE(FrIsVisible(Dialog())) << "the step in place of the login dialog";
                        if (const HFrame motd = FrGetChild(login, kUiLoginChildMotd)) {
                            EXPECT_FALSE(FrIsVisible(motd)) << "hidden with it";
                        }
                    } else {
                        EXPECT_EQ(heard.codes, std::vector<uint32_t>{kUiLoginFrameDone});
                        EXPECT_EQ(std::u16string(heard.record.accountName), u"tester@vd.example");
                        EXPECT_FALSE(FrIsEnabled(login));
                    }
                }
}

// The steps' answers lead on: the agreement accepted opens the second
// factor, whose answer sent disables the card until the server's result;
// a result of 0 completes the login with the record.
TEST_F(UiLogin, AnAcceptedAgreementAndAnAnsweredCardCompleteTheLogin) {
    Open();
    heard.codes.clear();
    GcData()->loginRegion = 0;
    GcLoginRecord record{};
    StrCopyW(record.accountName, u"tester@vd.example", 64);
    record.flag = 16;  // the region asks for 17
    record.infoFlag = 1;
    const UiLoginSucceeded done{&record, 0};
    FrNotifyParent(Dialog(), kUiLoginDlgDone, reinterpret_cast<uintptr_t>(&done), nullptr);
    Frame();
    const HFrame agreement = FrGetChild(login, kUiLoginChildFirstDialog + 0);
    ASSERT_TRUE(agreement);
    FrNotifyParent(agreement, 6, 17, nullptr);  // accepted, with the version
    Frame();
    EXPECT_FALSE(FrGetChild(login, kUiLoginChildFirstDialog + 0));
    const HFrame card = FrGetChild(login, kUiLoginChildFirstDialog + 2);
    ASSERT_TRUE(card);
    FrNotifyParent(card, 7, reinterpret_cast<uintptr_t>(u"1234"), nullptr);
    Frame();
    EXPECT_FALSE(FrIsEnabled(card)) << "waiting for the server's result";
    EXPECT_TRUE(heard.codes.empty());
    const uint32_t result = 0;
    const std::vector<uint8_t> payload = GcNotifyPayload(kGcNotifyAccountCode, 0, &result, sizeof result);
    loop.Dispatch(kEvtNotify, uint32_t(payload.size()), payload.data());
    Frame();
    EXPECT_FALSE(FrGetChild(login, kUiLoginChildFirstDialog + 2)) << "the card goes with the answer accepted";
    EXPECT_EQ(heard.codes, std::vector<uint32_t>{kUiLoginFrameDone});
    EXPECT_EQ(std::u16string(heard.record.accountName), u"tester@vd.example");
}

// Re-authentication: the account of the current login is fixed and the
// security name is the own character's cut before '('; any login result
// closes the secondary authentication dialog.
TEST_F(UiLogin, ReauthenticationKeepsTheAccountAndAnyResultEndsTheSecondaryDialog) {
    StrCopyW(GcData()->accountName, u"tester@vd.example", 64);
    g_ownName = u"Hero (Guild) [Tag]";
    const HFrame reauth = FrCreate(parent, 0, 3, ActDlgAuthProc, 0, u"ActDlgAuth");
    Place(reauth, FrPoint{300, 200}, FrSize{400, 300});
    const HFrame host = FrGetChild(reauth, 1);
    const HFrame control = FrGetChild(FrGetChild(host, 0), 0);
    char16_t account[64] = {};
    CtlEditGetText(FrGetChild(control, int32_t(kUiLoginChildAccount)), account, 64);
    EXPECT_EQ(std::u16string(account), u"tester@vd.example");
    EXPECT_FALSE(FrIsEnabled(FrGetChild(control, int32_t(kUiLoginChildAccount)))) << "the account is fixed";
    char16_t security[20] = {};
    CtlEditGetText(FrGetChild(control, int32_t(kUiLoginChildSecurity)), security, 20);
    EXPECT_EQ(std::u16string(security), u"Hero") << "cut before the '('";
    EXPECT_FALSE(FrIsEnabled(FrGetChild(control, int32_t(kUiLoginChildSecurity)))) << "the own character's name";
    FrDestroy(reauth);

    Open();
    FrNotifyParent(Dialog(), kUiLoginDlgSecondary, 4, nullptr);
    Frame();
    const HFrame secondary = FrGetChild(login, kUiLoginChildSecondary);
    ASSERT_TRUE(secondary);
    EXPECT_TRUE(FrIsVisible(Dialog())) << "the secondary dialog sits beside the login dialog";
    GcLoginRecord record{};
    record.result = 42;
    const std::vector<uint8_t> payload = GcNotifyPayload(kGcNotifyLogin, 0, &record, sizeof record);
    loop.Dispatch(kEvtNotify, uint32_t(payload.size()), payload.data());
    Frame();
    EXPECT_FALSE(FrGetChild(login, kUiLoginChildSecondary)) << "the login's result ends it";
    EXPECT_TRUE(FrIsVisible(Dialog()));
}

// The bottom bar's options button, clicked through the window, asks the
// root for the options window, once a click. The generated forms do not
// place the message of the day (the product's form puts it beside the login
// dialog): unplaced, its list would lie over the bottom bar.
TEST_F(UiLogin, TheOptionsButtonAsksTheRootForTheOptionsWindow) {
    FrRegisterMsg(parent, UI_MSG_OPTIONS_TOGGLE);
    Open();
    ASSERT_TRUE(FrGetChild(login, kUiLoginChildMotd));
    Place(FrGetChild(login, kUiLoginChildMotd), FrPoint{716, 140}, FrSize{280, 330});
    const HFrame button = FrGetChild(login, kUiLoginChildOptions);
    ASSERT_TRUE(button);
    ASSERT_TRUE(FrIsVisible(button));
    auto click = [&] {
        const float *r = FrLookup(button)->rect.frame;
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    };
    EXPECT_EQ(heard.optionsToggles, 0u);
    click();
    EXPECT_EQ(heard.optionsToggles, 1u);
    click();
    EXPECT_EQ(heard.optionsToggles, 2u);
}

}  // namespace ui_login_test
}  // namespace
