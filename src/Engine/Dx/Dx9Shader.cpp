// The render-state module's side of the shader constants.
#include "Engine/Dx/Dx9Shad.h"

uint32_t Dx9ConstantId(const char *) {
    // filled by the blocks module
    return kDx9ConstBuiltInCount;
}
