// Music streams: one current stream and at most one waiting behind it. Each
// is opened, decoded as a ring stream on the decode thread, played, faded
// out when stopped, and deleted when it ends, letting the last one queued
// become current.
#include <string>
#include <vector>

#include "Base/files/Riff.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInt.h"

// Declared ahead because the handle class points at the stream and the stream points back at the
// handle.
struct SndMusicStream;

// Either side may go first: Delete clears this pointer when the stream ends, and the destructor
// clears the stream's pointer when the handle closes. Closing the handle does not stop the music.
class CMusicHandle : public CHandleObject {
public:
    ~CMusicHandle() override;
    SndMusicStream *stream = nullptr;
};

namespace {

constexpr HandleAccessKey kMusicKey = HandleKey("amus");
using MusicKind = THandleKind<HMusic, CMusicHandle, kMusicKey>;
// Fade of a stop that names no length, such as a newer music taking over or SndMusicStopAll.
constexpr uint32_t kStopFadeMs = 1000;
constexpr uint32_t kStopFadeCapMs = 3500;
constexpr uint32_t kVolumeStepMs = 49;

// StepStream moves a stream forward through these. Stop may jump from any of the first three to
// kStopping while a decode task lives, or straight to kEnded without one.
enum MusicState : uint32_t { kOpen, kLoading, kPlaying, kStopping, kEnded };

}  // namespace

struct SndMusicStream {
    CMusicHandle *handle = nullptr;
    HDecodeTask task = nullptr;
    SndVoiceParams params;
    SndEnvelope<int32_t> volumeEnvelope;
    SndEnvelope<float> pitchEnvelope;
    SndEnvelope<float> panEnvelope;
    // Holds its own reference, taken with AddRef when playing begins, because the task keeps and
    // feeds the same voice.
    SndVoice *voice = nullptr;
    uint32_t state = kOpen;
    HFile file = nullptr;
    // Read by the decode task, so it must outlive the task; Delete closes the task before freeing
    // it.
    void *data = nullptr;
    uint32_t size = 0;
    uint32_t lastVolumeStep = 0;
    uint32_t stopFadeMs = kStopFadeMs;
    std::u16string name;
    // The adaptive-music library's playback feeding the stream (token 0: none).
    struct Library : SndLibraryStream {
        uint32_t token = 0;
    } library;
};

namespace {

// First = current.
std::vector<SndMusicStream *> &Music() {
    // Allocated once and never destroyed, so the list stays usable while other statics are torn
    // down at exit.
    static std::vector<SndMusicStream *> *music = new std::vector<SndMusicStream *>;
    return *music;
}

SndMusicStream *Current() {
    return Music().empty() ? nullptr : Music().front();
}

// Adds group, stream, instance and category volumes, then clamps to kSndSilentMb..0: -600, -300, 0
// and -200 give -1100, while a sum of +200 gives 0. The sum is 64-bit so that extreme parts cannot
// overflow before the clamp. In an inactive application the result is silence unless background
// play is on.
void ComputeFinalVolume(SndMusicStream *m) {
    SndVoiceParams &p = m->params;
    int32_t volume = kSndSilentMb;
    if (SndIsAppActive() || SndGetPlayInBackground()) {
        const uint32_t group = p.flags & kSndGroupMask;
        int64_t sum = int64_t(SndGetGroupMb(group < kSndGroupCount ? group : 0)) + p.volumeOffset + p.instanceVolume;
        sum += SndCategoryLookup(p.categoryId)->volume;
        volume = static_cast<int32_t>(sum < kSndSilentMb ? kSndSilentMb : sum > 0 ? 0 : sum);
    }
    p.finalVolume = volume;
}

void SendVolume(SndMusicStream *m) {
    ComputeFinalVolume(m);
    if (m->voice)
        SndGetDevice()->SetVolume(m->voice, m->params.finalVolume);
}

// Needs the file still open, since the data is given back through it.
void ReleaseData(SndMusicStream *m) {
    if (m->data)
        FileFreeData(m->file, m->data);
    m->data = nullptr;
    m->size = 0;
}

// The task is destroyed: a stream still current and stopping has ended.
void OnTaskDone(void *user) {
    SndMusicStream *m = static_cast<SndMusicStream *>(user);
    m->task = nullptr;
    if (m == Current() && m->state == kStopping)
        m->state = kEnded;
}

// A second call changes nothing, so the first fade stands. The voice reference is dropped once the
// fade is started, after which SendVolume no longer reaches the voice and cannot disturb the fade.
void Stop(SndMusicStream *m) {
    if (m->state == kStopping || m->state == kEnded)
        return;
    if (m->voice) {
        if (SndGetDevice()->IsPlaying(m->voice))
            SndFadeOut(m->voice, m->params.finalVolume, m->stopFadeMs);
        SndGetDevice()->Release(m->voice);
        m->voice = nullptr;
    }
    // The stream must wait for its task to finish; OnTaskDone then turns kStopping into kEnded.
    // Without a task, as when the file is still being opened, there is nothing to wait for.
    if (m->task) {
        SndDecodeSetDoneCallback(m->task, &OnTaskDone, m);
        m->state = kStopping;
    } else {
        m->state = kEnded;
    }
}

// Works for the current or a waiting stream, in any state. The order matters: task, then data,
// then file, as each uses the next.
void Delete(SndMusicStream *m) {
    ArtistryClose(m->library.token);
    if (m->handle)
        m->handle->stream = nullptr;
    m->handle = nullptr;
    if (m->task) {
        // Cleared before the close, so that OnTaskDone cannot run on a stream that is being
        // deleted.
        SndDecodeSetDoneCallback(m->task, nullptr, nullptr);
        // Once closed the task reads the data no more.
        SndDecodeClose(m->task);
        m->task = nullptr;
    }
    ReleaseData(m);
    if (m->file)
        HandleClose(HandleOf(m->file));
    m->file = nullptr;
    if (m->voice)
        SndGetDevice()->Release(m->voice);
    m->voice = nullptr;
    std::vector<SndMusicStream *> &music = Music();
    for (size_t i = 0; i < music.size(); ++i) {
        if (music[i] == m) {
            music.erase(music.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    }
    delete m;
}

void LogOpenFailure(const SndMusicStream *m, uint32_t error) {
    if (const uint32_t id = FileIdFromName(m->name.c_str())) {
        // The longest result, 0x and eight digits, is 10 characters and fits with its terminator.
        char16_t shown[16];
        StrPrintfW(shown, 16, u"%#08x", id);
        LogPrintf(2, "Music '%S' failed to open (%d)", shown, static_cast<int>(error));
    } else {
        LogPrintf(2, "Music '%S' failed to open (%d)", m->name.c_str(), static_cast<int>(error));
    }
}

bool LibraryFormat(SndLibraryStream *stream, SndWaveFormat *format) {
    return ArtistryReadFormat(static_cast<SndMusicStream::Library *>(stream)->token, format);
}

uint32_t LibraryRead(SndLibraryStream *stream, void *destination, uint32_t bytes) {
    return ArtistryRead(static_cast<SndMusicStream::Library *>(stream)->token, destination, bytes);
}

// A stream of the adaptive-music library when it gives one: the start
// block carries the music context and the last scripted music arguments.
bool OpenLibraryStream(SndMusicStream *m) {
    if (m->params.flags & kSndMusicNoLibrary)
        return false;
    ArtistryStartBlock &block = ArtistryGetStartBlock();
    block.word[1] = SndGetMusicKind();
    block.word[2] = SndGetMusicId();
    m->library.token = ArtistryOpen(block);
    // The state is still kOpen here, so StepStream goes on to open the named file instead.
    if (!m->library.token)
        return false;
    // Both callbacks are in place before the task is started on them.
    m->library.getFormat = &LibraryFormat;
    m->library.read = &LibraryRead;
    m->task = SndLibraryStreamStart(&m->library);
    // The library's volume replaces the offset the play request gave.
    m->params.volumeOffset = ArtistryReadVolume(m->library.token);
    m->state = kLoading;
    return true;
}

// One step of the current stream; false once it has ended.
bool StepStream(SndMusicStream *m) {
    if (m->state == kOpen && OpenLibraryStream(m))
        return true;
    if (m->state == kOpen) {
        uint32_t error = 0;
        m->file = FileOpen(m->name.c_str(), kFileRead, &error);
        if (!m->file) {
            LogOpenFailure(m, error);
            return false;
        }
        m->state = kLoading;
    }
    if (m->state == kLoading) {
        // Loading has two waits: first for the file to become readable, then for the task started
        // on its data. A library stream has its task already and skips the first.
        if (m->task) {
            if (!SndDecodePoll(m->task))
                return true;
            // Decoding finished without a voice, so there is nothing to play.
            if (!m->task->voice)
                return false;
            m->voice = m->task->voice;
            SndGetDevice()->AddRef(m->voice);  // the task goes on feeding it
            // Play takes the volume from params, so it is worked out first, from the settings as
            // they are now rather than when the music was created.
            ComputeFinalVolume(m);
            SndGetDevice()->Play(m->params, m->task->format, m->voice);
            m->lastVolumeStep = SndGetTime();
            m->state = kPlaying;
            return true;
        }
        if (!FileIsReadable(m->file))
            return true;
        m->data = FileReadAll(m->file, &m->size);
        // An empty file or a script container cannot be streamed; Delete frees whatever was read.
        if (!m->data || m->size == 0 || RiffGetType(m->size, m->data) == kSndScriptContainerType)
            return false;
        ASSERT(m->params.flags & kSndStreamed);
        m->task = SndStreamStart(m->file, m->data, m->size, m->params.flags);
        return true;
    }
    if (m->state == kPlaying) {
        if (!m->voice)
            return true;
        const uint32_t now = SndGetTime();
        // Volume steps are at least 50 ms apart. The unsigned difference survives a clock wrap:
        // from 0xFFFFFFF0 to 10 is 26. The whole elapsed time goes into the envelope, so a slow
        // frame loses none of it.
        if (now - m->lastVolumeStep > kVolumeStepMs) {
            const uint32_t step = now - m->lastVolumeStep;
            m->lastVolumeStep = now;
            if (m->params.flags & kSndVolumeEnvelope) {
                m->volumeEnvelope.elapsed += step;
                int32_t value = m->params.volumeOffset;
                // A true result clears the flag, and the envelope is not evaluated again.
                if (SndEnvelopeEvaluate(&m->volumeEnvelope, &value))
                    m->params.flags &= ~kSndVolumeEnvelope;
                if (value != m->params.volumeOffset) {
                    m->params.volumeOffset = value;
                    SendVolume(m);
                }
            }
        }
        // The voice ran out by itself. Stop then skips the fade, releases the voice and waits for
        // the task if there is one.
        if (!SndGetDevice()->IsPlaying(m->voice))
            Stop(m);
        return true;
    }
    if (m->state == kStopping)
        return true;
    ASSERT(m->state == kEnded);
    return false;
}

}  // namespace

CMusicHandle::~CMusicHandle() {
    if (stream)
        stream->handle = nullptr;
}

// With sound off the handle is still valid but has no stream, and the volume calls on it do
// nothing. Otherwise nothing is opened here: the stream joins the list and SndMusicUpdate does the
// work once it is current.
HMusic SndMusicCreate(const char16_t *name, const SndPlayRequest &request) {
    ASSERT(name);
    ASSERT(!(request.flags & kSndFireAndForget));
    CMusicHandle *handle = new CMusicHandle;
    const HMusic music = MusicKind::Create(handle, "HMusic");
    if (SndIsOff())
        return music;
    SndMusicStream *m = new SndMusicStream;
    m->params = request;
    m->volumeEnvelope = request.volumeEnvelope;
    m->pitchEnvelope = request.pitchEnvelope;
    m->panEnvelope = request.panEnvelope;
    m->params.categoryId = kSndDefaultCategory;
    m->params.flags |= kSndStreamed | kSndCategoryGiven;
    m->handle = handle;
    handle->stream = m;
    m->name = name;
    // Looked up before the new stream is added, so a stream put into an empty list does not stop
    // itself.
    if (SndMusicStream *current = Current())
        if (!(current->params.flags & kSndMusicPlayToEnd))
            Stop(current);
    Music().push_back(m);
    return music;
}

void SndMusicSetVolume(HMusic music, float level) {
    CMusicHandle *handle = MusicKind::Get(music);
    if (!handle->stream)
        return;
    const float clamped = level >= 0.0f ? (level <= 1.0f ? level : 1.0f) : 0.0f;  // NaN fails both: 0
    handle->stream->params.instanceVolume = SndVolumeToMb(clamped);
    SendVolume(handle->stream);
}

void SndMusicSetInstanceVolume(HMusic music, float level) {
    SndMusicSetVolume(music, level);
}

bool SndMusicIsAttached(HMusic music) {
    return MusicKind::Get(music)->stream != nullptr;
}

namespace {
// Deletes from the back, so the current stream at the front is untouched.
void DropWaiting() {
    std::vector<SndMusicStream *> &music = Music();
    while (music.size() > 1)
        Delete(music.back());
}
}  // namespace

// Waiting streams go first, or one of them would start when the current one ends. A fade of 5000
// is cut to 3500; one given while the stream is already stopping has no effect.
void SndMusicStop(uint32_t fadeMs) {
    DropWaiting();
    if (SndMusicStream *current = Current()) {
        current->stopFadeMs = fadeMs < kStopFadeCapMs ? fadeMs : kStopFadeCapMs;
        Stop(current);
    }
}

void SndMusicStopAll() {
    DropWaiting();
    if (SndMusicStream *current = Current())
        Stop(current);
}

// With A, B and C listed and A ended, this deletes A and B and leaves C current. C takes its first
// step at the next update.
void SndMusicUpdate() {
    SndMusicStream *current = Current();
    if (!current || StepStream(current))
        return;
    Delete(current);
    // Only the last stream queued plays next; those between are dropped.
    std::vector<SndMusicStream *> &music = Music();
    while (music.size() > 1)
        Delete(music.front());
}

void SndMusicDeleteAll() {
    // Delete removes the stream from the list, so the loop reaches the end.
    while (SndMusicStream *m = Current())
        Delete(m);
}

// The group volume is read afresh in ComputeFinalVolume, so sending again is enough.
void SndMusicGroupChanged(uint32_t group) {
    if (group != 3)
        return;
    if (SndMusicStream *current = Current())
        SendVolume(current);
}
