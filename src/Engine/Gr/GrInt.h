// The graphics core's inside: the common base of graphics objects with an
// id and the id tables shared with the back ends. For the folder only.
//
// This is the least form the transform and view modules need until the
// device's own id tables arrive; its declarations are a subset of theirs.
//
// Thread rules: the rendering thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrApi.h"

// Kinds of ids, which are also the object types of the objects that hold them.
enum GrIdKind : uint32_t {
    kGrIdTextureSet = 0,
    kGrIdDevice = 1,
    kGrIdDynamic = 2,
    kGrIdView = 3,
    kGrIdGeosetIndex = 4,
    kGrIdGeosetVertex = 5,
    kGrIdModel = 6,
    kGrIdPerfGraph = 7,
    kGrIdMatImpl = 8,
    kGrIdProgram = 9,
    kGrIdProgramArg = 10,
    kGrIdTexture = 11,
    kGrIdKindCount = 12,
    kGrIdReleased = 12,  // the object type once the id is gone
};
inline constexpr uint32_t kGrNoId = 0xFFFFFFFFu;

// Device parameters read by the transform stacks.
enum : uint32_t {
    kGrParamWidth = 10,
    kGrParamHeight = 11,
};

// The base of every graphics object with an id: construction takes an id of
// its kind, destruction gives it back.
class GrIdObject : public CHandleObject {
public:
    explicit GrIdObject(uint32_t kind);
    ~GrIdObject() override;

    uint32_t id = kGrNoId;
    uint32_t type;  // the kind, kGrIdReleased after the id was given back
};

// REQUIRES: object not null. The most recently freed id of the table, else a new one.
uint32_t GrIdRegister(uint32_t kind, GrIdObject *object);
// Frees the object's id. REQUIRES: the object has one.
void GrIdUnregister(GrIdObject *object);
// Null for an id outside the table or not in use (no assertion).
GrIdObject *GrIdFind(uint32_t kind, uint32_t id);
