// Shared by the tests of the Direct3D 9 device and its game window: the
// back end registered as type 3 over the software device's default profile,
// graphics devices made through the core with that type, the clock of the
// frame pacing, and the checks every test ends with (no device, no user of
// the library, no object alive in the software device, no live window).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/os/OsInput.h"
#include "Base/os/OsInputPriv.h"
#include "Engine/Dx/Dx9Priv.h"
#include "Engine/Dx/DxPriv.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Platform/D3d/PlatD3d9.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/TestSupport.h"

class Dx9DevTest : public testing::Test {
  protected:
    static inline std::vector<std::string> *s_sections = nullptr;
    static inline std::vector<uint32_t> *s_inputMessages = nullptr;
    static inline uint64_t s_clock = 0;
    static inline std::vector<uint32_t> *s_sleeps = nullptr;
    static void Section(const char *title, const char *text) {
        if (s_sections)
            s_sections->push_back(std::string(title) + "|" + text);
    }
    static void Refusal(void *context, const char *line) {
        static_cast<std::vector<std::string> *>(context)->push_back(line);
    }
    static uint32_t InputFilter(OsInputMsg *msg, PlatWParam) {
        if (s_inputMessages)
            s_inputMessages->push_back(msg->message);
        return 0;
    }
    static uint64_t FakeNow() { return s_clock; }
    static void FakeSleep(uint32_t ms) {
        if (s_sleeps)
            s_sleeps->push_back(ms);
    }

    void SetUp() override { Open("default"); }
    void Open(const char *profileName) {
        PlatWindowResetForTest();
        OsInputResetForTest();
        PlatD3dProfile profile;
        ASSERT_TRUE(PlatD3dProfileByName(profileName, &profile));
        PlatD3dSetProfile(profile);
        PlatD3dInjectClear();
        PlatD3dRecordStop();
        PlatD3dRecordClear();
        PlatD3dSetLogHook(&Refusal, &refusals);
        GrDdiResetForTest();
        GrPerfResetForTest();
        GrDdiRegisterEntry(kDdiTypeDx9, &Dx9DdiEntry);
        Dx9DevForgetInfoForTest();
        Dx9EnumForgetVideoMemoryForTest();
        s_sections = &sections;
        DxSetReportSectionHook(&Section);
        s_inputMessages = &inputMessages;
        inputHooks.filter = &InputFilter;
        OsInputSetImeHooks(&inputHooks);
        s_clock = 1000000000ull;
        s_sleeps = &sleeps;
        DxSetClockForTest(&FakeNow, &FakeSleep);
    }
    void TearDown() override {
        for (HGrDevice d : devices)
            HandleClose(HandleOf(d));
        devices.clear();
        EXPECT_EQ(Dx9DdiDeviceCountForTest(), 0u) << "every device left the table";
        EXPECT_EQ(Dx9Global().threadId, 0u) << "no thread stays bound";
        EXPECT_EQ(Dx9BindUsersForTest(), 0u);
        EXPECT_EQ(Dx9WindowState().liveWindows, 0);
        EXPECT_EQ(Dx9WindowState().applying, 0u);
        Dx9BindFree();
        EXPECT_EQ(PlatModuleLoadCount("d3d9.dll"), 0);
        EXPECT_EQ(PlatD3dLiveObjects(), 0) << "no object left alive in the software device";
        EXPECT_EQ(refusals, std::vector<std::string>{}) << "the software device refused nothing";
        PlatD3dSetModuleMissing("d3d9.dll", false);
        PlatD3dInjectClear();
        PlatD3dRecordStop();
        PlatD3dSetLogHook(nullptr, nullptr);
        DxSetImeHooks(nullptr);
        DxSetReportSectionHook(nullptr);
        DxSetClockForTest(nullptr, nullptr);
        OsInputSetImeHooks(nullptr);
        s_sections = nullptr;
        s_inputMessages = nullptr;
        s_sleeps = nullptr;
        GrDdiResetForTest();
        GrIdResetForTest();
        OsInputResetForTest();
        PlatWindowResetForTest();
    }

    // A device of type 3 made by the core, in a display mode, with its
    // settings applied when asked.
    HGrDevice Make(uint32_t mode = kGrModeWindowed, bool apply = true) {
        HGrDevice d = GrDeviceCreate(kDdiTypeDx9, 0, nullptr);
        EXPECT_TRUE(d);
        if (!d)
            return nullptr;
        devices.push_back(d);
        GrDeviceSetMode(d, mode);
        if (apply) {
            EXPECT_EQ(GrDeviceApplySettings(d), 1u);
        }
        return d;
    }
    // A windowed device of a 320 x 240 client area.
    HGrDevice MakeWindowed() {
        HGrDevice d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 320);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 240);
        EXPECT_EQ(GrDeviceApplySettings(d), 1u);
        return d;
    }
    void Close(HGrDevice d) {
        devices.erase(std::remove(devices.begin(), devices.end(), d), devices.end());
        HandleClose(HandleOf(d));
    }
    static uint32_t IdOf(HGrDevice d) { return GrDeviceResolve(d)->id; }
    static Dx9Device *X(HGrDevice d) { return Dx9DdiDeviceForTest(IdOf(d)); }
    static uint32_t Param(HGrDevice d, uint32_t set, uint32_t param) {
        return GrDeviceGetModeParam(d, set, param);
    }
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
        DdiCmdViewport v{};
        v.left = left;
        v.top = top;
        v.right = right;
        v.bottom = bottom;
        v.applyNow = 1;
        return Send(x, v, DDI_CMD_VIEWPORT);
    }
    // One end of frame elapsedMs after the previous one on the fake clock.
    static DdiResult EndFrame(const Dx9Device *x, uint32_t elapsedMs, uint32_t skipPresent = 0) {
        s_clock += uint64_t(elapsedMs) * 10000;
        DdiCmdEndFrame cmd{};
        cmd.skipPresent = skipPresent;
        return Send(x, cmd, DDI_CMD_END_FRAME);
    }
    // The recorded calls of one method, in order.
    static std::vector<PlatD3dCall> Calls(const char *name) {
        std::vector<PlatD3dCall> out;
        for (const PlatD3dCall &c : PlatD3dRecords())
            if (!strcmp(c.name, name))
                out.push_back(c);
        return out;
    }
    // Takes every waiting message of the thread; true when one was WM_QUIT.
    static bool DrainQuit() {
        bool quit = false;
        PlatMsg m;
        while (PlatPeekMessage(&m, true))
            quit |= m.message == kWmQuit;
        return quit;
    }
    bool InputSaw(uint32_t message) const {
        return std::find(inputMessages.begin(), inputMessages.end(), message) != inputMessages.end();
    }

    std::vector<HGrDevice> devices;
    std::vector<std::string> refusals;
    std::vector<std::string> sections;
    std::vector<uint32_t> inputMessages;
    std::vector<uint32_t> sleeps;
    OsInputImeHooks inputHooks{};
};
