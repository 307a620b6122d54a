// Character equipment and looks: the hand items and the weapon stance that
// picks the character's animations, the composite's slots, the weapon
// effect and glow models the state bits ask for, emote symbols, team and
// guild colouring, the glow table, the visible effects of the state bits
// and the special idle.
#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharEquipInt.h"
#include "Avatar/AvClockInt.h"
#include "Avatar/AvIfaceInt.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"

namespace {

// The special idles by the record's index 1..5 (0: none).
constexpr uint32_t kEquipSpecialIdles[6] = {0, 0xb0c99972, 0xd5aa4667, 0x592f606e, 0x3597dd74, 0x34eebc0b};

constexpr uint32_t kEquipFileMapKind = 14930;
// Weapon states 3, 4 and 5 of CharApplyWeaponEffects share this model; they differ in the stance
// they set and in state 4's extra off-hand model.
constexpr uint32_t kEquipFileWeaponMain = 14392;

// The item's type and sound kind; type 46 for no item or one the item
// client does not hold.
uint32_t EquipItemType(uint32_t item, uint32_t *soundKind) {
    // The sound kind is zeroed before the item is looked up, so a caller gets a defined 0 on the
    // no-item paths too. On success it is the record's colorPart.
    ItCliItemData data{};
    *soundKind = 0;
    if (!item || !g_avWorld.itemData(item, &data))
        return kCharItemTypeNone;
    *soundKind = data.colorPart;
    return data.holdKind;
}

// The character's name for a log line (plain characters only).
void EquipNameForLog(const AvChar *c, char line[72]) {
    const char16_t *name = g_avCharWorld.agentName(c->agentId);
    uint32_t n = 0;
    // At most 64 characters are copied, so the terminator lands at line[64] at the latest and fits
    // the 72-byte buffer. A null name gives an empty string, and characters from 0x80 up become
    // '?'.
    for (; name && name[n] && n < 64; ++n)
        line[n] = name[n] < 0x80 ? char(name[n]) : '?';
    line[n] = 0;
}

// Kinds 7 to 10 are shared by the weapon effect and weapon glow models, so this clears whichever
// of the two is shown. Models that still fade stay linked until timed event 21.
void EquipDetachWeaponKinds(AvChar *c) {
    for (uint32_t kind = 7; kind <= 10; ++kind)
        CharDetachKind(c, kind);
}

// Call this after c->stance is set. Only actions 2 and 3 are started again; during any other
// action the new stance waits for the next action that is started.
void EquipRestartInStance(AvChar *c) {
    if (c->currentAction == 2 || c->currentAction == 3)
        CharStartMovementOrIdle(c);
}

void EquipModelEffect(AvChar *c, uint32_t effect, uint32_t on) {
    if (c->model)
        g_avEquip.modelEffect(c->model, effect, on);
}

void EquipEffectColor(AvChar *c, const float rgba[4]) {
    if (c->model)
        g_avEquip.modelEffectColor(c->model, rgba);
}

// The shared record wins while the avatar has one; without it the avatar's own copy answers.
// EquipGuildOf follows the same rule.
uint32_t EquipTeamOf(const AvChar *c) {
    return c->data ? c->data->team : c->copy.team;
}

uint32_t EquipGuildOf(const AvChar *c) {
    return c->data ? c->data->guildId : c->copy.guildId;
}

}  // namespace

// ---------------------------------------------------------------------------
// Stances
// ---------------------------------------------------------------------------
uint32_t CharWeaponStance(uint32_t mainType, uint32_t offType, uint32_t mainTest) {
    uint32_t stance;
    switch (mainType) {
    case 2: case 27: stance = 2; break;
    case 5: stance = 4; break;
    // Type 6 is the only type whose stance depends on the item itself: 3 when the item test is
    // nonzero, otherwise 6.
    case 6: stance = mainTest ? 3 : 6; break;
    case 15: stance = 3; break;
    case 22: stance = 7; break;
    case 26: stance = 8; break;
    case 28: case 42: stance = 5; break;
    case 32: stance = 9; break;
    case 35: stance = 10; break;
    case 36: stance = 11; break;
    default: stance = 0; break;
    }
    // A shield sets its own stance, except beside the two weapons that keep
    // theirs.
    if (offType == 24 && mainType != 22 && mainType != 36)
        stance = 1;
    // For example, main type 2 with off type 24 starts at 2 and ends at 1, while main type 22 with
    // the same off type keeps 7.
    return stance;
}

uint32_t CharWeaponSoundClass(uint32_t mainType, uint32_t soundKind) {
    switch (mainType) {
    case 2: return 2;
    case 5: return 1;
    case 15: return 3;
    case 22: case 26: return AvSoundClassOfType(soundKind);
    case 27: return 7;
    case 32: return 4;
    case 35: return 5;
    case 36: return 6;
    default: return 0;
    }
}

// Sets both hands together, because the stance depends on the pair; a caller changing one hand
// passes the other's current item. The composite is not touched here, so callers update its slots
// themselves.
void CharSetWeapons(AvChar *c, uint32_t mainItem, uint32_t offItem) {
    uint32_t mainKind = 0, offKind = 0;
    const uint32_t mainType = EquipItemType(mainItem, &mainKind);
    const uint32_t offType = EquipItemType(offItem, &offKind);
    c->mainHandItem = mainItem;
    c->offHandItem = offItem;
    c->mainHandType = uint8_t(mainType);
    c->offHandType = uint8_t(offType);
    const uint32_t old = c->stance;
    // The item test is asked only for a type 6 main hand. This stance follows from the items
    // alone, and CharApplyWeaponEffects may replace it afterwards.
    c->stance = uint8_t(CharWeaponStance(mainType, offType, mainType == 6 ? g_avEquip.itemTest(mainItem) : 0));
    c->weaponSoundClass = uint8_t(CharWeaponSoundClass(mainType, mainKind));
    if (c->stance != old)
        EquipRestartInStance(c);
}

// ---------------------------------------------------------------------------
// Equipment
// ---------------------------------------------------------------------------
void CharSetCompositeItem(AvChar *c, uint32_t slot, uint32_t item) {
    if (slot >= kCpsSlotCount) {
        LogPrintf(2, "CharSetCompositeItem: agent %u slot %u past the composite's, dropped", c->agentId, slot);
        return;
    }
    g_avEquip.compositeSlot(c->composite, slot, item);
    // Only the hand slots, 0 and 1, are copied to the transformation's composite; other pieces go
    // to the character's own composite alone.
    if (slot <= 1 && c->transformComposite)
        g_avEquip.compositeSlot(c->transformComposite, slot, item);
}

void CharEquip(AvChar *c, uint32_t slot, uint32_t item) {
    // The client's unequip arrives as an equip of item 0: the slot empties.
    if (!item) {
        CharUnequip(c, slot);
        return;
    }
    // The lookup comes before any change, so an item the client does not hold leaves the old item,
    // stance and models as they were.
    ItCliItemData data{};
    if (!g_avWorld.itemData(item, &data)) {
        char name[72];
        EquipNameForLog(c, name);
        LogPrintf(2, "%s (AgentId=%d) equipped unreported item #%d", name, int32_t(c->agentId), int32_t(item));
        return;
    }
    if (slot <= 1) {
        if (slot == 0)
            CharSetWeapons(c, item, c->offHandItem);
        else
            CharSetWeapons(c, c->mainHandItem, item);
        // Weapon effects take over both hand slots and write the composite themselves, so the
        // plain slot write below must not follow and bring the item's model back beside the effect
        // model.
        if (c->copy.stateBits & kCharStateWeaponEffects) {
            CharApplyWeaponEffects(c);
            return;
        }
    }
    if (slot == 0 && (c->copy.stateBits & kCharStateGlow))
        CharApplyWeaponGlow(c);
    else
        CharSetCompositeItem(c, slot, item);
}

void CharUnequip(AvChar *c, uint32_t slot) {
    if (slot == 0 && c->mainHandType != kCharItemTypeNone)
        CharSetWeapons(c, 0, c->offHandItem);
    else if (slot == 1 && c->offHandType != kCharItemTypeNone)
        CharSetWeapons(c, c->mainHandItem, 0);
    // Read after CharSetWeapons has run, so it describes the hand as it is now.
    const bool handEmpty = (slot == 0 && !c->mainHandItem) || (slot == 1 && !c->offHandItem);
    // CharApplyWeaponEffects never writes slots above 1 and returns early when both hands are
    // empty, so those slots are emptied here explicitly.
    if (c->copy.stateBits & kCharStateWeaponEffects) {
        CharApplyWeaponEffects(c);
        if (slot > 1 || handEmpty)
            CharSetCompositeItem(c, slot, 0);
    } else if (slot == 0 && (c->copy.stateBits & kCharStateGlow)) {
        // With an empty main hand the glow function only detaches its models, so slot 0 still has
        // to be emptied afterwards.
        CharApplyWeaponGlow(c);
        if (handEmpty)
            CharSetCompositeItem(c, 0, 0);
    } else {
        CharSetCompositeItem(c, slot, 0);
    }
}

void CharApplyWeaponEffects(AvChar *c) {
    // The old models must go first: CharAttachFile is called with flag 1, which refuses a second
    // non-fading attachment of the same kind and key, even for a different file. One that is
    // already fading does not block the new one.
    EquipDetachWeaponKinds(c);
    const uint32_t bits = c->copy.stateBits;
    // The main state is bits 16 to 23 and the off-hand state bits 24 to 30. For example,
    // 0x02040000 gives s = 4 and o = 2.
    const uint32_t s = (bits >> 16) & 0xff;
    const uint32_t o = (bits >> 24) & 0x7f;
    const uint32_t mainItem = c->mainHandItem, offItem = c->offHandItem;
    // Main state 5 is the one state that shows its model with both hands empty.
    if (!mainItem && !offItem && s != 5)
        return;
    // Type 6 weapons show no effect models. For them, and once the effect bits are gone, both
    // items return to the composite and CharSetWeapons works the stance out from the items again,
    // dropping one an effect had forced.
    if (c->mainHandType == 6 || !(bits & kCharStateWeaponEffects)) {
        CharSetCompositeItem(c, 0, mainItem);
        CharSetCompositeItem(c, 1, offItem);
        CharSetWeapons(c, mainItem, offItem);
        return;
    }
    uint32_t mainFile = 0, offFile = 0, offKind = 9;
    // -1 means no state chose a stance, and the one derived from the items stands.
    int32_t stance = -1;
    switch (s) {
    case 1: mainFile = 369360; stance = 11; break;
    case 2: mainFile = 369359; offFile = 369356; offKind = 10; stance = 1; break;
    case 3:
        // Only the two weapon types that carry this state show it.
        if (c->mainHandType != 2 && c->mainHandType != 27)
            return;
        mainFile = kEquipFileWeaponMain;
        stance = 1;
        break;
    case 4: mainFile = kEquipFileWeaponMain; offFile = 158394; offKind = 8; stance = 9; break;
    case 5: mainFile = kEquipFileWeaponMain; stance = 2; break;
    default: break;
    }
    // The off-hand state is applied after the main one and overrides its off-hand model. With s =
    // 2 and o = 1, file 175885 of kind 8 replaces 369356 of kind 10, while stance 1 stays.
    if (o == 1) {
        offFile = 175885;
        offKind = 8;
    } else if (o == 2 && c->mainHandType == 2) {
        offFile = 230701;
        offKind = 8;
        stance = 9;
    }
    // An effect model takes the place of the item's own model, so the slot is emptied before
    // attaching; without an effect file the item is put back. The off hand below works the same
    // way.
    if (mainFile) {
        CharSetCompositeItem(c, 0, 0);
        CharAttachFile(c, 9, 0, mainFile, 1.0f, 3);
    } else {
        CharSetCompositeItem(c, 0, mainItem);
    }
    if (offFile) {
        CharSetCompositeItem(c, 1, 0);
        CharAttachFile(c, offKind, 0, offFile, 1.0f, 3);
    } else {
        CharSetCompositeItem(c, 1, offItem);
    }
    if (stance >= 0) {
        c->stance = uint8_t(stance);
        EquipRestartInStance(c);
    }
}

void CharApplyWeaponGlow(AvChar *c) {
    // Weapon effects outrank the glow. This return must come before the detach, since both use
    // kinds 7 to 10 and the detach would remove the effect models.
    if (c->copy.stateBits & kCharStateWeaponEffects)
        return;
    EquipDetachWeaponKinds(c);
    if (!c->mainHandItem)
        return;
    if (c->mainHandType == 6 || !(c->copy.stateBits & kCharStateGlow)) {
        CharSetCompositeItem(c, 0, c->mainHandItem);
        return;
    }
    CharSetCompositeItem(c, 0, 0);
    static constexpr uint32_t kGlows[][3] = {  // main-hand type, file, kind
        {2, 153621, 9},  {5, 153624, 8},  {15, 153627, 8}, {22, 153630, 9},  {26, 153633, 9},
        {27, 153636, 9}, {32, 164529, 7}, {35, 265607, 8}, {36, 265608, 9},
    };
    // The kind decides the hand: 8 is the off hand, 9 the main hand, and 7 makes two models, one
    // for each. Type 32, for example, gets file 164529 in both hands.
    for (const auto &row : kGlows)
        if (row[0] == c->mainHandType) {
            CharAttachFile(c, row[2], 0, row[1], 1.0f, 3);
            return;
        }
}

// ---------------------------------------------------------------------------
// Emotes, colours and the glow table
// ---------------------------------------------------------------------------
void CharShowEmote(AvChar *c, uint32_t emote) {
    // Emote ids come from the server.
    if (emote >= kConstNpcBangCount) {
        LogPrintf(2, "CharShowEmote: agent %u emote %u past the emote table", c->agentId, emote);
        return;
    }
    const NpcBangDef *def = ConstGetNpcBang(emote);
    // Flag 0x40 is tested first, so a record with both flags takes fileA.
    const uint32_t record = AvCharRecordFlags(c);
    const uint32_t file = (record & 0x40) ? def->fileA : (record & 0x80) ? def->fileB : def->normalFile;
    for (IAgentView::LinkObject *l = ListFirst(&c->attachments); l;) {
        IAgentView::LinkObject *next = ListNext(&c->attachments, l);
        if (l->kind == kCharAttachEmote && l->key != emote && !l->fading)
            CharDetach(c, kCharAttachEmote, l->key);
        // The successor was read before the detach, which may unlink and free this node at once.
        l = next;
    }
    // Flag 1 makes a repeated report of the same emote keep the model already shown.
    CharAttachFile(c, kCharAttachEmote, emote, file, 1.0f, 3);
    c->charFlags |= kCharFlagEmote;
    AvManagerReapplyFilters(c);
}

void CharHideEmote(AvChar *c) {
    CharDetachKind(c, kCharAttachEmote);
    c->charFlags &= ~kCharFlagEmote;
    AvManagerReapplyFilters(c);
}

// The id is used as an emote table index, so CharShowEmote's range check applies to it.
void CharNpcModel(AvChar *c, uint32_t modelId) {
    CharShowEmote(c, modelId);
}

void CharClearStateEffects(AvChar *c) {
    CharHideEmote(c);
    AvAgentNotifyNamePlate(c, c->flags, c->flags, 1);
}

void CharApplyTeamColors(AvChar *c) {
    // Colours go on a model the first update has placed.
    if (!c->model || !ModelHasUpdated(c->model))
        return;
    const uint32_t t = EquipTeamOf(c);
    const uint32_t mapFlag = AvMapGetFlags() & 0x40000;
    // On maps with flag 0x40000, a character with a team is coloured even when
    // kCharFlagNoTeamColor is set. Only the player branch reads this value.
    const bool apply = (mapFlag && t) || !(c->charFlags & kCharFlagNoTeamColor);
    const uint32_t team = mapFlag ? t : 0;
    if (c->playerNumber) {
        // The reset comes before the test, so a player whose colours are switched off loses the
        // old emblem. Otherwise the guild emblem is set with the team colour, or the team colour
        // alone when there is no emblem.
        g_avEquip.compositeReset(c->composite);
        if (!apply)
            return;
        CpsEmblem emblem{};
        if (g_avEquip.guildEmblem(EquipGuildOf(c), &emblem))
            g_avEquip.compositeEmblem(c->composite, &emblem, team);
        else if (team)
            g_avEquip.compositeTeam(c->composite, team);
        return;
    }
    if (t && mapFlag) {
        if (!(c->charFlags & kCharFlagTeamGlow)) {
            EquipModelEffect(c, kCharEffectTeamGlow, 1);
            c->charFlags |= kCharFlagTeamGlow;
        }
        const uint32_t color = g_avCharWorld.teamColor(t, 0);
        // The colour is ARGB and its alpha is ignored: 0xFFFF8000 becomes 1.0, about 0.50, 0.0 and
        // a fixed 1.0.
        const float rgba[4] = {float((color >> 16) & 0xff) / 255.0f, float((color >> 8) & 0xff) / 255.0f,
                               float(color & 0xff) / 255.0f, 1.0f};
        EquipEffectColor(c, rgba);
    } else if ((c->charFlags & kCharFlagTeamGlow) && !(c->charFlags & kCharFlagGlowTable)) {
        EquipModelEffect(c, kCharEffectTeamGlow, 0);
        c->charFlags &= ~kCharFlagTeamGlow;
    }
    // A marker shown under the character takes its new colour.
    if (c->flags & (kAvFlagPrimaryMarker | kAvFlagSecondaryMarker | kAvFlagSelected))
        SelRefresh(c->agentId);
}

void CharSetTeamColors(AvChar *c, uint32_t on) {
    // The flag is stored inverted: on clears kCharFlagNoTeamColor. A call that changes nothing
    // returns without recolouring.
    const uint32_t off = on ? 0u : uint32_t(kCharFlagNoTeamColor);
    if ((c->charFlags & kCharFlagNoTeamColor) == off)
        return;
    c->charFlags = (c->charFlags & ~kCharFlagNoTeamColor) | off;
    CharApplyTeamColors(c);
}

void CharSetGlow(AvChar *c, uint32_t glow) {
    // Glow indexes come from the server's agent events.
    if (glow >= kConstGlowCount) {
        LogPrintf(2, "CharSetGlow: agent %u glow %u past the glow table", c->agentId, glow);
        return;
    }
    const GlowDef *def = ConstGetGlow(glow);
    // The glow table borrows the team glow's model effect. kCharFlagGlowTable keeps
    // CharApplyTeamColors from removing that effect when no team colour applies.
    c->charFlags |= kCharFlagTeamGlow | kCharFlagGlowTable;
    EquipModelEffect(c, kCharEffectTeamGlow, 1);
    const float rgba[4] = {def->red / 255.0f, def->green / 255.0f, def->blue / 255.0f, 1.0f};
    EquipEffectColor(c, rgba);
}

void CharAttachMapKindEffect(AvChar *c) {
    const uint32_t kind = AvMapGetKind();
    if (c->playerNumber && (kind == 3 || kind == 19))
        CharAttachFile(c, kCharAttachMapKind, 0, kEquipFileMapKind, 1.0f, 3);
}

// ---------------------------------------------------------------------------
// State bits and the special idle
// ---------------------------------------------------------------------------
void CharApplyStateBits(AvChar *c, uint32_t bits) {
    const uint32_t old = c->copy.stateBits;
    // Only groups with a changed bit act. Going from 0x10 to 0x8010 changes 0x8000, so the glow is
    // applied and the death branch is not run again.
    const uint32_t changed = old ^ bits;
    if (!changed)
        return;
    if (changed & kCharStateEffect3)
        EquipModelEffect(c, kCharEffectState3, (bits & kCharStateEffect3) ? 1 : 0);
    // This must stay above the write to copy.stateBits: CharDeath and CharResurrect compare with
    // the old bits and ignore a report that changes nothing.
    if (changed & kCharStateDead) {
        if (bits & kCharStateDead)
            CharDeath(c);
        else
            CharResurrect(c);
    }
    if (changed & kCharStateSpecialIdle) {
        if (bits & kCharStateSpecialIdle)
            CharStartNatural(c, 14);
        else
            CharPlaySpecialIdle(c, 0);
    }
    if (changed & 0x2000)
        CharStartNatural(c, (bits & 0x2000) ? 10 : 11);
    if (changed & 0x4000)
        CharStartNatural(c, (bits & 0x4000) ? 8 : 9);
    // The weapon groups show the new state: the effects read the avatar's
    // bits, which take the new value before them.
    c->copy.stateBits = bits;
    // When the effects end, the first call puts the items back and the second shows the glow if
    // its bit is still set. While effects remain, the second returns at once.
    if (changed & kCharStateWeaponEffects) {
        CharApplyWeaponEffects(c);
        CharApplyWeaponGlow(c);
    }
    if (changed & kCharStateGlow)
        CharApplyWeaponGlow(c);
    if (changed & kCharStateStateEffect) {
        if (bits & kCharStateStateEffect)
            CharAttachFile(c, kCharAttachState, 0, kCharFileStateEffect, 1.0f, 3);
        else
            CharDetach(c, kCharAttachState, 0);
    }
    if (changed & kAvStateBitsAnnounced) {
        // Receivers get the agent, the new values of the announced bits and which of them changed;
        // a change to other bits alone posts nothing.
        const uint32_t words[3] = {c->agentId, bits & kAvStateBitsAnnounced, changed & kAvStateBitsAnnounced};
        AvIfacePostWords(UI_MSG_CHAR_STATE_BITS, words, 3);
    }
}

void CharPlaySpecialIdle(AvChar *c, uint32_t on) {
    if (!on) {
        if (!(c->charFlags & kCharFlagSpecialIdle))
            CharStartNatural(c, 16);
        return;
    }
    c->charFlags |= kCharFlagSpecialIdle;
    // Indexes past the table's five show no special idle.
    const uint32_t i = c->copy.specialIdle;
    // The range test comes before the table is read. Without a model, or when no sequence is
    // picked, the index is -1 and the animation set's own action 16 is started instead.
    const int32_t index = i >= 1 && i <= 5 && c->model ? AvSeqPick(c->model, kEquipSpecialIdles[i], 0) : -1;
    if (index >= 0)
        CharStartAction(c, 16, kEquipSpecialIdles[i], index, kCharNaturalSpeed);
    else
        CharStartNatural(c, 16);
}
