// The NPC interaction window: one page of a dialogue with a non-player
// character or an interactive gadget (the speaker's name, the dialogue
// text, the answers the player may choose). Choosing an answer sends it to
// the game server once; the next page arrives as a new window, which the
// game view opens for registry window 43 "NPCInteract" with the page's
// record as the creation argument.
//
// Thread rules: the frame system's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliDialog.h"
#include "Engine/Frame/FrApi.h"

// The page-open record (UI_MSG_AGENT_SPEECH): {speaker kind (0 gadget,
// 1 character, other: no answer is ever sent), speaker agent, text}. The
// window reads it during creation only.
using NpcDialogOpen = ChCliAgentSpeechMsg;
// An answer (UI_MSG_NPC_TEXT): {icon kind, encoded text, {value, extra}};
// the extra is a skill id for kind 27 and a web link id for kind 28.
using NpcAnswer = ChCliNpcTextMsg;

inline constexpr uint32_t kNpcSpeakerGadget = 0, kNpcSpeakerCharacter = 1;
// Icon kinds with a rule of their own.
inline constexpr uint32_t kNpcKindBottomButton = 12, kNpcKindSkill = 27, kNpcKindWebLink = 28, kNpcKindNone = 29;
// The answer value that closes the window without sending anything.
inline constexpr uint32_t kNpcValueClose = 128;
// The highest skill id the skill image shows and the web link ids.
inline constexpr uint32_t kNpcSkillMax = 3421, kNpcLinkFirst = 1, kNpcLinkLast = 51;

// Children: the window's speaker name (0), dialogue view (2) and bottom
// buttons (1); the content's text (0), server answers (1) and text
// answers (2); an answer button's text (0), icon (1) and skill image (2).
enum : uint32_t {
    kNpcChildName = 0,
    kNpcChildButtons = 1,
    kNpcChildView = 2,
    kNpcContentText = 0,
    kNpcContentServerAnswer = 1,
    kNpcContentTextAnswer = 2,
    kNpcAnswerText = 0,
    kNpcAnswerIcon = 1,
    kNpcAnswerSkill = 2,
};
// Control message 70 to the content (and to the view, which passes it on):
// send that answer value.
inline constexpr uint32_t kNpcMsgSend = 70;
// Frame message 15 to an answer button: a record whose second word 1 is a
// press of the button (answered 1), as a click is.
enum NpcAnswerMsg : uint32_t {
    kNpcMsgActivate = 15,
};
struct NpcActivateRecord {
    uint32_t first, action;
};
VD_UI_PAYLOAD(kNpcMsgActivate, const NpcActivateRecord *)

// An icon kind's image-list cell: {list 0 large / 1 small, cell}; false
// for no icon.
struct NpcIconCell {
    uint32_t list, cell;
};
bool NpcIconGetCell(uint32_t kind, NpcIconCell *out);
// The icon kind of an answer taken from a link in the text.
uint32_t NpcAnswerIconForValue(uint32_t value);

uintptr_t NpcWindowProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t NpcContentProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t NpcAnswerBtnProc(const FrameMsg *msg, uintptr_t value, void *out);
// The content frame of an NPC window's view (0 without one).
HFrame NpcWindowGetContent(HFrame window);
