// The kit sound device against a recording of the kit face's calls: Init's
// steps by options, quality and driver capabilities, the report made once,
// voices' calls by flags, volumes as linear factors, shared samples, and the
// device's lock held around every call.
#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"
#include "Platform/Audio/PlatAudio.h"
#include "Platform/Audio/PlatAudioKit.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

// Both hooks append here while a test runs. Reports have their own list, so a Take that empties
// the calls leaves them in place to be counted over several Inits.
struct KitRecording {
    std::vector<std::string> calls;
    uint32_t unlocked = 0;  // calls made without the device's lock
    std::vector<std::string> reports;
};

// The hooks are plain functions with no user argument, so this pointer is their only way to the
// current fixture's record. It is set only while a KitFixture lives, and a hook called outside
// that time would follow a null pointer.
KitRecording *g_kitRecording = nullptr;

void KitHook(const char *call, const std::string &arguments) {
    // A call without arguments is stored as its bare name with no trailing space, and the expected
    // strings have to match that exactly.
    g_kitRecording->calls.push_back(arguments.empty() ? std::string(call) : std::string(call) + " " + arguments);
    // A call made without the lock is counted rather than failed on the spot, so a test can check
    // a whole run with one comparison against zero.
    if (!FModLockHeldForTest())
        ++g_kitRecording->unlocked;
}

// Title and text become one string joined by a bar, which lets the report test compare both at
// once.
void ReportHook(const char *title, const char *text) {
    g_kitRecording->reports.push_back(std::string(title) + "|" + text);
}

// A fresh kit device on the face's dummy output, its calls recorded.
class KitFixture {
public:
    KitFixture() : sound(kSndDeviceOff) {
        // SDL picks its audio driver from this variable when audio is opened, so it has to be set
        // before a test calls Init. The dummy driver needs no sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // This comes before either hook is installed, because the hooks use the pointer without a
        // check.
        g_kitRecording = &rec;
        // Init makes its report once per run, and other tests in the same process may have used it
        // up. The report test therefore relies on this reset to make a report due again.
        FModDevResetForTest(ReportHook);
        PlatKitSetCallHookForTest(KitHook);
        // Init refuses a null window. The fixture's own address serves as a non-null value.
        SndSetWindow(this);
    }
    // Members are destroyed after this body, rec before sound. The hooks must be gone by then, or
    // a late kit call would write into a dead record.
    ~KitFixture() {
        FModDevResetForTest(nullptr);
        PlatKitSetCallHookForTest(nullptr);
        // A driver count of 0 brings back the face's own two drivers, so a row's made-up drivers
        // do not reach the next fixture.
        PlatKitSetDriversForTest(0, 0, 0);
        g_kitRecording = nullptr;
        unsetenv("SDL_AUDIODRIVER");
    }
    // The global pointer and the window both hold addresses inside this object, so a copy would
    // leave them naming the wrong one.
    KitFixture(const KitFixture &) = delete;
    KitFixture &operator=(const KitFixture &) = delete;

    // The calls since the last Take.
    std::vector<std::string> Take() {
        std::vector<std::string> calls;
        // The swap leaves the record empty, so each comparison sees only the calls made since the
        // one before.
        calls.swap(rec.calls);
        return calls;
    }

    SndFixture sound;
    KitRecording rec;
    // Member initialisers run before the constructor's body, so the device is fetched while no
    // hook is installed and nothing from this call is recorded.
    SndDevice *device = FModDevGet();
};

// Describes 16-bit PCM, where a frame takes two bytes per channel. KitFormat(22050, 2) gives a
// block of 4 bytes and 88,200 bytes per second.
SndWaveFormat KitFormat(uint32_t rate, uint16_t channels) {
    return SndWaveFormat{1, channels, rate, rate * 2u * channels, static_cast<uint16_t>(2 * channels), 16, 0};
}

// Init's opening calls when there are two drivers: create, count, then an information and a
// capability query for each. The last two entries belong to the second driver, so cutting the list
// to four describes a single-driver machine.
const std::vector<std::string> kDriverSearch = {
    "FMOD_System_Create",        "FMOD_System_GetNumDrivers",  "FMOD_System_GetDriverInfo 0 128",
    "FMOD_System_GetDriverCaps 0", "FMOD_System_GetDriverInfo 1 128", "FMOD_System_GetDriverCaps 1",
};

// The first list is taken by value and extended, so a constant such as kDriverSearch can be passed
// without being changed.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Each row sets up the inputs, runs Init once and compares the complete call list. The fixed start
// and end are added in the loop, and a row holds only the part that varies.
TEST(SoundKitDevice, InitTakesItsStepsByOptionsQualityAndDriverCaps) {
    // Ids under which SndSetGlobalVar finds the options. In the rows kFast lowers quality 0 from 8
    // buffers to 4, kWinMm selects output 7 with 10 buffers, and kAsio selects output 10.
    constexpr uint32_t kFast = 0x636FFF0F, kWinMm = 0x30311CD0, kAsio = 0x30027BEA;
    const struct {
        const char *name;
        // Quality decides the buffer count unless something overrides it: 8 at 0 and 1, 6 at 2,
        // and 4 at 3 and 4. The buffer length is 1024 in every row.
        int32_t quality;
        uint32_t var;            // an option's global variable set to 1
        // The override changes the mode sent to the kit but not the reported configuration: with
        // driver mode 6 the kit is given 2, while GetSpeakerConfig still returns 4.
        uint32_t override;
        int32_t drivers;         // 0: the face's own two
        // Bit 0x2 raises the buffer count to 10 even with the fast option on. Caps 0x100 give
        // reverb level 2, and 0x700 would give 4 but is held at 3. With a single driver the level
        // stays 0 although 0x400 is set.
        uint32_t caps;
        int32_t speakerMode;
        // The winmm row sets the buffers twice, first 8 from the quality and then 10 after the
        // output is chosen. The asio row keeps its first count.
        std::vector<std::string> tail;  // the calls after the capability query
        // The configuration follows the driver's own mode: 2 gives 0, 4 gives 2, 5 gives 3 and 6
        // gives 4.
        uint32_t speakerConfig, eax;
        bool named;  // the device's name is the second driver's
    } cases[] = {
        {"quality 0", 0, 0, 0, 0, 0, 2, {"FMOD_System_SetSpeakerMode 2", "FMOD_System_SetDSPBufferSize 1024 8"}, 0, 0, true},
        {"quality 2", 2, 0, 0, 0, 0, 2, {"FMOD_System_SetSpeakerMode 2", "FMOD_System_SetDSPBufferSize 1024 6"}, 0, 0, true},
        {"quality 4", 4, 0, 0, 0, 0, 2, {"FMOD_System_SetSpeakerMode 2", "FMOD_System_SetDSPBufferSize 1024 4"}, 0, 0, true},
        {"fast buffer", 0, kFast, 0, 0, 0, 2, {"FMOD_System_SetSpeakerMode 2", "FMOD_System_SetDSPBufferSize 1024 4"}, 0, 0, true},
        {"hardware caps win over the fast buffer", 0, kFast, 0, 2, 0x2, 2,
         {"FMOD_System_SetSpeakerMode 2", "FMOD_System_SetDSPBufferSize 1024 10"}, 0, 0, true},
        {"winmm", 1, kWinMm, 0, 0, 0, 2,
         {"FMOD_System_SetSpeakerMode 2", "FMOD_System_SetDSPBufferSize 1024 8", "FMOD_System_SetOutput 7",
          "FMOD_System_SetDSPBufferSize 1024 10"}, 0, 0, true},
        {"asio", 3, kAsio, 0, 0, 0, 2,
         {"FMOD_System_SetSpeakerMode 2", "FMOD_System_SetDSPBufferSize 1024 4", "FMOD_System_SetOutput 10"}, 0, 0, true},
        {"5.1 driver", 3, 0, 0, 2, 0, 5, {"FMOD_System_SetSpeakerMode 5", "FMOD_System_SetDSPBufferSize 1024 4"}, 3, 0, true},
        {"override forces stereo", 3, 0, 1, 2, 0, 6, {"FMOD_System_SetSpeakerMode 2", "FMOD_System_SetDSPBufferSize 1024 4"}, 4, 0, true},
        {"surround", 3, 0, 0, 2, 0, 4, {"FMOD_System_SetSpeakerMode 4", "FMOD_System_SetDSPBufferSize 1024 4"}, 2, 0, true},
        {"reverb 4 capped at 3", 3, 0, 0, 2, 0x700, 2, {"FMOD_System_SetSpeakerMode 2", "FMOD_System_SetDSPBufferSize 1024 4"}, 0, 3, true},
        {"reverb 2", 3, 0, 0, 2, 0x100, 2, {"FMOD_System_SetSpeakerMode 2", "FMOD_System_SetDSPBufferSize 1024 4"}, 0, 2, true},
        {"only the primary driver", 3, 0, 0, 1, 0x400, 2, {"FMOD_System_SetSpeakerMode 2", "FMOD_System_SetDSPBufferSize 1024 4"}, 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps the rows independent. Rows after winmm and asio that
        // set no option expect no SetOutput call, so the options must not outlive their row.
        KitFixture f;
        SndSetQuality(c.quality);
        if (c.var)
            SndSetGlobalVar(c.var, 1);
        // Quality, option, override and drivers are all in place before Init, which is where the
        // row expects them to take effect.
        f.device->SetSpeakerOverride(c.override);
        PlatKitSetDriversForTest(c.drivers, c.caps, c.speakerMode);
        ASSERT_TRUE(f.device->Init());
        std::vector<std::string> search = kDriverSearch;
        // With one driver the search ends after driver 0's two queries, which are the first four
        // entries.
        if (c.drivers == 1)
            search.resize(4);
        // The second capability query names driver 0 in every row, also where the device's name is
        // taken from the second driver.
        const std::vector<std::string> expected = Joined(
            Joined(search, {"FMOD_System_SetSoftwareChannels 128", "FMOD_System_GetDriverCaps 0"}),
            Joined(c.tail, {"FMOD_System_Init 128 0", "FMOD_System_GetHardwareChannels"}));
        // Comparing whole lists makes an extra, missing or reordered call fail. Take also empties
        // the record, so the check after Shutdown sees the release alone.
        EXPECT_EQ(f.Take(), expected);
        EXPECT_EQ(f.rec.unlocked, 0u);
        EXPECT_EQ(f.device->GetSpeakerConfig(), c.speakerConfig);
        EXPECT_EQ(f.device->GetEaxLevel(), c.eax);
        if (c.named)
            EXPECT_STRNE(f.device->GetDeviceName(), "Unknown Device");
        else
            EXPECT_STREQ(f.device->GetDeviceName(), "Unknown Device");
        // No row expects hardware channels, not even the one whose driver reports hardware caps.
        // Both counts are unsigned, so a zero sum means both are zero.
        EXPECT_EQ(f.device->GetChannels2d() + f.device->GetChannels3d(), 0u);
        f.device->Shutdown();
        EXPECT_EQ(f.Take(), std::vector<std::string>{"FMOD_System_Release"});
    }
}

TEST(SoundKitDevice, ReportIsMadeOnceAndInitFailsWithoutAWindow) {
    KitFixture f;
    PlatKitSetDriversForTest(2, 0x400, 2);
    ASSERT_TRUE(f.device->Init());
    ASSERT_EQ(f.rec.reports.size(), 1u);
    // The text shows EAX 4 for caps 0x400, while the table test above gets only 3 from GetEaxLevel
    // for caps that include the same bit. The cap applies to the getter and not to the report.
    EXPECT_EQ(f.rec.reports[0], "DirectSound Device Info|3D channels  = 0\r\n2D channels  = 0\r\nEAX support  = EAX 4\r\n"
                                "Device count = 2\r\n");
    // The real device stands behind the primary driver.
    EXPECT_EQ(std::string(f.device->GetDeviceName()), std::string(PlatAudioDeviceName()).substr(0, 47));
    f.device->Shutdown();
    // The device can be opened again after a Shutdown, and only the report is left out the second
    // time.
    ASSERT_TRUE(f.device->Init());
    EXPECT_EQ(f.rec.reports.size(), 1u) << "once per run";
    f.device->Shutdown();

    // Clears the calls of the two successful runs, so the emptiness check below speaks for the
    // failed Init alone.
    f.Take();
    SndSetWindow(nullptr);
    EXPECT_FALSE(f.device->Init());
    // The window is checked before the first kit call, so a failed Init has created nothing that
    // would need releasing.
    EXPECT_TRUE(f.Take().empty());
    // The 3D settings need an initialised device. After the Shutdown and the failed Init the call
    // asserts.
    EXPECT_ASSERTS(f.device->Set3dSettings(1.0f, 0.5f, 10.0f, 100.0f));
}

TEST(SoundKitDevice, VoicesReachTheKitByFlagsUnderTheLock) {
    KitFixture f;
    ASSERT_TRUE(f.device->Init());
    // The last three values drive the distances checked below. A voice's range runs from 0.5 to 10
    // times its distance, and 100 is the distance used when a voice gives none, which makes 50 to
    // 1000.
    f.device->Set3dSettings(2.0f, 0.5f, 10.0f, 100.0f);
    f.Take();

    // Modes by 3D and looping; the data or the zeroed scratch.
    std::vector<int16_t> pcm(2000, 7);
    SndVoice *flat = f.device->CreateSound(0, KitFormat(22050, 2), 4000, pcm.data());
    SndVoice *spatial = f.device->CreateSound(kSnd3d | kSndTimedLoop, KitFormat(11025, 1), 4000, nullptr);
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(spatial, nullptr);
    // 6217 is 0x1849 and 530514 is 0x81852. They share 0x1840; the flat sound adds 0x9, and the 3D
    // looping one adds 0x80012. After the size of 4000 come the channels and the rate.
    EXPECT_EQ(f.Take(), (std::vector<std::string>{"FMOD_System_CreateSound data 6217 108 4000 2 22050 2",
                                                  "FMOD_System_CreateSound data 530514 108 4000 1 11025 2"}));
    // A sound without data is filled from the zeroed scratch, and a request of this size asserts
    // instead of being created.
    EXPECT_ASSERTS(f.device->CreateSound(0, KitFormat(22050, 2), 1411201, nullptr));
    f.Take();

    SndVoiceParams params;
    params.flags = kSnd3d | kSndLoop | kSndPanGiven | kSndPitchGiven | kSndDistanceGiven;
    // Volumes are hundredths of a decibel, and the kit takes a linear factor: 10 to the power of
    // -2000/2000 is 0.1.
    params.finalVolume = -2000;
    params.pan = -0.25f;
    // The pitch multiplies the format's rate: 1.5 times 11025 is 16537.5.
    params.pitch = 1.5f;
    // With the settings above, 40 becomes a minimum of 20 and a maximum of 400.
    params.distance = 40.0f;
    params.position = Vec3{1, 2, 3};
    // PlaySound's trailing 1 starts the channel paused, and SetPaused 0 comes last. Volume, loop
    // count, pan, pitch and position are thus in place before anything is heard; an earlier
    // release could let a moment play with the wrong settings.
    f.device->Play(params, KitFormat(11025, 1), spatial);
    EXPECT_EQ(f.Take(), (std::vector<std::string>{
                            "FMOD_System_PlaySound -1 #2 1", "FMOD_Channel_SetVolume #1 0.1",
                            "FMOD_Channel_SetLoopCount #1 -1", "FMOD_Channel_SetPan #1 -0.25",
                            "FMOD_Channel_SetFrequency #1 16537.5", "FMOD_Channel_Set3DMinMaxDistance #1 20 400",
                            "FMOD_Channel_Set3DAttributes #1 (1,2,3) (0,0,0)", "FMOD_Channel_SetPaused #1 0"}));
    // Without its own distance a 3D voice takes the default one; a timed
    // loop does not loop the channel.
    params.flags = kSnd3d | kSndTimedLoop;
    // A volume above zero is held at full level, so 500 reaches the kit as 1.
    params.finalVolume = 500;
    // The second play puts the voice on channel #2, and the later calls follow it there. Pan and
    // pitch still hold their old values in params, but without their flags no call is made for
    // them.
    f.device->Play(params, KitFormat(11025, 1), spatial);
    EXPECT_EQ(f.Take(), (std::vector<std::string>{
                            "FMOD_System_PlaySound -1 #2 1", "FMOD_Channel_SetVolume #2 1",
                            "FMOD_Channel_Set3DMinMaxDistance #2 50 1000",
                            "FMOD_Channel_Set3DAttributes #2 (1,2,3) (0,0,0)", "FMOD_Channel_SetPaused #2 0"}));
    EXPECT_TRUE(f.device->IsPlaying(spatial));
    // The level is held at -10000 before conversion, giving 1e-05; -20000 taken as it stands would
    // give 1e-10.
    f.device->SetVolume(spatial, -20000);
    f.device->SetPan(spatial, 0.5f);
    f.device->SetFrequency(spatial, 8000);
    f.device->StopLooping(spatial);
    f.device->SetPosition3d(spatial, Vec3{4, 5, 6});
    // The caller gives a position and a direction. The zero velocity and the last vector,
    // (0,0,-1), are supplied by the device.
    f.device->SetListener(Vec3{7, 8, 9}, Vec3{0, 1, 0});
    f.device->Update();
    // Starts odd so that an output left unwritten fails the check for an even value. One frame of
    // this mono 16-bit format is 2 bytes.
    uint32_t position = 1;
    EXPECT_TRUE(f.device->GetPlayPosition(spatial, &position));
    EXPECT_EQ(position % 2, 0u) << "frames times the block";
    EXPECT_EQ(f.Take(), (std::vector<std::string>{
                            "FMOD_Channel_IsPlaying #2", "FMOD_Channel_SetVolume #2 1e-05",
                            "FMOD_Channel_SetPan #2 0.5", "FMOD_Channel_SetFrequency #2 8000",
                            "FMOD_Channel_SetLoopCount #2 0", "FMOD_Channel_Set3DAttributes #2 (4,5,6) (0,0,0)",
                            "FMOD_System_Set3DListenerAttributes 0 (7,8,9) (0,0,0) (0,1,0) (0,0,-1)",
                            "FMOD_System_Update", "FMOD_Channel_GetPosition #2 2"}));

    // A voice never played has no channel: it reports no position and is
    // not playing, and makes no kit call.
    EXPECT_FALSE(f.device->GetPlayPosition(flat, &position));
    EXPECT_FALSE(f.device->IsPlaying(flat));
    f.device->SetVolume(flat, 0);
    EXPECT_TRUE(f.Take().empty());

    // Locks reach the shared sample; a duplicate keeps it alive.
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // The copy has the same kit sound as the original, so the lock calls below name #1, and its
    // first sample is the 7 written through pcm.
    SndVoice *copy = f.device->DuplicateSound(flat);
    // 2000 bytes from offset 3000 run past the end of the 4000-byte sound, so the lock is split:
    // 1000 bytes up to the end and 1000 from the start.
    ASSERT_TRUE(f.device->Lock(copy, 3000, 2000, &p1, &n1, &p2, &n2));
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(n2, 1000u);
    EXPECT_EQ(static_cast<int16_t *>(p1)[0], 7);
    f.device->Unlock(copy, p1, n1, p2, n2);
    // Releasing the original makes no kit call while the copy still uses the sample, so no
    // Sound_Release appears in the list below.
    f.device->Release(flat);
    EXPECT_EQ(f.Take(), (std::vector<std::string>{"FMOD_Sound_Lock #1 3000 2000", "FMOD_Sound_Unlock #1 1000 1000"}));
    // Raises the copy to two references. The first Release after it is silent, and the second lets
    // sound #1 go.
    f.device->AddRef(copy);
    f.device->Release(copy);
    EXPECT_TRUE(f.Take().empty());
    f.device->Release(copy);
    f.device->Release(spatial);
    // The copy was never played, so no channel is stopped for it. The 3D voice has channel #2, and
    // its stop comes after its sound's release.
    EXPECT_EQ(f.Take(), (std::vector<std::string>{"FMOD_Sound_Release #1", "FMOD_Sound_Release #2",
                                                  "FMOD_Channel_Stop #2"}));
    EXPECT_EQ(f.rec.unlocked, 0u);
    f.device->Shutdown();
}
