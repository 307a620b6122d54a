// The own guild's history events in arrival order.
#include "Base/rtl/Str.h"
#include "Client/Guild/GuCliAllianceInt.h"

GuCliEventList::GuCliEventList() : host(GuCliDefaultHost()) {}

GuCliEventList::~GuCliEventList() {
    EventClear(this);
}

void EventAdd(GuCliEventList *events, uint32_t time, const char16_t *text) {
    auto *event = new GuildEventRecord{};
    event->time = time;
    StrCopyW(event->text, text, kGuildEventChars);
    // Taken before the push, so the id is the event's index in byId: the first event gets 0, the
    // third gets 2.
    event->id = events->byId.count;
    ArrayPush(&events->byId, event);
    const uintptr_t word = reinterpret_cast<uintptr_t>(event);
    events->host->postUi(UI_MSG_GUILD_EVENT_ADD, &word, 1);
}

void EventClear(GuCliEventList *events) {
    for (GuildEventRecord *event : events->byId)
        delete event;
    // The loop leaves deleted pointers behind; dropping them keeps a later clear, such as the
    // destructor's, from deleting them again.
    ArrayTruncate(&events->byId, 0);
}

const GuildEventRecord *EventAt(const GuCliEventList *events, uint32_t id) {
    return GuCliSlotAt(&events->byId, id);
}
