// The test peer's file-server mode (see FcPeer.h).
#include "FcPeer.h"
#include "MsgPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <deque>

#include "Base/compress/CmpApi.h"

namespace {

// These two versions select the table or the program only when asked together with the announced
// id; with any other id they are ordinary file versions.
constexpr uint32_t kTableVersion = 4097;
constexpr uint32_t kProgramVersion = 4102;
constexpr uint8_t kFirstSeq = 241;

std::string U32(uint32_t v) {
    return std::string(reinterpret_cast<const char *>(&v), 4);
}

// The caller must make sure that four bytes exist at the offset.
uint32_t Get32(const std::string &s, size_t at) {
    uint32_t v;
    memcpy(&v, s.data() + at, 4);
    return v;
}

// The size field counts the 4 header bytes, so a 12-byte payload gives 16. A nonzero size
// overrides it, which lets a fault send a length that does not match the packet.
std::string Packet(uint8_t seq, uint8_t type, const std::string &payload, uint16_t size = 0) {
    const uint16_t s = size ? size : static_cast<uint16_t>(4 + payload.size());
    std::string out;
    out.push_back(static_cast<char>(seq));
    out.push_back(static_cast<char>(type));
    out.append(reinterpret_cast<const char *>(&s), 2);
    return out + payload;
}

// send may take only part of the bytes, so the rest is retried. MSG_NOSIGNAL turns a closed client
// into a false return instead of a signal that would end the test process.
bool SendAll(int fd, const std::string &bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

std::string Compress(const std::string &bytes, const std::string *reference) {
    std::string out(bytes.size(), '\0');
    uint32_t size = 0;
    CmpCompress(out.data(), &size, bytes.data(), static_cast<uint32_t>(bytes.size()),
                reference ? reference->data() : nullptr, reference ? static_cast<uint32_t>(reference->size()) : 0, 0);
    out.resize(size);
    return out;
}

}  // namespace

// The same arguments give the same bytes, and a smaller size gives a prefix of a larger one for
// the same id, since size only decides where the stream is cut.
std::string FcPeerContent(uint32_t id, uint32_t size, uint32_t noiseMask) {
    static const char *const kWords[] = {"vendral ", "tolvaric ", "archive ", "chunk ", "map ", "model ", "\n"};
    uint32_t x = id * 2654435761u;
    std::string out;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        out += kWords[(x >> 16) % 7];
        if (((x >> 8) & noiseMask) == 0)
            out.push_back(static_cast<char>(x >> 24));
    }
    out.resize(size);
    return out;
}

FcPeer::FcPeer(uint32_t ip, uint16_t port) {
    // A default script exists before the thread starts, so m_scripts is never empty and back() and
    // size() - 1 are valid everywhere.
    m_scripts.push_back({});
    m_listen = MsgPeerListen(ip, port, &m_port);
    m_thread = std::thread([this] { Run(); });
}

FcPeer::~FcPeer() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        close(m_listen);
}

// Serve copies the three values once per connection, so a change does not reach a client that has
// already been sent them.
void FcPeer::Announce(uint32_t a, uint32_t b, uint32_t c) {
    std::lock_guard<std::mutex> l(m_lock);
    m_a = a;
    m_b = b;
    m_c = c;
}

void FcPeer::AddFile(uint32_t id, uint32_t version, const std::string &bytes, uint32_t checksum) {
    std::lock_guard<std::mutex> l(m_lock);
    m_files[id].push_back({version, bytes, checksum, {}});
}

void FcPeer::SetTable(const std::string &bytes, uint32_t checksum) {
    std::lock_guard<std::mutex> l(m_lock);
    m_table = bytes;
    m_tableCrc = checksum;
}

void FcPeer::SetProgram(const std::string &bytes, uint32_t checksum) {
    std::lock_guard<std::mutex> l(m_lock);
    m_program = bytes;
    m_programCrc = checksum;
}

void FcPeer::SetScript(uint32_t connection, const FcPeerScript &script) {
    std::lock_guard<std::mutex> l(m_lock);
    // Gaps take a copy of the last script. Setting connection 2 on a new peer leaves 0 and 1 on
    // the default, and connections from 2 on use the new script.
    if (m_scripts.size() <= connection)
        m_scripts.resize(connection + 1, m_scripts.back());
    m_scripts[connection] = script;
}

uint32_t FcPeer::SentCount(uint32_t id) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_sent.find(id);
    return it == m_sent.end() ? 0 : it->second;
}

uint32_t FcPeer::Connections() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_connections;
}

uint32_t FcPeer::RequestsSeen() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_requests;
}

uint64_t FcPeer::PayloadBytes() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_payload;
}

// Call it after AddFile: a version added later has no stored form and is compressed when it is
// requested.
void FcPeer::Precompress() {
    std::lock_guard<std::mutex> l(m_lock);
    for (auto &[id, versions] : m_files)
        versions.back().wholeWire = Compress(versions.back().bytes, nullptr);
}

uint32_t FcPeer::DeltasSent() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_deltas;
}

bool FcPeer::WaitConnections(uint32_t n, uint32_t ms) const {
    std::unique_lock<std::mutex> l(m_lock);
    return m_changed.wait_for(l, std::chrono::milliseconds(ms), [&] { return m_connections >= n; });
}

void FcPeer::Run() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 20) != 1)
            continue;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        FcPeerScript script;
        {
            std::lock_guard<std::mutex> l(m_lock);
            // The script is copied under the lock, so a later SetScript does not alter a
            // connection being served.
            script = m_scripts[std::min<size_t>(m_connections, m_scripts.size() - 1)];
            ++m_connections;
            m_changed.notify_all();
        }
        // Serving happens on the accepting thread, so a second client is not accepted, nor counted
        // in m_connections, until this one ends.
        Serve(fd, script);
        close(fd);
    }
}

void FcPeer::Serve(int fd, const FcPeerScript &script) {
    using Clock = std::chrono::steady_clock;
    std::string in;
    // Returns false only when the client closed or the read failed. A timeout returns true with
    // nothing added, so callers must check what has arrived.
    auto readSome = [&](int waitMs) -> bool {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) != 1)
            return true;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        in.append(buffer, static_cast<size_t>(n));
        return true;
    };
    // The opening record: a 5-byte prefix and a 16-byte packet of type 0.
    const auto openUntil = Clock::now() + std::chrono::seconds(5);
    while (in.size() < 21 && Clock::now() < openUntil && !m_stop) {
        if (!readSome(20))
            return;
    }
    // The length 5 is given because the literal holds zero bytes, which would otherwise end the
    // string after its first byte.
    const std::string opening = std::string("\x01\0\0\0\0", 5) + Packet(kFirstSeq, 0, U32(1) + U32(0) + U32(0));
    if (in.size() < 21 || in.compare(0, 21, opening) != 0)
        return;
    // Bytes that came in behind the opening record stay in the buffer and are parsed as packets
    // below.
    in.erase(0, 21);
    if (script.silent) {
        // Keeps reading so that the client's close is noticed while the connection is held open.
        while (!m_stop && readSome(20)) {
        }
        return;
    }
    if (script.latencyMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(script.latencyMs));
    uint32_t a, b, c;
    {
        std::lock_guard<std::mutex> l(m_lock);
        a = m_a;
        b = m_b;
        c = m_c;
    }
    uint8_t seq = kFirstSeq;
    if (!SendAll(fd, Packet(seq, 2, U32(c) + U32(b) + U32(a) + std::string(12, '\0') + U32(a))))
        return;

    std::deque<std::pair<uint32_t, uint32_t>> requests;
    uint32_t window = 16384;
    // Counts compressed file bytes sent but not yet acknowledged, without packet headers.
    uint64_t unacked = 0;
    // Also serves as the transfer state: it is filled when a file starts and cleared after its
    // last chunk, so nonempty means a file is under way.
    std::string wire;
    size_t sentOf = 0;
    uint32_t fileId = 0;
    uint32_t lastDone = 0;
    uint32_t filesDone = 0;
    bool faultDone = false;
    bool chunkToggle = false;
    auto waitingSince = Clock::now();

    while (!m_stop) {
        // Waits for the client only when nothing can go out: a finished
        // file with requests queued starts the next one at once.
        const bool canSend = wire.empty() ? !requests.empty() : unacked < window;
        if (!readSome(canSend ? 0 : 5))
            return;
        while (in.size() >= 4) {
            uint16_t size;
            memcpy(&size, in.data() + 2, 2);
            // A size below the header's own 4 bytes ends the connection; a size of 0 would remove
            // nothing and loop forever.
            if (size < 4)
                return;
            // An incomplete packet stays in the buffer until more bytes arrive.
            if (in.size() < size)
                break;
            const std::string packet = in.substr(0, size);
            in.erase(0, size);
            // Later replies carry the sequence byte of the client's latest packet.
            seq = static_cast<uint8_t>(packet[0]);
            switch (static_cast<uint8_t>(packet[1])) {
            case 3: {
                std::lock_guard<std::mutex> l(m_lock);
                // Each request takes 8 bytes after the header, so a 20-byte packet holds two. A
                // trailing partial pair is ignored.
                for (size_t i = 4; i + 8 <= packet.size(); i += 8) {
                    requests.push_back({Get32(packet, i), Get32(packet, i + 4)});
                    ++m_requests;
                }
                break;
            }
            case 7:
                // Limited to what is outstanding, because the subtraction is unsigned:
                // acknowledging 1500 with 1000 open gives 0. This can happen once the timeout
                // below has cleared the count.
                unacked -= std::min<uint64_t>(unacked, Get32(packet, 4));
                waitingSince = Clock::now();
                break;
            case 15:
                if (!SendAll(fd, Packet(seq, 15, U32(lastDone))))
                    return;
                break;
            case 16:
                window = Get32(packet, 8);
                break;
            default:
                break;
            }
        }
        if (wire.empty() && !requests.empty()) {
            const auto [id, asked] = requests.front();
            requests.pop_front();
            std::string content;
            uint32_t checksum = 0;
            const std::string *reference = nullptr;
            {
                std::lock_guard<std::mutex> l(m_lock);
                if (id == a && (asked == kTableVersion || asked == kProgramVersion)) {
                    content = asked == kTableVersion ? m_table : m_program;
                    checksum = asked == kTableVersion ? m_tableCrc : m_programCrc;
                } else if (auto it = m_files.find(id); it != m_files.end()) {
                    const Version &current = it->second.back();
                    content = current.bytes;
                    checksum = current.checksum;
                    for (const Version &v : it->second) {
                        // With versions 1, 2 and 3 stored, asking with 1 picks 1 as reference.
                        // Asking with 0, with the current 3 or with an unknown 9 leaves none, and
                        // the whole file is sent.
                        if (asked && v.version == asked && v.version != current.version)
                            reference = &v.bytes;
                    }
                    if (!reference && !current.wholeWire.empty())
                        wire = current.wholeWire;
                }
                // Compressed while the lock is held, because reference points into m_files and an
                // AddFile could move those versions.
                if (!content.empty() && wire.empty())
                    wire = Compress(content, reference);
                m_deltas += reference ? 1 : 0;
            }
            if (content.empty())
                continue;  // unknown files are not answered
            if (script.fault == FcPeerFault::kBadChecksum && id == script.faultId && !faultDone) {
                ++checksum;
                faultDone = true;
            }
            if (script.fault == FcPeerFault::kBadChecksumAlways && id == script.faultId)
                ++checksum;
            fileId = id;
            sentOf = 0;
            waitingSince = Clock::now();
            // The start packet gives both the plain and the compressed size, and must precede the
            // data packets.
            if (!SendAll(fd, Packet(seq, 5,
                                    U32(id) + U32(static_cast<uint32_t>(content.size())) +
                                        U32(static_cast<uint32_t>(wire.size())) + U32(checksum))))
                return;
        }
        // A window that was not acknowledged for a while is passed anyway,
        // as a lenient server would.
        if (!wire.empty() && unacked >= window && Clock::now() - waitingSince > std::chrono::milliseconds(200))
            unacked = 0;
        // The window is tested before a chunk and not against its size, so it can be overrun: at
        // 16000 of 16384 a 6000-byte chunk still goes out and leaves 22000 open.
        while (!wire.empty() && unacked < window) {
            chunkToggle = !chunkToggle;
            // Chunk sizes alternate, so 10000 bytes on a new connection go out as 1000, 6000, 1000
            // and 2000. The toggle carries over to the next file.
            const size_t chunk = std::min<size_t>(wire.size() - sentOf, chunkToggle ? 1000 : 6000);
            // Needs a chunk already sent, so a file that fits in one chunk never triggers this
            // fault.
            if (script.fault == FcPeerFault::kStartDuringTransfer && fileId == script.faultId && !faultDone &&
                sentOf > 0) {
                faultDone = true;
                SendAll(fd, Packet(seq, 5, U32(fileId) + U32(10) + U32(10) + U32(0)));
            }
            if (!SendAll(fd, Packet(seq, 6, wire.substr(sentOf, chunk))))
                return;
            sentOf += chunk;
            unacked += chunk;
            {
                std::lock_guard<std::mutex> l(m_lock);
                m_payload += chunk;
            }
            if (sentOf < wire.size())
                continue;
            wire.clear();
            lastDone = fileId;
            timespec cpu{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
            // Updated only when a file completes, so CpuNs does not include a transfer still
            // running.
            m_cpuNs.store(uint64_t(cpu.tv_sec) * 1000000000u + uint64_t(cpu.tv_nsec));
            ++filesDone;
            {
                std::lock_guard<std::mutex> l(m_lock);
                ++m_sent[fileId];
            }
            if (script.fault == FcPeerFault::kDuplicateFile && fileId == script.faultId && !faultDone) {
                faultDone = true;
                // Put at the front, so the repeat precedes other queued files. Version 0 asks for
                // the whole file, and faultDone keeps it to one repeat.
                requests.push_front({fileId, 0});
            }
            // These faults follow the first completed file of the connection. The sequence fault
            // turns 241 into 243, and the cast lets higher values wrap within a byte.
            if (!faultDone && filesDone == 1) {
                std::string bad;
                if (script.fault == FcPeerFault::kBadSequence)
                    bad = Packet(static_cast<uint8_t>(seq + 2), 9, "");
                else if (script.fault == FcPeerFault::kType4)
                    bad = Packet(seq, 4, std::string(8, '\0'));
                else if (script.fault == FcPeerFault::kShortPacket)
                    bad = Packet(seq, 9, "", 3);
                if (!bad.empty()) {
                    faultDone = true;
                    SendAll(fd, bad);
                }
            }
            // Counts transfers completed on this connection, a duplicate included.
            if (script.closeAfterFiles && filesDone >= script.closeAfterFiles)
                return;
        }
    }
}
