// The server client layer on the calling thread, for loopback runs: a
// scratch archive as the default archive, the game's event context run
// frame by frame against a clock the caller can move forwards, and every
// notification the context receives kept in order. Socket and look-up
// threads are the executive's own; their notifications reach the context as
// in the program. Names resolve through VD_HOSTS, which the caller sets.
// The gc tests' fixture and the whole-program road's login stage share it.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "App/EvtContext.h"
#include "Base/files/File.h"
#include "Net/gc/GcPriv.h"

struct GcNotice {
    uint32_t code;
    uint32_t selector;
    std::vector<uint8_t> data;
    uint32_t frame;
};
// The event payload of a notification as the layer posts it (its head, then
// its data): what a test hands another context's loop to pass a notice on.
std::vector<uint8_t> GcNotifyPayload(uint32_t code, uint32_t selector, const void *data, size_t size);
inline std::vector<uint8_t> GcNotifyPayload(const GcNotice &notice) {
    return GcNotifyPayload(notice.code, notice.selector, notice.data.data(), notice.data.size());
}

class GcHarness {
public:
    // Opens dir/Vd.dat as the default archive, resets the layer and runs the
    // context's entry; false when the archive or the context is missing.
    bool Open(const std::string &dir);
    // Shuts the layer down (when started) and resets it.
    void Close();
    // Starts the layer as the program does (GcInit): the channels, the
    // connection set with the port, the dispatcher, the first auth connection.
    void Start(uint16_t port);

    // One frame of the context.
    void Frame();
    // Runs frames until pred holds (false after waitMs).
    bool WaitFor(const std::function<bool()> &pred, uint32_t waitMs = 10000);
    // Runs frames for ms of real time.
    void Settle(uint32_t ms);
    void InContext(const std::function<void()> &code);
    // Moves the event clock on (timers are due by it).
    void Advance(uint32_t ms) { s_shiftMs += ms; }

    bool Has(uint32_t code) const;
    std::vector<uint32_t> Codes() const;
    const GcNotice *Find(uint32_t code) const;
    const GcNotice *Last(uint32_t code) const;
    // The last notification of code as a record (zeros when none).
    template <typename T>
    T Record(uint32_t code) const {
        T out{};
        const GcNotice *n = Last(code);
        if (n && n->data.size() >= sizeof out)
            memcpy(&out, n->data.data(), sizeof out);
        return out;
    }
    int32_t AuthStatus();

    std::vector<GcNotice> notices;
    uint32_t FrameNumber() const { return m_frame; }
    static inline GcHarness *self = nullptr;

private:
    static uint64_t Perf();
    static uint32_t TickMs();
    static uint64_t FileTime();
    static void Sleep(uint32_t) {}
    static void SleepUs(uint32_t) {}
    static void Pump(ExePumpProc) {}
    static void RunStop() {}
    static const EvtPlatform kPlatform;
    static inline uint64_t s_shiftMs = 0;
    static void Keep(EvtInfo *, const void *payload);
    static void Service(EvtInfo *, const void *);
    static void Entry(EvtInfo *, const void *);

    HArchive m_archive = nullptr;
    EvtContext *m_context = nullptr;
    uint32_t m_frame = 0;
    bool m_started = false;
};
