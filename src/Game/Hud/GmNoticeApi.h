// The HUD's notices and the NPC speech window: the frames the game view
// queues in its notice panels (frame queues that share one shown frame, so
// one notice or speech window shows at a time, the oldest waiting next),
// with the shared start, timing out and finish; beside them the animation
// monitor and the colour overlay the game view makes.
//
// The game view adds the frames through its queues' message 75 with the
// procedures below (registered by the program) and their creation records.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"

// What the notices need from floors above the HUD (the avatars, the skill
// bar); the program registers them. Without them the speech window has no
// portrait and a skill hint no icon.
struct GmNoticeServices {
    // The agent's model and composite as its avatar shows it (either null).
    void (*agentPreview)(uint32_t agentId, HModel *model, HComposite *composite);
    // Non-zero for a player character.
    uint32_t (*agentIsPlayer)(uint32_t agentId);
};
void GmNoticeSetServices(const GmNoticeServices *services);

// ---------------------------------------------------------------------------
// The speech window (`GmAgentDialogue`): creation record
// ChCliNamedTextMsg {agent, name, speech, duration in ms, kind}.
// ---------------------------------------------------------------------------
uintptr_t GmAgentDialogue(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kGmSpeechChannel = 11;
inline constexpr uint32_t kGmSpeechSound = 175322;
inline constexpr uint32_t kGmSpeechNameChild = 0, kGmSpeechTextChild = 1, kGmSpeechPortraitChild = 2;
inline constexpr float kGmNoticeFadeSeconds = 1.0f;
inline constexpr float kGmSpeechShortSeconds = 4.0f;
// Timer 0 of every notice: the end of its showing.
inline constexpr uint32_t kGmNoticeTimer = 0;

// The shared start and finish of the speech window and the notices: a
// second's fade in and timer 0 for the showing; the finish stops the timer,
// fades out over a second (the frame system destroys the frame at the end)
// and, with notify, tells the queue the frame is done.
void NoticeStart(HFrame frame, float seconds);
void GmAgentDialogueHide(HFrame frame, bool notify);
// The reading time of a decoded text of count characters: 1 + 0.075 s each.
float GmNoticeReadingSeconds(uint32_t count);

// ---------------------------------------------------------------------------
// The notification text: creation record {encoded text} (UI_MSG_DIALOG_TEXT).
// ---------------------------------------------------------------------------
uintptr_t GmNotifyTextProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr float kGmNoticeMinSeconds = 4.0f;

// ---------------------------------------------------------------------------
// The hint: creation record ChCliTimedNotice (hintId, text, imageFile,
// duration in ms, hintKind).
// ---------------------------------------------------------------------------
uintptr_t GmHintProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kGmHintTextChild = 0, kGmHintPictureChild = 1, kGmHintSkillChild = 2;
inline constexpr uint32_t kGmHintFirstSkillKind = 6, kGmHintLastSkillKind = 13;
inline constexpr float kGmHintPictureSize = 96.0f, kGmHintSkillSize = 64.0f;
// The hint's placement flags: left half of the screen 148, right half 152.
inline constexpr uint32_t kGmHintLeft = 148, kGmHintRight = 152;
// What a hint shows now (for the windows that read it and the tests).
struct GmHintState {
    float duration;
    uint32_t hintKind;
    uint32_t side;  // 1 left half
};
bool GmHintGetState(HFrame hint, GmHintState *out);

// ---------------------------------------------------------------------------
// The unlock blurb: creation record two words {kind, pointer to the kind's
// words}: kind 0 a hero {hero id, a value, skeleton file, geometry file}, 1
// an item {item id, name text, text length, picture file}, 2 a mission {map
// id, value}, 3 a skill {skill id}. An id past its table, a kind past 3 or
// no words give no blurb.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGmUnlockKinds = 4;
uintptr_t GmUnlockBlurbProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The animation monitor (the game view's child 0 "AnimMonitor"): created
// hidden; UI_MSG_AGENT_ANIMATION (record {agent, name, sequence,
// animation}, encoded texts) adds or updates the agent's row and shows it,
// UI_MSG_AGENT_ANIMATION_GONE removes the row and hides it without rows.
// The rows lie in a scrolling view.
// ---------------------------------------------------------------------------
uintptr_t GmAnim(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kGmAnimMonitorChild = 0;
// The game view's opener: makes child 0 "AnimMonitor" of parent (style 0,
// hidden) and returns it; 0 when parent already has a child 0 (the monitor,
// or in some maps the match panel). The caller then sends the new monitor
// the report that opened it.
HFrame GmAnimCreate(HFrame parent);
// The frame list of the monitor's rows (row id = agent id), 0 for none.
HFrame GmAnimRows(HFrame monitor);
uint32_t GmAnimRowCount(HFrame monitor);

// ---------------------------------------------------------------------------
// The colour overlay (child 9 of the game view): creation record a pointer
// to the colour (UI_MSG_SCREEN_FLASH); drawn on content layer 8.
// ---------------------------------------------------------------------------
uintptr_t GmOverlay(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kGmOverlayLayer = 8;
