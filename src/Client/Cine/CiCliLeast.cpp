// The cinematic client's least form: nothing is kept, so nothing is reset.
#include "Client/Cine/CiCliApi.h"

void CiCliReset() {}
