// The back-end entries by type and the callback table handed to them.
#include "App/PrefApi.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Gr/GrPriv.h"

namespace {

// Types 2 and 3 as registered; type 4 is always the null entry.
DdiEntry g_entries[2] = {nullptr, nullptr};

// Fills slot 1, so a back end that calls it gets a harmless return instead of a jump through null.
void DdiEmpty() {}

// Slots 27 and 28: the two kinds of program.
void DdiGetMaterialProgram9(uint32_t programId, uint32_t *size, const uint8_t **data, uint32_t *nameCount,
                            const char *const **names) {
    // The slot's signature has no room for the program kind, so each wrapper fixes it: this one
    // looks the id up as kGrIdProgram, the next as kGrIdProgramArg.
    DdiGetMaterialProgram(kGrIdProgram, programId, size, data, nameCount, names);
}
void DdiGetMaterialProgram10(uint32_t programId, uint32_t *size, const uint8_t **data, uint32_t *nameCount,
                             const char *const **names) {
    DdiGetMaterialProgram(kGrIdProgramArg, programId, size, data, nameCount, names);
}

// Filled by position, so the order here is the slot numbering. Neighbours with equal signatures,
// such as slots 36 and 37, could be swapped without a compile error, and an entry left off the end
// would become null.
const DdiCallbacks kCallbacks = {
    DdiGetTextureSet,
    DdiEmpty,
    DdiDeviceGetShaderConstants,
    DdiDeviceGetParam,
    DdiDeviceGetMode,
    DdiDeviceGetParentWindow,
    DdiDeviceGetTitle,
    DdiDeviceSetParam,
    DdiDeviceSelectMode,
    DdiDeviceNotifyReset,
    DdiDynGetVertexFormat,  // 10..13: dynamic geometry
    DdiDynGetIndexCount,
    DdiDynGetVertexCount,
    DdiDynOutput,
    DdiFvfComputePlaneDistances,  // 14, 15: vertex formats
    DdiFvfConvertVertices,
    DdiGeosetIndexData,  // 16, 17: geosets
    DdiGeosetVertexData,
    DdiIdCreated,
    DdiModelGetUserValue,
    DdiPerfAddCounter,
    DdiPerfGraphDescribe,
    DdiPerfGraphSetTag,
    DdiGetMaterialPass,
    DdiShaderConstantRegister,
    DdiShaderConstantGetName,
    DdiFindMaterialChunk,
    DdiGetMaterialProgram9,
    DdiGetMaterialProgram10,
    DdiIsMaterialFileBased,
    DdiTextureDropCopy,
    DdiTextureBltLevel,
    DdiTextureBltRect,
    DdiTextureCubeBlt,
    DdiTextureDescribe,
    DdiTextureGetFormat,
    DdiTextureGetKind,
    DdiTextureIdInUse,
    DdiViewGetMatrices,  // 38..43: transform reads
    DdiModelGetDepthRows,
    DdiModelGetTransforms,
    DdiModelGetMatrices,
    DdiModelGetBumpMatrices,
    DdiModelGetTextureMatrices,
};

}  // namespace

// Ignores even the byte count, so an empty send also gets 7, and output pointers inside the
// records are never written.
DdiResult DdiNullEntry(uint32_t, uint32_t, const DdiCommand *) {
    return kDdiUnavailable;
}

DdiEntry GrDdiRegisterEntry(uint32_t type, DdiEntry entry) {
    ASSERT(type == kDdiTypeDx8 || type == kDdiTypeDx9);
    // Type 2 maps to index 0 and type 3 to index 1. The raw slot is returned, so a first
    // registration yields null, not DdiNullEntry.
    DdiEntry previous = g_entries[type - kDdiTypeDx8];
    g_entries[type - kDdiTypeDx8] = entry;
    // From the first back end on, the preferences' hardware probe asks the
    // graphics hardware instead of taking its lowest results.
    PrefSetDeviceQuery(GrDeviceReadHardwareCaps);
    return previous;
}

DdiEntry GrDdiGetEntry(uint32_t type) {
    ASSERTMSG(type >= kDdiTypeDx8 && type <= kDdiTypeNull, "unknown back-end type");
    // Type 4 must be tested first: its index would be 2, past the end of the array.
    if (type == kDdiTypeNull || !g_entries[type - kDdiTypeDx8])
        return DdiNullEntry;
    return g_entries[type - kDdiTypeDx8];
}

const DdiCallbacks *GrDdiGetCallbacks() {
    return &kCallbacks;
}

#if VD_TEST_BUILD
// Returns types 2 and 3 to the null entry and removes the probe that registration installed.
void GrDdiResetForTest() {
    g_entries[0] = g_entries[1] = nullptr;
    PrefSetDeviceQuery(nullptr);
    GrDdiChooseTypeResetForTest();
}
#endif

void GrDebugTrace(const char *, uint32_t, const char *) {}
