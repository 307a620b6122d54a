// Draw batches of the Direct3D 8 back end (see DxDraw.h).
#include "Engine/Dx/DxDraw.h"

#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Gr/GrModelInt.h"

namespace {

// Marks an empty texture slot or transform id. As a signed value it is -1. It also serves as a
// depth-enable value that neither 0 nor 1 can match.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// One array serves every batch. DxDrawParseBatch empties and refills it, so an item's index or
// address holds only until the next parse. The items in turn point into the batch's own records,
// which must therefore stay in memory while the batch is drawn.
CArray<DxDrawItem> &Items() {
    static CArray<DxDrawItem> items(256);
    return items;
}
// Index of the first item to draw, from which the others are reached through their next fields. It
// is -1 when the batch held no draws.
int32_t g_firstItem = -1;

// Reinterprets 16 floats as a matrix without copying, so the floats must stay valid for as long as
// the result is used.
const D3DMATRIX *AsMatrix(const float *m) {
    return reinterpret_cast<const D3DMATRIX *>(m);
}

// The inverse transpose of view x projection: takes planes into clip space.
void ClipTransform(const DxDrawState &s, float out[4][4]) {
    DxMatrixClipTransform(reinterpret_cast<const float(*)[4]>(s.view), reinterpret_cast<const float(*)[4]>(s.projection),
                          out);
}

// Sends the state to the device without looking at or updating the copy in DxDrawState. A caller
// that keeps such a copy has to compare first and store the new value afterwards, or later draws
// would skip a change they need.
void SetState(DxDevice *device, D3DRENDERSTATETYPE state, uint32_t value, int line) {
    DxCheckResult(device->d3dDevice->SetRenderState(state, value), "DxDraw", line);
}

// The texture ids of the pass's stages from the item's texture set.
void BindTextures(DxDevice *device, const DxDrawItem *item, const DxPassInfo &pass) {
    // Holds one id per stage, with -1 for a stage that gets no texture. The pass counts one stage
    // more than it binds, and a count of zero is kept at zero so the subtraction cannot wrap.
    int32_t ids[kDxMaxStages];
    const uint32_t stages = pass.stageCount ? pass.stageCount - 1 : 0;
    DX_ASSERT(stages <= kDxMaxStages, "DxDraw", 120, "more texture stages than the device binds");
    uint32_t count = 0;
    const uint32_t *setIds = nullptr;
    // Without a texture set the count stays 0, so no slot passes the test below and every stage
    // gets -1. With slots {0, kNone} and a set holding only id 7, the result is {7, -1}.
    if (item->textureSet)
        DxCallbacks().getTextureSet(item->textureSet->textureSetId, &count, &setIds);
    for (uint32_t k = 0; k < stages; ++k) {
        const uint32_t slot = pass.textureSlots[k];
        ids[k] = -1;
        // A texture the back end does not hold yet is left out.
        if (slot != kNone && slot < count && DxTexFind(device, setIds[slot]))
            ids[k] = int32_t(setIds[slot]);
    }
    DxTexBindStages(device, stages, ids, item->textureSet ? item->textureSet->nearestDepth : 0.0f);
}

// Chooses the depth test, depth write and depth enable for one pass of an item, then sends only
// those that differ from the cached values. Without a depth buffer the test passes everywhere and
// nothing is written, whatever the material asks for.
void ApplyDepth(DxDevice *device, DxDrawState &s, const DxDrawItem *item, uint32_t pass, uint32_t flags,
                uint32_t drawFlags) {
    uint32_t func, write;
    const uint32_t enable = (flags & kDxImplNoDepthTest) ? 0 : 1;
    if (device->noDepth) {
        func = D3DCMP_ALWAYS;
        write = 0;
    } else {
        const uint32_t implId = item->material->implementationId;
        if ((flags & kDxImplTranslucent) && (DxShadGetPassLastStageFlags(device, implId, pass) & 0x80000)) {
            func = D3DCMP_EQUAL;
            write = 0;
        } else {
            // Pass 0 lays down the surface with less-or-equal. Later passes draw the same
            // triangles again and use equal, so they touch only pixels where the stored depth is
            // their own. A material or draw flag can keep less-or-equal for the later passes too.
            func = (pass == 0 || (flags & kDxImplLessEqual) || (drawFlags & kDxDrawKeepLessEqual)) ? D3DCMP_LESSEQUAL
                                                                                                : D3DCMP_EQUAL;
            // An opaque material writes depth unless its write-off flag is set. A translucent one
            // writes only if it has kDxImplTranslucentDepth and the draw does not carry
            // kDxDrawTranslucentNoDepth.
            write = !((flags & kDxImplDepthWriteOff) ||
                      ((flags & kDxImplTranslucent) &&
                       (!(flags & kDxImplTranslucentDepth) || (drawFlags & kDxDrawTranslucentNoDepth))));
        }
        if (flags & kDxImplNoDepthWrite)
            write = 0;
        // Comes last so that the draw's own request overrides the test chosen from the pass and
        // the material.
        if (drawFlags & kDxDrawDepthEqual)
            func = D3DCMP_EQUAL;
    }
    DxSetStateIfChanged(device->d3dDevice, D3DRS_ZFUNC, func, &s.zFunc, "DxDraw", 1312);
    DxSetStateIfChanged(device->d3dDevice, D3DRS_ZWRITEENABLE, write, &s.zWrite, "DxDraw", 1318);
    DxSetStateIfChanged(device->d3dDevice, D3DRS_ZENABLE, enable, &s.zEnable, "DxDraw", 1324);
}

// Brings the lights in line with the draw's mask in one of two ways: by switching device lights
// for fixed-function draws, or by writing light constants for the shader path. Vertices that carry
// their own diffuse colour turn fixed-function lighting off.
void ApplyLights(DxDevice *device, DxDrawState &s, const DxDrawItem *item, uint32_t flags) {
    const uint32_t lit = (flags & kDxImplLighting) && !(item->vertices->fvf & D3DFVF_DIFFUSE) ? 1 : 0;
    const uint32_t mask = item->draw->lightMask;
    if (!s.vertexShaderPath) {
        if (lit != s.lighting) {
            SetState(device, D3DRS_LIGHTING, lit, 1360);
            s.lighting = lit;
        }
        // Each turn flips the highest bit that still differs, so only changed lights cost a call.
        // Going from 0110 to 0101, the difference is 0011: light 1 is disabled, then light 0 is
        // enabled. The loop condition keeps the difference nonzero, which __builtin_clz requires.
        // An unlit draw leaves the mask alone, and the next lit draw catches up from there.
        while (lit && mask != s.lightMask) {
            const uint32_t differ = mask ^ s.lightMask;
            const uint32_t bit = 31 - uint32_t(__builtin_clz(differ));
            DxCheckResult(device->d3dDevice->LightEnable(bit, (mask >> bit) & 1), "DxDraw", 1370);
            s.lightMask ^= 1u << bit;
        }
        return;
    }
    if (mask == device->lightsUploaded)
        return;
    // The counts pick the registers DxDrawAddShaderLight writes to, so they must restart at zero
    // before the mask is walked. Slots are taken from the highest down.
    s.dirLightCount = s.pointLightCount = 0;
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (uint32_t bit = kDxLightSlots; bit-- > 0;) {
        if (!((mask >> bit) & 1))
            continue;
        DxDrawAddShaderLight(device, bit);
        const D3DCOLORVALUE &a = device->lights[bit].Ambient;
        ambient[0] += a.r;
        ambient[1] += a.g;
        ambient[2] += a.b;
    }
    // Constant 17 receives the sum of the ambient colours of all lights in the mask, including any
    // light that DxDrawAddShaderLight had no register left for. The fourth component stays 1.
    DxShadSetConstant(device, 17, ambient);
    device->lightsUploaded = mask;
    s.shaderLightMask = mask;
}

// Sends the texture matrix of each stage that has a transform id; the other stages keep what they
// had. The shader path writes them to constants, the fixed path to the device's texture
// transforms.
void ApplyTextureTransforms(DxDevice *device, const DxDrawItem *item, const DxPassInfo &pass, bool shader) {
    const uint32_t stages = pass.stageCount ? pass.stageCount - 1 : 0;
    uint32_t full[kDxMaxStages];
    for (uint32_t k = 0; k < stages; ++k)
        full[k] = (pass.stageFlags[k] & 0x1000000) ? 1 : 0;
    const float(*matrices)[16] = nullptr;
    DxCallbacks().modelGetTextureMatrices(item->draw->modelId, stages, pass.transformIds, full, &matrices);
    for (uint32_t k = 0; k < stages; ++k) {
        if (pass.transformIds[k] == kNone)
            continue;
        if (shader) {
            float m[4][4];
            memcpy(m, matrices[k], 64);
            DxMatrixTranspose(m);
            // Each stage takes four registers, so stage 2 fills constants 58 to 61. After the
            // transpose, each register holds one column of the matrix.
            DxShadSetConstants(device, 50 + 4 * k, 4, &m[0][0]);
        } else {
            DxCheckResult(device->d3dDevice->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + k),
                                                          AsMatrix(matrices[k])),
                          "DxDraw", 1420);
        }
    }
}

// Sets the 2x2 bump matrix of each stage that has both a transform id and the stage flag tested
// below. The values must lie in -1 to 1.
void ApplyBumpMatrices(DxDevice *device, const DxDrawItem *item, const DxPassInfo &pass) {
    const uint32_t stages = pass.stageCount ? pass.stageCount - 1 : 0;
    const float(*bump)[4] = nullptr;
    DxCallbacks().modelGetBumpMatrices(item->draw->modelId, stages, pass.transformIds, &bump);
    for (uint32_t k = 0; k < stages; ++k) {
        if (pass.transformIds[k] == kNone || !(pass.stageFlags[k] & 0x800000))
            continue;
        static constexpr D3DTEXTURESTAGESTATETYPE kStates[4] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01,
                                                                  D3DTSS_BUMPENVMAT10, D3DTSS_BUMPENVMAT11};
        for (uint32_t i = 0; i < 4; ++i) {
            DX_ASSERT(bump[k][i] >= -1.0f && bump[k][i] <= 1.0f, "DxDraw", 1440, "bump matrix value out of range");
            // Texture stage states take a 32-bit integer, so the float is passed as its bit
            // pattern and not converted to a whole number.
            DxCheckResult(device->d3dDevice->SetTextureStageState(k, kStates[i], DxFloatBits(bump[k][i])), "DxDraw",
                          1442);
        }
    }
}

// Loads the view and projection of the item's view, and does nothing while consecutive items share
// one. The matrices are also kept in the draw state, where the shader path reads them to build its
// constants.
void ApplyView(DxDevice *device, DxDrawState &s, const DxDrawItem *item) {
    const uint32_t viewId = item->draw->viewId;
    if (int32_t(viewId) == s.viewId)
        return;
    float view[16], projection[16], eye[3] = {0.0f, 0.0f, 0.0f};
    DxCallbacks().viewGetMatrices(viewId, view, projection, eye);
    memcpy(s.view, view, 64);
    memcpy(s.projection, projection, 64);
    if (device->clipPlaneCount && (device->record.compatFlags & kDxCompatNoClipPlanes)) {
        // No user clip planes on this device: the one plane becomes the near
        // plane of the projection.
        DX_ASSERT(device->clipPlaneCount == 1 && device->clipPlanes.count >= 1, "DxDraw", 1470,
                  "clip planes by projection take exactly one plane");
        float toClip[4][4];
        // The clip transform has to be taken from the projection as loaded, before the oblique
        // near plane is written into that same matrix. Since the stored projection is the one
        // changed, shader constants built from it are clipped in the same way.
        ClipTransform(s, toClip);
        const float *p = device->clipPlanes.data[0].v;
        float plane[4];
        DxTransformPlane(p, toClip, plane);
        DxMatrixObliqueNear(reinterpret_cast<float(*)[4]>(s.projection), plane);
    }
    memcpy(s.eye, eye, 12);
    s.eye[3] = 1.0f;
    DxCheckResult(device->d3dDevice->SetTransform(D3DTS_VIEW, AsMatrix(s.view)), "DxDraw", 1490);
    DxCheckResult(device->d3dDevice->SetTransform(D3DTS_PROJECTION, AsMatrix(s.projection)), "DxDraw", 1491);
    s.viewId = int32_t(viewId);
}

// The draw call itself; a driver's internal error or a fault inside the
// driver marks the device and the batch stops at the next item.
void Draw(DxDevice *device, const DxDrawItem *item) {
    IDirect3DDevice8 *d = device->d3dDevice;
    uint32_t first = 0, count = 0;
    HRESULT hr = D3D_OK;
    if (item->indices) {
        DxBufferSetIndices(device, item->indices, item->vertices);
        DxBufferGetRange(item->indices, &first, &count);
        try {
            // The index range becomes a triangle list, three indices to a triangle: 36 indices
            // give 12 triangles.
            hr = d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, item->vertexCount, first, count / 3);
        } catch (const PlatD3dInjectedFault &) {
            LogPrintf(2, "Exception inside DrawIndexedPrimitive.");
            DxDevMarkDriverError(device);
            return;
        }
    } else {
        DxBufferGetRange(item->vertices, &first, &count);
        try {
            hr = d->DrawPrimitive(D3DPT_TRIANGLELIST, first, count / 3);
        } catch (const PlatD3dInjectedFault &) {
            LogPrintf(2, "Exception inside DrawPrimitive.");
            DxDevMarkDriverError(device);
            return;
        }
    }
    if (hr == D3DERR_DRIVERINTERNALERROR)
        DxDevMarkDriverError(device);
}

// A software-vertex-processing device may move the coordinate index of a
// stage on its own; the pass's value is put back.
void RestoreTexCoordIndex(DxDevice *device) {
    // The wanted value is the one the shader-state cache recorded for the stage. If none was
    // recorded it is the stage's own number, which is Direct3D's default. The device is asked for
    // its real value, because the cache cannot show a change the device made itself.
    for (uint32_t k = 0; k < kDxShadStages; ++k) {
        const bool cached = (device->shad.stageMask[k] >> D3DTSS_TEXCOORDINDEX) & 1;
        const uint32_t want = cached ? device->shad.stageValue[k][D3DTSS_TEXCOORDINDEX] : k;
        DWORD have = 0;
        device->d3dDevice->GetTextureStageState(k, D3DTSS_TEXCOORDINDEX, &have);
        if (have != want)
            DxCheckResult(device->d3dDevice->SetTextureStageState(k, D3DTSS_TEXCOORDINDEX, want), "DxDraw", 1540);
    }
}

}  // namespace

#if VD_TEST_BUILD
// Both accessors show the result of the latest parse, which stays in place after DxDrawBatch
// returns. The pointers inside the items are good only while that batch's memory is.
const CArray<DxDrawItem> &DxDrawItemsForTest() {
    return Items();
}

int32_t DxDrawFirstItemForTest() {
    return g_firstItem;
}
#endif

// Fills the cache with what the device is expected to hold. Draws skip any state whose cached
// value already matches, so a wrong starting value here would leave the device in the wrong state
// until something else changed it.
void DxDrawResetState(DxDevice *device) {
    DxDrawState &s = device->drawState;
    s = {};
    s.viewId = -1;
    // The device's own starting values; the depth switch depends on the
    // depth buffer, so it is set on first use.
    s.colorWrite = 0xF;
    s.textureFactor = 0xFFFFFFFFu;
    s.zFunc = D3DCMP_LESSEQUAL;
    s.zWrite = 1;
    s.zEnable = kNone;
    s.lighting = 1;
    s.drawFlagBits = kDxDrawFogOff;
    device->ambient = 0;
    device->lightsUploaded = 0;
}

// Clears the remembered vertex format and stream, so that the next draw sets them again instead of
// trusting a stale match.
void DxDrawForgetStream(DxDevice *device) {
    device->drawState.vertexShader = 0;
    device->streamCache = {};
}

// Walks the batch's records and turns each draw into an item, uploading its geometry on the way.
// Before a draw may come a material record and then a texture-set record, in that order. Both stay
// in force for later draws until replaced, so the first draw needs a material in front of it.
void DxDrawParseBatch(DxDevice *device, const DdiCmdDrawBatch *batch) {
    CArray<DxDrawItem> &items = Items();
    ArrayTruncate(&items, 0);
    g_firstItem = -1;
    DxDrawOrder<DxDrawItem> order(&items);
    uint32_t group = 0;
    bool inGroup = false;
    const DdiCmdDrawMaterial *material = nullptr;
    const DdiCmdDrawTextureSet *textureSet = nullptr;
    const auto *at = reinterpret_cast<const uint8_t *>(batch) + sizeof(DdiCmdDrawBatch);
    const auto *end = reinterpret_cast<const uint8_t *>(batch) + batch->byteCount;
    // Steps to the following record. A size of at least one header keeps the walk moving forward,
    // and the upper bound keeps it inside the batch.
    const auto next = [&](const DdiCommand *r) {
        const uint32_t size = r->size;
        DX_ASSERT(size >= sizeof(DdiCommand) && size <= uint32_t(end - at), "DxDraw", 1580,
                  "draw batch record of a bad size");
        at += size;
    };
    // The byte count covers the batch header as well as the records. A tail too short to hold a
    // record header ends the walk.
    while (at + sizeof(DdiCommand) <= end) {
        const auto *r = reinterpret_cast<const DdiCommand *>(at);
        if (r->code == DDI_CMD_DRAW_MATERIAL) {
            material = reinterpret_cast<const DdiCmdDrawMaterial *>(r);
            next(r);
            DX_ASSERT(at < end, "DxDraw", 1590, "material command at the end of a draw batch");
            r = reinterpret_cast<const DdiCommand *>(at);
        }
        if (r->code == DDI_CMD_DRAW_TEXTURE_SET) {
            textureSet = reinterpret_cast<const DdiCmdDrawTextureSet *>(r);
            next(r);
            DX_ASSERT(at < end, "DxDraw", 1596, "texture-set command at the end of a draw batch");
            r = reinterpret_cast<const DdiCommand *>(at);
        }
        DX_ASSERT(r->code == DDI_CMD_DRAW_DYNASET || r->code == DDI_CMD_DRAW_GEOSET, "DxDraw", 1600,
                  "unknown record in a draw batch");
        DX_ASSERT(material != nullptr, "DxDraw", 1602, "draw command without a material command");
        const auto *draw = reinterpret_cast<const DdiCmdDraw *>(r);
        DX_ASSERT(r->size >= sizeof(DdiCmdDraw), "DxDraw", 1604, "short draw command");
        // Each change of group flushes the order, so items from the two sides are handed over
        // separately. Only neighbours are compared: groups 1, 2, 1 give three separate stretches.
        // The inGroup flag lets the first group have any number, zero included.
        if (!inGroup || draw->group != group) {
            order.Flush();
            group = draw->group;
            inGroup = true;
        }
        DxBufferUpload upload{};
        if (r->code == DDI_CMD_DRAW_DYNASET)
            DxBufferUploadDynaset(device, draw, &upload);
        else
            DxBufferUploadGeoset(device, material->implementationFlags, draw, &upload);
        DxDrawItem item{};
        item.draw = draw;
        item.textureSet = textureSet;
        item.material = material;
        // Vertices already transformed on the CPU must not be moved again, so such an item is
        // later drawn with an identity world matrix.
        item.worldSpace = upload.cpuTransformed ? 1 : 0;
        item.vertices = upload.vertices;
        item.indices = upload.indices;
        // The shader path is taken if the material asks for it, if haze is on and the draw has not
        // turned fog off, or if the upload left skinning to the shader.
        item.vertexShader = ((material->implementationFlags & kDxImplVertexShader) ||
                             (device->hazeEnabled && !(draw->drawFlags & kDxDrawFogOff)) || upload.shaderSkinned)
                                ? 1
                                : 0;
        // An item without vertices is still added to the list; the draw loop steps over it.
        if (item.vertices) {
            uint32_t first = 0;
            DxBufferGetRange(item.vertices, &first, &item.vertexCount);
        }
        item.next = -1;
        order.Add(item);
        next(r);
    }
    g_firstItem = order.Finish();
}

// Parses the batch, then walks the items in runs that share a material and vertex path. Each run
// is drawn completely for one pass before the next pass begins, so pass setup happens once per run
// and pass. The state steps compare with the cached draw state and send only differences.
uint32_t DxDrawBatch(DxDevice *device, const DdiCmdDrawBatch *batch) {
    if (!device || !device->d3dDevice)
        return kDdiNoDevice;
    if (!device->inScene) {
        const uint32_t result = DxDevBeginScene(device);
        if (result)
            return result;
    }
    if (device->lost)
        return kDdiDeviceLost;
    if (batch->ambient != device->ambient) {
        SetState(device, D3DRS_AMBIENT, batch->ambient, 1660);
        device->ambient = batch->ambient;
    }
    DxDrawParseBatch(device, batch);
    if (g_firstItem == -1)
        return kDdiOk;
    // Checked after the parse, because that step already uploads buffers. A batch without draws
    // has returned kDdiOk by this point.
    if (device->driverError)
        return kDdiDriverError;
    device->drawBatchInProgress = 1;

    CArray<DxDrawItem> &items = Items();
    DxDrawState &s = device->drawState;
    int32_t current = g_firstItem;
    int32_t runStart = g_firstItem;
    uint32_t pass = 0;
    uint32_t allPassesDone = 1;
    DxPassInfo info{};
    uint32_t draws = 0, bindsAtPass0 = 0, binds = 0;

    while (!device->driverError && !device->lost) {
        // a. The run ends where the material or the path changes.
        bool newRun = false;
        // Take items A and B with one two-pass material, followed by C with another. The order is
        // A and B for pass 0, A and B for pass 1, then C. The end of the list counts as a change
        // too, so the last run also gets its remaining passes. The first item opens a run because
        // the cached material is null between batches.
        if (current == -1 || items.data[current].material != s.material ||
            items.data[current].vertexShader != s.vertexShaderPath) {
            if (!allPassesDone) {
                ++pass;
                current = runStart;
            } else {
                if (current == -1)
                    break;
                s.material = items.data[current].material;
                pass = 0;
                runStart = current;
            }
            newRun = true;
        }
        const DxDrawItem *item = &items.data[current];
        const uint32_t implId = item->material->implementationId;
        const uint32_t flags = item->material->implementationFlags;

        // b. The pass's state.
        if (newRun) {
            // With no pass available the item is dropped. Clearing the material makes the next
            // item open a new run, and marking the passes as done makes that run start at pass 0.
            if (!DxShadGetPass(device, implId, pass, item->vertexShader, &info)) {
                allPassesDone = 1;
                s.material = nullptr;
                current = item->next;
                continue;
            }
            allPassesDone = info.lastPass;
            // A pass with its own vertex program uses the shader path even if the item did not ask
            // for it. The item's flag then differs from the cached path, so the next such item
            // opens a new run and each is drawn through its passes alone.
            s.vertexShaderPath = (info.vertexProgramId != -1 || item->vertexShader) ? 1 : 0;
            s.stageCount = info.stageCount;
        }

        // c.
        if (!item->vertices) {
            current = item->next;
            continue;
        }

        // d. Textures.
        if (newRun || item->textureSet != s.textureSet || pass != s.texturePass) {
            // The set is compared by address, together with the pass, since each pass can map its
            // stages to different slots of the same set.
            s.textureSet = item->textureSet;
            s.texturePass = pass;
            BindTextures(device, item, info);
            ++binds;
            if (pass == 0)
                ++bindsAtPass0;
        }

        // e. Colour writes.
        const uint32_t colorWrite = (flags & (kDxImplNoColor | kDxImplColorOff)) ? 0
                                    : (flags & kDxImplAlphaOnly)                  ? D3DCOLORWRITEENABLE_ALPHA
                                                                                  : 0xF;
        if (colorWrite != s.colorWrite) {
            SetState(device, D3DRS_COLORWRITEENABLE, colorWrite, 1300);
            s.colorWrite = colorWrite;
        }

        // f. Fog and multisampling.
        uint32_t drawFlags = item->draw->drawFlags;
        // Fog disabled for the whole device is treated as if each draw had turned it off, so one
        // bit covers both cases.
        if (!device->fogEnabled)
            drawFlags |= kDxDrawFogOff;
        const uint32_t bits = drawFlags & (kDxDrawFogOff | kDxDrawMultisampleOff);
        if (bits != s.drawFlagBits) {
            const uint32_t changed = bits ^ s.drawFlagBits;
            if (changed & kDxDrawFogOff)
                SetState(device, D3DRS_FOGENABLE, (bits & kDxDrawFogOff) ? 0 : 1, 1306);
            // Without a multisampled target the bit is still recorded below but nothing is sent.
            if ((changed & kDxDrawMultisampleOff) && device->multisample)
                SetState(device, D3DRS_MULTISAMPLEANTIALIAS, (bits & kDxDrawMultisampleOff) ? 0 : 1, 1308);
            s.drawFlagBits = bits;
        }

        // g.
        ApplyDepth(device, s, item, pass, flags, drawFlags);

        // h. Texture factor.
        if ((flags & kDxImplZeroFactor) && s.textureFactor != 0) {
            // The factor lives in two places, the render state and shader constant 70, and both
            // change together under one cached value. A material with neither factor flag leaves
            // both as they are.
            SetState(device, D3DRS_TEXTUREFACTOR, 0, 1340);
            s.textureFactor = 0;
            const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            DxShadSetConstant(device, 70, zero);
        } else if (!(flags & kDxImplZeroFactor) && (flags & kDxImplColorFactor) &&
                   item->draw->color != s.textureFactor) {
            const uint32_t c = item->draw->color;
            SetState(device, D3DRS_TEXTUREFACTOR, c, 1346);
            s.textureFactor = c;
            // Unpacks the ARGB colour into red, green, blue, alpha order. For example, 0x80FF0000
            // becomes 1, 0, 0 and about 0.5.
            const float value[4] = {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                    float(c & 0xFF) / 255.0f, float(c >> 24) / 255.0f};
            DxShadSetConstant(device, 70, value);
        }

        // i. Lights.
        ApplyLights(device, s, item, flags);

        // j. World matrix.
        if (!s.vertexShaderPath) {
            // Only the fixed path needs the device's world matrix; the shader path gets its own
            // from DxDrawSetShaderConstants. The worldSet flag means a model matrix is loaded, so
            // a row of world-space items after a model sends the identity only once.
            if (!item->worldSpace) {
                uint32_t count = 0;
                const float(*matrices)[16] = nullptr;
                DxCallbacks().modelGetMatrices(item->draw->modelId, item->draw->partIndex, &count, &matrices);
                if (count && matrices) {
                    DxCheckResult(device->d3dDevice->SetTransform(D3DTS_WORLD, AsMatrix(matrices[0])), "DxDraw",
                                  1400);
                    s.worldSet = 1;
                }
            } else if (s.worldSet) {
                float identity[4][4];
                DxMatrixIdentity(identity);
                DxCheckResult(device->d3dDevice->SetTransform(D3DTS_WORLD, AsMatrix(&identity[0][0])), "DxDraw",
                              1406);
                s.worldSet = 0;
            }
        }

        // k, l.
        if (info.textured)
            ApplyTextureTransforms(device, item, info, s.vertexShaderPath != 0);
        if (flags & kDxImplBumpEnv)
            ApplyBumpMatrices(device, item, info);

        // m.
        ApplyView(device, s, item);

        // n. Indexed blending by four byte indices.
        const uint32_t blend = (item->vertices->fvf & D3DFVF_LASTBETA_UBYTE4) ? 1 : 0;
        if (blend != s.indexedBlend) {
            SetState(device, D3DRS_VERTEXBLEND, blend ? 256 : 0, 1500);
            SetState(device, D3DRS_INDEXEDVERTEXBLENDENABLE, blend, 1501);
            s.indexedBlend = blend;
        }

        // o.
        DxBufferSetStream(device, &device->streamCache, item->vertices);
        // Has to follow ApplyView, because this call and the constants after it read the view and
        // projection stored there. The result says which matrix constants the chosen shader needs,
        // and is 0 on the fixed path.
        const uint32_t constantFlags = DxDrawSelectVertexShader(device, item, &info, pass);
        if (s.vertexShaderPath)
            DxDrawSetShaderConstants(device, item, constantFlags, pass);
        s.draw = item->draw;

        // p, q, r.
        Draw(device, item);
        if (device->softwareVp)
            RestoreTexCoordIndex(device);
        ++draws;
        current = item->next;
    }

    // Reached on a driver error or device loss as well as at the normal end. The stream and index
    // bindings are released, and their cached copies cleared with them so the next batch binds
    // again.
    DxCheckResult(device->d3dDevice->SetStreamSource(0, nullptr, 0), "DxDraw", 1560);
    device->streamCache = {};
    DxCheckResult(device->d3dDevice->SetIndices(nullptr, 0), "DxDraw", 1562);
    device->boundIndices = nullptr;
    device->drawBatchInProgress = 0;
    DxTexUnbindStages(device);
    // These pointers refer to the finished batch. If they were kept, a new record at the same
    // address could pass for the old one and its state would be skipped. Resetting the view id
    // makes the next batch read its matrices afresh even for the same view.
    s.textureSet = nullptr;
    s.viewId = -1;
    s.material = nullptr;
    s.entry = nullptr;
    DxCallbacks().perfAddCounter(2, draws);
    DxCallbacks().perfAddCounter(6, bindsAtPass0);
    DxCallbacks().perfAddCounter(7, binds);
    return device->driverError ? kDdiDriverError : kDdiOk;
}

// On the shader path, refreshes the pass's texture-coordinate settings in the draw state before
// asking for a shader, since that state is passed along. On the fixed path, the vertex format
// itself is the shader handle, as Direct3D 8 allows.
uint32_t DxDrawSelectVertexShader(DxDevice *device, const DxDrawItem *item, const DxPassInfo *pass,
                                  uint32_t passIndex) {
    DxDrawState &s = device->drawState;
    const uint32_t fvf = item->vertices->fvf;
    if (s.vertexShaderPath) {
        DxShadGetPassTexCoords(device, item->material->implementationId, passIndex, pass->stageCount,
                               &s.texCoordIndex, &s.texTransformFlags);
        // The clip transform depends on the view, so it is recomputed only when the view id
        // changes.
        if (int32_t(item->draw->viewId) != device->clipTransformId) {
            // Clip planes of the shader path are given in clip space.
            float toClip[4][4];
            ClipTransform(s, toClip);
            DxDevSetClipTransform(device, toClip, int32_t(item->draw->viewId));
        }
        return DxShadGetVertexShader(device, &s, fvf, item->material->implementationFlags, 1,
                                     pass->vertexProgramId);
    }
    if (s.vertexShader != fvf) {
        DxCheckResult(device->d3dDevice->SetVertexShader(fvf), "DxDraw", 1600);
        s.vertexShader = fvf;
    }
    // Returning from the shader path drops the clip-space transform; an id of -1 records that none
    // is in use.
    if (device->clipTransformId != -1)
        DxDevSetClipTransform(device, nullptr, -1);
    return 0;
}

// Writes the matrices the shader asks for, transposed so that each register holds a column.
// World-view-projection goes to 0 to 3, world to 4 to 6, view to 7 to 9, world-view to 10 to 12
// and view-projection to 13 to 16. Those without projection need only three registers, as their
// last column is 0, 0, 0, 1.
void DxDrawSetShaderConstants(DxDevice *device, const DxDrawItem *item, uint32_t constantFlags,
                              uint32_t passIndex) {
    DxDrawState &s = device->drawState;
    float world[4][4];
    DxMatrixIdentity(world);
    if (!item->worldSpace) {
        uint32_t bones = 0;
        const float(*rows)[12] = nullptr;
        DdiModelGetTransformRows(item->draw->modelId, item->draw->partIndex, &bones, &rows);
        DX_ASSERT(bones != 0, "DxDraw", 1620, "a shader-path draw without bone matrices");
        // Each bone is three rows of four floats, one register per row, so 20 bones fill 60
        // registers from kDxShadBoneRegister on.
        DxCheckResult(device->d3dDevice->SetVertexShaderConstant(kDxShadBoneRegister, rows, 3 * bones), "DxDraw",
                      1622);
        // The first bone's rows are the columns of the world matrix.
        for (uint32_t c = 0; c < 3; ++c)
            for (uint32_t r = 0; r < 4; ++r)
                world[r][c] = rows[0][4 * c + r];
        // The bone rows lack the constant fourth column, which is filled in here. Translation sits
        // in each row's last element: rows[0][3], the x offset, lands in world[3][0].
        world[0][3] = world[1][3] = world[2][3] = 0.0f;
        world[3][3] = 1.0f;
    }
    const auto *view = reinterpret_cast<const float(*)[4]>(s.view);
    const auto *projection = reinterpret_cast<const float(*)[4]>(s.projection);
    float m[4][4];
    if (constantFlags & kDxShadEye)
        DxShadSetConstant(device, 69, s.eye);
    if (constantFlags & kDxShadViewProj) {
        DxMatrixMultiply(m, view, projection);
        DxMatrixTranspose(m);
        DxShadSetConstants(device, 13, 4, &m[0][0]);
    }
    if (constantFlags & kDxShadWorld) {
        memcpy(m, world, 64);
        DxMatrixTranspose(m);
        DxShadSetConstants(device, 4, 3, &m[0][0]);
    }
    if (constantFlags & kDxShadView) {
        memcpy(m, view, 64);
        DxMatrixTranspose(m);
        DxShadSetConstants(device, 7, 3, &m[0][0]);
    }
    // Both results start from the same world-view product, so it is computed once for either flag.
    if (constantFlags & (kDxShadWorldView | kDxShadWorldViewProj)) {
        float worldView[4][4];
        DxMatrixMultiply(worldView, world, view);
        if (constantFlags & kDxShadWorldView) {
            memcpy(m, worldView, 64);
            DxMatrixTranspose(m);
            DxShadSetConstants(device, 10, 3, &m[0][0]);
        }
        if (constantFlags & kDxShadWorldViewProj) {
            DxMatrixMultiply(m, worldView, projection);
            DxMatrixTranspose(m);
            DxShadSetConstants(device, 0, 4, &m[0][0]);
        }
    }
    // The draw's own constants are handed over on each shader-path draw, whatever the matrix flags
    // say.
    DxShadSetVertexConstants(device, &s, item->draw->constants, item->draw->constantCount);
    DxShadSetPixelConstants(device, item->material->implementationId, item->material->implementationFlags, passIndex,
                            item->draw->constants, item->draw->constantCount);
}

// Adds one light to the shader constants, at most eight directional and eight point lights.
// Directional lights use 18 to 25 for direction and 26 to 33 for colour; point lights use 34 to 41
// and 42 to 49, ending just below the texture matrices at 50. Other light types, and lights beyond
// the eighth of a kind, are skipped. As ApplyLights goes from the highest slot down, the lowest
// slots are the ones left out.
void DxDrawAddShaderLight(DxDevice *device, uint32_t index) {
    DxDrawState &s = device->drawState;
    const D3DLIGHT8 &l = device->lights[index];
    if (l.Type == D3DLIGHT_DIRECTIONAL && s.dirLightCount < 8) {
        const float direction[4] = {l.Direction.x, l.Direction.y, l.Direction.z, 0.0f};
        const float diffuse[4] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a};
        DxShadSetConstant(device, 18 + s.dirLightCount, direction);
        DxShadSetConstant(device, 26 + s.dirLightCount, diffuse);
        ++s.dirLightCount;
    } else if (l.Type == D3DLIGHT_POINT && s.pointLightCount < 8) {
        // The fourth components carry falloff data: the inverse of the linear attenuation beside
        // the position, and the range where a directional light has its alpha.
        const float position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f / l.Attenuation1};
        const float diffuse[4] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Range};
        DxShadSetConstant(device, 34 + s.pointLightCount, position);
        DxShadSetConstant(device, 42 + s.pointLightCount, diffuse);
        ++s.pointLightCount;
    }
}
