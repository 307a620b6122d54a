// Character effect models: the short-lived models a character shows for
// what it does or suffers. A spawn is linked to the character's model when
// the model file names an attach location, or stands as a ghost at a
// position or following the agent. Model files load in the background: a
// spawn whose file the preload cache does not have yet waits in one module
// list and is made on the first frame after the file has arrived.
//
// Also here: the effect table look-up, the ghost array of death effects,
// the effects by id (codes 9 and 10), the skill, emote and death effects.
#include <cmath>
#include <new>

#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharEquipInt.h"
#include "Avatar/AvTrailInt.h"
#include "Base/files/File.h"
#include "Client/Char/CharData.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"

namespace {

using IAgentView::PendingGhost;

// The three hand values are attach locations. When a model file names this one, CharFxSpawnNow
// makes the model twice and links one copy at each of the two locations below.
constexpr uint32_t kCharFxBothHands = 0x1d0cf4fe;   // the model goes into both hands
constexpr uint32_t kCharFxFirstHand = 0x932b878;    // where the first of the two goes
constexpr uint32_t kCharFxSecondHand = 0x5f19ea9b;  // where the second goes
constexpr uint32_t kCharFxLinkFlags = 3;
constexpr uint32_t kCharFxFileNoAttach = 0x200;  // file flag: never linked; a ghost faces its target
constexpr uint32_t kCharFxModelFollows = 0x10;
constexpr uint32_t kCharFxModelAims = 0x20;
// Owner radius that counts as scale 1 for spawns with kCharSpawnScale: a radius of 21 gives a
// ghost scale of 1.5.
constexpr float kCharFxRadiusUnit = 14.0f;
constexpr float kCharFxGroundSearch = 5.0f;
constexpr uint32_t kCharFxSkillStart = 1587;
constexpr uint32_t kCharFxSkillLongStart = 1588;
constexpr uint32_t kCharFxAttackSkill = 620;
constexpr float kCharFxLongActivation = 1.5f;

// Emote effect list, entries 1..20 (entry 8 none).
constexpr uint32_t kCharFxEmoteFiles[20] = {352171, 352174, 143808, 143811, 151825, 157995, 345363, 0,
                                            344776, 344787, 344798, 344801, 344804, 344807, 344810, 344813,
                                            344816, 344819, 344822, 344825};
// The kind-5 death effect by primary profession 1..10; index 0 for others.
constexpr uint32_t kCharFxDeathFiles[11] = {144780, 144781, 144782, 144780, 144779, 144776,
                                            175338, 175337, 175343, 275022, 275021};

struct CharFxGhostPair {
    AgentId agent;
    AvGhost *ghost;
};

// State shared by the functions here. The list holds records from g_avChar.ghostPool that still
// wait for a file; the array must stay sorted by agent id because look-ups in it are binary
// searches.
struct CharFxState {
    CList<PendingGhost> pending{offsetof(PendingGhost, link)};
    CArray<CharFxGhostPair> ghosts;  // by agent id, ascending
    AvGhost *lastGhost = nullptr;    // the last spawn's ghost (tests read it)
};

CharFxState &CharFxModule() {
    static CharFxState state;
    return state;
}

HModel CharFxDefaultCreate(const char16_t *name, const Vec3 &position, uint32_t buildFlags) {
    return ModelCreate(name, position, buildFlags, nullptr);
}

uint32_t CharFxNoWaterKind() {
    return 0;
}

// The entries are positional, so their order must match the fields of AvCharEffectQueries. The
// spawn code reaches models, preloading and effect data through this table, which lets a caller
// swap single entries.
constexpr AvCharEffectQueries kCharFxDefaults = {
    ModelPreload,          CharFxDefaultCreate, ModelGetAttachLocation, ModelGetFileFlags,
    ModelGetSkeletonFlags, ModelLink,           MsCliIsIsolatedRegion,  ConstGetEffect,
    CharFxNoWaterKind,     AvProjLaunch,
};

uint32_t CharFxControlled(const AvChar *c) {
    return c->charFlags & kCharFlagControlled;
}

// Ends a record whether it is queued or not. CharSpawnAlloc initialises the link, so unlinking
// also works for a record that was never put in the list. The destructor runs by hand because the
// memory goes back to a pool.
void CharFxFree(PendingGhost *spawn) {
    ListLinkUnlink(&spawn->link);
    spawn->~PendingGhost();
    PoolFree(&g_avChar.ghostPool, spawn);
}

// The record waits for its file; an owner that keeps spawning a file that
// never arrives loses its oldest waiting spawn beyond the cap.
void CharFxKeep(PendingGhost *spawn) {
    // New records go to the back of the list, so the first match for this owner is its oldest. The
    // count is taken before the new record goes in: with the cap already reached, one leaves and
    // one enters, and the owner stays at the cap.
    CharFxState &s = CharFxModule();
    uint32_t count = 0;
    PendingGhost *oldest = nullptr;
    for (PendingGhost *r = ListFirst(&s.pending); r; r = ListNext(&s.pending, r))
        if (r->owner == spawn->owner) {
            if (!oldest)
                oldest = r;
            ++count;
        }
    if (count >= kCharSpawnPendingCap) {
        AvLogPrintf(2, "Effect spawns of agent %u: %u waiting, the oldest (file %u) dropped", spawn->owner->agentId,
                    count, oldest->fileId);
        CharFxFree(oldest);
    }
    ListPushBack(&s.pending, spawn);
}

// Makes the effect but does not free the record; both callers do that afterwards, whatever
// happened here. The name is a separate argument because a record that has waited no longer holds
// one.
void CharFxSpawnNow(PendingGhost *r, const char16_t *name) {
    // Bit 2 is set for each spawn and kAvGhostBuild10 adds bit 8. Build flags of 0 with that ghost
    // flag give 10, the same value CharSpawnSequenceEffect passes for a controlled character.
    const uint32_t build = r->buildFlags | 2 | ((r->ghostFlags & kAvGhostBuild10) ? 8u : 0u);
    HModel model = g_avCharEffect.createModel(name, r->position, build);
    if (!model) {
        AvLogPrintf(2, "Effect model (file %u) of agent %u could not be made: dropped", r->fileId,
                    r->owner->agentId);
        return;
    }
    ModelSetLayer(model, 2);
    const uint32_t attach = g_avCharEffect.attachLocation(model);
    const uint32_t fileFlags = g_avCharEffect.fileFlags(model);
    AvChar *owner = r->owner;
    // Linking needs all four: the caller asked for it, the file names a location, the file does
    // not forbid it, and the owner has a model right now. If one is missing, the spawn becomes a
    // ghost below instead of being lost.
    if ((r->spawnFlags & kCharSpawnAttach) && attach && !(fileFlags & kCharFxFileNoAttach) && owner->model) {
        if (attach == kCharFxBothHands) {
            // A failed second copy is not an error: the first model still goes into its hand.
            HModel second = g_avCharEffect.createModel(name, r->position, build);
            if (second) {
                ModelSetLayer(second, 2);
                g_avCharEffect.link(owner->model, kCharFxSecondHand, second, kCharFxLinkFlags);
                HandleCloseClear(&second);
            }
            g_avCharEffect.link(owner->model, kCharFxFirstHand, model, kCharFxLinkFlags);
        } else {
            g_avCharEffect.link(owner->model, attach, model, kCharFxLinkFlags);
        }
        // The local handle is closed once the link is made. This path returns early, so target,
        // colour and scale have no effect on a linked model.
        HandleCloseClear(&model);
        return;
    }
    const uint32_t modelFlags = g_avCharEffect.modelFlags(model);
    const uint32_t ghostFlags = r->ghostFlags | kAvGhostNoPreload;
    AvGhost *ghost;
    if (r->spawnFlags & kCharSpawnFixed) {
        ghost = AvGhostCreateFromModel(model, r->sequenceId, r->ownerArgument, r->position, ghostFlags);
    } else {
        ghost = AvGhostCreateAtAgent(model, r->sequenceId, r->ownerArgument, owner->agentId, ghostFlags);
        // An agent ghost is bound to its agent if the caller, the model or the file asks for it,
        // or if it is keyed. Otherwise it is only created at the agent. Fixed spawns skip this
        // whole branch.
        const bool bind = (r->spawnFlags & kCharSpawnFollow) || (modelFlags & kCharFxModelFollows) ||
                          (r->ghostFlags & kAvGhostKeyed) || (fileFlags & kCharFxFileNoAttach);
        if (ghost && bind && owner->agentId)
            AvGhostSetOwner(ghost, owner->agentId);
    }
    // The file is downloaded data: a model that makes no ghost costs the
    // effect, never the character.
    if (!ghost) {
        AvLogPrintf(2, "Effect model (file %u) of agent %u made no ghost: dropped", r->fileId, owner->agentId);
        HandleCloseClear(&model);
        return;
    }
    // The target is checked now and not when the record was made, because the spawn may have
    // waited many frames for its file. The no-attach file flag wins over aiming when both are set.
    if (r->target && g_avWorld.agentIsValid(r->target)) {
        if (fileFlags & kCharFxFileNoAttach)
            AvGhostFaceAgent(ghost, r->target);
        else if (modelFlags & kCharFxModelAims)
            AvGhostSetBeamTarget(ghost, r->target);
    }
    CharFxModule().lastGhost = ghost;
    if (r->secondValue)
        AvGhostSetTeamColour(ghost, r->secondValue);
    if (r->spawnFlags & kCharSpawnScale) {
        // A radius of 28 gives scale 2. Zero, negative, NaN or huge results fail the comparison
        // and leave the ghost at the scale it was made with.
        const float scale = owner->radius / kCharFxRadiusUnit;
        if (scale > 0.0f && scale < 10000.0f)
            AvGhostSetScale(ghost, scale);
    }
    HandleCloseClear(&model);
}

// A valid archive file id for a spawn (0 and ids past the archive: none).
bool CharFxFileValid(uint32_t fileId) {
    return fileId != 0 && fileId <= kFileMaxId;
}

// Takes over the record: it is either freed here or handed to CharSubmitSpawn, so the caller must
// not touch it afterwards. The local name only has to last through that call, which drops the
// pointer if the record must wait.
void CharFxSubmitFile(PendingGhost *r, uint32_t fileId) {
    if (!CharFxFileValid(fileId)) {
        CharFxFree(r);
        return;
    }
    const FileIdName name(fileId);
    r->name = name.name;
    CharSubmitSpawn(r);
}

// Attaches one death effect per character for as long as kCharFlagDeathEffects is set, and none
// while it is transformed. The flag is set only after a successful attach, so a failed one can be
// tried again.
uint32_t CharFxAttachDeath(AvChar *c, uint32_t kind, uint32_t fileId) {
    if (c->transformKey || (c->charFlags & kCharFlagDeathEffects))
        return 0;
    const FileIdName name(fileId);
    if (!CharAttach(c, kind, 0, name.name, 1.0f, 3))
        return 0;
    c->charFlags |= kCharFlagDeathEffects;
    return 1;
}

// Returns 1 when the ghost stands, also when an earlier call made it, so that CharDeathEffects
// keeps the death sequence. A 0 makes that caller fall back to the plain one.
uint32_t CharFxDeathGhost(AvChar *c, uint32_t profession) {
    if (c->transformKey)
        return 0;
    if (c->charFlags & kCharFlagDeathGhost)
        return 1;
    const uint32_t *record = g_avCharWorld.characterData(c->characterKey);
    // A missing character record counts as field value 0. Profession 7 then gets file 193187, and
    // the other profession that comes here, 8, gets 193193.
    const uint32_t field6 = record ? CharAppearanceDecodeField(6, record[3]) : 0;
    const uint32_t file = profession == 7 ? (field6 == 0 ? 193187 : 193192) : (field6 == 0 ? 193193 : 193194);
    AvGhost *ghost = AvGhostCreateFromFile(file, kCharSeqDeath, INFINITY, c->position, kAvGhostNoPreload, nullptr);
    if (!ghost) {
        AvLogPrintf(2, "Death ghost (file %u) of agent %u could not be made", file, c->agentId);
        return 0;
    }
    AvGhostSetDirection(ghost, c->facing);
    // The array takes charge of the ghost, so it can later be found and killed by agent id. The
    // flag below is set only once the ghost is stored.
    CharGhostArrayAdd(c->agentId, ghost);
    c->charFlags |= kCharFlagDeathGhost;
    return 1;
}

}  // namespace

AvCharEffectQueries g_avCharEffect = kCharFxDefaults;

void AvCharEffectQueriesReset() {
    g_avCharEffect = kCharFxDefaults;
}

// Gives the model file of an effect, or 0 for an id past the table or without a definition.
// Callers can pass the 0 on, since CharSpawnEffect refuses it. The alternate file is used only in
// an isolated region and only if the effect has one.
uint32_t CharEffectFile(uint32_t effectId) {
    if (effectId >= kConstEffectCount)
        return 0;
    const EffectDef *def = g_avCharEffect.effect(effectId);
    if (!def)
        return 0;
    return def->alternateFile && g_avCharEffect.isolatedRegion() ? def->alternateFile : def->modelFile;
}

// ---------------------------------------------------------------------------
// Spawn records
// ---------------------------------------------------------------------------
PendingGhost *CharSpawnAlloc(AvChar *owner) {
    // The braces zero the fields that have no default, so a caller sets only what differs. The
    // position starts as the owner's; a fixed spawn elsewhere must overwrite it. The record
    // belongs to the caller until it is submitted.
    void *node = PoolAlloc(&g_avChar.ghostPool, sizeof(PendingGhost), "IAgentView::PendingGhost");
    auto *spawn = new (node) PendingGhost{};
    ListLinkInit(&spawn->link);
    spawn->owner = owner;
    spawn->position = owner->position;
    return spawn;
}

// Takes over the record, which is either queued or already freed on return, so callers must fill
// in every field first. A name that gives no file id cannot be rebuilt later; such a spawn is made
// at once without asking the preload cache.
void CharSubmitSpawn(PendingGhost *spawn) {
    ASSERTMSG(spawn->name, "CharSubmitSpawn: a spawn without a file name");
    spawn->fileId = FileIdFromName(spawn->name);
    if (spawn->fileId && !g_avCharEffect.preload(spawn->name)) {
        // The name usually points into a caller's local FileIdName and would dangle once that
        // caller returns. Only the id is kept, and CharRunPendingSpawns builds the name again from
        // it.
        spawn->name = nullptr;
        CharFxKeep(spawn);
        return;
    }
    CharFxSpawnNow(spawn, spawn->name);
    CharFxFree(spawn);
}

// Asks the preload cache again for each waiting record, makes those whose file is there, and
// leaves the rest in their order.
void CharRunPendingSpawns() {
    CharFxState &s = CharFxModule();
    for (PendingGhost *r = ListFirst(&s.pending); r;) {
        // The next record is fetched first because the current one may be freed in this pass.
        PendingGhost *next = ListNext(&s.pending, r);
        ASSERTMSG(r->fileId, "CharRunPendingSpawns: a waiting spawn without a file id");
        const FileIdName name(r->fileId);
        if (g_avCharEffect.preload(name.name)) {
            CharFxSpawnNow(r, name.name);
            CharFxFree(r);
        }
        r = next;
    }
}

void CharSpawnEffect(AvChar *c, uint32_t fileId, AgentId target) {
    if (!CharFxFileValid(fileId))
        return;
    const FileIdName name(fileId);
    CharSpawnEffectNamed(c, name.name, target);
}

void CharSpawnEffectNamed(AvChar *c, const char16_t *name, AgentId target) {
    PendingGhost *r = CharSpawnAlloc(c);
    r->spawnFlags = kCharSpawnAttach;
    r->buildFlags = CharFxControlled(c) ? 8 : 0;
    r->target = target;
    r->name = name;
    CharSubmitSpawn(r);
}

// Spawn flags stay 0, so this effect is not linked to the model and becomes a ghost at the agent.
// The duration travels in ownerArgument, which CharFxSpawnNow hands to the ghost; INFINITY is used
// for loops.
void CharSpawnSequenceEffect(AvChar *c, const char16_t *name, AgentId target, uint32_t sequenceId, float duration,
                             uint32_t ghostFlags) {
    PendingGhost *r = CharSpawnAlloc(c);
    r->ownerArgument = duration;
    r->buildFlags = CharFxControlled(c) ? 10 : 2;
    r->sequenceId = sequenceId;
    r->ghostFlags = ghostFlags;
    r->target = target;
    r->name = name;
    CharSubmitSpawn(r);
}

void CharSpawnEffectFlags(AvChar *owner, uint32_t fileId, uint32_t spawnFlags, uint32_t ghostFlags) {
    PendingGhost *r = CharSpawnAlloc(owner);
    r->spawnFlags = spawnFlags;
    r->ghostFlags = ghostFlags;
    r->buildFlags = CharFxControlled(owner) ? 8 : 0;
    CharFxSubmitFile(r, fileId);
}

// Counts the waiting records of one owner, or the whole list when owner is null.
uint32_t CharSpawnPendingCount(const AvChar *owner) {
    CharFxState &s = CharFxModule();
    uint32_t count = 0;
    for (PendingGhost *r = ListFirst(&s.pending); r; r = ListNext(&s.pending, r))
        if (!owner || r->owner == owner)
            ++count;
    return count;
}

// Records hold a bare pointer to their owner, so this has to run before the character is
// destroyed. It also drops records of other owners that aim at this agent. Id 0 is left out of
// that test because it stands for no target and would match unrelated records.
void CharSpawnsForget(AvChar *c) {
    CharFxState &s = CharFxModule();
    for (PendingGhost *r = ListFirst(&s.pending); r;) {
        PendingGhost *next = ListNext(&s.pending, r);
        if (r->owner == c || (c->agentId && r->target == c->agentId))
            CharFxFree(r);
        r = next;
    }
}

// Drops only the character's keyed records, which are its loops such as the water ripple. Its
// other waiting effects still appear when their files arrive.
void CharSpawnLoopsForget(AvChar *c) {
    CharFxState &s = CharFxModule();
    for (PendingGhost *r = ListFirst(&s.pending); r;) {
        PendingGhost *next = ListNext(&s.pending, r);
        if (r->owner == c && (r->ghostFlags & kAvGhostKeyed))
            CharFxFree(r);
        r = next;
    }
}

void CharEffectModuleShutdown() {
    CharFxState &s = CharFxModule();
    while (PendingGhost *r = ListFirst(&s.pending))
        CharFxFree(r);
    // Ghosts are removed from the end, so no pairs have to be moved. Each removal kills its ghost
    // and shortens the array, which ends the loop before the storage is released.
    while (s.ghosts.count)
        CharGhostArrayRemove(s.ghosts[s.ghosts.count - 1].agent);
    ArrayDestroy(&s.ghosts);
    s.lastGhost = nullptr;
}

#if VD_TEST_BUILD
AvGhost *CharSpawnLastGhostForTest() {
    // Reading clears the pointer, so a second call returns null until another ghost is spawned.
    AvGhost *ghost = CharFxModule().lastGhost;
    CharFxModule().lastGhost = nullptr;
    return ghost;
}
#endif

// ---------------------------------------------------------------------------
// The ghost array
// ---------------------------------------------------------------------------
namespace {

// The index of the agent's pair, or where it would go.
uint32_t CharFxGhostLowerBound(AgentId agent) {
    const CArray<CharFxGhostPair> &g = CharFxModule().ghosts;
    // With agents 3, 7 and 9 stored, looking for 7 gives 1, for 8 gives 2 and for 10 gives 3, the
    // count. Callers must therefore compare the index with the count before they read the pair.
    uint32_t low = 0, high = g.count;
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        if (g.data[mid].agent < agent)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

}  // namespace

// Keeps one ghost per agent. A different ghost already stored for the agent is killed and
// replaced; adding the same one again changes nothing.
void CharGhostArrayAdd(AgentId agent, AvGhost *ghost) {
    CArray<CharFxGhostPair> &g = CharFxModule().ghosts;
    const uint32_t at = CharFxGhostLowerBound(agent);
    if (at < g.count && g.data[at].agent == agent) {
        if (g.data[at].ghost != ghost)
            AvGhostKill(g.data[at].ghost);
        g.data[at].ghost = ghost;
        return;
    }
    // The push only makes room; the tail then moves up and the pair is written in place. Adding 7
    // to 3, 9 gives 3, 9, 7, then 3, 9, 9 after moving one pair, then 3, 7, 9.
    ArrayPush(&g, CharFxGhostPair{agent, ghost});
    ArrayMoveElements(&g, at + 1, at, g.count - 1 - at);
    g.data[at] = CharFxGhostPair{agent, ghost};
}

void CharGhostArrayRemove(AgentId agent) {
    CArray<CharFxGhostPair> &g = CharFxModule().ghosts;
    const uint32_t at = CharFxGhostLowerBound(agent);
    if (at == g.count || g.data[at].agent != agent)
        return;
    // The pointer is saved because the move overwrites its pair. The pair leaves the array before
    // the kill, so a look-up made during the kill no longer finds this ghost.
    AvGhost *ghost = g.data[at].ghost;
    ArrayMoveElements(&g, at, at + 1, g.count - 1 - at);
    ArrayTruncate(&g, g.count - 1);
    AvGhostKill(ghost);
}

AvGhost *CharGhostArrayFind(AgentId agent) {
    const CArray<CharFxGhostPair> &g = CharFxModule().ghosts;
    const uint32_t at = CharFxGhostLowerBound(agent);
    return at < g.count && g.data[at].agent == agent ? g.data[at].ghost : nullptr;
}

// ---------------------------------------------------------------------------
// Effects by id, skills, emotes and deaths
// ---------------------------------------------------------------------------
void CharEffectById(AvChar *c, const IAgentView::EffectChar *e) {
    const uint32_t *w = e->words;
    // Code 9 carries the target agent and the effect id. Code 10 carries x and y as float bits,
    // the plane, the effect id and a packed word.
    const uint32_t effectId = e->code == 9 ? w[1] : w[3];
    if (effectId >= kConstEffectCount) {
        // An id equal to the table size is dropped without a log line; only larger ones are
        // reported.
        if (effectId != kConstEffectCount)
            AvLogPrintf(2, "Effect %u of code %u past the effect table: dropped", effectId, e->code);
        return;
    }
    const uint32_t file = CharEffectFile(effectId);
    if (e->code == 9) {
        CharSpawnEffect(c, file, w[0]);
        return;
    }
    if (e->code != 10 || !CharFxFileValid(file))
        return;
    const float x = AvFloatOfBits(w[0]), y = AvFloatOfBits(w[1]);
    if (!std::isfinite(x) || !std::isfinite(y)) {
        AvLogPrintf(2, "Ground effect %u at a point that is no number: dropped", effectId);
        return;
    }
    float z = 0.0f;
    // Without ground near the point the effect is placed at height 0. The value is set again in
    // case the failed query wrote to it.
    if (!g_avWorld.queryAltitude(MapPoint{x, y, w[2]}, &z, kCharFxGroundSearch, nullptr))
        z = 0.0f;
    PendingGhost *r = CharSpawnAlloc(c);
    r->spawnFlags = kCharSpawnFixed;
    r->position = Vec3{x, y, z};
    // The low byte is the ghost's time argument and the next one its team colour: 0x0205 gives 5.0
    // and colour 2. A colour of 0 leaves the ghost uncoloured.
    r->ownerArgument = float(w[4] & 0xff);
    r->secondValue = (w[4] >> 8) & 0xff;
    CharFxSubmitFile(r, file);
}

void CharPreloadSkillEffects(uint32_t skillId) {
    if (skillId >= kConstSkillCount)
        return;
    const SkillDef *skill = ConstGetSkill(skillId);
    // Entry 0 is left out because CharSpawnSkillEffects spawns it directly, and that spawn asks
    // for its own file.
    for (uint32_t i = 1; i < 6; ++i) {
        const uint32_t file = CharEffectFile(skill->effects[i]);
        if (CharFxFileValid(file))
            g_avCharEffect.preload(FileIdName(file).name);
    }
}

void CharSpawnSkillEffects(AvChar *c, uint32_t skillId, AgentId target) {
    if (skillId >= kConstSkillCount)
        return;
    const SkillDef *skill = ConstGetSkill(skillId);
    CharPreloadSkillEffects(skillId);
    // An activation of exactly 1.5 already picks the long start effect, 1588; 1.4 picks 1587. This
    // start effect comes in addition to the skill's own effect below.
    if (skill->type == 27 && (c->playerNumber || (AvCharRecordFlags(c) & 0x30)))
        CharSpawnEffect(
            c, CharEffectFile(skill->activation >= kCharFxLongActivation ? kCharFxSkillLongStart : kCharFxSkillStart),
            target);
    if (skill->effects[0] >= 1 && skill->effects[0] < kConstEffectCount)
        CharSpawnEffect(c, CharEffectFile(skill->effects[0]), target);
    if (skill->type == 14)
        CharSpawnEffect(c, CharEffectFile(kCharFxAttackSkill), target);
}

void CharSpawnEmoteEffect(AvChar *c, uint32_t entry, AgentId target) {
    // Entries count from 1: entry 3 reads index 2, file 143808. Entry 8 holds file 0, which
    // CharSpawnEffect ignores.
    if (entry >= 1 && entry <= 20)
        CharSpawnEffect(c, kCharFxEmoteFiles[entry - 1], target);
}

// Makes the death effects that the flags allow and returns the sequence to play, which may differ
// from the one passed in. The caller has to use the returned value.
uint32_t CharDeathEffects(AvChar *c, uint32_t sequenceId, uint32_t flags) {
    const uint32_t profession = c->copy.primaryProfession;
    if (sequenceId == kCharSeqDeath) {
        uint32_t made = 0;
        if ((flags & 2) && (profession == 7 || profession == 8))
            made |= CharFxDeathGhost(c, profession);
        if ((flags & 4) && (profession == 9 || profession == 10))
            made |= CharFxAttachDeath(c, 1, profession == 9 ? 272500 : 272495);
        // No special effect came about, through flags, profession, a transformation or a failed
        // file, so the plain death is played. This change also opens the way to the general effect
        // below.
        if (!made)
            sequenceId = kCharSeqDeathPlain;
    }
    // With flags 7, profession 1 falls back to the plain sequence and gets file 144781. Profession
    // 7 with its ghost made keeps kCharSeqDeath and skips this. Professions above 10 use entry 0.
    if ((flags & 1) && sequenceId != kCharSeqDeath)
        CharFxAttachDeath(c, 5, kCharFxDeathFiles[profession <= 10 ? profession : 0]);
    return sequenceId;
}
