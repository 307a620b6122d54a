// Front end: what the folder's files share, and the seams its tests use.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Math.h"
#include "Engine/Frame/FrApi.h"
#include "Ui/UiApi.h"

struct EvtInfo;
VD_DECLARE_HANDLE(HGrDevice);

// Creates the graphics device (the Direct3D 8 type with the option "dx8",
// else the back end's choice) and applies the first display mode that
// works: full screen at the saved size (800 x 600 with the safe-mode chord)
// unless windowed is asked for, then windowed, then the fall-back sizes. 1
// on success. *out receives the device whenever one was made, also on
// failure (the caller closes it).
uint32_t UiCreateDevice(HGrDevice *out, uint32_t safeModeChord);

// The adapter check: the device's PCI vendor and device ids against the
// tables of adapters that warn (always; a vendor not known; known but on the
// warn-once list, once per device id kept in the preference LastDevice). A
// warning minimises the game window and asks whether to go on: 1 go on
// (the window restored and the settings applied again), 0 stop.
uint32_t UiCheckAdapter(HGrDevice device);
// The rule alone: 1 when the adapter warns; *remember is set when the device
// id is to be stored in LastDevice.
uint32_t UiAdapterWarns(uint32_t vendor, uint32_t deviceId, uint32_t lastDevice, bool *remember);
// The map's display preferences (MapSetPref's types) and the sound
// system's volume groups, as the front end sets them.
enum : uint32_t { kUiMapPrefReflection = 1, kUiMapPrefTerrain = 2, kUiMapPrefHighDetail = 3 };
enum : uint32_t { kUiSndBackground = 0, kUiSndEffects = 1, kUiSndInterface = 2, kUiSndMusic = 3, kUiSndDialogue = 4 };

// The 117 default key bindings to the frame key module (broadcast 63).
void UiSetDefaultKeys();
// The start block's graphics and sound settings: map display, the camera's
// preferences kept, avatar shadows, volumes and sound options, texture
// detail in both display-mode sets.
void UiApplyStartSettings(const MainStartBlock *block);

// The start-up screen, the frame system's first content: a modal group of
// controls over a backdrop on the clear colour (see UiStartScreen.cpp).
// Begin needs the frame system started and returns the screen's frame, which
// its caller keeps; End destroys that screen and its floor.
inline constexpr uint32_t kUiStartClearColor = 0xFF203040;
// The buttons' face at rest: the push button's own background.
inline constexpr uint32_t kUiStartButtonColor = 0xFF404040;
// The buttons' place: frame units from the screen's lower edge, and size.
inline constexpr float kUiStartButtonBottom = 40.0f;
inline constexpr float kUiStartButtonWidth = 140.0f;
inline constexpr float kUiStartButtonHeight = 32.0f;
// The tabs' row over the pages, and the space between it and a page.
inline constexpr float kUiStartTabHeight = 24.0f;
inline constexpr float kUiStartPageSpacing = 6.0f;
// The screen's children by id, then each page's; the pages by page id.
enum : uint32_t {
    kUiStartIdTitle = 1,
    kUiStartIdPages,
    kUiStartIdOk,
    kUiStartIdQuit,
    kUiStartIdName,
    kUiStartIdPassword,
    kUiStartIdRemember,
    kUiStartIdList,
    kUiStartIdProgress,
    kUiStartIdVolumeLabel,
    kUiStartIdVolume,
};
inline constexpr int32_t kUiStartPageAccount = 0, kUiStartPageOptions = 1;
// The frame system's start (FrApiInit: it binds the device to the event
// context and registers its handlers) and end, for files that cannot see
// the frame system's header beside the preferences'.
void UiFramesBegin(HGrDevice device);
void UiFramesEnd();
// Hands the text system the text string files of every language row and
// the fetch callback that asks the content downloader for a missing one.
void UiTextBegin();
// 1 while the map view (the option "map") stands in for the screens: the
// root then makes no "Game" frame.
uint32_t UiMapViewShown();
uint32_t UiStartScreenBegin();
void UiStartScreenEnd(uint32_t screen);
// A page's frame of the screen (kUiStartPage...), 0 when none.
uint32_t UiStartScreenPage(uint32_t screen, int32_t pageId);

// A trigger of a capture or an input line: at a frame number from 1 (name
// empty), or frames (0 too) after the first frame end at which a shown
// frame of that name exists (UiTreeFindShown), or, with gone, after the
// first frame end at which none is shown any more once one was (a closed
// window: the screen behind it). Written "<frame>", "<name>+<frames>" or
// "<name>-<frames>", a name of ASCII letters, digits and '_' not starting
// with a digit. Parse reads one at *text and moves *text past it; 0 (and
// *text as it was) when there is none.
struct UiTrigger {
    std::string name;
    uint32_t frames = 0;
    bool gone = false;
};
uint32_t UiTriggerParse(const char **text, UiTrigger *out);
struct UiCaptureItem {
    UiTrigger at;
    std::string path;
};
// "<trigger>:<path>" items joined by ','; 0 (out empty) for anything else.
uint32_t UiCaptureParseList(const char *text, std::vector<UiCaptureItem> *out);
// The input script's lines (UiInput.cpp describes the script); 0 with the
// first bad line's number (from 1) in *badLine, out then empty.
struct UiInputLine {
    UiTrigger at;
    std::vector<UiInputEvent> events;
};
uint32_t UiInputParse(const std::string &script, std::vector<UiInputLine> *out, uint32_t *badLine);

// The frame tree (UiTree.cpp): a frame's own rectangle in whole pixels from
// the target's top left corner; the tree as JSON of the captured frame; the
// first shown frame, depth first from the root, with a procedure of that
// name (0 when none); the JSON's path beside a picture (its extension
// replaced by ".json").
struct UiPixelRect {
    int32_t x, y, width, height;
};
UiPixelRect UiFramePixels(uint32_t frame);
std::string UiTreeJson(uint32_t frame);
uint32_t UiTreeFindShown(const char *name);
std::string UiTreeJsonPath(const char *picture);

// The frame-rate log (UiRateLog.cpp): when the environment names VD_FPS_LOG
// (UiRateLogWanted), whatever draws the frames calls UiRateLogFrame at each
// frame's end with the real time in milliseconds; every kUiRateLogMs it logs the frames per second
// over that span beside the paced frame rate, so the rate a window really
// reaches can be read from the log. UiRateLogStep is the rule alone: it
// counts the frame into *meter and returns 1 with the rate in *fps when a
// span has ended.
inline constexpr uint32_t kUiRateLogMs = 5000;
struct UiRateMeter {
    uint32_t spanStart = 0;  // the real time the span began
    uint32_t frames = 0;     // frames ended in it
    bool started = false;
    uint32_t drawnAtStart = 0;  // FrGetDrawnPasses when the span began
};
uint32_t UiRateLogStep(UiRateMeter *meter, uint32_t nowMs, float *fps);
uint32_t UiRateLogWanted();
void UiRateLogFrame(uint32_t nowMs);
void UiRateLogReset();

// Hands the constants' font table (every language, size setting and font)
// and text styles to the frame system; the first call only.
void UiFontsDefine();

// "<frame>:<path>" with a decimal frame from 1 and a non-empty path; 0 for
// anything else.
uint32_t UiCaptureParse(const char *text, uint32_t *frame, const char **path);

#if VD_TEST_BUILD
// The proc the "Game" frame creates screen id with, in place of its row;
// null puts the row back.
void UiGameSetScreenProcForTest(uint32_t id, FrProc proc);
// The shown pre-game asks the screen machine for the store with the opening
// record {0, 0, 0}; 0 when no pre-game shows.
uint32_t UiGameOpenStoreForTest();
#endif

// What the root frame shows of its state: the performance graphs it made,
// whether the network monitor shows, whether the interface is hidden.
uint32_t UiRootGraphsMade(HFrame root);
uint32_t UiRootMonitorShown(HFrame root);
uint32_t UiRootInterfaceHidden(HFrame root);
// The avatars hidden and shown with the interface, through the root's
// services (the hide-interface key and the screenshots).
void UiRootHideAvatars(bool hide);
// Posts a chat line through the root's services (the screenshots' report).
void UiRootChatPost(uint32_t channel, const char16_t *encoded);

#if VD_TEST_BUILD
// The folder screenshots go under in place of the user folder; null puts
// it back.
void UiScreenshotSetFolderForTest(const char16_t *folder);
#endif

// The image list a procedure's frames share, over an archive picture cut
// into cells: made at the procedure's first use (frame message 5; a second
// one is a failed assertion naming owner) and closed after its last frame
// (message 6); other messages leave it. The procedure calls this first.
struct UiClassImageListArt {
    uint32_t fileId;
    FrCellSize cell, image;
    uint32_t stageFlags, cells;
    const char *owner;
};
void UiClassImageList(const FrameMsg *msg, HFrameImageList *list, const UiClassImageListArt &art);
