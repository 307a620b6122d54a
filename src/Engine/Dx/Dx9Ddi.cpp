// The entry of the Direct3D 9 back end: the render-thread rule, the device
// table by id, the walk over a buffer of records and the dispatch of each
// code. Unlike the Direct3D 8 entry it reads the device once per buffer,
// answers unknown codes with 9 instead of failing, and skips a draw batch only
// inside an open scene.
#include <cstring>

#include "Base/rtl/Array.h"
#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/Dx9Priv.h"
#include "Engine/Dx/Dx9PerfHud.h"
#include "Engine/Dx/DxApi.h"
#include "Engine/Dx/DxFace.h"
#include "Platform/PlatApi.h"

namespace {

using Devices = DxDeviceTable<Dx9Device, 64>;

void TrimDevices() {
    Devices::Trim(&Dx9Global().threadId);
}

using Handler = DdiResult (*)(Dx9Device *device, const DdiCommand *cmd);

template <typename Record, DdiResult (*Fn)(const Record *)>
DdiResult RecordOnly(Dx9Device *, const DdiCommand *cmd) {
    return Fn(reinterpret_cast<const Record *>(cmd));
}

template <typename Record, DdiResult (*Fn)(Dx9Device *, const Record *)>
DdiResult WithRecord(Dx9Device *device, const DdiCommand *cmd) {
    return Fn(device, reinterpret_cast<const Record *>(cmd));
}

// The rows by code. 5, 12, 21 to 25, 28 and 32 to 34 are carried out by the
// dispatcher itself around their handlers; 19, 25 and 31 are no command.
Handler g_handlers[kDdiCmdCodeCount] = {
    WithRecord<DdiCmdClear, Dx9DevClear>,  // 0 DDI_CMD_CLEAR
    WithRecord<DdiCmdClipPlanes, Dx9DevSetClipPlanes>,  // 1 DDI_CMD_CLIP_PLANES
    Dx9DevDestroyWindow,  // 2 DDI_CMD_DESTROY_WINDOW
    WithRecord<DdiCmdCopy, Dx9DevCopyToTexture>,  // 3 DDI_CMD_COPY
    WithRecord<DdiCmdCursor, Dx9DevSetCursor>,  // 4 DDI_CMD_CURSOR
    Dx9DevDestroy,  // 5 DDI_CMD_DESTROY
    WithRecord<DdiCmdWindowFlags, Dx9DevClearWindowFlags>,  // 6 DDI_CMD_WINDOW_FLAGS
    WithRecord<DdiCmdGetDeviceName, Dx9DevGetDeviceName>,  // 7 DDI_CMD_GET_DEVICE_NAME
    WithRecord<DdiCmdGetWindow, Dx9DevGetWindow>,  // 8 DDI_CMD_GET_WINDOW
    WithRecord<DdiCmdFog, Dx9DevSetFog>,  // 9 DDI_CMD_FOG
    WithRecord<DdiCmdHaze, Dx9DevSetHaze>,  // 10 DDI_CMD_HAZE
    WithRecord<DdiCmdIme, Dx9DevIme>,  // 11 DDI_CMD_IME
    WithRecord<DdiCmdInit, Dx9DevInit>,  // 12 DDI_CMD_INIT
    Dx9DevReset,  // 13 DDI_CMD_RESET
    WithRecord<DdiCmdPerfHud, Dx9PerfHudSwitch>,  // 14 DDI_CMD_PERF_HUD
    WithRecord<DdiCmdEndFrame, Dx9DevEndFrame>,  // 15 DDI_CMD_END_FRAME
    WithRecord<DdiCmdReadBack, Dx9DevReadBack>,  // 16 DDI_CMD_READ_BACK
    WithRecord<DdiCmdApplySettings, Dx9DevApplySettings>,  // 17 DDI_CMD_APPLY_SETTINGS
    WithRecord<DdiCmdSetRenderTarget, Dx9DevSetRenderTarget>,  // 18 DDI_CMD_SET_RENDER_TARGET
    nullptr,                                       // 19
    WithRecord<DdiCmdViewport, Dx9DevSetViewport>,  // 20 DDI_CMD_VIEWPORT
    WithRecord<DdiCmdDrawBatch, Dx9DrawBatch>,     // 21 DDI_CMD_DRAW_BATCH
    nullptr,                                       // 22..24 inside batches only
    nullptr,
    nullptr,
    nullptr,                                       // 25
    RecordOnly<DdiCmdGetCaps, Dx9EnumGetCaps>,     // 26 DDI_CMD_GET_CAPS
    RecordOnly<DdiCmdEnumModes, Dx9EnumModes>,     // 27 DDI_CMD_ENUM_MODES
    nullptr,                                       // 28 DDI_CMD_RELEASE
    WithRecord<DdiCmdSetLight, Dx9SetLight>,       // 29 DDI_CMD_SET_LIGHT
    WithRecord<DdiCmdPerfHudDraw, Dx9PerfHudSampleCmd>,  // 30 DDI_CMD_PERF_HUD_DRAW
    nullptr,                                       // 31
    WithRecord<DdiCmdPrepareProgram, Dx9PrepareProgram>,  // 32 DDI_CMD_PREPARE_PROGRAM
    WithRecord<DdiCmdCreateTextures, Dx9CreateTextures>,  // 33 DDI_CMD_CREATE_TEXTURES
    WithRecord<DdiCmdTextureOp, Dx9TextureUpdateRect>,  // 34 DDI_CMD_TEXTURE_OP
};

// Empties one geoset slot; its data go at the end of the frame.
template <typename Slot>
void ReleaseSlot(Dx9Device *device, CArray<Slot> &slots, uint32_t id) {
    if (id >= slots.count)
        return;
    Slot &slot = slots.data[id];
    if (slot.alloc && device->bufferMgr)
        Dx9BufferDeferFree(device->bufferMgr, slot.alloc);
    slot = {};
}

// What the back end holds per released id kind: 4, 5 geoset data; 7
// overlay graphs; 8 program objects; 11 textures.
constexpr bool KnownReleaseKind(uint32_t kind) {
    return kind == 4 || kind == 5 || kind == 7 || kind == 8 || kind == 11;
}

void Release(Dx9Device *device, const DdiCmdRelease *cmd) {
    switch (cmd->kind) {
    case 4:
        ReleaseSlot(device, device->indexSets, cmd->id);
        break;
    case 5:
        ReleaseSlot(device, device->vertexSets, cmd->id);
        break;
    case 7:
        if (device->perfHud)
            Dx9PerfHudRemoveGraph(device->perfHud, cmd->id);
        break;
    case 8:
        if (cmd->id < device->programs.count && device->programs.data[cmd->id]) {
            delete device->programs.data[cmd->id];
            DX_ASSERT(!device->programs.data[cmd->id], "Dx9Shader", 829, "program object left its entry");
        }
        break;
    case 11:
        Dx9TextureRelease(device, cmd->id);
        break;
    default:
        break;
    }
}

void DestroyDevice(Dx9Device *device) {
    Dx9ReleaseShaderState(device);
    for (uint32_t id = 0; id < device->textures.count; ++id)
        Dx9TextureRelease(device, id);
    Dx9BufferDestroyAll(device);
    delete device;
}

}  // namespace

Dx9Globals &Dx9Global() {
    static Dx9Globals globals{};
    return globals;
}

DdiResult Dx9DdiDispatch(uint32_t deviceId, Dx9Device *device, const DdiCommand *cmd, uint32_t *step) {
    const uint32_t code = cmd->code;
    *step = cmd->size;
    // Codes that reach a handler with the device record; an id without one
    // (never initialised, or destroyed earlier in the buffer) answers 4
    // instead of handing the handler a null record.
    const bool needsDevice = code <= 34 && code != DDI_CMD_INIT && code != DDI_CMD_GET_CAPS &&
                             code != DDI_CMD_ENUM_MODES && code != 19 && code != 25 && code != 31 &&
                             code != DDI_CMD_RELEASE && code != DDI_CMD_CREATE_TEXTURES &&
                             (code < DDI_CMD_DRAW_TEXTURE_SET || code > DDI_CMD_DRAW_GEOSET);
    if (code == DDI_CMD_DRAW_BATCH)
        *step = reinterpret_cast<const DdiCmdDrawBatch *>(cmd)->byteCount;
    if (needsDevice && !device) {
        if (code == DDI_CMD_DESTROY)
            TrimDevices();  // the core's slot for the id goes all the same
        return kDdiNoDevice;
    }
    switch (code) {
    case DDI_CMD_INIT: {
        memcpy(&Dx9Global().callbacks, reinterpret_cast<const DdiCmdInit *>(cmd)->callbacks,
               sizeof(DdiCallbacks));
        Dx9Device *created = new Dx9Device{};
        created->deviceId = deviceId;
        Devices::Slot(deviceId) = created;  // a record already there is overwritten untested
        return g_handlers[code](created, cmd);
    }
    case DDI_CMD_DESTROY: {
        const DdiResult result = g_handlers[code](device, cmd);
        CArray<Dx9Device *> &table = Devices::Get();
        if (deviceId < table.count && table.data[deviceId] == device)
            table.data[deviceId] = nullptr;
        DestroyDevice(device);
        TrimDevices();
        return result;
    }
    case DDI_CMD_GET_CAPS: {
        const DdiResult result = g_handlers[code](nullptr, cmd);
        TrimDevices();
        return result;
    }
    case DDI_CMD_ENUM_MODES:
        return g_handlers[code](nullptr, cmd);
    case DDI_CMD_DRAW_BATCH:
        if (device->inScene && (device->lost || device->driverError))
            return kDdiOk;
        return g_handlers[code](device, cmd);
    case DDI_CMD_DRAW_TEXTURE_SET:
    case DDI_CMD_DRAW_DYNASET:
    case DDI_CMD_DRAW_GEOSET:
        DX_ASSERT(false, "Dx9Ddi", 156, "Encountered draw command outside of draw batch");
        return kDdiOk;
    case DDI_CMD_RELEASE:
        // Nothing is held for an id without a device; the kind is still checked.
        DX_ASSERT(KnownReleaseKind(reinterpret_cast<const DdiCmdRelease *>(cmd)->kind), "Dx9Ddi", 252,
                  "unknown id kind released");
        if (device)
            Release(device, reinterpret_cast<const DdiCmdRelease *>(cmd));
        return kDdiOk;
    case DDI_CMD_PREPARE_PROGRAM:
        if (!device->d3dDevice)
            return kDdiNoDevice;
        if (device->lost)
            return kDdiDeviceLost;
        return g_handlers[code](device, cmd);
    case DDI_CMD_CREATE_TEXTURES:
        if (device && device->d3dDevice && !device->lost)
            g_handlers[code](device, cmd);
        return kDdiOk;
    case DDI_CMD_TEXTURE_OP:
        if (device->lost)
            Dx9TextureRelease(device, reinterpret_cast<const DdiCmdTextureOp *>(cmd)->textureId);
        else
            g_handlers[code](device, cmd);
        return kDdiOk;
    default:
        if (code >= kDdiCmdCodeCount || !g_handlers[code])
            return kDdiFailed;  // 19, 25, 31 and above 34
        return g_handlers[code](device, cmd);
    }
}

DdiResult Dx9DdiEntry(uint32_t deviceId, uint32_t byteCount, const DdiCommand *records) {
    DxBindRenderThread(&Dx9Global().threadId, "Dx9Ddi", 279, "Direct3D 9 called from a second thread");
    // Read once: records after INIT in the same buffer still see the old
    // slot (the core sends INIT last). After DESTROY the record is freed, so
    // the rest of the buffer has none.
    Dx9Device *device = Devices::Slot(deviceId);
    return DxWalk(byteCount, records, [&](const DdiCommand *cmd, uint32_t, uint32_t *step, DdiResult *result) {
        // A size below a header would never move on.
        DX_ASSERT(cmd->size >= sizeof(DdiCommand), "Dx9Ddi", 300, "record shorter than its header");
        if (cmd->size < sizeof(DdiCommand))
            return false;
        *result = Dx9DdiDispatch(deviceId, device, cmd, step);
        if (cmd->code == DDI_CMD_DESTROY)
            device = nullptr;
        return true;
    });
}

void Dx9DdiRegister() {
    GrDdiRegisterEntry(kDdiTypeDx9, Dx9DdiEntry);
}

#if VD_TEST_BUILD
DdiResult (*Dx9DdiSetHandlerForTest(uint32_t code, DdiResult (*handler)(Dx9Device *, const DdiCommand *)))(
    Dx9Device *, const DdiCommand *) {
    return DxSwapHandler(g_handlers, code, handler);
}

uint32_t Dx9DdiDeviceCountForTest() {
    return Devices::Get().count;
}

Dx9Device *Dx9DdiDeviceForTest(uint32_t deviceId) {
    return Devices::Find(deviceId);
}
#endif
