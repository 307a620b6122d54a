// The party client's least form: nothing is kept, so nothing is reset.
#include "Client/Party/PyCliApi.h"

void PyCliReset() {}
