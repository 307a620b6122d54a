// SndInit's choice of device by the device type and the 3D mode, over
// recording devices registered for types 1 to 3, and the program's own
// devices found when none is registered.
#include <gtest/gtest.h>

#include "TestSupport/SndFixture.h"

namespace {

TEST(SoundDeviceChoice, EachTypeStartsItsOwnDevice) {
    enum Chosen { kNone, kKit, kBuffers, kSilent };
    const struct {
        uint32_t type, hardware3d;
        Chosen chosen;
        const char *log;
    } cases[] = {
        {kSndDeviceAuto, 0, kKit, ""},            // software 3D: the kit device
        {kSndDeviceAuto, 1, kBuffers, ""},        // hardware 3D: the buffer device
        {kSndDeviceKit, 1, kKit, ""},
        {kSndDeviceDirectSound, 0, kBuffers, ""},
        {kSndDeviceSilent, 1, kSilent, ""},
        {kSndDeviceOff, 0, kNone, ""},           // no device is even asked
        {9, 0, kNone, "Sound failed to init\n"},  // no such type: the null device chosen before fails to start
    };
    for (const auto &c : cases) {
        SndFixture f(kSndDeviceOff);
        SndTestDevice kit, buffers;
        SndTestDevice *devices[4] = {nullptr, &kit, &buffers, &f.device};
        SndRegisterDevice(kSndDeviceKit, &kit);
        SndRegisterDevice(kSndDeviceDirectSound, &buffers);
        SndRegisterDevice(kSndDeviceSilent, &f.device);
        SndSetDeviceType(c.type);
        SndSetHardware3d(c.hardware3d);
        LogCapture log;
        f.Start();
        for (int d = 1; d < 4; ++d)
            EXPECT_EQ(devices[d]->Count(kSndOpInit), d == c.chosen ? 1u : 0u) << c.type << " " << c.hardware3d;
        EXPECT_EQ(SndGetDevice(), c.chosen == kNone ? SndNullDeviceGet() : devices[c.chosen]);
        EXPECT_EQ(log.Take(), c.log) << c.type;
        SndResetForTest();
    }
}

TEST(SoundDeviceChoice, WithoutARegisteredDeviceTheProgramsOwnIsFound) {
    // No window record: the output devices refuse to start, each in its own
    // way; the silent device needs none.
    const struct {
        uint32_t type;
        SndDevice *(*device)();
        const char *log;
    } cases[] = {
        {kSndDeviceKit, FModDevGet, "Unable to initialize FMod.\nSound failed to init\n"},
        {kSndDeviceDirectSound, DsDevGet, "Sound failed to init\n"},
        {kSndDeviceSilent, MuteDevGet, ""},
    };
    for (const auto &c : cases) {
        SndFixture f(kSndDeviceOff);
        SndSetDeviceType(c.type);
        SndSetWindow(nullptr);
        LogCapture log;
        f.Start();
        EXPECT_EQ(log.Take(), c.log) << c.type;
        EXPECT_EQ(SndGetDevice(), c.log[0] ? SndNullDeviceGet() : c.device()) << c.type;
    }
}

}  // namespace
