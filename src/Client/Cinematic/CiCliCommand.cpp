// The timed commands of a script: sounds, subtitles, overlays,
// post-processing, actor animation and opacity, environment fades and
// repeats; and the script object's life (creation, actors, the game state
// it saves and gives back, destruction).
#include <bit>

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Cinematic/CiCliScript.h"

namespace {

constexpr uint32_t kCiEchoEvent = 0x9F04894D;
constexpr uint32_t kCiSoundVariable = 0x302FD00D;
constexpr uint32_t kCiTextSay = 754;
constexpr uint32_t kCiSubtitleMs = 10000;
// Repeats stop adding events past this many pending ones.
constexpr size_t kCiMaxEvents = 16384;

// Colour plus the blend kind that is posted beside it; command 86 uses just r, g and b.
struct CiOverlayColor {
    uint8_t r, g, b, a, kind;
};
constexpr CiOverlayColor kCiOverlayColors[10] = {
    {0, 0, 0, 255, 7},   {0, 24, 3, 140, 7},  {0, 0, 0, 85, 7},     {40, 140, 255, 35, 4},   {0, 5, 30, 70, 7},
    {255, 85, 0, 20, 4}, {240, 0, 80, 90, 4}, {94, 38, 18, 255, 7}, {255, 255, 255, 240, 4}, {255, 255, 255, 255, 4},
};
// Out of the table: opaque black.
constexpr CiOverlayColor kCiOverlayBlack = {0, 0, 0, 255, 7};

const CiOverlayColor &CiOverlayColorAt(uint32_t index) {
    return index < 10 ? kCiOverlayColors[index] : kCiOverlayBlack;
}

// For example, r 40, g 140, b 255 and a 35 give 0x23288CFF.
uint32_t CiArgb(const CiOverlayColor &c) {
    return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

float CiSeconds(uint32_t ms) {
    return float(ms) * 0.001f;
}

// The process-wide echo line (the sound scripts ask for it by event).
TextWords &CiEcho() {
    static TextWords *echo = new TextWords(16);  // never freed: outlives every script
    return *echo;
}

// Read when CiCliScriptCreate makes a script, which then holds its own pointer; installing another
// table does not change a script that already exists.
const CiCliAvatarHooks *g_ciAvatarHooks = nullptr;

// The bound actor's agent when its avatar is valid.
bool CiActorAgent(const CiCliScript *script, uint32_t token, uint32_t *agentId) {
    // On failure *agentId is left as it was. On success script->avatars is known to be set, so
    // callers check just the entry they want to call.
    const auto found = script->actors.find(token);
    if (found == script->actors.end())
        return false;
    const CiCliAvatarHooks *av = script->avatars;
    if (!av || !av->isValid || !av->isValid(found->second.agentId))
        return false;
    *agentId = found->second.agentId;
    return true;
}

// A position past the pool gives an empty text. The pointer leads into the pool itself, and
// growing the pool may move it, which is why actors and commands hold positions.
const char16_t *CiPoolText(const CiCliScript *script, uint32_t position) {
    return position < script->pool.size() ? script->pool.data() + position : u"";
}

// Commands 14-19: kind 1, 3 or 4, at an actor or a position token or
// nowhere.
void CiPlaySound(CiCliScript *script, uint32_t kind, const uint32_t *actor, const uint32_t *position, uint32_t file,
                 uint32_t volume, bool attach) {
    // File 0 means no sound and is passed over without a warning.
    if (!file)
        return;
    if (file > kFileMaxId) {
        LogRateLimited(2, __FILE__, __LINE__, "Cinematic sound file %u out of range", file);
        return;
    }
    uint32_t agentId = 0;
    bool placed = false;
    Vec3 at{};
    // An actor goes before a position. If neither can be found the sound still plays, just without
    // a place. agentId stays 0 unless the actor's avatar is valid.
    if (actor && CiActorAgent(script, *actor, &agentId) && script->avatars->getPosition) {
        float p[3];
        script->avatars->getPosition(p, agentId);
        at = Vec3{p[0], p[1], p[2]};
        placed = true;
    } else if (position) {
        const auto found = script->positions.find(*position);
        if (found != script->positions.end()) {
            at = Vec3{found->second.x, found->second.y, found->second.z};
            placed = true;
        }
    }
    char16_t name[3];
    FileIdToName(file, name);
    // The kind sits in the low bits. The extra bit below is for kind 4 at an actor, so command 19
    // ends up with 0x12004 and command 15 with 0x2001.
    uint32_t flags = kind | 0x2000;
    if (actor && !(kind & 3))
        flags |= 0x10000;
    const HSound sound = placed ? script->world->playAt(name, flags, at) : script->world->play(name, flags);
    if (!sound)
        return;
    // Volume is a percentage: 40 sets 0.4, while 100 and above leave the sound as it started.
    if (volume < 100)
        script->world->soundVolume(sound, float(volume) / 100.0f);
    // Remembered so that CiCliScriptDestroy can stop it.
    script->sounds.push_back(sound);
    // A non-zero agentId came from CiActorAgent, so the avatar table exists here. The agent is
    // noted so that its attached sound is released before the script goes.
    if (attach && agentId && script->avatars->attachSound) {
        script->avatars->attachSound(agentId, sound);
        script->soundAgents.push_back(agentId);
    }
}

// The record is a local of the caller and is valid just until this call returns.
void CiPost(CiCliScript *script, uint32_t code, const void *record) {
    script->world->postUi(code, record);
}

void CiPostSubtitle(CiCliScript *script, const char16_t *text, uint32_t ms) {
    const CiCliMsgSubtitle msg{text, ms};
    CiPost(script, UI_MSG_CINEMATIC_SUBTITLE, &msg);
}

// Commands 40 and 41: the actor's line as text 754.
void CiSay(CiCliScript *script, const CiCliEvent &e) {
    const auto found = script->actors.find(e.a);
    if (found == script->actors.end()) {
        LogRateLimited(2, __FILE__, __LINE__, "Character token %d unavailable for resolution", int32_t(e.a));
        return;
    }
    const char16_t *name = CiPoolText(script, found->second.namePos);
    ArrayTruncate(&script->subtitle, 0);
    script->world->formatText(&script->subtitle, kCiTextSay, name, CiPoolText(script, e.b));
    CiPostSubtitle(script, script->subtitle.data, kCiSubtitleMs);
    // Command 41 also prepares a second line from e.c. It is not shown now; CiCliEchoEvent posts
    // it when the sound script asks.
    if (e.opcode == 41) {
        ArrayTruncate(&CiEcho(), 0);
        script->world->formatText(&CiEcho(), kCiTextSay, name, CiPoolText(script, e.c));
    }
}

// Without a valid avatar the command is dropped silently. e.b is the animation or sequence; e.c is
// the offset for 52 and 53 and the percentage for 57.
void CiAnimate(CiCliScript *script, const CiCliEvent &e) {
    uint32_t agentId;
    if (!CiActorAgent(script, e.a, &agentId))
        return;
    const CiCliAvatarHooks *av = script->avatars;
    switch (e.opcode) {
    case 50:
    case 51:
        // 50 plays once and 51 loops, both from any offset; 52 and 53 are the same pair with an
        // offset of their own.
        if (av->animate)
            av->animate(agentId, e.b, e.opcode == 50, 0);
        break;
    case 52:
    case 53:
        // Offset 0 is reported but still passed on, and the animation then starts anywhere.
        if (!e.c && e.opcode == 52)
            LogRateLimited(2, __FILE__, __LINE__,
                           "CharacterAnimateOffset will choose a random animation if offset is 0!");
        else if (!e.c)
            LogRateLimited(2, __FILE__, __LINE__,
                           "CharacterAnimateLoopBeginOffset will choose a random animation if offset is 0!");
        if (av->animate)
            av->animate(agentId, e.b, e.opcode == 52, e.c);
        break;
    case 54:
        if (av->animateEnd)
            av->animateEnd(agentId);
        break;
    case 55:
    case 58:
        if (av->sequencePlay)
            av->sequencePlay(agentId, e.b, e.opcode == 55 ? 12 : 4);
        break;
    case 56:
        if (av->sequenceStop)
            av->sequenceStop(agentId, e.b);
        break;
    case 57:
        if (av->sequenceWeight)
            av->sequenceWeight(agentId, e.b, e.c);
        break;
    default:
        break;
    }
}

// Commands that a repeat plays again. The rest, such as the sounds 14 to 19 and the offset
// animations 52 and 53, run in the first pass alone; 90 is handled by CiRepeat itself.
bool CiRepeatable(uint8_t opcode) {
    switch (opcode) {
    case 1:
    case 10:
    case 11:
    case 12:
    case 34:
    case 40:
    case 41:
    case 50:
    case 51:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 76:
    case 89:
        return true;
    default:
        return false;
    }
}

// Command 90: the group's repeatable commands once more, and the repeat
// itself with one pass less.
void CiRepeat(CiCliScript *script, const CiCliEvent &e) {
    // The low byte counts the passes left. Take a subtitle at 0.5 s and a 90 at 2 s with count 2,
    // in a scene played at 0: the repeats run at 2, 4 and 6 s, the subtitle shows at 0.5, 2.5 and
    // 4.5 s, and the last repeat finds 0 and stops.
    if (!(e.a & 0xFF))
        return;
    bool repeated = false;
    // Goes through the commands of the whole script, not of one scene: the group number alone
    // decides what belongs to the repeat.
    for (const CiCliCommand &c : script->commands) {
        if (c.group != e.group)
            continue;
        // Tested before each command of the group. Stopping here may also lose the follow-up
        // repeat, which ends the repetition.
        if (script->events.size() >= kCiMaxEvents) {
            LogRateLimited(2, __FILE__, __LINE__, "Cinematic repeat of group %u dropped: %u events pending",
                           uint32_t(e.group), uint32_t(script->events.size()));
            return;
        }
        // Counted from the time the repeat was due, not from the clock, so frame length does not
        // make the passes drift.
        const float time = e.time + c.time;
        if (CiRepeatable(c.opcode)) {
            CiCliInsertEvent(script, CiCliEvent{time, c.opcode, c.group, c.a, c.b, c.c});
        } else if (c.opcode == 90 && !repeated) {
            // One repeat carries the count on: several in one group would
            // otherwise multiply at every pass.
            repeated = true;
            CiCliInsertEvent(script, CiCliEvent{time, 90, c.group, (e.a & 0xFF) - 1, c.b, c.c});
        }
    }
}

// Maps the script's group numbers 0 to 3 to the sound groups 0, 1, 3 and 4; sound group 2 cannot
// be reached. Group 2 with level 50 fades sound group 3 to 0.5. A refused fade does not set the
// flag, so CiCliScriptRestoreVolumes has nothing to undo for it.
void CiGroupFade(CiCliScript *script, const CiCliEvent &e) {
    static constexpr uint32_t kGroups[4] = {0, 1, 3, 4};
    if (e.a > 3 || e.b > 100) {
        LogRateLimited(2, __FILE__, __LINE__, "Cinematic sound fade skipped: group %u level %u", e.a, e.b);
        return;
    }
    script->world->fadeGroup(kGroups[e.a], e.c, float(e.b) / 100.0f);
    script->flags |= kCiScriptGroupsFaded;
}

}  // namespace

void CiCliInstallAvatarHooks(const CiCliAvatarHooks *hooks) {
    g_ciAvatarHooks = hooks;
}

// The pointer holds until the next command 41 or CiCliEchoClear changes the line.
const char16_t *CiCliEchoText() {
    return CiEcho().Count() ? CiEcho().data : u"";
}

void CiCliEchoClear() {
    ArrayTruncate(&CiEcho(), 0);
}

// data must be a living script. The count is tested before the first character because an empty
// line has none. The line is kept, so a second event posts it again.
void CiCliEchoEvent(void *data) {
    CiCliScript *script = static_cast<CiCliScript *>(data);
    if (CiEcho().Count() && CiEcho()[0])
        CiPostSubtitle(script, CiEcho().data, kCiSubtitleMs);
}

// Keeps the queue sorted by time if it was so before, and puts a new event behind those of equal
// time, so they run in the order they were added. Into times 1, 2, 2, 5 a new 2 goes just before
// the 5.
void CiCliInsertEvent(CiCliScript *script, const CiCliEvent &event) {
    auto at = script->events.begin();
    while (at != script->events.end() && at->time <= event.time)
        ++at;
    script->events.insert(at, event);
}

// e must not refer into script->events, because command 90 inserts there while e is still being
// read. Times in the commands are mostly milliseconds and levels mostly percentages; they are
// converted here.
void CiCliRunEvent(CiCliScript *script, const CiCliEvent &e) {
    const CiCliScriptWorld &w = *script->world;
    switch (e.opcode) {
    case 10: {
        const float seconds = CiSeconds(e.a);
        CiPost(script, UI_MSG_CINEMATIC_OVERLAY_CLEAR, &seconds);
        break;
    }
    // 11 is a plain black overlay; 12 takes its colour from the table by e.b.
    case 11:
    case 12: {
        const CiOverlayColor &c = e.opcode == 11 ? kCiOverlayBlack : CiOverlayColorAt(e.b);
        const CiCliMsgOverlay msg{CiSeconds(e.a), CiArgb(c), c.kind};
        CiPost(script, UI_MSG_CINEMATIC_OVERLAY, &msg);
        break;
    }
    case 13:
        CiGroupFade(script, e);
        break;
    // Where there is no token, a is the file and b the volume; with an actor (15, 19) or a
    // position (17), a is the token, b the file and c the volume. Command 19 alone attaches the
    // sound to the avatar.
    case 14:
        CiPlaySound(script, 1, nullptr, nullptr, e.a, e.b, false);
        break;
    case 15:
        CiPlaySound(script, 1, &e.a, nullptr, e.b, e.c, false);
        break;
    case 16:
        CiPlaySound(script, 3, nullptr, nullptr, e.a, e.b, false);
        break;
    case 17:
        CiPlaySound(script, 1, nullptr, &e.a, e.b, e.c, false);
        break;
    case 18:
        CiPlaySound(script, 4, nullptr, nullptr, e.a, e.b, false);
        break;
    case 19:
        CiPlaySound(script, 4, &e.a, nullptr, e.b, e.c, true);
        break;
    case 20:
        w.envFade(e.a, e.b, CiSeconds(e.c));
        break;
    // An amount of 100 with 1500 ms is sent as 32.0 and 1.5.
    case 21: {
        // The view effect shares its code with the server's pair of values:
        // two 32-bit words, here the float bits of the amount and the seconds.
        const uint32_t words[2] = {std::bit_cast<uint32_t>(float(e.a) * 0.32f), std::bit_cast<uint32_t>(CiSeconds(e.b))};
        CiPost(script, UI_MSG_SERVER_PAIR, words);
        break;
    }
    case 22: {
        const CiCliMsgViewEffectB msg{float(e.a), float(e.b) * 0.01f, CiSeconds(e.c)};
        CiPost(script, UI_MSG_VIEW_EFFECT_B, &msg);
        break;
    }
    // Moves the camera by how much the actor differs from a height of 80: a height of 120 gives an
    // offset of 40, which CiCliScriptGetCamera subtracts from z to raise the camera. It is
    // measured once and stays until command 28 or another 27.
    case 27: {
        uint32_t agentId;
        if (CiActorAgent(script, e.a, &agentId) && script->avatars->getHeight)
            script->heightOffset = script->avatars->getHeight(agentId) - 80.0f;
        else
            LogRateLimited(2, __FILE__, __LINE__, "Character token %d invalid agent", int32_t(e.a));
        break;
    }
    case 28:
        script->heightOffset = 0.0f;
        break;
    // Unlike the other times this one is in whole seconds: 3 becomes 3000 ms. The text goes out
    // from the pool without a speaker's name.
    case 34:
        CiPostSubtitle(script, CiPoolText(script, e.a), e.b * 1000u);
        break;
    // Opacity in percent, reached over e.c milliseconds. CiCliScriptDestroy sets bound actors back
    // to full.
    case 37: {
        uint32_t agentId;
        if (CiActorAgent(script, e.a, &agentId) && script->avatars->setAlpha)
            script->avatars->setAlpha(agentId, float(e.b) / 100.0f, e.c);
        break;
    }
    case 40:
    case 41:
        CiSay(script, e);
        break;
    case 44: {
        uint32_t agentId;
        if (CiActorAgent(script, e.a, &agentId) && script->avatars->refreshEquipment)
            script->avatars->refreshEquipment(agentId, e.b);
        break;
    }
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
        CiAnimate(script, e);
        break;
    case 76: {
        const CiCliMsgTitle msg{CiPoolText(script, e.a), CiPoolText(script, e.b), e.c};
        CiPost(script, UI_MSG_CINEMATIC_TITLE, &msg);
        break;
    }
    case 82:
        w.postFadeIn(CiSeconds(e.a));
        break;
    case 83:
        w.postLevel(float(e.a) / 100.0f);
        break;
    case 84:
        w.postLevelPair(float(e.a) / 100.0f, float(e.b) / 100.0f);
        break;
    case 85:
        w.postFadeOut(CiSeconds(e.a));
        break;
    // The tint takes the table colour without its alpha, as 0xRRGGBB; the two percentages go
    // beside it.
    case 86: {
        const CiOverlayColor &c = CiOverlayColorAt(e.c);
        w.postTint(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b, float(e.a) / 100.0f, float(e.b) / 100.0f);
        break;
    }
    case 89:
        w.terrainUpdate(e.a);
        break;
    case 90:
        CiRepeat(script, e);
        break;
    default:
        break;  // 1: holds the cinematic open until its time
    }
}

// Takes its surroundings from the caller and does not register the sound event. world and avatars
// are kept as pointers and used again in CiCliScriptDestroy, so both must outlive the script.
CiCliScript *CiCliScriptCreateWith(const CiCliScriptWorld *world, const CiCliAvatarHooks *avatars, const uint8_t *bytes,
                                   uint32_t size) {
    CiCliScript *script = new CiCliScript;
    script->world = world;
    script->avatars = avatars;
    CiCliScriptParse(script, bytes, size);
    return script;
}

CiCliScript *CiCliScriptCreate(const uint8_t *bytes, uint32_t size) {
    CiCliScript *script = CiCliScriptCreateWith(&CiCliRealScriptWorld(), g_ciAvatarHooks, bytes, size);
    // Registered after decoding, so the event finds a complete script; CiCliScriptDestroy takes it
    // back.
    script->world->soundEvents(script, true);
    return script;
}

void CiCliScriptDestroy(CiCliScript *script) {
    if (!script)
        return;
    const CiCliScriptWorld &w = *script->world;
    const CiCliAvatarHooks *av = script->avatars;
    // Attached sounds are released from their avatars first, by a null handle, and stopped
    // afterwards.
    if (av && av->attachSound)
        for (uint32_t agentId : script->soundAgents)
            av->attachSound(agentId, HSound());
    for (HSound sound : script->sounds)
        w.soundStop(sound, 500);
    // Has to happen before the delete, since the registration was made with this script.
    w.soundEvents(script, false);
    // Actors whose avatar has gone in the meantime are passed over.
    if (av && av->setAlpha)
        for (uint32_t token : script->bound) {
            uint32_t agentId;
            if (CiActorAgent(script, token, &agentId))
                av->setAlpha(agentId, 1.0f, 0);
        }
    // The echo line is shared by all scripts; left in place, it could be posted during the next
    // cinematic.
    CiCliEchoClear();
    w.postFadeOut(0.0f);
    // Brings all five fade levels back to full. The groups' own volumes are not touched here;
    // CiCliScriptRestoreVolumes does that and needs the script alive.
    for (uint32_t group = 0; group < 5; ++group)
        w.fadeGroup(group, 250, 1.0f);
    delete script;
}

// Appends the name with its terminator to the pool: with 120 units in use, a four-letter name
// starts at 120 and the next text at 125. A null name becomes an empty one. Binding a token again
// replaces its agent and name; the old name stays in the pool.
void CiCliScriptBindActor(CiCliScript *script, uint32_t token, uint32_t agentId, const char16_t *name) {
    const uint32_t namePos = uint32_t(script->pool.size());
    for (const char16_t *p = name ? name : u""; *p; ++p)
        script->pool.push_back(*p);
    script->pool.push_back(0);
    // Keeps a token in the list once, however often it is bound.
    std::erase(script->bound, token);
    script->actors[token] = CiCliActor{agentId, namePos};
    script->bound.push_back(token);
}

// Records the group volumes for CiCliScriptRestoreVolumes and sets the fades to full. The camera
// is sampled here as well, so that CiCliScriptAbort has start values even if scene 1 has not been
// played.
void CiCliScriptSaveGameState(CiCliScript *script) {
    const CiCliScriptWorld &w = *script->world;
    script->flags |= kCiScriptStateSaved;
    for (uint32_t group = 0; group < 5; ++group) {
        script->savedVolumes[group] = w.groupVolume(group);
        w.fadeGroup(group, 0, 1.0f);
    }
    w.sampleCamera(&script->startOrbit, &script->startLookAt);
    script->fov = script->startFov = 1.3089969f;
}

// Does nothing unless a command 13 went through, so volumes changed by others during a cinematic
// without fades are left alone. CiCliScriptSaveGameState must have filled savedVolumes before.
void CiCliScriptRestoreVolumes(CiCliScript *script) {
    if (!(script->flags & kCiScriptGroupsFaded))
        return;
    for (uint32_t group = 0; group < 5; ++group) {
        script->world->setGroupVolume(group, script->savedVolumes[group]);
        script->world->fadeGroup(group, 0, 1.0f);
    }
}

// Pending events still run, in contrast to CiCliScriptAbort, which throws them away.
void CiCliScriptSetEnding(CiCliScript *script) {
    script->flags |= kCiScriptEnding;
}

uint32_t CiCliScriptGetFlags(const CiCliScript *script) {
    return script->flags;
}

// Camera keys are not counted, so a move still under way does not keep an ending cinematic open; a
// command 1 placed at the wanted time does.
uint32_t CiCliScriptEventCount(const CiCliScript *script) {
    return uint32_t(script->events.size());
}
