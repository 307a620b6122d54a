#include "PlatD3dTestSupport.h"

#include "Platform/PlatWindow.h"

namespace {
void Sink(void *context, const char *line) { static_cast<std::vector<std::string> *>(context)->push_back(line); }
}  // namespace

void D3dTest::SetUp() {
    PlatD3dProfile profile;
    ASSERT_TRUE(PlatD3dProfileByName("default", &profile));
    PlatD3dSetProfile(profile);
    PlatD3dSetLogHook(&Sink, &m_log);
    m_window = PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                                PlatRect{0, 0, 640, 480});
    ASSERT_NE(m_window, nullptr);
    m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
}

void D3dTest::TearDown() {
    PlatD3dInjectClear();
    PlatD3dRecordStop();
    PlatD3dRecordClear();
    if (m_device)
        m_device->Release();
    if (m_d3d)
        m_d3d->Release();
    if (m_window)
        PlatWindowDestroy(m_window);
    PlatD3dSetLogHook(nullptr, nullptr);
    EXPECT_EQ(PlatD3dLiveObjects(), 0);
}

D3DPRESENT_PARAMETERS D3dTest::WindowedParams() const {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = m_window;
    p.Windowed = 1;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    return p;
}

IDirect3DDevice8 *D3dTest::MakeDevice(DWORD behaviour) {
    D3DPRESENT_PARAMETERS p = WindowedParams();
    IDirect3DDevice8 *device = nullptr;
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, behaviour, &p, &device), D3D_OK);
    return device;
}

std::vector<std::string> D3dTest::TakeLog() {
    std::vector<std::string> lines;
    lines.swap(m_log);
    return lines;
}

bool D3dTest::LogHas(const char *fragment) {
    for (const std::string &line : m_log)
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}
