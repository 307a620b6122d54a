// Effect models linked to a character model: auras, emote symbols, weapon
// enchantments, state and death effects. An attachment whose models still
// fade when it is detached stays (fading) until timed event 21 removes it,
// so that an effect ends as its particles run out rather than vanishing.
#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharEquipInt.h"
#include "Base/rtl/Log.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Const/ConstApi.h"

namespace {

using IAgentView::LinkObject;

uint32_t EquipDefaultItemTest(uint32_t itemId) {
    return ItCliItemIsTypeUsable(itemId);
}

uint32_t EquipDefaultGuildEmblem(uint32_t guildId, CpsEmblem *out) {
    const GuildEmblem *e = guildId ? GuCliGuildGetEmblem(guildId) : nullptr;
    if (!e)
        return 0;
    *out = CpsEmblem{e->backgroundColor, e->patternColor, e->emblemColor, e->shape, e->pattern, e->picture, e->trim};
    return 1;
}

HModel EquipDefaultCreate(FileName file, uint32_t buildFlags) {
    return ModelCreate(file, Vec3{0.0f, 0.0f, 0.0f}, buildFlags, nullptr);
}

float EquipDefaultFadeTime(HModel model) {
    return ModelGetFinishTime(model, 1);
}

// The model module keeps no link scale with its files yet: every model
// links at its own size.
float EquipDefaultLinkScale(HModel) {
    return 1.0f;
}

void EquipDefaultEffect(HModel model, uint32_t effect, uint32_t on) {
    if (on)
        ModelAddEffect(model, effect);
    else
        ModelRemoveEffect(model, effect);
}

void EquipDefaultEffectColor(HModel model, const float rgba[4]) {
    ModelSetEndPoint(model, 0, rgba);
}

// The composite entries take a character without composite (a model that
// failed to build) and do nothing for it.
void EquipDefaultSlot(HComposite composite, uint32_t slot, uint32_t item) {
    if (composite)
        CpsSetSlotItem(composite, slot, item, 0);
}

void EquipDefaultReset(HComposite composite) {
    if (composite)
        CpsClearEmblem(composite);
}

void EquipDefaultEmblem(HComposite composite, const CpsEmblem *emblem, uint32_t team) {
    if (composite)
        CpsSetEmblem(composite, emblem, team);
}

void EquipDefaultTeam(HComposite composite, uint32_t team) {
    if (composite && team)
        CpsSetTeamEmblem(composite, team);
}

constexpr AvCharEquipQueries kEquipDefaults = {
    EquipDefaultItemTest,  EquipDefaultGuildEmblem, ModelPreload,     EquipDefaultCreate,
    ModelLink,             ModelUnlink,        EquipDefaultFadeTime, EquipDefaultLinkScale,
    EquipDefaultEffect,    EquipDefaultEffectColor, EquipDefaultReset, EquipDefaultEmblem,
    EquipDefaultTeam,      EquipDefaultSlot,
};

void AttachRelease(AvChar *c, LinkObject *link) {
    ListUnlink(&c->attachments, link);
    for (uint32_t i = 0; i < 2; ++i) {
        if (!link->models[i])
            continue;
        if (c->model)
            g_avEquip.modelUnlink(c->model, link->linkIds[i], link->models[i]);
        HandleCloseClear(&link->models[i]);
    }
    CharLinkFree(link);
}

// The link location checked against the character's set: one it does not
// list hangs at the default location.
uint32_t AttachCheckedLink(AvChar *c, uint32_t id) {
    const AvAnimSet *set = CharActiveSet(c);
    if (id == 0 || !set || !CAnimSetHasLinkLocation(set, id))
        return kCharLinkDefault;
    return id;
}

// Detaches the non-fading attachments the predicate picks: at once, or
// fading until timed event 21 when their models still fade.
template <typename Pick>
void AttachDetachWhere(AvChar *c, uint32_t immediate, Pick pick) {
    LinkObject *link = ListFirst(&c->attachments);
    while (link) {
        LinkObject *next = ListNext(&c->attachments, link);
        if (pick(link) && (immediate || !link->fading)) {
            float fade = 0.0f;
            if (!immediate)
                for (HModel m : link->models)
                    if (m) {
                        const float f = g_avEquip.modelFadeTime(m);
                        fade = f > fade ? f : fade;
                    }
            if (fade > 0.0f) {
                link->fading = 1;
                CharAddTimer(c, fade, kCharEvtDetachFaded, link->kind, link->key);
            } else {
                AttachRelease(c, link);
            }
        }
        link = next;
    }
}

}  // namespace

AvCharEquipQueries g_avEquip = kEquipDefaults;

void AvCharEquipQueriesReset() {
    g_avEquip = kEquipDefaults;
}

uint32_t CharAttachModelCount(uint32_t kind) {
    return kind == 4 || kind == 5 || kind == 7 ? 2 : 1;
}

uint32_t CharAttachLinkOf(uint32_t kind, uint32_t index, uint32_t ownAttach) {
    switch (kind) {
    case 0:
    case 9:
        return kCharLinkMainHand;
    case 2:
        return kCharLinkGround;
    case 3:
        return kCharLinkDefault;
    case 4:
    case 5:
    case 7:
        return index == 0 ? kCharLinkOffHand : kCharLinkMainHand;
    case 8:
        return kCharLinkOffHand;
    case 10:
        return kCharLinkBody;
    default:
        return ownAttach;
    }
}

uint32_t CharAttach(AvChar *c, uint32_t kind, uint32_t key, FileName file, float scale, uint32_t flags) {
    if (kind >= kCharAttachKindCount) {
        LogPrintf(2, "CharAttach: agent %u attachment kind %u unknown, nothing attached", c->agentId, kind);
        return 0;
    }
    if ((c->charFlags & kCharFlagDead) || !file || !c->model)
        return 0;
    if (!(flags & 2) && !g_avEquip.modelReady(file))
        return 0;  // the caller tries again once the file is loaded
    if (flags & 1)
        for (const LinkObject *l = ListFirst(&c->attachments); l; l = ListNext(&c->attachments, l))
            if (l->kind == kind && l->key == key && !l->fading)
                return 0;
    const float linkScale = g_avEquip.linkScale(c->model);
    if (linkScale != 1.0f)
        scale = linkScale;
    LinkObject *link = CharLinkAlloc();
    link->kind = kind;
    link->key = key;
    link->fading = 0;
    ListPushBack(&c->attachments, link);
    uint32_t made = 0;
    for (uint32_t i = 0; i < CharAttachModelCount(kind); ++i) {
        HModel m = g_avEquip.modelCreate(file, 2);
        if (!m)
            continue;
        if (scale != 0.0f && scale != 1.0f)
            ModelSetScale(m, scale);
        ModelSetLayer(m, 2);
        const uint32_t id = AttachCheckedLink(c, CharAttachLinkOf(kind, i, ModelGetAttachLocation(m)));
        g_avEquip.modelLink(c->model, id, m, 2);
        link->models[i] = m;
        link->linkIds[i] = id;
        ++made;
    }
    return made;
}

uint32_t CharAttachFile(AvChar *c, uint32_t kind, uint32_t key, uint32_t archiveFileId, float scale,
                        uint32_t flags) {
    // File ids come from the game's tables and the server: one past the
    // archive names no file.
    if (archiveFileId == 0 || archiveFileId > kFileMaxId)
        return 0;
    return CharAttach(c, kind, key, FileIdName(archiveFileId).name, scale, flags);
}

void CharDetach(AvChar *c, uint32_t kind, uint32_t key) {
    AttachDetachWhere(c, 0, [&](const LinkObject *l) { return l->kind == kind && l->key == key; });
}

void CharDetachKind(AvChar *c, uint32_t kind) {
    AttachDetachWhere(c, 0, [&](const LinkObject *l) { return l->kind == kind; });
}

void CharDetachAll(AvChar *c, uint32_t immediate, uint32_t keep) {
    AttachDetachWhere(c, immediate, [&](const LinkObject *l) { return l->kind != keep; });
}

void CharDetachFaded(AvChar *c, uint32_t kind, uint32_t key) {
    LinkObject *link = ListFirst(&c->attachments);
    while (link) {
        LinkObject *next = ListNext(&c->attachments, link);
        if (link->fading && link->kind == kind && link->key == key)
            AttachRelease(c, link);
        link = next;
    }
}

void CharAttachmentsReleaseAll(AvChar *c) {
    CharDetachAll(c, 1, kCharAttachKeepNone);
}

void CharAuraEffect(AvChar *c, uint32_t auraId, uint32_t on) {
    if (!on) {
        CharDetach(c, kCharAttachAura, auraId);
        return;
    }
    // Aura ids come from the server.
    if (auraId >= kConstAuraCount) {
        LogPrintf(2, "CharAuraEffect: agent %u aura %u past the aura table", c->agentId, auraId);
        return;
    }
    const AuraDef *aura = ConstGetAura(auraId);
    // One aura of an id at a time: a repeated report adds no second model.
    CharAttachFile(c, kCharAttachAura, auraId, aura->modelFile, c->radius / 14.0f, 1);
}
