// The two short lists that follow the current mission: the damage monitor's
// lines (a text and a value, in arrival order) and the mission objectives
// (sorted by id, a text and flags). Both empty when the server starts
// reporting the player's agent.
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

void DamagePostId(ChCliContext *context, uint32_t code, uint32_t id) {
    const ChCliIdMsg msg{id};
    context->world->postUi(code, reinterpret_cast<uintptr_t>(&msg));
}

}  // namespace

void ChCliOnMsgba(const char16_t *text, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    ChCliDamageEntry *entry = ChCliListInsert(&context->damage, context->damage.count);
    entry->value = value;
    ChCliTextAssign(&entry->text, ChCliTextOrEmpty(text));
    const ChCliDamageLineMsg msg{entry->text, value};
    context->world->postUi(UI_MSG_DAMAGE_LINE, UiWord<UI_MSG_DAMAGE_LINE>(&msg));
}

void ChCliOnMsgbb() {
    ChCliContext *context = ChCliGetContext();
    ChCliListClear(&context->damage);
    context->world->postUi(UI_MSG_DAMAGE_CLEARED, 0);
}

void ChCliOnMsgbc(uint32_t id, uint32_t flags, const char16_t *text) {
    ChCliContext *context = ChCliGetContext();
    uint32_t inserted;
    ChCliObjectiveRecord *objective = ChCliSortedFindOrInsert(&context->objectives, id, &inserted);
    // A repeated objective keeps what it was first given.
    if (!inserted)
        return;
    ChCliTextAssign(&objective->text, ChCliTextOrEmpty(text));
    objective->flags = flags;
    const ChCliObjectiveMsg msg{id, objective->text, flags};
    context->world->postUi(UI_MSG_OBJECTIVE_ADDED, UiWord<UI_MSG_OBJECTIVE_ADDED>(&msg));
}

void ChCliOnMsgbd(uint32_t id) {
    ChCliContext *context = ChCliGetContext();
    ChCliObjectiveRecord *objective = ChCliSortedFind(&context->objectives, id);
    if (!objective)
        return;
    objective->flags |= kChCliObjectiveDone;
    DamagePostId(context, UI_MSG_OBJECTIVE_DONE, id);
}

void ChCliOnMsgbe(uint32_t id, const char16_t *text) {
    ChCliContext *context = ChCliGetContext();
    ChCliObjectiveRecord *objective = ChCliSortedFind(&context->objectives, id);
    if (!objective)
        return;
    ChCliTextAssign(&objective->text, ChCliTextOrEmpty(text));
    DamagePostId(context, UI_MSG_OBJECTIVE_TEXT, id);
}

void ChCliOnMsgac() {
    ChCliContext *context = ChCliGetContext();
    ChCliListClear(&context->damage);
    ChCliListClear(&context->objectives);
    context->lastStopPosition[0] = kChCliNoCoordinate;
    context->lastStopPosition[1] = kChCliNoCoordinate;
    context->lastStopPlane = 0;
    context->world->postUi(UI_MSG_AGENT_INIT_REPORTING, 0);
}
