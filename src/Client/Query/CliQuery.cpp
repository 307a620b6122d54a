// The queries the client-state modules make of the modules above their own
// floor, and their installation.
#include "Client/Query/CliQueryApi.h"

#include "Client/Char/ChCliApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsCliFlowApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"

namespace {

// The mission client's tournament record: its state value is the id of the
// player's registration for it (0 when not registered).
uint32_t PyTournamentState(uint32_t tournamentId, uint32_t *state) {
    *state = 0;
    if (!MsCliTournGet(tournamentId))
        return 0;
    *state = MsCliTournGetRegistrationId(tournamentId);
    return 1;
}

}  // namespace

void CliQueryInstall() {
    CommCliInstallQueries(ChCliPlayerGetDisplayName);
    PyCliInstallQueries(PyTournamentState, MsCliTournNotify, ChCliPlayerGetAgentId, MsCliGetMapId);
    GuCliInstallQueries(MsCliGetCharacterName);
    MsCliFlowInstallResets(ChCliReset);
}
