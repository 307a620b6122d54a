// Mailing a crash report: a minimal SMTP dialogue with a relay, run on a
// thread of its own or on the caller's. The job lives in the last bytes of
// the report's own text area, so that a report can be mailed without any
// other memory.
//
// Nothing in the program mails on its own: the crash dialog (when there is
// one) starts a send, and the front end sets the reply address after login.
#pragma once

#include <cstdint>

// The mail settings: the relay ("host" or "host:port", the default port
// being 25), the sender's mail domain for the greeting, the no-reply mailbox
// (envelope sender and "From:") and the report mailboxes ("a; b": each one a
// recipient). Empty by default, so that a send fails cleanly until they are
// set. Texts are cut to 127 bytes (the mailbox list to 511).
struct EdMailSettings {
    char relay[128];
    char domain[128];
    char noReply[128];
    char recipients[512];
};
void EdMailSetSettings(const EdMailSettings &settings);
void EdMailGetSettings(EdMailSettings *settings);

// Sets the reply address the mail carries when asked to (at most 127 bytes
// of ANSI text; longer addresses are cut). Until then it is the no-reply
// mailbox.
void EdSetReplyAddress(const char16_t *address);

// One send in progress. Results: -1 while it runs, 0 sent, 1 failed.
struct EdMailJob;
int32_t EdMailJobResult(const EdMailJob *job);
// Waits at most waitMs (negative: without limit) for the job; its result.
int32_t EdMailJobWait(EdMailJob *job, int32_t waitMs);
// Lets go of the handle. A job that still runs is abandoned: its thread
// ends on its own (a thread cannot be stopped safely) and frees the handle.
void EdMailJobRelease(EdMailJob *job);

// Builds the mail job at the end of the report text area (capacity bytes;
// the report text is cut just before the job) and runs it: on a new thread,
// returning its handle, or, when synchronous, on the calling thread,
// returning null with the result in *syncResult (when not null). A thread
// that cannot be started gives null and result 1. relay may be null for the
// configured relay. notes are UTF-8.
EdMailJob *EdSendReport(const char *programName, const char *relay, const char *kind, const char *file,
                        uint32_t line, const char *notes, uint32_t capacity, char *reportText, bool synchronous,
                        bool includeReply, int32_t *syncResult = nullptr);
