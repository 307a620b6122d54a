// The character state emptied when the player leaves a map, member by member
// in a fixed order: the modules reset their own tables, the server's sounds
// fade out, and the agent, NPC and player tables go last, since the steps
// before may still look agents up by them. The context and what the next
// map needs (explored map, location bits, player flags, server bits) stay.
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliSound.h"

void ChCliReset() {
    ChCliContext *context = ChCliGetContext();

    ChCliPointsReleasePanel(context);

    ArrayDestroy(&context->chatLine);
    ArrayDestroy(&context->speechText);
    ArrayDestroy(&context->offersA);
    ArrayDestroy(&context->offersB);
    // The explored-map staging and the marker table go together: the map
    // knowledge block frees both, keeping the explored map itself.
    ChCliMapKnowRelease(context);
    ArrayDestroy(&context->locationEntries);
    ArrayDestroy(&context->scoreStaging);

    ChCliListClear(&context->vitals);
    ChCliListClear(&context->minions);

    context->mapViewPosition[0] = kChCliNoCoordinate;
    context->mapViewPosition[1] = kChCliNoCoordinate;
    context->mapViewPlane = 0;

    ChCliAttribReleaseAll(context);
    ChCliListClear(&context->damage);
    ChCliBuffReleaseAll(context);

    ChCliQuestLogClear(context);

    context->displayFlags = 0;
    ArrayDestroy(&context->requestedFiles);
    for (uint32_t &word : context->effectStaging)
        word = 0;
    ChCliListClear(&context->objectives);
    ArrayDestroy(&context->availableAgents);

    ChCliHeroRelease(context);
    ArrayDestroy(&context->agentValues);

    ChCliMoraleTableClear(context);
    context->stat10Value = 0;
    ChCliObserverReset(context);

    // The stop position last sent: the steering's copy and the commands'.
    context->lastSyncPosition = kAgNoPosition;
    context->lastStopPosition[0] = kChCliNoCoordinate;
    context->lastStopPosition[1] = kChCliNoCoordinate;
    context->lastStopPlane = 0;
    context->pointsPublishCounter = 0;
    context->ownPlayerNumber = 0;
    context->controlled = nullptr;
    context->formationValue = 0;
    context->value7c = 0;
    context->value7d = 0;
    context->ownGroupKey = 0;
    context->stat64Agent = 0;
    ChCliTextFree(&context->ownNameOverride);

    ChCliPetRelease(context);
    ChCliListClear(&context->professions);
    ChCliSkillBarReleaseAll(context);
    ChCliSkillKnowledgeRelease(context);

    ChCliServerSoundsStop(context, kChCliServerSoundFadeMs);

    context->points = {};
    for (uint32_t &value : context->singleValues)
        value = 0;

    ChCliListClear(&context->agents);
    // The map marker table was emptied with the map knowledge staging above.

    ChCliListClear(&context->npcs);
    ChCliListClear(&context->players);
    ChCliListClear(&context->titles);

    context->valuePair[0] = 0;
    context->valuePair[1] = 0;
}
