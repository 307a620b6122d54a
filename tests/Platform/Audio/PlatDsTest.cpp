// The buffer-shaped face over the mixer: its unit conversions, deferred 3D
// settings, shared data of duplicates, its refusals and its enumeration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Audio/PlatAudio.h"
#include "Platform/Audio/PlatDs.h"
#include "TestSupport/TestSupport.h"

namespace {

// The numbers must agree: bytes per second is the rate times the bytes per frame, 22050 * 2 =
// 44100 here and 44100 * 4 = 176400 for stereo.
constexpr PlatDsWaveFormat kMono = {1, 1, 22050, 44100, 2, 16, 0};
constexpr PlatDsWaveFormat kStereo = {1, 2, 44100, 176400, 4, 16, 0};

class PlatDsTest : public ::testing::Test {
protected:
    // A constructor cannot use the ASSERT macros, which return from the function. A failure here
    // leaves ds null instead, and for that reason the tests begin with ASSERT_TRUE(ds).
    PlatDsTest() {
        module = PlatDsLoadLibrary("DSOUND.DLL");
        auto create = reinterpret_cast<PlatDsCreate8Proc>(PlatDsGetProcAddress(module, "DirectSoundCreate8"));
        EXPECT_TRUE(create);
        if (create) {
            EXPECT_EQ(create(nullptr, &ds, nullptr), kPlatDsOk);
        }
    }
    // The device goes before the library that made it. The members are destroyed after this body,
    // so the driver setting still holds during both calls.
    ~PlatDsTest() override {
        if (ds)
            ds->Release();
        PlatDsFreeLibrary(module);
    }
    // Returns null when the buffer is refused; the reason is then in result, if the caller asked
    // for it. The caller releases what it gets.
    IDirectSoundBuffer8 *Make(uint32_t flags, const PlatDsWaveFormat &format, uint32_t bytes, PlatDsResult *result = nullptr) {
        PlatDsBufferDesc desc{kPlatDsDescSize, flags, bytes, 0, &format, {}};
        IDirectSoundBuffer8 *buffer = nullptr;
        const PlatDsResult r = ds->CreateSoundBuffer(&desc, &buffer, nullptr);
        if (result)
            *result = r;
        return buffer;
    }
    template <class T>
    T *Query(IDirectSoundBuffer8 *buffer, PlatDsIface iface) {
        // The face that comes back holds a reference of its own, so the tests release it as well
        // as the buffer. It stays null if the query fails.
        void *out = nullptr;
        EXPECT_EQ(buffer->QueryInterface(iface, &out), kPlatDsOk);
        return static_cast<T *>(out);
    }

    // Set up before the constructor's body runs, so SDL finds the dummy driver when the device is
    // created and no real sound output is needed.
    EnvScope driver{"SDL_AUDIODRIVER", "dummy"};
    PlatDsModule *module = nullptr;
    IDirectSound8 *ds = nullptr;
};

TEST_F(PlatDsTest, HundredthsOfADecibelBecomeLinearGainsOnTheFarChannel) {
    ASSERT_TRUE(ds);
    // The three control flags are needed: without them the setters refuse, as the plain buffer at
    // the end of this test shows.
    IDirectSoundBuffer8 *buffer = Make(kPlatDsbCtrlVolume | kPlatDsbCtrlPan | kPlatDsbCtrlFrequency, kMono, 400);
    ASSERT_TRUE(buffer);
    PlatMixVoice *voice = PlatDsVoiceForTest(buffer);
    // The gain is 10^(volume / 2000): -2000 gives 0.1 and -600 gives 10^-0.3 = 0.501187. The
    // bottom of the range, -10000, counts as silence. The gain of the refused rows is not looked
    // at.
    const struct {
        int32_t volume;
        PlatDsResult result;
        float gain;
    } volumes[] = {{0, kPlatDsOk, 1.0f},           {-2000, kPlatDsOk, 0.1f},
                   {-600, kPlatDsOk, 0.501187f},   {-10000, kPlatDsOk, 0.0f},
                   {1, kPlatDsErrInvalidParam, 0}, {-10001, kPlatDsErrInvalidParam, 0}};
    for (const auto &c : volumes) {
        EXPECT_EQ(buffer->SetVolume(c.volume), c.result) << c.volume;
        if (c.result == kPlatDsOk) {
            EXPECT_NEAR(PlatMixVoiceGetVolume(voice), c.gain, 1e-5) << c.volume;
        }
    }
    // A positive pan lowers the left channel and a negative one the right, by the same formula as
    // the volume; the near channel stays at 1. So 2000 gives left 0.1, right 1.
    const struct {
        int32_t pan;
        float left, right;
    } pans[] = {{0, 1, 1}, {2000, 0.1f, 1}, {-2000, 1, 0.1f}, {600, 0.501187f, 1}, {10000, 0, 1}, {-10000, 1, 0}};
    for (const auto &c : pans) {
        EXPECT_EQ(buffer->SetPan(c.pan), kPlatDsOk);
        // Values no pan can give, so outputs left unwritten would fail the checks.
        float left = -1, right = -1;
        PlatMixVoiceGetPan(voice, &left, &right);
        EXPECT_NEAR(left, c.left, 1e-5) << c.pan;
        EXPECT_NEAR(right, c.right, 1e-5) << c.pan;
    }
    EXPECT_EQ(buffer->SetPan(10001), kPlatDsErrInvalidParam);
    EXPECT_EQ(buffer->SetFrequency(33075), kPlatDsOk);
    EXPECT_EQ(PlatMixVoiceGetFrequency(voice), 33075u);
    EXPECT_EQ(buffer->SetFrequency(0), kPlatDsOk);
    EXPECT_EQ(PlatMixVoiceGetFrequency(voice), 22050u) << "0: the buffer's own rate";
    // 0 is a special value that restores the buffer's rate; other values that are too low, such as
    // 99, are refused.
    EXPECT_EQ(buffer->SetFrequency(99), kPlatDsErrInvalidParam);
    buffer->Release();

    IDirectSoundBuffer8 *plain = Make(0, kMono, 400);
    // These values are within the ranges accepted above, so the refusals come from the missing
    // control flags alone.
    EXPECT_NE(plain->SetVolume(-100), kPlatDsOk) << "no volume control";
    EXPECT_NE(plain->SetPan(-100), kPlatDsOk);
    EXPECT_NE(plain->SetFrequency(8000), kPlatDsOk);
    plain->Release();
}

TEST_F(PlatDsTest, DeferredSettingsWaitForTheListenersCommit) {
    ASSERT_TRUE(ds);
    // The primary buffer is described with the short size, no bytes and no format. It is made here
    // only to reach the listener, which commits the deferred settings.
    PlatDsBufferDesc primaryDesc{kPlatDsDescShortSize, kPlatDsbPrimary | kPlatDsbCtrl3d, 0, 0, nullptr, {}};
    IDirectSoundBuffer8 *primary = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr), kPlatDsOk);
    IDirectSound3DListener *listener = Query<IDirectSound3DListener>(primary, PlatDsIface::Listener);
    // A 3D buffer has to be mono; the stereo format would be refused.
    IDirectSoundBuffer8 *buffer = Make(kPlatDsbCtrl3d | kPlatDsbCtrlVolume, kMono, 400);
    IDirectSound3DBuffer *b3 = Query<IDirectSound3DBuffer>(buffer, PlatDsIface::Buffer3d);
    PlatMixVoice *voice = PlatDsVoiceForTest(buffer);

    EXPECT_EQ(b3->SetPosition(10, 20, 30, kPlatDs3dDeferred), kPlatDsOk);
    EXPECT_EQ(b3->SetMinDistance(5, kPlatDs3dDeferred), kPlatDsOk);
    EXPECT_EQ(b3->SetMaxDistance(500, kPlatDs3dDeferred), kPlatDsOk);
    EXPECT_EQ(PlatMixVoiceGetPosition(voice).x, 0.0f) << "not before the commit";
    EXPECT_EQ(listener->CommitDeferredSettings(), kPlatDsOk);
    const PlatMixVec at = PlatMixVoiceGetPosition(voice);
    EXPECT_EQ(at.x, 10.0f);
    EXPECT_EQ(at.y, 20.0f);
    EXPECT_EQ(at.z, 30.0f);
    float lo = 0, hi = 0;
    PlatMixVoiceGetDistances(voice, &lo, &hi);
    EXPECT_EQ(lo, 5.0f);
    EXPECT_EQ(hi, 500.0f);
    // This one takes effect without a commit.
    EXPECT_EQ(b3->SetPosition(1, 2, 3, kPlatDs3dImmediate), kPlatDsOk);
    EXPECT_EQ(PlatMixVoiceGetPosition(voice).x, 1.0f) << "immediate";
    // A minimum distance of 0 is refused even though the maximum is valid.
    EXPECT_EQ(b3->SetMinDistance(0, kPlatDs3dImmediate), kPlatDsErrInvalidParam);

    // A buffer released with settings waiting leaves nothing behind for the commit.
    IDirectSoundBuffer8 *gone = Make(kPlatDsbCtrl3d, kMono, 400);
    IDirectSound3DBuffer *gone3 = Query<IDirectSound3DBuffer>(gone, PlatDsIface::Buffer3d);
    // The position is still waiting when both references are given up, so the next commit must not
    // reach for a buffer that no longer exists.
    gone3->SetPosition(5, 5, 5, kPlatDs3dDeferred);
    gone3->Release();
    gone->Release();
    EXPECT_EQ(listener->CommitDeferredSettings(), kPlatDsOk);

    b3->Release();
    buffer->Release();
    listener->Release();
    primary->Release();
}

TEST_F(PlatDsTest, DuplicatesShareTheDataAndLocksWrap) {
    ASSERT_TRUE(ds);
    IDirectSoundBuffer8 *buffer = Make(kPlatDsbCtrlVolume, kStereo, 64);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // The buffer has 64 bytes. A lock of 32 from offset 48 gets 16 up to the end and the other 16
    // from offset 0, so two pointers are needed.
    ASSERT_EQ(buffer->Lock(48, 32, &p1, &n1, &p2, &n2, 0), kPlatDsOk);
    EXPECT_EQ(n1, 16u);
    EXPECT_EQ(n2, 16u) << "the range wraps to the start";
    memset(p1, 0x11, n1);
    memset(p2, 0x22, n2);
    ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), kPlatDsOk);
    // Set before the duplicate is made, so the twin must start at 0.1 and not at full volume.
    buffer->SetVolume(-2000);
    IDirectSoundBuffer8 *twin = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(buffer, &twin), kPlatDsOk);
    buffer->Release();  // the data live on in the duplicate
    EXPECT_NEAR(PlatMixVoiceGetVolume(PlatDsVoiceForTest(twin)), 0.1f, 1e-6) << "settings carried over";
    // With this flag the offset and size of 0 are not used and all 64 bytes are locked. Such a
    // range cannot wrap, so no second pointer is asked for.
    ASSERT_EQ(twin->Lock(0, 0, &p1, &n1, nullptr, nullptr, 2 /* the entire buffer */), kPlatDsOk);
    ASSERT_EQ(n1, 64u);
    // Copied while the lock is held, because the pointer is only good until the unlock.
    std::vector<uint8_t> bytes(static_cast<uint8_t *>(p1), static_cast<uint8_t *>(p1) + 64);
    twin->Unlock(p1, n1, nullptr, 0);
    // Bytes 0 to 15 came from the wrapped part and 48 to 63 from the first part. Byte 16 lies
    // between them and was never written, so it is 0.
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[15], 0x22);
    EXPECT_EQ(bytes[16], 0);
    EXPECT_EQ(bytes[48], 0x11);
    // The first field is the size of the structure and is filled in before the call.
    PlatDsBufferCaps caps{sizeof caps, 0, 0, 0, 0};
    ASSERT_EQ(twin->GetCaps(&caps), kPlatDsOk);
    EXPECT_EQ(caps.bufferBytes, 64u);
    // The software flag is reported although Make() did not ask for it.
    EXPECT_EQ(caps.flags, kPlatDsbCtrlVolume | kPlatDsbSoftware);
    twin->Release();
}

TEST_F(PlatDsTest, RefusesWhatTheShapeForbidsAndReportsNoReverb) {
    ASSERT_TRUE(ds);
    // Consistent in itself (22050 * 1 bytes per second), so the sample depth is the only ground
    // for refusing it.
    const PlatDsWaveFormat eightBit = {1, 1, 22050, 22050, 1, 8, 0};
    const struct {
        uint32_t flags;
        const PlatDsWaveFormat *format;
        uint32_t bytes;
        PlatDsResult result;
    } cases[] = {
        {kPlatDsbCtrl3d, &kStereo, 64, kPlatDsErrInvalidParam},                  // 3D is mono
        {kPlatDsbCtrl3d | kPlatDsbCtrlPan, &kMono, 64, kPlatDsErrInvalidParam},  // 3D has no pan
        {0, &eightBit, 64, kPlatDsErrBadFormat},
        {0, &kMono, 3, kPlatDsErrInvalidParam},  // not whole samples
        {kPlatDsbHardware | kPlatDsbSoftware, &kMono, 64, kPlatDsErrInvalidParam},
        {kPlatDsbHardware | kPlatDsbCtrl3d, &kMono, 64, kPlatDsOk},
    };
    for (const auto &c : cases) {
        PlatDsResult result = 0;
        IDirectSoundBuffer8 *buffer = Make(c.flags, *c.format, c.bytes, &result);
        EXPECT_EQ(result, c.result) << std::hex << c.flags;
        EXPECT_EQ(buffer != nullptr, c.result == kPlatDsOk);
        if (!buffer)
            continue;
        IKsPropertySet *set = Query<IKsPropertySet>(buffer, PlatDsIface::PropertySet);
        // Starts at a value other than 0, so the check below proves that the failing call still
        // writes its answer.
        uint32_t support = 7;
        const PlatDsGuid reverb = {0x0306A6A8, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
        EXPECT_TRUE(PlatDsFailed(set->QuerySupport(reverb, 1, &support)));
        EXPECT_EQ(support, 0u);
        set->Release();
        buffer->Release();
    }
    // Everything but the size of 24 is valid, so the size alone causes the refusal.
    PlatDsBufferDesc odd{24, 0, 64, 0, &kMono, {}};
    IDirectSoundBuffer8 *buffer = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&odd, &buffer, nullptr), kPlatDsErrInvalidParam) << "36 or 20 bytes only";
}

TEST_F(PlatDsTest, EnumerationListsThePrimaryDriverThenTheOutput) {
    ASSERT_TRUE(ds);
    std::vector<std::string> seen;
    auto enumerate = reinterpret_cast<PlatDsEnumerateProc>(PlatDsGetProcAddress(module, "DirectSoundEnumerateA"));
    ASSERT_TRUE(enumerate);
    PlatDsGuid output{};
    // The callback is a plain function pointer, so its lambda cannot capture. What it fills in
    // travels through the raw context pointer.
    struct Seen {
        std::vector<std::string> *names;
        PlatDsGuid *output;
    } context{&seen, &output};
    enumerate(
        [](PlatDsGuid *guid, const char *description, const char *module, void *raw) -> int32_t {
            Seen *s = static_cast<Seen *>(raw);
            s->names->push_back(std::string(guid ? "id " : "no id ") + description + " [" + module + "]");
            // The primary driver comes with no id, so only the real output's id is copied out, to
            // be compared with GetDeviceID below.
            if (guid)
                *s->output = *guid;
            // Nonzero asks for the next device; 0 would end the list early.
            return 1;
        },
        &context);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "no id Primary Sound Driver []");
    EXPECT_EQ(seen[1], std::string("id ") + PlatAudioDeviceName() + " [" + PlatAudioDriverName() + "]");
    auto getId = reinterpret_cast<PlatDsGetDeviceIdProc>(PlatDsGetProcAddress(module, "GetDeviceID"));
    PlatDsGuid mapped{};
    ASSERT_EQ(getId(&kPlatDsDefaultPlayback, &mapped), kPlatDsOk);
    EXPECT_TRUE(mapped == output) << "the default playback device is the output";
    // Names outside the supported set give null, both for an entry point and for a library.
    EXPECT_EQ(PlatDsGetProcAddress(module, "DirectSoundCreate"), nullptr);
    EXPECT_EQ(PlatDsLoadLibrary("dsound8.dll"), nullptr);
}

}  // namespace
