// Shared by both Direct3D back ends' tests: a clean back end over a profile
// of the software device, graphics devices made through the core with the
// back end's type, and the checks every test ends with (no device, no user
// of the library, no object alive in the software device). Face names the
// back end:
//   kType, kLibrary                  the core's device type, the library's file
//   Register(), ForgetInfo()         the entry made known, the once-per-process facts forgotten
//   DeviceCount(), ThreadId()        the device table's size, the bound render thread
//   BindUsers(), BindFree()          the library's users, freeing what queries loaded
//   CheckIdle()                      the back end's own checks at the end of a test
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/os/OsInput.h"
#include "Base/os/OsInputPriv.h"
#include "Engine/Dx/DxPriv.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Platform/D3d/PlatD3d8.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/TestSupport.h"

// The software device as every back-end test starts it: the profile of
// that name, no injection rule, the recorder stopped and empty, and each
// refusal appended to refusals.
inline void DxOpenSoftwareDevice(const char *profileName, std::vector<std::string> *refusals) {
    PlatD3dProfile profile;
    ASSERT_TRUE(PlatD3dProfileByName(profileName, &profile));
    PlatD3dSetProfile(profile);
    PlatD3dInjectClear();
    PlatD3dRecordStop();
    PlatD3dRecordClear();
    PlatD3dSetLogHook(
        [](void *context, const char *line) { static_cast<std::vector<std::string> *>(context)->push_back(line); },
        refusals);
}

// The software device's recorded calls of one method, in order.
inline std::vector<PlatD3dCall> DxRecordedCalls(const char *name) {
    std::vector<PlatD3dCall> out;
    for (const PlatD3dCall &c : PlatD3dRecords())
        if (!strcmp(c.name, name))
            out.push_back(c);
    return out;
}

// A viewport record applied at once, its fractions in the core's order
// ({left, bottom, right, top} by position).
inline DdiCmdViewport DxViewportRecord(float left, float top, float right, float bottom) {
    DdiCmdViewport v{};
    v.left = left;
    v.top = top;
    v.right = right;
    v.bottom = bottom;
    v.applyNow = 1;
    return v;
}

template <class Face>
class DxFaceTest : public testing::Test {
protected:
    static inline std::vector<std::string> *s_sections = nullptr;
    static inline std::vector<uint32_t> *s_inputMessages = nullptr;
    static void Section(const char *title, const char *text) {
        if (s_sections)
            s_sections->push_back(std::string(title) + "|" + text);
    }
    static uint32_t InputFilter(OsInputMsg *msg, PlatWParam) {
        if (s_inputMessages)
            s_inputMessages->push_back(msg->message);
        return 0;
    }

    void SetUp() override { Open("default"); }
    void Open(const char *profileName) {
        PlatWindowResetForTest();
        OsInputResetForTest();
        DxOpenSoftwareDevice(profileName, &refusals);
        GrDdiResetForTest();
        GrPerfResetForTest();
        Face::Register();
        Face::ForgetInfo();
        s_sections = &sections;
        DxSetReportSectionHook(&Section);
        s_inputMessages = &inputMessages;
        inputHooks.filter = &InputFilter;
        OsInputSetImeHooks(&inputHooks);
    }
    void TearDown() override {
        for (HGrDevice d : devices)
            HandleClose(HandleOf(d));
        devices.clear();
        EXPECT_EQ(Face::DeviceCount(), 0u) << "every device left the table";
        EXPECT_EQ(Face::ThreadId(), 0u) << "no thread stays bound";
        EXPECT_EQ(Face::BindUsers(), 0u);
        Face::CheckIdle();
        Face::BindFree();  // what queries loaded; the next test reads its own profile
        EXPECT_EQ(PlatModuleLoadCount(Face::kLibrary), 0);
        EXPECT_EQ(PlatD3dLiveObjects(), 0) << "no object left alive in the software device";
        EXPECT_EQ(refusals, std::vector<std::string>{}) << "the software device refused nothing";
        PlatD3dSetModuleMissing(Face::kLibrary, false);
        PlatD3dInjectClear();
        PlatD3dRecordStop();
        PlatD3dSetLogHook(nullptr, nullptr);
        DxSetImeHooks(nullptr);
        DxSetReportSectionHook(nullptr);
        OsInputSetImeHooks(nullptr);
        s_sections = nullptr;
        s_inputMessages = nullptr;
        GrDdiResetForTest();
        GrIdResetForTest();
        OsInputResetForTest();
        PlatWindowResetForTest();
    }

    // A device of the back end's type made by the core, in a display mode,
    // with its settings applied when asked.
    HGrDevice Make(uint32_t mode = kGrModeWindowed, bool apply = true) {
        HGrDevice d = GrDeviceCreate(Face::kType, 0, nullptr);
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
    static uint32_t Param(HGrDevice d, uint32_t set, uint32_t param) { return GrDeviceGetModeParam(d, set, param); }
    static std::vector<PlatD3dCall> Calls(const char *name) { return DxRecordedCalls(name); }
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
    OsInputImeHooks inputHooks{};
};
