// Character messages that belong to the hero, observer, score and team
// modules: the handler finds nothing of its own and hands the fields on, in
// message order and unchanged. A few do more: the skill-bar bit test
// (0x82), the skill capture and deck reset notices (0xd6, 0xe0), the file
// requests (0x6a), the score staging (0xc0, 0xc2, 0xc3) and the removal of
// an agent from every module (0xf9).
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliEquip.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

void ChCliFwdPost(ChCliContext *context, uint32_t code, const void *payload) {
    context->world->postUi(code, reinterpret_cast<uintptr_t>(payload));
}

}  // namespace

void ChCliOnMsg35(uint32_t number, uint32_t id) {
    PyCliOnCharMessage35(number, id);
}

void ChCliOnMsg66(uint32_t id, const AgentPosition *point) {
    CommandMoveToPoint(id, point);
}

void ChCliOnMsg72(uint32_t number, uint32_t id, uint32_t value1, uint32_t value2) {
    HeroActivate(number, id, value1, value2);
}

// 0x73 has no ninth value, looks or name: the stub passes zeros and null.
void ChCliOnMsg73(const uint32_t *values, uint32_t ninth, const uint32_t *first, const uint32_t *second,
                  const char16_t *name) {
    HeroDataAdd(values[0], values + 1, ninth, first, second, name);
}

void ChCliOnMsg75(uint32_t id) {
    HeroDeactivate(id);
}

void ChCliOnMsg76(uint32_t number) {
    HeroDisable(number);
}

void ChCliOnMsg77(uint32_t number) {
    HeroEnable(number);
}

void ChCliOnMsg79(uint32_t number, uint32_t value) {
    HeroSetValue(number, value);
}

void ChCliOnMsgad(uint32_t id, uint32_t byte) {
    ChCliObserverWatchAgent(id);
    if (byte)
        AvSetTarget(id);
}

void ChCliOnMsgae(uint32_t value, uint32_t) {
    ChCliObserverWatchMarker(value);
    AvSetTarget(0);
}

// A file the server names is asked for once: the sorted set remembers every
// id requested on this map. A server may name any number of ids: past
// kChCliRequestedFilesMax on one map the rest are refused, so neither the
// set nor the download queue grows without bound.
void ChCliOnMsg6a(uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    if (context->requestedFiles.count >= kChCliRequestedFilesMax &&
        !ChCliSortedFind(&context->requestedFiles, value)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg6a: file %u past the %u files a map may ask for, dropped",
                       value, kChCliRequestedFilesMax);
        return;
    }
    uint32_t inserted = 0;
    ChCliSortedFindOrInsert(&context->requestedFiles, value, &inserted);
    if (inserted)
        context->cmdWorld->queueFile(value);
}

// The skill-bar module's second bit set (message 0xdc) answers whether the
// skill's bit is set; a skill past its words is not.
void ChCliOnMsg82(uint32_t id, uint32_t number) {
    ChCliContext *context = ChCliGetContext();
    const CBitArray &bits = context->skillKnowledge.learned;
    const uint32_t word = number / 32;
    const uint32_t flag = word < bits.count ? (bits.data[word] >> (number % 32)) & 1 : 0;
    const uint32_t payload[3] = {number, id, flag};
    ChCliFwdPost(context, UI_MSG_SKILL_BIT, payload);
}

void ChCliOnMsgd6() {
    ChCliFwdPost(ChCliGetContext(), UI_MSG_SKILL_CAPTURE, nullptr);
}

void ChCliOnMsge0(uint32_t id, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    const ChCliCmdWorld &world = *context->cmdWorld;
    world.prefSetEnum(kChCliPrefDeckEnum, value);
    world.prefSetEnum(kChCliPrefDeckEnum2, kChCliPrefDeckEnum2Value);
    for (uint32_t flag = kChCliPrefDeckFlagFirst; flag <= kChCliPrefDeckFlagLast; ++flag)
        world.prefSetFlag(flag, 1);
    context->world->postUi(UI_MSG_DECK_RESET, value);
    const uint32_t payload[1] = {id};
    ChCliFwdPost(context, UI_MSG_SKILLBAR_CHANGED, payload);
}

void ChCliOnMsgc0(uint32_t count, const uint32_t *elements) {
    CArray<uint32_t> &staging = ChCliGetContext()->scoreStaging;
    if (count > kChCliScoreStagingMax - staging.count) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgc0: %u score words past the %u staged dropped", count,
                       staging.count);
        return;
    }
    const uint32_t at = staging.count;
    ArrayGrow(&staging, at + count, at + count);
    if (count)
        std::memcpy(staging.data + at, elements, size_t(count) * sizeof(uint32_t));
}

// The staged words are used up either way: a dropped table or row must not
// leave them to the next one.
void ChCliOnMsgc2(uint32_t rowCount, uint32_t columnMask) {
    ChCliContext *context = ChCliGetContext();
    if (ChCliScoreSetAll(rowCount, columnMask, context->scoreStaging.count, context->scoreStaging.data))
        ChCliFwdPost(context, UI_MSG_SCORE_SET, nullptr);
    ArrayDestroy(&context->scoreStaging);
}

void ChCliOnMsgc3(uint32_t row, uint32_t columnMask) {
    ChCliContext *context = ChCliGetContext();
    const uint32_t rowCount =
        ChCliScoreSetRow(row, columnMask, context->scoreStaging.count, context->scoreStaging.data);
    if (rowCount) {
        const uint32_t payload[1] = {rowCount};
        ChCliFwdPost(context, UI_MSG_SCORE_UPDATE, payload);
    }
    ArrayTruncate(&context->scoreStaging, 0);
}

// The agent is gone: every module that keeps a record of it lets it go, in
// this order, and so does the agent value list.
void ChCliOnMsgf9(uint32_t agentId) {
    ChCliAttribRemoveAgent(agentId);
    ChCliBuffRemoveAgent(agentId);
    ChCliHeroRemoveAgent(agentId);
    ChCliPetRemoveAgent(agentId);
    ChCliProfessionRemove(agentId);
    ChCliSkillBarRemove(agentId);
    ChCliAgentValueRemove(agentId);
}
