// Agents and characters: what the application shell asks of them. The
// client's copy of the server's agents comes with the agent module; nothing
// of it exists yet.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

struct MsgConn;

// Registers the agent module's per-context state (slot 2); call at start-up
// before the first context is made. Further calls do nothing.
void AgModuleRegister();

// The server set's clock (ms).
uint32_t AgGetTime();

// What happened to an agent, told to the module that owns the agent's type.
// Creation, removal and server values follow the server set; group changes,
// stops and arrivals follow the display set, as the player sees them.
enum AgEventKind : uint32_t {
    kAgEventCreated = 0,
    kAgEventRemoved = 1,          // both copies are deleted right after delivery
    kAgEventServerValue = 2,      // value: the server's value; other agent: the same agent
    kAgEventGroupChanged = 3,     // value: the new group id
    kAgEventMoveStopped = 4,      // value: the move tag
    kAgEventMoveArrived = 5,      // value: the move tag
    kAgEventRotationStopped = 6,  // value: the rotation tag
    kAgEventRotationArrived = 7,  // value: the rotation tag
};

// The event as a handler sees it. Data words are what the type's create
// callback returned for each agent; other agent 0 means none.
struct AgEventFields {
    uint32_t kind;
    uint32_t agentId;
    uint32_t agentType;
    uint32_t agentData;
    uint32_t otherId;
    uint32_t otherType;
    uint32_t otherData;
    uint32_t value;
};

// Runs inside AgNotifyDispatch; may post further events and call any agent
// operation.
using AgEventHandler = void (*)(const AgEventFields *event);

// REQUIRES: agentId != 0 and handler != null.
void AgNotifyRegister(uint32_t agentId, AgEventHandler handler, uint32_t data);
// REQUIRES: agentId != 0.
void AgNotifyUnregister(uint32_t agentId);
// Queues an event for the agent (otherId 0 = none). Nothing is queued when
// the server copy of either agent is gone or marked removed, so a handler
// never hears of an agent after its removal. REQUIRES: agentId != 0 and the
// agent has a handler.
void AgNotifyPost(uint32_t kind, uint32_t agentId, uint32_t otherId, uint32_t value);
// 1 when no event waits.
uint32_t AgNotifyIsIdle();
// Delivers the waiting events in posting order, and those their handlers
// post, up to two lists per call.
void AgNotifyDispatch();

// Ends the agent module's current state at quit; final = 1 also clears its
// pending records. Safe when nothing was ever started.
void AgShutdown(uint32_t final);

// The game-server connection the agent module sends on; null when there is
// none. The server client hands it over when its key exchange ended and
// takes it back at close.
void AgentSetGameConn(MsgConn *conn);
MsgConn *AgentGetGameConn();

// ---------------------------------------------------------------------------
// Character, item, map-instance and guild queries of the client state. Until
// the client state is built they answer "none" (0, null, end of list) for
// everything the tests' tables do not hold.
// ---------------------------------------------------------------------------
// An item's shared data: file id (a composite id for composite items),
// {hold kind, colour part, dye}, a carried word, the flag word (bit 2 a
// composite item).
struct ItCliItemData {
    uint32_t file;
    uint8_t holdKind;
    uint8_t colorPart;
    uint16_t dye;
    uint32_t word2;
    uint32_t flags;
};
// Colour ids, background, symbol, second symbol and border kind.
struct GuCliEmblem {
    uint32_t words[7];
};
// 1 and the next composite id of the agent's definition; 0 at the end.
uint32_t CharCliCharacterEnumCompositeData(uint32_t agentId, uint32_t *cursor, uint32_t *id);
// Byte 0 hue, 1 saturation, 2 brightness (signed), 3 scale percent.
uint32_t ChCliAgentGetHue(uint32_t agentId);
// The agent's character data words (word 4 the flag word), or null.
const uint32_t *ChCliAgentGetCharacterData(uint32_t agentId);
// A definition by character key: word 0 model file, word 1 skin texture.
const uint32_t *ChCliGetCharacterData(uint32_t characterKey);
const ItCliItemData *ItCliItemGetData(uint32_t itemId);
uint32_t MsCliGetInstanceType();
const GuCliEmblem *GuCliGuildGetEmblem(uint32_t guild);

// The appearance word's eight fields: 0 face, 1 hair colour, 2 hair style,
// 3 profession, 4 race, 5 height, 6 sex, 7 skin colour. Encoding masks the
// value to the field's width. REQUIRES: field <= 7.
uint32_t CharAppearanceEncodeField(uint32_t field, uint32_t value);
uint32_t CharAppearanceDecodeField(uint32_t field, uint32_t word);
