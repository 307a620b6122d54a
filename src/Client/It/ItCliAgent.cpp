// Items lying in the world: agents of type 4, whose data word is the item
// id. The item client notes which agent shows which item and has the
// avatars made and removed; a running assignment's owner shows at once.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Av/AvApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/It/ItemTimer.h"

namespace {

inline constexpr uint32_t kItCliAgentType = 4;

void ItCliAgentCreated(uint32_t agentId, uint32_t itemId) {
    ItCliItem *item = ItCliItemFind(itemId);
    if (!item) {
        LogRateLimited(2, __FILE__, __LINE__, "ItCliAgent: agent %u shows item %u, which does not exist", agentId,
                       itemId);
        return;
    }
    item->agent = agentId;
    AvItemAgentCreate(agentId, itemId);
    if (item->state & kItCliStateAssigned) {
        uint32_t owner;
        if (ItCliItemTimerGetOwner(itemId, &owner))
            AvItemAgentSetOwner(agentId, owner);
        else
            LogRateLimited(2, __FILE__, __LINE__, "ItCliAgent: item %u is assigned without a timer", itemId);
    }
}

void ItCliAgentRemoved(uint32_t agentId, uint32_t itemId) {
    // The avatar goes whatever became of the item; the record stays.
    AvItemAgentRemove(agentId);
    ItCliItem *item = ItCliItemFind(itemId);
    if (!item) {
        LogRateLimited(2, __FILE__, __LINE__, "ItCliAgent: agent %u of item %u, which does not exist, removed", agentId,
                       itemId);
        return;
    }
    if (item->agent == agentId)
        item->agent = 0;
}

void ItCliAgentOnEvent(const AgEventFields *event) {
    if (event->kind == kAgEventCreated)
        ItCliAgentCreated(event->agentId, event->agentData);
    else if (event->kind == kAgEventRemoved)
        ItCliAgentRemoved(event->agentId, event->agentData);
}

// The agent's data word is the item id it shows.
AgEventHandler ItCliAgentCreate(uint32_t, uint32_t itemId, uint32_t *data) {
    *data = itemId;
    return ItCliAgentOnEvent;
}

}  // namespace

void ItCliAgentRegister() {
    AgRegisterType(kItCliAgentType, ItCliAgentCreate);
}

#if VD_TEST_BUILD
AgTypeCreateFn ItCliAgentFactoryForTest() {
    return ItCliAgentCreate;
}
#endif
