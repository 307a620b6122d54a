// Front end: what the application shell asks of the game's interface - its
// start and stop, the root frame, the UI context - and the services of the
// product's floor below it (Ui/Controls/UiCtlApi.h: the frame-rate cap,
// interface sounds, web addresses, the screen state).
//
// The graphics device and the game window are made here, the frame system
// is started on them and the game window shows the start-up screen; the
// interface keeps the start block and handles device errors.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Engine/Frame/FrApi.h"
#include "Ui/Controls/UiCtlApi.h"

struct EvtInfo;
struct MainStartBlock;

// The front end's start, in twenty steps (UiFrontEnd.cpp numbers them): the
// UI context, a copy of the start block, the graphics device and its display
// mode, the adapter check, the device-error handler (event 8), the current
// device, the frame system, the interface and audio languages, the text
// files, the interface scale, the sound system's window, "noui", the default
// keys, post-processing, the start settings, impostors and the model
// effects, fonts and text styles, the text control's inline image and the
// form file; then what the game window shows meanwhile (the start-up screen
// or the map view). 1 on success; on failure (no device, no display mode, a
// declined adapter warning) it has shown its message and posted the quit
// event, and returns 0. REQUIRES: a current event context.
uint32_t UiStart(const MainStartBlock *startBlock);
// The start's steps undone in order, then UiContextDestroy; the kept start
// block is wiped. Safe when UiStart never ran or stopped early.
void UiStop();
// Creates the root frame "Root" (no parent, style 0, child id 0, the root's
// procedure UiRootProc) bound to the form "SCREEN"; without a device that
// passed its checks it makes none.
void UiCreateRoot();
uint32_t UiHasRoot();
// Writes a picture taken by the start-up screen's capture: 8-bit RGBA rows,
// top down, pitch bytes apart, at a system path; false on failure. The
// program installs the host's PNG writer; without one a capture is skipped.
using UiCaptureWriter = bool (*)(const char *path, const uint8_t *pixels, uint32_t width, uint32_t height,
                                 uint32_t pitch, bool alpha);
void UiSetCaptureWriter(UiCaptureWriter writer);
// An event of the input script (VD_INPUT): the program installs the host's
// feeder, which hands it to the window-message seam the way the desktop's
// events go. key: down and up by the key's SDL name in text; text: typed
// text (UTF-8); move: the pointer to (x, y), window pixels from the client
// area's top left; button: down and up of button x (1 left, 2 middle, 3
// right) where the pointer is; wheel: x steps, positive away from the user.
// store (test builds only): the pre-game asks the screen machine for the
// store, as no control of the front end does; it goes to the machine, not
// to the feeder. clickFrame (test builds only): the frame text names (as a
// press does) is clicked at its centre: the feeder gets a move there and
// button 1's down and up, as from a click line.
struct UiInputEvent {
    enum class Kind : uint8_t {
        kKeyDown,
        kKeyUp,
        kText,
        kMove,
        kButtonDown,
        kButtonUp,
        kWheel,
        kStore,
        kPress,
        kClickFrame
    };
    Kind kind = Kind::kMove;
    int32_t x = 0, y = 0;
    std::string text;
};
// False when the event could not be fed (no window, an unknown key).
using UiInputFeeder = bool (*)(const UiInputEvent &event);
void UiSetInputFeeder(UiInputFeeder feeder);
// The start block kept by UiStart; null before it and after UiStop.
const MainStartBlock *UiGetStartBlock();
// The game camera's preferences as the start read them (CameraFov in
// degrees, CameraRotationSpeed x 0.01), kept until the game camera takes
// them; null before UiStart and after UiStop.
struct UiStartCamera {
    float fieldOfView;
    float rotationSpeed;
};
const UiStartCamera *UiGetStartCamera();
// The text system's fetch callback: a text string file is wanted, and the
// content downloader queues it as urgent.
void UiTextFetch(uint32_t fileId);
// Handler of the tick event: runs the text system's pump with the elapsed
// milliseconds, then gives back the tick's text buffers.
void UiTickHandler(EvtInfo *info, const void *payload);
// Handler of event 8: a device error ends the game (alert with text 58,
// logged, then the quit event).
void UiOnDriverError(EvtInfo *info, const void *payload);

// ---------------------------------------------------------------------------
// The UI context: one a run, from UiStart to UiStop.
// ---------------------------------------------------------------------------
struct UiContext {
    uint8_t account[16];       // the account's identity; zero until the first log-in
    uint32_t playStartMinute;  // TimeGetMinutes when the play began
    uint32_t noticeMinute;     // ... when the play-time notice last showed
};
// The contexts of other floors that live as long as the UI context. Their
// owners register create, reset (a change of account) and destroy with the
// program (src/Main); a slot nobody registered is skipped.
enum UiContextSlot : uint32_t {
    kUiContextDistrictCounts,
    kUiContextGameView,
    kUiContextTournament,
    kUiContextGuild,
    kUiContextHelpGuide,
    kUiContextObserver,
    kUiContextPersonList,
    kUiContextSlotCount,
};
struct UiContextHooks {
    void (*create)();
    void (*reset)();
    void (*destroy)();
};
void UiContextRegister(UiContextSlot slot, const UiContextHooks &hooks);
// REQUIRES: no context. Stamps both minutes, then creates the registered
// contexts in slot order.
void UiContextCreate();
// Destroys the registered contexts (district counts first, the game view
// after its families) and the context; nothing without one.
void UiContextDestroy();
// REQUIRES: a context.
UiContext *UiContextGet();
// A different identity restarts the district counts and the game view and
// stamps both minutes again; an equal one changes nothing.
void UiContextSetAccount(const uint8_t identity[16]);

// The road's seams (UiCapture.cpp): Begin reads VD_CAPTURE and VD_INPUT;
// Frame, called at each frame's end before it is presented, takes the
// captures due at the frame (1 the first) with their frame trees, then
// feeds the input events due, and returns 1 once the last capture is taken
// (the caller quits); note ends each capture's log line. End forgets both.
// The start-up screen calls it; the program hands it to the game view
// (MainHooks.cpp).
void UiCaptureBegin();
uint32_t UiCaptureFrame(uint32_t frame, const char *note);
void UiCaptureEnd();
// 1 when VD_CAPTURE asked for a capture (after UiCaptureBegin).
uint32_t UiCaptureRequested();
// 1 when UiCaptureFrame(frame) will take a picture (a name trigger counts
// from the frame its name was first seen at, this one's end included).
uint32_t UiCaptureDue(uint32_t frame);
// The frame of the next capture, once known; 0 without one.
uint32_t UiCaptureFrameAsked();

// ---------------------------------------------------------------------------
// The root frame: "Root" with its window buttons, the "Game" frame of the
// screen state machine (UiGameApi.h) and the dialogs' proc; its per-frame
// pumps, chat-log hooks, web addresses, network monitor and keys.
// ---------------------------------------------------------------------------
extern const FrProc UiRootProc;
// The network monitor's figures, fed once a second.
struct UiNetFigures {
    float bytesIn, bytesOut;  // the message layer's counters
    float ping, pingAverage;  // the account client's, ms
    float serverCpu;          // 0..1
};
// What the root calls outside the front end; the program installs it
// (src/Main). A null member does nothing.
struct UiRootServices {
    // The per-frame pumps while no game view runs (the update message).
    void (*downloadPump)() = nullptr;
    void (*textAdvance)(uint32_t milliseconds) = nullptr;
    void (*accountPump)() = nullptr;
    void (*soundUpdate)() = nullptr;
    // The window-moved event (the windowed position is kept).
    void (*registerWindowMoved)(void (*handler)(EvtInfo *, const void *)) = nullptr;
    void (*unregisterWindowMoved)(void (*handler)(EvtInfo *, const void *)) = nullptr;
    void (*crashReportProduct)() = nullptr;
    void (*setDownloadDisplay)(uint32_t allowed) = nullptr;
    // The chat log and the chat edit line.
    void (*chatLogOpen)() = nullptr;
    void (*chatLogClose)() = nullptr;
    void (*chatLogPlayBegun)() = nullptr;
    void (*chatLogWrite)(uint32_t channel, const char16_t *encoded) = nullptr;
    void (*chatEditNotify)(uint32_t msg, uintptr_t value) = nullptr;
    void (*chatPost)(uint32_t channel, const char16_t *encoded) = nullptr;
    const char16_t *(*playerName)(uint32_t playerNumber) = nullptr;
    // The mission and account clients.
    void (*cancelMapConnect)() = nullptr;
    void (*resetChapterMasks)() = nullptr;
    uint32_t (*isObserving)() = nullptr;
    int32_t (*loginRegion)() = nullptr;
    uint32_t (*instanceFlagC)() = nullptr;
    uint32_t (*accountType)() = nullptr;
    void (*netFigures)(UiNetFigures *out) = nullptr;
    void (*showPerfGraphs)(uint32_t show) = nullptr;
    // The game window and the desktop.
    void (*stopEventLoop)() = nullptr;
    // The avatars hidden with the interface (counted).
    void (*avatarsHideBegin)() = nullptr;
    void (*avatarsHideEnd)() = nullptr;
    void (*minimizeWindow)() = nullptr;
    // 1 when the desktop opened the address; null: the system shell.
    uint32_t (*shellOpen)(const char *url) = nullptr;
    // The minute clock of the play-time notice; null: TimeGetMinutes.
    uint32_t (*minutes)() = nullptr;
    // The options window's proc; null: the front end's own (UiOptionsProc).
    FrProc optionsProc = nullptr;
};
void UiRootSetServices(const UiRootServices *services);

// The options window (the root's child 0 "Options", which the root's options
// keys and the log-in screen's options button toggle): a dialog with a
// header and the general, graphics, sound, key binding and interface
// customisation tabs. Creation style 0x1000: opened outside the game (its
// own placement record; the key binding and customisation tabs disabled);
// 0x2000: opened for customisation (that tab first, no tab remembered). It
// broadcasts UI_MSG_CUSTOMIZE_MODE as its shown tab changes.
uintptr_t UiOptionsProc(const FrameMsg *msg, uintptr_t value, void *out);
// The interface scale for a screen of that size: -1 below 801 x 601, else
// the wanted one.
int32_t UiScaleFor(uint32_t width, uint32_t height, int32_t wanted);

// ---------------------------------------------------------------------------
// Screenshots: the screenshot key saves the next drawn frame as
// "Screens/vdNNN.jpg" under the user folder (".bmp" with the option "bmp"
// or when the JPEG writer fails).
// ---------------------------------------------------------------------------
// Raises the settings for one frame and hides the cursor (and the interface
// and avatars without withInterface); nothing while a capture is pending.
void UiScreenshotPrepare(uint32_t withInterface);
// After the frame was drawn: saves it, reports it in the chat (text 1862
// with the path, or 1863) and restores everything. REQUIRES: pending.
void UiScreenshotTake();
// 1 with the full path of the next picture; 0 when none can be made.
uint32_t UiScreenshotPath(uint32_t maxChars, char16_t *path);
// 1 when the picture was written (path's extension becomes ".bmp" when a
// bitmap was written).
uint32_t UiScreenshotSave(uint32_t maxChars, char16_t *path);
