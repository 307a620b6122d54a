/*
 * Drives the executive's TCP sockets against loopback peers and checks what their owner is told. A
 * connect passes an Owner pointer as its argument; OwnerCallback stores it in the socket's data
 * word at the connect event, finds the Owner through it at later events, and records them under
 * the Owner's lock while the test waits on its condition variable. A connection is taken down in a
 * fixed order: ExeSocketShutdown, the closed event, then ExeSocketClose. A bare listener and
 * injected platform errors provide the timing and failures that the loopback server does not.
 */
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/exe/ExeNetPriv.h"
#include "Base/files/RtlApi.h"
#include "LoopbackServer.h"
#include "Platform/PlatApi.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"



namespace {

using namespace std::chrono_literals;

struct Event {
    uint32_t event;
    // Null when the connect failed.
    ExeSocket *socket;
    std::string data;  // data: the whole buffer handed over; notify: the request's data
    uintptr_t argument;
    // Peer and first byte are filled from the connect information; other events leave them zero.
    ExeNetAddr peer;
    uint32_t firstByte;
};

// The owner of sockets in a test: records every event; a policy may decide
// what a data event consumes and whether the socket is kept.
struct Owner {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Event> events;
    std::string consumed;  // the bytes consumed so far, in order
    // (buffer, bytes) -> bytes to consume; default all.
    std::function<uint32_t(const uint8_t *, uint32_t)> consume;
    // Runs before the connected event is recorded and outside the lock, so what it sends goes
    // ahead of anything the test sends after Connect has returned.
    std::function<void(ExeSocket *)> onConnected;
    // The callback's return value for a data event.
    uint32_t keepData = 1;
    // The callback's return value for a connect event; 0 turns the connection down.
    uint32_t keepConnected = 1;

    // The predicate runs with the lock held. It may use Has, Count and First, but HasNow or
    // ConnectedSocket would lock the same mutex a second time.
    template <typename Pred>
    bool WaitFor(Pred pred, std::chrono::milliseconds limit = 10s) {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, limit, [&] { return pred(); });
    }
    // Takes no lock itself, so that WaitFor predicates can call it.
    size_t Count(uint32_t event) {
        size_t n = 0;
        for (const Event &e : events)
            n += e.event == event;
        return n;
    }
    bool Has(uint32_t event) { return Count(event) != 0; }
    // The same from outside the lock.
    bool HasNow(uint32_t event) {
        std::lock_guard<std::mutex> l(lock);
        return Has(event);
    }
    ExeSocket *ConnectedSocket() {
        std::lock_guard<std::mutex> l(lock);
        const Event *e = First(kExeSockConnected);
        return e ? e->socket : nullptr;
    }
    // The pointer leads into the vector and is good only until the next event is added, so use it
    // under the lock.
    const Event *First(uint32_t event) {
        for (const Event &e : events) {
            if (e.event == event)
                return &e;
        }
        return nullptr;
    }
};

// The connect events carry the Owner in their information, because the data word is not set until
// this function fills it; later events have only the data word to find the Owner by.
uint32_t OwnerCallback(ExeSocket *socket, uint32_t event, void *info, uintptr_t *dataWord) {
    Owner *owner;
    if (event == kExeSockConnected || event == kExeSockConnectFailed) {
        auto *ci = static_cast<ExeSocketConnectInfo *>(info);
        owner = reinterpret_cast<Owner *>(ci->argument);
        *dataWord = ci->argument;
        if (event == kExeSockConnected && owner->onConnected)
            owner->onConnected(socket);
        std::lock_guard<std::mutex> l(owner->lock);
        owner->events.push_back({event, socket, "", ci->argument, ci->peer, ci->firstByte});
        owner->changed.notify_all();
        return owner->keepConnected;
    }
    owner = reinterpret_cast<Owner *>(*dataWord);
    uint32_t keep = 1;
    // Held while the consume policy runs, so a policy must not take the owner's lock.
    std::lock_guard<std::mutex> l(owner->lock);
    Event e{event, socket, "", 0, {}, 0};
    if (event == kExeSockData || event == kExeSockNotify) {
        auto *di = static_cast<ExeSocketDataInfo *>(info);
        e.data.assign(static_cast<const char *>(di->data), di->bytes);
        e.argument = di->argument;
        if (event == kExeSockData) {
            const auto *bytes = static_cast<const uint8_t *>(di->data);
            // Tells the socket how many bytes it may drop from the front of its buffer; the rest
            // is offered again with the next data event.
            di->consumed = owner->consume ? owner->consume(bytes, di->bytes) : di->bytes;
            owner->consumed.append(reinterpret_cast<const char *>(bytes), di->consumed);
            keep = owner->keepData;
        }
    } else {
        // Events other than connect, data and notify come without information.
        EXPECT_EQ(info, nullptr);
    }
    owner->events.push_back(std::move(e));
    owner->changed.notify_all();
    return keep;
}

// Starts a connect and blocks until its event arrives. Returns null when the connect failed or 10
// seconds passed; resultOut receives what ExeSocketConnect itself returned, before any event was
// awaited.
ExeSocket *Connect(Owner &owner, const ExeNetAddr &address, const std::string &initial = "", uint32_t sendBuffer = 0,
                   uint32_t *resultOut = nullptr) {
    uint32_t id = 0;
    const uint32_t result = ExeSocketConnect(&id, &address, OwnerCallback, reinterpret_cast<uintptr_t>(&owner),
                                             initial.data(), static_cast<uint32_t>(initial.size()), sendBuffer, 0);
    if (resultOut)
        *resultOut = result;
    EXPECT_NE(id, 0u);
    if (!owner.WaitFor([&] { return owner.Has(kExeSockConnected) || owner.Has(kExeSockConnectFailed); }))
        return nullptr;
    std::lock_guard<std::mutex> l(owner.lock);
    const Event *e = owner.First(kExeSockConnected);
    return e ? e->socket : nullptr;
}

// The level-2 lines logged while the reader lived, narrowed.
std::vector<std::string> Level2Lines(LogReader *reader) {
    std::vector<std::string> lines;
    uint32_t level;
    while (const char16_t *text = LogReaderNext(reader, &level)) {
        if (level == 2)
            lines.emplace_back(text, text + std::char_traits<char16_t>::length(text));
    }
    return lines;
}

bool Mentions(const std::vector<std::string> &lines, const char *text) {
    for (const std::string &line : lines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// A listener of this process on 127.0.0.1 with the given backlog, and its
// address; -1 when the system refuses.
int Listen(int backlog, ExeNetAddr *address) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    // The port stays 0, so bind picks a free one and getsockname reads it back for the caller.
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sin;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&sin), sizeof sin) != 0 ||
        listen(listener, backlog) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&sin), &len) != 0) {
        // Only a failed socket call leaves nothing to close.
        if (listener >= 0)
            close(listener);
        return -1;
    }
    *address = LoopbackServer::LoopbackAddress(ntohs(sin.sin_port));
    return listener;
}

// Owners live in the fixture, so that a test that stops early leaves no
// callback of a live socket pointing at a destroyed owner: the socket thread
// ends before the owners go.
struct ExeSockets : testing::Test {
    ~ExeSockets() override { ExeIoStopWorkers(kPlatInfinite); }
    Owner &NewOwner() { return owners_.emplace_back(); }
    // A deque, because adding an Owner must not move the earlier ones: live sockets hold their
    // addresses, and a mutex cannot be moved anyway.
    std::deque<Owner> owners_;
};

TEST_F(ExeSockets, ConnectsWithPeerAddressAndEchoesInitialAndBufferedData) {
    LoopbackServer echo(loopback::kEcho);
    ASSERT_NE(echo.Port(), 0);
    Owner &owner = NewOwner();
    // Sent while the socket is still connecting: buffered behind the initial
    // data and sent once connected.
    owner.onConnected = [](ExeSocket *s) { EXPECT_EQ(ExeSocketSend(s, " world", 6), 1u); };
    ExeSocket *s = Connect(owner, echo.Address(), "hello");
    ASSERT_NE(s, nullptr);
    {
        std::lock_guard<std::mutex> l(owner.lock);
        const Event *c = owner.First(kExeSockConnected);
        EXPECT_EQ(c->argument, reinterpret_cast<uintptr_t>(&owner));
        // The first byte of the initial data passed to the connect.
        EXPECT_EQ(c->firstByte, uint32_t('h'));
        ExeNetAddr expected = echo.Address();
        // Compares every byte of the structure, so the fields an IPv4 address does not use must
        // match as well.
        EXPECT_EQ(memcmp(&c->peer, &expected, sizeof expected), 0) << "the peer is 127.0.0.1 at the server's port";
    }
    // TCP may deliver the echo in pieces, so the test waits for the accumulated text and not for a
    // number of events.
    ASSERT_TRUE(owner.WaitFor([&] { return owner.consumed == "hello world"; })) << owner.consumed;
    EXPECT_EQ(ExeSocketSend(s, "!", 1), 1u);
    ASSERT_TRUE(owner.WaitFor([&] { return owner.consumed == "hello world!"; }));

    ExeSocketShutdown(s, 1);
    ASSERT_TRUE(owner.WaitFor([&] { return owner.Has(kExeSockClosed); }));
    EXPECT_EQ(owner.Count(kExeSockClosed), 1u);
    // Between the closed event and ExeSocketClose the socket is still a valid object that refuses
    // data.
    EXPECT_EQ(ExeSocketSend(s, "x", 1), 0u) << "a closed socket takes nothing";
    ExeSocketClose(s);
}

TEST_F(ExeSockets, UnconsumedBytesMoveToTheFrontOfTheBuffer) {
    LoopbackServer echo(loopback::kEcho);
    Owner &owner = NewOwner();
    bool first = true;
    // Takes at most 100 bytes of the first event and everything later. If all 300 bytes arrive
    // together, 200 stay behind, and the event for "tail" then offers 204.
    owner.consume = [&](const uint8_t *, uint32_t n) -> uint32_t {
        if (first) {
            first = false;
            return n < 100 ? n : 100;
        }
        return n;
    };
    ExeSocket *s = Connect(owner, echo.Address());
    ASSERT_NE(s, nullptr);
    std::string sent(300, '\0');
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>('A' + i % 26);
    ExeSocketSend(s, sent.data(), 300);
    // What the owner leaves waits in the buffer until more data arrives.
    ASSERT_TRUE(owner.WaitFor([&] { return owner.consumed.size() >= 100; }));
    // Lets the first event pass before more is sent, so that "tail" arrives as a separate one.
    PlatSleepMs(50);
    ExeSocketSend(s, "tail", 4);
    ASSERT_TRUE(owner.WaitFor([&] { return owner.consumed.size() == 304; }));
    EXPECT_EQ(owner.consumed, sent + "tail");
    {
        std::lock_guard<std::mutex> l(owner.lock);
        std::vector<std::string> data;
        for (const Event &e : owner.events) {
            if (e.event == kExeSockData)
                data.push_back(e.data);
        }
        ASSERT_GE(data.size(), 2u);
        // Without more than 100 bytes in the first event nothing would be left over, and the next
        // check would prove nothing.
        ASSERT_GT(data[0].size(), 100u);
        EXPECT_EQ(data[1].substr(0, data[0].size() - 100), data[0].substr(100))
            << "the next event starts with the bytes left over";
    }
    ExeSocketShutdown(s, 1);
    ASSERT_TRUE(owner.WaitFor([&] { return owner.Has(kExeSockClosed); }));
    ExeSocketClose(s);
}

TEST_F(ExeSockets, RefusedPortFailsTheConnectOnce) {
    Owner &owner = NewOwner();
    uint32_t result = 0;
    ExeSocket *s = Connect(owner, LoopbackServer::LoopbackAddress(LoopbackServer::RefusedPort()), "", 0, &result);
    EXPECT_EQ(s, nullptr);
    // A loopback refusal may be known at once or only later; either way the owner gets the failure
    // as an event.
    EXPECT_TRUE(result == kWsaEwouldblock || result == kWsaEconnrefused) << result;
    // Leaves time for a second, unwanted event to show up.
    PlatSleepMs(100);
    std::lock_guard<std::mutex> l(owner.lock);
    ASSERT_EQ(owner.events.size(), 1u);
    EXPECT_EQ(owner.events[0].event, kExeSockConnectFailed);
    EXPECT_EQ(owner.events[0].socket, nullptr);
    EXPECT_EQ(owner.events[0].argument, reinterpret_cast<uintptr_t>(&owner));
}

TEST_F(ExeSockets, PeerThatClosesAtOnceGivesOneCloseEvent) {
    // Created before any traffic, so that it catches every line the connection logs.
    LogReader *reader = LogReaderCreate(0);
    LoopbackServer server(loopback::kCloseAtOnce);
    Owner &owner = NewOwner();
    ExeSocket *s = Connect(owner, server.Address());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(owner.WaitFor([&] { return owner.Has(kExeSockClosed); }));
    PlatSleepMs(50);
    EXPECT_EQ(owner.Count(kExeSockClosed), 1u);
    EXPECT_EQ(owner.Count(kExeSockData), 0u);
    // The end of the stream must not be taken for an owner that left a full buffer untouched.
    EXPECT_FALSE(Mentions(Level2Lines(reader), "consumed nothing"));
    LogReaderDestroy(reader);
    ExeSocketClose(s);
}

// Writing to a reset connection raises SIGPIPE by default, which would end the whole test process.
// The callback alone sends 64 blocks of 64 KiB, 4 MiB, to a peer that is closing.
TEST_F(ExeSockets, WritingIntoAResetConnectionRaisesNoSignal) {
    LoopbackServer server(loopback::kCloseAtOnce);
    Owner &owner = NewOwner();
    const std::string block(64 << 10, 'x');
    owner.onConnected = [&](ExeSocket *s) {
        for (int i = 0; i < 64; ++i)
            ExeSocketSend(s, block.data(), static_cast<uint32_t>(block.size()));
    };
    ExeSocket *s = Connect(owner, server.Address());
    ASSERT_NE(s, nullptr);
    // Keeps writing for about half a second or until the closed event. The results are ignored,
    // because a send is refused once the socket has closed.
    for (int i = 0; i < 50 && !owner.HasNow(kExeSockClosed); ++i) {
        ExeSocketSend(s, block.data(), static_cast<uint32_t>(block.size()));
        PlatSleepMs(10);
    }
    // Still alive: every send passed MSG_NOSIGNAL.
    ASSERT_TRUE(owner.WaitFor([&] { return owner.Has(kExeSockClosed); }));
    ExeSocketClose(s);
}

TEST_F(ExeSockets, SendsNeverBlockAndBackPressureLosesNothing) {
    LoopbackServer slow(loopback::kSlowReader, "", 16384);
    Owner &owner = NewOwner();
    ExeSocket *s = Connect(owner, slow.Address(), "", 4096);
    ASSERT_NE(s, nullptr);
    constexpr uint32_t kBytes = 1 << 20;  // far beyond both systems' buffers
    std::vector<uint8_t> payload(kBytes);
    // A pattern derived from the position lets the peer notice lost or reordered bytes.
    for (uint32_t i = 0; i < kBytes; ++i)
        payload[i] = loopback::PatternByte(i);
    // The length goes first, highest byte first: 1 << 20 is sent as 00 10 00 00.
    const uint8_t head[4] = {uint8_t(kBytes >> 24), uint8_t(kBytes >> 16), uint8_t(kBytes >> 8), uint8_t(kBytes)};

    // The reader sleeps before reading and says "R" when it starts: had any
    // send waited for the reader, the sends could not end before that.
    ExeSocketSend(s, head, 4);
    // Sixteen sends of 64 KiB, each of which must be accepted although the peer is not reading
    // yet.
    for (uint32_t offset = 0; offset < kBytes; offset += 65536)
        ASSERT_EQ(ExeSocketSend(s, payload.data() + offset, 65536), 1u);
    {
        std::lock_guard<std::mutex> l(owner.lock);
        EXPECT_TRUE(owner.consumed.empty()) << "the reader started before the sends ended";
    }
    // The space shows that the verdict has begun to arrive, but its digits may still be on the
    // way. They are complete only at the closed event, hence the second wait; the whole text is
    // then "ROK 1048576".
    ASSERT_TRUE(owner.WaitFor([&] { return owner.consumed.find(' ') != std::string::npos; }, 60s));
    ASSERT_TRUE(owner.WaitFor([&] { return owner.Has(kExeSockClosed); }, 30s));
    EXPECT_EQ(owner.consumed, "ROK " + std::to_string(kBytes));
    ExeSocketClose(s);
}

TEST_F(ExeSockets, OwnerThatConsumesNothingFromAFullBufferIsShutDown) {
    LogReader *reader = LogReaderCreate(0);
    // 5000 bytes are more than the 2920 the receive buffer holds, so it must fill up.
    LoopbackServer sender(loopback::kSender, "5000");
    Owner &owner = NewOwner();
    // Refuses every byte, so each data event offers the buffer from its first byte again, grown by
    // whatever has arrived since.
    owner.consume = [](const uint8_t *, uint32_t) -> uint32_t { return 0; };
    ExeSocket *s = Connect(owner, sender.Address());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(owner.WaitFor([&] { return owner.Has(kExeSockClosed); }));
    std::lock_guard<std::mutex> l(owner.lock);
    size_t largest = 0;
    for (const Event &e : owner.events) {
        if (e.event == kExeSockData) {
            EXPECT_GE(e.data.size(), largest) << "nothing consumed, nothing dropped";
            largest = e.data.size();
            // The data counts up and starts again after 255, so byte 256 is 0. A match from index
            // 0 shows that nothing was dropped from the front.
            for (size_t i = 0; i < e.data.size(); ++i)
                ASSERT_EQ(uint8_t(e.data[i]), uint8_t(i & 0xFF));
        }
    }
    EXPECT_EQ(largest, 2920u) << "the buffer filled and was handed over whole";
    EXPECT_EQ(owner.Count(kExeSockClosed), 1u);
    EXPECT_TRUE(Mentions(Level2Lines(reader), "consumed nothing")) << "an owner error, not a peer close";
    LogReaderDestroy(reader);
    ExeSocketClose(s);
}

TEST_F(ExeSockets, NotificationRequestsRunAfterTheirData) {
    LoopbackServer echo(loopback::kEcho);
    Owner &owner = NewOwner();
    ExeSocket *s = Connect(owner, echo.Address());
    ASSERT_NE(s, nullptr);
    static const char kData[] = "ping";
    EXPECT_EQ(ExeSocketSendNotify(s, kData, 4, 77), 1u);
    // The notification and the echo may come in either order, so the wait covers both.
    ASSERT_TRUE(owner.WaitFor([&] { return owner.Has(kExeSockNotify) && owner.consumed == "ping"; }));
    {
        std::lock_guard<std::mutex> l(owner.lock);
        const Event *n = owner.First(kExeSockNotify);
        // The argument and the bytes of the request come back unchanged, which lets an owner tell
        // its requests apart.
        EXPECT_EQ(n->argument, 77u);
        EXPECT_EQ(n->data, "ping");
    }
    ExeSocketSetDelay(s, 0);
    ExeSocketShutdown(s, 1);
    ASSERT_TRUE(owner.WaitFor([&] { return owner.Has(kExeSockClosed); }));
    ExeSocketClose(s);
}

TEST_F(ExeSockets, SignalFailsAConnectThatIsStillPending) {
    // A listener that never accepts, with a backlog of 0: the first connect
    // completes into its queue, later ones stay pending.
    ExeNetAddr address;
    const int listener = Listen(0, &address);
    ASSERT_GE(listener, 0);

    Owner *owners[4] = {&NewOwner(), &NewOwner(), &NewOwner(), &NewOwner()};
    uint32_t ids[4];
    for (int i = 0; i < 4; ++i)
        ExeSocketConnect(&ids[i], &address, OwnerCallback, reinterpret_cast<uintptr_t>(owners[i]), nullptr, 0, 0, 0);
    // Time for the connects that fit the listener's queue to finish; an owner without an event
    // after this counts as pending.
    PlatSleepMs(200);
    int pending = 0;
    for (Owner *o : owners) {
        std::lock_guard<std::mutex> l(o->lock);
        pending += o->events.empty();
    }
    ASSERT_GE(pending, 1) << "the listener took every connection";

    // Id 0 addresses every pending connect of this callback.
    ExeSocketSignal(OwnerCallback, 0);
    for (Owner *o : owners)
        ASSERT_TRUE(o->WaitFor([&] { return !o->events.empty(); }));
    PlatSleepMs(50);
    int failed = 0;
    for (Owner *o : owners) {
        std::lock_guard<std::mutex> l(o->lock);
        failed += o->Has(kExeSockConnectFailed);
        EXPECT_LE(o->events.size(), 1u) << "a connect reports once";
        // Those that did get through are shut down here and closed below, once their closed event
        // has come; that wait takes the owner's lock, so it cannot happen inside this loop.
        if (const Event *c = o->First(kExeSockConnected))
            ExeSocketShutdown(c->socket, 1);
    }
    EXPECT_GE(failed, pending);
    for (Owner *o : owners) {
        if (ExeSocket *connected = o->ConnectedSocket()) {
            ASSERT_TRUE(o->WaitFor([&] { return o->Has(kExeSockClosed); }));
            ExeSocketClose(connected);
        }
    }
    close(listener);
}

TEST_F(ExeSockets, SameMessageNumberStillReachesTheRightSocket) {
    LoopbackServer echo(loopback::kEcho);
    Owner &a = NewOwner();
    Owner &b = NewOwner();
    ExeSocketSetMessageCounterForTest(0);
    // Connect has waited for the first socket's event, so that socket holds its number before the
    // counter is moved. 0 and 0x4000 give the same number, and both sockets then live with it at
    // once.
    ExeSocket *sa = Connect(a, echo.Address());
    ExeSocketSetMessageCounterForTest(0x4000);  // wraps to the same number
    ExeSocket *sb = Connect(b, echo.Address());
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(sb, nullptr);
    ExeSocketSend(sa, "first", 5);
    ExeSocketSend(sb, "second", 6);
    ASSERT_TRUE(a.WaitFor([&] { return a.consumed.size() >= 5; }));
    ASSERT_TRUE(b.WaitFor([&] { return b.consumed.size() >= 6; }));
    // Each owner must see its own bytes and none of the other's.
    EXPECT_EQ(a.consumed, "first");
    EXPECT_EQ(b.consumed, "second");
    for (auto [s, o] : {std::pair{sa, &a}, std::pair{sb, &b}}) {
        ExeSocketShutdown(s, 1);
        ASSERT_TRUE(o->WaitFor([&] { return o->Has(kExeSockClosed); }));
        ExeSocketClose(s);
    }
}

// A socket belongs to the executive, not to one run of its thread: the first connection stays open
// while nothing serves it and works again once a new connect has started the thread.
TEST_F(ExeSockets, StoppingTheWorkersEndsTheSocketThreadAndSocketsSurviveARestart) {
    LoopbackServer echo(loopback::kEcho);
    Owner &a = NewOwner();
    ExeSocket *sa = Connect(a, echo.Address());
    ASSERT_NE(sa, nullptr);
    // This statistic counts running threads, so it must drop to 0 after the stop.
    EXPECT_GE(ExeStatGet(1), 1u);
    ExeIoStopWorkers(kPlatInfinite);
    EXPECT_EQ(ExeStatGet(1), 0u) << "the workers and the socket thread ended";

    Owner &b = NewOwner();
    ExeSocket *sb = Connect(b, echo.Address());  // starts the executive again
    ASSERT_NE(sb, nullptr);
    ExeSocketSend(sa, "still here", 10);
    ASSERT_TRUE(a.WaitFor([&] { return a.consumed == "still here"; }));
    for (auto [s, o] : {std::pair{sa, &a}, std::pair{sb, &b}}) {
        ExeSocketShutdown(s, 1);
        ASSERT_TRUE(o->WaitFor([&] { return o->Has(kExeSockClosed); }));
        ExeSocketClose(s);
    }
}

// The socket goes away while its own callback is still running, so the code that delivers the
// event must not depend on it afterwards. No Owner is used; an atomic flag is all that the
// callback touches.
TEST_F(ExeSockets, OwnerMayCloseItsSocketInsideTheCloseEvent) {
    LoopbackServer server(loopback::kCloseAtOnce);
    struct Closer {
        static uint32_t Callback(ExeSocket *socket, uint32_t event, void *, uintptr_t *dataWord) {
            if (event == kExeSockClosed) {
                ExeSocketClose(socket);
                // Set after the close, so the test sees 1 only once ExeSocketClose has returned.
                reinterpret_cast<std::atomic<int> *>(*dataWord)->store(1);
            }
            return 1;
        }
        static uint32_t Connected(ExeSocket *socket, uint32_t event, void *info, uintptr_t *dataWord) {
            // Relies on the connect events being numbered up to kExeSockConnected; only they carry
            // connect information.
            if (event <= kExeSockConnected)
                *dataWord = static_cast<ExeSocketConnectInfo *>(info)->argument;
            return Callback(socket, event, info, dataWord);
        }
    };
    std::atomic<int> closed{0};
    uint32_t id;
    ExeNetAddr address = server.Address();
    ExeSocketConnect(&id, &address, Closer::Connected, reinterpret_cast<uintptr_t>(&closed), nullptr, 0, 0, 0);
    // Polls for up to 5 seconds, 500 times 10 ms.
    for (int i = 0; i < 500 && !closed.load(); ++i)
        PlatSleepMs(10);
    EXPECT_EQ(closed.load(), 1);
}

TEST_F(ExeSockets, RefusingTheConnectionClosesItAndSignalLeavesConnectedSocketsAlone) {
    LoopbackServer echo(loopback::kEcho);
    Owner &keeper = NewOwner();
    ExeSocket *kept = Connect(keeper, echo.Address());
    ASSERT_NE(kept, nullptr);
    // Signalling is for connects still under way; an established connection must carry on, as the
    // echo that follows shows.
    ExeSocketSignal(OwnerCallback, 0);  // connected already: nothing to report
    ExeSocketSend(kept, "ok", 2);
    ASSERT_TRUE(keeper.WaitFor([&] { return keeper.consumed == "ok"; }));

    Owner &refuser = NewOwner();
    refuser.keepConnected = 0;  // the owner does not want the connection
    ExeSocket *refused = Connect(refuser, echo.Address());
    // The refusal takes effect after the connected event, so the test still receives a socket. It
    // sees the closed event and has to close the socket itself.
    ASSERT_NE(refused, nullptr);
    ASSERT_TRUE(refuser.WaitFor([&] { return refuser.Has(kExeSockClosed); }));
    ExeSocketClose(refused);

    EXPECT_FALSE(keeper.HasNow(kExeSockClosed));
    EXPECT_FALSE(keeper.HasNow(kExeSockConnectFailed));
    ExeSocketShutdown(kept, 1);
    ASSERT_TRUE(keeper.WaitFor([&] { return keeper.Has(kExeSockClosed); }));
    ExeSocketClose(kept);
}

TEST_F(ExeSockets, MisuseIsAFailedAssertion) {
    LoopbackServer echo(loopback::kEcho);
    Owner &owner = NewOwner();
    ExeSocket *s = Connect(owner, echo.Address());
    ASSERT_NE(s, nullptr);
    ExeSocketSend(s, "x", 1);
    ASSERT_TRUE(owner.WaitFor([&] { return owner.consumed == "x"; }));  // fully connected
    // The assertion leaves the socket usable, so the regular shutdown below still works.
    EXPECT_ASSERTS(ExeSocketClose(s)) << "connected and not closed";
    EXPECT_ASSERTS(ExeIoGetServices().sockets.setNotifyProc());
    ExeSocketShutdown(s, 1);
    ASSERT_TRUE(owner.WaitFor([&] { return owner.Has(kExeSockClosed); }));
    ExeSocketClose(s);
}

// A peer on a thread of this process answers within microseconds, so the
// socket thread polls awake between replies instead of sleeping; the
// replies must still come in order and once each, and once the traffic
// stops the thread must go to sleep rather than keep polling.
TEST_F(ExeSockets, QuickRepliesArriveInOrderAndAnIdleSocketThreadSleeps) {
    ExeNetAddr address;
    const int listener = Listen(1, &address);
    ASSERT_GE(listener, 0);
    // Serves one connection and ends when the peer closes or an error occurs.
    std::thread echo([listener] {
        const int conn = accept(listener, nullptr, nullptr);
        if (conn < 0)
            return;
        int one = 1;
        // Without this the kernel could hold back small replies, and the quick exchange the test
        // needs would stall.
        setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char buffer[4096];
        for (ssize_t n; (n = recv(conn, buffer, sizeof buffer, 0)) > 0;)
            send(conn, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
        close(conn);
    });

    Owner &owner = NewOwner();
    ExeSocket *s = Connect(owner, address);
    ASSERT_NE(s, nullptr);
    ExeSocketSetDelay(s, 0);
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        char message[16];
        // Always 8 characters for this range: 42 becomes "0000042;". The terminator is not sent.
        snprintf(message, sizeof message, "%07d;", i);
        ASSERT_EQ(ExeSocketSend(s, message, 8), 1u);
        expected.append(message, 8);
        // Waiting for each echo before the next send makes 2000 separate round trips, and the
        // number tells at which one a failure happened.
        ASSERT_TRUE(owner.WaitFor([&] { return owner.consumed.size() >= expected.size(); })) << i;
    }
    PlatSleepMs(20);  // whatever the thread still spins ends well within this
    {
        std::lock_guard<std::mutex> l(owner.lock);
        EXPECT_EQ(owner.consumed, expected);
    }

    // User and system time of the whole process, so a spinning thread shows up whichever thread it
    // is.
    const auto cpuMs = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    const double before = cpuMs();
    PlatSleepMs(300);
    // 30 ms of processor time in 300 ms is a tenth of one processor; a thread that polled all the
    // time would use close to 300.
    EXPECT_LT(cpuMs() - before, 30.0) << "the process kept a processor busy while no byte moved";

    ExeSocketShutdown(s, 1);
    ASSERT_TRUE(owner.WaitFor([&] { return owner.Has(kExeSockClosed); }));
    ExeSocketClose(s);
    // The shutdown above ends the echo thread's receive loop, so this join returns.
    echo.join();
    close(listener);
}

// The one platform call that fails, and how.
std::atomic<PlatSite> g_failSite{PlatSite::kEntropy};
// Atomic, because the hook can run on the socket thread while the test changes the values.
std::atomic<int> g_failErrno{0};

// Returns the errno to fail with, or 0 to let the platform call go ahead. With one site chosen at
// a time, the steps before it still work.
int FailOneSite(PlatSite site) {
    return site == g_failSite.load() ? g_failErrno.load() : 0;
}

TEST_F(ExeSockets, PlatformSocketFaultsReachTheOwner) {
    LoopbackServer echo(loopback::kEcho);
    ASSERT_NE(echo.Port(), 0);
    PlatFake fake;
    fake.SetHook(FailOneSite);

    // No socket to be had: the connect fails at once with the Winsock
    // number and no event follows.
    g_failSite = PlatSite::kSocketOpen;
    g_failErrno = EMFILE;
    Owner &starved = NewOwner();
    uint32_t id = 0;
    const ExeNetAddr address = echo.Address();
    // Called directly and not through Connect, which would wait its full 10 seconds for an event
    // that does not come. The number is both returned and left as the last error.
    EXPECT_EQ(ExeSocketConnect(&id, &address, OwnerCallback, reinterpret_cast<uintptr_t>(&starved), nullptr,
                               0, 0, 0),
              kWsaEmfile);
    EXPECT_EQ(PlatGetLastError(), kWsaEmfile);

    // Refused although a peer listens: one failure event, never connected.
    g_failSite = PlatSite::kConnect;
    g_failErrno = ECONNREFUSED;
    Owner &refused = NewOwner();
    EXPECT_EQ(Connect(refused, echo.Address()), nullptr);
    {
        std::lock_guard<std::mutex> l(refused.lock);
        EXPECT_EQ(refused.Count(kExeSockConnectFailed), 1u);
        EXPECT_FALSE(refused.Has(kExeSockConnected));
    }

    // The connection resets under the first receive: the owner sees it
    // closed and never the echoed bytes.
    g_failSite = PlatSite::kReceive;
    g_failErrno = ECONNRESET;
    Owner &reset = NewOwner();
    // The initial data makes the peer answer, so that there is something to receive and the
    // injected reset takes effect.
    ExeSocket *socket = Connect(reset, echo.Address(), "Tolvaric");
    ASSERT_NE(socket, nullptr);
    ASSERT_TRUE(reset.WaitFor([&] { return reset.Has(kExeSockClosed); }));
    {
        std::lock_guard<std::mutex> l(reset.lock);
        EXPECT_FALSE(reset.Has(kExeSockData));
    }
    ExeSocketClose(socket);
}

}  // namespace
