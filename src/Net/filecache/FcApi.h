// The file cache client: what the rest of the client asks of it before it
// has started. Batches, servers and the archive writer come with it.
#pragma once

#include <cstdint>

// The client port read from the client profile when the client starts; 0
// before that.
uint32_t FcGetClientPort();
