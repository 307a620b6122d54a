// A message the server sends that carries nothing the client keeps: decoded
// and accepted, and nothing happens.
#include "Client/Mission/MsCliMsg.h"

void MsCliOnMsg18f(uint32_t) {}
