// The vertex shader generator.
#include "Engine/Dx/Dx9Int.h"

uint32_t Dx9ShaderGenCreate(Dx9ShaderCache *, Dx9ConstantMap *, uint32_t, uint32_t, uint32_t, const uint32_t *,
                            uint32_t) {
    return 0;  // replaced by the generator itself in the next commits
}
