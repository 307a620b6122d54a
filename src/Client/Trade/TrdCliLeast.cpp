// The trade client's least form: nothing is kept, so nothing is reset.
#include "Client/Trade/TrdCliApi.h"

void TrdCliReset() {}
