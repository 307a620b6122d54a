// The entry of the Direct3D 8 back end: the render-thread rule, the device
// table by id, the walk over a buffer of records and the dispatch of each
// code to its handler; initialisation, destruction and releases are carried
// out here.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Str.h"
#include "Engine/Dx/DxDraw.h"
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Dx/DxPriv.h"
#include "Platform/PlatApi.h"

namespace {

using Devices = DxDeviceTable<DxDevice, 4>;

// DxDdiEntry takes a slot for whatever id it is given, even one with no device behind it, so the
// destroy and capabilities cases call this when they are done.
void TrimDevices() {
    Devices::Trim(&DxGlobal().threadId);
}

using Handler = DdiResult (*)(DxDevice *device, const DdiCommand *cmd);

// Gives a handler with a typed record the common table signature. The function is a template
// argument, so each pairing becomes its own plain function pointer. Nothing checks the cast at run
// time: the record type named in a table row must be the one that callers send under that code.
template <typename Record, DdiResult (*Fn)(DxDevice *, const Record *)>
DdiResult As(DxDevice *device, const DdiCommand *cmd) {
    return Fn(device, reinterpret_cast<const Record *>(cmd));
}
// For commands that carry nothing beyond their code; the record is dropped.
template <DdiResult (*Fn)(DxDevice *)>
DdiResult Plain(DxDevice *device, const DdiCommand *) {
    return Fn(device);
}

// This query and the mode query below concern adapters rather than a device, so they ignore the
// pointer and can run before any device exists.
DdiResult GetCaps(DxDevice *, const DdiCommand *cmd) {
    return DxEnumGetCaps(reinterpret_cast<const DdiCmdGetCaps *>(cmd));
}
DdiResult EnumModes(DxDevice *, const DdiCommand *cmd) {
    return DxEnumGetMode(reinterpret_cast<const DdiCmdEnumModes *>(cmd));
}

// The handlers by code; codes 19, 25 and 31 name no command of their own
// and 22..24 exist only inside a batch. Codes 12, 5, 21, 22..24 and 28 are
// carried out by the walk itself.
Handler g_handlers[kDdiCmdCodeCount] = {
    As<DdiCmdClear, DxDevClear>,                      // 0 DDI_CMD_CLEAR
    As<DdiCmdClipPlanes, DxDevSetClipPlanes>,         // 1 DDI_CMD_CLIP_PLANES
    Plain<DxWindowDestroyCmd>,                        // 2 DDI_CMD_DESTROY_WINDOW
    As<DdiCmdCopy, DxDevCopyToTexture>,               // 3 DDI_CMD_COPY
    As<DdiCmdCursor, DxDevSetCursorCmd>,              // 4 DDI_CMD_CURSOR
    Plain<DxDevDestroy>,                              // 5 DDI_CMD_DESTROY
    As<DdiCmdWindowFlags, DxDevClearWindowFlags>,     // 6 DDI_CMD_WINDOW_FLAGS
    As<DdiCmdGetDeviceName, DxDevGetDeviceName>,      // 7 DDI_CMD_GET_DEVICE_NAME
    As<DdiCmdGetWindow, DxWindowGetCmd>,              // 8 DDI_CMD_GET_WINDOW
    As<DdiCmdFog, DxDevSetFog>,                       // 9 DDI_CMD_FOG
    As<DdiCmdHaze, DxDevSetHaze>,                     // 10 DDI_CMD_HAZE
    As<DdiCmdIme, DxDevImeCmd>,                       // 11 DDI_CMD_IME
    As<DdiCmdInit, DxDevInit>,                        // 12 DDI_CMD_INIT
    Plain<DxDevReset>,                                // 13 DDI_CMD_RESET
    As<DdiCmdPerfHud, DxDevSetPerfHud>,               // 14 DDI_CMD_PERF_HUD
    As<DdiCmdEndFrame, DxDevEndFrame>,                // 15 DDI_CMD_END_FRAME
    As<DdiCmdReadBack, DxDevReadBack>,                // 16 DDI_CMD_READ_BACK
    As<DdiCmdApplySettings, DxDevApplySettingsCmd>,   // 17 DDI_CMD_APPLY_SETTINGS
    As<DdiCmdSetRenderTarget, DxDevSetRenderTarget>,  // 18 DDI_CMD_SET_RENDER_TARGET
    nullptr,                                          // 19
    As<DdiCmdViewport, DxDevSetViewport>,             // 20 DDI_CMD_VIEWPORT
    As<DdiCmdDrawBatch, DxDrawBatch>,                 // 21 DDI_CMD_DRAW_BATCH
    nullptr,                                          // 22..24 inside batches only
    nullptr,
    nullptr,
    nullptr,                                          // 25
    GetCaps,                                          // 26 DDI_CMD_GET_CAPS
    EnumModes,                                        // 27 DDI_CMD_ENUM_MODES
    As<DdiCmdRelease, DxDdiRelease>,                  // 28 DDI_CMD_RELEASE
    As<DdiCmdSetLight, DxLightSet>,                   // 29 DDI_CMD_SET_LIGHT
    As<DdiCmdPerfHudDraw, DxPerfHudDrawCommand>,      // 30 DDI_CMD_PERF_HUD_DRAW
    nullptr,                                          // 31
    As<DdiCmdPrepareProgram, DxShadPrepareProgram>,   // 32 DDI_CMD_PREPARE_PROGRAM
    As<DdiCmdCreateTextures, DxTexWanted>,            // 33 DDI_CMD_CREATE_TEXTURES
    As<DdiCmdTextureOp, DxTexUpdate>,                 // 34 DDI_CMD_TEXTURE_OP
};

// Codes 22 to 24 count as valid here although their handlers are null; the walk deals with them
// before this test is reached.
constexpr bool IsValidCode(uint32_t code) {
    return code < kDdiCmdCodeCount && code != 19 && code != 25 && code != 31;
}

// A code whose table row is null does nothing and counts as success.
DdiResult Run(uint32_t code, DxDevice *device, const DdiCommand *cmd) {
    const Handler h = g_handlers[code];
    return h ? h(device, cmd) : kDdiOk;
}

// What the back end holds per released id kind (4, 5 buffers; 7 overlay
// graphs; 8, 9, 10 programs and shaders; 11 textures).
using ReleaseStep = void (*)(DxDevice *device, uint32_t id);
// Indexed by the released kind. An entry is non-null exactly where kReleaseKinds is true, and the
// two arrays have to be changed together.
constexpr ReleaseStep kReleaseSteps[12] = {nullptr, nullptr, nullptr, nullptr, DxBufferReleaseIndexSlot,
                                           DxBufferReleaseVertexSlot, nullptr, DxPerfHudRelease, DxShadClearProgram,
                                           DxShadReleasePixelShader, DxShadReleaseProgramShaders, DxTexRelease};
constexpr bool kReleaseKinds[12] = {false, false, false, false, true, true, false, true, true, true, true, true};

}  // namespace

// The one shared state of the back end, zeroed and built on the first call; later calls return the
// same object.
DxGlobals &DxGlobal() {
    static DxGlobals globals{};
    return globals;
}

void DxAssertFail(const char *text, const char *source, int line) {
    EdAssertFail(text, source, line);
}

void DxCheckResultAt(HRESULT result, const char *source, int line) {
    // FAILED looks at the sign of the code, so success codes other than S_OK, such as S_FALSE,
    // pass as well.
    if (!FAILED(result))
        return;
    // Static so that the text outlives this call; the next failure overwrites it. E_FAIL reads as
    // 0x80004005 in it.
    static char text[64];
    StrPrintfA(text, sizeof text, "!FAILED(result), result = 0x%x", uint32_t(result));
    EdAssertFail(text, source, line);
}

DdiResult DxDdiRelease(DxDevice *device, const DdiCmdRelease *cmd) {
    DX_ASSERT(cmd->kind < 12 && kReleaseKinds[cmd->kind], "DxDdi", 52, "unknown id kind released");
    // The range test is repeated so that the index stays within the array even if the assertion
    // returns. Without a device there is nothing to release, and the answer is still kDdiOk.
    if (cmd->kind < 12 && kReleaseSteps[cmd->kind] && device)
        kReleaseSteps[cmd->kind](device, cmd->id);
    return kDdiOk;
}

// Runs a whole buffer of records for one device id. The lambda handles one record per call: it may
// set its length through step and its answer through result, and returning false ends the walk.
DdiResult DxDdiEntry(uint32_t deviceId, uint32_t byteCount, const DdiCommand *records) {
    DxGlobals &g = DxGlobal();
    DxBindRenderThread(&g.threadId, "DxDdi", 76, "Direct3D 8 called from a second thread");
    // This is a copy of the slot, captured by reference below. Creating or destroying a device
    // must update both, so that later records of the same buffer see the change.
    DxDevice *device = Devices::Slot(deviceId);
    return DxWalk(byteCount, records, [&](const DdiCommand *cmd, uint32_t left, uint32_t *step, DdiResult *result) {
        const uint32_t code = cmd->code;
        switch (code) {
        case DDI_CMD_INIT: {
            const auto *init = reinterpret_cast<const DdiCmdInit *>(cmd);
            // Copied before the handler runs, so the callbacks are in place during initialisation.
            // There is one set for all devices, and the latest initialisation replaces it.
            memcpy(&g.callbacks, init->callbacks, sizeof g.callbacks);
            device = new DxDevice{};
            device->id = deviceId;
            // Entered before initialisation runs; a device whose initialisation reports an error
            // stays in the table until it is destroyed.
            Devices::Slot(deviceId) = device;
            *result = Run(code, device, cmd);
            break;
        }
        case DDI_CMD_DESTROY:
            if (device) {
                *result = Run(code, device, cmd);
                // The handler has to come first because it still reads the window and the Direct3D
                // objects from this memory.
                delete device;
                Devices::Slot(deviceId) = nullptr;
                device = nullptr;
            }
            // Also reached when the id had no device, since looking it up took a slot all the
            // same.
            TrimDevices();
            break;
        case DDI_CMD_GET_CAPS:
            *result = Run(code, device, cmd);
            TrimDevices();
            break;
        // The length comes from the record itself, as it covers the draw records packed inside. It
        // is set before the driver error test, so a skipped batch is still stepped over and the
        // records behind it run.
        case DDI_CMD_DRAW_BATCH: {
            *step = reinterpret_cast<const DdiCmdDrawBatch *>(cmd)->byteCount;
            DX_ASSERT(*step <= left, "DxDdi", 190, "draw batch longer than its buffer");
            if (*step > left)
                return false;  // not handled: the walk ends
            if (!(device && device->driverError))
                *result = Run(code, device, cmd);
            break;
        }
        // These records are consumed by the batch handler; met on their own they are reported and
        // passed over.
        case DDI_CMD_DRAW_TEXTURE_SET:
        case DDI_CMD_DRAW_DYNASET:
        case DDI_CMD_DRAW_GEOSET:
            DX_ASSERT(false, "DxDdi", 198, "Encountered draw command outside of draw batch");
            break;
        case DDI_CMD_RELEASE:
        case DDI_CMD_CREATE_TEXTURES:
            // The handler's own answer is dropped: a release or texture request that fails does
            // not fail the buffer.
            Run(code, device, cmd);
            *result = kDdiOk;
            break;
        case DDI_CMD_TEXTURE_OP:
            // Texture contents are not touched while the device is lost or absent, and the result
            // is left as it was.
            if (device && !device->lost)
                Run(code, device, cmd);
            break;
        default:
            DX_ASSERT(IsValidCode(code), "DxDdi", 250, "invalid device command");
            // Only the mode query may arrive here without a device.
            ASSERTMSG(device || code == DDI_CMD_ENUM_MODES, "device command for an id without a device");
            *result = Run(code, device, cmd);
            break;
        }
        return true;
    });
}

void DxDdiRegister() {
    GrDdiRegisterEntry(kDdiTypeDx8, DxDdiEntry);
}

#if VD_TEST_BUILD
DdiResult (*DxDdiSetHandlerForTest(uint32_t code, DdiResult (*handler)(DxDevice *, const DdiCommand *)))(
    DxDevice *, const DdiCommand *) {
    return DxSwapHandler(g_handlers, code, handler);
}

uint32_t DxDdiDeviceCountForTest() {
    return Devices::Get().count;
}

DxDevice *DxDdiDeviceForTest(uint32_t deviceId) {
    return Devices::Find(deviceId);
}
#endif
