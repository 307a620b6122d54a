// TCP peers for the socket tests: python3 servers on 127.0.0.1 started by
// the test and stopped at the end of the scope. Nothing listens on any other
// address.
#pragma once

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Base/exe/ExeApi.h"

extern char **environ;

// Server scripts. Each binds 127.0.0.1 on a free port, prints the port on
// its first line and serves every connection on its own thread.
namespace loopback {

inline constexpr const char *kPrologue = R"PY(
import socket, sys, threading, time
srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
if len(sys.argv) > 2 and int(sys.argv[2]):
    # Set before listening, so that connections take it from their start.
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, int(sys.argv[2]))
srv.bind(("127.0.0.1", 0))
srv.listen(64)
print(srv.getsockname()[1], flush=True)
def serve(handler):
    while True:
        conn, _ = srv.accept()
        threading.Thread(target=handler, args=(conn,), daemon=True).start()
)PY";

// Sends back every byte until the peer closes.
inline constexpr const char *kEcho = R"PY(
def handler(conn):
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    while True:
        data = conn.recv(65536)
        if not data:
            break
        conn.sendall(data)
    conn.close()
serve(handler)
)PY";

// Closes every connection at once.
inline constexpr const char *kCloseAtOnce = R"PY(
def handler(conn):
    conn.close()
serve(handler)
)PY";

// Reads a 4-byte big-endian count, waits two seconds (so the sender's
// system buffers fill), sends "R" as it starts reading, then reads that many
// bytes checking the pattern byte i = (i * 7 + i // 251) & 0xFF, and answers
// "OK <count>" or "BAD <offset>".
inline constexpr const char *kSlowReader = R"PY(
def handler(conn):
    def take(n):
        out = bytearray()
        while len(out) < n:
            part = conn.recv(min(65536, n - len(out)))
            if not part:
                break
            out += part
        return bytes(out)
    head = take(4)
    count = int.from_bytes(head, "big")
    time.sleep(2.0)
    conn.sendall(b"R")
    got = 0
    bad = -1
    while got < count:
        part = conn.recv(min(65536, count - got))
        if not part:
            break
        for j, b in enumerate(part):
            i = got + j
            if b != ((i * 7 + i // 251) & 0xFF) and bad < 0:
                bad = i
        got += len(part)
    conn.sendall((("OK %d" % got) if bad < 0 and got == count else ("BAD %d" % bad)).encode())
    conn.close()
serve(handler)
)PY";

// Sends a number of bytes (given on the command line) to each connection,
// then waits for the peer to close.
inline constexpr const char *kSender = R"PY(
def handler(conn):
    conn.sendall(bytes(i & 0xFF for i in range(int(sys.argv[1]))))
    while conn.recv(65536):
        pass
    conn.close()
serve(handler)
)PY";

inline uint8_t PatternByte(uint64_t i) {
    return static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
}

}  // namespace loopback

class LoopbackServer {
public:
    // argument: the script's own (sys.argv[1]); receiveBuffer: SO_RCVBUF of
    // the connections when not 0.
    explicit LoopbackServer(const char *script, const std::string &argument = "", int receiveBuffer = 0) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string code = std::string(loopback::kPrologue) + script;
        std::string arg = argument.empty() ? "0" : argument;
        std::string rcvbuf = std::to_string(receiveBuffer);
        // The system interpreter when there is one: wrappers on PATH may take
        // seconds to start.
        const char *interpreter = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        char python[] = "python3", dashC[] = "-c";
        char *argv[] = {python, dashC, code.data(), arg.data(), rcvbuf.data(), nullptr};
        if (posix_spawnp(&m_pid, interpreter, &actions, nullptr, argv, environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        char line[32] = {};
        size_t n = 0;
        while (n < sizeof line - 1 && read(pipeFds[0], line + n, 1) == 1 && line[n] != '\n')
            ++n;
        close(pipeFds[0]);
        m_port = static_cast<uint16_t>(atoi(line));
    }
    ~LoopbackServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    uint16_t Port() const { return m_port; }
    ExeNetAddr Address() const { return LoopbackAddress(m_port); }

    static ExeNetAddr LoopbackAddress(uint16_t port) {
        ExeNetAddr a{};
        a.family = kExeAddrFamilyInet;
        a.ip = htonl(INADDR_LOOPBACK);
        ExeAddrSetPort(port, &a);
        return a;
    }

    // A port on 127.0.0.1 where nothing listens (bound, then released).
    static uint16_t RefusedPort() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin);
        socklen_t len = sizeof sin;
        getsockname(fd, reinterpret_cast<sockaddr *>(&sin), &len);
        close(fd);
        return ntohs(sin.sin_port);
    }

private:
    pid_t m_pid = 0;
    uint16_t m_port = 0;
};
