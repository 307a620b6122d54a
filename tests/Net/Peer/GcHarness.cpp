/*
 * Runs the client's network code inside a test's own event scheduler, with the clock and other
 * platform calls supplied by the harness. Open sets the archive and clears the modules' state,
 * Start begins the client, and Frame pumps the scheduler once; WaitFor and Settle are loops over
 * Frame. Entry registers the handlers, of which Keep copies each notice into a list that Find,
 * Last and Codes read. The handlers are static and reach the harness through self, so one harness
 * can be open at a time.
 */
#include "GcHarness.h"

#include <chrono>
#include <thread>

#include "Base/os/OsApi.h"
#include "Base/rtl/Handle.h"
#include "Net/Msg/MsgApi.h"

const EvtPlatform GcHarness::kPlatform = {Perf, TickMs, FileTime, Sleep, SleepUs, Pump, Pump, RunStop};

bool GcHarness::Open(const std::string &dir) {
    self = this;
    std::vector<char16_t> path(dir.size() + 16);
    uint32_t length = 0;
    // The buffer has room for the 7 characters added to dir, with 9 units to spare.
    if (!OsPathFromNative((dir + "/Vd.dat").c_str(), path.data(), uint32_t(path.size()), &length))
        return false;
    uint32_t error = 0;
    m_archive = ArchiveOpen(std::u16string(path.data(), length).c_str(), kFileRead | kFileWrite, &error, nullptr);
    if (!m_archive)
        return false;
    FileSetDefaultArchive(m_archive);
    GcAuthResetForTest();
    GcConnResetForTest();
    GcRequestResetForTest(0);
    GcSessionResetForTest();
    GcGameResetForTest();
    GcPortalResetForTest();
    EvtResetForTest();
    EvtSetPlatformForTest(&kPlatform);
    EvtRunContext(Entry, 0, nullptr);
    Frame();
    // Entry sets m_context, so this tells whether it ran by the end of the first frame.
    return m_context != nullptr;
}

// The client is shut down first, while its context still exists. The scheduler gets one more frame
// after the stop, and the archive ceases to be the default before it is closed.
void GcHarness::Close() {
    if (m_started) {
        InContext([] {
            GcSrvSetGameCallback(nullptr);
            GcShutdown();
        });
        m_started = false;
    }
    EvtStop();
    Frame();
    EvtSetPlatformForTest(nullptr);
    EvtResetForTest();
    GcConnResetForTest();
    GcAuthResetForTest();
    GcSessionResetForTest();
    GcGameResetForTest();
    GcPortalResetForTest();
    FileSetDefaultArchive(nullptr);
    if (m_archive)
        HandleClose(HandleOf(m_archive));
    m_archive = nullptr;
    m_context = nullptr;
    self = nullptr;
}

void GcHarness::Start(uint16_t port) {
    InContext([port] { GcInit(port); });
    m_started = true;
}

// The number goes up before the pump, so notices kept during it carry the new frame.
void GcHarness::Frame() {
    ++m_frame;
    EvtSchedulerPump(TickMs(), 1);
}

// Runs a frame before the first test, even with a wait of 0. The deadline uses the steady clock,
// so s_shiftMs does not move it.
bool GcHarness::WaitFor(const std::function<bool()> &pred, uint32_t waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        Frame();
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The test is never true, so frames run for the full time.
void GcHarness::Settle(uint32_t ms) {
    WaitFor([] { return false; }, ms);
}

// Needs a context from Open. It ends by setting null and not the former context, so calls must not
// be nested.
void GcHarness::InContext(const std::function<void()> &code) {
    PropSetContext(m_context->prop);
    code();
    PropSetContext(nullptr);
}

bool GcHarness::Has(uint32_t code) const {
    return Find(code) != nullptr;
}

std::vector<uint32_t> GcHarness::Codes() const {
    std::vector<uint32_t> out;
    for (const GcNotice &n : notices)
        out.push_back(n.code);
    return out;
}

// The first match, where Last gives the latest. The pointer goes into notices and may dangle once
// another notice is added.
const GcNotice *GcHarness::Find(uint32_t code) const {
    for (const GcNotice &n : notices) {
        if (n.code == code)
            return &n;
    }
    return nullptr;
}

const GcNotice *GcHarness::Last(uint32_t code) const {
    const GcNotice *found = nullptr;
    for (const GcNotice &n : notices) {
        if (n.code == code)
            found = &n;
    }
    return found;
}

int32_t GcHarness::AuthStatus() {
    int32_t status = 0;
    InContext([&] {
        uint32_t id;
        status = GcServerStatus(kGcServerAuth, &id);
    });
    return status;
}

uint64_t GcHarness::Perf() {
    const uint64_t ns = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    // Units of 100 ns: a shift of 5 ms adds 50000, which TickMs turns back into 5.
    return ns / 100 + s_shiftMs * 10000;
}

uint32_t GcHarness::TickMs() {
    return static_cast<uint32_t>(Perf() / 10000);
}

// The calendar's own time: the session compares remembered times with it.
uint64_t GcHarness::FileTime() {
    const auto since1970 =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    // Moves the epoch from 1970 to 1601 in microseconds, then times 10 for units of 100 ns.
    return (static_cast<uint64_t>(since1970.count()) + 11644473600ull * 1000000) * 10;
}

// Builds the form Keep takes apart: the head, then size bytes of data.
std::vector<uint8_t> GcNotifyPayload(uint32_t code, uint32_t selector, const void *data, size_t size) {
    std::vector<uint8_t> payload(sizeof(EvtNotifyHead) + size);
    const EvtNotifyHead head{code, selector, uint32_t(size)};
    memcpy(payload.data(), &head, sizeof head);
    if (size)
        memcpy(payload.data() + sizeof head, data, size);
    return payload;
}

// Copies the data, so a notice outlives the payload.
void GcHarness::Keep(EvtInfo *, const void *payload) {
    EvtNotifyHead head;
    memcpy(&head, payload, sizeof head);
    const auto *data = static_cast<const uint8_t *>(payload) + sizeof head;
    self->notices.push_back({head.code, head.selector, std::vector<uint8_t>(data, data + head.size), self->m_frame});
}

void GcHarness::Service(EvtInfo *, const void *) {
    GcConnListService();
}

void GcHarness::Entry(EvtInfo *, const void *) {
    self->m_context = EvtGetContext();
    EvtRegister(kEvtNotify, Keep, 0);
    EvtRegister(kEvtTick, Service, 0);
}
