// The root frame: the parent of everything on the screen. It builds the
// screen shell (the window buttons, the "Game" frame of the screen state
// machine and a second proc for the exit and options dialogs) and carries
// the services that outlive every screen: the per-frame pumps while no game
// view runs, the chat log's hooks, web addresses with their confirmation,
// the network monitor, the hide-interface and screenshot keys, the
// interface scale on a screen-size change, and the two timed notices of the
// login region 1.
#include <cmath>
#include <cstring>

#include "App/EvtApi.h"
#include "App/InApi.h"
#include "App/PrefApi.h"
#include "App/UiMsgApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Comm/CommCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiInt.h"

namespace ui_root {

// The root's children.
enum : uint32_t {
    // Both procs of the root put children on the same frame, so their ids share one numbering: the
    // options and exit dialogs belong to RootDialogs, the others to RootFrame. Each proc's
    // OnNotifyChild ignores the ids of the other.
    kChildOptions = 0,
    kChildExit = 1,
    kChildGame = 2,
    kChildBtnExit = 3,
    kChildBtnRestore = 4,
    kChildBtnMin = 5,
    kChildRating = 6,
    kChildUrl = 8,
    kChildReturn = 9,
};
// Keys (the key map's action ids) and their registration values.
enum : uint32_t {
    kKeyNetMonitor = 41,
    kKeyHideUi = 72,
    kKeyExit = 135,
    kKeyOptions = 141,
    kKeyScreenshot = 174,
    kKeyLanguage = 187,
    kKeyOptionsInGame = 193,
};
// A bit of the key message's modifiers: with it set the screenshot is prepared with 0, otherwise
// with 1.
constexpr uint32_t kScreenshotWithoutUi = 0x4;
// Timers.
enum : uint32_t { kTimerRating = 0, kTimerPlayTime = 1, kTimerNetMonitor = 2 };
// Seconds. The play-time timer only polls: the notice itself is due once an hour by the minute
// clock, so it can come up to about five minutes late.
constexpr float kRatingFirst = 1.0f, kRatingEvery = 3600.0f, kPlayTimeEvery = 300.0f, kNetMonitorEvery = 1.0f;
constexpr float kRatingShown = 3.5f, kRatingFade = 0.25f;
// The rating notice's art, 256 x 128 over the overlay's rectangle. No
// archive id of the product's is known for it: this one is the project's
// own, and the road's world serves a generated stand-in under it.
constexpr uint32_t kRatingArt = 399999;
constexpr FrTexSize kRatingArtSize{256, 128};
constexpr uint32_t kRatingLayer = 6;  // under the caret layer: the overlay never takes the focus
constexpr uint32_t kRatingTextureOp = 7;
constexpr int32_t kLoginRegionRated = 1;
constexpr uint32_t kPrefFlagRating = 18;
// A set flag means that the confirmation is shown. The check box in the box clears the flag of the
// address's own kind and leaves the other one alone.
constexpr uint32_t kPrefFlagWarnGeneric = 67, kPrefFlagWarnWiki = 68;
constexpr uint32_t kNoticeEveryMinutes = 60, kNoticeLongMinutes = 120;
constexpr uint32_t kTextPlayTime = 31476, kTextPlayTimeLong = 31477;
constexpr uint32_t kChannelNotice = 2;
// Texts and dialog styles.
constexpr uint32_t kStyleUrlDialog = 0x2b000, kStyleReturnDialog = 0x89000;
constexpr uint32_t kStyleExitInGame = 0x355000, kStyleExit = 0x354000;
constexpr uint32_t kTextOk = 23, kTextCancel = 24, kTextYes = 25, kTextNo = 26;
constexpr uint32_t kTextUrl = 68604, kTextUrlWiki = 69099, kTextUrlCheck = 68605, kTextNewLine = 7;
constexpr uint32_t kTextReturn = 87737, kTextExit = 1145, kTextExitToSelect = 58772, kTextOptions = 1345;
constexpr uint32_t kTextChat = 1643, kTextChatObserved = 1644, kTextChatShort = 2067;
constexpr uint32_t kChannelObserved = 11;
// The message box's reports.
constexpr uint32_t kBoxButton2 = 7, kBoxButton4 = 9, kBoxButton5 = 10, kBoxButton6 = 11;
// The options dialog's creation value of its dialog proc.
constexpr uint32_t kOptionsDialogFlags = 89;
// The window buttons.
constexpr uint32_t kStyleBtnExit = 0x20000;
constexpr uint32_t kStyleBtnRestore = kStyleBtnExit | kUiArtWindowButtonRestore;
constexpr uint32_t kStyleBtnMin = kStyleBtnExit | kUiArtWindowButtonMinimise;
constexpr uint32_t kNotifyPressed = 6;
// Display-mode sets of the device and their parameters.
constexpr uint32_t kSetFullscreen = 0, kSetWindowed = 2;
constexpr uint32_t kParamPosX = 6, kParamPosY = 7, kParamBorderless = 16;
// The smallest sizes that keep the wanted interface scale, so 800 x 600 still counts as small.
constexpr uint32_t kSmallWidth = 801, kSmallHeight = 601;
// The message dialogs' shared icons and the cursors.
constexpr uint32_t kDialogIconsFile = 144535;
struct Cursor {
    uint32_t file;
    FrCursorHotSpot hot;
};
// The index in this table is the number the cursor is defined under, so the order must stay and a
// new cursor goes at the end.
constexpr Cursor kCursors[] = {{8957, {0, 0}},      {134682, {8, 0}},    {134688, {16, 16}},
                               {134690, {16, 16}}, {134692, {16, 16}}, {134694, {16, 16}}};
struct Hotkey {
    uint32_t key, flags;
};
constexpr Hotkey kRootKeys[] = {{kKeyScreenshot, 5}, {kKeyLanguage, 5}, {kKeyHideUi, 41}, {kKeyNetMonitor, 33}};
constexpr Hotkey kSecondKeys[] = {{kKeyOptionsInGame, 4}, {kKeyOptions, 4}, {kKeyExit, 4}};
// The UI messages the chat edit line hears through the root.
constexpr UiMsg kChatEditMessages[] = {UI_MSG_GUILD_JOINED,       UI_MSG_GUILD_LEFT,         UI_MSG_GUILD_MEMBER_ADD,
                                       UI_MSG_GUILD_MEMBER_REMOVE, UI_MSG_GUILD_MEMBER_UPDATE, UI_MSG_PARTY_OWN_SET,
                                       UI_MSG_PARTY_PLAYER_ADDED, UI_MSG_PARTY_PLAYER_REMOVED};
// Registered only while a chat log is open, unlike the chat edit messages above, which the root
// hears for its whole life.
constexpr UiMsg kChatLines[] = {UI_MSG_CHAT_TEXT, UI_MSG_CHAT_TEXT_EXTRA, UI_MSG_CHAT_TEXT_NAMED,
                                UI_MSG_CHAT_TEXT_PLAYER};

// All entries are null, so a root without services still runs: Call skips what is not there.
const UiRootServices kNoServices = {};
// Never null, which lets S() dereference it unchecked. The table is not copied, so the one handed
// to UiRootSetServices must outlive its use.
const UiRootServices *g_services = &kNoServices;
// The number of live root frames; the constructor asserts that it was 0.
uint32_t g_roots = 0;

const UiRootServices &S() {
    return *g_services;
}
// Calls a service if it is there and does nothing otherwise. A result is dropped, so code that
// needs one tests the pointer itself and chooses its own fallback.
template <typename F, typename... A>
void Call(F f, A... args) {
    if (f)
        f(args...);
}

uint32_t Minutes() {
    return S().minutes ? S().minutes() : TimeGetMinutes();
}

// A new window position in windowed mode is kept for the next start.
void OnWindowMoved(EvtInfo *, const void *) {
    // In the other modes the position is not the user's choice of a window place, and storing it
    // would overwrite the kept one.
    if (GrDeviceGetMode(nullptr) != kSetWindowed)
        return;
    PrefSetEnum(kPrefEnumWindowPosX, GrDeviceGetModeParam(nullptr, kSetWindowed, kParamPosX));
    PrefSetEnum(kPrefEnumWindowPosY, GrDeviceGetModeParam(nullptr, kSetWindowed, kParamPosY));
}

// The rating overlay: shown for 3.5 s, then it fades out.
class RatingOverlay : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiRootRating";
    void OnInitialize() {
        // The time starts with the overlay's creation, so the 3.5 seconds include the quarter
        // second of fading in that ShowRating starts.
        FrSetTimer(frame, 0, kRatingShown);
        FrSetMouseFlags(frame, 0, ~0u);  // transparent to the mouse
    }
    void OnTimer(const FrTimerMsg &) override { FrFadeAlpha(frame, 1, 1.0f, 0.0f, kRatingFade); }
    void OnDraw(const FrDrawParams &p) override {
        // A draw can cover several layers, given as a bit mask. The art is added only when bit 6
        // (64) is among them, since it is tagged for that layer alone.
        if (!(p.layers & (1u << kRatingLayer)))
            return;
        const FrQuadRect rect{0.0f, 0.0f, p.width, p.height};
        const FrPixelPos from{0, 0};
        FrAddTexture(frame, &rect, FileIdName(kRatingArt).name, &kRatingArtSize, &from, &kRatingArtSize,
                     kRatingTextureOp, 0, kRatingLayer, nullptr);
    }
};

class RootFrame;

// The name of the first key mapped to the options, or null when none is.
const char16_t *OptionsKeyName() {
    // A zero iterator starts the search at the first mapping. One call is enough, because only one
    // key name fits beside the caption.
    uint32_t iterator = 0, physical = 0;
    if (!FrKeyFindNext(kKeyOptions, &iterator, &physical))
        return nullptr;
    return ConstKeyGetName(physical);
}

// The second proc: the exit and options dialogs.
class RootDialogs : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiRootDialogs";
    // Pushed on the complete root: its set-up runs when it is attached.
    void OnCreate(uintptr_t) override {
        for (const Hotkey &k : kSecondKeys)
            FrAddHotkey(frame, k.key, k.flags);
        FrRegisterMsg(frame, UI_MSG_LOAD_SCREEN_SHOW);
        FrRegisterMsg(frame, UI_MSG_EXIT_DIALOG_OPEN);
        FrRegisterMsg(frame, UI_MSG_OPTIONS_TOGGLE);
    }
    void OnDestroy() override {
        for (const Hotkey &k : kSecondKeys)
            FrRemoveHotkey(frame, k.key, k.flags);
    }
    void OnKeyDown(const FrKeyMsg &key) override {
        // Without this a held key would open and close the options over and over.
        if (key.repeat)
            return;
        if (key.key == kKeyExit)
            OpenExit();
        else if (key.key == kKeyOptions || key.key == kKeyOptionsInGame)
            ToggleOptions(key.key);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kChildExit)
            return;
        const uint32_t state = UiGetScreenState();
        // In these states there is nothing to leave or a leave is already under way, so an answer
        // from a box that is still open is ignored.
        if (state == 1 || state == kUiScreenLoad || state == kUiScreenGameLeaving)
            return;
        const HFrame exit = FrGetChild(frame, kChildExit);
        // The buttons mean different things by state. Button 6 is "Yes" everywhere. Button 4 is
        // the exit to character select in the game but "No" elsewhere, so it leaves only in the
        // game. Button 2, labelled in the game only, is "No". The labels are set in OpenExit and
        // must change together with this test.
        if (n.code == kBoxButton6 || (n.code == kBoxButton4 && state == kUiScreenGame)) {
            FrDestroy(exit);
            if (n.code == kBoxButton4)
                Call(S().resetChapterMasks);
            // The second word tells the two ways out apart: 1 for the exit to character select, 0
            // for "Yes". The return prompt sends {1, 1} as well.
            const uint32_t leave[2] = {1, n.code == kBoxButton4 ? 1u : 0u};
            FrPostUi<UI_MSG_LEAVE_REQUEST>(leave);
            // The options go too, or they would stay open over the screen that follows. Button 2,
            // and button 4 outside the game, close the exit box alone.
            if (const HFrame options = FrGetChild(frame, kChildOptions))
                FrDestroy(options);
        } else if (n.code == kBoxButton2 || n.code == kBoxButton4) {
            FrDestroy(exit);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        switch (msg->id) {
        case UI_MSG_EXIT_DIALOG_OPEN:
            OpenExit();
            return false;
        case UI_MSG_OPTIONS_TOGGLE:
            ToggleOptions(kKeyOptions);
            return false;
        // Both dialogs are closed when the load screen comes up, and OpenExit and ToggleOptions
        // refuse to open them again while that state lasts.
        case UI_MSG_LOAD_SCREEN_SHOW:
            if (const HFrame exit = FrGetChild(frame, kChildExit))
                FrDestroy(exit);
            if (const HFrame options = FrGetChild(frame, kChildOptions))
                FrDestroy(options);
            return false;
        default:
            return false;
        }
    }

private:
    // Opens the exit box, from the key or from the message. The state is read here for the labels
    // and again when the answer comes, so a change in between changes what button 4 does.
    void OpenExit() {
        const uint32_t state = UiGetScreenState();
        if (state == 0 || state == 1 || state == kUiScreenLoad || state == kUiScreenGameLeaving)
            return;
        // A second press keeps the open box, where the options key would close its dialog.
        if (FrGetChild(frame, kChildExit))
            return;
        const bool game = state == kUiScreenGame;
        const HFrame box = UiMsgBoxCreate(frame, kChildExit, game ? kStyleExitInGame : kStyleExit,
                                          TextEncodeId(kTextExit));
        if (!box)
            return;
        UiMsgBoxSetLabel(box, 6, kTextYes);
        if (game) {
            UiMsgBoxSetLabel(box, 4, kTextExitToSelect);
            UiMsgBoxSetLabel(box, 2, kTextNo);
        } else {
            UiMsgBoxSetLabel(box, 4, kTextNo);
        }
    }
    // Closes the options if they are open and opens them otherwise. The key matters in the game,
    // where it picks the frame style; the message passes kKeyOptions and so acts like that key.
    void ToggleOptions(uint32_t key) {
        const uint32_t state = UiGetScreenState();
        if (state == kUiScreenLoad || state == kUiScreenNone)
            return;
        // The in-game key does nothing outside the game, not even close options that are open.
        if (key == kKeyOptionsInGame && state != kUiScreenGame)
            return;
        if (const HFrame options = FrGetChild(frame, kChildOptions)) {
            FrDestroy(options);
            return;
        }
        // A service can put its own proc in place of the built-in options dialog.
        const FrProc proc = S().optionsProc ? S().optionsProc : UiOptionsProc;
        // In the game the in-game key gives 0x2020 and the other key 0x20; outside it the style is
        // 0x1020 for the one key that gets this far.
        const uint32_t style = state == kUiScreenGame ? (key == kKeyOptionsInGame ? 0x2020u : 0x20u) : 0x1020u;
        const HFrame options = FrCreate(frame, style, kChildOptions, proc, 0, u"Options");
        if (!options)
            return;
        // The dialog proc goes on top of the options' own proc, and before the caption and key
        // text are set.
        FrPushProc(options, UiCtlDlgProc, kOptionsDialogFlags);
        FrSetNonclientText(options, TextEncodeId(kTextOptions));
        // The key of the options, when one is mapped, beside the caption.
        if (const char16_t *name = OptionsKeyName())
            FrSetNonclientKeyText(options, name);
        FrSetForm(frame, u"UiOptions");
    }
};

class RootFrame : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiRoot";

    // The services and their hooks are shared by the whole program, so two roots would register
    // and pump them twice.
    RootFrame() {
        ASSERTMSG(g_roots == 0, "UiRoot: a second root frame");
        ++g_roots;
    }
    ~RootFrame() { --g_roots; }

    void OnInitialize() {
        // 1. The windowed position is kept.
        Call(S().registerWindowMoved, &OnWindowMoved);
        // 2. The crash report names the product.
        Call(S().crashReportProduct);
        // 3. The message dialogs' icons; the cursors. Art the archive lacks
        // leaves the built-in look.
        if (FileIdExists(nullptr, kDialogIconsFile, 0)) {
            // The image is one row of 256 / 64 = 4 icons.
            const FrCellSize cell{64, 64}, image{256, 64};
            if (HFrameImageList icons = FrImgListCreateGrid(kImgFmtArgb8888, 7, 3, &cell, &image,
                                                            FileIdName(kDialogIconsFile).name, 4)) {
                // The list is handed over first and only then is the root's own handle closed; in
                // the other order the dialogs would get a closed handle.
                DlgMsgSetIcons(icons);
                HandleClose(HandleOf(icons));
            }
        }
        // A cursor whose file is missing is skipped without shifting the rest: if the second is
        // absent, the third is still defined as number 2.
        for (uint32_t i = 0; i < std::size(kCursors); ++i) {
            if (!FileIdExists(nullptr, kCursors[i].file, 0))
                continue;
            const FileIdName name(kCursors[i].file);
            FrDefineCursor(i, name.name, &kCursors[i].hot);
        }
        // 4. The keys.
        for (const Hotkey &k : kRootKeys)
            FrAddHotkey(frame, k.key, k.flags);
        // 5. The messages; the pumps run from the update until the game view
        // takes them.
        RegisterPumps();
        FrRegisterMsg(frame, UI_MSG_CHAT_LOG_STATE);
        FrRegisterMsg(frame, UI_MSG_LEAVE_REQUEST);
        FrRegisterMsg(frame, UI_MSG_RATING_NOTICE_START);
        FrRegisterMsg(frame, UI_MSG_RATING_NOTICE_STOP);
        FrRegisterMsg(frame, UI_MSG_RETURN_PROMPT);
        FrRegisterMsg(frame, UI_MSG_RETURN_PROMPT_STATE);
        Call(S().setDownloadDisplay, 1u);
        // 6. The window buttons, the screens, the dialogs' proc, the form.
        FrCreate(frame, kStyleBtnExit, kChildBtnExit, UiArtWindowButtonProc, 0, u"BtnExit");
        FrCreate(frame, kStyleBtnRestore, kChildBtnRestore, UiArtWindowButtonProc, 0, u"BtnRestore");
        FrCreate(frame, kStyleBtnMin, kChildBtnMin, UiArtWindowButtonProc, 0, u"BtnMin");
        // The map view (the option "map") stands in for the screens, whose
        // pre-game would paint over it.
        if (!UiMapViewShown()) {
            // Order -1 puts the screens behind their siblings, while the rating overlay gets order
            // 1.
            if (const HFrame game = FrCreate(frame, kFrStyleFillParent, kChildGame, UiGameFrameProc, 0, u"Game"))
                FrSetOrder(game, -1);
        }
        // From here on the frame has two procs, and RootDialogs registers its own keys and
        // messages in its OnCreate. OnNotifyChild of either class then hears the root's children.
        FrPushProc(frame, UiCtlInstance<RootDialogs>::Proc, 0);
        FrSetForm(frame, u"UiRoot");
        // 7.
        for (UiMsg code : kChatEditMessages)
            FrRegisterMsg(frame, code);
        FrRegisterMsg(frame, UI_MSG_OPEN_URL);
        FrRegisterMsg(frame, kFrMsgScreenSize);
    }

    void OnDestroy() override {
        Call(S().chatLogClose);
        if (m_monitorMade) {
            for (HGrPerfGraph &g : m_graphs) {
                // A slot is null when its graph was not wanted or could not be made.
                if (g)
                    HandleClose(HandleOf(g));
                g = nullptr;
            }
            FrKillTimer(frame, kTimerNetMonitor);
        }
        // Must name the same function as the registration in OnInitialize, or the hook would
        // outlive the root.
        Call(S().unregisterWindowMoved, &OnWindowMoved);
    }

    // Runs only while the update message is registered, which is from the start, or from a leave
    // request, until the game view reports its agent.
    void OnUpdate(const FrUpdateMsg &update) override {
        Call(S().downloadPump);
        // Seconds to whole milliseconds, rounded to the nearest: 0.0167 s gives 17.
        Call(S().textAdvance, uint32_t(std::lround(update.raw * 1000.0f)));
        Call(S().accountPump);
        Call(S().soundUpdate);
    }

    // Each timer is set again with its period before its work is done. For the rating this also
    // turns the first wait of one second into the hourly one.
    void OnTimer(const FrTimerMsg &timer) override {
        switch (timer.id) {
        case kTimerRating:
            FrSetTimer(frame, kTimerRating, kRatingEvery);
            ShowRating();
            break;
        case kTimerPlayTime:
            FrSetTimer(frame, kTimerPlayTime, kPlayTimeEvery);
            PlayTimeNotice();
            break;
        case kTimerNetMonitor:
            FrSetTimer(frame, kTimerNetMonitor, kNetMonitorEvery);
            FeedMonitor();
            break;
        default:
            break;
        }
    }

    void OnKeyDown(const FrKeyMsg &key) override {
        if (key.repeat)
            return;
        switch (key.key) {
        case kKeyNetMonitor:
            ToggleMonitor();
            break;
        case kKeyHideUi:
            // The flag is the root's own record of the state; the interface and the avatars are
            // switched together, so they stay in step with it.
            m_hidden = !m_hidden;
            FrShowInterface(m_hidden ? 0 : 1);
            UiRootHideAvatars(m_hidden);
            break;
        case kKeyScreenshot:
            // A screenshot takes two steps. The key only prepares it and asks for the next
            // render-done message; OnRenderDone takes the picture once a frame has been drawn with
            // that setting.
            UiScreenshotPrepare((key.modifiers & kScreenshotWithoutUi) ? 0 : 1);
            FrRegisterMsg(frame, kFrMsgRenderDone);
            break;
        case kKeyLanguage:
            UiLanguageKeyDown();
            break;
        default:
            break;
        }
    }
    void OnKeyUp(const FrKeyMsg &key) {
        if (key.key == kKeyLanguage)
            UiLanguageKeyUp();
    }
    void OnRenderDone() {
        // Unregistering makes it one picture for each key press; otherwise a new one would be
        // taken after every frame.
        FrUnregisterMsg(frame, kFrMsgRenderDone);
        UiScreenshotTake();
    }

    void OnNotifyChild(FrNotifyRecord &n) override;
    void OnArranged(const FrArrangedMsg &) override;
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out);

    bool monitorShown = false;
    bool hidden() const { return m_hidden; }
    // Counted when the monitor is first shown, the only time graphs are made, and not lowered when
    // the root closes them.
    uint32_t graphsMade = 0;

private:
    // The update message and the two messages that end the pumping belong together: OnMessage
    // drops all three when either of the two arrives. A leave request registers them again.
    void RegisterPumps() {
        FrRegisterMsg(frame, kFrMsgUpdate);
        FrRegisterMsg(frame, UI_MSG_AGENT_INIT_REPORTING);
        FrRegisterMsg(frame, UI_MSG_OBSERVED_AGENT_SET);
    }
    void ShowRating();
    void PlayTimeNotice();
    void ToggleMonitor();
    void FeedMonitor();
    void OpenUrl(const char *url);
    void Open(const char *url);
    // Lines are written only while a chat log is open and someone writes
    // it; their texts come from the servers and are checked first.
    bool Writing() const { return m_chatLog && S().chatLogWrite; }
    // Null counts as not encoded, so a missing text drops the line just as a malformed one does.
    static bool Encoded(const char16_t *text) { return text && TextIsEncoded(text); }
    // Calls the service without a test, so a caller must have checked Writing() first.
    void WriteLine(uint32_t channel, const char16_t *encoded) { S().chatLogWrite(channel, encoded); }

    bool m_hidden = false;
    // Stays true once the graphs exist, also while the monitor is hidden, so showing it again
    // makes no second set.
    bool m_monitorMade = false;
    bool m_chatLog = false;
    HGrPerfGraph m_graphs[3] = {};
    // The address waiting for an answer in the confirmation box, at most 2047 bytes and a
    // terminator. Empty means that none is waiting, and "OK" then does nothing.
    char m_url[2048] = {};
    // The last value of the return prompt message, or 1 after "OK". "Cancel" does not change it,
    // and other code reads it through UI_MSG_RETURN_PROMPT_STATE.
    uint32_t m_returnPrompt = 0;
};

void RootFrame::ShowRating() {
    // Without a region service the region is unknown and no notice is shown. The timer runs on
    // regardless, so a change of the preference takes effect at the next hour.
    if (!S().loginRegion || S().loginRegion() != kLoginRegionRated || !PrefGetFlag(kPrefFlagRating))
        return;
    // An overlay that is still there is used again, since a child id can hold only one frame here.
    HFrame overlay = FrGetChild(frame, kChildRating);
    if (!overlay)
        overlay = FrCreate(frame, kFrStylePopup, kChildRating, UiCtlInstance<RatingOverlay>::Proc, 0, u"RatingKorea");
    if (!overlay)
        return;
    FrSetOrder(overlay, 1);
    FrFadeAlpha(overlay, 0, 0.0f, 1.0f, kRatingFade);
    FrSetForm(frame, u"UiRoot");
}

void RootFrame::PlayTimeNotice() {
    UiContext *context = UiContextGet();
    const uint32_t now = Minutes();
    // With the last notice at minute 1000, polls before minute 1060 return here. The difference is
    // unsigned, so it stays right when the minute counter wraps.
    if (now - context->noticeMinute < kNoticeEveryMinutes)
        return;
    context->noticeMinute = now;
    const uint32_t played = now - context->playStartMinute;
    // Exactly 120 minutes still gives the normal text; the long one starts at 121.
    const uint32_t text = played > kNoticeLongMinutes ? kTextPlayTimeLong : kTextPlayTime;
    // The formatter takes seconds: 60 minutes are passed as 3600.
    const char16_t *duration = ConstTimeFormatDuration(played * 60);
    Call(S().chatPost, kChannelNotice, TextEncodeIdParams(text, {{10, duration}}));
}

// The first showing makes the graphs and starts the timer; later presses only switch the display.
void RootFrame::ToggleMonitor() {
    monitorShown = !monitorShown;
    Call(S().showPerfGraphs, uint32_t(monitorShown));
    if (!monitorShown || m_monitorMade)
        return;
    m_monitorMade = true;
    static const char16_t *const kTraffic[] = {u"Bytes in", u"Bytes out"};
    static const uint32_t kTrafficColors[] = {0xFF00CDCDu, 0xFFCDCD00u};
    static const float kTrafficRange[2] = {0.0f, 2000.0f};
    m_graphs[0] = GrPerfGraphCreate(u"Network Traffic", 2, kTraffic, kTrafficColors, kTrafficRange, 0, nullptr);
    // Each of the two optional graphs has a fixed slot, so the ping stays 1 and the server load
    // stays 2 even when the other is missing. The choice is made once, at the first showing.
    if (S().instanceFlagC && S().instanceFlagC()) {
        static const char16_t *const kPing[] = {u"Current", u"Average"};
        static const uint32_t kPingColors[] = {0xFFCDCD00u, 0xFF00FFFFu};
        static const float kPingRange[2] = {0.0f, 1000.0f};
        m_graphs[1] = GrPerfGraphCreate(u"Ping (ms)", 2, kPing, kPingColors, kPingRange, 0, nullptr);
    }
    if (S().accountType && S().accountType() == 1) {
        static const char16_t *const kCpu[] = {u"Last CPU"};
        static const uint32_t kCpuColors[] = {0xFF00CDCDu};
        static const float kCpuRange[2] = {0.0f, 100.0f};
        m_graphs[2] = GrPerfGraphCreate(u"Srv Context Cpu", 1, kCpu, kCpuColors, kCpuRange, 0, nullptr);
    }
    for (const HGrPerfGraph g : m_graphs)
        graphsMade += g ? 1 : 0;
    // The timer is not stopped when the monitor is hidden. The graphs keep collecting, and there
    // is no gap when they are shown again.
    FrSetTimer(frame, kTimerNetMonitor, kNetMonitorEvery);
}

void RootFrame::FeedMonitor() {
    UiNetFigures f{};
    // Without the service the figures stay zero and the graphs show flat lines.
    Call(S().netFigures, &f);
    const float traffic[2] = {f.bytesIn, f.bytesOut};
    const float ping[2] = {f.ping, f.pingAverage};
    // The figure is a fraction and the graph's range is 0 to 100: 0.25 becomes 25.
    const float cpu[1] = {f.serverCpu * 100.0f};
    if (m_graphs[0])
        GrPerfGraphAddSample(m_graphs[0], traffic);
    if (m_graphs[1])
        GrPerfGraphAddSample(m_graphs[1], ping);
    if (m_graphs[2])
        GrPerfGraphAddSample(m_graphs[2], cpu);
}

// Gives the address to the desktop and reports the outcome: either "opened" or "declined" is
// posted for each address, so a listener always gets an answer.
void RootFrame::Open(const char *url) {
    // A full-screen picture would cover the browser, so the window is minimised first.
    if (GrDeviceExists() && GrDeviceGetMode(nullptr) == kSetFullscreen)
        Call(S().minimizeWindow);
    // An address the desktop refuses (not a web address) is not opened.
    char16_t wide[2048];
    StrFromUtf8(wide, url, std::size(wide));
    bool opened = false;
    if (S().shellOpen) {
        opened = S().shellOpen(url) != 0;
    } else {
        const InShellExecuteInfo info{u"open", wide, nullptr, nullptr, 1};
        opened = StrFindW(wide, u"://") && InShellExecute(&info);
    }
    if (opened) {
        FrPostUi<UI_MSG_URL_OPENED>(url);
    } else {
        LogPrintf(2, "UiRoot: the desktop did not open a web address");
        FrPostUi<UI_MSG_URL_DECLINED>(url);
    }
}

void RootFrame::OpenUrl(const char *url) {
    // Addresses come from server texts: an empty one is bad data.
    if (!url || !*url) {
        LogPrintf(2, "UiRoot: an empty web address was dropped");
        return;
    }
    const uint32_t flag = UiIsWikiUrl(url) ? kPrefFlagWarnWiki : kPrefFlagWarnGeneric;
    // With the warning switched off no box is made, and m_url stays untouched.
    if (!PrefGetFlag(flag)) {
        Open(url);
        return;
    }
    // The old box must go before the new address is copied: the notification of its destruction
    // empties m_url and would wipe the new one.
    if (const HFrame old = FrGetChild(frame, kChildUrl))
        FrDestroy(old);
    StrCopyA(m_url, url, sizeof m_url);
    const char16_t *text = TextEncodeId(kTextUrl);
    if (UiIsWikiUrl(url))
        text = TextConcat(TextConcat(text, TextEncodeId(kTextNewLine)), TextEncodeId(kTextUrlWiki));
    const HFrame box = UiMsgBoxCreate(frame, kChildUrl, kStyleUrlDialog, text);
    if (!box)
        return;
    UiMsgBoxSetCheck(box, 0, kTextUrlCheck);
    // The button numbers decide the reports handled in OnNotifyChild: 5 is reported as code 10
    // (kBoxButton5) and 2 as code 7 (kBoxButton2).
    UiMsgBoxSetLabel(box, 5, kTextOk);
    UiMsgBoxSetLabel(box, 2, kTextCancel);
}

void RootFrame::OnNotifyChild(FrNotifyRecord &n) {
    switch (n.childId) {
    case kChildBtnExit:
        if (n.code == kNotifyPressed)
            Call(S().stopEventLoop);
        break;
    case kChildBtnRestore:
        if (n.code == kNotifyPressed) {
            // The button leaves whichever state hides the window's border: a borderless window
            // gets its border back, and any other mode changes to windowed.
            if (GrDeviceGetMode(nullptr) == kSetWindowed)
                GrDeviceSetModeParam(nullptr, kSetWindowed, kParamBorderless, 0);
            else
                GrDeviceSetMode(nullptr, kSetWindowed);
        }
        break;
    case kChildBtnMin:
        if (n.code == kNotifyPressed)
            Call(S().minimizeWindow);
        break;
    case kChildUrl:
        // However the box goes away, the waiting address goes with it.
        if (n.code == kFrNotifyDestroyed) {
            m_url[0] = 0;
        } else if (n.code == kBoxButton2) {
            FrPostUi<UI_MSG_URL_DECLINED>(static_cast<const char *>(m_url));
        } else if (n.code == kBoxButton5 && m_url[0]) {
            // The check box counts only together with "OK"; a ticked box that is cancelled leaves
            // the warning on.
            if (UiMsgBoxChecked(n.sender))
                PrefSetFlag(UiIsWikiUrl(m_url) ? kPrefFlagWarnWiki : kPrefFlagWarnGeneric, 0);
            // Open works on a copy, because m_url is emptied as soon as the box reports its
            // destruction.
            char url[sizeof m_url];
            StrCopyA(url, m_url, sizeof url);
            Open(url);
        }
        break;
    case kChildReturn:
        if (n.code == kBoxButton5) {
            // The answer is stored before the leave request is posted, so whoever handles the
            // request can already read it.
            m_returnPrompt = 1;
            Call(S().resetChapterMasks);
            const uint32_t leave[2] = {1, 1};
            FrPostUi<UI_MSG_LEAVE_REQUEST>(leave);
        }
        break;
    default:
        break;
    }
}

// After each layout the window buttons and the stored display preferences are brought in line with
// the device's real mode.
void RootFrame::OnArranged(const FrArrangedMsg &) {
    if (!GrDeviceExists())
        return;
    const uint32_t set = GrDeviceGetMode(nullptr);
    if (set > kSetWindowed)
        return;
    const uint32_t borderless = GrDeviceGetModeParam(nullptr, kSetWindowed, kParamBorderless);
    // A window with a border already has the system's buttons. The root's own are shown only in
    // full screen or when the borderless parameter is set.
    const uint32_t show = set == kSetFullscreen || borderless ? 1 : 0;
    for (uint32_t id : {kChildBtnExit, kChildBtnRestore, kChildBtnMin}) {
        if (const HFrame b = FrGetChild(frame, int32_t(id)))
            FrShow(b, show);
    }
    PrefSetFlag(kPrefFlagWindowed, set == kSetWindowed);
    PrefSetEnum(kPrefEnumScreenBorderless, borderless);
    const uint32_t width = GrDeviceGetParam(nullptr, kGrParamWidth);
    const uint32_t height = GrDeviceGetParam(nullptr, kGrParamHeight);
    // The two modes keep separate sizes, so a spell in full screen does not overwrite the size the
    // window goes back to.
    if (set == kSetWindowed) {
        PrefSetEnum(kPrefEnumWindowSizeX, width);
        PrefSetEnum(kPrefEnumWindowSizeY, height);
    } else {
        PrefSetEnum(kPrefEnumScreenSizeX, width);
        PrefSetEnum(kPrefEnumScreenSizeY, height);
    }
}

bool RootFrame::OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgScreenSize: {
        uint32_t width = 0, height = 0;
        // Without a device the size stays 0 x 0, which UiScaleFor treats as small, giving -1.
        if (GrDeviceExists()) {
            width = GrDeviceGetParam(nullptr, kGrParamWidth);
            height = GrDeviceGetParam(nullptr, kGrParamHeight);
        }
        const int32_t scale = UiScaleFor(width, height, int32_t(PrefGetValue(kPrefValueUiScale)));
        if (scale != FrGetUiSize())
            FrSetUiSize(scale);
        return false;
    }
    // The game view has its agent and takes over the pumps. Stopping them here keeps the services
    // from being pumped twice in a frame.
    case UI_MSG_AGENT_INIT_REPORTING:
    case UI_MSG_OBSERVED_AGENT_SET:
        FrUnregisterMsg(frame, kFrMsgUpdate);
        FrUnregisterMsg(frame, UI_MSG_AGENT_INIT_REPORTING);
        FrUnregisterMsg(frame, UI_MSG_OBSERVED_AGENT_SET);
        Call(S().chatLogPlayBegun);
        return false;
    case UI_MSG_CHAT_LOG_STATE: {
        const uint32_t *w = UiArg<UI_MSG_CHAT_LOG_STATE>(value);
        // The old log is closed and its messages and timer are dropped whatever the new state is.
        // A second "open" therefore starts afresh and registers nothing twice.
        Call(S().chatLogClose);
        m_chatLog = false;
        FrKillTimer(frame, kTimerPlayTime);
        for (UiMsg code : kChatLines)
            FrUnregisterMsg(frame, code);
        // Either word alone is enough to open the log; no data or two zeros leave it closed.
        if (w && (w[0] || w[1])) {
            Call(S().chatLogOpen);
            m_chatLog = true;
            for (UiMsg code : kChatLines)
                FrRegisterMsg(frame, code);
            // The play-time notice is tied to the log state: its timer runs only while a log is
            // open.
            FrSetTimer(frame, kTimerPlayTime, kPlayTimeEvery);
        }
        return false;
    }
    case UI_MSG_LEAVE_REQUEST:
        // The chat edit line hears of the leave before the connection is cancelled and the pumps
        // start again.
        Call(S().chatEditNotify, msg->id, value);
        Call(S().cancelMapConnect);
        RegisterPumps();
        return false;
    case UI_MSG_CHAT_TEXT:
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value); m && Writing() && Encoded(m->text))
            WriteLine(m->channel, m->text);
        return false;
    case UI_MSG_CHAT_TEXT_EXTRA:
        if (const ChCliChatTextExtraMsg *m = UiArg<UI_MSG_CHAT_TEXT_EXTRA>(value);
            m && Writing() && Encoded(m->text) && Encoded(m->shortText))
            WriteLine(m->channel, TextEncodeIdParams(kTextChat, {{10, m->shortText}, {11, m->text}}));
        return false;
    case UI_MSG_CHAT_TEXT_NAMED:
        if (const ChCliChatTextNamedMsg *m = UiArg<UI_MSG_CHAT_TEXT_NAMED>(value);
            m && Writing() && Encoded(m->text) && m->senderName) {
            // With a short text the sender and that text are first joined into one name, which
            // fills parameter 10. Without one the sender goes in alone as parameter 7. A short
            // text that is present but not encoded drops the whole line.
            if (m->shortText && m->shortText[0]) {
                if (!Encoded(m->shortText))
                    return false;
                const char16_t *name =
                    TextEncodeIdParams(kTextChatShort, {{7, m->senderName}, {8, m->shortText}});
                WriteLine(m->channel, TextEncodeIdParams(kTextChat, {{10, name}, {11, m->text}}));
            } else {
                WriteLine(m->channel, TextEncodeIdParams(kTextChat, {{7, m->senderName}, {11, m->text}}));
            }
        }
        return false;
    case UI_MSG_CHAT_TEXT_PLAYER:
        if (const ChCliChatTextPlayerMsg *m = UiArg<UI_MSG_CHAT_TEXT_PLAYER>(value);
            m && Writing() && Encoded(m->text)) {
            // The observer's form needs both the channel and a running observation; the same
            // channel in ordinary play gets the normal line.
            const bool observed = m->channel == kChannelObserved && S().isObserving && S().isObserving();
            // The message carries only a player number. Without the service, or for a number that
            // yields no encoded name, the line is left out.
            const char16_t *name = S().playerName ? S().playerName(m->playerNumber) : nullptr;
            if (!Encoded(name))
                return false;
            WriteLine(m->channel, TextEncodeIdParams(observed ? kTextChatObserved : kTextChat,
                                                     {{10, name}, {11, m->text}}));
        }
        return false;
    case UI_MSG_RATING_NOTICE_START:
        // Another start message sets the wait back to one second.
        FrSetTimer(frame, kTimerRating, kRatingFirst);
        return false;
    case UI_MSG_RATING_NOTICE_STOP:
        // Only later notices are stopped; an overlay on show still fades by its own timer.
        FrKillTimer(frame, kTimerRating);
        return false;
    case UI_MSG_OPEN_URL:
        OpenUrl(UiArg<UI_MSG_OPEN_URL>(value));
        return false;
    case UI_MSG_RETURN_PROMPT:
        // A zero only resets the stored answer: it opens no box and does not close one that is
        // open.
        m_returnPrompt = UiArg<UI_MSG_RETURN_PROMPT>(value);
        if (m_returnPrompt) {
            if (const HFrame old = FrGetChild(frame, kChildReturn))
                FrDestroy(old);
            if (const HFrame box = UiMsgBoxCreate(frame, kChildReturn, kStyleReturnDialog, TextEncodeId(kTextReturn))) {
                UiMsgBoxSetLabel(box, 5, kTextOk);
                UiMsgBoxSetLabel(box, 2, kTextCancel);
            }
        }
        return false;
    case UI_MSG_RETURN_PROMPT_STATE:
        // The answer goes back through the sender's output pointer, which may be null.
        if (uint32_t *answer = static_cast<uint32_t *>(out))
            *answer = m_returnPrompt;
        return false;
    default:
        for (UiMsg code : kChatEditMessages) {
            if (msg->id == code) {
                Call(S().chatEditNotify, msg->id, value);
                return false;
            }
        }
        return false;
    }
}

}  // namespace ui_root

const FrProc UiRootProc = UiCtlInstance<ui_root::RootFrame>::Proc;

// Null goes back to the empty table, so g_services stays valid. Hooks already registered through
// the old table are not moved to the new one.
void UiRootSetServices(const UiRootServices *services) {
    ui_root::g_services = services ? services : &ui_root::kNoServices;
}

// One short side is enough: 800 x 1200 gives -1, while 801 x 601 gives the wanted scale.
int32_t UiScaleFor(uint32_t width, uint32_t height, int32_t wanted) {
    return width < ui_root::kSmallWidth || height < ui_root::kSmallHeight ? -1 : wanted;
}

uint32_t UiRootGraphsMade(HFrame root) {
    // A frame that holds no RootFrame gives null and counts as 0, as in the two queries below.
    const ui_root::RootFrame *r = CtlInstanceOf<ui_root::RootFrame>(root);
    return r ? r->graphsMade : 0;
}

uint32_t UiRootMonitorShown(HFrame root) {
    const ui_root::RootFrame *r = CtlInstanceOf<ui_root::RootFrame>(root);
    return r && r->monitorShown;
}

uint32_t UiRootInterfaceHidden(HFrame root) {
    const ui_root::RootFrame *r = CtlInstanceOf<ui_root::RootFrame>(root);
    return r && r->hidden();
}

void UiRootHideAvatars(bool hide) {
    // Begin and end are two separate services, and a missing one is skipped by itself.
    ui_root::Call(hide ? ui_root::S().avatarsHideBegin : ui_root::S().avatarsHideEnd);
}

void UiRootChatPost(uint32_t channel, const char16_t *encoded) {
    ui_root::Call(ui_root::S().chatPost, channel, encoded);
}
