// The item client's reset in its least form: no item records are kept yet.
#include "Client/It/ItCliApi.h"

void ItCliReset() {}
