// The two simple kinds of avatar: gadgets (objects that play sequences and
// launch projectiles) and items lying in the world.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Avatar/AvInt.h"

namespace IAgentView {

class CGadget : public CAgent {
public:
    CGadget(AgentId agentId, uint32_t gadgetKind);
    ~CGadget() override;

    void MarkerColor(uint32_t selected, uint32_t out[2]) override;
    void NamePlate(NamePlateRecord *name, NamePlateRecord *title) override;
    void Refresh() override;
    uint32_t AnimStep(uint32_t culled, float elapsed, CArray<HGrModel> *models) override;
    uint32_t Filter(uint32_t filter, uint32_t *weight) override;
    void Event(CTrigger *trigger) override;

    CList<ActionChar> pending;  // through their queue link, newest first
    uint32_t kind = 0;
    uint32_t defFlags = 0;
    CList<CTrigger> triggers;   // through their owner link
};

class CItem : public CAgent {
public:
    CItem(AgentId agentId, uint32_t itemId);
    ~CItem() override;

    void MarkerColor(uint32_t selected, uint32_t out[2]) override;
    void NamePlate(NamePlateRecord *name, NamePlateRecord *title) override;
    void Update(float elapsed) override;
    uint32_t AnimStep(uint32_t culled, float elapsed, CArray<HGrModel> *models) override;
    uint32_t Filter(uint32_t filter, uint32_t *weight) override;
    void Event(CTrigger *trigger) override;

    AgentId owner = 0;
    uint32_t itemId = 0;
    HModel dropModel{};
    HModel groundModel{};
};

}  // namespace IAgentView

// Sequence ids and link locations of the gadgets and items.
inline constexpr uint32_t kAvSeqGadgetIdle = 0x36f05e31;
inline constexpr uint32_t kAvSeqGadgetActivate = 0x35e6ae29;
inline constexpr uint32_t kAvSeqGadgetLaunch = 0x6ebf21c4;
inline constexpr uint32_t kAvSeqItem = 0x303e5306;
inline constexpr uint32_t kAvLinkGadgetLaunch = 0x884e;
inline constexpr uint32_t kAvLinkItemDrop = 0x8ebf;
inline constexpr uint32_t kAvItemDropModelFile = 84584;
inline constexpr uint32_t kAvItemGroundModelFile = 23098;

// Gadgets. Create makes the avatar and enters it in the table (null when
// the table refuses the id).
IAgentView::CGadget *AvGadgetCreate(AgentId agentId, uint32_t gadgetKind);
void AvGadgetActivate(IAgentView::CGadget *gadget, uint32_t flags);
void AvGadgetIdle(IAgentView::CGadget *gadget, uint32_t flags);
void AvGadgetLaunchBegin(IAgentView::CGadget *gadget);
IAgentView::ActionChar *AvGadgetQueueActionRecord(IAgentView::CGadget *gadget, uint32_t code);
void AvGadgetQueueProjectile(IAgentView::CGadget *gadget, const MapPoint &target, float flightTime, uint32_t effect,
                             uint32_t c);
void AvGadgetQueueEffect(IAgentView::CGadget *gadget, uint32_t a, uint32_t b);
void AvGadgetSetTeamColor(IAgentView::CGadget *gadget, uint32_t team);
// The colour and emblem of a mission team entry.
void AvGadgetApplyMission(IAgentView::CGadget *gadget, uint32_t key);
void AvGadgetSwitchOff(IAgentView::CGadget *gadget, uint32_t on);
// Holds an item agent until the gadget's activation sequence ends.
void AvGadgetHoldItem(AgentId item, AgentId gadget);

// Items. Create makes the avatar and enters it in the table (null when the
// table refuses the id).
IAgentView::CItem *AvItemCreate(AgentId agentId, uint32_t itemId);
void AvItemBuildModel(IAgentView::CItem *item);
void AvItemAppear(IAgentView::CItem *item, uint32_t drop);
void AvItemSetOwner(IAgentView::CItem *item, AgentId owner);
void AvItemSetCarried(IAgentView::CItem *item, AgentId carrier);
// The appear and pick-up sounds of an item type (file ids).
void AvItemTypeSounds(uint32_t type, uint32_t *appear, uint32_t *pickUp);
#if VD_TEST_BUILD
uint32_t AvItemPendingCountForTest();
uint32_t AvItemCarriedCountForTest();
#endif
