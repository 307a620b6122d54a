// The cinematic client's least form: nothing is kept, so nothing is reset.
#include "Client/Cinematic/CiCliApi.h"

void CiCliReset() {}
