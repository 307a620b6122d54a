// Shared by the tests of the Direct3D 9 device and its game window: the
// fixture of DxFaceTestSupport.h over the back end registered as type 3, the
// clock of the frame pacing, the records these tests send, and the window's
// state checked at every test's end (no live window, no apply running).
#pragma once

#include "Engine/Dx/Dx9Priv.h"
#include "Engine/Dx/DxFaceTestSupport.h"
#include "Platform/D3d/PlatD3d9.h"

struct Dx9TestFace {
    static constexpr uint32_t kType = kDdiTypeDx9;
    static constexpr const char *kLibrary = "d3d9.dll";
    static void Register() { GrDdiRegisterEntry(kDdiTypeDx9, &Dx9DdiEntry); }
    static void ForgetInfo() {
        Dx9DevForgetInfoForTest();
        Dx9EnumForgetVideoMemoryForTest();
    }
    static uint32_t DeviceCount() { return Dx9DdiDeviceCountForTest(); }
    static uint32_t ThreadId() { return Dx9Global().threadId; }
    static uint32_t BindUsers() { return Dx9BindUsersForTest(); }
    static void BindFree() { Dx9BindFree(); }
    static void CheckIdle() {
        EXPECT_EQ(Dx9WindowState().liveWindows, 0);
        EXPECT_EQ(Dx9WindowState().applying, 0u);
    }
};

class Dx9DevTest : public DxFaceTest<Dx9TestFace> {
  protected:
    static inline uint64_t s_clock = 0;
    static inline std::vector<uint32_t> *s_sleeps = nullptr;
    static uint64_t FakeNow() { return s_clock; }
    static void FakeSleep(uint32_t ms) {
        if (s_sleeps)
            s_sleeps->push_back(ms);
    }

    void SetUp() override { Open("default"); }
    void Open(const char *profileName) {
        DxFaceTest::Open(profileName);
        s_clock = 1000000000ull;
        s_sleeps = &sleeps;
        DxSetClockForTest(&FakeNow, &FakeSleep);
    }
    void TearDown() override {
        DxFaceTest::TearDown();
        DxSetClockForTest(nullptr, nullptr);
        s_sleeps = nullptr;
    }

    static Dx9Device *X(HGrDevice d) { return Dx9DdiDeviceForTest(IdOf(d)); }
    // Sends one record to the back end as the core would.
    template <typename Record>
    static DdiResult Send(const Dx9Device *x, Record &record, uint32_t code) {
        record.header = {uint32_t(sizeof record), code};
        return Dx9DdiEntry(x->deviceId, sizeof record, &record.header);
    }
    static DdiResult SendBare(const Dx9Device *x, uint32_t code) {
        DdiCommand c{sizeof c, code};
        return Dx9DdiEntry(x->deviceId, sizeof c, &c);
    }
    static DdiResult Apply(const Dx9Device *x, uint32_t mask) {
        DdiCmdApplySettings cmd{};
        cmd.changeMask = mask;
        return Send(x, cmd, DDI_CMD_APPLY_SETTINGS);
    }
    static DdiResult Clear(const Dx9Device *x, uint32_t flags, uint32_t color) {
        DdiCmdClear c{};
        c.flags = flags;
        c.color = color;
        return Send(x, c, DDI_CMD_CLEAR);
    }
    static DdiResult Viewport(const Dx9Device *x, float left, float top, float right, float bottom) {
        DdiCmdViewport v = DxViewportRecord(left, top, right, bottom);
        return Send(x, v, DDI_CMD_VIEWPORT);
    }
    // One end of frame elapsedMs after the previous one on the fake clock.
    static DdiResult EndFrame(const Dx9Device *x, uint32_t elapsedMs, uint32_t skipPresent = 0) {
        s_clock += uint64_t(elapsedMs) * 10000;
        DdiCmdEndFrame cmd{};
        cmd.skipPresent = skipPresent;
        return Send(x, cmd, DDI_CMD_END_FRAME);
    }

    std::vector<uint32_t> sleeps;
};
