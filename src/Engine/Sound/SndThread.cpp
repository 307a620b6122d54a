// The decode thread and its tasks: whole-file MP3 decodes, MP3 and
// adaptive-music streams fed through ring buffers, and fade-outs. The sound
// thread makes, polls, reaps and destroys tasks; only the decode thread steps
// them. One lock guards the two task lists and is never held while a task
// steps, so a step may take its time in the device.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Sound/Mp3Api.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"
#include "Platform/PlatApi.h"

namespace {

// Runs decode work in small steps, so that whole files, streams and fades share one thread. A task
// starts in the active list, where Pass steps it until Step returns 0, and then moves to the
// finished list; there it stays until it is closed or has a done callback, and SndTaskReap
// destroys it. Results travel through the task's own fields, which may be read once SndDecodePoll
// sees done. With a test hook or in manual mode no thread is made, and SndTaskReap runs the passes
// itself. SndThreadStop joins the thread before it destroys the tasks left in either list.
constexpr uint32_t kAmpHeaderBytes = 11;
constexpr uint32_t kReapIntervalMs = 166;
constexpr uint32_t kStreamPeriodMs = 166;
constexpr uint32_t kFadePeriodMs = 50;
constexpr uint32_t kWholeFilePeriodMs = 1;
// With a refill unit of 4,608 bytes the ring is 700,416 bytes, just under four seconds of 44,100
// Hz stereo 16-bit sound.
constexpr uint32_t kRingUnits = 152;
constexpr uint32_t kRingGuard = 32;        // bytes kept between writer and player
constexpr uint32_t kLargestFrame = 4608;   // 1,152 stereo 16-bit samples
constexpr uint32_t kWholeFileLimit = 262144;
// The PCM buffer is reserved for 16 times the data, as MP3 compresses about
// that much, but never more than this up front: the rest grows as decoded.
constexpr uint64_t kReserveCap = 64u << 20;

struct Thread {
    HExeThread handle = nullptr;
    // Cleared by SndThreadStop; the thread looks at it after every wait, before it starts a pass.
    std::atomic<uint32_t> running{0};
    PlatEvent *wake = nullptr;
    COsCritSect lock;
    std::vector<SndDecodeTask *> active;
    std::vector<SndDecodeTask *> finished;
    // Counts tasks that exist, not decodes in progress: a finished whole-file task counts until it
    // is destroyed.
    std::atomic<uint32_t> wholeFileTasks{0};
    uint32_t lastReap = 0;
    // Tells the first reap apart, as lastReap of 0 would otherwise be taken for a real time.
    bool reapedOnce = false;
    std::atomic<uint32_t> passes{0};
    // The task a pass is stepping right now (guarded by the lock).
    SndDecodeTask *stepping = nullptr;
    // Test seams.
    void (*hook)(SndDecodeTask *, const void *, uint32_t) = nullptr;
    uint32_t (*clock)() = nullptr;
    bool manual = false;
};
Thread &T() {
    static Thread *thread = new Thread;  // never destroyed: read at exit
    return *thread;
}

uint32_t Now() {
    return T().clock ? T().clock() : ExeTimeGetMs();
}

SndDevice *Device() {
    return SndGetDevice();
}

// Either test seam replaces the thread, so the code that would wait for it or throttle by time
// asks here first.
bool Threadless() {
    return T().hook != nullptr || T().manual;
}

void Unlink(std::vector<SndDecodeTask *> &list, SndDecodeTask *task) {
    list.erase(std::remove(list.begin(), list.end(), task), list.end());
}

// ---------------------------------------------------------------------------
// Whole-file decode.
// ---------------------------------------------------------------------------
class SndFileDecodeTask final : public SndDecodeTask {
public:
    // Runs on the caller's thread. The data is not copied, so it must outlive the last step;
    // SndDecodeClose is what ensures that.
    SndFileDecodeTask(const void *data, uint32_t dataSize, uint32_t requestFlags, SndPcmFilter *filter) {
        flags = requestFlags;
        counted = 1;
        ++T().wholeFileTasks;
        m_data = static_cast<const uint8_t *>(data);
        m_size = dataSize;
        m_steps = std::max<uint32_t>(1, SndGetDecodeSteps());
        m_opened = Mp3Open(&m_mp3, m_data, m_size, &format);
        // 3 MB of data reserves 48 MB, while 5 MB would ask for 80 MB and is held to 64 MB.
        m_pcm.reserve(static_cast<size_t>(std::min<uint64_t>(uint64_t(dataSize) * 16u, kReserveCap)));
        const void *rest = data;
        uint32_t restSize = dataSize;
        // Works on copies of the pointer and size, as only the trim counts are wanted here; both
        // stay 0 when there is no header.
        SndAmpHeaderRead(&rest, &restSize, &m_trimStart, &m_trimEnd);
        if (filter && m_opened) {
            // The task takes its own reference, which the base destructor gives back.
            SndFilterAddRef(filter);
            meter = filter;
            SndFilterInitAll(meter, format, dataSize, SndGetTime());
        }
    }
    ~SndFileDecodeTask() override {
        if (counted) {
            ASSERT(T().wholeFileTasks > 0);
            --T().wholeFileTasks;
        }
    }
    uint32_t Period() const override { return kWholeFilePeriodMs; }
    // Decodes at most m_steps frames per call, so that one long file does not hold up the other
    // tasks of the pass.
    uint32_t Step() override {
        if (closed)
            return 0;
        for (uint32_t i = 0; m_opened && i < m_steps; ++i) {
            if (!DecodeFrame())
                return Finish();
        }
        // Data that could not be opened still goes through Finish, so done gets set and a poller
        // is not left waiting; voice stays null to show the failure.
        return m_opened ? 1 : Finish();
    }

private:
    bool DecodeFrame() {
        const size_t used = m_pcm.size();
        // Grows by the largest frame first, so the decoder has room for any frame, and is cut back
        // below to the bytes it really wrote. A frame of 2,304 bytes leaves room at 2,304 and adds
        // just 2,304.
        m_pcm.resize(used + kLargestFrame);
        uint8_t *at = m_pcm.data() + used;
        uint32_t room = kLargestFrame;
        const int result = Mp3Decode(&m_mp3, &at, &room);
        m_pcm.resize(used + (kLargestFrame - room));
        return result == 1;
    }
    uint32_t Finish() {
        // The header's trim counts come from the file: they may not drop
        // more than was decoded.
        const uint64_t bytesPerSample = format.bitsPerSample / 8u;
        const uint64_t total = m_pcm.size();
        // Trim counts are turned into bytes by sample width alone: 576 with 16-bit samples drops
        // 1,152 bytes.
        const uint64_t head = std::min<uint64_t>(uint64_t(m_trimStart) * bytesPerSample, total);
        // Limited to what the head left over, so the subtraction below cannot wrap. With 10,000
        // bytes decoded, a head of 1,152 and a tail count of 6,000, the tail is cut from 12,000 to
        // 8,848 bytes, nothing is kept and no voice is made.
        const uint64_t tail = std::min<uint64_t>(uint64_t(m_trimEnd) * bytesPerSample, total - head);
        const uint64_t kept = total - head - tail;
        if (m_opened && kept > 0 && kept <= 0xFFFFFFFFu) {
            voice = Device()->CreateSound(flags, format, static_cast<uint32_t>(kept), m_pcm.data() + head);
            if (voice) {
                size = static_cast<uint32_t>(kept);
                if (meter)
                    SndFilterProcessAll(meter, m_pcm.data() + head, size);
            }
        }
        // The PCM is given back now rather than with the task, which may wait long for its owner
        // to close it.
        m_pcm.clear();
        m_pcm.shrink_to_fit();
        // Stored last, with release order: a poller that sees it set also sees voice, size and
        // format.
        done.store(1, std::memory_order_release);
        return 0;
    }

    Mp3Decoder m_mp3;
    std::vector<uint8_t> m_pcm;
    const uint8_t *m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_trimStart = 0;
    uint32_t m_trimEnd = 0;
    uint32_t m_steps = 1;
    bool m_opened = false;
};

// ---------------------------------------------------------------------------
// Streams: a looping voice over a ring that the task refills behind the
// play cursor in whole refill units.
// ---------------------------------------------------------------------------
class SndRingTask : public SndDecodeTask {
public:
    uint32_t Period() const override { return kStreamPeriodMs; }
    // The first step opens the stream and fills the whole ring; later steps top it up. Done here
    // means that opening has been tried, not that the stream has ended, and a null voice then
    // means it failed.
    uint32_t Step() override {
        if (closed)
            return 0;
        if (!voice) {
            const bool opened = Open();
            done.store(1, std::memory_order_release);
            if (!opened)
                return 0;
        }
        // A done callback also asks the stream to end: it stops being refilled, and the reaping
        // then destroys it and makes the call.
        if (closed || doneCallback)
            return 0;
        return Refill() ? 1 : 0;
    }

protected:
    // The format, the ring size (size) and the refill unit; false: no stream.
    virtual bool OpenSource() = 0;
    // Fills bytes at region; *written gets the bytes counted as written.
    // False once the source has no more data.
    virtual bool Fill(uint8_t *region, uint32_t bytes, uint32_t *written) = 0;
    virtual void EndOfStream() {}
    // Shows the meter what was just put in the ring, including any silence that the source counted
    // as written.
    void Measure(const void *pcm, uint32_t bytes) {
        if (meter && bytes)
            SndFilterProcessAll(meter, pcm, bytes);
    }

    // Byte offset in the ring where the next refill begins; what lies from here up to the play
    // cursor has been played and may be overwritten.
    uint32_t m_writeCursor = 0;
    uint32_t m_unit = 0;

private:
    bool Open() {
        if (!OpenSource() || size == 0 || m_unit == 0)
            return false;
        SndVoice *ring = Device()->CreateSound(flags, format, size, nullptr);
        if (!ring)
            return false;
        void *first = nullptr, *second = nullptr;
        uint32_t firstSize = 0, secondSize = 0;
        // The whole ring from offset 0 cannot wrap, so only the first part is filled here.
        if (!Device()->Lock(ring, 0, size, &first, &firstSize, &second, &secondSize)) {
            Device()->Release(ring);
            return false;
        }
        uint8_t *bytes = static_cast<uint8_t *>(first);
        uint32_t written = 0;
        if (meter)
            SndFilterInitAll(meter, format, size, meterClock);
        Fill(bytes, firstSize, &written);
        Measure(bytes, written);
        // A source may give less than a full ring at first; the rest becomes silence rather than
        // whatever the buffer held.
        if (written < firstSize)
            memset(bytes + written, 0, firstSize - written);
        // The ring is full, so the next write goes to its start, once the player has moved on from
        // there.
        m_writeCursor = 0;
        Device()->Unlock(ring, first, firstSize, second, secondSize);
        // Published only when the ring is filled: until then Step would open again, and the
        // failure paths above release the ring themselves.
        voice = ring;
        return true;
    }

    bool Refill() {
        uint32_t play = 0;
        // No position this time is not the end of the stream; the next pass asks again.
        if (!Device()->GetPlayPosition(voice, &play))
            return true;
        // Equal cursors count as no room, which is right just after opening, when both are 0 and
        // the ring is full. The guard keeps later writes short of the player, so that equality
        // does not come to mean an empty ring.
        const uint64_t freeBytes = play >= m_writeCursor ? uint64_t(play) - m_writeCursor
                                                        : uint64_t(play) + size - m_writeCursor;
        if (freeBytes <= uint64_t(m_unit) + kRingGuard)
            return true;
        // Whole units only: with a unit of 4,608, the write cursor at 0 and the player at 10,000,
        // (10,000 - 32) / 4,608 gives 2 units, or 9,216 bytes.
        const uint64_t n = (freeBytes - kRingGuard) / m_unit * m_unit;
        if (n == 0 || n > size)
            return true;
        void *first = nullptr, *second = nullptr;
        uint32_t firstSize = 0, secondSize = 0;
        // The region may wrap. In a ring of 700,416 bytes, 13,824 bytes from 691,200 come as 9,216
        // up to the end and 4,608 at the start, and the cursor moves on to 4,608.
        if (!Device()->Lock(voice, m_writeCursor, static_cast<uint32_t>(n), &first, &firstSize, &second,
                            &secondSize))
            return false;
        uint32_t written = 0;
        bool more = Fill(static_cast<uint8_t *>(first), firstSize, &written);
        Measure(first, written);
        uint64_t filled = written;
        if (more && second && secondSize) {
            written = 0;
            more = Fill(static_cast<uint8_t *>(second), secondSize, &written);
            Measure(second, written);
            filled += written;
        }
        Device()->Unlock(voice, first, firstSize, second, secondSize);
        // When the data ends before the region reaches the ring's end, the voice must go on
        // looping for now; later refills carry on from the moved cursor.
        if (more || uint64_t(m_writeCursor) + n < size) {
            m_writeCursor = static_cast<uint32_t>((uint64_t(m_writeCursor) + filled) % size);
            return true;
        }
        // The data ended and silence reaches the ring's end: the voice plays
        // on to there and stops.
        Device()->StopLooping(voice);
        EndOfStream();
        return false;
    }
};

class SndStreamDecodeTask final : public SndRingTask {
public:
    SndStreamDecodeTask(const void *data, uint32_t dataSize, uint32_t requestFlags) {
        flags = requestFlags | kSndStreamed;
        m_data = data;
        m_size = dataSize;
    }

protected:
    bool OpenSource() override {
        if (!Mp3Open(&m_mp3, m_data, m_size, &format))
            return false;
        flags |= kSndStreamed;
        // One decoded frame at two bytes per sample is the unit, so refills go by whole frames.
        m_unit = Mp3FrameBytes(format.samplesPerSec, format.channels, 2);
        size = kRingUnits * m_unit;
        return true;
    }
    bool Fill(uint8_t *region, uint32_t bytes, uint32_t *written) override {
        uint8_t *at = region;
        uint32_t room = bytes;
        bool reopened = false;  // a loop that decodes nothing must not spin
        while (room > 0) {
            // Once the data has ended the decoder is left alone, and further calls write nothing
            // but silence.
            const int result = m_ended ? 0 : Mp3Decode(&m_mp3, &at, &room);
            if (result == 1) {
                reopened = false;
                continue;
            }
            // Only a plain end of data loops; another failure ends the stream even when looping.
            // Opening again rewinds to the first frame, and the format is not asked for, as the
            // voice already has it.
            if (result == 0 && !m_ended && (flags & (kSndLoop | kSndTimedLoop)) && !reopened) {
                reopened = true;
                if (Mp3Open(&m_mp3, m_data, m_size, nullptr))
                    continue;
            }
            m_ended = true;
            memset(at, 0, room);
            *written = bytes;
            return false;
        }
        *written = bytes;
        return true;
    }

private:
    Mp3Decoder m_mp3;
    const void *m_data = nullptr;
    uint32_t m_size = 0;
    bool m_ended = false;
};

class SndLibraryStreamTask final : public SndRingTask {
public:
    explicit SndLibraryStreamTask(SndLibraryStream *stream) : m_stream(stream) { flags = kSndStreamed; }

protected:
    bool OpenSource() override {
        if (!m_stream->getFormat(m_stream, &format) || format.blockAlign == 0)
            return false;
        // Four seconds of sound, rounded down to whole blocks: 176,400 bytes a second gives a ring
        // of 705,600 bytes and a unit of 7,056. The product is taken in 64 bits so that it cannot
        // overflow.
        const uint64_t ring = uint64_t(format.avgBytesPerSec) * 4000u / 1000u;
        const uint64_t whole = ring / format.blockAlign * format.blockAlign;
        if (whole == 0 || whole > 0xFFFFFFFFu)
            return false;
        size = static_cast<uint32_t>(whole);
        m_unit = size / 100;
        return m_unit > 0;
    }
    bool Fill(uint8_t *region, uint32_t bytes, uint32_t *written) override {
        const uint32_t got = m_stream->read(m_stream, region, bytes);
        // Nothing read, or a count larger than the region, is taken as the end of the stream, and
        // the region is silenced instead.
        if (got > 0 && got <= bytes) {
            *written = got;
            return true;
        }
        memset(region, 0, bytes);
        *written = bytes;
        return false;
    }

private:
    SndLibraryStream *m_stream;
};

class SndFadeTask final : public SndDecodeTask {
public:
    SndFadeTask(SndVoice *fading, uint32_t ms, int32_t startVolume) : m_ms(ms), m_startVolume(startVolume) {
        // The fade keeps the voice alive by its own reference, which Destroy releases, so the
        // caller may let go of the voice at once.
        Device()->AddRef(fading);
        voice = fading;
        m_start = Now();
        closed = 1;  // no handle: reaped as soon as it ends
    }
    uint32_t Period() const override { return kFadePeriodMs; }
    // Does not test closed, unlike the other tasks, because a fade is closed from birth and must
    // still run to its end.
    uint32_t Step() override {
        const uint32_t gone = Now() - m_start;
        // Goes by the clock, not by the number of steps, so late or extra passes do not change the
        // fade's length: 250 ms into 1,000 ms gives 0.75. A length of 0 is silent at the first
        // step.
        const double level = m_ms == 0 ? 0.0 : std::max(0.0, 1.0 - double(gone) / double(m_ms));
        Device()->SetVolume(voice, SndVolumeToMb(static_cast<float>(level)) + m_startVolume);
        return level != 0.0;
    }

private:
    uint32_t m_ms;
    uint32_t m_start = 0;
    int32_t m_startVolume;
};

// Drops the task's reference to its voice, so the device must still be there. The done callback is
// made only for a reaped task, not at shutdown or for a hooked one.
void Destroy(SndDecodeTask *task, bool threadRuns) {
    if (task->voice)
        Device()->Release(task->voice);
    task->voice = nullptr;
    if (threadRuns && task->doneCallback)
        task->doneCallback(task->doneUser);
    delete task;
}

// One pass over the active tasks; the smallest period of those that go on.
uint32_t Pass() {
    Thread &t = T();
    uint32_t minimum = kPlatInfinite;
    OsCritEnter(t.lock.Get());
    // The sound thread only appends while a pass runs, so an index stays
    // valid: tasks appended meanwhile are stepped in this pass.
    for (size_t i = 0; i < t.active.size();) {
        SndDecodeTask *task = t.active[i];
        // Marked under the lock, so SndDecodeClose can tell whether this task is in a step after
        // the lock is left.
        t.stepping = task;
        OsCritLeave(t.lock.Get());
        const uint32_t more = task->Step();
        OsCritEnter(t.lock.Get());
        t.stepping = nullptr;
        if (more) {
            // The shortest period sets the pace for all: with a fade at 50 ms and a stream at 166
            // ms, both are stepped about every 50 ms. Tasks must therefore put up with being
            // stepped early.
            minimum = std::min(minimum, task->Period());
            ++i;
        } else {
            // The next task slides into this index, so i stays where it is.
            t.active.erase(t.active.begin() + static_cast<ptrdiff_t>(i));
            t.finished.push_back(task);
        }
    }
    OsCritLeave(t.lock.Get());
    ++t.passes;
    return minimum;
}

uint32_t ThreadMain(ExeThread *) {
    Thread &t = T();
    uint32_t wait = kPlatInfinite;
    for (;;) {
        // With no active task the wait has no time limit, and only the event ends it:
        // SndTaskEnqueue and SndThreadStop must set it.
        PlatEventWait(t.wake, wait);
        // A failed device also ends the thread. Tasks still active then are stepped no more and
        // stay until SndThreadStop destroys them.
        if (!t.running.load() || Device()->HasFailed())
            break;
        wait = Pass();
    }
    return 0;
}

SndDecodeTask *StartTask(SndDecodeTask *task, const void *data, uint32_t size) {
    // A hooked task goes into neither list: the hook's owner finishes it, and SndDecodeClose
    // destroys it directly.
    if (T().hook) {
        task->hooked = 1;
        T().hook(task, data, size);
        return task;
    }
    SndTaskEnqueue(task);
    return task;
}

}  // namespace

SndDecodeTask::~SndDecodeTask() {
    if (meter)
        SndFilterRelease(meter);
}

void SndTaskEnqueue(SndDecodeTask *task) {
    Thread &t = T();
    OsCritEnter(t.lock.Get());
    // Taken out of both lists first, so that a task is never listed twice and then destroyed
    // twice.
    Unlink(t.active, task);
    Unlink(t.finished, task);
    t.active.push_back(task);
    OsCritLeave(t.lock.Get());
    if (t.wake)
        PlatEventSet(t.wake);
}

HDecodeTask SndDecodeStart(HFile, const void *data, uint32_t size, uint32_t flags, SndPcmFilter *meter) {
    ASSERT(data);
    // A whole-file decode must not be taken for a stream, whatever flags the caller passes on.
    flags &= ~kSndStreamed;
    if (T().hook) {
        SndDecodeTask *task = new SndHookedTask;
        task->flags = flags;
        task->counted = 1;
        ++T().wholeFileTasks;
        return StartTask(task, data, size);
    }
    return StartTask(new SndFileDecodeTask(data, size, flags, meter), data, size);
}

HDecodeTask SndStreamStart(HFile, const void *data, uint32_t size, uint32_t flags, SndPcmFilter *meter) {
    ASSERT(data);
    if (T().hook) {
        SndDecodeTask *task = new SndHookedTask;
        task->flags = flags | kSndStreamed;
        return StartTask(task, data, size);
    }
    SndDecodeTask *task = new SndStreamDecodeTask(data, size, flags);
    if (meter) {
        SndFilterAddRef(meter);
        task->meter = meter;
        task->meterClock = SndGetTime();  // read here: the stream opens on the decode thread
    }
    return StartTask(task, data, size);
}

HDecodeTask SndLibraryStreamStart(SndLibraryStream *stream) {
    ASSERT(stream && stream->getFormat && stream->read);
    SndDecodeTask *task = new SndLibraryStreamTask(stream);
    SndTaskEnqueue(task);
    return task;
}

// The acquire pairs with the release store of done, so the task's results may be read once this
// returns true.
bool SndDecodePoll(const SndDecodeTask *task) {
    ASSERT(task);
    return task->done.load(std::memory_order_acquire) != 0;
}

// The caller must not use the task afterwards, as the next reap may destroy it. It must not be
// called from within the task's own step either: the task would stay busy and the loop would not
// end.
void SndDecodeClose(SndDecodeTask *task) {
    ASSERT(task);
    if (task->hooked) {
        if (task->counted) {
            ASSERT(T().wholeFileTasks > 0);
            --T().wholeFileTasks;
            task->counted = 0;
        }
        Destroy(task, false);
        return;
    }
    // It ends at its next step and the reaping destroys it. The owner frees
    // the data the task reads once this returns, so a step of it in flight
    // is waited for (a step decodes a few frames: a short wait).
    Thread &t = T();
    for (;;) {
        OsCritEnter(t.lock.Get());
        task->closed = 1;
        // Read under the same lock as closed is set: either the step is seen here and waited for,
        // or the next one starts after closed is set and reads no data.
        const bool busy = t.stepping == task;
        OsCritLeave(t.lock.Get());
        if (!busy)
            return;
        PlatSleepMs(1);
    }
}

// Also lets the reaping take a finished task that nobody closes. The callback is made on the
// thread that reaps, just before the task is deleted.
void SndDecodeSetDoneCallback(SndDecodeTask *task, void (*callback)(void *), void *user) {
    ASSERT(task);
    Thread &t = T();
    OsCritEnter(t.lock.Get());
    task->doneCallback = callback;
    task->doneUser = user;
    OsCritLeave(t.lock.Get());
}

uint32_t SndDecodeTasksAlive() {
    return T().wholeFileTasks;
}

void SndFadeOut(SndVoice *voice, int32_t fromVolume, uint32_t ms) {
    ASSERT(voice);
    SndTaskEnqueue(new SndFadeTask(voice, ms, fromVolume));
}

void SndTaskReap() {
    Thread &t = T();
    if (Threadless())
        Pass();  // no thread: the update steps the tasks itself
    const uint32_t now = Now();
    // The unsigned difference stays right when the millisecond clock wraps round to 0.
    if (!Threadless() && t.reapedOnce && now - t.lastReap < kReapIntervalMs)
        return;
    t.reapedOnce = true;
    t.lastReap = now;
    std::vector<SndDecodeTask *> dead;
    OsCritEnter(t.lock.Get());
    for (size_t i = 0; i < t.finished.size();) {
        SndDecodeTask *task = t.finished[i];
        // A finished task with neither mark is left in the list, since its owner may still want to
        // poll it and read its voice.
        if (task->closed || task->doneCallback) {
            dead.push_back(task);
            t.finished.erase(t.finished.begin() + static_cast<ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    OsCritLeave(t.lock.Get());
    // Done after the lock is left, so that releasing voices and running callbacks does not hold up
    // the decode thread.
    for (SndDecodeTask *task : dead)
        Destroy(task, true);
}

// The header is the letters AMP and two 32-bit counts, low byte first, at offsets 3 and 7: 3 + 4 +
// 4 = 11 bytes. The bytes E8 03 00 00 read as 1,000. Without a header the counts are 0 and data
// and size stay as they were.
bool SndAmpHeaderRead(const void **data, uint32_t *size, uint32_t *startCount, uint32_t *endCount) {
    *startCount = *endCount = 0;
    const uint8_t *bytes = static_cast<const uint8_t *>(*data);
    if (!bytes || *size < kAmpHeaderBytes || memcmp(bytes, "AMP", 3) != 0)
        return false;
    auto u32 = [&](uint32_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    *startCount = u32(3);
    *endCount = u32(7);
    *data = bytes + kAmpHeaderBytes;
    *size -= kAmpHeaderBytes;
    return true;
}

// Tells whether a sound should be streamed. Up to 262,144 bytes it is decoded whole; a larger one
// with trim counts is streamed only if it does not loop.
bool SndStreamTest(const void *data, uint32_t size, uint32_t flags) {
    if (size <= kWholeFileLimit)
        return false;
    uint32_t start = 0, end = 0;
    SndAmpHeaderRead(&data, &size, &start, &end);
    // Trim counts can only be honoured by a whole decode; a looping sound
    // needs them.
    return (start == 0 && end == 0) || !(flags & (kSndLoop | kSndTimedLoop));
}

void SndThreadStart() {
    Thread &t = T();
    Mp3Init();
    ArtistryLoad();
    // Set before the thread is made, as it ends at its first wake-up if it finds this 0.
    t.running = 1;
    ASSERT(!t.handle);
    if (Threadless())
        return;
    if (!t.wake)
        t.wake = PlatEventCreate(false, false);
    t.handle = ExeThreadCreate(&ThreadMain, nullptr, u"DsDecodeThread");
}

void SndThreadStop() {
    Thread &t = T();
    if (t.handle) {
        t.running = 0;
        // The thread may be waiting without a time limit, so it has to be woken to see that
        // running is 0.
        PlatEventSet(t.wake);
        // After this nothing steps a task, so even tasks that were never closed can be destroyed
        // below.
        ExeThreadWait(t.handle);
        t.handle = nullptr;
    }
    t.running = 0;
    std::vector<SndDecodeTask *> all;
    OsCritEnter(t.lock.Get());
    all.swap(t.active);
    all.insert(all.end(), t.finished.begin(), t.finished.end());
    t.finished.clear();
    OsCritLeave(t.lock.Get());
    for (SndDecodeTask *task : all)
        Destroy(task, false);
    ArtistryUnload();
}

#if VD_TEST_BUILD
void SndSetDecodeHookForTest(void (*hook)(SndDecodeTask *task, const void *data, uint32_t size)) {
    T().hook = hook;
}

void SndDecodeFinishForTest(SndDecodeTask *task, SndVoice *voice, uint32_t size, const SndWaveFormat &format) {
    ASSERT(!task->done);
    task->voice = voice;
    task->size = size;
    task->format = format;
    // Taken off the count here and marked as no longer counted, so that SndDecodeClose does not
    // take it off again.
    if (task->counted) {
        ASSERT(T().wholeFileTasks > 0);
        --T().wholeFileTasks;
        task->counted = 0;
    }
    task->done.store(1, std::memory_order_release);
}

void SndThreadSetClockForTest(uint32_t (*clock)()) {
    T().clock = clock;
}

void SndThreadManualForTest(bool manual) {
    T().manual = manual;
}

uint32_t SndThreadPassForTest() {
    return Pass();
}

uint32_t SndThreadPassesForTest() {
    return T().passes;
}

bool SndThreadRunningForTest() {
    return T().handle != nullptr;
}
#endif
