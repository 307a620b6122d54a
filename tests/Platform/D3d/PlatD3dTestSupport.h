// Shared set-up of the device tests: a window, the default profile, a log
// sink that keeps the refusal lines, and a windowed device.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/D3d/PlatD3d8.h"

class D3dTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A windowed device (desktop format, 640x480, D24S8 auto depth).
    IDirect3DDevice8 *MakeDevice(DWORD behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING);
    D3DPRESENT_PARAMETERS WindowedParams() const;
    // Log lines since the last call.
    std::vector<std::string> TakeLog();
    bool LogHas(const char *fragment);

    IDirect3D8 *m_d3d = nullptr;
    IDirect3DDevice8 *m_device = nullptr;
    PlatWindow *m_window = nullptr;
    std::vector<std::string> m_log;
};
