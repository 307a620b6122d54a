// The device's small state commands and queries: fog and haze with a stack
// of saved states, the viewport, clip planes, clears, shader constant
// values, the render target and hardware cursor without a texture, reading
// the back buffer back, window and input-method control, and the
// device-less capability and display-mode queries.
//
// Drawing state set before the frame has begun carries apply-now 0 and
// raises a change bit, so that the scene start applies it.
#include <cstring>

#include "App/PrefApi.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrDebugInt.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrTexInt.h"
#include "Img/ImgApi.h"

namespace {

// The record lies inside a command buffer whose storage may move when it grows, so fill its fields
// before anything else is appended to the device. A record with a payload behind it passes its own
// size, which AppendTo requires to be a multiple of 8.
template <typename Record>
Record *Append(CGrDevice *d, uint32_t code, uint32_t size = sizeof(Record)) {
    return reinterpret_cast<Record *>(GrDeviceAppendCurrent(d, code, size));
}

void SendFog(CGrDevice *d, uint32_t color, float start, float end, uint32_t applyNow) {
    auto *fog = Append<DdiCmdFog>(d, DDI_CMD_FOG);
    fog->color = color;
    fog->start = start;
    fog->end = end;
    fog->applyNow = applyNow;
}

void SendHaze(CGrDevice *d, float hazeNear, float hazeFar, uint32_t applyNow) {
    auto *haze = Append<DdiCmdHaze>(d, DDI_CMD_HAZE);
    haze->hazeNear = hazeNear;
    haze->hazeFar = hazeFar;
    haze->applyNow = applyNow;
}

// Before a target or cursor changes, pending settings and the buffers reach
// the back end, and the texture held so far is let go. Inside an open scene
// the settings cannot be applied; they wait for the next scene start.
void PrepareSwitch(CGrDevice *d, CHandleObject **held) {
    // GrDeviceApplySettingsOf asserts while a scene is open, so the flag is tested first. An open
    // scene gets this far only with a null texture, because ResolveOutsideScene refuses the
    // others.
    if (d->changeMask && !d->sceneOpen)
        GrDeviceApplySettingsOf(d);
    // The send must come before the release. A texture's id release goes into buffer 0, which is
    // handed over ahead of buffer 2, so releasing first could drop the id before the waiting
    // records that still use it.
    GrDeviceSendBuffers(d);
    if (*held)
        (*held)->Release();
    *held = nullptr;
}

// The reference behind a texture argument that may not change inside an
// open scene; false (after a failed assertion) when it cannot be used.
bool ResolveOutsideScene(const CGrDevice *d, HGrTexture texture, CIGrTexture **reference) {
    *reference = nullptr;
    // A null texture stands for the back buffer or for no cursor. It succeeds with a null
    // reference even inside an open scene, so callers must test the reference as well as the
    // result.
    if (!texture)
        return true;
    *reference = GrTextureResolve(HandleOf(texture));
    if (!*reference)
        return false;
    if (d->sceneOpen) {
        ASSERTMSG(false, "texture target or cursor switched inside an open scene");
        return false;
    }
    return true;
}

// Calls the back end directly with device id 0, bypassing the command buffers, so the query needs
// no device and its answer is there on return. A type of 0 lets GrDdiChooseType pick the back end.
DdiResult QueryEntry(uint32_t type, const DdiCommand *record) {
    return GrDdiGetEntry(type ? type : GrDdiChooseType())(0, record->size, record);
}

}  // namespace

void GrDeviceClear(HGrDevice device, uint32_t flags, const uint32_t *color) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    // Opening the scene first applies pending settings, so the clear is recorded after them.
    GrDeviceBegin(d);
    // The colour is copied because the debug hook below may change it along with the flags; the
    // caller's value stays as it was.
    uint32_t c = color ? *color : 0;
    if (d->debugObject)  // a debug render mode may force a colour clear
        GrDebugForceClear(static_cast<const CGrDebugMaterials *>(d->debugObject), &flags, &c);
    auto *clear = Append<DdiCmdClear>(d, DDI_CMD_CLEAR);
    clear->flags = flags;
    clear->color = c;
}

void GrDeviceSetFog(HGrDevice device, const uint32_t *color, float start, float end) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    const uint32_t c = color ? *color : 0;
    SendFog(d, c, start, end, GrDeviceApplyNow(d, kGrChangeFog));
    // The top of the stack mirrors the fog last sent, which is what lets a later pop restore it.
    // The constructor pushes one entry, so there is a top even before the first GrDeviceFogPush.
    GrFogEntry &top = ArrayBack(&d->fogStack);
    top.color = c;
    top.fogStart = start;
    top.fogEnd = end;
}

void GrDeviceGetFog(HGrDevice device, uint32_t *color, float *start, float *end) {
    const CGrDevice *d = GrDeviceResolve(device);
    // Without a device the outputs are still written, from a default entry.
    const GrFogEntry top = d && d->fogStack.count ? ArrayBack(&d->fogStack) : GrFogEntry{};
    *color = top.color;
    *start = top.fogStart;
    *end = top.fogEnd;
}

void GrDeviceSetHaze(HGrDevice device, float hazeNear, float hazeFar) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    // Haze raises the same change bit as fog, so setting either one before the frame marks both
    // for the scene start.
    SendHaze(d, hazeNear, hazeFar, GrDeviceApplyNow(d, kGrChangeFog));
    GrFogEntry &top = ArrayBack(&d->fogStack);
    top.hazeNear = hazeNear;
    top.hazeFar = hazeFar;
}

uint32_t GrDeviceFogPush(HGrDevice device) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return 0;
    // The copy equals the state in force, so nothing is sent. With fog A set, a push gives A, A;
    // setting B gives A, B; the pop then drops B and sends A again.
    return ArrayPush(&d->fogStack, ArrayBack(&d->fogStack));
}

void GrDeviceFogPop(HGrDevice device) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    // The constructor's entry must stay, as the setters write to the top without checking for an
    // empty stack. One push makes the count 2, and its pop brings it back to 1.
    ASSERTMSG(d->fogStack.count >= 2, "fog pop without a push");
    ArrayPop(&d->fogStack);
    const GrFogEntry top = ArrayBack(&d->fogStack);
    const uint32_t applyNow = GrDeviceApplyNow(d, kGrChangeFog);
    // Fog and haze are both sent again, since the stack does not record which of them changed
    // after the push.
    SendFog(d, top.color, top.fogStart, top.fogEnd, applyNow);
    SendHaze(d, top.hazeNear, top.hazeFar, applyNow);
}

void GrDeviceSetViewport(HGrDevice device, const float *r) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    // The edges are fractions ordered left, top, right, bottom: 0.5, 0, 1, 1 is the right half.
    // Together the checks give 0 <= left <= right <= 1, and the same for top and bottom; equal
    // edges pass.
    ASSERT(r[0] >= 0.0f);
    ASSERT(r[1] >= 0.0f);
    ASSERT(r[0] <= r[2]);
    ASSERT(r[2] <= 1.0f);
    ASSERT(r[1] <= r[3]);
    ASSERT(r[3] <= 1.0f);
    auto *viewport = Append<DdiCmdViewport>(d, DDI_CMD_VIEWPORT);
    viewport->left = r[0];
    viewport->top = r[1];
    viewport->right = r[2];
    viewport->bottom = r[3];
    // GrDeviceApplyNow appends nothing, so the record pointer is still good here.
    viewport->applyNow = GrDeviceApplyNow(d, kGrChangeViewport);
}

void GrDeviceSetClipPlanes(HGrDevice device, uint32_t count, const float (*planes)[4]) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    // Under this bound the planes' bytes, 16 for each, fit in 32 bits: 0x0FFFFFFE planes take
    // 0xFFFFFFE0 bytes.
    ASSERT(count < 0x0FFFFFFF);
    const uint32_t applyNow = GrDeviceApplyNow(d, kGrChangeClipPlanes);
    auto *clip = Append<DdiCmdClipPlanes>(d, DDI_CMD_CLIP_PLANES, DdiClipPlanesSize(count));
    clip->applyNow = applyNow;
    clip->count = count;
    // A count of 0 still sends a record, one without planes, and planes may then be null.
    if (count)
        memcpy(DdiClipPlanesOf(clip), planes, size_t(count) * 16);
}

// No command is recorded. The back end fetches the values through DdiDeviceGetShaderConstants, so
// of two values set before it asks, it sees only the second. Growing the array may move it, which
// ends the life of a pointer that slot gave out earlier.
void GrDeviceSetShaderConstant(HGrDevice device, uint32_t constantId, const float *value) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    // The slot has to exist before the copy: constant 5 asks for a count of 6.
    ArraySetCount(&d->shaderConstants, constantId + 1, 1);
    memcpy(d->shaderConstants.data[constantId].v, value, sizeof(DdiVec4));
}

void GrDeviceSetRenderTarget(HGrDevice device, HGrTexture texture, uint32_t withDepth) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    if (!texture && !withDepth) {
        ASSERTMSG(texture || withDepth, "the back buffer is always drawn with depth");
        return;
    }
    CIGrTexture *reference;
    if (!ResolveOutsideScene(d, texture, &reference))
        return;
    PrepareSwitch(d, &d->renderTarget);
    if (reference) {
        // The device holds its own reference until the next switch or its destruction, so the
        // caller may let go of the texture.
        reference->AddRef();
        d->renderTarget = reference;
    }
    auto *target = Append<DdiCmdSetRenderTarget>(d, DDI_CMD_SET_RENDER_TARGET);
    target->textureId = reference ? reference->data->id : kDdiNoTexture;
    target->withDepth = withDepth;
    // The target record is appended before this call, so if the scene start sends pending
    // settings, the switch goes out ahead of them. Afterwards a scene is open in either case; for
    // the back buffer it is closed again at once, and the next clear or begin opens a new one.
    GrDeviceBegin(d);
    // Back on the back buffer: the texture's scene goes out now.
    if (!texture && d->sceneOpen)
        GrDeviceEndScene(d);
}

void GrDeviceSetCursor(HGrDevice device, HGrTexture texture, const GrPoint *hotSpot) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    CIGrTexture *reference;
    if (!ResolveOutsideScene(d, texture, &reference))
        return;
    PrepareSwitch(d, &d->cursorTexture);
    if (reference) {
        // The texture is made ready before a record names its id. Unlike the copy and read-back
        // commands, the cursor record is not sent here but waits for the next send.
        GrTextureMakeReady(reference);
        reference->AddRef();
        d->cursorTexture = reference;
    }
    auto *cursor = Append<DdiCmdCursor>(d, DDI_CMD_CURSOR);
    cursor->textureId = reference ? reference->data->id : kDdiNoTexture;
    cursor->hotX = hotSpot ? hotSpot->x : 0;
    cursor->hotY = hotSpot ? hotSpot->y : 0;
}

void GrDeviceCopyBackBuffer(HGrDevice device, HGrTexture texture) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    // Closing a scene sends its records, so with no scene open the drawing has already been handed
    // over before the copy.
    if (d->sceneOpen) {
        ASSERTMSG(false, "back buffer copied inside an open scene");
        return;
    }
    CIGrTexture *reference = GrTextureResolve(HandleOf(texture));
    if (!reference)
        return;
    auto *copy = Append<DdiCmdCopy>(d, DDI_CMD_COPY);
    copy->textureId = reference->data->id;
    GrDeviceSendBuffers(d);
}

void GrDevicePreloadTextures(HGrDevice device, uint32_t count, const HGrTexture *textures) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d || !count)
        return;
    CArray<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i) {
        CIGrTexture *reference = GrTextureResolve(HandleOf(textures[i]));
        // One texture that does not resolve cancels the whole request: no id is marked and nothing
        // is sent.
        if (!reference) {
            ArrayDestroy(&ids);
            return;
        }
        ArrayPush(&ids, reference->data->id);
    }
    // Marking alone moves no data. The send below starts with GrIdQueueWanted, which takes up the
    // marked ids, and clears the marks at its end, so the two calls belong together.
    GrIdMarkWanted(d->id, ids.count, ids.data, 0xFFFFFFFFu, 0);
    ArrayDestroy(&ids);
    GrDeviceSendBuffers(d);
}

void GrDeviceReadBack(HGrDevice device, uint32_t format, const DdiReadBackSize *size, void *pixels) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    ASSERTMSG(pixels, "read back needs a destination");
    ASSERTMSG(format < kImgFmtCount && !(ImgFmtGetFlags(format) & IMG_FMT_BLOCKS),
              "read back into a block-compressed format");
    // Ending the scene sends the drawing recorded so far, so that the picture read includes it.
    if (d->sceneOpen)
        GrDeviceEndScene(d);
    auto *read = Append<DdiCmdReadBack>(d, DDI_CMD_READ_BACK);
    read->convert = GrDeviceReadBackConvert;
    read->format = format;
    read->width = size->width;
    read->height = size->height;
    read->pixels = pixels;
    // The record carries the caller's pixel pointer, so it is sent before returning; the buffer is
    // emptied by the send and keeps no use of that pointer.
    GrDeviceSendBuffers(d);
}

void GrDeviceReadBackConvert(void *destination, uint32_t destinationFormat, const DdiReadBackSize *destinationSize,
                             const void *source, uint32_t sourceFormat, const DdiReadBackSize *sourceSize,
                             uint32_t sourcePitch) {
    // Destination rows are packed without padding: 640 pixels at 32 bits make 640 * 32 / 8 = 2560
    // bytes. The product is taken in 64 bits so that a large width does not wrap. The source has
    // its own pitch, passed in by the caller.
    const uint64_t pitch = uint64_t(destinationSize->width) * ImgFmtGetBitsPerPixel(destinationFormat) / 8;
    // Without a source picture the destination is filled with zero bytes.
    if (!source) {
        memset(destination, 0, size_t(pitch * destinationSize->height));
        return;
    }
    // Only the overlap of both sizes is converted. For a destination of 800 by 600 and a source of
    // 640 by 480 the area is 640 by 480, and this function does not clear the rest.
    const ImgSize area{destinationSize->width < sourceSize->width ? destinationSize->width : sourceSize->width,
                       destinationSize->height < sourceSize->height ? destinationSize->height : sourceSize->height};
    if (!area.width || !area.height)
        return;
    uint8_t *dst = static_cast<uint8_t *>(destination);
    const uint8_t *src = static_cast<const uint8_t *>(source);
    const uint32_t dstPitch = uint32_t(pitch);
    ImgBltConvert(&dst, nullptr, destinationFormat, &dstPitch, &src, nullptr, sourceFormat, &sourcePitch, area, 1,
                  0, nullptr);
}

void *GrDeviceGetWindow(HGrDevice device) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return nullptr;
    if (d->sceneOpen) {
        ASSERTMSG(!d->sceneOpen, "no window query inside a scene");
        return nullptr;
    }
    // Settings go out first, so the window asked for is the one that exists after pending changes.
    GrDeviceApplySettingsOf(d);
    void *window = nullptr;
    // The record points at a local variable, so it must be sent before this function returns. The
    // variable starts as null, which is the answer if the back end writes nothing.
    Append<DdiCmdGetWindow>(d, DDI_CMD_GET_WINDOW)->window = &window;
    GrDeviceSendBuffers(d);
    return window;
}

void GrDeviceClearWindowFlags(HGrDevice device, uint32_t mask) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    Append<DdiCmdWindowFlags>(d, DDI_CMD_WINDOW_FLAGS)->clearMask = mask;
    // This send is allowed inside an open scene; it takes the drawing recorded so far with it and
    // leaves the scene open.
    GrDeviceSendBuffers(d);
}

void GrDeviceSetTitle(HGrDevice device, const char16_t *title) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    // Room for four bytes per UTF-16 unit and a terminator: a title of 5 units gets 24 bytes.
    const uint32_t bytes = StrLenW(title) * 4 + 4;
    auto *narrow = static_cast<char *>(MEM_ALLOC(bytes, 0));
    OsWideToAnsi(narrow, title, int32_t(bytes));
    MemFree(d->title);
    d->title = narrow;
    // The text is not put in a record. The bit waits for the next apply, and the back end reads
    // the title through DdiDeviceGetTitle; pointers that slot returned before are dead once the
    // old title is freed.
    d->changeMask |= kGrChangeTitle;
}

void GrDeviceSetIme(HGrDevice device, uint32_t operation, uint32_t a, uint32_t b) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    if (d->sceneOpen) {
        ASSERTMSG(!d->sceneOpen, "no input-method command inside a scene");
        return;
    }
    auto *ime = Append<DdiCmdIme>(d, DDI_CMD_IME);
    ime->operation = operation;
    ime->a = a;
    ime->b = b;
    GrDeviceSendBuffers(d);
}

uint32_t GrDeviceGetCaps(uint32_t type, uint32_t recordIndex, uint32_t nameCapacity, char16_t *name,
                         uint32_t *flags, uint32_t *videoMemory) {
    // Every output is optional and is reset first, so a failed query leaves an empty name and
    // zeros instead of old contents.
    if (name && nameCapacity)
        name[0] = 0;
    if (flags)
        *flags = 0;
    if (videoMemory)
        *videoMemory = 0;
    DdiCmdGetCaps query{};
    query.header = {sizeof query, DDI_CMD_GET_CAPS};
    query.recordIndex = recordIndex;
    query.nameCapacity = nameCapacity;
    query.name = name;
    query.flags = flags;
    query.videoMemory = videoMemory;
    return QueryEntry(type, &query.header) == kDdiOk;
}

uint32_t GrDeviceReadHardwareCaps(uint32_t devicePresent, PrefHardwareCaps *out) {
    // The existence test comes first because resolving a null handle without a current device
    // asserts. Reading a parameter may itself send pending settings when no frame has begun.
    if (devicePresent && GrDeviceExists()) {
        out->caps = GrDeviceGetParam(nullptr, kGrParamCaps);
        out->videoMemory = GrDeviceGetParam(nullptr, kGrParamVideoMemory);
        out->a = GrDeviceGetParam(nullptr, kGrParamCompatA);
        out->b = GrDeviceGetParam(nullptr, kGrParamCompatB);
        return 1;
    }
    uint32_t videoMemory = 0;
    // The result is ignored, so a failed query leaves zeros. The return value tells only where the
    // numbers came from, 1 for the device and 0 for this query, which does not write the two
    // compat values.
    GrDeviceGetCaps(kDdiTypeChoose, 0, 0, nullptr, &out->caps, &videoMemory);
    out->videoMemory = videoMemory;
    return 0;
}

uint32_t GrDeviceEnumModes(uint32_t type, uint32_t recordIndex, uint32_t modeIndex, uint32_t *width,
                           uint32_t *height, uint32_t *bits, uint32_t *refresh) {
    // All four outputs are needed, as they are zeroed next and then handed to the back end. They
    // stay 0 if it writes nothing.
    if (!width || !height || !bits || !refresh) {
        ASSERTMSG(width && height && bits && refresh, "every mode output is required");
        return 0;
    }
    *width = *height = *bits = *refresh = 0;
    DdiCmdEnumModes query{};
    query.header = {sizeof query, DDI_CMD_ENUM_MODES};
    query.recordIndex = recordIndex;
    query.modeIndex = modeIndex;
    query.width = width;
    query.height = height;
    query.bits = bits;
    query.refresh = refresh;
    return QueryEntry(type, &query.header) == kDdiOk;
}
