// The crash-report mailer. Blocking dialogue over the platform's sockets:
// each wait is for readiness of the one socket, so the job needs no poller
// thread and no event context.
#include "Base/exe/EdMail.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/exe/ExeNet.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatSocket.h"
#include "Platform/PlatSocketWait.h"

namespace {

constexpr uint32_t kDefaultPort = 25;
constexpr uint32_t kReplyBufferSize = 1461;

// The job record at the end of the report's text area.
struct MailJobRecord {
    const char *report;
    uint32_t port;
    char host[128];
    char reply[128];
    char subject[512];
    char notes[1554];
};

// Never destroyed: a crash may mail while the program ends.
OsCritSect *SettingsLock() {
    static OsCritSect section;
    static OsCritSect *const ready = OsCritInit(&section);
    return ready;
}
EdMailSettings g_settings;
char g_replyAddress[128];
bool g_replySet;

}  // namespace

struct EdMailJob {
    MailJobRecord *record;
    EdMailSettings settings;
    PlatThread *thread;
    std::atomic<int32_t> result;
    std::atomic<int32_t> refs;
};

void EdMailSetSettings(const EdMailSettings &settings) {
    OsCritEnter(SettingsLock());
    StrCopyA(g_settings.relay, settings.relay, sizeof g_settings.relay);
    StrCopyA(g_settings.domain, settings.domain, sizeof g_settings.domain);
    StrCopyA(g_settings.noReply, settings.noReply, sizeof g_settings.noReply);
    StrCopyA(g_settings.recipients, settings.recipients, sizeof g_settings.recipients);
    OsCritLeave(SettingsLock());
}

void EdMailGetSettings(EdMailSettings *settings) {
    OsCritEnter(SettingsLock());
    *settings = g_settings;
    OsCritLeave(SettingsLock());
}

void EdSetReplyAddress(const char16_t *address) {
    char ansi[sizeof g_replyAddress] = {};
    OsWideToAnsi(ansi, address, static_cast<int32_t>(sizeof ansi));
    ansi[sizeof ansi - 1] = 0;
    OsCritEnter(SettingsLock());
    memcpy(g_replyAddress, ansi, sizeof ansi);
    g_replySet = true;
    OsCritLeave(SettingsLock());
}

namespace {

class SmtpSession {
public:
    explicit SmtpSession(int fd) : m_fd(fd) {}

    // Sends every byte, waiting while the socket's buffer is full. False when
    // the connection fails.
    bool SendAll(const char *data, size_t size) {
        while (size > 0) {
            PlatIoSlice slice{data, size};
            uint32_t error = 0;
            int64_t sent = PlatSocketSend(m_fd, &slice, 1, &error);
            if (sent < 0) {
                if (error != kWsaEwouldblock || !PlatSocketWaitReady(m_fd, true, -1))
                    return false;
                continue;
            }
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }
    bool Send(const char *text) { return SendAll(text, strlen(text)); }

    // The message body with SMTP transparency: every line end goes as CRLF
    // (a lone CR or LF included) and a line starting with "." gets a second
    // one, so that no text can end the data early.
    bool SendBody(const char *text) {
        char out[1024];
        size_t n = 0;
        for (const char *p = text; *p; ++p) {
            if (n + 4 > sizeof out) {
                if (!SendAll(out, n))
                    return false;
                n = 0;
            }
            char c = *p;
            if (m_pendingCr) {
                m_pendingCr = false;
                out[n++] = '\n';
                m_lineStart = true;
                if (c == '\n')
                    continue;
            }
            if (c == '\r') {
                out[n++] = '\r';
                m_pendingCr = true;
                continue;
            }
            if (c == '\n') {
                out[n++] = '\r';
                out[n++] = '\n';
                m_lineStart = true;
                continue;
            }
            if (m_lineStart && c == '.')
                out[n++] = '.';
            out[n++] = c;
            m_lineStart = false;
        }
        return SendAll(out, n);
    }
    // Closes a line the body left open at a lone CR.
    bool EndBody() {
        if (!m_pendingCr)
            return true;
        m_pendingCr = false;
        return SendAll("\n", 1);
    }

    // Waits for a reply line starting with prefix ('?' any character).
    bool Await(const char *prefix) {
        for (;;) {
            for (uint32_t at = 0; at + 4 <= m_kept;) {
                if (Matches(m_buffer + at, prefix)) {
                    uint32_t used = at + 4;
                    memmove(m_buffer, m_buffer + used, m_kept - used);
                    m_kept -= used;
                    m_buffer[m_kept] = 0;
                    return true;
                }
                const char *lf = static_cast<const char *>(memchr(m_buffer + at, '\n', m_kept - at));
                if (!lf)
                    break;
                at = static_cast<uint32_t>(lf - m_buffer) + 1;
            }
            // Drop the complete lines, keep an incomplete tail.
            for (uint32_t i = m_kept; i > 0; --i) {
                if (m_buffer[i - 1] == '\n') {
                    memmove(m_buffer, m_buffer + i, m_kept - i);
                    m_kept -= i;
                    break;
                }
            }
            uint32_t space = kReplyBufferSize - m_kept - 1;
            if (space == 0)
                return false;  // a reply line longer than the buffer
            int64_t got = Receive(m_buffer + m_kept, space);
            if (got <= 0)
                return false;
            m_kept += static_cast<uint32_t>(got);
            m_buffer[m_kept] = 0;
        }
    }

private:
    static bool Matches(const char *text, const char *prefix) {
        for (int i = 0; i < 4; ++i)
            if (prefix[i] != '?' && prefix[i] != text[i])
                return false;
        return true;
    }
    int64_t Receive(char *out, uint32_t size) {
        for (;;) {
            uint32_t error = 0;
            int64_t got = PlatSocketReceive(m_fd, out, size, &error);
            if (got >= 0)
                return got;
            if (error != kWsaEwouldblock || !PlatSocketWaitReady(m_fd, false, -1))
                return -1;
        }
    }

    int m_fd;
    char m_buffer[kReplyBufferSize] = {};
    uint32_t m_kept = 0;
    bool m_pendingCr = false;
    bool m_lineStart = true;
};

// Connects a blocking-style socket to one address; -1 when it cannot.
int Connect(uint32_t ip, uint32_t port, bool *openFailed) {
    uint32_t error = 0;
    int fd = PlatSocketOpen(0, 0, &error);
    if (fd < 0) {
        *openFailed = true;
        return -1;
    }
    ExeNetAddr addr{};
    addr.family = kExeAddrFamilyInet;
    addr.ip = ip;
    ExeAddrSetPort(port, &addr);
    error = PlatSocketConnect(fd, &addr);
    if (error == kWsaEwouldblock || error == kWsaEinprogress) {
        uint8_t peer[16];
        error = PlatSocketWaitReady(fd, true, -1) ? PlatSocketConnectResult(fd, peer) : kWsaEtimedout;
    }
    if (error != 0) {
        PlatSocketClose(fd);
        return -1;
    }
    return fd;
}

bool SendMessage(SmtpSession &s, const MailJobRecord &job, const EdMailSettings &settings) {
    const char *noReply = settings.noReply;
    return s.Send("From: ") && s.Send(noReply) && s.Send(" <") && s.Send(noReply) && s.Send(">\r\nTo: ") &&
           s.Send(settings.recipients) && s.Send("\r\nSubject: ") && s.Send(job.subject) &&
           s.Send("\r\nContent-Type: text/plain; charset=\"utf-8\"") && s.Send("\r\n\r\n") &&
           s.SendBody(job.report) && s.SendBody("\r\n*--> Email from <--*\r\n") && s.SendBody(job.reply) &&
           s.SendBody("\r\n\r\n") && s.SendBody(job.notes) && s.EndBody() && s.Send("\r\n.\r\n");
}

// The dialogue: 0 when the report was sent, 1 otherwise.
int32_t RunDialogue(SmtpSession &s, const MailJobRecord &job, const EdMailSettings &settings) {
    static const char *const kPrefix[6] = {"2?? ", "2?? ", "2?? ", "2?? ", "354 ", "2?? "};
    const char *cursor = settings.recipients;
    char line[640];
    for (uint32_t state = 0; state < 6;) {
        if (!s.Await(kPrefix[state]))
            return state == 5 ? 0 : 1;  // only the reply to the message lost: it was sent
        bool sent = true;
        switch (state) {
        case 0:
            StrPrintfA(line, sizeof line, "helo %s\r\n", settings.domain);
            sent = s.Send(line);
            state = 1;
            break;
        case 1:
            StrPrintfA(line, sizeof line, "mail from:<%s>\r\n", settings.noReply);
            sent = s.Send(line);
            cursor = settings.recipients;
            state = 2;
            break;
        case 2: {
            while (*cursor == ' ' || *cursor == '\t')
                ++cursor;
            const char *semi = strchr(cursor, ';');
            int32_t len = semi ? static_cast<int32_t>(semi - cursor) : static_cast<int32_t>(strlen(cursor));
            StrPrintfA(line, sizeof line, "rcpt to:<%.*s>\r\n", len, cursor);
            sent = s.Send(line);
            if (semi) {
                cursor = semi + 1;
            } else {
                state = 3;
            }
            break;
        }
        case 3:
            sent = s.Send("data\r\n");
            state = 4;
            break;
        case 4:
            sent = SendMessage(s, job, settings);
            state = 5;
            break;
        default:
            // Sending the closing command may fail: the message is through.
            s.Send("quit\r\n");
            state = 6;
            break;
        }
        if (!sent)
            return 1;
    }
    return 0;
}

int32_t RunMailer(const MailJobRecord &job, const EdMailSettings &settings) {
    if (!job.host[0] || !settings.domain[0] || !settings.noReply[0] || !settings.recipients[0])
        return 1;
    uint32_t ips[kExeResolveMax];
    uint32_t count = ExeResolveDefault(job.host, ips, kExeResolveMax);
    int fd = -1;
    for (uint32_t i = 0; i < count && fd < 0; ++i) {
        bool openFailed = false;
        fd = Connect(ips[i], job.port, &openFailed);
        if (openFailed)
            return 1;
    }
    if (fd < 0)
        return 1;
    int32_t result = 1;
    {
        SmtpSession session(fd);
        if (job.port == kDefaultPort || session.SendAll("\n", 1))
            result = RunDialogue(session, job, settings);
    }
    PlatSocketClose(fd);
    return result;
}

void ReleaseRef(EdMailJob *job) {
    if (job->refs.fetch_sub(1) == 1) {
        job->~EdMailJob();
        MemFree(job);
    }
}

uint32_t MailThread(void *argument) {
    auto *job = static_cast<EdMailJob *>(argument);
    int32_t result = RunMailer(*job->record, job->settings);
    job->result.store(result);
    ReleaseRef(job);
    return static_cast<uint32_t>(result);
}

}  // namespace

int32_t EdMailJobResult(const EdMailJob *job) {
    return job->result.load();
}

int32_t EdMailJobWait(EdMailJob *job, int32_t waitMs) {
    if (job->thread && PlatThreadJoin(job->thread, waitMs < 0 ? UINT32_MAX : static_cast<uint32_t>(waitMs)))
        job->thread = nullptr;
    return job->result.load();
}

void EdMailJobRelease(EdMailJob *job) {
    if (!job)
        return;
    if (job->thread)
        PlatThreadClose(job->thread);
    ReleaseRef(job);
}

EdMailJob *EdSendReport(const char *programName, const char *relay, const char *kind, const char *file,
                        uint32_t line, const char *notes, uint32_t capacity, char *reportText, bool synchronous,
                        bool includeReply, int32_t *syncResult) {
    if (syncResult)
        *syncResult = 1;
    if (!reportText || capacity < sizeof(MailJobRecord) + 8)
        return nullptr;
    EdMailSettings settings;
    EdMailGetSettings(&settings);

    // Source file name without its folders.
    const char *cut = file ? file : "";
    for (const char *p = cut; *p; ++p)
        if (*p == '\\' || *p == '/')
            cut = p + 1;

    // The record in the last bytes of the text area, its start aligned down.
    uintptr_t end = reinterpret_cast<uintptr_t>(reportText) + capacity;
    uintptr_t start = (end - sizeof(MailJobRecord)) & ~static_cast<uintptr_t>(7);
    auto *record = reinterpret_cast<MailJobRecord *>(start);
    memset(record, 0, sizeof *record);
    reinterpret_cast<char *>(start)[-1] = 0;
    record->report = reportText;

    StrCopyA(record->host, relay ? relay : settings.relay, sizeof record->host);
    record->port = kDefaultPort;
    if (char *colon = strchr(record->host, ':')) {
        *colon = 0;
        uint32_t port = 0;
        for (const char *p = colon + 1; *p >= '0' && *p <= '9'; ++p)
            port = port * 10 + static_cast<uint32_t>(*p - '0');
        record->port = port;
    }

    OsCritEnter(SettingsLock());
    StrCopyA(record->reply, includeReply && g_replySet ? g_replyAddress : settings.noReply, sizeof record->reply);
    OsCritLeave(SettingsLock());

    bool hasNotes = notes && notes[0];
    StrPrintfA(record->subject, sizeof record->subject, "Error:%s %s (%s:%u)%s", kind ? kind : "",
               programName ? programName : "", cut, line, hasNotes ? " (notes)" : "");
    if (hasNotes)
        StrPrintfA(record->notes, sizeof record->notes, "User notes:\r\n%s\r\n", notes);

    if (synchronous) {
        int32_t result = RunMailer(*record, settings);
        if (syncResult)
            *syncResult = result;
        return nullptr;
    }
    void *memory = MEM_ALLOC(sizeof(EdMailJob), kMemZero);
    auto *job = new (memory) EdMailJob();
    job->record = record;
    job->settings = settings;
    job->result.store(-1);
    job->refs.store(2);
    job->thread = PlatThreadCreate(MailThread, job, "EdMail");
    if (!job->thread) {
        job->~EdMailJob();
        MemFree(job);
        if (syncResult)
            *syncResult = 1;
        return nullptr;
    }
    return job;
}
