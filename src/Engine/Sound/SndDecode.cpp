// Decode tasks as the sound thread sees them: started, polled and closed.
// The decoder runs on the decode thread, which comes with the decoder; until
// then every task ends at once without a voice, so no entry becomes
// playable. Fade tasks step here on the sound thread.
#include <algorithm>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"

namespace {

// Each fade holds its own reference to the voice, released when the fade ends or SndThreadStop
// runs.
struct Fade {
    SndVoice *voice;
    int32_t from;
    uint32_t start;
    uint32_t ms;
};

struct Decoding {
    // Whole-file tasks started and not yet finished or closed. The cache compares it with the
    // decode limit before it admits another; streams aren't counted.
    uint32_t alive = 0;
    std::vector<Fade> fades;
    void (*hook)(SndDecodeTask *, const void *, uint32_t) = nullptr;
};
Decoding &D() {
    static Decoding *decoding = new Decoding;  // never destroyed: read at exit
    return *decoding;
}

// Gives the task's place back as soon as it is done, not when it is closed. Clearing counted keeps
// SndDecodeClose from lowering the number a second time.
void Finish(SndDecodeTask *task, SndVoice *voice, uint32_t size, const SndWaveFormat &format) {
    ASSERT(!task->done);
    task->done = 1;
    task->voice = voice;
    task->size = size;
    task->format = format;
    if (task->counted) {
        ASSERT(D().alive > 0);
        --D().alive;
        task->counted = 0;
    }
}

SndDecodeTask *Start(const void *data, uint32_t size, uint32_t flags, bool whole) {
    SndDecodeTask *task = new SndDecodeTask{};
    task->flags = flags;
    if (whole) {
        // Counted before the hook runs, because the hook may call Finish at once and that expects
        // the task in the count.
        task->counted = 1;
        ++D().alive;
    }
    if (D().hook)
        D().hook(task, data, size);
    else
        Finish(task, nullptr, 0, SndWaveFormat{});
    return task;
}

}  // namespace

SndDecodeTask *SndDecodeStart(HFile, const void *data, uint32_t size, uint32_t flags) {
    return Start(data, size, flags & ~kSndStreamed, true);
}

SndDecodeTask *SndStreamStart(HFile, const void *data, uint32_t size, uint32_t flags) {
    return Start(data, size, flags | kSndStreamed, false);
}

bool SndDecodePoll(const SndDecodeTask *task) {
    return task->done != 0;
}

// Works on an unfinished task too and then gives back its place. A caller that wants the voice
// must take it and clear the field first, or it is released here.
void SndDecodeClose(SndDecodeTask *task) {
    if (task->counted) {
        ASSERT(D().alive > 0);
        --D().alive;
    }
    if (task->voice)
        SndGetDevice()->Release(task->voice);
    delete task;
}

uint32_t SndDecodeTasksAlive() {
    return D().alive;
}

void SndFadeOut(SndVoice *voice, int32_t fromVolume, uint32_t ms) {
    // The fade's own reference lets the caller release its voice right after this call.
    SndGetDevice()->AddRef(voice);
    D().fades.push_back(Fade{voice, fromVolume, SndGetTime(), ms});
}

void SndDecodeDeleteFinished() {
    std::vector<Fade> &fades = D().fades;
    const uint32_t now = SndGetTime();
    auto done = [&](const Fade &f) {
        // Unsigned subtraction stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10
        // give 32 ms.
        const uint32_t gone = now - f.start;
        // Also catches a length of 0, so the division below never sees it.
        if (gone >= f.ms) {
            SndGetDevice()->Release(f.voice);
            return true;
        }
        // A straight line in volume units: 250 ms into a 1000 ms fade is a quarter of the way to
        // kSndSilentMb. The product is formed in 64 bits so that long fades don't overflow.
        const int64_t volume = f.from + (int64_t(kSndSilentMb) - f.from) * int64_t(gone) / int64_t(f.ms);
        SndGetDevice()->SetVolume(f.voice, static_cast<int32_t>(volume));
        return false;
    };
    // The predicate releases voices, which relies on remove_if calling it exactly once per fade.
    fades.erase(std::remove_if(fades.begin(), fades.end(), done), fades.end());
}

void SndThreadStart() {}

// Cuts running fades short without a last volume step; the device must still exist to take the
// references back.
void SndThreadStop() {
    for (const Fade &f : D().fades)
        SndGetDevice()->Release(f.voice);
    D().fades.clear();
}

#if VD_TEST_BUILD
// Affects only tasks started afterwards. With a hook set, a task stays open until
// SndDecodeFinishForTest ends it; null restores the immediate end.
void SndSetDecodeHookForTest(void (*hook)(SndDecodeTask *task, const void *data, uint32_t size)) {
    D().hook = hook;
}

void SndDecodeFinishForTest(SndDecodeTask *task, SndVoice *voice, uint32_t size, const SndWaveFormat &format) {
    Finish(task, voice, size, format);
}
#endif
