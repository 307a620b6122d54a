// Character avatars: the composite model of a player or creature that
// follows its agent, with its name, colours, filters, transformations and
// fades. Animation and the action queues are the animation's and queues'
// files; this file calls them at the points of the frame.
#include <algorithm>
#include <cmath>

#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharEquipInt.h"
#include "Avatar/AvTrailInt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"

namespace {

// ---------------------------------------------------------------------------
// The default queries: the character and mission clients where they answer;
// neutral values for the equipment, guild tag, party, title and team
// queries, whose clients exist but are not asked from here yet.
// ---------------------------------------------------------------------------
const uint32_t *AvCharDefaultData(uint32_t key) {
    // Key 0 means no character record and is answered without asking the client.
    return key ? ChCliGetCharacterData(key) : nullptr;
}

uint32_t AvCharDefaultLevel(AgentId agent) {
    return ChCliAgentGetLevelWord(agent) & 0xff;
}

// On failure *appearance is left untouched, so callers must test the result before using it.
uint32_t AvCharDefaultAppearance(AgentId, uint32_t playerNumber, uint32_t *appearance) {
    if (!playerNumber)
        return 0;
    const uint32_t *block = ChCliPlayerGetAppearance(playerNumber);
    if (!block || !(block[4] & 0x8))  // bit 3 of the flag word: appearance known
        return 0;
    *appearance = block[3];
    return 1;
}

uint32_t AvCharNoEquipment(AgentId, AvCharEquipPiece *) {
    return 0;
}

const char16_t *AvCharDefaultName(AgentId agent) {
    return ChCliAgentGetName(agent);
}

uint32_t AvCharZero() {
    return 0;
}

uint32_t AvCharZeroOf(uint32_t) {
    return 0;
}

uint32_t AvCharZeroAgent(AgentId) {
    return 0;
}

TextString AvCharNoTitle(uint32_t, uint32_t) {
    return nullptr;
}

uint32_t AvCharNoTag(uint32_t, const char16_t **tag) {
    *tag = nullptr;
    return 0;
}

// Relations 0 and 3 are the two that do not count as allied; all other values do.
uint32_t AvCharDefaultRelationAlly(AgentId agent) {
    const uint32_t relation = ChCliAgentGetRelation(agent);
    return relation != 0 && relation != 3;
}

// Infinity stands for no water: no depth exceeds it, so CChar::Update clears both water flags.
float AvCharNoWater() {
    return __builtin_huge_valf();
}

uint32_t AvCharDefaultTeamColor(uint32_t team, uint32_t alternate) {
    uint32_t color = 0;
    if (alternate)
        ConstTeamGetColor2(&color, team);
    else
        ConstTeamGetColor(&color, team);
    return color;
}

// Filled by position, so the order must follow the members of AvCharQueries. Entries sharing a
// signature, such as the AvCharZeroOf ones, could be swapped without a compile error.
constexpr AvCharQueries kAvCharDefaults = {
    AvCharDefaultData,  AvCharDefaultLevel, AvCharDefaultAppearance, AvCharNoEquipment,
    AvCharDefaultName,  MsCliGetOwnPlayerNumber, AvCharZero,   AvCharZeroOf,
    AvCharZero,         AvCharZeroOf,       AvCharNoTitle,     AvCharNoTag,
    AvCharZero,         AvCharZeroOf,       AvCharZeroOf,      AvCharZeroAgent,
    AvCharZeroAgent,    AvCharDefaultRelationAlly, AvCharZeroOf, AvCharNoWater,
    AvCharDefaultTeamColor, CpsPlayerCreate, CpsMonsterCreate,
};

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------
constexpr uint32_t kAvCharDeadColor = 0xffa0a0a0u;
constexpr uint32_t kAvCharPreviewSequence = 0x8985fc38u;
constexpr uint32_t kAvCharNameId = 2067;
constexpr uint32_t kAvCharNameOwnGuildId = 2068;
constexpr uint32_t kAvCharNameRelatedGuildId = 32577;
constexpr uint32_t kAvCharDeadNameId = 2027;

// Returns the flag bit itself, not 1: use it as a truth value only.
uint32_t AvCharIsOwn(const AvChar *c) {
    return c->charFlags & kCharFlagOwnPlayer;
}

// Each channel at three quarters (integer), alpha kept.
uint32_t AvCharDim(uint32_t color) {
    uint32_t out = color & 0xff000000u;
    // Red 0xffff0000 becomes 0xffbf0000, as 255 * 3 / 4 is 191 in integers.
    for (uint32_t shift = 0; shift < 24; shift += 8)
        out |= ((((color >> shift) & 0xff) * 3 / 4) & 0xff) << shift;
    return out;
}

uint32_t AvCharWithAlpha(uint32_t color, uint32_t alpha) {
    return (color & 0x00ffffffu) | (alpha << 24);
}

void AvCharReleaseSet(IAgentView::CAnimSet **set) {
    if (*set) {
        CAnimSetRelease(*set);
        *set = nullptr;
    }
}

void AvCharReleaseComposite(HComposite *composite) {
    if (*composite)
        HandleCloseClear(composite);
}

// The model becomes the base's at the (checked) scale.
void AvCharShowModel(AvChar *c, HModel model, float scale) {
    // The scale is set first because the model is given c->scale, the base's value, and not the
    // argument. Without a new model the one shown so far is released.
    AvAgentSetScale(c, scale, 0);
    if (model) {
        AvAgentSetModel(c, model);
        ModelSetScale(c->model, c->scale);
    } else if (c->model) {
        AvAgentReleaseModel(c);
    }
}

// The model's opacity byte (truncated) and the base's translucent flag.
void AvCharApplyAlpha(AvChar *c) {
    // Clamped before the conversion, since a float outside the target's range has no defined
    // integer value. An alphaNow of 0.5 gives 127; a full 1.0 gives 255 and clears the translucent
    // flag.
    const uint32_t byte = static_cast<uint32_t>(std::clamp(c->alphaNow, 0.0f, 1.0f) * 255.0f);
    if (c->model)
        ModelSetAlpha(c->model, byte);
    AvAgentSetTranslucent(c, byte < 255);
}

void AvCharSoundFadeOut(HSound *sound) {
    if (*sound) {
        SndStop(*sound, 250);
        HandleCloseClear(sound);
    }
}

}  // namespace

// The character code asks the rest of the client through this table. A replaced entry stays in
// force until AvCharQueriesReset copies the defaults back.
AvCharQueries g_avCharWorld = kAvCharDefaults;

void AvCharQueriesReset() {
    g_avCharWorld = kAvCharDefaults;
}

// Returns a scale strictly between the two limits. The test is written as a negated range so that
// NaN, which fails every comparison, is caught too.
float CharCheckScale(float scale) {
    // The scale comes from downloaded composite data: keep it in range.
    if (!(scale > kCharScaleMin && scale < kCharScaleMax)) {
        // nextafter gives the nearest float inside the open range: 0 or NaN becomes the value just
        // above the minimum, 30 or infinity the one just below the maximum.
        const float clamped = std::isnan(scale) || scale <= kCharScaleMin ? std::nextafter(kCharScaleMin, 1.0f)
                                                                       : std::nextafter(kCharScaleMax, 0.0f);
        LogPrintf(2, "CharCheckScale: composite scale %g outside (0.05, 20), using %g", double(scale),
                  double(clamped));
        return clamped;
    }
    return scale;
}

// A character without a record reads as having no flag set.
uint32_t AvCharRecordFlags(const AvChar *c) {
    const uint32_t *record = g_avCharWorld.characterData(c->characterKey);
    return record ? record[4] : 0;
}

AvChar *CharFromAgent(AgentId agentId) {
    // Test kinds share the category: only a real character avatar answers.
    return dynamic_cast<AvChar *>(AvManagerGetChar(agentId));
}

namespace IAgentView {

// The order matters. The lists come first because even the template avatar queues effects and
// CharCreateModel releases attachments; the own-player flag precedes CharCreateModel, which reads
// it; and the model and the copied data precede the effects and animations that need them.
CChar::CChar(AgentId id, uint32_t kind, uint32_t key, uint32_t charMode, uint32_t number)
    : CAgent(id, kind), characterKey(key), playerNumber(number), mode(static_cast<uint8_t>(charMode)) {
    ListInitOffset(&actions, offsetof(ActionChar, queueLink));
    ListInitOffset(&held, offsetof(ActionChar, queueLink));
    ListInitOffset(&effects, offsetof(EffectChar, firstLink));
    ListInitOffset(&attachments, offsetof(LinkObject, link));
    ListInitOffset(&timedEvents, offsetof(CTrigger, ownerLink));
    if (!id)
        return;  // the template avatar
    if (playerNumber && playerNumber == g_avCharWorld.ownPlayerNumber())
        charFlags |= kCharFlagOwnPlayer;
    CharCreateModel(this);
    if (const uint32_t *record = g_avCharWorld.characterData(characterKey))
        if (CharAppearanceDecodeField(6, record[3]) == 1)
            charFlags |= kCharFlagAppearance6;
    data = CharDataGet(id);
    // Filled in on the shared record before it is copied, so that data and copy agree on the
    // level.
    if (data->level == 255)
        data->level = static_cast<uint8_t>(g_avCharWorld.characterLevel(id));
    // From here on the copy holds the state as shown, while data remains the shared record.
    copy = *data;
    CharScheduleIdleVariant(this);
    statusBarColor = CharGetColor(this, 0);
    CharStatusBarSetColor(this, statusBarColor);
    if ((copy.stateBits & kCharStateEffect3) && model)
        ModelAddEffect(model, 3);
    if (copy.stateBits & kCharStateDead)
        charFlags |= kCharFlagDead;
    // An avatar created in the special idle state starts in it directly instead of passing through
    // the natural idle.
    if (copy.stateBits & kCharStateSpecialIdle)
        CharPlaySpecialIdle(this, 1);
    else
        CharStartNatural(this, CharChooseIdleAction(this));
    if (copy.stateBits & kCharStateStateEffect)
        CharAttachFile(this, kCharAttachState, 0, kCharFileStateEffect, 1.0f, 3);
    CharUpdatePartyFlag(this);
}

CChar::~CChar() {
    for (HSound &sound : followingSounds)
        AvCharSoundFadeOut(&sound);
    followingSounds.count = 0;
    if (voiceSound)
        CharStopVoiceSound(this);
    HandleCloseClear(&voiceSound);
    HandleCloseClear(&ambientSound);
    HandleCloseClear(&shadow);
    CharStatusBarRelease(this);
    // The record of a party member outlives its avatar; the template avatar, with id 0, has none
    // to reset.
    if (agentId && !(charFlags & kCharFlagParty))
        CharDataReset(agentId);
    CharAnimRelease(this);
    CharSpawnsForget(this);
    if (playerNumber && (actionState & kCharStateCombatMusic))
        CharAnimGetPort().combatMusic(this, 0, 0);
    if (charFlags & kCharFlagCombat)
        CharLeaveCombat(this);
    if (charFlags & kCharFlagDeathGhost)
        CharGhostArrayRemove(agentId);
    // A transformed avatar holds two sets, its own and the override. Each is a counted reference,
    // and one not given back would keep its set alive through CAnimSetClearAll.
    AvCharReleaseSet(&animSet);
    AvCharReleaseSet(&overrideSet);
    AvCharReleaseComposite(&composite);
    AvCharReleaseComposite(&transformComposite);
    HandleCloseClear(&ownModel);
    CharAttachmentsReleaseAll(this);
}

void CChar::MarkerColor(uint32_t selected, uint32_t out[2]) {
    // The alpha alone tells selected (192) from unselected (96); the colour is the name's.
    out[0] = AvCharWithAlpha(CharGetColor(this, 0), selected ? 192 : 96);
    out[1] = (AvMapGetFlags() & 0x40000) && mode == 3 ? 0 : 1;
}

// The title stays empty unless the avatar is a player with a title index and the instance type is
// 0. It uses the name's colour at three quarters: 0xff40ff40 gives the name 0xc040ff40 and the
// title 0xc030bf30.
void CChar::NamePlate(NamePlateRecord *name, NamePlateRecord *title) {
    const uint32_t color = CharGetColor(this, 0);
    *name = {CharGetLabel(this), 0, AvCharWithAlpha(color, 192), AvCharWithAlpha(color, 192), 0};
    *title = {};
    if (!playerNumber || g_avWorld.instanceType() != 0)
        return;
    const uint32_t titleIndex = g_avCharWorld.playerTitle(playerNumber);
    if (!titleIndex)
        return;
    const uint32_t *record = g_avCharWorld.characterData(characterKey);
    const uint32_t field6 = record ? CharAppearanceDecodeField(6, record[3]) : 0;
    const uint32_t dim = AvCharWithAlpha(AvCharDim(color), 192);
    *title = {g_avCharWorld.titleText(titleIndex, field6), 0, dim, dim, 0};
}

void CChar::Update(float elapsed) {
    // The base goes first: the focus, water and sound steps below use the position it leaves.
    CAgent::Update(elapsed);
    if ((charFlags & kCharFlagControlled) && g_av.manager)
        g_av.manager->focus = position;
    // Water: the map's reference height against the avatar's depth (z grows
    // downwards).
    const float h = g_avCharWorld.referenceHeight();
    // Remembered before the flag is rewritten, so that entering and leaving the water can each be
    // seen as a change and handled in that frame only.
    const uint32_t wasInWater = charFlags & kCharFlagInWater;
    // With the water at 100, a z of 110 is in water and a z of 130 is in deep water as well.
    if (h + 24.0f < position.z)
        charFlags |= kCharFlagDeepWater;
    else
        charFlags &= ~kCharFlagDeepWater;
    if (h < position.z)
        charFlags |= kCharFlagInWater;
    else
        charFlags &= ~kCharFlagInWater;
    if (!wasInWater && (charFlags & kCharFlagInWater))
        CharWaterEnter(this);
    else if (wasInWater && !(charFlags & kCharFlagInWater))
        CharGhostLoopStop(this);
    // The copy's vitals change only as the queued effects show the server's
    // changes (a blow's damage when it lands); they regenerate below.
    CharRunReadyEffects(this);
    CharStepActions(this, elapsed);
    // Following and ambient sounds: those still playing follow the avatar.
    uint32_t kept = 0;
    // Closes the array up in place: if the second of three sounds has ended, its handle is closed,
    // the third moves to index 1 and the count becomes 2.
    for (uint32_t i = 0; i < followingSounds.count; ++i) {
        if (SndSetPosition(followingSounds[i], position))
            followingSounds[kept++] = followingSounds[i];
        else
            HandleCloseClear(&followingSounds[i]);
    }
    followingSounds.count = kept;
    if (ambientSound && !SndSetPosition(ambientSound, position))
        HandleCloseClear(&ambientSound);
    // Movement animation.
    const uint32_t moving = CharChooseMovementAction(this);
    // 63 is kCharActionNone: the avatar stands. The natural idle starts only if the moving bit is
    // still set, so another action playing on a standing avatar is not cut short.
    if (moving == 63) {
        if (actionState & 0x8) {
            if (playerNumber)
                CharScheduleIdleVariant(this);
            CharStartNatural(this, CharChooseIdleAction(this));
            CharGhostLoopMoving(this, 0);
        }
    } else if (moving != currentAction &&
               (currentAction == 63 || CharActionPriority(moving) >= CharActionPriority(currentAction))) {
        // Reached only when the movement differs from the current action and has at least its
        // priority, so walking does not restart each frame or break off a more important action.
        CharStartNatural(this, moving);
        CharGhostLoopMoving(this, 1);
    }
    if (moving != 63 && (charFlags & kCharFlagOwnPlayer) && !AvManagerIsObserving())
        AvFootprintTrailMark(position.x, position.y);
    CharVoiceUpdate(this);
    // Alpha fade.
    if (alphaRate != 0.0f) {
        alphaNow += alphaRate * elapsed;
        // True once the target is reached or passed in the direction of the fade. Rising at 2 per
        // second from 0.95, a step of 0.1 s gives 1.15, which is set back to the target 1.0 and
        // ends the fade.
        if ((alphaRate > 0.0f) == (alphaNow >= alphaTarget)) {
            alphaNow = alphaTarget;
            alphaRate = 0.0f;
        }
        AvCharApplyAlpha(this);
    }
    // Death effects once the death sequence is over.
    if ((charFlags & (kCharFlagDeathEffects | kCharFlagDeathGhost)) && currentAction != 12 && currentAction != 13) {
        // The two flags are handled apart, as an avatar may have either without the other.
        if (charFlags & kCharFlagDeathEffects) {
            CharDetachKind(this, kCharAttachDeath);
            CharDetachKind(this, kCharAttachAura);
        }
        if (charFlags & kCharFlagDeathGhost)
            CharGhostArrayRemove(agentId);
        // Cleared so that the clean-up does not repeat in the following frames.
        charFlags &= ~(kCharFlagDeathEffects | kCharFlagDeathGhost);
    }
    // The dead neither regenerate nor have their status bar moved from here.
    if (charFlags & kCharFlagDead)
        return;
    CharVitalAdvance(&copy.energy, elapsed);
    CharVitalAdvance(&copy.health, elapsed);
    const float health = CharVitalShown(copy.health);
    // Unmarked avatars at full health skip the bar, which spares the work for most of a quiet
    // crowd.
    if ((flags & (kAvFlagSelected | kAvFlagPrimaryMarker | kAvFlagSecondaryMarker)) || health < 1.0f)
        CharStatusBarSetFraction(this, health);
}

void CChar::Refresh() {
    CharRunAllEffects(this);
    CharFlushQueues(this);
}

// Tests the ray against an upright cylinder. As z grows downwards, subtracting moves up: with
// height 100 and z 0, a living avatar is hit from -80 to -20, a dead one from -20 to 0, close to
// the ground. A fully transparent avatar cannot be hit.
uint32_t CChar::RayHit(const Vec3 &origin, const Vec3 &direction, float, float *distance) {
    if (alpha == 0)
        return 0;
    const float height = extents[1][1];
    const float centre[2] = {position.x, position.y};
    const float shape[3] = {radius, charFlags & kCharFlagDead ? position.z - 0.2f * height : position.z - 0.8f * height,
                            charFlags & kCharFlagDead ? position.z : position.z - 0.2f * height};
    return AvRayHitsCylinder(centre, origin, shape, direction, distance);
}

uint32_t CChar::AnimStep(uint32_t culled, float elapsed, CArray<HGrModel> *models) {
    return CharAnimStep(this, culled, elapsed, models);
}

// Returns 1 when the avatar passes the filter bits. *weight counts only together with a result of
// 1, since a later test can still refuse after it was set.
uint32_t CChar::Filter(uint32_t filter, uint32_t *weight) {
    *weight = 0;
    const uint32_t record = AvCharRecordFlags(this);
    // Comes before the shortcuts below, so a character with this record flag is never accepted.
    if (record & 0x10000)
        return 0;
    // These three matches accept at once and bypass the category, mode, death and control tests
    // that follow.
    if (((filter & 0x100) && playerNumber) || ((filter & 0x20) && (record & 0x10)) ||
        ((filter & 0x4) && (charFlags & kCharFlagEmote)))
        return 1;
    if (!(filter & category))
        return 0;
    // Bits of each mode 1..6: allowed, refused while dead, refused alive.
    static constexpr uint32_t kAllow[7] = {0, 0x1, 0x2, 0x8, 0x10, 0x40, 0x80};
    // The range check also guards the table index and the shifts by mode - 1 below. Mode 3, for
    // example, needs filter bit 0x8.
    if (mode < 1 || mode > 6 || !(filter & kAllow[mode]))
        return 0;
    if (charFlags & kCharFlagDead) {
        if (!(record & 0x8))
            return 0;
        // Six bits from 0x800 up, one per mode, refuse the dead: for mode 3 it is 0x2000.
        if ((filter & 0x1f800) && (filter & (0x800u << (mode - 1))))
            return 0;
        if ((copy.stateBits & kCharStateEffect3) && (filter & 0x20000))
            return 0;
        if (filter & 0x4000000)
            *weight = 1;
    } else if ((filter & 0xfc0000) && (filter & (0x40000u << (mode - 1)))) {
        // The same for the living with six bits from 0x40000 up: mode 3 is refused by 0x100000.
        return 0;
    }
    // Stands after both branches, so it applies to the living and the dead alike.
    if ((filter & 0x2000000) && (charFlags & kCharFlagControlled))
        return 0;
    if ((filter & 0x8000000) && mode == 6)
        *weight = 1;
    return 1;
}

void CChar::Event(CTrigger *trigger) {
    CharRunTimerEvent(this, trigger);
}

}  // namespace IAgentView

// Returns null when the id is out of range or the manager does not take the avatar. The
// constructor does all the building, so the id must be checked before it runs.
AvChar *CharCreate(AgentId agentId, uint32_t characterKey, uint32_t mode, uint32_t playerNumber) {
    if (agentId > kAgMaxAgentId) {
        LogPrintf(2, "CharCreate: agent id %u is beyond the agent table", agentId);
        return nullptr;
    }
    auto *c = new AvChar(agentId, kAvCategoryChar, characterKey, mode, playerNumber);
    // Until the manager accepts it the avatar belongs to this function; deleting it undoes what
    // the constructor acquired.
    if (!AvManagerAdd(c)) {
        delete c;
        return nullptr;
    }
    return c;
}

// Can be called again on a living avatar, as CharTransformEnd does: attachments, animation set and
// composite of the previous model are given up before new ones are made.
void CharCreateModel(AvChar *c) {
    CharAttachmentsReleaseAll(c);
    AvCharReleaseSet(&c->animSet);
    AvCharReleaseComposite(&c->composite);
    const uint32_t own = AvCharIsOwn(c);
    // Needs all three: another character than the own player, a map mode other than 1, and
    // preference 82 off.
    const uint32_t lowDetail = !own && AvMapGetMode() != 1 && !g_avCharWorld.preferenceFlag(82);
    HModel model{};
    float scale = 1.0f;
    uint32_t appearance = 0;
    // There are three sources: a known appearance, which also gets its equipment; for other
    // players the appearance word of the character record, without equipment; and for everyone
    // else the monster composite.
    if (g_avCharWorld.playerAppearance(c->agentId, c->playerNumber, &appearance)) {
        c->composite =
            g_avCharWorld.playerComposite(own ? 2 : 0, lowDetail, appearance, c->position, &model, &scale);
        AvCharEquipPiece pieces[5] = {};
        // Limited to the size of the array, whatever count the query returns.
        const uint32_t count = std::min(g_avCharWorld.equipment(c->agentId, pieces), 5u);
        for (uint32_t i = 0; i < count && c->composite; ++i) {
            // The low half of the word is the item, the high half its flags: 0x00120034 is item
            // 0x34 with flags 0x12. Flags of 0 are replaced by 43, and item 0 is an empty place.
            const uint32_t id = pieces[i].fileId & 0xffff;
            const uint32_t itemFlags = pieces[i].fileId >> 16;
            if (!id)
                continue;
            CpsSetItem(c->composite, id, pieces[i].dye, itemFlags ? itemFlags : 43);
        }
    } else if (c->playerNumber) {
        const uint32_t *record = g_avCharWorld.characterData(c->characterKey);
        c->composite = g_avCharWorld.playerComposite(own ? 2 : 0, lowDetail, record ? record[3] : 0, c->position,
                                                      &model, &scale);
    } else {
        c->composite = g_avCharWorld.monsterComposite(c->agentId, c->characterKey, c->position, &model, &scale);
    }
    HandleCloseClear(&c->ownModel);
    // Kept apart from the model on show, so that the end of a transformation can bring it back
    // without building it again.
    c->ownModel = model;
    c->ownScale = CharCheckScale(scale);
    // During a transformation the new model and scale are only stored; the transformed look stays
    // on screen.
    if (!c->transformKey) {
        AvCharShowModel(c, model, c->ownScale);
        if (c->model)
            c->animSet = CAnimSetGet(c->model, (AvCharRecordFlags(c) & 0x200) != 0);
        CharAttachMapKindEffect(c);
        if (own && c->composite)
            CpsSetCurrent(c->composite);
    }
}

uint32_t CharGetColor(const AvChar *c, uint32_t alternate) {
    const uint32_t dead = c->charFlags & kCharFlagDead;
    uint32_t base = 0xff00ff00u;
    if (dead)
        base = kAvCharDeadColor;
    else if (c->mode == 3)
        base = 0xffff0000u;
    else if (c->mode == 6)
        base = 0xffa0ff00u;
    const uint32_t mapMode = AvMapGetMode();
    // Players on maps of mode 0 skip this block. All others get a team colour where the map flag
    // asks for it, or else the colour chosen by death and mode.
    if (!c->playerNumber || mapMode != 0) {
        // The shared record is preferred; the copy serves avatars without one, such as the
        // template.
        const uint32_t team = c->data ? c->data->team : c->copy.team;
        if (mapMode == 1 && (AvMapGetFlags() & 0x40000)) {
            if (team) {
                const uint32_t color = g_avCharWorld.teamColor(team, alternate);
                return dead ? AvCharDim(color) : color;
            }
            // Without a team of its own, a mode 3 character among several teams is shown grey,
            // like the dead.
            if (g_avCharWorld.teamCount() > 1 && c->mode == 3)
                return kAvCharDeadColor;
        }
        return base;
    }
    // Only players on mode 0 maps get here, and the base colour chosen above plays no part for
    // them.
    if (AvCharIsOwn(c))
        return 0xff40ff40u;
    return g_avCharWorld.playerInfoWord1(c->playerNumber) < 2 ? 0xff9bbeffu : 0xff6060ffu;
}

// Returns null without a name. Players get their guild tag added when there is one to show; the
// dead form is for non-players only, since the player branch always returns.
TextString CharGetLabel(const AvChar *c) {
    const char16_t *name = g_avCharWorld.agentName(c->agentId);
    if (!name)
        return nullptr;
    // The decorated labels nest the name as an encoded text; a name from the
    // server that is none (a plain string where an encoded one belongs)
    // shows undecorated rather than reach the text parser's assertion.
    if (!TextIsEncoded(name)) {
        LogRateLimited(2, __FILE__, __LINE__, "CharGetLabel: agent %u's name is not an encoded text, shown as it is",
                       c->agentId);
        return name;
    }
    if (c->playerNumber) {
        const uint32_t guild = c->copy.guildId;
        const char16_t *tag = nullptr;
        // The wish to hide the tag concerns the own player alone; other players' tags still show.
        if (guild && g_avCharWorld.guildTag(guild, &tag) && tag && !(AvCharIsOwn(c) && g_avCharWorld.hideOwnTag())) {
            uint32_t id = kAvCharNameId;
            // The two special forms, for the own guild and for a related one, are used on mode 0
            // maps only; elsewhere every tag uses the plain form.
            if (AvMapGetMode() == 0) {
                if (guild == g_avCharWorld.ownGuildId())
                    id = kAvCharNameOwnGuildId;
                else if (g_avCharWorld.guildRelationRank(guild) > 1)
                    id = kAvCharNameRelatedGuildId;
            }
            // The name is already encoded and goes in nested, while the tag is plain text and goes
            // in as a literal.
            return TextEncodeIdParams(id, {{kTextParamFirstNested, name}, {kTextParamFirstLiteral, tag}});
        }
        return name;
    }
    if (c->charFlags & kCharFlagDead)
        return TextEncodeIdParams(kAvCharDeadNameId, {{kTextParamFirstNested, name}});
    return name;
}

// For a player the model in the hit slot decides, if the composite has one; otherwise the whole
// model does. Its file flags are translated row by row, so 0x1 and 0x10 together give 0x21.
uint32_t CharGetHitFlags(const AvChar *c, uint32_t part) {
    HModel model = c->model;
    if (c->playerNumber && c->composite && part < kCpsSlotCount)
        if (HModel slot = CpsGetSlotModel(c->composite, part))
            model = slot;
    const uint32_t file = model ? ModelGetFileFlags(model) : 0;
    static constexpr uint32_t kMap[][2] = {{0x1, 0x1},     {0x8, 0x40},    {0x10, 0x20},  {0x80, 0x80},  {0x100, 0x100},
                                           {0x400, 0x4},   {0x800, 0x2},   {0x2000, 0x10}, {0x4000, 0x200}};
    uint32_t out = 0;
    for (const auto &row : kMap)
        if (file & row[0])
            out |= row[1];
    // 8 is produced by no row, so it tells callers that nothing matched or there was no model.
    return out ? out : 8;
}

void CharSetAlpha(AvChar *c, float value, uint32_t milliseconds) {
    c->alphaTarget = value;
    if (milliseconds) {
        // A change per second, applied by Update: from 1.0 to 0 in 500 ms is -2.0. The fade starts
        // from the present alpha, so a new call can redirect one still running.
        c->alphaRate = (value - c->alphaNow) / (static_cast<float>(milliseconds) * 0.001f);
        return;
    }
    c->alphaNow = value;
    // Stops a fade in progress, which would otherwise move the alpha away again in the next frame.
    c->alphaRate = 0.0f;
    AvCharApplyAlpha(c);
}

// Puts another character's model over the avatar while ownModel, composite and animSet stay
// untouched for CharTransformEnd. Calling it during a transformation replaces the earlier one.
void CharTransform(AvChar *c, uint32_t characterKey) {
    CharAttachmentsReleaseAll(c);
    AvCharReleaseSet(&c->overrideSet);
    AvCharReleaseComposite(&c->transformComposite);
    // The flash effect sits on the model about to be replaced, so it is removed while that model
    // is still at hand.
    if (c->charFlags & kCharFlagHitFlash) {
        if (c->model)
            ModelRemoveEffect(c->model, 8);
        c->charFlags &= ~kCharFlagHitFlash;
    }
    c->transformKey = characterKey;
    HModel model{};
    float scale = 1.0f;
    c->transformComposite = g_avCharWorld.monsterComposite(c->agentId, characterKey, c->position, &model, &scale);
    AvCharShowModel(c, model, CharCheckScale(scale));
    // Only the local handle is closed. Unlike ownModel, the transformed model is not kept
    // separately, because its end just discards it.
    HandleCloseClear(&model);
    if (c->model)
        c->overrideSet = CAnimSetGet(c->model, 0);
    if (c->transformComposite) {
        // The new composite knows nothing of the held items, so both hands are filled again.
        if (c->mainHandItem)
            CpsSetSlotItem(c->transformComposite, 0, c->mainHandItem, 0);
        if (c->offHandItem)
            CpsSetSlotItem(c->transformComposite, 1, c->offHandItem, 0);
    }
    // Action 15 may not start on this model; the idle then makes sure that the old model's action
    // is not left current.
    if (!CharStartNatural(c, 15))
        CharStartNatural(c, CharChooseIdleAction(c));
    CharApplyWeaponEffects(c);
}

void CharTransformEnd(AvChar *c) {
    CharAttachmentsReleaseAll(c);
    AvCharReleaseSet(&c->overrideSet);
    AvCharReleaseComposite(&c->transformComposite);
    // Must be cleared before CharCreateModel below, which shows the model only when no
    // transformation is set.
    c->transformKey = 0;
    if (!c->ownModel) {
        // The own model is missing: build it again rather than fail.
        LogPrintf(2, "CharTransformEnd: agent %u has no own model", c->agentId);
        CharCreateModel(c);
    } else {
        AvCharShowModel(c, c->ownModel, c->ownScale);
        CharAttachMapKindEffect(c);
        if (AvCharIsOwn(c) && c->composite)
            CpsSetCurrent(c->composite);
    }
    CharStartNatural(c, CharChooseIdleAction(c));
    CharApplyWeaponEffects(c);
}

// Builds a second model and composite for display elsewhere and leaves the avatar as it is. Both
// outputs are cleared first and may stay empty if nothing can be built.
void CharBuildPreview(const AvChar *c, HModel *model, HComposite *composite) {
    *model = HModel{};
    *composite = HComposite{};
    float scale = 1.0f;
    // A transformed avatar is previewed in its transformed look.
    if (c->transformKey) {
        *composite = g_avCharWorld.monsterComposite(c->agentId, c->transformKey, c->position, model, &scale);
    } else if (c->playerNumber) {
        const uint32_t *record = g_avCharWorld.characterData(c->characterKey);
        *composite = g_avCharWorld.playerComposite(0, 0, record ? record[3] : 0, c->position, model, &scale);
        // The composite is built from the appearance alone, so the items are copied over slot by
        // slot; empty slots are passed over.
        if (*composite && c->composite)
            for (uint32_t slot = 0; slot < kCpsSlotCount; ++slot)
                if (const uint32_t item = CpsGetSlotItem(c->composite, slot))
                    CpsSetSlotItem(*composite, slot, item, 0);
    } else {
        *composite = g_avCharWorld.monsterComposite(c->agentId, c->characterKey, c->position, model, &scale);
    }
    if (*model)
        ModelPlaySequenceById(*model, kAvCharPreviewSequence, 7);
}

// On maps of mode 1 membership is asked for: party players, party heroes, mission allies and other
// allies. Elsewhere any player counts, as does a character with record flag 0x10.
void CharUpdatePartyFlag(AvChar *c) {
    const uint32_t record = AvCharRecordFlags(c);
    uint32_t party;
    if (AvMapGetMode() == 1)
        party = (c->playerNumber && g_avCharWorld.partyHasPlayer(c->playerNumber)) ||
                ((record & 0x10) && g_avCharWorld.partyHasHero(c->agentId)) ||
                ((record & 0x20) && g_avCharWorld.missionHasAlly(c->agentId)) || g_avCharWorld.isAlly(c->agentId);
    else
        party = c->playerNumber || (record & 0x10);
    const uint32_t was = c->charFlags & kCharFlagParty;
    if (party)
        c->charFlags |= kCharFlagParty;
    else
        c->charFlags &= ~kCharFlagParty;
    // Both sides are reduced to 0 or 1 before comparing, as one is a flag bit and the other a
    // plain truth value. Only a change during combat is reported: an avatar joining in mid-fight
    // begins a fight for the manager, one leaving ends it.
    if ((c->charFlags & kCharFlagCombat) && !was != !party && g_av.manager) {
        if (party)
            AvManagerFightBegin();
        else
            AvManagerFightEnd();
    }
}
