// What a character avatar shows when its queued effects run: the vitals of
// its own copy (which change only here, in the server's order, so that a
// blow's damage shows when the blow lands), the floating health numbers,
// the damage monitor message and the screen flash, level-ups, attack
// results, and death and resurrection when the dead bit changes. The codes
// of the equipment and effect-model modules are handed to them.
#include <bit>
#include <cmath>
#include <initializer_list>

#include "App/UiMsgApi.h"
#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharEquipInt.h"
#include "Avatar/AvIfaceInt.h"
#include "Base/files/File.h"
#include "Base/rtl/Log.h"

namespace {

using IAgentView::CharVital;
using IAgentView::EffectChar;

constexpr uint32_t kVitalHealColor = 0xff00ffffu;
constexpr uint32_t kVitalOwnBlowColor = 0xffffff00u;
constexpr uint32_t kVitalDamageColor = 0xffff8080u;
constexpr uint32_t kVitalResultColor = 0xffffff00u;

constexpr uint32_t kVitalHealFile = 9185;  // health gain and energy change
constexpr uint32_t kVitalLossFile = 9182;
constexpr uint32_t kVitalLevelUpFile = 9190;
constexpr uint32_t kVitalMapKindFile = 14930;
constexpr uint32_t kVitalMapKindKind = 2;
constexpr uint32_t kVitalDeathKeepKind = 1;
constexpr uint32_t kVitalResurrectAction = 34;

// Floating texts of the attack results, by result kind (the last: any other).
constexpr uint32_t kVitalResultTexts[6] = {471, 473, 475, 476, 478, 480};

float VitalFloat(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// The copy's vital, or null (logged) for an index past health: the index
// comes from server messages.
CharVital *VitalOfCopy(AvChar *c, uint32_t vital) {
    if (vital > 1) {
        AvLogPrintf(2, "Vital %u of agent %u is neither energy nor health: dropped", vital, c->agentId);
        return nullptr;
    }
    return vital == 0 ? &c->copy.energy : &c->copy.health;
}

float VitalShownAdd(CharVital *v, float change) {
    const float shown = CharVitalShown(*v);
    v->currentFraction = CharClampAdd(shown, change);
    return v->currentFraction - shown;
}

bool VitalControlled(const AvChar *c) {
    return c && (c->charFlags & kCharFlagControlled);
}

void VitalPost(uint32_t code, std::initializer_list<uint32_t> words) {
    uint32_t payload[5] = {};
    uint32_t n = 0;
    for (uint32_t w : words)
        payload[n++] = w;
    AvIfacePostWords(code, payload, n);
}

// The effect models of a health or energy change: the controlled agent's
// (as victim or as source) follow it and are built in full.
void VitalSpawn(AvChar *c, AvChar *source, uint32_t fileId) {
    const bool controlled = VitalControlled(c) || VitalControlled(source);
    CharSpawnEffectFlags(c, fileId, controlled ? 6 : 0, controlled ? 4 : 0);
}

// Effect 11: a vital change.
void VitalChangeEffect(AvChar *c, const EffectChar *e) {
    const uint32_t *w = e->words;
    const AgentId sourceId = w[0];
    const float change = VitalFloat(w[2]);
    const float applied = VitalFloat(w[3]);
    const uint32_t flags = w[5];
    AvChar *source = sourceId ? CharFromAgent(sourceId) : nullptr;
    if (w[1] == 1) {
        if (change > 0.0f) {
            VitalSpawn(c, source, kVitalHealFile);
        } else if (change < 0.0f) {
            CharEnterCombat(c);
            CharHitFlash(c, 1);
            VitalSpawn(c, source, kVitalLossFile);
        }
        if (!(flags & 0x1))
            CharHealthDisplay(c, sourceId, change, applied, w[4], change > 0.0f);
        return;
    }
    CharVital *energy = VitalOfCopy(c, w[1]);
    if (!energy)
        return;
    if (!(flags & 0x1))
        VitalShownAdd(energy, applied);
    VitalSpawn(c, source, kVitalHealFile);
}

// Effect 2: damage. The queue has already played the blow's hit reaction
// and combat stance; a gain reported as damage shows as no change.
void VitalDamageEffect(AvChar *c, const EffectChar *e) {
    const uint32_t *w = e->words;
    float change = VitalFloat(w[1]);
    float applied = VitalFloat(w[2]);
    if (change > 0.0f && !(w[4] & 0x2)) {
        AvLogPrintf(2, "Damage of agent %u reported as a gain of %g: shown as no change", c->agentId, double(change));
        change = 0.0f;
        applied = 0.0f;
    }
    CharHealthDisplay(c, w[0], change, applied, w[3], w[4] & 0x1);
}

// Effect 14: the copy's maximum, rescaled as the record was.
void VitalMaxEffect(AvChar *c, const EffectChar *e) {
    CharVital *v = VitalOfCopy(c, e->words[0]);
    if (!v)
        return;
    const uint32_t maximum = e->words[1];
    if (c->copy.stateBits & kCharStateDead) {
        v->maximum = maximum;
        return;
    }
    CharVitalRescale(v, maximum);
    if (AvMapGetMode() == 0)
        v->currentFraction = 1.0f;
}

// Effect 6: the level-up shows.
void VitalLevelEffect(AvChar *c, uint32_t level) {
    c->copy.level = static_cast<uint8_t>(level);
    const bool controlled = VitalControlled(c);
    CharSpawnEffectFlags(c, kVitalLevelUpFile, 0, controlled ? 5 : 1);
    VitalPost(UI_MSG_CHAR_LEVEL, {c->agentId, level});
}

// Effect 7: an attack result (kind: hit, block, miss, ...).
void VitalResultEffect(AvChar *c, AgentId attackerId, uint32_t kind) {
    CharEnterCombat(c);
    AvChar *attacker = attackerId ? CharFromAgent(attackerId) : nullptr;
    if (attacker && attacker != c)
        CharEnterCombat(attacker);
    if (kind == 0)
        CharSpawnImpact(c, attackerId, 1);
    if (attackerId && attackerId == AvManagerGetPlayerAgent()) {
        const uint32_t text = kVitalResultTexts[kind < 5 ? kind : 5];
        AvAgentFloatNumber(c, kVitalResultColor, TextEncodeId(text), 0);
    }
}

#if VD_TEST_BUILD
CArray<CharFloatForTest> &VitalFloats() {
    static CArray<CharFloatForTest> floats;
    return floats;
}
#endif

}  // namespace

#if VD_TEST_BUILD
CArray<CharFloatForTest> *CharFloatsForTest() {
    return &VitalFloats();
}
#endif

void CharShowEffect(AvChar *c, const EffectChar *e) {
    const uint32_t *w = e->words;
    switch (e->code) {
    case 0:
        CharAuraEffect(c, w[0], w[1]);
        break;
    case 2:
        VitalDamageEffect(c, e);
        break;
    case 6:
        VitalLevelEffect(c, w[0]);
        break;
    case 7:
        VitalResultEffect(c, w[0], w[1]);
        break;
    case 8:
        // The mode decides the character's colour.
        c->statusBarColor = CharGetColor(c, 0);
        CharStatusBarSetColor(c, c->statusBarColor);
        break;
    case 9:
    case 10:
        CharEffectById(c, e);
        break;
    case 11:
        VitalChangeEffect(c, e);
        break;
    case 12:
        if (CharVital *v = VitalOfCopy(c, w[0])) {
            v->capFraction = VitalFloat(w[1]);
            v->capRate = VitalFloat(w[2]);
        }
        break;
    case 14:
        VitalMaxEffect(c, e);
        break;
    case 15:
        if (CharVital *v = VitalOfCopy(c, w[0]))
            v->currentRate = VitalFloat(w[1]);
        break;
    case 16:
        if (CharVital *v = VitalOfCopy(c, w[0]))
            VitalShownAdd(v, VitalFloat(w[1]));
        break;
    case 17:
    case 18:
        CharApplyStateBits(c, w[0]);
        break;
    default:
        break;
    }
}

void CharHealthDisplay(AvChar *c, AgentId sourceId, float display, float applied, uint32_t value, uint32_t heal) {
    // Only the own character's changes, the observed agent's, and those the
    // own character caused are shown.
    AvChar *source = sourceId ? CharFromAgent(sourceId) : nullptr;
    const bool own = c->charFlags & kCharFlagOwnPlayer;
    const uint32_t observer = !own && (c->charFlags & kCharFlagControlled) && AvManagerIsObserving() ? 1 : 0;
    const bool shown = own || observer || (source && (source->charFlags & kCharFlagOwnPlayer));
    if (shown) {
        const uint32_t maximum = c->copy.health.maximum;
        const int32_t d = static_cast<int32_t>(std::lround(static_cast<double>(maximum) * double(display)));
        uint32_t color = kVitalDamageColor;
        if (heal)
            color = kVitalHealColor;
        else if (!observer && c->mode == 3)
            color = kVitalOwnBlowColor;
        if ((observer || color == kVitalDamageColor) && (d < 0 || (d == 0 && !heal)))
            VitalPost(UI_MSG_CHAR_HEALTH_CHANGE,
                      {static_cast<uint32_t>(-d), value, maximum, static_cast<uint32_t>(d), observer});
        if (c->alpha != 0) {
#if VD_TEST_BUILD
            ArrayPush(&VitalFloats(), CharFloatForTest{c->agentId, d, value, sourceId, color});
#endif
            AvAgentFloatLabel(c, static_cast<uint32_t>(d), value, sourceId, color);
        } else if (!observer && color == kVitalDamageColor) {
            VitalPost(UI_MSG_SCREEN_FLASH, {kVitalDamageColor, 1});
        }
    }
    if (!(c->copy.stateBits & kCharStateDead))
        VitalShownAdd(&c->copy.health, applied);
}

void CharHitFlash(AvChar *c, uint32_t on) {
    if (on) {
        if (!g_av.manager || (c->charFlags & kCharFlagHitFlash))
            return;
        c->charFlags |= kCharFlagHitFlash;
        if (c->model)
            ModelAddEffect(c->model, 8);
        CharAddTimer(c, 0.15f, kCharEvtHitFlashEnd, 0, 0);
        return;
    }
    if (!(c->charFlags & kCharFlagHitFlash))
        return;
    c->charFlags &= ~kCharFlagHitFlash;
    if (c->model)
        ModelRemoveEffect(c->model, 8);
}

void CharDeath(AvChar *c) {
    // The report comes from the server: a second one changes nothing.
    if (c->copy.stateBits & kCharStateDead) {
        AvLogPrintf(2, "Death of agent %u reported while it is dead: ignored", c->agentId);
        return;
    }
    for (CharVital *v : {&c->copy.energy, &c->copy.health}) {
        v->currentFraction = 0.0f;
        v->currentRate = 0.0f;
    }
    if (c->mode != 1)
        SelForget(c->agentId, 0);
    CharDetachAll(c, 0, kVitalDeathKeepKind);
    CharHitFlash(c, 0);
    if (!c->playerNumber) {
        CharUnequip(c, 0);
        CharUnequip(c, 1);
    }
    // The next action step shows the death.
    c->actionState &= ~kCharStateHeld;
    c->charFlags |= kCharFlagDying;
    CharGhostLoopStop(c);
    CharApplyWeaponEffects(c);
}

void CharResurrect(AvChar *c) {
    if (!(c->copy.stateBits & kCharStateDead)) {
        AvLogPrintf(2, "Resurrection of agent %u reported while it lives: ignored", c->agentId);
        return;
    }
    if (CharVitalShown(c->copy.health) != 0.0f) {
        const char16_t *name = g_avCharWorld.agentName(c->agentId);
        LogPrintfW(2, u"%s Health non-zero on resurrect", name ? name : u"");
    }
    if (!c->playerNumber) {
        for (uint32_t slot = 0; slot < 2; ++slot)
            if (const uint32_t item = g_avIfaceWorld.wieldedItem(c->agentId, slot))
                CharEquip(c, slot, item);
    } else if (AvMapGetKind() == 3 || AvMapGetKind() == 19) {
        CharAttach(c, kVitalMapKindKind, 0, FileIdName(kVitalMapKindFile).name, 1.0f, 3);
    }
    c->charFlags &= ~(kCharFlagDead | kCharFlagDying);
    AvManagerReapplyFilters(c);
    c->statusBarColor = CharGetColor(c, 0);
    CharStatusBarSetColor(c, c->statusBarColor);
    CharStartNatural(c, kVitalResurrectAction);
    if (VitalControlled(c))
        AvIfacePostUi(UI_MSG_PLAYER_RESURRECTED, 0, nullptr, 0);
    SelRefresh(c->agentId);
    CharApplyWeaponEffects(c);
}
