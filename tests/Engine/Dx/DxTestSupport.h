// Shared by the Direct3D 8 back end's tests: the fixture of DxFaceTestSupport.h
// over the back end registered as type 2 (made through the back-end choice),
// and the records only this back end's tests send.
#pragma once

#include "Engine/Dx/DxFaceTestSupport.h"

struct DxTestFace {
    static constexpr uint32_t kType = kDdiTypeChoose;
    static constexpr const char *kLibrary = "d3d8.dll";
    static void Register() { DxDdiRegister(); }
    static void ForgetInfo() {
        DxDevForgetInfoForTest();
        DxEnumForgetVideoMemoryForTest();
    }
    static uint32_t DeviceCount() { return DxDdiDeviceCountForTest(); }
    static uint32_t ThreadId() { return DxGlobal().threadId; }
    static uint32_t BindUsers() { return DxBindUsersForTest(); }
    static void BindFree() { DxBindFree(); }
    static void CheckIdle() {}
};

class DxTest : public DxFaceTest<DxTestFace> {
  protected:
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
    static DxDevice *Dx(HGrDevice d) { return DxDdiDeviceForTest(IdOf(d)); }
    // Sends one record to the back end as the core would.
    template <typename Record>
    static DdiResult Send(uint32_t deviceId, Record &record, uint32_t code) {
        record.header = {uint32_t(sizeof record), code};
        return DxDdiEntry(deviceId, sizeof record, &record.header);
    }
};
