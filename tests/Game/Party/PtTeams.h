// The party windows' tests of a watched match: a team instance of the map
// with the given number of team entries (party ids from 1), one side each.
#pragma once

#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Const/ConstTestRows.h"

inline void PtTeamsForTest(uint32_t map, uint32_t count) {
    MissionDef d{};
    d.parentMap = kConstMissionCount;
    ConstSupplyMissionForTest(map, d);
    MsCliOnMsg19b(9, map, 1, 1, 0, 0);
    MsCliTeamReset(MsCliGetContext());
    for (uint32_t i = 0; i < count; ++i)
        MsCliOnMsg1af(i + 1, 100 + i, kMsnTeamPlayer, i + 1, 0, u"Team");
}
