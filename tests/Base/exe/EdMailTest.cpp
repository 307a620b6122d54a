// The crash-report mailer against two peers: a real SMTP server (python's
// aiosmtpd, whose parser and python's email module read what was sent) and
// a scripted relay that shapes its replies to reach the dialogue's edges.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Base/exe/EdMail.h"
#include "Base/exe/ExeApi.h"
#include "LoopbackServer.h"
#include "Platform/PlatServices.h"
#include "Platform/PlatSocket.h"
#include "TestSupport/PythonPeer.h"
#include "TestSupport/TestSupport.h"

namespace {

// Starts aiosmtpd on 127.0.0.1 at the given port (0: a free one). For each
// message it writes "<path>" (atomically): the envelope sender, the
// recipients joined by ",", the parsed headers and then the body, as
// python's email module reads them, separated by lines of "----".
constexpr const char *kSmtpPeer = R"PY(
import os, socket, sys, time, email
from aiosmtpd.controller import Controller
port, path = int(sys.argv[1]), sys.argv[2]
if port == 0:
    s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
class Handler:
    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.content)
        parts = [envelope.mail_from, ",".join(envelope.rcpt_tos), msg["From"], msg["To"], msg["Subject"],
                 msg.get_content_type(), str(msg.get_content_charset()),
                 msg.get_payload(decode=True).decode("utf-8")]
        with open(path + ".tmp", "w", newline="") as f:
            f.write("\n----\n".join(parts))
        os.rename(path + ".tmp", path)
        return "250 OK"
try:
    c = Controller(Handler(), hostname="127.0.0.1", port=port)
    c.start()
except Exception:
    print(0, flush=True)
    sys.exit(0)
print(port, flush=True)
while True:
    time.sleep(1)
)PY";

// The scripted relay: argv[1] is "mode:path". It writes everything it
// received to path when the connection ends (atomically). Every command is
// answered with a two-line continuation before the final line. Modes:
// plain; split (replies dribble out three bytes at a time); long (a
// greeting line longer than the mailer's buffer); closeafter (closes as
// soon as the message has arrived); closebefore354 (closes on "data").
constexpr const char *kRelay = R"PY(
import os
mode, path = sys.argv[1].split(":", 1)
def handler(conn):
    log = bytearray()
    def save():
        with open(path + ".tmp", "wb") as f:
            f.write(log)
        os.rename(path + ".tmp", path)
    def reply(text):
        try:
            if mode == "split":
                for i in range(0, len(text), 3):
                    conn.sendall(text[i:i + 3])
                    time.sleep(0.005)
            else:
                conn.sendall(text)
        except OSError:
            pass
    if mode == "long":
        reply(b"2" * 1500 + b" hello\r\n")
    else:
        reply(b"220 relay\r\n")
    buf = b""
    in_data = False
    while True:
        try:
            d = conn.recv(65536)
        except OSError:
            break
        if not d:
            break
        log.extend(d)
        buf += d
        while True:
            if in_data:
                i = buf.find(b"\r\n.\r\n")
                if i < 0:
                    break
                buf = buf[i + 5:]
                in_data = False
                if mode == "closeafter":
                    save(); conn.close(); return
                reply(b"250 queued\r\n")
                continue
            i = buf.find(b"\r\n")
            if i < 0:
                break
            cmd = buf[:i].lower().lstrip(b"\n")
            buf = buf[i + 2:]
            if cmd.startswith(b"data"):
                if mode == "closebefore354":
                    save(); conn.close(); return
                reply(b"354 go on\r\n")
                in_data = True
            elif cmd.startswith(b"quit"):
                save(); reply(b"221 bye\r\n"); conn.close(); return
            else:
                reply(b"250-one\r\n250-two\r\n250 ok\r\n")
    save()
serve(handler)
)PY";

bool HaveAiosmtpd() {
    std::string command = std::string(PythonPeer::Interpreter()) + " -c 'import aiosmtpd' >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

uint16_t PortOf(const PythonPeer &peer) {
    return static_cast<uint16_t>(atoi(peer.FirstLine().c_str()));
}

// Waits up to 10 s for a file the peer writes.
std::string AwaitFile(const std::string &path) {
    for (int i = 0; i < 1000; ++i) {
        if (access(path.c_str(), F_OK) == 0)
            return ReadWholeFile(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

std::vector<std::string> SplitParts(const std::string &text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        size_t next = text.find("\n----\n", at);
        out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            return out;
        at = next + 6;
    }
}

class EdMail : public testing::Test {
protected:
    void SetUp() override {
        EdMailSettings s{};
        StrCopyA(s.domain, "mail.vendral.test", sizeof s.domain);
        StrCopyA(s.noReply, "noreply@vendral.test", sizeof s.noReply);
        StrCopyA(s.recipients, "crash@vendral.test; triage@vendral.test", sizeof s.recipients);
        EdMailGetSettings(&m_saved);
        EdMailSetSettings(s);
        m_report.assign(kEdReportCapacity, 0);
        const char *text = "Vd crash report\n.\n..twin dots\nend of report";
        memcpy(m_report.data(), text, strlen(text));
    }
    void TearDown() override { EdMailSetSettings(m_saved); }

    int32_t Send(const std::string &relay, const char *notes, bool async = false) {
        int32_t result = -2;
        EdMailJob *job = EdSendReport("Vd", relay.c_str(), "Assert", "src\\Base\\Main.cpp", 42, notes,
                                      kEdReportCapacity, m_report.data(), !async, true, &result);
        if (async) {
            EXPECT_NE(job, nullptr);
            if (!job)
                return -2;
            result = EdMailJobWait(job, 20000);
            EdMailJobRelease(job);
        }
        return result;
    }
    std::string Relay(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

    TempDir m_dir;
    std::vector<char> m_report;
    EdMailSettings m_saved{};
};

TEST_F(EdMail, SmtpServerReceivesReportIntactAfterLeadingLineFeed) {
    if (!HaveAiosmtpd())
        GTEST_SKIP() << "python3-aiosmtpd is not installed";
    std::string path = m_dir.Path() + "/mail";
    PythonPeer peer(kSmtpPeer, {"0", path});
    ASSERT_NE(PortOf(peer), 0);
    EdSetReplyAddress(u"player@vendral.test");
    ASSERT_EQ(Send(Relay(PortOf(peer)), "it froze\nat login", true), 0);
    std::vector<std::string> parts = SplitParts(AwaitFile(path));
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_EQ(parts[0], "noreply@vendral.test");
    EXPECT_EQ(parts[1], "crash@vendral.test,triage@vendral.test");
    EXPECT_EQ(parts[2], "noreply@vendral.test <noreply@vendral.test>");
    EXPECT_EQ(parts[3], "crash@vendral.test; triage@vendral.test");
    EXPECT_EQ(parts[4], "Error:Assert Vd (Main.cpp:42) (notes)");
    EXPECT_EQ(parts[5], "text/plain");
    EXPECT_EQ(parts[6], "utf-8");
    // The lone "." and the line of two dots come back as written: the
    // mailer stuffed them and the server took the stuffing off.
    EXPECT_EQ(parts[7],
              "Vd crash report\r\n.\r\n..twin dots\r\nend of report\r\n*--> Email from <--*\r\n"
              "player@vendral.test\r\n\r\nUser notes:\r\nit froze\r\nat login\r\n\r\n");
}

TEST_F(EdMail, SmtpServerOnPort25GetsNoLeadingByteAndNoNotesBlock) {
    if (!HaveAiosmtpd())
        GTEST_SKIP() << "python3-aiosmtpd is not installed";
    std::string path = m_dir.Path() + "/mail";
    PythonPeer peer(kSmtpPeer, {"25", path});
    if (PortOf(peer) != 25)
        GTEST_SKIP() << "port 25 cannot be bound here";
    ASSERT_EQ(Send("127.0.0.1", ""), 0);
    std::vector<std::string> parts = SplitParts(AwaitFile(path));
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_EQ(parts[4], "Error:Assert Vd (Main.cpp:42)");
    EXPECT_EQ(parts[7].find("User notes"), std::string::npos);
}

TEST_F(EdMail, ScriptedRelayOutcomes) {
    struct Case {
        const char *mode;
        int32_t result;
        bool messageArrives;
    };
    const Case cases[] = {
        {"plain", 0, true},
        {"split", 0, true},            // replies dribble in across receives
        {"long", 1, false},            // a reply line longer than the buffer
        {"closeafter", 0, true},       // only the reply to the message is lost
        {"closebefore354", 1, false},  // the peer leaves before the data
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        std::string path = m_dir.Path() + "/" + c.mode;
        LoopbackServer relay(kRelay, std::string(c.mode) + ":" + path);
        ASSERT_NE(relay.Port(), 0);
        EXPECT_EQ(Send(Relay(relay.Port()), ""), c.result);
        std::string got = AwaitFile(path);
        EXPECT_EQ(got.find("\r\n.\r\n") != std::string::npos, c.messageArrives);
        if (strcmp(c.mode, "plain") == 0) {
            // One byte first (not port 25), then the commands in order, each
            // recipient of "a; b" on its own.
            const char *expected =
                "\nhelo mail.vendral.test\r\nmail from:<noreply@vendral.test>\r\n"
                "rcpt to:<crash@vendral.test>\r\nrcpt to:<triage@vendral.test>\r\ndata\r\n"
                "From: noreply@vendral.test <noreply@vendral.test>\r\n"
                "To: crash@vendral.test; triage@vendral.test\r\nSubject: Error:Assert Vd (Main.cpp:42)\r\n"
                "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n"
                "Vd crash report\r\n..\r\n...twin dots\r\nend of report\r\n*--> Email from <--*\r\n";
            EXPECT_EQ(got.substr(0, strlen(expected)), expected);
            EXPECT_NE(got.find("\r\n\r\n\r\n.\r\nquit\r\n"), std::string::npos);
        }
    }
}

// Sends at most 5 bytes a call, or fails every send from the nth call on.
int g_sendCalls;
int g_failFrom;
int64_t ShortSend(int fd, const PlatIoSlice *slices, int count) {
    ++g_sendCalls;
    if (g_failFrom && g_sendCalls >= g_failFrom)
        return -EPIPE;
    PlatIoSlice one{slices[0].data, slices[0].size < 5 ? slices[0].size : 5};
    (void)count;
    return PlatHostSocketSend(fd, &one, 1);
}

TEST_F(EdMail, ShortSendsStillDeliverWholeMailAndAFailedSendFails) {
    PlatServices table = PlatHostServices();
    table.socketSend = ShortSend;
    const PlatServices *before = PlatSetServices(&table);
    std::string full = m_dir.Path() + "/short";
    {
        g_sendCalls = 0;
        g_failFrom = 0;
        LoopbackServer relay(kRelay, "plain:" + full);
        EXPECT_EQ(Send(Relay(relay.Port()), "note"), 0);
        std::string got = AwaitFile(full);
        EXPECT_NE(got.find("end of report\r\n*--> Email from <--*\r\n"), std::string::npos);
        EXPECT_NE(got.find("User notes:\r\nnote\r\n\r\n.\r\nquit\r\n"), std::string::npos);
    }
    {
        // Fail from the first piece of the message on.
        g_sendCalls = 0;
        g_failFrom = 40;
        std::string path = m_dir.Path() + "/failed";
        LoopbackServer relay(kRelay, "plain:" + path);
        EXPECT_EQ(Send(Relay(relay.Port()), ""), 1);
    }
    PlatSetServices(before);
}

TEST_F(EdMail, MissingSettingsOrUnknownRelayFailCleanly) {
    EdMailSettings empty{};
    EdMailSetSettings(empty);
    LoopbackServer relay(kRelay, "plain:" + m_dir.Path() + "/x");
    EXPECT_EQ(Send(Relay(relay.Port()), ""), 1);
    SetUp();
    EnvScope strict({{"VD_RESOLVE_STRICT", "1"}, {"VD_HOSTS", nullptr}});
    EXPECT_EQ(Send("relay.invalid:6112", ""), 1);
    EXPECT_EQ(Send(Relay(LoopbackServer::RefusedPort()), "", true), 1);
}

TEST_F(EdMail, JobRecordCutsReportAtTheEndOfTheTextArea) {
    // A report that fills the whole area is cut just before the job record,
    // which takes the last bytes (start aligned down to 8).
    memset(m_report.data(), 'x', m_report.size());
    EdMailSettings empty{};
    EdMailSetSettings(empty);
    EXPECT_EQ(Send("", ""), 1);
    size_t len = strnlen(m_report.data(), m_report.size());
    EXPECT_LT(len, m_report.size() - 2300);
    EXPECT_GT(len, m_report.size() - 2360);
}

}  // namespace
