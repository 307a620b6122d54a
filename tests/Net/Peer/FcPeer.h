// The test peer's file-server mode: a loopback file server written from the
// wire description (docs/NetFileServer.md). It listens on an address of
// 127.0.0.0/8 (an ephemeral port), serves connections one after another on
// its own thread with plain POSIX sockets, announces A, B and C, and serves
// an in-memory map {file id -> versions}: a request {id, version} is answered
// with the current version, compressed with the program's coder against the
// asked version when the server has it, else plain. The announced id
// answers version 4097 with the dependency table and 4102 with the program
// file. Each connection follows a script (latency, silence, close) and may
// inject one fault.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Game-like file content for tests and benchmarks: words of a small
// vocabulary chosen by a linear congruential generator seeded with id, with
// a noise byte after a word whenever (x >> 8) & noiseMask is 0. Mirrored by
// tests/Net/filecache/make_fc_vectors.py (noise mask 15).
std::string FcPeerContent(uint32_t id, uint32_t size, uint32_t noiseMask = 15);

enum class FcPeerFault : uint32_t {
    kNone,
    kBadSequence,          // a packet with the expected sequence byte + 2
    kType4,                // a packet of type 4
    kShortPacket,          // a packet whose size field is 3
    kBadChecksum,          // the checksum of file faultId is off by one (once)
    kBadChecksumAlways,    // the checksum of file faultId is off by one every time
    kDuplicateFile,        // file faultId is sent twice
    kStartDuringTransfer,  // a second file start in the middle of file faultId
};

struct FcPeerScript {
    uint32_t latencyMs = 0;        // before the information packet
    bool silent = false;           // never sends the information packet
    uint32_t closeAfterFiles = 0;  // closes after that many files (0: never)
    FcPeerFault fault = FcPeerFault::kNone;
    uint32_t faultId = 0;
};

class FcPeer {
public:
    // ip: an address of 127.0.0.0/8 in network byte order; port 0 takes an
    // ephemeral one (peers on several addresses share one port, as the
    // client asks every server on its one client port).
    explicit FcPeer(uint32_t ip = 0x0100007F, uint16_t port = 0);
    ~FcPeer();
    FcPeer(const FcPeer &) = delete;
    FcPeer &operator=(const FcPeer &) = delete;

    uint16_t Port() const { return m_port; }
    void Announce(uint32_t a, uint32_t b, uint32_t c);
    // Adds a version of a file; the last one added is the current one.
    void AddFile(uint32_t id, uint32_t version, const std::string &bytes, uint32_t checksum);
    void SetTable(const std::string &bytes, uint32_t checksum);
    void SetProgram(const std::string &bytes, uint32_t checksum);
    // The script of the n-th connection (0-based); later ones use the last.
    void SetScript(uint32_t connection, const FcPeerScript &script);

    // How often the file was sent (complete transfers).
    uint32_t SentCount(uint32_t id) const;
    uint32_t Connections() const;
    uint32_t RequestsSeen() const;
    // Payload bytes sent in file data packets.
    uint64_t PayloadBytes() const;
    // Files sent compressed against the version the client asked with.
    uint32_t DeltasSent() const;
    // Compresses every file's current version once, so that whole files are
    // served without compressing while a client waits (benchmarks).
    void Precompress();
    // CPU time of the serving thread so far (benchmarks).
    uint64_t CpuNs() const { return m_cpuNs.load(); }
    // Waits until at least n connections were accepted; false after ms.
    bool WaitConnections(uint32_t n, uint32_t ms) const;

private:
    struct Version {
        uint32_t version;
        std::string bytes;
        uint32_t checksum;
        std::string wholeWire;  // Precompress: the plain compressed form
    };
    struct Conn;
    void Run();
    void Serve(int fd, const FcPeerScript &script);

    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::map<uint32_t, std::vector<Version>> m_files;
    std::string m_table, m_program;
    uint32_t m_tableCrc = 0, m_programCrc = 0;
    uint32_t m_a = 0, m_b = 0, m_c = 0;
    std::vector<FcPeerScript> m_scripts;
    std::map<uint32_t, uint32_t> m_sent;
    uint32_t m_connections = 0;
    uint32_t m_requests = 0;
    uint64_t m_payload = 0;
    uint32_t m_deltas = 0;
    std::atomic<uint64_t> m_cpuNs{0};
};
