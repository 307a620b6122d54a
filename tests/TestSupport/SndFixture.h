// A running sound system for tests: the recording device registered for a
// device type, a clock the test moves, sound files written to a temporary
// folder and decodes that the test finishes (at once, or when it says).
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Platform/PlatApi.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/TestSupport.h"

class SndFixture {
public:
    explicit SndFixture(uint32_t deviceType = kSndDeviceSilent) {
        s_current = this;
        SndResetForTest();
        SndSetClockForTest(&Clock);
        SndSetDecodeHookForTest(&Hook);
        if (deviceType >= kSndDeviceKit && deviceType <= kSndDeviceSilent)
            SndRegisterDevice(deviceType, &device);
        SndSetDeviceType(deviceType);
        // The default category's voices are limited only by the voice cap
        // here: the tests of category limits use categories of their own.
        SndCategorySetForTest(kSndDefaultCategory, 0, 0, 1000);
    }
    ~SndFixture() {
        SndResetForTest();
        s_current = nullptr;
        ExeIoStopWorkers(kPlatInfinite);  // file opens started the executive
    }
    SndFixture(const SndFixture &) = delete;
    SndFixture &operator=(const SndFixture &) = delete;

    void Start(uint32_t seed = 1) { SndInit(seed); }
    // Moves the clock on and runs one update.
    uint32_t Update(uint32_t ms) {
        now += ms;
        return SndUpdate();
    }

    // Lets the files opened so far be read, then runs an update without
    // moving the clock, so that their entries load and their sounds start.
    uint32_t Load() {
        WaitForFileWork();
        return SndUpdate();
    }

    // Writes a sound file of size bytes (starting with head) and returns
    // its name for the sound calls.
    std::u16string File(const std::string &name, uint32_t size, const std::string &head = "") {
        const std::string path = dir.Path() + "/" + name;
        std::string bytes = head;
        bytes.resize(size < head.size() ? head.size() : size, 'x');
        FILE *file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        char16_t wide[520];
        OsAnsiToWide(wide, path.c_str(), 520);
        return wide;
    }

    // A finished decode's voice: mono 16-bit at 22,050 samples per second
    // (or stereo), decodedBytes long.
    SndWaveFormat Format() const {
        const uint16_t channels = stereo ? 2 : 1;
        return SndWaveFormat{1, channels, 22050, 22050u * 2u * channels, static_cast<uint16_t>(2 * channels), 16, 0};
    }
    void Finish(SndDecodeTask *task, bool withVoice = true, uint32_t dataSize = 0) {
        const uint32_t bytes = bytesPerDataByte ? dataSize * bytesPerDataByte : decodedBytes;
        SndVoice *voice = withVoice ? device.CreateSound(task->flags, Format(), bytes, nullptr) : nullptr;
        SndDecodeFinishForTest(task, voice, withVoice ? bytes : 0, Format());
    }

    SndTestDevice device;
    TempDir dir;
    uint32_t now = 100000;
    bool decodeAtOnce = true;     // false: tasks wait in `waiting` for Finish
    bool stereo = false;
    uint32_t decodedBytes = 4096;
    uint32_t bytesPerDataByte = 0;  // not 0: a decode yields this many bytes per byte of data
    std::deque<SndDecodeTask *> waiting;
    std::vector<uint32_t> startedSizes;  // the data size of every task started
    std::vector<uint32_t> startedFlags;  // and its flags (kSndStreamed for streams)

private:
    static uint32_t Clock() { return s_current->now; }
    static void Hook(SndDecodeTask *task, const void *, uint32_t size) {
        s_current->startedSizes.push_back(size);
        s_current->startedFlags.push_back(task->flags);
        if (s_current->decodeAtOnce)
            s_current->Finish(task, true, size);
        else
            s_current->waiting.push_back(task);
    }
    static inline SndFixture *s_current = nullptr;
};
