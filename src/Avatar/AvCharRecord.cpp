// The shared character records' operations by agent id: each changes the
// record whether or not the avatar exists and, with an avatar, queues the
// effect that shows the change in the server's order (the avatar's own copy
// changes when the effect plays). Without an avatar the changes that the
// windows show are announced at once.
#include <algorithm>
#include <initializer_list>

#include "Avatar/AvAnimInt.h"
#include "Avatar/AvIfaceInt.h"
#include "Base/rtl/Log.h"

namespace {

// Index 0 selects energy and every other value health, so a caller with an index from the server
// runs RecVitalValid first. The reference allows writes in place, and CharSetVitalMax also uses it
// on the avatar's own copy.
IAgentView::CharVital &RecVital(IAgentView::CCharData *d, uint32_t vital) {
    return vital == 0 ? d->energy : d->health;
}

// The vital index comes from server messages: only energy (0) and health
// (1) exist; another is logged and its report dropped.
bool RecVitalValid(uint32_t vital, const char *what) {
    if (vital <= 1)
        return true;
    LogPrintf(2, "%s: vital %u is neither energy nor health, dropped", what, vital);
    return false;
}

// A null avatar queues nothing, so callers can pass the CharFromAgent result straight in. The
// argument words live only until the calling statement ends.
void RecEffect(AvChar *c, uint32_t code, std::initializer_list<uint32_t> args) {
    if (c)
        CharQueueEffect(c, code, args.begin(), static_cast<uint32_t>(args.size()));
}

// The shown value takes the change; the applied change comes back.
float RecVitalAdd(IAgentView::CharVital &vital, float change) {
    // The cap can lie below the stored current fraction, and the change starts from the lower of
    // the two. With current 0.9, cap 0.6 and change -0.1, 0.5 is stored and -0.1 returned. Even a
    // change of 0 pulls the stored value down to 0.6.
    const float shown = std::min(vital.currentFraction, vital.capFraction);
    const float next = CharClampAdd(shown, change);
    vital.currentFraction = next;
    // This differs from the requested change when the clamp cuts in: 0.9 plus 0.3 stores 1.0 and
    // returns about 0.1.
    return next - shown;
}

// One fraction and rate pair rescaled from maximum m to M: a gain fills at
// most what was missing.
void RecRescalePair(float *f, float *r, uint32_t m, uint32_t M) {
    const float mf = static_cast<float>(m) * *f;
    const float d = static_cast<float>(M) - static_cast<float>(m);
    // A loss is taken in full, so the fraction can go negative: 0.3 of 100 lowered to 50 gives (30
    // - 50) / 50 = -0.4. CharClampAdd copes with such values.
    const float add = d > 0.0f ? std::min(d, static_cast<float>(M) - mf) : d;
    *f = (mf + add) / static_cast<float>(M);
    *r = *r * static_cast<float>(m) / static_cast<float>(M);
}

// Agent ids come from server messages: one past the agent table has no
// record (the table would grow without bound), so its report is dropped.
bool RecValid(AgentId agentId, const char *what) {
    if (agentId <= kAgMaxAgentId)
        return true;
    LogPrintf(2, "%s: agent id %u is beyond the agent table, dropped", what, agentId);
    return false;
}

void RecPostLevel(AgentId agentId, uint32_t level) {
    const uint32_t words[2] = {agentId, level};
    AvIfacePostWords(UI_MSG_CHAR_LEVEL, words, 2);
}

}  // namespace

float CharClampAdd(float v, float x) {
    const float r = v + x;
    if (r > 1.0f)
        return 1.0f;
    return std::max(r, std::min(v, 0.0f));
}

// A maximum of 0 clears the whole vital, which also keeps the division in RecRescalePair away from
// zero.
void CharVitalRescale(IAgentView::CharVital *vital, uint32_t maximum) {
    if (maximum == 0) {
        *vital = IAgentView::CharVital{};
        return;
    }
    // With no earlier maximum there are no points to carry over, so the fractions and rates stay
    // as they are.
    if (vital->maximum != 0) {
        RecRescalePair(&vital->currentFraction, &vital->currentRate, vital->maximum, maximum);
        RecRescalePair(&vital->capFraction, &vital->capRate, vital->maximum, maximum);
    }
    // Stored last, because both rescales above need the old maximum.
    vital->maximum = maximum;
}

void CharSetVitalRates(AgentId agentId, uint32_t vital, float capFraction, float capRate) {
    if (!RecValid(agentId, "CharSetVitalRates") || !RecVitalValid(vital, "CharSetVitalRates"))
        return;
    IAgentView::CharVital &v = RecVital(CharDataGet(agentId), vital);
    v.capFraction = capFraction;
    v.capRate = capRate;
    // Effect arguments are 32-bit words, so floats travel as their bit patterns.
    RecEffect(CharFromAgent(agentId), 12, {vital, AvBitsOfFloat(capFraction), AvBitsOfFloat(capRate)});
}

void CharSetVitalCurrentRate(AgentId agentId, uint32_t vital, float rate) {
    if (!RecValid(agentId, "CharSetVitalCurrentRate") || !RecVitalValid(vital, "CharSetVitalCurrentRate"))
        return;
    RecVital(CharDataGet(agentId), vital).currentRate = rate;
    RecEffect(CharFromAgent(agentId), 15, {vital, AvBitsOfFloat(rate)});
}

void CharSetVitalMax(AgentId agentId, uint32_t vital, uint32_t maximum) {
    if (!RecValid(agentId, "CharSetVitalMax") || !RecVitalValid(vital, "CharSetVitalMax"))
        return;
    IAgentView::CCharData *d = CharDataGet(agentId);
    IAgentView::CharVital &v = RecVital(d, vital);
    AvChar *c = CharFromAgent(agentId);
    // Without an avatar, or for a dead character, only the maximum is replaced and the fractions
    // and rates stay. A living character with an avatar has them rescaled.
    if (!c || (d->stateBits & kCharStateDead)) {
        v.maximum = maximum;
    } else {
        CharVitalRescale(&v, maximum);
        // Runs after the rescale, so in map mode 0 the full value replaces the rescaled current
        // fraction.
        if (AvMapGetMode() == 0)
            v.currentFraction = 1.0f;
    }
    if (!c)
        return;
    IAgentView::CharVital &copy = RecVital(&c->copy, vital);
    // A copy that has no maximum yet takes it now, ahead of the queued effect; a copy that has one
    // waits for the effect.
    if (copy.maximum == 0)
        copy.maximum = maximum;
    RecEffect(c, 14, {vital, maximum});
}

void CharAddEnergy(AgentId agentId, uint32_t vital, float change) {
    if (!RecValid(agentId, "CharAddEnergy"))
        return;
    if (vital != 0) {
        LogPrintf(2, "CharAddEnergy: vital %u of agent %u is not energy, dropped", vital, agentId);
        return;
    }
    RecVitalAdd(CharDataGet(agentId)->energy, change);
    // The effect carries the requested change, not the clamped one that RecVitalAdd returns.
    RecEffect(CharFromAgent(agentId), 16, {vital, AvBitsOfFloat(change)});
}

float CharVitalChange(AgentId agentId, uint32_t source, uint32_t vital, float change, uint32_t value,
                      uint32_t flags) {
    if (!RecValid(agentId, "CharVitalChange") || !RecVitalValid(vital, "CharVitalChange"))
        return 0.0f;
    IAgentView::CCharData *d = CharDataGet(agentId);
    AvChar *c = CharFromAgent(agentId);
    float applied = 0.0f;
    // Flag 0x1 matters only without an avatar: the record is then left alone and 0 is returned.
    if (c || !(flags & 0x1))
        applied = RecVitalAdd(RecVital(d, vital), change);
    RecEffect(c, 11, {source, vital, AvBitsOfFloat(change), AvBitsOfFloat(applied), value, flags});
    return applied;
}

float CharDamage(AgentId agentId, uint32_t source, float change, uint32_t value, uint32_t flags) {
    if (!RecValid(agentId, "CharDamage"))
        return 0.0f;
    IAgentView::CCharData *d = CharDataGet(agentId);
    if (change > 0.0f && !(flags & 0x2)) {
        // Damage never heals: a gain from the server counts as no change.
        LogPrintf(2, "CharDamage: agent %u reported a damage gain of %g, applied as 0", agentId, double(change));
        change = 0.0f;
    }
    // Flag 0x2 leaves health untouched and returns 0, yet the effect is still queued with the
    // reported change, which may then be a gain.
    const float applied = (flags & 0x2) ? 0.0f : RecVitalAdd(d->health, change);
    RecEffect(CharFromAgent(agentId), 2, {source, AvBitsOfFloat(change), AvBitsOfFloat(applied), value, flags});
    return applied;
}

void CharSetLevel(AgentId agentId, uint32_t level) {
    if (!RecValid(agentId, "CharSetLevel"))
        return;
    CharDataGet(agentId)->level = static_cast<uint8_t>(level);
    if (AvChar *c = CharFromAgent(agentId))
        RecEffect(c, 6, {level});
    else
        RecPostLevel(agentId, level);
}

// Unlike CharSetLevel, this queues no effect: record and copy change together, and the level is
// announced with or without an avatar.
void CharSetLevelQuiet(AgentId agentId, uint32_t level) {
    if (!RecValid(agentId, "CharSetLevelQuiet"))
        return;
    CharDataGet(agentId)->level = static_cast<uint8_t>(level);
    if (AvChar *c = CharFromAgent(agentId))
        c->copy.level = static_cast<uint8_t>(level);
    RecPostLevel(agentId, level);
}

void CharSetProfessions(AgentId agentId, uint32_t primary, uint32_t secondary) {
    if (!RecValid(agentId, "CharSetProfessions"))
        return;
    IAgentView::CCharData *d = CharDataGet(agentId);
    d->primaryProfession = static_cast<uint8_t>(primary);
    d->secondaryProfession = static_cast<uint8_t>(secondary);
    if (AvChar *c = CharFromAgent(agentId)) {
        c->copy.primaryProfession = d->primaryProfession;
        c->copy.secondaryProfession = d->secondaryProfession;
    }
    const uint32_t words[3] = {agentId, primary, secondary};
    AvIfacePostWords(UI_MSG_CHAR_PROFESSIONS, words, 3);
}

void CharSetTeam(AgentId agentId, uint32_t team) {
    if (!RecValid(agentId, "CharSetTeam"))
        return;
    IAgentView::CCharData *d = CharDataGet(agentId);
    // Compared before the write and after narrowing to the stored 8 bits, so only a difference in
    // the stored value triggers recolouring.
    const bool changed = d->team != static_cast<uint8_t>(team);
    d->team = static_cast<uint8_t>(team);
    AvChar *c = CharFromAgent(agentId);
    if (!c)
        SelRefresh(agentId);
    else if (changed)
        CharApplyTeamColors(c);
}

void CharSetGuild(AgentId agentId, uint32_t guildId) {
    if (!RecValid(agentId, "CharSetGuild"))
        return;
    IAgentView::CCharData *d = CharDataGet(agentId);
    const uint16_t guild = static_cast<uint16_t>(guildId);
    const bool changed = d->guildId != guild;
    d->guildId = guild;
    AvChar *c = CharFromAgent(agentId);
    if (c && changed)
        CharApplyTeamColors(c);
}

// Unlike CharSetGuild, this leaves the record unchanged when there is no avatar, and with one it
// reapplies the colours even if the guild is the same.
void CharSetGuildRefresh(AgentId agentId, uint32_t guildId) {
    if (!RecValid(agentId, "CharSetGuildRefresh"))
        return;
    AvChar *c = CharFromAgent(agentId);
    if (!c)
        return;
    CharDataGet(agentId)->guildId = static_cast<uint16_t>(guildId);
    CharApplyTeamColors(c);
}

void CharSetSpecialIdle(AgentId agentId, uint32_t index) {
    if (!RecValid(agentId, "CharSetSpecialIdle"))
        return;
    CharDataGet(agentId)->specialIdle = static_cast<uint8_t>(index);
    if (AvChar *c = CharFromAgent(agentId))
        c->copy.specialIdle = static_cast<uint8_t>(index);
}

void CharSetStateBits(AgentId agentId, uint32_t bits, uint32_t firstForm) {
    if (!RecValid(agentId, "CharSetStateBits"))
        return;
    IAgentView::CCharData *d = CharDataGet(agentId);
    // XOR leaves the bits that differ: old 0101 and new 0110 give 0011. It has to be taken before
    // the record is overwritten.
    const uint32_t changed = d->stateBits ^ bits;
    d->stateBits = bits;
    // True only when the dead bit goes from clear to set, so a repeated report of a dead character
    // doesn't zero the vitals again. The cap fraction and rate are kept.
    if (changed & bits & kCharStateDead) {
        for (IAgentView::CharVital *v : {&d->energy, &d->health}) {
            v->currentFraction = 0.0f;
            v->currentRate = 0.0f;
        }
    }
    AvChar *c = CharFromAgent(agentId);
    if (!c) {
        // The third message word masks the bits being reported. The first form reports all
        // announced bits, even unchanged ones; otherwise only those that changed, and no message
        // goes out if none did.
        const uint32_t announced = firstForm ? kAvStateBitsAnnounced : changed & kAvStateBitsAnnounced;
        if (announced) {
            const uint32_t words[3] = {agentId, bits & kAvStateBitsAnnounced, announced};
            AvIfacePostWords(UI_MSG_CHAR_STATE_BITS, words, 3);
        }
        return;
    }
    // The first form sets or clears the avatar's dead flag at once, before effect 17 is queued;
    // the other form only queues effect 18.
    if (firstForm) {
        if (bits & kCharStateDead)
            c->charFlags |= kCharFlagDead;
        else
            c->charFlags &= ~kCharFlagDead;
        RecEffect(c, 17, {bits});
    } else {
        RecEffect(c, 18, {bits});
    }
}
