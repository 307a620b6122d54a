// The buffer-face device against a recording face: every call it makes on
// the face's objects is written down, and the face answers as a test sets
// it up (refused descriptions, hardware buffers, supported properties,
// lost buffers, a commit that throws).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Audio/PlatAudio.h"
#include "Platform/Audio/PlatDs.h"
#include "TestSupport/SndFixture.h"

namespace {

// Lower case without leading zeros, so flags read in the expected strings as 0x8088. The longest
// result, 0x and eight digits, fits the buffer.
std::string Hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "0x%x", v);
    return text;
}

// %g keeps six significant digits and drops trailing zeros. A product of floats such as 0.3 x 100
// thus reads as 30 despite its rounding error, and 108000 still prints in full, while 1000000
// would turn into 1e+06.
std::string Num(float v) {
    char text[32];
    snprintf(text, sizeof text, "%g", double(v));
    return text;
}

// Its first word is zero, the same as kNoAlgorithm's, so the two can be told apart only by
// comparing the whole id.
constexpr PlatDsGuid kHwAlgorithm = {0, 0, 0, {0, 0, 0, 0xC0, 0, 0, 0, 0}};
constexpr PlatDsGuid kNoAlgorithm = {};

// The two ids with a zero first word are compared whole before the first word alone is looked at.
// An id that is not known here shows as hex, so a mismatch in a test names it.
std::string AlgorithmName(const PlatDsGuid &g) {
    if (g == kNoAlgorithm)
        return "none";
    if (g == kHwAlgorithm)
        return "hw";
    return g.data1 == 0xC241333F ? "novirt" : Hex(g.data1);
}

// What the recording face does and has seen.
struct Face {
    // In the order made. Refused calls are in it too, because the face writes a call down before
    // it decides the result.
    std::vector<std::string> calls;
    bool refuseLongPrimary = false;   // a 36-byte primary description is refused
    bool refuse3dPrimary = false;     // the primary buffer cannot have 3D control
    // Zero refuses every hardware buffer. CreateSoundBuffer compares it with liveHardware, while
    // DuplicateSoundBuffer does not look at it.
    uint32_t hardwareLimit = 0;       // hardware buffers that may exist at once
    std::set<std::pair<uint32_t, uint32_t>> supported;  // {set's first word, id}
    // Each Lock takes one from the front, and an empty queue means success. A kPlatDsOk entry lets
    // one lock pass so that a later one can fail.
    std::deque<PlatDsResult> lockResults;               // the next locks' results
    PlatDsResult setResult = kPlatDsOk;                  // of the property set's Set
    PlatDsResult createResult = kPlatDsOk;               // of secondary buffer creation
    // Unlike lockResults this is not used up: each Unlock returns it until the test changes it.
    PlatDsResult unlockResult = kPlatDsOk;
    bool commitThrows = false;
    // Kept by RecBuffer's constructor and destructor from the hardware flag, so probes and the
    // query buffer count while they live.
    uint32_t liveHardware = 0;
    // Counted objects not yet destroyed. The fixture expects 0 at the end, so a voice that a test
    // forgets to release fails that test.
    int live = 0;
    // The last number given to a buffer. It runs on through a shutdown and restart of sound, so a
    // test's later buffers continue the count.
    int serial = 0;
    // Kept for the whole test, since Take() empties only the calls. The second block set is
    // blocks[1] even after a Take().
    std::vector<std::vector<uint32_t>> blocks;  // property blocks set
};
// Points to the running test's face and is null between tests. Every recording object reaches
// through it, in its destructor too, so none may outlive the fixture.
Face *g_face = nullptr;

void Call(const std::string &text) {
    g_face->calls.push_back(text);
}

// Reference counting for a face interface. An object starts with one reference that belongs to
// whoever receives it, so creators hand out a new object without calling AddRef().
template <class Base>
class Counted : public Base {
public:
    Counted() { ++g_face->live; }
    virtual ~Counted() { --g_face->live; }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override {
        // The count is copied out first because the object no longer exists after the delete.
        const uint32_t left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    uint32_t refs = 1;
};

class RecBuffer;

// Made afresh for each query of a buffer and named after that buffer, so its calls appear as
// b1.SetPosition and the like. It has its own reference count and does not hold the buffer.
class Rec3d final : public Counted<IDirectSound3DBuffer> {
public:
    explicit Rec3d(std::string n) : name(std::move(n)) {}
    PlatDsResult QueryInterface(PlatDsIface, void **) override { return kPlatDsErrNoInterface; }
    // The second number recorded is the apply argument: 1 defers the setting until a commit, 0
    // applies it at once.
    PlatDsResult SetMinDistance(float d, uint32_t apply) override {
        Call(name + ".SetMinDistance(" + Num(d) + "," + std::to_string(apply) + ")");
        return kPlatDsOk;
    }
    PlatDsResult SetMaxDistance(float d, uint32_t apply) override {
        Call(name + ".SetMaxDistance(" + Num(d) + "," + std::to_string(apply) + ")");
        return kPlatDsOk;
    }
    PlatDsResult SetPosition(float x, float y, float z, uint32_t apply) override {
        Call(name + ".SetPosition(" + Num(x) + "," + Num(y) + "," + Num(z) + "," + std::to_string(apply) + ")");
        return kPlatDsOk;
    }
    std::string name;
};

class RecProps final : public Counted<IKsPropertySet> {
public:
    PlatDsResult QueryInterface(PlatDsIface, void **) override { return kPlatDsErrNoInterface; }
    PlatDsResult Get(const PlatDsGuid &, uint32_t, void *, uint32_t, void *, uint32_t, uint32_t *) override {
        return kPlatDsErrUnsupported;
    }
    // The block is written down even when setResult refuses it. The size must be a multiple of 4,
    // because the copy is held in whole 32-bit words; a float therefore shows up as its bit
    // pattern.
    PlatDsResult Set(const PlatDsGuid &set, uint32_t id, void *, uint32_t, void *data, uint32_t bytes) override {
        Call("Props.Set(" + Hex(set.data1) + "," + std::to_string(id) + "," + std::to_string(bytes) + ")");
        std::vector<uint32_t> words(bytes / 4);
        memcpy(words.data(), data, bytes);
        g_face->blocks.push_back(words);
        return g_face->setResult;
    }
    // The call succeeds either way and the answer is in the bits: 3 for a listed property, 1 for
    // any other. A caller that took success or a nonzero answer as support would find reverb on a
    // face that has none.
    PlatDsResult QuerySupport(const PlatDsGuid &set, uint32_t id, uint32_t *support) override {
        *support = g_face->supported.count({set.data1, id}) ? 3 : 1;
        return kPlatDsOk;
    }
};

// Recorded as L without a number, since the tests have one listener at a time, taken from the
// primary buffer.
class RecListener final : public Counted<IDirectSound3DListener> {
public:
    PlatDsResult QueryInterface(PlatDsIface, void **) override { return kPlatDsErrNoInterface; }
    PlatDsResult SetPosition(float x, float y, float z, uint32_t apply) override {
        Call("L.SetPosition(" + Num(x) + "," + Num(y) + "," + Num(z) + "," + std::to_string(apply) + ")");
        return kPlatDsOk;
    }
    PlatDsResult SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, uint32_t apply) override {
        Call("L.SetOrientation(" + Num(fx) + "," + Num(fy) + "," + Num(fz) + "," + Num(tx) + "," + Num(ty) + "," +
             Num(tz) + "," + std::to_string(apply) + ")");
        return kPlatDsOk;
    }
    PlatDsResult SetDistanceFactor(float f, uint32_t apply) override {
        Call("L.SetDistanceFactor(" + Num(f) + "," + std::to_string(apply) + ")");
        return kPlatDsOk;
    }
    PlatDsResult SetRolloffFactor(float f, uint32_t apply) override {
        Call("L.SetRolloffFactor(" + Num(f) + "," + std::to_string(apply) + ")");
        return kPlatDsOk;
    }
    PlatDsResult CommitDeferredSettings() override {
        // Written down before the throw, so a test can see that the commit was reached.
        Call("L.Commit");
        if (g_face->commitThrows)
            throw std::runtime_error("the driver fell over");
        return kPlatDsOk;
    }
};

class RecBuffer final : public Counted<IDirectSoundBuffer8> {
public:
    // The size marks a buffer as a probe, so a test's own voice must not be 16 bytes long or it
    // would be named q. Only b names advance the serial, which makes the first real voice b1
    // however many probes came before.
    RecBuffer(uint32_t f, uint32_t bytes) : flags(f), data(bytes, 0) {
        // Probes and the query buffer (16 bytes) go unnumbered.
        name = (f & kPlatDsbPrimary) ? "P" : bytes == 16 ? "q" : "b" + std::to_string(++g_face->serial);
        // Counts the flag alone, whatever the buffer is for. This is what lets probing run into
        // hardwareLimit.
        if (f & kPlatDsbHardware)
            ++g_face->liveHardware;
    }
    ~RecBuffer() override {
        if (flags & kPlatDsbHardware)
            --g_face->liveHardware;
    }
    // Buffer interfaces are this same object with one more reference. The others are new objects
    // whose single reference goes to the caller. Either way the caller owes one Release().
    PlatDsResult QueryInterface(PlatDsIface iface, void **out) override {
        switch (iface) {
        case PlatDsIface::Buffer:
        case PlatDsIface::Buffer8:
            AddRef();
            *out = static_cast<IDirectSoundBuffer8 *>(this);
            return kPlatDsOk;
        case PlatDsIface::Buffer3d:
            // 3D access exists only if the buffer was created with 3D control, as on a real
            // buffer. The listener below follows the same rule for the primary buffer.
            if (!(flags & kPlatDsbCtrl3d))
                return kPlatDsErrNoInterface;
            *out = static_cast<IDirectSound3DBuffer *>(new Rec3d(name));
            return kPlatDsOk;
        case PlatDsIface::Listener:
            if (!(flags & kPlatDsbCtrl3d))
                return kPlatDsErrNoInterface;
            *out = static_cast<IDirectSound3DListener *>(new RecListener);
            return kPlatDsOk;
        case PlatDsIface::PropertySet:
            *out = static_cast<IKsPropertySet *>(new RecProps);
            return kPlatDsOk;
        }
        return kPlatDsErrNoInterface;
    }
    PlatDsResult GetCaps(PlatDsBufferCaps *caps) override {
        caps->flags = flags;
        caps->bufferBytes = static_cast<uint32_t>(data.size());
        return kPlatDsOk;
    }
    PlatDsResult GetCurrentPosition(uint32_t *play, uint32_t *) override {
        *play = 44;
        return kPlatDsOk;
    }
    // Fixed values that match the fixture's mono format, whatever format the buffer was described
    // with.
    PlatDsResult GetFormat(PlatDsWaveFormat *f, uint32_t, uint32_t *) override {
        *f = PlatDsWaveFormat{1, 1, 22050, 44100, 2, 16, 0};
        return kPlatDsOk;
    }
    // Play() sets the state and nothing here clears it, so a buffer reads as playing from its
    // first Play() on.
    PlatDsResult GetStatus(uint32_t *status) override {
        *status = playing ? kPlatDsStatusPlaying : 0;
        return kPlatDsOk;
    }
    // Hands out the range in one piece with no wrap and no check against the size. Locking 20
    // bytes at 90 of a 100-byte buffer reports 20 bytes though only 10 lie inside, so a test that
    // does this must not write through the pointer.
    PlatDsResult Lock(uint32_t offset, uint32_t bytes, void **p1, uint32_t *n1, void **p2, uint32_t *n2,
                      uint32_t) override {
        Call(name + ".Lock(" + std::to_string(offset) + "," + std::to_string(bytes) + ")");
        if (!g_face->lockResults.empty()) {
            // A success entry is used up as well and then falls through to the normal answer.
            const PlatDsResult r = g_face->lockResults.front();
            g_face->lockResults.pop_front();
            if (PlatDsFailed(r))
                return r;
        }
        *p1 = data.data() + offset;
        *n1 = bytes;
        if (p2)
            *p2 = nullptr;
        if (n2)
            *n2 = 0;
        return kPlatDsOk;
    }
    // Only the flags are recorded: 1 is looping, 0 is once through.
    PlatDsResult Play(uint32_t, uint32_t, uint32_t f) override {
        Call(name + ".Play(" + std::to_string(f) + ")");
        playing = true;
        return kPlatDsOk;
    }
    PlatDsResult SetFormat(const PlatDsWaveFormat *f) override {
        Call(name + ".SetFormat(" + std::to_string(f->channels) + "," + std::to_string(f->samplesPerSec) + ")");
        return kPlatDsOk;
    }
    PlatDsResult SetVolume(int32_t v) override {
        Call(name + ".SetVolume(" + std::to_string(v) + ")");
        return kPlatDsOk;
    }
    PlatDsResult SetPan(int32_t p) override {
        Call(name + ".SetPan(" + std::to_string(p) + ")");
        return kPlatDsOk;
    }
    PlatDsResult SetFrequency(uint32_t hz) override {
        Call(name + ".SetFrequency(" + std::to_string(hz) + ")");
        return kPlatDsOk;
    }
    PlatDsResult Stop() override { return kPlatDsOk; }
    // Nothing needs copying back, since Lock() gave out the buffer's own storage.
    PlatDsResult Unlock(void *, uint32_t n1, void *, uint32_t) override {
        Call(name + ".Unlock(" + std::to_string(n1) + ")");
        return g_face->unlockResult;
    }
    // Does not touch lockResults, so whether the lock after a restore works is up to the test's
    // queue.
    PlatDsResult Restore() override {
        Call(name + ".Restore");
        return kPlatDsOk;
    }
    std::string name;
    uint32_t flags;
    std::vector<uint8_t> data;
    bool playing = false;
};

// The order of checks matters when a buffer is created: write the call down, refuse by primary
// rules, refuse by hardware limit, then apply the test's own result.
class RecDevice final : public Counted<IDirectSound8> {
public:
    PlatDsResult QueryInterface(PlatDsIface, void **) override { return kPlatDsErrNoInterface; }
    PlatDsResult CreateSoundBuffer(const PlatDsBufferDesc *d, IDirectSoundBuffer8 **out, void *) override {
        // Probes are neither recorded nor failed by createResult, but the hardware limit applies
        // to them. The primary buffer asks for 0 bytes, so it is recorded.
        const bool probe = d->bufferBytes == 16;
        // The algorithm belongs only to the long, 36-byte description. A 20-byte one ends before
        // it, so it is neither read nor printed.
        if (!probe)
            Call("Create(" + std::to_string(d->size) + "," + Hex(d->flags) + "," + std::to_string(d->bufferBytes) +
                 (d->size == kPlatDsDescSize ? "," + AlgorithmName(d->algorithm) : "") + ")");
        if ((d->flags & kPlatDsbPrimary) && ((g_face->refuseLongPrimary && d->size == kPlatDsDescSize) ||
                                             (g_face->refuse3dPrimary && (d->flags & kPlatDsbCtrl3d))))
            return kPlatDsErrInvalidParam;
        // With a limit of 40, forty hardware buffers can exist together and the next is refused
        // until one is released.
        if ((d->flags & kPlatDsbHardware) && g_face->liveHardware >= g_face->hardwareLimit)
            return kPlatDsErrInvalidParam;
        // Leaves out the primary buffer and probes, so a test can make voices fail without
        // upsetting the device's start.
        if (!(d->flags & kPlatDsbPrimary) && !probe && PlatDsFailed(g_face->createResult))
            return g_face->createResult;
        *out = new RecBuffer(d->flags, d->bufferBytes);
        return kPlatDsOk;
    }
    PlatDsResult GetCaps(PlatDsCaps *) override { return kPlatDsOk; }
    // The copy takes the next serial number and the original's flags and size, but its storage is
    // separate and zeroed. The cast holds because every buffer this device gives out is a
    // RecBuffer.
    PlatDsResult DuplicateSoundBuffer(IDirectSoundBuffer8 *original, IDirectSoundBuffer8 **out) override {
        RecBuffer *from = static_cast<RecBuffer *>(original);
        Call("Duplicate(" + from->name + ")");
        *out = new RecBuffer(from->flags, static_cast<uint32_t>(from->data.size()));
        return kPlatDsOk;
    }
    PlatDsResult SetCooperativeLevel(void *, uint32_t level) override {
        Call("Coop(" + std::to_string(level) + ")");
        return kPlatDsOk;
    }
    // The device is expected to report this as configuration 3.
    PlatDsResult GetSpeakerConfig(uint32_t *config) override {
        *config = kPlatDsSpeaker51;
        return kPlatDsOk;
    }
    PlatDsResult SetSpeakerConfig(uint32_t config) override {
        Call("SetSpeakerConfig(" + std::to_string(config) + ")");
        return kPlatDsOk;
    }
};

// Ignores which device is asked for. The new object's one reference passes to the caller.
PlatDsResult RecCreate(const PlatDsGuid *, IDirectSound8 **out, void *) {
    *out = new RecDevice;
    return kPlatDsOk;
}

// Shared by RecEnumerate and RecDeviceId, so the default device resolves to the entry named Test
// Output.
constexpr PlatDsGuid kRecOutput = {7, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}};

// The first entry has no id, as the system's default entry has none. The report's device count of
// 2 shows that only the entries with ids are counted. The callback's answer is ignored, so the
// whole list is gone through.
PlatDsResult RecEnumerate(PlatDsEnumCallback callback, void *context) {
    PlatDsGuid other = {9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
    PlatDsGuid output = kRecOutput;
    callback(nullptr, "Primary Sound Driver", "", context);
    callback(&other, "Other Card", "other.sys", context);
    callback(&output, "Test Output", "test.sys", context);
    return kPlatDsOk;
}

// Whatever device is asked about, the answer is the Test Output entry, which is listed last so
// that taking the first name by mistake would show.
PlatDsResult RecDeviceId(const PlatDsGuid *, PlatDsGuid *device) {
    *device = kRecOutput;
    return kPlatDsOk;
}

// Title and text of each report. A global because the sink is a plain function without a context
// argument.
std::vector<std::pair<std::string, std::string>> g_reports;
// Both texts are copied into strings, so they need not stay valid after the call.
void CaptureReport(const char *title, const char *text) {
    g_reports.emplace_back(title, text);
}

// Only its address matters, as a window handle that is not null.
int g_window;

class DsDevTest : public ::testing::Test {
protected:
    // The exports and the window must be in place before a test starts sound, since starting is
    // when the device asks for them. Sound itself is not started here, so a test can set up the
    // face first.
    DsDevTest() {
        g_face = &face;
        g_reports.clear();
        SndRegisterDevice(kSndDeviceDirectSound, nullptr);  // the program's own device
        PlatDsSetExportForTest("DirectSoundCreate8", reinterpret_cast<void *>(&RecCreate));
        PlatDsSetExportForTest("DirectSoundEnumerateA", reinterpret_cast<void *>(&RecEnumerate));
        PlatDsSetExportForTest("GetDeviceID", reinterpret_cast<void *>(&RecDeviceId));
        DsDevSetReportSinkForTest(&CaptureReport);
        SndSetWindow(&g_window);
    }
    // The order matters. Sound is torn down first so that the device lets go of its objects, then
    // the counts are checked, and g_face is cleared last because each object's destructor still
    // counts through it.
    ~DsDevTest() override {
        SndResetForTest();
        EXPECT_EQ(face.live, 0) << "every face object was released";
        EXPECT_EQ(PlatDsLoadCountForTest(), 0) << "the module was freed";
        // The overrides are global, so they are taken away again for the tests that use the real
        // face.
        for (const char *name : {"DirectSoundCreate8", "DirectSoundEnumerateA", "GetDeviceID"})
            PlatDsSetExportForTest(name, nullptr);
        g_face = nullptr;
    }
    // Starts sound on the device: hardware 3D on gives 3D mode 0 (with 28
    // or more 2D channels) or 1.
    void Start(uint32_t hardware3d = 0, uint32_t quality = 2) {
        // Settings go in before the start because changing the 3D setting while sound runs
        // initialises it again, which would add calls and buffers.
        SndSetHardware3d(hardware3d);
        SndSetQuality(quality);
        f.Start();
        // An ASSERT in a helper leaves only the helper. The calling test carries on after a
        // failure here.
        ASSERT_EQ(SndGetDevice(), DsDevGet());
        // Drops the calls made while starting, so a test's first Take() holds only what the test
        // itself caused.
        face.calls.clear();
    }
    // Empties the list as it reads it, so each expectation covers just the calls since the
    // previous Take().
    std::vector<std::string> Take() {
        std::vector<std::string> calls;
        calls.swap(face.calls);
        return calls;
    }
    SndDevice *Dev() { return DsDevGet(); }

    // Declared before the sound fixture so that it is destroyed after it.
    Face face;
    SndFixture f{kSndDeviceDirectSound};
    // 16-bit mono at 22050 Hz. The expected frequencies are multiples of this rate: pitch 1.5
    // gives 33075.
    const SndWaveFormat mono{1, 1, 22050, 44100, 2, 16, 0};
};

using Calls = std::vector<std::string>;

// The refused 36-byte attempt stays in the expected list because the face records before it
// refuses. The same flags, 0x11, are then tried with 20 bytes, and the device must remember that
// size for voices as well.
TEST_F(DsDevTest, InitTakesTheShortDescriptionWhenTheLongOneIsRefusedAndKeepsIt) {
    face.refuseLongPrimary = true;
    face.hardwareLimit = 40;
    f.Start();
    ASSERT_EQ(SndGetDevice(), DsDevGet());
    EXPECT_EQ(Take(), (Calls{"Coop(2)", "Create(36,0x11,0,none)", "Create(20,0x11,0)",
                             "L.SetDistanceFactor(0.0254,1)", "L.SetRolloffFactor(1,1)", "P.SetFormat(2,44100)",
                             "P.Play(1)",
                             // SndInit's own 3D settings follow: the rolloff at once
                             "L.SetRolloffFactor(1,0)"}));
    // The face counts 2D and 3D hardware buffers against one limit, so both answers are 40.
    EXPECT_EQ(Dev()->GetChannels3d(), 40u);
    EXPECT_EQ(Dev()->GetChannels2d(), 40u);
    EXPECT_EQ(Dev()->GetSpeakerConfig(), 3u) << "5.1";
    SndVoice *voice = Dev()->CreateSound(0, mono, 100, nullptr);
    ASSERT_TRUE(voice);
    EXPECT_EQ(Take(), (Calls{"Create(20,0x8088,100)"})) << "every later description is the short one";
    // Needed in each test: the fixture's count of live objects includes voices.
    Dev()->Release(voice);
}

// Both the creation and the later calls must follow what the primary buffer could do. The play
// parameters still ask for 3D, so the device has to go by the voice's buffer and not by the
// request.
TEST_F(DsDevTest, APrimaryBufferWithout3dLeavesNoListenerAndVoicesWithout3d) {
    face.refuse3dPrimary = true;
    Start();
    SndVoice *voice = Dev()->CreateSound(kSnd3d | kSndPanGiven, mono, 100, nullptr);
    ASSERT_TRUE(voice);
    SndVoiceParams params;
    params.flags = kSnd3d;
    params.position = Vec3{1, 2, 3};
    Dev()->Play(params, mono, voice);
    Dev()->SetPosition3d(voice, Vec3{4, 5, 6});
    Dev()->SetListener(Vec3{0, 0, 0}, Vec3{0, 1, 0});
    // 0x80c8 is the plain 0x8088 with the pan bit 0x40 and without the 3D bit 0x10. No SetPan
    // follows because the play parameters do not give a pan.
    EXPECT_EQ(Take(), (Calls{"Create(36,0x80c8,100,none)", "b1.SetVolume(0)", "b1.Play(0)"}))
        << "pan control instead of 3D, positions ignored, no listener";
    Dev()->Release(voice);
}

// Reading the flags: 0x4 is hardware and 0x8 software, 0x10 is 3D, 0x20 pitch, 0x40 pan, and
// 0x10000 comes with streaming. A 3D voice also gets 0x20000 and drops pan, so 3D with pan and
// pitch is 0x28098 + 0x20 = 0x280b8. Without hardware, the 3D algorithm depends on quality: novirt
// at 2, hw at 3.
TEST_F(DsDevTest, BufferFlagsFollowThe3dModeAndQuality) {
    const struct {
        uint32_t hardware3d, quality, flags;
        const char *expected;
        uint32_t hwCopies;
    } cases[] = {
        {0, 2, 0, "Create(36,0x8088,100,none)", 0},
        {0, 2, kSndStreamed, "Create(36,0x18088,100,none)", 0},
        {1, 2, kSndStreamed, "Create(36,0x18084,100,hw)", 1},
        {0, 2, kSnd3d, "Create(36,0x28098,100,novirt)", 0},
        {0, 3, kSnd3d, "Create(36,0x28098,100,hw)", 0},
        {1, 1, kSndStreamed | kSnd3d, "Create(36,0x38094,100,hw)", 1},
        {0, 2, kSndPitchGiven | kSndPanGiven, "Create(36,0x80e8,100,none)", 0},
        {0, 2, kSnd3d | kSndPanGiven | kSndPitchGiven, "Create(36,0x280b8,100,novirt)", 0},
    };
    // At least 28, so that asking for hardware 3D gives mode 0.
    face.hardwareLimit = 64;
    for (const auto &c : cases) {
        // Each row needs a fresh start, as its mode and quality are set before sound starts.
        SndShutdown();
        Start(c.hardware3d, c.quality);
        ASSERT_EQ(SndGet3dMode(), c.hardware3d ? 0u : 2u);
        SndVoice *voice = Dev()->CreateSound(c.flags, mono, 100, nullptr);
        ASSERT_TRUE(voice) << c.expected;
        EXPECT_EQ(Take(), Calls{c.expected}) << Hex(c.flags);
        EXPECT_EQ(Dev()->GetHardwareVoicesInUse(), c.hwCopies) << c.expected;
        Dev()->Release(voice);
        EXPECT_EQ(Dev()->GetHardwareVoicesInUse(), 0u) << "the last release of a hardware voice counts it off";
    }
}

// The three steps of filling a voice fail differently. Creation and lock failures give no voice,
// since there would be nothing to hear, while a failed unlock comes after the samples are in. If a
// failed lock did not release the new buffer, the fixture's live count would show it.
TEST_F(DsDevTest, DataAreCopiedInAndAFailedLockLosesTheVoiceButAFailedUnlockDoesNot) {
    Start();
    const uint8_t pcm[4] = {1, 2, 3, 4};
    LogCapture log;
    SndVoice *voice = Dev()->CreateSound(0, mono, 4, pcm);
    ASSERT_TRUE(voice);
    EXPECT_EQ(Take(), (Calls{"Create(36,0x8088,4,none)", "b1.Lock(0,4)", "b1.Unlock(4)"}));
    Dev()->Release(voice);
    // One entry, used up by the next lock, so the creation after it locks normally.
    face.lockResults = {kPlatDsErrInvalidParam};
    EXPECT_EQ(Dev()->CreateSound(0, mono, 4, pcm), nullptr);
    EXPECT_EQ(log.Take(), "DsDev::CreateSound() lock failed 0x80070057\n");
    // Stays set for the rest of the test. The last creation fails before it would get as far as an
    // unlock.
    face.unlockResult = kPlatDsErrInvalidParam;
    voice = Dev()->CreateSound(0, mono, 4, pcm);
    EXPECT_TRUE(voice) << "a failed unlock still yields a playable voice";
    EXPECT_EQ(log.Take(), "DsDev::CreateSound() unlock failed 0x80070057\n");
    Dev()->Release(voice);
    face.createResult = kPlatDsErrNoDriver;
    EXPECT_EQ(Dev()->CreateSound(0, mono, 4, pcm), nullptr);
    EXPECT_EQ(log.Take(), "DsDevice::CreateSound() failed 0x88780078\n");
    EXPECT_TRUE(Dev()->HasFailed()) << "no driver is a failure the sound system acts on";
    Dev()->ClearFailure();
    EXPECT_FALSE(Dev()->HasFailed());
}

// Restore is tried for a lost buffer only, and only once. A second loss gives up instead of
// looping, and another error fails at once without a restore.
TEST_F(DsDevTest, LockRestoresALostBufferOnce) {
    Start();
    SndVoice *voice = Dev()->CreateSound(kSndStreamed, mono, 100, nullptr);
    Take();
    void *p1 = nullptr;
    uint32_t n1 = 0;
    const struct {
        std::deque<PlatDsResult> results;
        bool ok;
        Calls calls;
    } cases[] = {
        {{}, true, {"b1.Lock(90,20)"}},
        {{kPlatDsErrBufferLost}, true, {"b1.Lock(90,20)", "b1.Restore", "b1.Lock(90,20)"}},
        {{kPlatDsErrBufferLost, kPlatDsErrBufferLost}, false, {"b1.Lock(90,20)", "b1.Restore", "b1.Lock(90,20)"}},
        {{kPlatDsErrInvalidParam}, false, {"b1.Lock(90,20)"}},
    };
    for (const auto &c : cases) {
        face.lockResults = c.results;
        // Only the result and the calls are checked. The range runs past the 100-byte end, so
        // nothing is written through p1.
        EXPECT_EQ(Dev()->Lock(voice, 90, 20, &p1, &n1, nullptr, nullptr), c.ok);
        EXPECT_EQ(Take(), c.calls);
    }
    Dev()->Release(voice);
}

// Worked values: pan -0.25 x 10000 = -2500, pitch 1.5 x 22050 = 33075, min distance 0.3 x 100 = 30
// and max 100 x 100 = 10000. The 3D calls end in 1, deferred, and all settings come before Play so
// that the voice does not start with old ones.
TEST_F(DsDevTest, PlaySetsVolumePanPitchAndDeferred3dThenLoops) {
    Start();
    SndVoice *voice = Dev()->CreateSound(kSnd3d | kSndPitchGiven, mono, 100, nullptr);
    Take();
    SndVoiceParams params;
    params.flags = kSnd3d | kSndPitchGiven | kSndPanGiven | kSndDistanceGiven | kSndTimedLoop;
    params.finalVolume = 500;  // above full: plays at full
    params.pan = -0.25f;
    params.pitch = 1.5f;
    params.distance = 100.0f;
    params.position = Vec3{1, 2, 3};
    Dev()->Play(params, mono, voice);
    EXPECT_EQ(Take(), (Calls{"b1.SetVolume(0)", "b1.SetPan(-2500)", "b1.SetFrequency(33075)",
                             "b1.SetMinDistance(30,1)", "b1.SetMaxDistance(10000,1)", "b1.SetPosition(1,2,3,1)",
                             "b1.Play(1)"}))
        << "SndInit set min factor 0.3 and max factor 100";
    // The same voice with fewer flags: pan and pitch are not sent, and the distance falls back to
    // the default, 0.3 x 1080 = 324 and 100 x 1080 = 108000.
    params.flags = kSnd3d;
    params.finalVolume = -20000;
    Dev()->Play(params, mono, voice);
    EXPECT_EQ(Take(), (Calls{"b1.SetVolume(-10000)", "b1.SetMinDistance(324,1)", "b1.SetMaxDistance(108000,1)",
                             "b1.SetPosition(1,2,3,1)", "b1.Play(0)"}))
        << "the default distance 1080";
    // The loop ends by playing the buffer again without the loop flag, not by stopping it.
    Dev()->StopLooping(voice);
    EXPECT_EQ(Take(), (Calls{"b1.Play(0)"}));
    Dev()->Release(voice);
}

// Volumes are hundredths of a decibel, from -10000 for silence to 0 for full. Both ends are
// tested, with values on, inside and beyond them.
TEST_F(DsDevTest, VolumesAboveFullClampToFullInsteadOfAsserting) {
    Start();
    SndVoice *voice = Dev()->CreateSound(0, mono, 100, nullptr);
    Take();
    const struct {
        int32_t asked, sent;
    } cases[] = {{500, 0}, {1, 0}, {0, 0}, {-600, -600}, {-10000, -10000}, {-20000, -10000}};
    for (const auto &c : cases) {
        Dev()->SetVolume(voice, c.asked);
        EXPECT_EQ(Take(), Calls{"b1.SetVolume(" + std::to_string(c.sent) + ")"}) << c.asked;
    }
    Dev()->Release(voice);
}

// In mode 0 a 3D voice that is not streamed is itself a software buffer and only its copies go to
// hardware. That is why the count is 1 after the first copy and not 2.
TEST_F(DsDevTest, HardwareCopiesAreCountedAndLimitedThenFallBackByMode) {
    face.hardwareLimit = 64;
    Start(1);  // 3D mode 0
    SndVoice *voice = Dev()->CreateSound(kSnd3d, mono, 8, nullptr);
    Take();
    Dev()->SetOption(1);  // one hardware copy at most
    SndVoice *copy = Dev()->DuplicateSound(voice);
    ASSERT_TRUE(copy);
    // A hardware copy is a new buffer filled by hand: both buffers are locked, the copy first, and
    // both are unlocked in the same order. The test below for a failed lock depends on this order.
    EXPECT_EQ(Take(), (Calls{"Create(36,0x28094,8,none)", "b2.Lock(0,8)", "b1.Lock(0,8)", "b2.Unlock(8)",
                             "b1.Unlock(8)"}))
        << "the voice's flags, software swapped for hardware";
    EXPECT_EQ(Dev()->GetHardwareVoicesInUse(), 1u);
    // The limit is checked before the face is asked for anything, so no call appears.
    EXPECT_EQ(Dev()->DuplicateSound(voice), nullptr) << "mode 0 beyond the limit: no copy";
    EXPECT_EQ(Take(), Calls{});

    // The two earlier voices are still held here and the serial runs on, so the next voice is b3
    // and its twin b4.
    SndSetHardware3d(0);  // 3D mode 2: shared buffers only
    EXPECT_EQ(Dev()->GetHardwareVoicesInUse(), 0u) << "re-initialised";
    SndVoice *again = Dev()->CreateSound(kSnd3d, mono, 8, nullptr);
    Take();
    SndVoice *twin = Dev()->DuplicateSound(again);
    ASSERT_TRUE(twin);
    EXPECT_EQ(Take(), (Calls{"Duplicate(b3)"}));
    EXPECT_EQ(Dev()->GetHardwareVoicesInUse(), 0u);
    // The first two voices come from before the new initialisation and still have to be released
    // by the test.
    for (SndVoice *v : {voice, copy, again, twin})
        Dev()->Release(v);

    SndShutdown();
    face.hardwareLimit = 8;  // fewer than 28 2D channels: 3D mode 1
    Start(1);
    ASSERT_EQ(SndGet3dMode(), 1u);
    // No hardware copies allowed, so the first copy is already beyond the limit.
    Dev()->SetOption(0);
    SndVoice *third = Dev()->CreateSound(kSnd3d, mono, 8, nullptr);
    Take();
    SndVoice *shared = Dev()->DuplicateSound(third);
    ASSERT_TRUE(shared);
    EXPECT_EQ(Take(), (Calls{"Duplicate(b5)"})) << "mode 1 beyond the limit shares the buffer";
    Dev()->Release(shared);
    Dev()->Release(third);
}

// Failing halfway must undo the half that was done: the copy exists and is locked when the voice's
// lock fails.
TEST_F(DsDevTest, AFailedCopyLockReleasesTheCopyAndLeavesTheVoice) {
    face.hardwareLimit = 64;
    Start(1);
    SndVoice *voice = Dev()->CreateSound(kSnd3d, mono, 8, nullptr);
    Take();
    LogCapture log;
    const uint32_t hardwareBefore = face.liveHardware;  // the query buffer
    // The copy's lock passes and the voice's reports a lost buffer. A restore and retry would have
    // found the queue empty and succeeded, so the null result shows that copying gives up at the
    // first loss, unlike Lock().
    face.lockResults = {kPlatDsOk, kPlatDsErrBufferLost};
    EXPECT_EQ(Dev()->DuplicateSound(voice), nullptr);
    EXPECT_EQ(log.Take(), "DsDev::DsLock() failed 0x88780096\n");
    EXPECT_EQ(Dev()->GetHardwareVoicesInUse(), 0u);
    // Compared with the earlier count and not with zero, since the query buffer is a hardware
    // buffer that stays alive.
    EXPECT_EQ(face.liveHardware, hardwareBefore) << "the copy is gone";
    void *p1 = nullptr;
    uint32_t n1 = 0;
    EXPECT_TRUE(Dev()->Lock(voice, 0, 8, &p1, &n1, nullptr, nullptr)) << "the voice stays usable";
    Dev()->Unlock(voice, p1, n1, nullptr, 0);
    Dev()->Release(voice);
}

// Position and orientation are sent deferred, marked by the final 1, and take effect together at
// the commit. The forward vector passes through unchanged and the top vector is 0,0,-1.
TEST_F(DsDevTest, ListenerSettingsAreDeferredAndCommittedAndAThrowingCommitFailsTheDevice) {
    Start();
    Dev()->SetListener(Vec3{1, 2, 3}, Vec3{0, 1, 0});
    EXPECT_EQ(Take(), (Calls{"L.SetPosition(1,2,3,1)", "L.SetOrientation(0,1,0,0,0,-1,1)", "L.Commit"}));
    EXPECT_FALSE(Dev()->HasFailed());
    face.commitThrows = true;
    LogCapture log;
    // The exception must stop inside the device. All the caller sees is the failure flag, and
    // sound stays on until the next update acts on it.
    Dev()->SetListener(Vec3{1, 2, 3}, Vec3{0, 1, 0});
    EXPECT_EQ(log.Take(), "DsDevice::UpdateListener(): Unhandled exception in CommitDeferredSettings().\n");
    EXPECT_TRUE(Dev()->HasFailed());
    // Cleared so that commits made from here on work again.
    face.commitThrows = false;
    EXPECT_EQ(f.Update(16), f.now) << "the sound system turns sound off at its next update";
    EXPECT_EQ(SndIsOff(), 1u);
}

// Reverb sets by their first word.
constexpr uint32_t kL2 = 0x0306A6A8, kB2 = 0x0306A6A7, kL3 = 0xA8FA6882, kB3 = 0xA8FA6881;

TEST_F(DsDevTest, ReverbLevelIsDetectedFromTheTopAndCappedForUse) {
    const std::set<std::pair<uint32_t, uint32_t>> eax5 = {
        {0x57E13437, 1}, {0x91F9590F, 65537}, {0x8F5F7ACA, 65537}, {0x3C0F5252, 65537}, {0xE2EB0EAA, 65537},
        {0x5EDF82F0, 1}, {kL3, 1},          {kB3, 1},          {kL2, 1},          {kB2, 1}};
    // The report shows the level found within the allowed maximum, while the level in use is also
    // capped at 3: a face with everything shows EAX 5 but uses 3, and with a maximum of 2 both are
    // 2. The fourth row has one set of level 2 and one of level 3, and a level needs both of its
    // own, so the answer is none.
    const struct {
        std::set<std::pair<uint32_t, uint32_t>> supported;
        uint32_t maxLevel, inUse;
        const char *shown;
    } cases[] = {
        {{}, 5, 0, "None"},
        {eax5, 5, 3, "EAX 5"},
        {eax5, 2, 2, "EAX 2"},
        {{{kL2, 1}, {kB3, 1}}, 5, 0, "None"},
        {{{kL3, 1}, {kB3, 1}}, 5, 3, "EAX 3"},
    };
    face.hardwareLimit = 8;
    for (const auto &c : cases) {
        SndShutdown();
        DsDevResetForTest();  // the report again
        g_reports.clear();
        DsDevSetReportSinkForTest(&CaptureReport);
        face.supported = c.supported;
        // Set before the start, since the level is detected during initialisation.
        Dev()->SetMaxEaxLevel(c.maxLevel);
        f.Start();
        EXPECT_EQ(Dev()->GetEaxLevel(), c.inUse) << c.shown;
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_NE(g_reports[0].second.find(std::string("EAX support  = ") + c.shown), std::string::npos)
            << g_reports[0].second;
    }
}

TEST_F(DsDevTest, EnvironmentsAreSkippedWithoutReverbAndWrittenAsOneBlockWithIt) {
    Start();
    SndEnvPreset preset{};
    // Each word gets its own value, so the block below shows which preset word went where.
    for (uint32_t i = 0; i < 23; ++i)
        preset.word[i] = 100 + i;
    Dev()->SetEnvironment(preset);
    SndVoice *voice = Dev()->CreateSound(kSnd3d, mono, 100, nullptr);
    Dev()->SetVoiceEnvironment(voice, SndVoiceEnv{});
    Dev()->Release(voice);
    // Creating the voice leaves calls of its own, so only property writes are looked for.
    for (const std::string &call : Take())
        EXPECT_EQ(call.find("Props.Set"), std::string::npos) << "level 0: " << call;

    SndShutdown();
    face.supported = {{kL2, 1}, {kB2, 1}};
    face.hardwareLimit = 64;
    Start(1);
    ASSERT_EQ(Dev()->GetEaxLevel(), 2u);
    Dev()->SetEnvironment(preset);
    EXPECT_EQ(Take(), (Calls{"Props.Set(0x306a6a8,1,56)"}));
    ASSERT_EQ(face.blocks.size(), 1u);
    // Fourteen words make the 56 bytes. Preset words 0, 1, 3, 4, 5, 7, 8, 16, 17, 21 and 22 are
    // picked out in order; the remaining three are constants, of which 0x40F00000 is the float
    // 7.5.
    EXPECT_EQ(face.blocks[0], (std::vector<uint32_t>{100, 101, 103, 104, 105, 107, 108, 116, 117, 0, 0x40F00000,
                                                     121, 122, 0x20}));
    voice = Dev()->CreateSound(kSnd3d | kSndStreamed, mono, 100, nullptr);  // a hardware 3D voice
    SndVoiceEnv send{};
    for (uint32_t i = 0; i < 12; ++i)
        send.word[i] = 200 + i;
    Take();
    Dev()->SetVoiceEnvironment(voice, send);
    EXPECT_EQ(Take(), (Calls{"Props.Set(0x306a6a7,1,52)"}));
    // Thirteen words make the 52 bytes: words 0 to 5 and 7 to 9 of the send, then constants, with
    // 0x3F000000 the float 0.5. The index is 1 because the environment's block is still in the
    // list.
    EXPECT_EQ(face.blocks[1], (std::vector<uint32_t>{200, 201, 202, 203, 204, 205, 207, 208, 209, 0x3F000000, 0,
                                                     0, 7}));
    // After one refusal the device treats the level as 0, so the next environment is skipped
    // without reaching the face. The refused block itself is still recorded.
    face.setResult = kPlatDsErrGeneric;
    Dev()->SetEnvironment(preset);
    EXPECT_EQ(Dev()->GetEaxLevel(), 0u) << "a refused block ends reverb";
    Take();
    Dev()->SetEnvironment(preset);
    EXPECT_EQ(Take(), Calls{});
    Dev()->Release(voice);
}

// The name comes from matching the default device's id against the enumerated list. Both channel
// counts are 12 because the face has one limit for all hardware buffers.
TEST_F(DsDevTest, TheReportNamesTheDefaultDeviceOnceARun) {
    face.hardwareLimit = 12;
    f.Start();
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].first, "DirectSound Device Info");
    EXPECT_EQ(g_reports[0].second,
              "Description  = Test Output\r\nModule       = test.sys\r\nVersion (MS) = 0x00000000\r\n"
              "Version (LS) = 0x00000000\r\n3D channels  = 12\r\n2D channels  = 12\r\nEAX support  = None\r\n"
              "Device count = 2\r\n");
    EXPECT_STREQ(Dev()->GetDeviceName(), "Test Output");
    EXPECT_STREQ(Dev()->GetVendorName(), "Unknown Vendor") << "driver versions answer none here";
    SndSetHardware3d(1);  // re-initialises
    EXPECT_EQ(g_reports.size(), 1u) << "once a run";
}

// Each failed start must leave sound off and log once. The window and the module are put back
// before the next case so that each failure has a single cause.
TEST_F(DsDevTest, InitFailsWithoutWindowModuleOrExportAndCatchesExceptions) {
    LogCapture log;
    SndSetWindow(nullptr);
    f.Start();
    EXPECT_EQ(SndIsOff(), 1u);
    SndSetWindow(&g_window);
    PlatDsSetMissingForTest(true);
    f.Start();
    EXPECT_EQ(SndIsOff(), 1u);
    // A global switch, put back here so that later tests find the module.
    PlatDsSetMissingForTest(false);
    EXPECT_EQ(log.Take(), "Sound failed to init\nSound failed to init\n");
    // The plus sign turns the lambda into a plain function pointer, which the cast needs. The
    // fixture's destructor removes this override with the others.
    PlatDsSetExportForTest("DirectSoundCreate8",
                           reinterpret_cast<void *>(+[](const PlatDsGuid *, IDirectSound8 **, void *) -> PlatDsResult {
                               throw std::runtime_error("no card");
                           }));
    f.Start();
    EXPECT_EQ(log.Take(), "DirectSound initialization exception caught\nSound failed to init\n");
    EXPECT_EQ(SndIsOff(), 1u);
}

}  // namespace

namespace {

// The device over the real face, heard through SDL's disk driver: a 2D
// voice at -6 dB panned right by 20 dB and a 3D voice east of the listener
// at twice its min distance, mixed as docs/sound-mixer.md says.
TEST(DsDevHeard, VoicesThroughTheRealFaceAreHeardAtTheirGainsAndSides) {
    TempDir dir;
    const std::string file = dir.Path() + "/out.raw";
    // Set before sound starts, because SDL reads these variables when it opens its audio driver.
    // The output then goes to the file instead of a sound card.
    EnvScope env{{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file.c_str()}, {"SDL_DISKAUDIODELAY", "1"}};
    {
        // The inner block ends sound, and with it the writing, before the file is read back.
        SndFixture f(kSndDeviceDirectSound);
        SndRegisterDevice(kSndDeviceDirectSound, nullptr);
        SndSetWindow(&g_window);
        f.Start();
        ASSERT_EQ(SndGetDevice(), DsDevGet());
        EXPECT_STREQ(DsDevGet()->GetDeviceName(), PlatAudioDeviceName()) << "the output device by name";
        SndDevice *dev = DsDevGet();
        const SndWaveFormat format{1, 1, 44100, 88200, 2, 16, 0};
        // One second of a constant level. With no waveform to line up, each output frame can be
        // compared with the same number.
        const std::vector<int16_t> pcm(44100, 10000);
        SndVoice *flat = dev->CreateSound(kSndPanGiven, format, 88200, pcm.data());
        SndVoice *east = dev->CreateSound(kSnd3d, format, 88200, pcm.data());
        ASSERT_TRUE(flat && east);
        SndVoiceParams p2;
        p2.flags = kSndPanGiven;
        p2.finalVolume = -600;
        p2.pan = 0.2f;
        SndVoiceParams p3;
        p3.flags = kSnd3d;
        // Twice the min distance gives 324 / 648 = 0.5 of the level.
        p3.position = Vec3{648, 0, 0};  // min distance 0.3 x 1080 = 324: half the level
        PlatMixer *mix = PlatAudioAcquire();  // the same mix: both start in one block
        ASSERT_TRUE(mix);
        // Holds the mixer while both voices start and the 3D settings are committed. Without it a
        // block could be mixed between the calls, with one voice alone or with the old position.
        PlatMixerLock(mix);
        dev->Play(p2, format, flat);
        dev->Play(p3, format, east);
        dev->SetListener(Vec3{0, 0, 0}, Vec3{0, 1, 0});  // commits the deferred 3D settings
        PlatMixerUnlock(mix);
        // Waits up to 300 x 10 ms, three times the length of the sounds, so a voice that never
        // ends fails the check below and does not hang the test.
        for (int i = 0; i < 300 && (dev->IsPlaying(flat) || dev->IsPlaying(east)); ++i)
            PlatSleepMs(10);
        EXPECT_FALSE(dev->IsPlaying(flat) || dev->IsPlaying(east));
        dev->Release(flat);
        dev->Release(east);
        // Pairs with the acquire above.
        PlatAudioRelease();
    }
    const std::string raw = ReadWholeFile(file);
    // The file holds 16-bit samples, left and right in turn, so frame n is at 2n and 2n + 1.
    std::vector<int16_t> out(raw.size() / 2);
    memcpy(out.data(), raw.data(), out.size() * 2);
    size_t start = 0;
    // Skips the silence before the voices start, whole frames at a time, to keep left and right in
    // step.
    while (start < out.size() && out[start] == 0 && out[start + 1] == 0)
        start += 2;
    // One second of stereo and one more frame, which the last check reads.
    ASSERT_GE(out.size() - start, 2u * 44100u + 2u);
    int worstLeft = 0, worstRight = 0;
    for (size_t frame = 0; frame < 44100; ++frame) {
        // The left side has only the 2D voice, at -6 dB and 20 dB down from the pan. The voice to
        // the east adds nothing here.
        worstLeft = std::max(worstLeft, std::abs(out[start + 2 * frame] - 501));          // 10000 x 0.501 x 0.1
        worstRight = std::max(worstRight, std::abs(out[start + 2 * frame + 1] - 10012));  // 5012 + 10000 x 0.5
    }
    // One step of difference is allowed for rounding.
    EXPECT_LE(worstLeft, 1);
    EXPECT_LE(worstRight, 1);
    EXPECT_EQ(out[start + 2 * 44100 + 1], 0) << "both end after one second";
}

}  // namespace
