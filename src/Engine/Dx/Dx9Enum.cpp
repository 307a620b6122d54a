// The adapters of the Direct3D 9 back end as the core asks for them.
#include "Engine/Dx/Dx9Int.h"

// The Direct3D 9 library is not bound yet, so both queries report it
// missing and the core keeps the Direct3D 8 back end.
DdiResult Dx9EnumGetCaps(const DdiCmdGetCaps *) {
    return kDdiNoLibrary;
}

DdiResult Dx9EnumModes(const DdiCmdEnumModes *) {
    return kDdiNoLibrary;
}
