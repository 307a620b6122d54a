// The game view: what its files share (the frame, the HUD, the context and
// the camera's call site).
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/View/GmViewApi.h"

// The registered hooks; every member is set (the neutral ones where nobody
// registered), so callers call without checking.
const GmViewHooks &GmViewHook();

// The view's module-wide state, all of it in one object: one game view
// exists at a time, and its creation resets what a map must not inherit
// (the model arrays and the clear colour live from one frame to the next).
struct GmViewState {
    HFrame view;
    uint32_t flags;  // GmViewFlag
    uint8_t hide[kGmViewMaskIds];
    Vec3 eye, lookAt;  // the camera snapshot
    float fov;
    FrPoint hover;  // the last mouse position over the world
    uint32_t cursorType;
    uint32_t cursorCalls;
    uint32_t extraParties;
    uint32_t lastPlacementAgent;
    uint32_t npcAgent;  // the agent of the last dialogue that opened the NPC windows
    uint32_t lastTradeMs;
    float clickSpam;
    FrSize screen;
    uint32_t filterPushed[2];  // the avatar filters pushed last (bit 31 of pushedMask: none yet)
    uint32_t filterValid;      // bit 0: filter 1 pushed, bit 1: filter 2
    uint32_t intro;            // the creation param's bit 0
    uint32_t realTimeAgents;   // under a capture: the avatars step by the real time
    uint32_t lastAgentTick;    // PlatTickMs at the last avatar step; 0 before the first
    // The longest avatar step since character avatars were there: a display
    // copy starts a move at the first step after its order arrives, so it
    // may trail the server's plan by up to this long (a captured frame's
    // state line gives it).
    uint32_t longestStepMs;
    uint32_t fixedFrames;   // under a capture: the camera, map and models step 1/60 s a frame
    uint32_t mapOnly;       // VD_CAPTURE_MAP_ONLY: no avatar models nor their shadows drawn
    uint32_t hideHeld;      // the creation's avatar hiding, ended at the first world drawn
    uint32_t avatarModels;  // the avatars' models of the last render
    GrTransform drawnView, drawnProjection;  // the camera's as the world was last drawn
    // The two model arrays a render collects for the 3D draw, and the clear
    // colour the map gave last.
    CArray<HGrModel> models{64};
    CArray<HGrModel> second{64};
    uint32_t clearColor = 0xFF203040;
};
GmViewState &GmViewS();
// The clear colour the map gave the last world drawn.
uint32_t GmViewClearColor();
// The first avatar filter recomputed from the flags, pushed when it changed.
void GmViewRefreshFilter1();

// The game camera as the view calls it: one call site (GmViewCam.cpp).
void GmViewCamReset();
// The camera follows the own character (the avatars' player agent, else
// the character client's controlled one) once it has an avatar: the server
// names it before the agents are reported in and the view exists, and the
// update takes it up again while the camera follows nobody.
void GmViewCamFollowOwn();
void GmViewCamSetRequest(uint32_t request, uint32_t on);
void GmViewCamSetInvertY(uint32_t on);
void GmViewCamSetRotateRate(float x, float y);
// The frame's update: 1 and the snapshot written when the camera has a view.
uint32_t GmViewCamUpdate(float seconds, Vec3 *eye, Vec3 *lookAt, float *fov);
void GmViewCamGetStartView(const Vec3 &mapPoint, float yaw, Vec3 *eye, Vec3 *lookAt);
void GmViewCamSetFov(float degrees);
void GmViewCamSetSensitivity(float value);
// A screen effect: preset 0..8 and strength; the values handed to the
// screen post-processing, or fadeOut for strength 0. 0 for a preset past
// the table or a strength that is not a number.
inline constexpr uint32_t kGmScreenEffectPresets = 9;
struct GmScreenEffect {
    uint32_t fadeOut;
    float pair[2];  // the motion trail's amount and blend
    uint32_t colour;
    float tintAmount;
    float triple[3];  // the distortion's amplitude, frequency and speed
};
uint32_t GmViewScreenEffectFor(uint32_t preset, float strength, GmScreenEffect *out);
// The examine command for an agent: "/.examine <agent>" with that agent.
void GmViewSendExamine(uint32_t agent);
// The preset at the strength handed to the screen post-processing (or its
// fade out); nothing where post-processing does not run.
void GmViewApplyScreenEffect(uint32_t preset, float strength);
// UI_MSG_SERVER_SCALED's words; only where post-processing runs.
void GmViewOnScreenEffect(const uint32_t *words);
// The texts' rows: the error channel's popup (child 4, faded by the view's
// timer 0) and the NPC dialogue. 1 when the message was one of them.
inline constexpr uint32_t kGmViewErrorPopup = 4;
inline constexpr uint32_t kGmViewTimerErrorFade = 0;
uint32_t GmViewTextsOnUiMessage(HFrame view, uint32_t id, uintptr_t value);
// The guild's outpost notes in the chat, posted when the view is made in
// an outpost.
void GmViewPostOutpostNotes();
// The hero hints in the chat for an activated hero: unspent attribute
// points and the one hero's map note; at the view's creation also, in an
// instance, an empty skill bar and no weapon.
void GmViewPostHeroHints(uint32_t heroAgent, uint32_t atCreation);
// The party's rows: the party window rebuilt, the hero commander windows
// kept with the player's heroes. 1 when the message was one of them.
uint32_t GmViewPartyOnUiMessage(HFrame view, uint32_t id, uintptr_t value);
// Every UI message the view hears, in the order the game's modules expect
// (the observer's party change in place of the player's while observing),
// then the frame broadcasts.
void GmViewRegisterUiMessages(HFrame view);
// The rest of the view's answers (frames that follow agents, banners,
// notices, windows, pets, items, salvage, trade). 1 when the message was
// one of them; out is the sender's answer word where the message has one.
uint32_t GmViewRespondOnUiMessage(HFrame view, uint32_t id, uintptr_t value, void *out);
// The view's creation forgets what the answers kept of the last map.
void GmViewRespondReset();
// The other players of the party the player is in go on the friend list
// of recent party members.
void GmViewAddRecentParty(uint32_t party);
// A frame procedure of later work is missing: the view's line, once a run.
void GmViewNoteUnregistered(const char *owner);
// What a salvage request comes to, from the item's data flags, its extra
// id and the kind of the kit chosen.
enum GmSalvageDecision : uint32_t {
    kGmSalvageRefuse,       // text 2516 in the errors' channel, the salvage cancelled
    kGmSalvageNow,          // confirmed at once
    kGmSalvageConfirm,      // the confirmation (child 98, text 31618)
    kGmSalvageConfirmGoOn,  // the confirmation (child 99, text 44178)
    kGmSalvageWindow,       // the salvage window with the request
};
uint32_t GmViewSalvageDecide(uint32_t flags, uint32_t extraId, uint32_t kitKind);
// Shows (show 1) or hides the party battle window. It shows only for the
// player's own party and only on the two battle map kinds (the guild hall's
// and the outpost mission's) of no instance: the window's battles are those
// maps', and it has no meaning, nor a kind to read, anywhere else.
void GmViewShowPartyBattle(HFrame view, uint32_t show);
// The camera's rows of the view's UI messages (the followed agent, the
// cinematic's view query, the effects).
void GmViewCamOnUiMessage(uint32_t id, uintptr_t value);
// The camera stops looking at a second agent.
void GmViewCamStopLookAt();

// The mouse over the world.
void GmViewCamInput(uint32_t held, float dx, float dy);
void GmViewCamWheel(int32_t notches);
void GmViewCamFollow(uint32_t agent);
void GmViewCamNoteInteract();
void GmViewCamNoteSelect();

// The forms the view binds, defined by code at the first creation.
void GmViewDefineForms(HFrame view);

// The HUD's plain panel: draws nothing and answers nothing.
uintptr_t GmHudPlainProc(const FrameMsg *msg, uintptr_t value, void *out);
FrProc GmViewPanelProc(uint32_t childId);

// The two layout tables.
extern const GmHudElement kGmHudPlayerTable[26];
extern const GmHudElement kGmHudObserverTable[9];

// What the core actions read of the world and the one way they send a
// command (client message 40 {flag as the kind, agent}, 44, 57, 63, 69, 87
// {agent, flag}); the real table reads the avatars, the item and character
// clients and the mission client.
struct GmCoreActionWorld {
    uint32_t (*valid)(uint32_t agent);
    uint32_t (*type)(uint32_t agent);
    uint32_t (*charFlags)(uint32_t agent);
    uint32_t (*mode)(uint32_t agent);
    uint32_t (*talkFlag)(uint32_t agent);
    uint32_t (*playerNumber)(uint32_t agent);
    uint32_t (*weaponReady)();  // a weapon in hand, no bundle, bit 25 of its data
    uint32_t (*controlled)();
    uint32_t (*observing)();
    uint32_t (*instanceType)();
    uint32_t (*announceKeyHeld)();
    void (*send)(uint32_t message, uint32_t agent, uint32_t flag);
    // The agent selected again when it is the target.
    void (*reselect)(uint32_t agent);
    void (*agentState)(AgentPosition *out, uint32_t agent);
};
const GmCoreActionWorld &GmCoreActionRealWorld();
// The table in use (the interaction reads the world through it too).
const GmCoreActionWorld &GmCoreActionWorldNow();
// Null restores the real table.
void GmCoreActionSetWorld(const GmCoreActionWorld *world);

#if VD_TEST_BUILD
// The calls the view made to its hooks and services in order, by name, for
// a test that checks the creation's order; null stops recording.
void GmViewSetCallLogForTest(CArray<const char *> *log);
// Forgets the once-a-run lines of the hooks nobody registered, and the
// context (without the neighbours' hooks).
void GmViewResetHooksForTest();
void GmContextForgetForTest();
void GmViewForgetWindowProcsForTest();
// The avatars' pick under the mouse answered by the test (null: the
// avatars').
using GmViewPickForTest = uint32_t (*)(uint32_t filter, float x, float y);
void GmViewSetPickForTest(GmViewPickForTest pick);
#endif
// Appends name to the test's call list (nothing outside tests).
void GmViewLogCall(const char *name);

#if VD_TEST_BUILD
// The cinematic layer's skip request (the cinematic client's by default;
// null puts it back).
void GmCinematicSetSkipForTest(void (*send)());
#endif
