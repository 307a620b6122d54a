// The loopback world's game: what its second game server (127.N.0.5) plays
// to a client that the auth server sent there with a travel request. It
// enters map kWorldGameMap (file 900001, the synthetic world) at a start
// point, names two players ("Hero", the client's own, and "Mirel", of
// professions 1 and 2, whose composites the world's composite data makes)
// and two creatures (the world's cube model, their names encoded texts),
// spawns the four agents, then steps the server clock every
// kWorldGameStepMs and walks Mirel and one creature to and fro along known
// lines; Mirel takes a weapon, the creatures take blows and one dies; the
// Hero carries one effect and takes one blow of a skill; Mirel, whose
// appearance record the server keeps, says a line and a mission notice
// follows. WorldGamePlan is the same script as
// data, for whoever checks what
// a client made of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LoginRoad.h"
#include "MsgPeer.h"
#include "WorldNet.h"

inline constexpr uint32_t kWorldGameMap = 40;           // a map id of the client's tables
inline constexpr uint32_t kWorldGameMapFile = 900001;   // the synthetic world's map
inline constexpr uint32_t kWorldGameServiceKind = 6;
inline constexpr uint32_t kWorldGameWord = 0x77;        // the travel reply's word, back in the opening
// An explorable instance (2): the characters' status bars show there, not
// in a town's (0).
inline constexpr uint32_t kWorldGameInstanceType = 2;
inline constexpr uint32_t kWorldGameDistrict = 2;
inline constexpr uint32_t kWorldGameOwnPlayer = 1;
inline constexpr uint32_t kWorldGameStepMs = 50;
inline constexpr uint32_t kWorldGameSteps = 8000;       // 400 s of server time
inline const uint32_t kWorldMissionIp = WorldIp(5);

struct WorldGameOrder {
    uint32_t time;  // server clock (ms) when the move order is sent
    float x, y;     // the goal
};
struct WorldGameAgent {
    uint32_t agentId;
    uint32_t key;     // character key: 0x30000000 + player number, 0x20000000 + NPC number
    const char *name;
    float x, y;       // spawn point
    float facing;     // radians
    float speed;      // units a second
    std::vector<WorldGameOrder> orders;
    uint32_t group = 0;  // the spawn's group word (0: the players' own)
    // An NPC's name as the server sends it, an encoded text: the text id
    // (below 32,512) when not 0, else the plain name.
    uint32_t nameText = 0;
};
// An item the server puts in an agent's main hand at a time: its record
// (model file and item type) first, then the hands message.
struct WorldGameGear {
    uint32_t time;
    uint32_t agentId;
    uint32_t item;
    uint32_t file;
    uint32_t itemType;
};
// A blow: the target's health changes by change (a fraction of its
// maximum, below 0) by the source's hand; a death report sets the target's
// dead bit.
struct WorldGameBlow {
    uint32_t time;
    uint32_t target;
    uint32_t source;
    float change;
    uint32_t skill = 0;  // when not 0, the skill that dealt it (stat 10 just before)
};
// An effect the server lays on an agent: a skill's buff from a source,
// untimed (0x41).
struct WorldGameEffect {
    uint32_t time;
    uint32_t agentId;
    uint32_t source;
    uint32_t skill;
    uint32_t buff;
};
struct WorldGameDeath {
    uint32_t time;
    uint32_t agentId;
};
// A line an agent says (0x9f): the speaker's name and the speech as
// encoded texts of their own words (WorldGameText), in the NPC dialogue's
// kind (byte 0).
struct WorldGameLine {
    uint32_t time;
    uint32_t agentId;
    const char16_t *name;
    const char16_t *speech;
};
// An appearance record the server keeps for a character (statistic 0 of
// 0xa0), sent before the spawns so that no avatar rebuilds its look.
struct WorldGameLook {
    uint32_t agentId, appearance;
};
// A mission notice: its text in one piece (0x1b1), then its end (0x180).
struct WorldGameNotice {
    uint32_t time;
    const char16_t *text;
};
// A gain of the own character's points of a kind (0xef; kind 0 is the
// experience the HUD's level bar shows).
struct WorldGameGain {
    uint32_t time, kind, delta;
};
// A skill activation of an agent's (statistic 50 of 0xa1, no target) of a
// skill the test build supplies with its activation time (VD_TEST_SKILL).
struct WorldGameActivation {
    uint32_t time, agentId, skill;
    float seconds;
};
// The cinematic the world's game plays when its controller asks (not at a
// time of its own: the road asks once its other pictures are taken): a
// script of one scene that keeps the game's camera, shows a subtitle (an
// encoded text of its words) at its start and holds the cinematic open
// until holdMs; the server begins it, plays the scene and asks it to end,
// so it ends on its own after its last command.
struct WorldGameCinematic {
    const char16_t *subtitle;
    uint32_t subtitleSeconds;
    uint32_t holdMs;
};
struct WorldGamePlan {
    uint32_t map, mapFile, instanceType, district, ownPlayer;
    float startX, startY, startHeading;
    uint32_t spawnTime;  // server clock at the spawns
    std::vector<WorldGameAgent> agents;
    std::vector<WorldGameGear> gear;
    std::vector<WorldGameBlow> blows;
    std::vector<WorldGameDeath> deaths;
    std::vector<WorldGameEffect> effects;
    std::vector<WorldGameLine> lines;
    std::vector<WorldGameLook> looks;
    std::vector<WorldGameNotice> notices;
    std::vector<WorldGameGain> gains;
    std::vector<WorldGameActivation> activations;
    WorldGameCinematic cinematic;
};
const WorldGamePlan &WorldGamePlanGet();
// The same plan entered as a town (instance type 0), where parties form.
const WorldGamePlan &WorldGameTownPlan();
// The plan as JSON, for a python checker.
std::string WorldGamePlanJson();
// "VD_TEST_SKILL=S T" for the plan's activated skill, "" when none.
std::string WorldGameSkillEnv();

// An encoded text that says words as they stand: a text id beyond the
// client's text files (which decodes to nothing without a fetch, as the
// world carries no text file for it) followed by a literal run of the words.
std::u16string WorldGameText(const char16_t *words);

// The spawn of an agent (33) where it stands, facing, walking at its speed.
MsgPeerBytes WorldGameSpawn(const WorldGameAgent &a);

// A plan's entry, the client's answers awaited: the map, the players' and
// NPCs' records, the items' records, the agent clocks, the spawns and the
// agents' report (0xac), which leaves the load screen for the game view.
std::vector<MsgPeerStep> WorldGameEntry(const WorldGamePlan &plan);

// The opening record the travel's connect to map sends (the login key of
// the login road's account, the played character's key in the place of the
// instance: Hero's, the instance of the login road's play, by default).
MsgPeerBytes WorldGameOpening(uint32_t map = kWorldGameMap,
                              const uint8_t characterKey[16] = kLoginRoadPlayInstance);
// The script of the plan's cinematic (docs/formats/cinematic-script.md).
MsgPeerBytes WorldGameCinematicScript(const WorldGameCinematic &c);
// The server's messages that play it: the script in chunks and the empty
// chunk that completes it (0x106), the begin (0x105), scene 1 (0x102) and
// the ending (0x107).
std::vector<MsgPeerBytes> WorldGameCinematicRecords(const WorldGameCinematic &c);

// What the world's controller asks of the games being played: a cinematic
// asked is played once, at the next clock step of a game, within a few
// seconds of the ask (a game that left meanwhile leaves none pending for
// a later client).
class WorldGameCues {
public:
    void AskCinematic();
    // True once for each ask still fresh.
    bool TakeCinematic();

private:
    std::mutex m_lock;
    bool m_cinematic = false;
    std::chrono::steady_clock::time_point m_asked;
};

// The game server's script, with steps clock steps before it drains; extra,
// when given, adds steps at each clock step (server time now, in ms since
// the spawns) after the plan's own. With kept, the client's records of the
// codes in kWorldGameKeptCodes that arrive while the clock steps are kept
// there (a client's close then ends the script). With cues, each clock step
// plays what the controller asked meanwhile.
// With listen, every client record that arrives while the clock steps is
// handed to it, and the records it gives are sent (in place of kept).
// With plan, that plan is played in place of WorldGamePlanGet's.
using WorldGameStepHook = std::function<void(uint32_t now, std::vector<MsgPeerStep> *steps)>;
using WorldGameListen = std::function<std::vector<MsgPeerBytes>(const MsgPeerBytes &record)>;
std::vector<MsgPeerStep> WorldGameScript(uint32_t steps = kWorldGameSteps, const WorldGameStepHook &extra = {},
                                         std::shared_ptr<MsgPeerRecordLog> kept = nullptr,
                                         std::shared_ptr<WorldGameCues> cues = nullptr,
                                         const WorldGameListen &listen = {},
                                         const WorldGamePlan *plan = nullptr);
// The client's messages the world's game keeps: the compass's drawing (49).
inline constexpr uint32_t kWorldGameKeptCodes[] = {49};
// The auth server's answer (9) to the travel request of serial serial to
// map, at the game server game.
MsgPeerBytes WorldGameTravelReply(uint32_t serial, const ExeNetAddr &game, uint32_t map = kWorldGameMap);
