// Shared by the Direct3D 8 back end's tests: a clean back end registered as
// type 2 over the software device's default profile, graphics devices made
// through the core, and the checks every test ends with (no device, no user
// of the library, no object alive in the software device).
#pragma once

#include <gtest/gtest.h>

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

class DxTest : public testing::Test {
  protected:
    static inline std::vector<std::string> *s_sections = nullptr;
    static inline std::vector<uint32_t> *s_inputMessages = nullptr;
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

    void SetUp() override {
        PlatWindowResetForTest();
        OsInputResetForTest();
        PlatD3dProfile profile;
        ASSERT_TRUE(PlatD3dProfileByName("default", &profile));
        PlatD3dSetProfile(profile);
        PlatD3dInjectClear();
        PlatD3dRecordStop();
        PlatD3dRecordClear();
        PlatD3dSetLogHook(&Refusal, &refusals);
        GrDdiResetForTest();
        GrPerfResetForTest();
        DxDdiRegister();
        DxDevForgetInfoForTest();
        DxEnumForgetVideoMemoryForTest();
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
        EXPECT_EQ(DxDdiDeviceCountForTest(), 0u) << "every device left the table";
        EXPECT_EQ(DxGlobal().threadId, 0u) << "no thread stays bound";
        EXPECT_EQ(DxBindUsersForTest(), 0u);
        DxBindFree();  // what queries loaded; the next test reads its own profile
        EXPECT_EQ(PlatModuleLoadCount("d3d8.dll"), 0);
        EXPECT_EQ(PlatD3dLiveObjects(), 0) << "no object left alive in the software device";
        EXPECT_EQ(refusals, std::vector<std::string>{}) << "the software device refused nothing";
        PlatD3dSetModuleMissing("d3d8.dll", false);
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

    // A device made by the core with the back-end choice, in a display mode
    // with its settings applied.
    HGrDevice Make(uint32_t mode = kGrModeWindowed, bool apply = true) {
        HGrDevice d = GrDeviceCreate(kDdiTypeChoose, 0, nullptr);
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
    // A windowed device of a small client area.
    HGrDevice MakeWindowed() {
        HGrDevice d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 320);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 240);
        EXPECT_EQ(GrDeviceApplySettings(d), 1u);
        return d;
    }
    // One display-mode query ({width, height, bits, refresh} into out).
    static DdiResult EnumMode(uint32_t modeIndex, uint32_t out[4]) {
        DdiCmdEnumModes q{};
        q.modeIndex = modeIndex;
        q.width = &out[0];
        q.height = &out[1];
        q.bits = &out[2];
        q.refresh = &out[3];
        return Send(0, q, DDI_CMD_ENUM_MODES);
    }
    void Close(HGrDevice d) {
        for (size_t i = 0; i < devices.size(); ++i) {
            if (devices[i] == d) {
                devices.erase(devices.begin() + long(i));
                break;
            }
        }
        HandleClose(HandleOf(d));
    }
    static uint32_t IdOf(HGrDevice d) { return GrDeviceResolve(d)->id; }
    static DxDevice *Dx(HGrDevice d) { return DxDdiDeviceForTest(IdOf(d)); }
    static uint32_t Param(HGrDevice d, uint32_t set, uint32_t param) {
        return GrDeviceGetModeParam(d, set, param);
    }
    // Sends one record to the back end as the core would.
    template <typename Record>
    static DdiResult Send(uint32_t deviceId, Record &record, uint32_t code) {
        record.header = {uint32_t(sizeof record), code};
        return DxDdiEntry(deviceId, sizeof record, &record.header);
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

    std::vector<HGrDevice> devices;
    std::vector<std::string> refusals;
    std::vector<std::string> sections;
    std::vector<uint32_t> inputMessages;
    OsInputImeHooks inputHooks{};
};
