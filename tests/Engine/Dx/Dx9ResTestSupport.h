// Shared by the tests of the Direct3D 9 back end's buffers and textures: a
// Direct3D 9 device of the software device under a device record of its
// own, the core's callback table (which a test may partly replace), the
// refusals of the software device, and the checks every test ends with.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/Dx9Priv.h"
#include "Engine/Dx/DxFaceTestSupport.h"
#include "Engine/Gr/GrPriv.h"
#include "Platform/D3d/PlatD3d9.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/TestSupport.h"

class Dx9ResTest : public testing::Test {
  protected:
    void SetUp() override { Open("default"); }
    void Open(const char *profileName) {
        PlatWindowResetForTest();
        DxOpenSoftwareDevice(profileName, &refusals);
        GrDdiResetForTest();
        saved = Dx9Global().callbacks;
        Dx9Global().callbacks = *GrDdiGetCallbacks();
        window = PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                                  PlatRect{0, 0, 640, 480});
        ASSERT_NE(window, nullptr);
        ASSERT_NE(Dx9BindAcquire(), 0u);
        D3DPRESENT_PARAMETERS9 p = Params();
        ASSERT_EQ(Dx9BindGet()->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &d3d),
                  D3D_OK);
        device = new Dx9Device{};
        device->deviceId = 1;
        device->d3dDevice = d3d;
        Prepare(device);
    }
    // What the device's creation would have set.
    static void Prepare(Dx9Device *x) {
        x->maxBones = 14;
        x->frameCounter = 1;
        x->adapter.adapter = 0;
        x->adapter.deviceType = D3DDEVTYPE_HAL;
        x->adapter.capsFlags = kDxCapsCubeMipFilter;
        x->videoMemoryLeft = 64u << 20;
        x->renderTargetId = kDx9None;
    }
    void TearDown() override {
        if (device) {
            Dx9TextureReleaseAll(device, 1);
            Dx9BufferDestroyAll(device);
            Dx9FvfFreeDeclarations(device);
            delete device;
            device = nullptr;
        }
        if (d3d)
            d3d->Release();
        d3d = nullptr;
        Dx9BindRelease();
        Dx9BindFree();
        if (window)
            PlatWindowDestroy(window);
        window = nullptr;
        CloseCoreObjects();
        EXPECT_EQ(PlatD3dLiveObjects(), 0) << "no object left alive in the software device";
        EXPECT_EQ(refusals, std::vector<std::string>{}) << "the software device refused nothing";
        PlatD3dInjectClear();
        PlatD3dRecordStop();
        PlatD3dRecordClear();
        PlatD3dSetLogHook(nullptr, nullptr);
        Dx9Global().callbacks = saved;
        GrDdiResetForTest();
        GrIdResetForTest();
        PlatWindowResetForTest();
    }
    // The core's objects a test made go before the core's tables are reset.
    virtual void CloseCoreObjects() {}
    D3DPRESENT_PARAMETERS9 Params() const {
        D3DPRESENT_PARAMETERS9 p{};
        p.BackBufferWidth = 640;
        p.BackBufferHeight = 480;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        return p;
    }
    static std::vector<PlatD3dCall> Calls(const char *name) { return DxRecordedCalls(name); }

    PlatWindow *window = nullptr;
    IDirect3DDevice9 *d3d = nullptr;
    Dx9Device *device = nullptr;
    DdiCallbacks saved{};
    std::vector<std::string> refusals;
};
