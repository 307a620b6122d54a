// What the world map takes from the quest windows until they arrive: the
// frontier layer collects no models.
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"

void GmMapFrontierLayerCollect(CArray<HGrModel> *) {}
