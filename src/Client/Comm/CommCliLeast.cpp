// The communication texts's least form: nothing is kept, so nothing is reset.
#include "Client/Comm/CommCliApi.h"

void CommCliReset() {}
