/*
 * Wraps the host's platform services in a second table whose functions can fail on demand, answer
 * name lookups from a map, report a chosen user id and run on a chosen clock. Constructing a
 * PlatFake resets the shared state and then installs that table; the other methods only change the
 * state, which the wrappers read on each call. A wrapper with a fault site asks the hook first and
 * reaches the host only if the answer is 0. The state is global, so two PlatFake objects alive
 * together would overwrite each other's settings.
 */
#include "TestSupport/PlatFake.h"

#include <atomic>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatServices.h"

namespace {

enum class ClockMode { kHost, kFrozen, kShifted, kCustom };

// The services are plain function pointers, so the fake's state is global.
struct FakeState {
    // Null means that no call takes a fault.
    std::atomic<PlatFaultHook> hook{nullptr};
    std::atomic<ClockMode> clock{ClockMode::kHost};
    std::atomic<uint64_t> frozenNs{0};
    std::atomic<int64_t> shiftNs{0};
    std::atomic<uint64_t (*)()> custom{nullptr};
    // Negative means the host's own id; 64 bits wide so that 0 and the largest 32-bit id can both
    // be set.
    std::atomic<int64_t> uid{-1};
    std::mutex watchLock;
    // Guarded by watchLock too. An empty prefix matches every path.
    std::string prefix;
    // Under watchLock: the resolver's answers, when any were given.
    bool resolverSet = false;
    std::map<std::string, std::vector<uint32_t>> answers;
    // Descriptors whose files take faults.
    static constexpr int kMaxFd = 4096;
    // Indexed by descriptor number; a descriptor of 4096 or more never takes a fault.
    std::atomic<bool> watched[kMaxFd];
};

// Built on first use and never destroyed, so a service called during static destruction still
// finds it.
FakeState &State() {
    static FakeState *s = new FakeState;
    return *s;
}

const PlatServices &Host() {
    return PlatHostServices();
}

int Ask(PlatSite site) {
    // Loaded once into a local, so a hook cleared by another thread between the test and the call
    // cannot lead to a call through null.
    PlatFaultHook hook = State().hook.load();
    return hook ? hook(site) : 0;
}

bool Watched(int fd) {
    return fd >= 0 && fd < FakeState::kMaxFd && State().watched[fd].load();
}

// The fault for a call on a descriptor: only watched files take faults.
int AskFd(int fd, PlatSite site) {
    return Watched(fd) ? Ask(site) : 0;
}

uint64_t FakeMonotonicNs() {
    FakeState &s = State();
    switch (s.clock.load()) {
    case ClockMode::kFrozen: return s.frozenNs.load();
    // The sum is taken in unsigned arithmetic, modulo 2^64.
    case ClockMode::kShifted: return Host().monotonicNs() + static_cast<uint64_t>(s.shiftNs.load());
    case ClockMode::kCustom: return s.custom.load()();
    case ClockMode::kHost: break;
    }
    return Host().monotonicNs();
}

int FakeEntropy(void *out, size_t size) {
    if (const int err = Ask(PlatSite::kEntropy))
        return -err;
    return Host().entropy(out, size);
}

int FakeTimerCaps(uint32_t *minPeriod, uint32_t *maxPeriod) {
    if (const int err = Ask(PlatSite::kTimerCaps))
        return -err;
    return Host().timerCaps(minPeriod, maxPeriod);
}

int FakeOpen(const char *path, uint32_t flags, uint32_t mode) {
    FakeState &s = State();
    bool watch;
    {
        // The lock covers only the prefix and is dropped before the hook runs, so a hook may
        // itself call WatchPaths without deadlock.
        std::lock_guard<std::mutex> lock(s.watchLock);
        watch = strncmp(path, s.prefix.c_str(), s.prefix.size()) == 0 && !(flags & kPlatOpenDirectory);
    }
    if (watch) {
        const bool writes = (flags & (kPlatOpenWrite | kPlatOpenCreate)) != 0;
        if (const int err = Ask(writes ? PlatSite::kOpenWrite : PlatSite::kOpenRead))
            return -err;
    }
    const int fd = Host().open(path, flags, mode);
    // Stored when false as well: the system reuses descriptor numbers, and a new file must not
    // inherit the mark of an earlier one.
    if (fd >= 0 && fd < FakeState::kMaxFd)
        s.watched[fd].store(watch);
    return fd;
}

int FakeClose(int fd) {
    // Cleared before the close. Once the host has closed it, another thread's open may get the
    // same number, and a later clear would wipe that file's mark.
    if (fd >= 0 && fd < FakeState::kMaxFd)
        State().watched[fd].store(false);
    return Host().close(fd);
}

int64_t FakeReadAt(int fd, void *buffer, size_t size, uint64_t offset) {
    if (const int err = AskFd(fd, PlatSite::kRead))
        return -err;
    return Host().readAt(fd, buffer, size, offset);
}

int64_t FakeWriteAt(int fd, const void *data, size_t size, uint64_t offset) {
    // Here the hook's answer is only yes or no: 7 bytes become 3, and the caller sees the host's
    // smaller count. A single byte is left alone, as half of it would be an empty write. The
    // shortened write can still fail at the next site.
    if (size > 1 && AskFd(fd, PlatSite::kShortWrite))
        size /= 2;
    if (const int err = AskFd(fd, PlatSite::kWrite))
        return -err;
    return Host().writeAt(fd, data, size, offset);
}

int FakeSetSize(int fd, uint64_t size) {
    if (const int err = AskFd(fd, PlatSite::kSetSize))
        return -err;
    return Host().setSize(fd, size);
}

int FakeSyncData(int fd) {
    if (const int err = AskFd(fd, PlatSite::kFlush))
        return -err;
    return Host().syncData(fd);
}

int FakeSync(int fd) {
    if (const int err = AskFd(fd, PlatSite::kFlush))
        return -err;
    return Host().sync(fd);
}

int FakeSocketOpen(uint32_t sendBufferSize, uint32_t receiveBufferSize) {
    if (const int err = Ask(PlatSite::kSocketOpen))
        return -err;
    return Host().socketOpen(sendBufferSize, receiveBufferSize);
}

int FakeSocketConnectResult(int fd, void *peer) {
    if (const int err = Ask(PlatSite::kConnect))
        return -err;
    return Host().socketConnectResult(fd, peer);
}

int64_t FakeSocketSend(int fd, const PlatIoSlice *slices, int count) {
    if (const int err = Ask(PlatSite::kSend))
        return -err;
    return Host().socketSend(fd, slices, count);
}

int64_t FakeSocketReceive(int fd, void *buffer, size_t size) {
    if (const int err = Ask(PlatSite::kReceive))
        return -err;
    return Host().socketReceive(fd, buffer, size);
}

uint32_t FakeResolve(const char *host, uint32_t *ips, uint32_t maxCount) {
    FakeState &s = State();
    {
        std::lock_guard<std::mutex> lock(s.watchLock);
        // After one answer has been given, the host's resolver is no longer asked: an unknown name
        // yields 0 addresses. Three stored addresses with a maxCount of 2 yield the first two.
        if (s.resolverSet) {
            const auto found = s.answers.find(host);
            uint32_t count = 0;
            if (found != s.answers.end()) {
                for (; count < maxCount && count < found->second.size(); ++count)
                    ips[count] = found->second[count];
            }
            return count;
        }
    }
    return Host().resolve(host, ips, maxCount);
}

int FakeLockFile(int fd, uint32_t how) {
    // A release never takes a fault and does not reach the hook.
    if (how != kPlatLockRelease) {
        if (const int err = Ask(PlatSite::kLock))
            return -err;
    }
    return Host().lockFile(fd, how);
}

int FakeSpawn(const char *path, char *const argv[], bool searchPath) {
    if (const int err = Ask(PlatSite::kSpawn))
        return -err;
    return Host().spawn(path, argv, searchPath);
}

int FakeSetMode(int fd, uint32_t mode) {
    if (const int err = AskFd(fd, PlatSite::kSetMode))
        return -err;
    return Host().setMode(fd, mode);
}

uint32_t FakeEffectiveUid() {
    const int64_t uid = State().uid.load();
    return uid >= 0 ? static_cast<uint32_t>(uid) : Host().effectiveUid();
}

int FakeCanWrite(const char *path) {
    if (const int err = Ask(PlatSite::kCanWrite))
        return -err;
    return Host().canWrite(path);
}

int FakeSpawnRedirected(char *const argv[], int stdoutFd, int stderrFd) {
    if (const int err = Ask(PlatSite::kExecStart))
        return -err;
    return Host().spawnRedirected(argv, stdoutFd, stderrFd);
}

int FakePipe(int fds[2]) {
    if (const int err = Ask(PlatSite::kPipe))
        return -err;
    return Host().pipe(fds);
}

int FakeTempFile(const char *prefix, char *path, size_t pathSize) {
    if (const int err = Ask(PlatSite::kTempFile))
        return -err;
    return Host().tempFile(prefix, path, pathSize);
}

PlatServices MakeFake() {
    // Starts from the host's table, so a service not replaced below goes straight to the host.
    PlatServices s = PlatHostServices();
    s.monotonicNs = FakeMonotonicNs;
    s.entropy = FakeEntropy;
    s.timerCaps = FakeTimerCaps;
    s.open = FakeOpen;
    s.close = FakeClose;
    s.readAt = FakeReadAt;
    s.writeAt = FakeWriteAt;
    s.setSize = FakeSetSize;
    s.syncData = FakeSyncData;
    s.sync = FakeSync;
    s.socketOpen = FakeSocketOpen;
    s.socketConnectResult = FakeSocketConnectResult;
    s.socketSend = FakeSocketSend;
    s.socketReceive = FakeSocketReceive;
    s.resolve = FakeResolve;
    s.lockFile = FakeLockFile;
    s.spawn = FakeSpawn;
    s.setMode = FakeSetMode;
    s.effectiveUid = FakeEffectiveUid;
    s.canWrite = FakeCanWrite;
    s.spawnRedirected = FakeSpawnRedirected;
    s.pipe = FakePipe;
    s.tempFile = FakeTempFile;
    return s;
}

// Filled during static initialisation, so a PlatFake must not be constructed by another file's
// static initialiser, which may run earlier.
const PlatServices kFake = MakeFake();

}  // namespace

PlatFake::PlatFake() {
    FakeState &s = State();
    s.hook = nullptr;
    s.clock = ClockMode::kHost;
    s.uid = -1;
    WatchPaths("");
    {
        std::lock_guard<std::mutex> lock(s.watchLock);
        s.resolverSet = false;
        s.answers.clear();
    }
    // Installed last, once the state is reset, so no call through the fake meets an earlier test's
    // hook or answers.
    PlatSetServices(&kFake);
}

PlatFake::~PlatFake() {
    PlatSetServices(nullptr);
    State().hook = nullptr;
    State().clock = ClockMode::kHost;
    State().uid = -1;
}

void PlatFake::SetEffectiveUid(int64_t uid) {
    State().uid = uid;
}

void PlatFake::SetHook(PlatFaultHook hook) {
    State().hook = hook;
}

void PlatFake::WatchPaths(const std::string &prefix) {
    FakeState &s = State();
    std::lock_guard<std::mutex> lock(s.watchLock);
    s.prefix = prefix;
}

void PlatFake::AnswerResolver(const std::string &host, const std::vector<uint32_t> &ips) {
    FakeState &s = State();
    std::lock_guard<std::mutex> lock(s.watchLock);
    s.resolverSet = true;
    s.answers[host] = ips;
}

void PlatFake::FreezeClock() {
    FakeState &s = State();
    // Read through the current mode, so time stops where a shifted or custom clock had got to. The
    // value is stored before the mode changes, or a reader could see an old frozen time.
    s.frozenNs = FakeMonotonicNs();
    s.clock = ClockMode::kFrozen;
}

void PlatFake::AdvanceMs(uint64_t ms) {
    // Shows only while the clock is frozen, and a later FreezeClock overwrites it.
    State().frozenNs.fetch_add(ms * 1000000u);
}

void PlatFake::RunFromExeMs(uint32_t ms) {
    FakeState &s = State();
    // The shift must be zero while ExeTimeGetMs is read below, or an earlier shift would be
    // counted in the step and then lost.
    s.shiftNs = 0;
    s.clock = ClockMode::kShifted;
    const uint32_t step = ms - ExeTimeGetMs();  // forwards only
    // Widened before multiplying, as 32 bits would overflow from 4295 ms on. Going from 2000 to
    // 5000 gives a step of 3000; going from 4000 to 1000 wraps to 4294964296, almost 50 days
    // forwards.
    s.shiftNs = static_cast<int64_t>(uint64_t{step} * 1000000u);
}

void PlatFake::UseHostClock() {
    State().clock = ClockMode::kHost;
}

void PlatFake::UseClock(uint64_t (*clock)()) {
    // Stored before the mode, because FakeMonotonicNs calls it without a null check; it must stay
    // callable while this mode is on.
    State().custom = clock;
    State().clock = ClockMode::kCustom;
}

void PlatFake::SetTickMs(uint32_t tick) {
    if (State().clock.load() != ClockMode::kFrozen)
        FreezeClock();
    // The tick moves with the clock's milliseconds and wraps at 2^32: the
    // clock only ever moves forwards to reach it.
    const uint32_t step = tick - PlatTickMs();
    State().frozenNs.fetch_add(uint64_t{step} * 1000000u);
}

void PlatFake::SetExeMs(uint32_t ms) {
    if (State().clock.load() != ClockMode::kFrozen)
        FreezeClock();
    // Frozen, the executive's base is the exact difference of the two ticks.
    SetTickMs(ms - (ExeTimeGetMs() - PlatTickMs()));
}
