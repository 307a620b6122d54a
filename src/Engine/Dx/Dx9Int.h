// Inside the Direct3D 9 back end: the device object, the back-end-wide state
// and the routines its files share. The Direct3D 9 back end runs beside the
// Direct3D 8 one (type 3 against type 2) and shares its helpers (DxInt.h).
//
// Thread rules: everything here runs on the one render thread that the entry
// records; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Gr/GrDdi.h"

struct IDirect3DDevice9;
struct DxPerfHud;

// The entry of type 3 (a DdiEntry) and one record's dispatch; *step gets the
// bytes the record covers (a draw batch's byte count for DDI_CMD_DRAW_BATCH).
struct Dx9Device;
DdiResult Dx9DdiEntry(uint32_t deviceId, uint32_t byteCount, const DdiCommand *records);
DdiResult Dx9DdiDispatch(uint32_t deviceId, Dx9Device *device, const DdiCommand *cmd, uint32_t *step);

// A geoset's index or vertex data held by the buffer manager.
struct Dx9SetSlot {
    void *alloc;
    uint32_t count;
};

// The vertex and index buffers of a device: allocations released by the core
// wait here until the frame that may still draw from them has ended.
struct Dx9BufferManager {
    CArray<void *> freeLater{16};
};
void Dx9BufferDeferFree(Dx9BufferManager *buffers, void *alloc);

// The back end's texture object of one texture id.
struct Dx9Texture {
    uint32_t id;
};
// Destroys the texture object of the id (nothing when there is none).
void Dx9TextureRelease(Dx9Device *device, uint32_t textureId);

// A stage object (the material program of one program id). Its destruction
// empties its own entry of the device's table.
class CDx9StageObject {
  public:
    CDx9StageObject(Dx9Device *device, uint32_t id);
    virtual ~CDx9StageObject();
    Dx9Device *device;
    uint32_t id;
};

struct Dx9Device {
    uint32_t id;
    IDirect3DDevice9 *d3dDevice;  // null: no Direct3D device
    uint32_t lost;
    uint32_t driverError;
    uint32_t inScene;
    DxPerfHud *perfHud;  // null until first shown
    Dx9BufferManager *buffers;
    CArray<Dx9SetSlot> indexSets{32};   // geoset index data by id (kind 4)
    CArray<Dx9SetSlot> vertexSets{16};  // geoset vertex data by id (kind 5)
    CArray<CDx9StageObject *> stageObjects{32};  // by program id (kind 8)
    CArray<Dx9Texture *> textures{64};           // by texture id (kind 11)
};

struct Dx9Globals {
    uint32_t threadId;
    DdiCallbacks callbacks;  // the copy of the core's table
};
Dx9Globals &Dx9Global();

// The adapter commands, answered without a device record (Dx9Enum.cpp).
DdiResult Dx9EnumGetCaps(const DdiCmdGetCaps *cmd);
DdiResult Dx9EnumModes(const DdiCmdEnumModes *cmd);
