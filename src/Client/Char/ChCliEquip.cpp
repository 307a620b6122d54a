// What characters hold and wear, and the server's notices that only tell
// the avatars what to show: equipment slots with their avatar slots,
// bundles taken and dropped, costume auras, professions, looks, NPC
// effects, mannequins, world effects and the per-agent value list.
// Avatar operations that need an avatar are called only for agents that
// have one; the records change either way.
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliEquip.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Const/ConstApi.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

// Equipment slot to avatar slot.
constexpr uint32_t kEquipAvatarSlot[kChEquipmentSlots] = {0, 1, 2, 5, 3, 6, 4, 7, 8};
// The avatar slots whose costumes may carry an aura.
constexpr uint32_t kAvatarSlotCostumeSmall = 7;  // the 23-row costume table
constexpr uint32_t kAvatarSlotCostume = 8;       // the 59-row costume table

// FileIdName builds a temporary that lives only to the end of this statement, so its name is used
// inside the same call and not kept.
void PreloadModelFile(uint32_t file) {
    ModelPreload(FileIdName(file).name);
}
// EquipSwapAura preloads only through this pointer, which lets a test build swap the loader
// without touching the aura logic.
void (*g_equipPreload)(uint32_t file) = PreloadModelFile;

// Item 0 and an item without data both give type 0, which never equals the bundle type 6, so
// neither can cause a bundle notice.
uint32_t EquipItemType(uint32_t item) {
    const ItCliItemData *data = item ? ItCliItemGetData(item) : nullptr;
    return data ? data->holdKind : 0;
}

// The aura of the costume item in an avatar slot, or kConstAuraCount.
uint32_t EquipCostumeAura(uint32_t avatarSlot, uint32_t item) {
    const ItCliItemData *data = item ? ItCliItemGetData(item) : nullptr;
    if (!data)
        return kConstAuraCount;
    // The avatar slot picks the costume table. Both finders return row 0 for a file they don't
    // hold, and that becomes kConstAuraCount, which callers reject with a single "aura <
    // kConstAuraCount" test.
    if (avatarSlot == kAvatarSlotCostume) {
        const uint32_t row = ConstCostume2Find(data->file, 0);
        return row ? ConstCostume2GetAura(row) : kConstAuraCount;
    }
    const uint32_t row = ConstCostumeFind(data->file, 0);
    return row ? ConstCostumeGetAura(row) : kConstAuraCount;
}

// The old aura goes off before the new one comes on, and the order matters when both costumes
// carry the same aura: with aura 3 on each, the calls are 3 off, 3 on, and it stays lit. The other
// way round it would end dark.
void EquipSwapAura(uint32_t agentId, uint32_t avatarSlot, uint32_t oldItem, uint32_t newItem) {
    if (oldItem) {
        const uint32_t aura = EquipCostumeAura(avatarSlot, oldItem);
        if (aura < kConstAuraCount)
            AvCharSetAura(agentId, aura, 0);
    }
    if (newItem) {
        const uint32_t aura = EquipCostumeAura(avatarSlot, newItem);
        if (aura < kConstAuraCount) {
            const AuraDef *def = ConstGetAura(aura);
            // Only the preload depends on a usable model file id (1..kFileMaxId). The aura is
            // switched on either way.
            if (def && def->modelFile != 0 && def->modelFile <= kFileMaxId)
                g_equipPreload(def->modelFile);
            AvCharSetAura(agentId, aura, 1);
        }
    }
}

// The agent's type: 1 for a character object, else the agent module's (0
// when it holds no such agent).
uint32_t EquipAgentType(uint32_t agentId) {
    // Character objects are asked first, so an agent with one counts as type 1 whatever the agent
    // module would report.
    if (ChCliCharacterFromAgent(agentId))
        return 1;
    uint32_t type = 0, data = 0;
    return AgGetAgent(agentId, &type, &data) ? type : 0;
}

// The result points into the array itself, so use it before an entry is added or removed. Null
// means the agent has no entry.
ChCliAgentValue *AgentValueFind(ChCliContext *context, uint32_t agentId) {
    for (ChCliAgentValue &entry : context->agentValues)
        if (entry.agentId == agentId)
            return &entry;
    return nullptr;
}

}  // namespace

#if VD_TEST_BUILD
void ChCliEquipSetPreloadForTest(void (*preload)(uint32_t file)) {
    g_equipPreload = preload ? preload : PreloadModelFile;
}
#endif

uint32_t ChCliEquipAvatarSlot(uint32_t slot) {
    ASSERTMSG(slot < kChEquipmentSlots, "an equipment slot past 8");
    // Only equipment slots 3 to 6 are shuffled: 3 goes to avatar slot 5, 4 to 3, 5 to 6 and 6 to
    // 4. The others keep their number.
    return kEquipAvatarSlot[slot];
}

void ChCliEquipSlotSet(uint32_t agentId, uint32_t slot, uint32_t item) {
    // Looked up first because the lookup also asserts the slot's range, ahead of the
    // equipment[slot] read below.
    const uint32_t avatarSlot = ChCliEquipAvatarSlot(slot);
    ChCliCharacter *character = ChCliCharacterFromAgent(agentId);
    if (!character)
        return;
    // Both old items are read before the record is overwritten. The notices and the aura swap
    // below compare against them.
    const uint32_t oldHeld = character->equipment[0];
    const uint32_t oldItem = character->equipment[slot];
    ChCliCharacterSetEquipment(character, slot, item);
    // Sending the held item again announces nothing. Going from one bundle straight to another
    // posts only TAKEN for the new one. Going from a bundle to another kind of item, or to 0,
    // posts DROPPED.
    if (slot == 0 && item != oldHeld) {
        const ChCliWorld &world = *ChCliGetContext()->world;
        if (item && EquipItemType(item) == kChCliItemTypeBundle) {
            const uint32_t payload[2] = {agentId, item};
            world.postUi(UI_MSG_BUNDLE_TAKEN, UiWord<UI_MSG_BUNDLE_TAKEN>(payload));
        } else if (oldHeld && EquipItemType(oldHeld) == kChCliItemTypeBundle) {
            const uint32_t payload[1] = {agentId};
            world.postUi(UI_MSG_BUNDLE_DROPPED, UiWord<UI_MSG_BUNDLE_DROPPED>(payload));
        }
    }
    // This comes before the avatar test, so aura calls go out even for a character that has no
    // avatar yet.
    if (avatarSlot == kAvatarSlotCostumeSmall || avatarSlot == kAvatarSlotCostume)
        EquipSwapAura(agentId, avatarSlot, oldItem, item);
    // Without an avatar the work ends here, but the equipment record above has already changed and
    // stays changed.
    if (!AvCharExists(agentId))
        return;
    if (item)
        AvCharEquip(agentId, avatarSlot, item);
    else
        AvCharUnequip(agentId, avatarSlot);
}

// A stored value of 0 can't be told from a missing entry.
uint32_t ChCliAgentValueGet(uint32_t agentId) {
    const ChCliAgentValue *entry = AgentValueFind(ChCliGetContext(), agentId);
    return entry ? entry->value : 0;
}

void ChCliAgentValueRemove(uint32_t agentId) {
    CArray<ChCliAgentValue> &values = ChCliGetContext()->agentValues;
    for (uint32_t i = 0; i < values.count; ++i) {
        if (values[i].agentId == agentId) {
            // Stopping at the first match is enough, as ChCliOnMsg94 keeps one entry per agent.
            // Returning at once also avoids walking on with indexes the removal has shifted.
            ChCliListRemove(&values, i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------
void ChCliOnMsg6f(uint32_t agentId, uint32_t slot, uint32_t item) {
    // The slot comes from the server, so it is refused here with a log line. ChCliEquipAvatarSlot
    // would assert on it instead.
    if (slot >= kChEquipmentSlots) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg6f: agent %u slot %u past slot 8, item %u dropped", agentId,
                       slot, item);
        return;
    }
    ChCliEquipSlotSet(agentId, slot, item);
}

void ChCliOnMsg6d(uint32_t agentId, uint32_t held, uint32_t second) {
    ChCliEquipSlotSet(agentId, 0, held);
    ChCliEquipSlotSet(agentId, 1, second);
}

void ChCliOnMsg6e(uint32_t agentId, uint32_t item0, uint32_t item1, uint32_t item2, uint32_t item3, uint32_t item4,
                  uint32_t item5, uint32_t item6, uint32_t item7, uint32_t item8) {
    // The array position is the equipment slot number, so the parameter order must stay as it is.
    // An item of 0 empties its slot.
    const uint32_t items[kChEquipmentSlots] = {item0, item1, item2, item3, item4, item5, item6, item7, item8};
    for (uint32_t slot = 0; slot < kChEquipmentSlots; ++slot)
        ChCliEquipSlotSet(agentId, slot, items[slot]);
}

void ChCliOnMsga7(uint32_t agentId, uint32_t primary, uint32_t secondary) {
    if (agentId == 0) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsga7: professions %u/%u for agent 0 dropped", primary,
                       secondary);
        return;
    }
    AvSetCharProfessions(agentId, primary, secondary);
}

void ChCliOnMsgbf(uint32_t agentId) {
    if (agentId == 0)
        return;
    AvCharRefreshLook(agentId);
    // Agent 0 has already returned, so a controlled id of 0 can't match. The message carries the
    // agent id itself, not a pointer to a payload.
    if (agentId == ChCliGetControlledAgentId())
        ChCliGetContext()->world->postUi(UI_MSG_CONTROLLED_LOOK, agentId);
}

void ChCliOnMsg48(uint32_t agentId, uint32_t byte) {
    AvCharSetStateBit(agentId, byte);
}

void ChCliOnMsg5c(uint32_t agentId, uint32_t otherAgentId, uint32_t value) {
    const uint32_t controlled = ChCliGetControlledAgentId();
    // The effect is shown on the other agent, but only when the message names the agent this
    // client controls. The test against 0 keeps a message for agent 0 from matching while nothing
    // is controlled.
    if (controlled != 0 && agentId == controlled)
        AvCharSetNpcEffect(otherAgentId, value);
}

void ChCliOnMsga2(const AgentPosition *point, uint32_t value, uint32_t number, uint32_t byte1, uint32_t byte2) {
    AvWorldEffect(point->x, point->y, point->plane, value, number, byte1, byte2);
}

void ChCliOnMsg87(uint32_t index, uint32_t value1, uint32_t value2, uint32_t word1, uint32_t word2, uint32_t word3,
                  uint32_t word4, uint32_t word5, uint32_t number1, uint32_t number2, uint32_t number3,
                  uint32_t number4, uint32_t number5, uint32_t byte1, uint32_t byte2, uint32_t byte3, uint32_t byte4,
                  uint32_t byte5) {
    const uint32_t words[5] = {word1, word2, word3, word4, word5};
    const uint32_t numbers[5] = {number1, number2, number3, number4, number5};
    const uint32_t bytes[5] = {byte1, byte2, byte3, byte4, byte5};
    AvMannequinSetLook(index, value1, value2, words, numbers, bytes);
}

void ChCliOnMsg88(uint32_t index) {
    AvMannequinRemove(index);
}

void ChCliOnMsg89(uint32_t index, const uint32_t *block) {
    float values[5];
    // The five words hold float bit patterns, so they are copied, not converted: 0x3F800000 must
    // become 1.0, not 1065353216. The first three floats go on as one array and the last two as
    // another, so block must hold at least five words.
    std::memcpy(values, block, sizeof values);
    AvMannequinPlace(index, values, values + 3);
}

void ChCliOnMsg94(uint32_t agentId, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    // Updating in place keeps the list at one entry per agent, which ChCliAgentValueRemove relies
    // on. The notice below is posted even when the value is unchanged.
    if (ChCliAgentValue *entry = AgentValueFind(context, agentId))
        entry->value = value;
    else
        ArrayPush(&context->agentValues, ChCliAgentValue{agentId, value});
    const uint32_t payload[2] = {agentId, value};
    context->world->postUi(UI_MSG_AGENT_VALUE, UiWord<UI_MSG_AGENT_VALUE>(payload));
}

void ChCliOnMsga5(uint32_t agentId, const AgentPosition *point, uint32_t value1, uint32_t value2, uint32_t value3,
                  uint32_t) {
    const uint32_t type = agentId ? EquipAgentType(agentId) : 0;
    // Type 0 covers both agent 0 and an agent nobody knows. A type other than 0, 1 or 2 passes
    // this test and is then ignored without a log line.
    if (type == 0) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsga5: agent %u does not exist, action dropped", agentId);
        return;
    }
    if (type == 1)
        AvCharQueueActionAt(agentId, point->x, point->y, point->plane, value1, value2, value3);
    else if (type == 2)
        AvGadgetActionAt(agentId, point->x, point->y, point->plane, value1, value2, value3);
}

void ChCliOnMsga8(uint32_t agentId, uint32_t value1, uint32_t value2) {
    // Routed by type as in ChCliOnMsga5, except that an unknown agent is dropped silently.
    const uint32_t type = agentId ? EquipAgentType(agentId) : 0;
    if (type == 1)
        AvCharQueueAction(agentId, 12, value1, value2);
    else if (type == 2)
        AvGadgetActionPair(agentId, value1, value2);
}

void ChCliOnMsgaa(uint32_t agentId, uint32_t fileId) {
    // The range is checked before FileIdName turns the id into a name, as EquipSwapAura does
    // before its preload.
    if (fileId == 0 || fileId > kFileMaxId) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgaa: agent %u sound file id %u out of range, dropped", agentId,
                       fileId);
        return;
    }
    AvCharPlaySound(agentId, FileIdName(fileId).name, 4);
}
