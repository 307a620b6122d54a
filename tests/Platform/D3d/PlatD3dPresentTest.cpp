/*
 * Checks what a Direct3D 8 device puts on a window and when it refuses to. The first test writes
 * seeded random bytes into a lockable back buffer, presents it, and compares the frame read back
 * from the window pixel by pixel, with and without a gamma ramp. The second feeds a table of sizes
 * to the letterbox calculation. The third walks a full-screen device through loss and reset as its
 * window is hidden and shown, then checks that a windowed device keeps presenting. The tests keep
 * their device in the fixture's m_device and release it before creating another.
 */
#include <cstring>
#include <random>

#include "PlatD3dTestSupport.h"
#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"

namespace {

class D3dPresent : public D3dTest {
  protected:
    // Changes only the mode, format, interval and flags, so the size stays that of the windowed
    // parameters. The lockable flag is needed because Scribble writes through LockRect.
    D3DPRESENT_PARAMETERS FullScreenParams(D3DFORMAT format) const {
        D3DPRESENT_PARAMETERS p = WindowedParams();
        p.Windowed = 0;
        p.BackBufferFormat = format;
        p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        return p;
    }
    // Takes the parameters by value because CreateDevice may write to the structure it is given. A
    // failed EXPECT does not stop the test, so callers assert that the pointer is not null; they
    // own the reference.
    IDirect3DDevice8 *Make(D3DPRESENT_PARAMETERS p) {
        IDirect3DDevice8 *device = nullptr;
        EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
                  D3D_OK);
        return device;
    }
    // Fills the back buffer with random bytes and returns them.
    std::vector<uint8_t> Scribble(IDirect3DDevice8 *device, uint32_t seed) {
        IDirect3DSurface8 *back = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        // Whole rows at the surface's pitch, padding included. The tests index the result as
        // tightly packed pixels, which holds while the pitch is the width times the pixel size.
        std::vector<uint8_t> bytes(size_t(locked.Pitch) * desc.Height);
        std::mt19937 random(seed);
        for (uint8_t &b : bytes)
            b = uint8_t(random());
        memcpy(locked.pBits, bytes.data(), bytes.size());
        back->UnlockRect();
        back->Release();
        return bytes;
    }
    std::vector<uint32_t> Shown() {
        std::vector<uint32_t> pixels;
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(PlatD3dHeadlessFrame(m_window, &pixels, &w, &h));
        // The comparison loops run over the returned pixels and would pass on an empty frame;
        // these size checks fail instead.
        EXPECT_EQ(w, 640u);
        EXPECT_EQ(h, 480u);
        return pixels;
    }
};

}  // namespace

TEST_F(D3dPresent, ShownFrameIsTheBackBufferAndTheRampAppliesInFullScreenOnly) {
    D3DGAMMARAMP inverted{};
    // Multiplying by 257 repeats the byte in both halves of the 16-bit entry: 0 maps to 65535, 1
    // to 0xFEFE, 255 to 0.
    for (int i = 0; i < 256; ++i)
        inverted.red[i] = inverted.green[i] = inverted.blue[i] = WORD((255 - i) * 257);

    D3DPRESENT_PARAMETERS windowed = WindowedParams();
    windowed.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    m_device = Make(windowed);
    ASSERT_NE(m_device, nullptr);
    // Set on the windowed device too, so that an unchanged frame proves the ramp is ignored there.
    m_device->SetGammaRamp(0, &inverted);
    std::vector<uint8_t> bytes = Scribble(m_device, 1);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint32_t> shown = Shown();
    for (size_t i = 0; i < shown.size(); ++i) {
        uint32_t v;
        memcpy(&v, &bytes[i * 4], 4);
        ASSERT_EQ(shown[i], v | 0xFF000000u) << "windowed: pixel " << i << " as in the back buffer";
    }
    m_device->Release();
    m_device = nullptr;
    EXPECT_FALSE(PlatD3dHeadlessFrame(m_window, &shown, nullptr, nullptr)) << "a released device shows nothing";

    m_device = Make(FullScreenParams(D3DFMT_X8R8G8B8));
    ASSERT_NE(m_device, nullptr);
    m_device->SetGammaRamp(0, &inverted);
    bytes = Scribble(m_device, 2);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    shown = Shown();
    for (size_t i = 0; i < shown.size(); ++i) {
        uint32_t v;
        memcpy(&v, &bytes[i * 4], 4);
        // Inverting a byte is 255 minus it, as the ramp does: 0x12 becomes 0xED. The top byte is
        // forced to 0xFF.
        ASSERT_EQ(shown[i], ~v | 0xFF000000u) << "full screen: pixel " << i << " through the ramp";
    }
    EXPECT_EQ(Scribble(m_device, 2), bytes) << "the ramp never touches the back buffer";
    m_device->Release();
    m_device = nullptr;

    m_device = Make(FullScreenParams(D3DFMT_R5G6B5));
    ASSERT_NE(m_device, nullptr);
    bytes = Scribble(m_device, 3);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    shown = Shown();
    for (size_t i = 0; i < shown.size(); ++i) {
        // Two bytes a pixel, low byte first. No ramp was set on this device, so plain widening is
        // expected.
        const uint32_t v = bytes[2 * i] | uint32_t(bytes[2 * i + 1]) << 8;
        const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        // The high bits refill the low ones, so full intensity reaches 255: 0x8410 splits into 16,
        // 32, 16 and gives 0xFF848284.
        const uint32_t expect = 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 |
                                ((b << 3) | (b >> 2));
        ASSERT_EQ(shown[i], expect) << "R5G6B5 pixel " << i;
    }
}

TEST_F(D3dPresent, LetterboxKeepsTheAspectAndCentres) {
    // The smaller ratio wins: 640x480 on 1920x1080 scales by 2.25, not 3, giving 1440x1080 and
    // (1920 - 1440) / 2 = 240 on the left. Odd remainders round down, as 999 / 2 = 499.
    struct Row {
        uint32_t w, h, areaW, areaH;
        int32_t x, y, outW, outH;
    } rows[] = {
        {640, 480, 1920, 1080, 240, 0, 1440, 1080},    // 4:3 on 16:9: bars left and right
        {1280, 720, 1024, 768, 0, 96, 1024, 576},      // 16:9 on 4:3: bars above and below
        {800, 600, 800, 600, 0, 0, 800, 600},          // the same size: 1:1
        {1024, 768, 2048, 1536, 0, 0, 2048, 1536},     // same aspect, scaled
        {1, 1000, 1000, 1000, 499, 0, 1, 1000},        // a sliver stays at least a pixel wide
        {0, 480, 1920, 1080, 0, 0, 0, 0},              // nothing to show
    };
    for (const Row &r : rows) {
        // Left uninitialised, so the function has to write all four even when the source is empty.
        int32_t x, y, w, h;
        PlatD3dLetterbox(r.w, r.h, r.areaW, r.areaH, &x, &y, &w, &h);
        EXPECT_EQ(x, r.x) << r.w << "x" << r.h << " on " << r.areaW << "x" << r.areaH;
        EXPECT_EQ(y, r.y) << r.w << "x" << r.h << " on " << r.areaW << "x" << r.areaH;
        EXPECT_EQ(w, r.outW) << r.w << "x" << r.h << " on " << r.areaW << "x" << r.areaH;
        EXPECT_EQ(h, r.outH) << r.w << "x" << r.h << " on " << r.areaW << "x" << r.areaH;
    }
}

TEST_F(D3dPresent, AHiddenFullScreenWindowLosesTheDeviceUntilShownAgain) {
    D3DPRESENT_PARAMETERS p = FullScreenParams(D3DFMT_X8R8G8B8);
    m_device = Make(p);
    ASSERT_NE(m_device, nullptr);
    struct Row {
        const char *what;
        void (*hide)(PlatWindow *);
        void (*show)(PlatWindow *);
    } rows[] = {
        {"minimised", [](PlatWindow *w) { PlatShowWindow(w, kSwMinimize); },
         [](PlatWindow *w) { PlatShowWindow(w, kSwRestore); }},
        {"focus lost", [](PlatWindow *) { PlatSetAppActive(false); }, [](PlatWindow *) { PlatSetAppActive(true); }},
    };
    // Each round ends with a successful Reset, which the next one needs to start from D3D_OK.
    for (const Row &row : rows) {
        ASSERT_EQ(m_device->TestCooperativeLevel(), D3D_OK) << row.what;
        row.hide(m_window);
        EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST) << row.what;
        EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST) << row.what;
        EXPECT_EQ(m_device->Reset(&p), D3DERR_DEVICELOST) << row.what << ": no reset while hidden";
        row.show(m_window);
        // Showing the window does not revive the device: it moves from lost to not reset, and
        // Present keeps failing until Reset succeeds.
        EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << row.what;
        EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST) << row.what;
        ASSERT_EQ(m_device->Reset(&p), D3D_OK) << row.what;
        EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK) << row.what;
    }
    m_device->Release();
    m_device = nullptr;

    m_device = MakeDevice();
    PlatShowWindow(m_window, kSwMinimize);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK) << "windowed devices are not lost";
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    PlatShowWindow(m_window, kSwRestore);
}
