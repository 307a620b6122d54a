// The guild client's least form: no table, no stamp.
#include "Client/Guild/GuCliApi.h"

uint32_t GuCliGetTravelStamp() {
    return 0;
}

void GuCliClearOwnGuild() {}

void GuCliClearGuildTable() {}

void GuCliReset() {}
