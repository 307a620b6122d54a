// The quest log, damage list and objective handlers of the character client
// fed field values of any kind, with the windows' queries and choices in
// between. A handler must apply the message or drop it: no assertion, no
// read outside its fields, no unbounded allocation; every quest and
// objective an enumeration yields must answer its queries.
//
// Input: a sequence of steps. A byte b picks step b % 20; its fields follow
// as little-endian words (zeros when the input ends). A text takes up to 31
// characters from the next byte's count. A word whose top byte is 0xA5
// keeps its low byte only, so the few quests and objectives held are met
// often.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ChCliFuzzScope.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

// Reads what a broadcast's data points at, so a dangling one is the
// sanitizer's.
volatile uint32_t g_questFuzzSink;
void QuestFuzzReadUi(uint32_t code, uintptr_t data) {
    uint32_t sum = 0;
    switch (code) {
    case UI_MSG_QUEST_VALUES: {
        const auto *list = reinterpret_cast<const ChCliEntryList *>(data);
        for (uint32_t i = 0; i < list->count; ++i)
            sum += list->entries[i].value1 + list->entries[i].value2 + list->entries[i].value3;
        break;
    }
    case UI_MSG_DAMAGE_LINE:
        for (const char16_t *c = reinterpret_cast<const ChCliDamageLineMsg *>(data)->text; *c; ++c)
            sum += *c;
        break;
    case UI_MSG_OBJECTIVE_ADDED:
        for (const char16_t *c = reinterpret_cast<const ChCliObjectiveMsg *>(data)->text; *c; ++c)
            sum += *c;
        break;
    case UI_MSG_QUEST_ADD:
    case UI_MSG_QUEST_DETAILS:
    case UI_MSG_QUEST_ACTIVE_MOVED:
    case UI_MSG_QUEST_ACTIVE_SET:
    case UI_MSG_QUEST_MARKER:
        sum = reinterpret_cast<const ChCliQuestMsg *>(data)->flags;
        break;
    case UI_MSG_QUEST_REMOVED:
    case UI_MSG_OBJECTIVE_DONE:
    case UI_MSG_OBJECTIVE_TEXT:
        sum = reinterpret_cast<const ChCliIdMsg *>(data)->id;
        break;
    default:
        break;  // no data
    }
    g_questFuzzSink = g_questFuzzSink + sum;
}

// x and y by their bits: infinities and NaNs come as often as numbers.
AgentPosition QuestFuzzPoint(ChCliFuzzInput *in) {
    AgentPosition p{};
    const uint32_t x = in->Word(), y = in->Word();
    std::memcpy(&p.x, &x, sizeof p.x);
    std::memcpy(&p.y, &y, sizeof p.y);
    p.plane = in->Word();
    return p;
}

// Every quest and objective held answers its queries.
void QuestFuzzReadBack() {
    uint32_t cursor = 0;
    for (uint32_t id; (id = ChCliQuestEnum(&cursor)) != 0xFFFFFFFFu;) {
        ChCliQuestInfo info;
        ChCliQuestGetInfo(id, &info);
        ChCliQuestDescription description;
        uint32_t sum = info.text1[0] + info.text2[0] + info.flags;
        if (ChCliQuestGetDescription(id, &description))
            sum += description.description1[0] + description.description2[0] + description.detail[0];
        g_questFuzzSink = g_questFuzzSink + sum;
    }
    cursor = 0;
    for (uint32_t id; (id = ChCliObjectiveEnum(&cursor)) != 0xFFFFFFFFu;) {
        ChCliObjectiveInfo info;
        ChCliObjectiveGet(id, &info);
        g_questFuzzSink = g_questFuzzSink + info.text[0] + info.flags;
    }
    uint32_t id, map;
    AgentPosition where;
    g_questFuzzSink = g_questFuzzSink + ChCliQuestGetActive(&id, &where, &map) + id + map;
}

// The quest at an enumeration position, when there is one.
bool QuestFuzzPick(uint32_t n, uint32_t *questId) {
    const ChCliQuestTable &quests = ChCliGetContext()->questLog.quests;
    if (quests.count == 0)
        return false;
    *questId = quests[n % quests.count].questId;
    return true;
}

void QuestFuzzStep(uint8_t pick, ChCliFuzzInput *in) {
    char16_t a[32], b[32], c[32];
    switch (pick % 20) {
    case 0: {
        const uint32_t quest = in->Number();
        const AgentPosition p = QuestFuzzPoint(in);
        const uint32_t map = in->Word(), flags = in->Word();
        in->Name(a), in->Name(b), in->Name(c);
        ChCliOnMsg49(quest, &p, map, flags, a, b, c, in->Word());
        break;
    }
    case 1: {
        const uint32_t quest = in->Number(), flags = in->Word();
        in->Name(a), in->Name(b), in->Name(c);
        ChCliOnMsg50(quest, flags, a, b, c, in->Word());
        break;
    }
    case 2: {
        const uint32_t quest = in->Number();
        in->Name(a), in->Name(b);
        ChCliOnMsg4c(quest, a, b);
        break;
    }
    case 3: {
        const uint32_t quest = in->Number();
        in->Name(a);
        ChCliOnMsg54(quest, a);
        break;
    }
    case 4:
    case 5:
    case 6: {
        const uint32_t quest = in->Number();
        const AgentPosition p = QuestFuzzPoint(in);
        const uint32_t map = in->Word();
        (pick % 20 == 4 ? ChCliOnMsg4d : pick % 20 == 5 ? ChCliOnMsg51 : ChCliOnMsg53)(quest, &p, map);
        break;
    }
    case 7:
        ChCliOnMsg52(in->Number());
        break;
    case 8:
        ChCliOnMsg4a(in->Number());
        break;
    case 9: {
        // The stub hands at most 64 words; the handler checks the size it
        // is given all the same.
        uint32_t words[66] = {};
        const uint32_t bytes = in->Word() % (sizeof words + 1);
        for (uint32_t i = 0; i < bytes / 4; ++i)
            words[i] = in->Word();
        ChCliOnMsg4b(bytes, words);
        break;
    }
    case 10: {
        const uint32_t x = in->Word(), y = in->Word();
        ChCliOnMsg4e(x, y, in->Word());
        break;
    }
    case 11: {
        in->Name(a);
        ChCliOnMsgba(a, in->Word());
        break;
    }
    case 12:
        ChCliOnMsgbb();
        break;
    case 13: {
        const uint32_t id = in->Number(), flags = in->Word();
        in->Name(a);
        ChCliOnMsgbc(id, flags, a);
        break;
    }
    case 14:
        ChCliOnMsgbd(in->Number());
        break;
    case 15: {
        const uint32_t id = in->Number();
        in->Name(a);
        ChCliOnMsgbe(id, a);
        break;
    }
    case 16:
        ChCliOnMsgac();
        break;
    case 17: {
        uint32_t quest;
        if (QuestFuzzPick(in->Word(), &quest))
            ChCliQuestSetActive(quest);
        break;
    }
    case 18:
        ChCliQuestClearActive();
        break;
    default:
        ChCliQuestLogClear(ChCliGetContext());
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1 << 14))
        return 0;
    const ChCliFuzzScope scope(QuestFuzzReadUi);
    ChCliFuzzInput in{data, size};
    while (in.at < in.size) {
        QuestFuzzStep(in.data[in.at++], &in);
        QuestFuzzReadBack();
    }
    return 0;
}
