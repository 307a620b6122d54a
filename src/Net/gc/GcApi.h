// The server client layer (Gc): its start and end. The connections, the
// auth and game protocols, the requests and the portal login library come
// with the network client; until then the layer starts without a portal and
// without connections.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

struct EvtContext;

// Starts the layer on the calling thread's event context, which receives
// every notification; port is the file cache client's port. 1 on success,
// 0 when the portal binding reports an error. REQUIRES: a current context.
uint32_t GcInit(uint32_t port);
// Ends the layer; safe when GcInit never ran.
void GcShutdown();
// The context GcInit kept; null before it and after GcShutdown.
EvtContext *GcGetContext();
// Whether the portal login library was bound at GcInit.
uint32_t GcPortalIsInitialized();
