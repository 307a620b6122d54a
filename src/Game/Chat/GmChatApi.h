// The chat panel and the screen titles: what the game view shows of the
// chat (six channel tabs, the message and whisper-name edits, six channel
// filters, the log of the last 512 lines, the state button) and the large
// two-line titles that name the place just entered.
//
// The game view's HUD creates the panel as its child 12:
//   FrCreate(view, 0, 12, GmChatProc, 0, u"Chat")
// and the titles through GmLabelShowMapTitle / GmLabelShow. What the panel
// and the titles ask of modules that are not theirs to include (the target,
// a map's display type, the guild hall's and a map's owner guild) comes
// through GmChatServices, installed by the program; a member left null does
// its least form.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// Tabs, channels and colours
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGmChatTabCount = 6;
inline constexpr uint32_t kGmChatTabNone = 6;       // before the first selection
inline constexpr uint32_t kGmChatTabWhisper = 5;
inline constexpr uint32_t kGmChatChannelNone = 15;  // no channel
inline constexpr uint32_t kGmChatLineChars = 122;   // a composed line, its terminator included
inline constexpr uint32_t kGmChatNameChars = 20;
inline constexpr uint32_t kGmChatInsertChars = 120;
inline constexpr uint32_t kGmChatChildId = 12;  // the panel's child id under the game view

// Tab 0..5 -> channel 3, 0, 9, 11, 12, 14. REQUIRES: tab < 6.
uint32_t GmChatTabToChannel(uint32_t tab);
// Channel -> the tab showing it, 6 for none.
uint32_t GmChatChannelToTab(uint32_t channel);
// The prefix character of a tab's channel ("!", "%", "@", "#", "$", the
// double quote). REQUIRES: the channel is one of the six tabs'.
char16_t GmChatChannelPrefix(uint32_t channel);
// The shortcut key (with Shift) of a tab: 49, 53, 50, 51, 52, 3.
// REQUIRES: tab < 6.
uint32_t GmChatTabToKey(uint32_t tab);
// The tab of a shortcut key, 6 for none.
uint32_t GmChatKeyToTab(uint32_t key);
// ARGB colours of a channel's text and links; 0xFFCCCCCC past channel 14.
uint32_t GmChatTextColor(uint32_t channel);
uint32_t GmChatLinkColor(uint32_t channel);

// 1 while a key bound to the announce action (148, Ctrl by default) is held
// and the player is not observing a match. The core actions and the HUD
// panels ask it when they are clicked.
uint32_t GmChatIsAnnounceKeyHeld();

// ---------------------------------------------------------------------------
// The panel and its parts
// ---------------------------------------------------------------------------
// The panel: child 12 of the game view. Frame messages 70 close, 71 focus,
// 72 query closed (answer 1 when closed), 73 open full, 74 open typing, 75
// start a whisper (value: a name, may be null).
enum GmChatMsg : uint32_t {
    kGmChatMsgClose = 70,
    kGmChatMsgFocus = 71,
    kGmChatMsgIsClosed = 72,
    kGmChatMsgOpenFull = 73,
    kGmChatMsgOpenTyping = 74,
    kGmChatMsgWhisper = 75,
};
VD_UI_PAYLOAD(kGmChatMsgClose, UiNoData)
VD_UI_PAYLOAD(kGmChatMsgFocus, UiNoData)
VD_UI_PAYLOAD(kGmChatMsgIsClosed, UiNoData)
VD_UI_PAYLOAD(kGmChatMsgOpenFull, UiNoData)
VD_UI_PAYLOAD(kGmChatMsgOpenTyping, UiNoData)
VD_UI_PAYLOAD(kGmChatMsgWhisper, const char16_t *)
uintptr_t GmChatProc(const FrameMsg *msg, uintptr_t value, void *out);
// The panel's children by id.
enum : int32_t {
    kGmChatChildState = 0,
    kGmChatChildMessage = 1,
    kGmChatChildName = 2,
    kGmChatChildFilters = 3,
    kGmChatChildLog = 4,
    kGmChatChildTabs = 5,
    kGmChatChildNote = 0x1000000,  // under either edit
};
// The panel's mode (0 closed, 1 full, 2 typing) and tab; 3 and 6 for a
// frame that is no panel.
uint32_t GmChatGetMode(HFrame panel);
uint32_t GmChatGetTab(HFrame panel);

// The log (child 4), the tab strip (child 5) and the state button (child 0).
uintptr_t GmChatLog(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmChatPage(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmChatBtn(const FrameMsg *msg, uintptr_t value, void *out);

// UI_MSG_TEMPLATE_CODE_OPEN's record: a template link clicked in the log.
struct TemplatesCodeParam {
    uint32_t zero;
    uint32_t kind;  // 0 skills, 1 equipment
    const char16_t *code;
    const char16_t *name;
};

// ---------------------------------------------------------------------------
// Screen titles
// ---------------------------------------------------------------------------
struct GmLabelRequest {
    const char16_t *mainText;    // encoded
    const char16_t *secondText;  // encoded, may be null or empty
    uint32_t larger;             // the second line in the larger font
    float holdSeconds;           // 4 when not above 0
    uint32_t color;
};
// The current map's title under the game view (child 0), after every open
// title was cleared; none for map 646, nor in an instance of type other than
// 0 unless the map's display type is 2, 14 or 18.
void GmLabelShowMapTitle(HFrame view);
// Any title under parent with the child id.
void GmLabelShow(HFrame parent, uint32_t childId, const GmLabelRequest &request);
// Every open title fades out over a second; the list is emptied.
void GmLabelClearAll();
// The title frame's procedure.
uintptr_t GmLabelProc(const FrameMsg *msg, uintptr_t value, void *out);
// The number of open titles.
uint32_t GmLabelOpenCount();

// ---------------------------------------------------------------------------
// What the panel and the titles ask of modules beside them
// ---------------------------------------------------------------------------
struct GmChatServices {
    // Makes the agent the target (a name clicked with the press flag).
    void (*selectAgent)(uint32_t agentId) = nullptr;
    // A map's display type; null: the mission record's type.
    uint32_t (*mapDisplayType)(uint32_t map) = nullptr;
    // The guild of the guild hall the player stands in: its name and tag;
    // 0 when none is known.
    uint32_t (*hallGuild)(const char16_t **name, const char16_t **tag) = nullptr;
    // The guild holding a map: 1 with its name and tag, else 0.
    uint32_t (*mapOwner)(uint32_t map, const char16_t **name, const char16_t **tag) = nullptr;
};
// Null restores the least form. The table must outlive its use.
void GmChatSetServices(const GmChatServices *services);
