// The cinematic script object inside the module: the command descriptor
// table, the decoded records, the camera tracks and the event track, and the
// seam through which the commands reach the rest of the program.
//
// Wire format (little-endian): one header byte (not 0: every ordinary
// command carries a group byte), then commands back to back, each an opcode
// byte and the operands its descriptor lists.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "Base/rtl/Math.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Text/TextApi.h"

// ---------------------------------------------------------------------------
// Command descriptors
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCiCommandCount = 95;

// Wire encodings of an operand.
enum : uint8_t {
    kCiWireByte = 0,
    kCiWireWord = 1,
    kCiWireLong = 2,
    kCiWireString = 3,
    kCiWireLong2 = 4,
};
// Destinations of an operand (see CiCliScriptParse.cpp for the conversions).
enum : uint8_t {
    kCiDestOpcode = 0,
    kCiDestScene = 1,
    kCiDestTime = 2,
    kCiDestAFloat = 7,
    kCiDestBAngle16 = 8,
    kCiDestCAngle8 = 9,
    kCiDestD = 10,
    kCiDestAAngle8 = 11,
    kCiDestB = 12,
    kCiDestB2 = 13,
    kCiDestA = 14,
    kCiDestC = 15,
    kCiDestA2 = 16,
    kCiDestB3 = 17,
    kCiDestC2 = 18,
    kCiDestA3 = 19,
    kCiDestBFloat = 20,
    kCiDestCFloat = 21,
    kCiDestDFloat = 22,
    kCiDestGroup = 23,
    kCiDestEnd = 24,
};

struct CiCommandOperand {
    uint8_t destination;
    uint8_t encoding;
};
// A descriptor: operands in wire order, ended by kCiDestEnd.
using CiCommandDescriptor = const CiCommandOperand *;

// Fills the table (idempotent; CiCommandGet fills it on first use too).
void CiCommandTableInit();
// Null for an opcode without a descriptor. REQUIRES: opcode <= 94.
CiCommandDescriptor CiCommandGet(uint32_t opcode);

// ---------------------------------------------------------------------------
// Decoded script
// ---------------------------------------------------------------------------
// Slots A..D hold raw values, or float bits where the destination converts.
struct CiCliCommand {
    uint8_t opcode;
    uint8_t group;
    uint8_t scene;
    float time;  // seconds from the scene's start
    uint32_t a, b, c, d;
};
struct CiCliScene {
    uint32_t start;
    uint32_t count;
};
struct CiCliPoint {
    float x, y, z;
};
struct CiCliActor {
    uint32_t agentId;
    uint32_t namePos;  // in the string pool
};

// ---------------------------------------------------------------------------
// Keys and events
// ---------------------------------------------------------------------------
enum : uint8_t {
    kCiKeyCubic = 0x01,
    kCiKeyTurnNegative = 0x02,
    kCiKeyTurnPositive = 0x04,
    kCiKeyRoot = 0x08,
    kCiKeyStay = 0x10,
    kCiKeyInterpolate = 0x20,
    kCiKeyFollow = 0x40,
    kCiKeyResolved = 0x80,
};
enum : uint32_t {
    kCiScriptStarted = 0x1,
    kCiScriptLookAtMoving = 0x2,
    kCiScriptGroupsFaded = 0x4,
    kCiScriptStateSaved = 0x8,
    kCiScriptEnding = 0x10,
};

struct CiCliOrbit {
    float distance, yaw, pitch;
    uint32_t extra;
};
struct CiCliOrbitKey {
    float time;
    uint8_t opcode, flags;
    CiCliOrbit orbit;
};
struct CiCliFovKey {
    float time;
    uint8_t opcode, flags, ease;
    float angle;
};
struct CiCliLookAtKey {
    float time;
    uint8_t opcode, flags, ease;
    uint32_t token, relative;
    CiCliPoint point;
};
struct CiCliEvent {
    float time;
    uint8_t opcode, group;
    uint32_t a, b, c;
};

// ---------------------------------------------------------------------------
// What the script reaches outside: the program's table calls the sound
// system, the map, post-processing, the frames and the installed avatar
// hooks; tests install a recording one.
// ---------------------------------------------------------------------------
struct CiCliScriptWorld {
    void (*postUi)(uint32_t code, const void *record);
    // The game camera as an orbit around its look-at point (false: the view
    // gave no usable camera; the outputs are untouched).
    bool (*sampleCamera)(CiCliOrbit *orbit, CiCliPoint *lookAt);
    uint32_t (*mapId)();
    float (*terrainAltitude)(float x, float y);
    void (*envFade)(uint32_t a, uint32_t b, float seconds);
    void (*terrainUpdate)(uint32_t value);
    HSound (*play)(const char16_t *name, uint32_t flags);
    HSound (*playAt)(const char16_t *name, uint32_t flags, const Vec3 &at);
    void (*soundVolume)(HSound sound, float level);
    // Stops with a fade and closes the handle.
    void (*soundStop)(HSound sound, uint32_t fadeMs);
    float (*groupVolume)(uint32_t group);
    void (*setGroupVolume)(uint32_t group, float level);
    void (*fadeGroup)(uint32_t group, uint32_t ms, float level);
    void (*soundEvents)(CiCliScript *script, bool on);
    void (*postFadeIn)(float seconds);
    void (*postFadeOut)(float seconds);
    // The scalar level is the bloom's; the pair is the motion trail's
    // (amount, blend).
    void (*postLevel)(float value);
    void (*postLevelPair)(float a, float b);
    // rgb: 0x00RRGGBB.
    void (*postTint)(uint32_t rgb, float amount, float blend);
    // A text id with string parameters 10 and 11, encoded into out.
    void (*formatText)(TextWords *out, uint32_t id, const char16_t *p10, const char16_t *p11);
};
const CiCliScriptWorld &CiCliRealScriptWorld();

struct CiCliScript {
    const CiCliScriptWorld *world = &CiCliRealScriptWorld();
    const CiCliAvatarHooks *avatars = nullptr;  // taken at creation

    float heightOffset = 0.0f;
    CiCliOrbit orbit{};
    CiCliOrbit startOrbit{};
    float fov = 1.3089969f;
    float startFov = 1.3089969f;
    CiCliPoint lookAt{};
    CiCliPoint startLookAt{};

    std::vector<CiCliCommand> commands;
    std::vector<CiCliScene> scenes;
    std::vector<char16_t> pool;
    std::unordered_map<uint32_t, CiCliPoint> positions;
    std::unordered_map<uint32_t, CiCliActor> actors;
    std::vector<uint32_t> bound;

    // The front of each camera list is its current key.
    std::deque<CiCliOrbitKey> orbits;
    std::deque<CiCliFovKey> fovs;
    std::deque<CiCliLookAtKey> lookAts;
    std::deque<CiCliEvent> events;

    uint32_t flags = 0;
    float savedVolumes[5] = {};
    std::vector<HSound> sounds;
    std::vector<uint32_t> soundAgents;
    float clock = 0.0f;

    // The last camera handed out, kept for frames whose distance is 0.
    float lastCamera[3] = {};
    bool haveCamera = false;
    bool zeroDistanceLogged = false;
    TextWords subtitle;
};

// Decodes bytes into the script's commands, scenes, pool and position
// tokens. false (after the warning) when the script is malformed; what was
// decoded before the fault stays.
bool CiCliScriptParse(CiCliScript *script, const uint8_t *bytes, uint32_t size);
// The same object without the program's registrations (tests, fuzzing):
// the given world, no sound-script event.
CiCliScript *CiCliScriptCreateWith(const CiCliScriptWorld *world, const CiCliAvatarHooks *avatars, const uint8_t *bytes,
                                   uint32_t size);

// Angle conversion of signed degrees into (-pi, pi].
float CiCliAngleFromDegrees(int32_t degrees);
float CiCliWrapAngle(float radians);

// Camera tracks (CiCliCamera.cpp).
void CiCliStepOrbit(CiCliScript *script);
void CiCliStepFov(CiCliScript *script);
void CiCliStepLookAt(CiCliScript *script);
// Commands (CiCliCommand.cpp).
void CiCliRunEvent(CiCliScript *script, const CiCliEvent &event);
void CiCliInsertEvent(CiCliScript *script, const CiCliEvent &event);
// The echo line the sound scripts' event shows (process-wide).
const char16_t *CiCliEchoText();
void CiCliEchoClear();
// The sound-script event: posts the echo line.
void CiCliEchoEvent(void *data);
