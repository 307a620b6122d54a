// GcAuthCmd: the client end of the auth protocol (protocol 3): the session
// that lives on each connected auth socket, its first messages, the
// keep-alive, the server-delivered file, the machine record and the auth
// address remembered between runs, the senders, and the handlers that hand
// replies to the request queue.
//
// Thread rules: the game's event context's thread only (connection events
// through the dispatcher, messages through MsgConnReceive, the keep-alive
// through an event timer).
#include <cstring>
#include <iterator>
#include <vector>

#include "App/EvtApi.h"
#include "Base/compress/CmpApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Crc.h"
#include "Base/files/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Net/Msg/MsgApi.h"
#include "Crypt/CptApi.h"
#include "Net/gc/GcPriv.h"
#include "Platform/PlatApi.h"

namespace {

// Bits of GcAuthSession::flags. kSessionWaitHello is mirrored by the count in g_auth.waiting, so
// the two must change together. kSessionSysInfoSent limits message 15 to one per session, and
// kSessionLoggedIn is set by RecvLogin.
enum : uint32_t {
    kSessionWaitHello = 1,
    kSessionSysInfoSent = 2,
    kSessionLoggedIn = 4,
};

// Created by GcAuthOnConn on kGcConnUp and deleted there on kGcConnGone. Between kGcConnClosed and
// kGcConnGone it still exists but has already been through EndSession.
struct GcAuthSession {
    // Also the argument of the keep-alive timer, so a late firing can be matched without touching
    // a pointer that may be gone.
    uint32_t id;
    ExeSocket *socket;
    MsgConn *conn;
    // First value of the server's hello; GcAuthSendProof mixes it into the proof.
    uint32_t challenge;
    uint32_t flags;
    // Pieces of the server file collected so far, appended by RecvFilePiece and consumed by
    // FinishServerFile.
    CArray<uint8_t> file;
    bool fileDropped;  // the transfer outgrew its cap: ignore it to its end
};

struct AuthState {
    // The session the senders use: the first whose server hello arrived. It does not own the
    // session, so it must be cleared through StopBeingCurrent before the session is deleted.
    GcAuthSession *current = nullptr;
    // Number of sessions with kSessionWaitHello set; GcAuthConnStatus reports -1 while it is
    // nonzero and there is no current session.
    uint32_t waiting = 0;
    std::vector<GcAuthSession *> sessions;
    // Opened by GcAuthInit and held until the first ServerFileCrc call reads and closes it; null
    // from then on.
    HFile serverFile = nullptr;
    uint32_t fileCrc = 0;
    uint32_t language = 0;
    uint8_t machine[16] = {};
    uint32_t machineState = 0;  // 0 not made, 1 valid, 2 all zeros
    ExeNetAddr preferred{};
    // Set on the first load attempt, whether or not it found a usable record.
    bool preferredLoaded = false;
    // True once this run has written an address. Until then StorePreferred writes even an address
    // equal to the loaded one, which renews its time stamp.
    bool written = false;
    ExeNetAddr writtenAddress{};
    OsSystemInfo sysInfo{};
};
AuthState g_auth;

// ---------------------------------------------------------------------------
// Archive streams of the default archive.
// ---------------------------------------------------------------------------
bool ReadStream(uint32_t id, uint8_t stream, std::vector<uint8_t> *out) {
    char16_t name[4];
    FileIdToNameStream(id, stream, name);
    uint32_t error = 0;
    // A stream that can't be opened gives false and leaves *out as it was.
    HFile file = FileOpen(name, kFileRead, &error);
    if (!file)
        return false;
    uint32_t size = 0;
    auto *data = static_cast<uint8_t *>(FileReadAll(file, &size));
    // Copied out because the buffer goes back through FileFreeData, which still needs the open
    // file and so comes before HandleClose.
    out->assign(data, data + size);
    FileFreeData(file, data);
    HandleClose(HandleOf(file));
    return true;
}

void WriteStream(uint32_t id, uint8_t stream, const void *data, uint32_t size) {
    char16_t name[4];
    FileIdToNameStream(id, stream, name);
    uint32_t error = 0;
    // A failed open is silent: the caller gets no result and carries on with its copy in memory.
    if (HFile file = FileOpen(name, kFileWrite, &error)) {
        FileWrite(file, data, size);
        HandleClose(HandleOf(file));
    }
}

void StorePreferred(const ExeNetAddr &address) {
    // Called for its side effect: it marks the stored address as loaded. Without it, a later first
    // call would read the old record from the archive over the address set here.
    GcAuthPreferredAddress();
    g_auth.preferred = address;
    // The same address again in this run is not rewritten, so the stored time stays that of the
    // first write.
    if (g_auth.written && memcmp(&g_auth.writtenAddress, &address, sizeof address) == 0)
        return;
    // 24 bytes of address, then the time in seconds as 4 bytes. GcAuthPreferredAddress accepts a
    // stream of exactly these 28 bytes.
    uint8_t record[28];
    memcpy(record, &address, 24);
    const uint32_t now = TimeGetSeconds();
    memcpy(record + 24, &now, 4);
    WriteStream(kGcMachineFileId, kGcAddressStream, record, sizeof record);
    g_auth.written = true;
    g_auth.writtenAddress = address;
}

// ---------------------------------------------------------------------------
// The session.
// ---------------------------------------------------------------------------
void KeepAliveTimer(EvtInfo *, const void *payload);

void KeepAlive(GcAuthSession *s) {
    // The | 1 keeps the time value from ever being 0: 1000 is sent as 1001, and 0 as 1.
    const uintptr_t values[] = {0, ExeTimeGetMs() | 1};
    MsgConnSendFields(s->conn, values, 2);
    // Each call arms the next firing, so KeepAlive must be started once per session, as RecvHello
    // does; a second start would run two chains side by side.
    EvtTimerAdd(KeepAliveTimer, s->id, kGcKeepAliveSeconds);
}

void KeepAliveTimer(EvtInfo *, const void *payload) {
    EvtTimerFired fired;
    memcpy(&fired, payload, sizeof fired);
    // Compares ids rather than pointers. If the session is no longer current, nothing is sent and
    // nothing is armed again, so the chain ends here.
    if (g_auth.current && g_auth.current->id == fired.argument)
        KeepAlive(g_auth.current);
}

// Takes the session out of use for the senders and stops its keep-alive, but leaves its socket and
// its flags alone. No other session is promoted; the next server hello to arrive fills the empty
// place.
void StopBeingCurrent(GcAuthSession *s) {
    if (g_auth.current != s)
        return;
    g_auth.current = nullptr;
    EvtTimerRemove(KeepAliveTimer, s->id);
}

// Takes the session out of the shared state without freeing it. It can run more than once, for
// example on kGcConnClosed and then on kGcConnGone: the flags cleared by the first call make the
// second do nothing. With message false a lost login is dropped silently.
void EndSession(GcAuthSession *s, bool message) {
    // Clearing the bit along with the decrement keeps g_auth.waiting from being lowered twice for
    // one session.
    if (s->flags & kSessionWaitHello) {
        s->flags &= ~kSessionWaitHello;
        --g_auth.waiting;
    }
    StopBeingCurrent(s);
    // After a logout the bit is already clear, so the closing socket is not reported as a lost
    // connection.
    if (s->flags & kSessionLoggedIn) {
        s->flags &= ~kSessionLoggedIn;
        if (message) {
            LogPrintf(0, "Login server connection lost");
            GcPostSessionState();
        }
    }
}

// Leaves the array empty but initialised, ready for another transfer on the same session. It also
// clears fileDropped, so a caller that wants the flag set must set it after this call.
void FreeFile(GcAuthSession *s) {
    ArrayDestroy(&s->file);
    ArrayInit(&s->file, 256);
    s->fileDropped = false;
}

// Callback given to MsgConnCreate, which runs before the session object exists; the session
// pointer is handed over later, through MsgConnReceive. A nonzero code returns 0 with nothing
// sent.
int GcAuthHello(void *arg, uint32_t code) {
    if (code != 0)
        return 0;
    auto *s = static_cast<GcAuthSession *>(arg);
    // Code 1 as a whole record: {code, user name, computer name}, 32
    // characters of room each.
    uint8_t record[4 + 64 + 64] = {};
    // The record is zeroed, so setting the low byte makes the little-endian u32 code 1.
    record[0] = 1;
    char16_t name[32];
    OsGetUserName(32, name);
    // Copies the characters without their terminator and relies on the zeroed record to end the
    // text. A name of 4 characters fills bytes 4 to 11, and the rest of its 64 bytes stays zero.
    memcpy(record + 4, name, 2 * StrLenW(name));
    OsGetComputerName(32, name);
    // The second text starts at 4 + 64 = 68, as the two Str(32) fields of kSend1 require.
    memcpy(record + 68, name, 2 * StrLenW(name));
    MsgConnSend(s->conn, sizeof record, record);
    // Values go in the order of the kSend layout with the code first; blobs and strings are passed
    // as pointers cast to uintptr_t.
    const uintptr_t hello[] = {2, kGcBuildNumber, reinterpret_cast<uintptr_t>(GcMachineRecord())};
    MsgConnSendFields(s->conn, hello, 3);
    // Delivers a language chosen while there was no session to send it through; 0 means none has
    // been set.
    if (g_auth.language) {
        const uintptr_t language[] = {22, g_auth.language};
        MsgConnSendFields(s->conn, language, 2);
    }
    MsgConnFlushPending(s->conn);
    MsgConnSetNoDelay(s->conn, 0);
    GcConnAttach(s->conn);
    return 1;
}

// Reads the file opened by GcAuthInit on the first call and answers from g_auth.fileCrc after
// that. With no such file the result is 0 until FinishServerFile accepts a delivered one.
uint32_t ServerFileCrc() {
    if (g_auth.serverFile) {
        uint32_t size = 0;
        void *data = FileReadAll(g_auth.serverFile, &size);
        g_auth.fileCrc = CrcCompute(0, data, size);
        FileFreeData(g_auth.serverFile, data);
        HandleClose(HandleOf(g_auth.serverFile));
        g_auth.serverFile = nullptr;
    }
    return g_auth.fileCrc;
}

// The end of a server-delivered file: {u32 size, u32 CRC, compressed}.
void FinishServerFile(GcAuthSession *s) {
    const uint32_t n = ArrayGetCount(&s->file);
    // The header alone is 8 bytes. A shorter or dropped transfer skips to the cleanup below and
    // leaves the stored file and its CRC unchanged.
    if (!s->fileDropped && n >= 8) {
        const uint32_t size = LeU32(s->file.data);
        const uint32_t crc = LeU32(s->file.data + 4);
        // The size comes from the message, so it is capped before it is used to allocate memory.
        if (size <= kGcServerFileMax) {
            // The extra byte keeps out.data() a real pointer when size is 0, since an empty vector
            // may return null.
            std::vector<uint8_t> out(size + 1);
            // The CRC covers the decompressed bytes, so it can be checked only after decompression
            // has succeeded.
            if (CmpDecompress(out.data(), size, s->file.data + 8, n - 8, nullptr, 0) &&
                CrcCompute(0, out.data(), size) == crc) {
                // A valid transfer with size 0 is the order to delete the stored file.
                if (size) {
                    WriteStream(kGcServerFileId, 0, out.data(), size);
                } else {
                    FileDeleteId(nullptr, kGcServerFileId);
                }
                // Keeps the cached CRC in step with the archive, so the next message 35 describes
                // the new file without reading it again.
                g_auth.fileCrc = crc;
            }
        }
    }
    // Reached on success and on rejection alike: the collected bytes are discarded and
    // GcOnServerFile is told in both cases.
    FreeFile(s);
    GcOnServerFile();
}

// ---------------------------------------------------------------------------
// Receive handlers: a record {u32 code, fields in place} and the session.
// ---------------------------------------------------------------------------
struct Rec {
    // Start of the record. Blob and Str return pointers into it, so what they return lives no
    // longer than the record does.
    const uint8_t *p;
    // Starts past the u32 code. From there a handler must read its fields in the order and at the
    // full width of its kRecv layout, because one skipped or misjudged field shifts everything
    // after it.
    uint32_t at = 4;
    explicit Rec(const void *record) : p(static_cast<const uint8_t *>(record)) {}
    // Also reads kByte and kAuthShort fields, which take a whole 4-byte slot in the record
    // although they are declared narrower.
    uint32_t Int() {
        at += 4;
        return LeU32(p + at - 4);
    }
    const uint8_t *Blob(uint32_t n) {
        at += n;
        return p + at - n;
    }
    // max counts UTF-16 units, and the cursor moves by the field's full room whatever the text's
    // length: Str(20) moves it 40 bytes.
    const char16_t *Str(uint32_t max) {
        at += 2 * max;
        return reinterpret_cast<const char16_t *>(p + at - 2 * max);
    }
    ExeNetAddr Address() {
        ExeNetAddr a;
        memcpy(&a, Blob(24), 24);
        return a;
    }
};

GcAuthSession *Session(void *arg) {
    return static_cast<GcAuthSession *>(arg);
}

int RecvIgnore(const void *, void *) {
    return 1;
}

int RecvHello(const void *record, void *arg) {
    Rec r(record);
    GcAuthSession *s = Session(arg);
    // Stored even when another session is current; each session keeps its own challenge.
    s->challenge = r.Int();
    const uint32_t value = r.Int();
    // Two sockets can come up before either hello arrives. The first hello wins, and a later
    // session keeps its waiting bit until EndSession clears it.
    if (!g_auth.current) {
        g_auth.current = s;
        KeepAlive(s);
        // Tells the server which delivered file the client holds; this is the first use of the
        // file opened at start.
        const uintptr_t crc[] = {35, ServerFileCrc()};
        MsgConnSendFields(s->conn, crc, 2);
        if (s->flags & kSessionWaitHello) {
            s->flags &= ~kSessionWaitHello;
            --g_auth.waiting;
        }
    }
    GcOnHello(value);
    return 1;
}

int RecvUnused(const void *record, void *) {
    GcReplyUnused(Rec(record).Int());
    return 1;
}

int RecvResult(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    // The handlers keep at most one cursor read inside a call's argument list. C++ does not fix
    // the order in which arguments are evaluated, so two reads there could swap fields.
    GcReplyResult(serial, r.Int());
    return 1;
}

int RecvText(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    GcReplyText(serial, r.Str(2048));
    return 1;
}

int RecvAccountDetails(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    // Must repeat the string widths of kRecv5 in the same order.
    static constexpr uint32_t kWidths[7] = {28, 28, 32, 32, 12, 28, 28};
    const char16_t *texts[7];
    for (uint32_t i = 0; i < 7; ++i)
        texts[i] = r.Str(kWidths[i]);
    GcReplyAccountDetails(serial, texts);
    return 1;
}

int RecvCharacter(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    const uint8_t *key = r.Blob(16);
    const uint32_t value = r.Int();
    const char16_t *name = r.Str(20);
    const uint32_t size = r.Int();
    // The 64 bytes are the array's full room in kRecv7; size says how many of them were sent.
    GcReplyCharacter(serial, key, name, size, r.Blob(64), value);
    return 1;
}

int RecvAddress(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    const int32_t region = static_cast<int32_t>(r.Int());
    const ExeNetAddr address = r.Address();
    GcReplyAddress(serial, region, &address, r.Int());
    return 1;
}

int RecvGameServer(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    const uint32_t a = r.Int();
    const uint32_t b = r.Int();
    const ExeNetAddr address = r.Address();
    GcReplyGameServer(serial, a, b, &address, r.Int());
    return 1;
}

int RecvFriendPending(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    const uint32_t value = r.Int();
    GcOnFriendPending(serial, value, r.Str(20));
    return 1;
}

int RecvFriendRename(const void *record, void *) {
    Rec r(record);
    const uint32_t value = r.Int();
    const char16_t *name = r.Str(20);
    GcOnFriendRename(value, name, r.Str(20));
    return 1;
}

int RecvWhisper(const void *record, void *) {
    Rec r(record);
    const uint32_t value = r.Int();
    const char16_t *name = r.Str(20);
    GcOnWhisper(value, name, r.Str(256));
    return 1;
}

int RecvServerText(const void *record, void *) {
    Rec r(record);
    const uint32_t a = r.Int();
    const uint32_t b = r.Int();
    const char16_t *text = r.Str(256);
    GcOnServerText(a, b, text, r.Str(256));
    return 1;
}

// One reader for codes 16 and 18, whose layouts are the same. The target is a template argument,
// so each instance is still a plain function that fits the message table.
template <void (*Op)(uint32_t, uint32_t, const uint8_t *, const char16_t *, const char16_t *, const char16_t *)>
int RecvStoredMessage(const void *record, void *) {
    Rec r(record);
    const uint32_t value = r.Int();
    const uint32_t date = r.Int();
    const uint8_t *id = r.Blob(16);
    const char16_t *name = r.Str(20);
    const char16_t *second = r.Str(20);
    Op(value, date, id, name, second, r.Str(256));
    return 1;
}

int RecvStoredEnd(const void *record, void *) {
    GcOnStoredMessagesEnd(Rec(record).Int());
    return 1;
}

int RecvLogin(const void *record, void *arg) {
    Rec r(record);
    GcAuthSession *s = Session(arg);
    GcLoginReply reply{};
    const uint32_t serial = r.Int();
    reply.region = static_cast<int32_t>(r.Int());
    reply.accountType = r.Int();
    memcpy(reply.masks, r.Blob(8), 8);
    memcpy(reply.masks + 2, r.Blob(8), 8);
    memcpy(reply.loginKey, r.Blob(16), 16);
    memcpy(reply.instance, r.Blob(16), 16);
    reply.accountValue = r.Int();
    // kRecv17 counts this array in bytes, so 12 means 3 ids and the full 200 means 50.
    reply.idCount = r.Int() / 4;
    // Points into the record rather than at a copy, so it is good only while this handler runs.
    reply.ids = r.Blob(200);
    reply.flag = static_cast<uint8_t>(r.Int());
    reply.counter = r.Int();
    // Runs before the logged-in bit is set below, so on a session's first login GcAuthIsLoggedIn
    // still gives 0 inside this call.
    GcReplyLogin(serial, reply);
    if (!(s->flags & kSessionSysInfoSent)) {
        s->flags |= kSessionSysInfoSent;
        // version 0 means the information has not been gathered yet. It is kept in g_auth, so
        // later sessions send it without gathering it again.
        if (g_auth.sysInfo.version == 0)
            OsSystemInfoGet(&g_auth.sysInfo);
        // Matches kSend15: a byte count, the array it measures, which has room for 92 bytes, and
        // the 16-byte machine record.
        const uintptr_t values[] = {15, sizeof(OsSystemInfo), reinterpret_cast<uintptr_t>(&g_auth.sysInfo),
                                    reinterpret_cast<uintptr_t>(GcMachineRecord())};
        MsgConnSendFields(s->conn, values, 4);
    }
    s->flags |= kSessionLoggedIn;
    return 1;
}

int RecvAccountState(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    GcReplyAccountState(serial, r.Int());
    return 1;
}

int RecvPrefs(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    const uint32_t size = r.Int();
    GcReplyPrefs(serial, size, r.Blob(2048));
    return 1;
}

int RecvFilePiece(const void *record, void *arg) {
    Rec r(record);
    GcAuthSession *s = Session(arg);
    const uint32_t size = r.Int();
    const uint8_t *bytes = r.Blob(4096);
    // An empty piece marks the end of the transfer. It is tested before fileDropped, so that a
    // dropped transfer also ends and the next one starts afresh.
    if (size == 0) {
        FinishServerFile(s);
        return 1;
    }
    if (s->fileDropped)
        return 1;
    const uint32_t have = ArrayGetCount(&s->file);
    if (have + size > kGcServerFileCollectMax) {
        // No valid file is this long: drop it now rather than collect an
        // endless stream; the old file stays.
        FreeFile(s);
        // Set after FreeFile, which clears it. Later pieces are then ignored until the empty one
        // arrives.
        s->fileDropped = true;
        return 1;
    }
    ArraySetCount(&s->file, have + size, 0);
    // file.data is read after the array has grown, since growing may move it. With 4096 bytes held
    // and a piece of 1000, the count becomes 5096 and the copy starts at 4096.
    memcpy(s->file.data + have, bytes, size);
    return 1;
}

int RecvContent(const void *record, void *) {
    Rec r(record);
    // Read just to move the cursor past a field that is not passed on.
    r.Int();
    uint32_t mask[2], second[2];
    memcpy(mask, r.Blob(8), 8);
    memcpy(second, r.Blob(8), 8);
    const uint32_t count = r.Int();
    // The count is in bytes here too, hence the division by 4.
    GcOnContent(count / 4, r.Blob(200), mask, second);
    return 1;
}

int RecvDistrictCounts(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    const uint32_t count = r.Int();
    uint8_t pairs[2 * 11];
    // pairs has room for 11 entries, the limit of Group(11) in kRecv26. With a count of 2,
    // pairs[0] to pairs[3] are set and the rest stays uninitialised, so the receiver must go by
    // count.
    for (uint32_t i = 0; i < count && i < 11; ++i) {
        pairs[2 * i] = static_cast<uint8_t>(r.Int());
        pairs[2 * i + 1] = static_cast<uint8_t>(r.Int());
    }
    GcReplyDistrictCounts(serial, count, pairs);
    return 1;
}

int RecvLoginExtra(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    const uint32_t a = r.Int();
    const uint32_t b = r.Int();
    GcReplyLoginExtra(serial, a, b, r.Int());
    return 1;
}

int RecvStoreValue(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    GcReplyStoreValue(serial, r.Int());
    return 1;
}

int RecvCatalog(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    const uint32_t a = r.Int();
    GcReplyCatalog(serial, a, r.Int());
    return 1;
}

int RecvStoreOrder(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    // kRecv30 holds nine integers: the serial and these eight.
    uint32_t words[8];
    for (uint32_t &w : words)
        w = r.Int();
    GcReplyStoreOrder(serial, words);
    return 1;
}

int RecvStoreCart(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    const uint32_t count = r.Int();
    uint32_t ids[16], quantities[16];
    // Count(16, 2) counts 4-byte elements, so 16 of them fill 64 bytes, and count needs no
    // division here, unlike the arrays counted in bytes.
    memcpy(ids, r.Blob(64), 64);
    const uint32_t second = r.Int();
    memcpy(quantities, r.Blob(64), 64);
    // ids and quantities belong together by index, so unequal counts leave entries without a
    // partner. The message is refused with 0, the only handler result that is not 1.
    if (count != second)
        return 0;
    GcReplyStoreCart(serial, count, ids, quantities);
    return 1;
}

// The same scheme as RecvStoredMessage, for codes 32 and 33; the short and the two bytes of the
// layout arrive as full integers.
template <void (*Op)(uint32_t, uint32_t, uint32_t, uint32_t, const char16_t *)>
int RecvFriendStatus(const void *record, void *) {
    Rec r(record);
    const uint32_t value = r.Int();
    const uint32_t word = r.Int();
    const uint32_t byte1 = r.Int();
    const uint32_t byte2 = r.Int();
    Op(value, word, byte1, byte2, r.Str(20));
    return 1;
}

int RecvLoginInfo(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    uint32_t words[3];
    memcpy(words, r.Blob(12), 12);
    GcReplyLoginInfo(serial, 3, words);
    return 1;
}

int RecvCatalogItem(const void *record, void *) {
    // Passes the whole record on, code included, so the receiver depends on the kRecv35 layout
    // itself. The serial sits at offset 4, right after the code.
    GcReplyCatalogItem(LeU32(static_cast<const uint8_t *>(record) + 4), record);
    return 1;
}

int RecvStorePhone(const void *record, void *) {
    GcReplyStorePhone(LeU32(static_cast<const uint8_t *>(record) + 4), record);
    return 1;
}

int RecvCharSlots(const void *record, void *) {
    Rec r(record);
    const uint32_t serial = r.Int();
    GcReplyCharSlots(serial, r.Int());
    return 1;
}

// ---------------------------------------------------------------------------
// The message tables of protocol 3.
// ---------------------------------------------------------------------------
constexpr MsgFieldDesc kI = MsgField(kMsgFieldInt, 4);
constexpr MsgFieldDesc kByte = MsgField(kMsgFieldInt, 1);
constexpr MsgFieldDesc kAuthShort = MsgField(kMsgFieldInt, 2);
// Follows a Count field, which gives its length and its element size.
constexpr MsgFieldDesc kArray = MsgField(kMsgFieldArray, 0);
// max is in characters; the 1 is the shift that makes each of them two bytes.
constexpr MsgFieldDesc Str(uint32_t max) { return MsgField(kMsgFieldString, max, 1); }
constexpr MsgFieldDesc Blob(uint32_t n) { return MsgField(kMsgFieldBlob, n); }
constexpr MsgFieldDesc Blob9(uint32_t n) { return MsgField(kMsgFieldBlob2, n); }
// shift is the power of two of the element size: Count(64, 0) allows 64 bytes, Count(128, 2)
// allows 128 four-byte values.
constexpr MsgFieldDesc Count(uint32_t max, uint32_t shift) { return MsgField(kMsgFieldCount, max, shift); }
// Says that the fields after it repeat, up to max times.
constexpr MsgFieldDesc Group(uint32_t max) { return MsgField(kMsgFieldGroup, max); }

constexpr auto RecvStoredAdd = RecvStoredMessage<GcStoredMessageAdd>;
constexpr auto RecvStored = RecvStoredMessage<GcOnStoredMessage>;
constexpr auto RecvFriendStatus1 = RecvFriendStatus<GcOnFriendStatus>;
constexpr auto RecvFriendStatus2 = RecvFriendStatus<GcOnFriendStatus2>;

// Each layout starts with its message code, followed by its fields in wire order. Senders pass
// their values in this order, and receive handlers read them in it, so a changed layout needs the
// matching change in the code that uses it.
const MsgFieldDesc kSend0[] = {0, kI};
const MsgFieldDesc kSend1[] = {1, Str(32), Str(32)};
const MsgFieldDesc kSend2[] = {2, kI, Blob(16)};
const MsgFieldDesc kSend3[] = {3, kI, Str(64), Blob9(20)};
const MsgFieldDesc kSend4[] = {4, kI, kI, Blob9(20), Str(64), Str(20), Str(20)};
const MsgFieldDesc kSend5[] = {5, kI, kI, Blob9(20), Blob9(20), Str(64)};
const MsgFieldDesc kSend6[] = {6, kI, kI};
const MsgFieldDesc kSend7[] = {7, kI, Str(20)};
const MsgFieldDesc kSend8[] = {8, kI, Str(20)};
const MsgFieldDesc kSend9[] = {9, kI, Str(20), Count(64, 0), kArray};
const MsgFieldDesc kSend10[] = {10, kI, Str(20)};
const MsgFieldDesc kSend11[] = {11, kI, kI, kI, kI};
const MsgFieldDesc kSend12[] = {12, kI, kI, Str(20)};
const MsgFieldDesc kSend13[] = {13, kI};
const MsgFieldDesc kSend14[] = {14, kI};
const MsgFieldDesc kSend15[] = {15, Count(92, 0), kArray, Blob(16)};
const MsgFieldDesc kSend16[] = {16, kI};
const MsgFieldDesc kSend17[] = {17, Str(256)};
const MsgFieldDesc kSend18[] = {18, kI, kI, Blob9(20), Str(64), Str(104), Str(20), Str(20)};
const MsgFieldDesc kSend20[] = {20, kI, kI, Str(64), Str(64), Str(256)};
const MsgFieldDesc kSend22[] = {22, kI};
const MsgFieldDesc kSend23[] = {23, kI};
const MsgFieldDesc kSend24[] = {24, kI, Str(64)};
// The same start as kSend5 but without the closing string, which is why GcAuthSendProof sends five
// values for code 25 and six for code 5.
const MsgFieldDesc kSend25[] = {25, kI, kI, Blob9(20), Blob9(20)};
const MsgFieldDesc kSend26[] = {26, kI, kI, Str(20), Str(20)};
const MsgFieldDesc kSend27[] = {27, kI, Str(20), Str(20)};
const MsgFieldDesc kSend29[] = {29, kI, kI};
const MsgFieldDesc kSend31[] = {31, kI, kI, kI, kI, kI, kI, Str(64), Str(16), Str(256), Str(32), Str(28), Str(28),
    Str(32), Str(32), Str(28), Str(4), Str(32), Str(4), Str(28), Str(12), Str(20), Str(64)};
// The 512 here is the piece size GcAuthSendPrefs cuts to.
const MsgFieldDesc kSend32[] = {32, kI, Count(512, 0), kArray};
const MsgFieldDesc kSend33[] = {33, kI, kI};
const MsgFieldDesc kSend34[] = {34, kI};
const MsgFieldDesc kSend35[] = {35, kI};
const MsgFieldDesc kSend36[] = {36, kI, Str(64), Str(16)};
const MsgFieldDesc kSend37[] = {37, kI, kI, kI, kI, kI, Blob(16)};
const MsgFieldDesc kSend38[] = {38, kByte};
const MsgFieldDesc kSend39[] = {39, kI};
const MsgFieldDesc kSend40[] = {40, kI, Str(28), Str(28), Str(32), Str(32), Str(12), Str(28), Str(28)};
const MsgFieldDesc kSend41[] = {41, kI, kI, kI, kI, kI, kI};
const MsgFieldDesc kSend42[] = {42, kI, Str(20), Str(20)};
const MsgFieldDesc kSend43[] = {43, kI, Count(128, 2), kArray, Count(128, 2), kArray};
const MsgFieldDesc kSend44[] = {44, kI, kI, kI, kI, kI, kI, Str(32), Str(64), Str(64), Str(28), Str(4), Str(4),
    Str(12), Str(8), Str(32), Str(28), Str(64), Str(64), Str(10), Str(6), Count(128, 2), kArray, Count(128, 2),
    kArray};
const MsgFieldDesc kSend45[] = {45, kI};
const MsgFieldDesc kSend46[] = {46};
const MsgFieldDesc kSend48[] = {48, kI};
const MsgFieldDesc kSend49[] = {49, kI};
const MsgFieldDesc kSend50[] = {50, kI, Str(10)};
const MsgFieldDesc kSend51[] = {51, kI, kI, kI, kI, Str(18)};
const MsgFieldDesc kSend52[] = {52, kI, kI, kI};
const MsgFieldDesc kSend53[] = {53, kI};
const MsgFieldDesc kSend54[] = {54, kI, kI, kI, kI, kI, kI, Blob(256), Str(32), Str(64), Str(64), Str(28), Str(4),
    Str(4), Str(12), Str(8), Str(32), Str(28), Str(64), Str(64), Str(10), Count(128, 2), kArray, Count(128, 2),
    kArray};
const MsgFieldDesc kSend55[] = {55, kI, Str(20), Str(20)};
const MsgFieldDesc kSend56[] = {56, kI, Blob(16), Blob(16), Str(20), Str(20)};
const MsgFieldDesc kRecv0[] = {0, kI};
const MsgFieldDesc kRecv1[] = {1, kI, kI, kI, kI};
const MsgFieldDesc kRecv2[] = {2, kI, kI};
const MsgFieldDesc kRecv3[] = {3, kI, kI};
const MsgFieldDesc kRecv4[] = {4, kI, Str(2048)};
const MsgFieldDesc kRecv5[] = {5, kI, Str(28), Str(28), Str(32), Str(32), Str(12), Str(28), Str(28)};
const MsgFieldDesc kRecv7[] = {7, kI, Blob(16), kI, Str(20), Count(64, 0), kArray};
const MsgFieldDesc kRecv8[] = {8, kI, kI, Blob(24), kI};
const MsgFieldDesc kRecv9[] = {9, kI, kI, kI, Blob(24), kI};
const MsgFieldDesc kRecv10[] = {10, kI, kI, Str(20)};
const MsgFieldDesc kRecv11[] = {11, kI, Str(20), Str(20)};
const MsgFieldDesc kRecv12[] = {12, kI, Str(20), Str(256)};
const MsgFieldDesc kRecv13[] = {13, kI, kI, Str(256), Str(256)};
const MsgFieldDesc kRecv16[] = {16, kI, kI, Blob(16), Str(20), Str(20), Str(256)};
const MsgFieldDesc kRecv17[] = {17, kI, kI, kI, Blob(8), Blob(8), Blob(16), Blob(16), kI, Count(200, 0), kArray,
    kByte, kI};
const MsgFieldDesc kRecv18[] = {18, kI, kI, Blob(16), Str(20), Str(20), Str(256)};
const MsgFieldDesc kRecv19[] = {19, kI};
const MsgFieldDesc kRecv20[] = {20, kI, kI};
const MsgFieldDesc kRecv22[] = {22, kI, Count(2048, 0), kArray};
const MsgFieldDesc kRecv23[] = {23, Count(4096, 0), kArray};
const MsgFieldDesc kRecv24[] = {24, kI, Blob(8), Blob(8), Count(200, 0), kArray};
const MsgFieldDesc kRecv26[] = {26, kI, Group(11), kByte, kByte};
const MsgFieldDesc kRecv27[] = {27, kI, kI, kI, kI};
const MsgFieldDesc kRecv28[] = {28, kI, kI};
const MsgFieldDesc kRecv29[] = {29, kI, kI, kI};
const MsgFieldDesc kRecv30[] = {30, kI, kI, kI, kI, kI, kI, kI, kI, kI};
const MsgFieldDesc kRecv31[] = {31, kI, Count(16, 2), kArray, Count(16, 2), kArray};
const MsgFieldDesc kRecv32[] = {32, kI, kAuthShort, kByte, kByte, Str(20)};
const MsgFieldDesc kRecv33[] = {33, kI, kAuthShort, kByte, kByte, Str(20)};
const MsgFieldDesc kRecv34[] = {34, kI, Blob(12)};
const MsgFieldDesc kRecv35[] = {35, kI, kI, Blob(16), Blob(16), Blob(16), Str(16)};
const MsgFieldDesc kRecv36[] = {36, kI, kI, kI, Str(4), Str(20), Str(16)};
const MsgFieldDesc kRecv38[] = {38, kI, kI};

// Joins table name and code into the layout's name and takes the field count, code included, from
// the array itself, so the count can't drift from the layout.
#define GC_LAYOUT(table, code, handler) {table##code, uint32_t(std::size(table##code)), handler}
// Outgoing messages have nothing to dispatch, so their handlers are null. Some codes are absent,
// so an entry's position is not its code: code 20 is at index 19.
const MsgLayout kSendTable[] = {
    GC_LAYOUT(kSend, 0, nullptr), GC_LAYOUT(kSend, 1, nullptr), GC_LAYOUT(kSend, 2, nullptr),
    GC_LAYOUT(kSend, 3, nullptr), GC_LAYOUT(kSend, 4, nullptr), GC_LAYOUT(kSend, 5, nullptr),
    GC_LAYOUT(kSend, 6, nullptr), GC_LAYOUT(kSend, 7, nullptr), GC_LAYOUT(kSend, 8, nullptr),
    GC_LAYOUT(kSend, 9, nullptr), GC_LAYOUT(kSend, 10, nullptr), GC_LAYOUT(kSend, 11, nullptr),
    GC_LAYOUT(kSend, 12, nullptr), GC_LAYOUT(kSend, 13, nullptr), GC_LAYOUT(kSend, 14, nullptr),
    GC_LAYOUT(kSend, 15, nullptr), GC_LAYOUT(kSend, 16, nullptr), GC_LAYOUT(kSend, 17, nullptr),
    GC_LAYOUT(kSend, 18, nullptr), GC_LAYOUT(kSend, 20, nullptr), GC_LAYOUT(kSend, 22, nullptr),
    GC_LAYOUT(kSend, 23, nullptr), GC_LAYOUT(kSend, 24, nullptr), GC_LAYOUT(kSend, 25, nullptr),
    GC_LAYOUT(kSend, 26, nullptr), GC_LAYOUT(kSend, 27, nullptr), GC_LAYOUT(kSend, 29, nullptr),
    GC_LAYOUT(kSend, 31, nullptr), GC_LAYOUT(kSend, 32, nullptr), GC_LAYOUT(kSend, 33, nullptr),
    GC_LAYOUT(kSend, 34, nullptr), GC_LAYOUT(kSend, 35, nullptr), GC_LAYOUT(kSend, 36, nullptr),
    GC_LAYOUT(kSend, 37, nullptr), GC_LAYOUT(kSend, 38, nullptr), GC_LAYOUT(kSend, 39, nullptr),
    GC_LAYOUT(kSend, 40, nullptr), GC_LAYOUT(kSend, 41, nullptr), GC_LAYOUT(kSend, 42, nullptr),
    GC_LAYOUT(kSend, 43, nullptr), GC_LAYOUT(kSend, 44, nullptr), GC_LAYOUT(kSend, 45, nullptr),
    GC_LAYOUT(kSend, 46, nullptr), GC_LAYOUT(kSend, 48, nullptr), GC_LAYOUT(kSend, 49, nullptr),
    GC_LAYOUT(kSend, 50, nullptr), GC_LAYOUT(kSend, 51, nullptr), GC_LAYOUT(kSend, 52, nullptr),
    GC_LAYOUT(kSend, 53, nullptr), GC_LAYOUT(kSend, 54, nullptr), GC_LAYOUT(kSend, 55, nullptr),
    GC_LAYOUT(kSend, 56, nullptr),
};
// Pairs each layout with the handler that reads it. The codes have gaps here as well, such as 6,
// 14 and 15.
const MsgLayout kRecvTable[] = {
    GC_LAYOUT(kRecv, 0, RecvIgnore), GC_LAYOUT(kRecv, 1, RecvHello), GC_LAYOUT(kRecv, 2, RecvUnused),
    GC_LAYOUT(kRecv, 3, RecvResult), GC_LAYOUT(kRecv, 4, RecvText), GC_LAYOUT(kRecv, 5, RecvAccountDetails),
    GC_LAYOUT(kRecv, 7, RecvCharacter), GC_LAYOUT(kRecv, 8, RecvAddress), GC_LAYOUT(kRecv, 9, RecvGameServer),
    GC_LAYOUT(kRecv, 10, RecvFriendPending), GC_LAYOUT(kRecv, 11, RecvFriendRename), GC_LAYOUT(kRecv, 12, RecvWhisper),
    GC_LAYOUT(kRecv, 13, RecvServerText), GC_LAYOUT(kRecv, 16, RecvStoredAdd), GC_LAYOUT(kRecv, 17, RecvLogin),
    GC_LAYOUT(kRecv, 18, RecvStored), GC_LAYOUT(kRecv, 19, RecvStoredEnd), GC_LAYOUT(kRecv, 20, RecvAccountState),
    GC_LAYOUT(kRecv, 22, RecvPrefs), GC_LAYOUT(kRecv, 23, RecvFilePiece), GC_LAYOUT(kRecv, 24, RecvContent),
    GC_LAYOUT(kRecv, 26, RecvDistrictCounts), GC_LAYOUT(kRecv, 27, RecvLoginExtra), GC_LAYOUT(kRecv, 28, RecvStoreValue),
    GC_LAYOUT(kRecv, 29, RecvCatalog), GC_LAYOUT(kRecv, 30, RecvStoreOrder), GC_LAYOUT(kRecv, 31, RecvStoreCart),
    GC_LAYOUT(kRecv, 32, RecvFriendStatus1), GC_LAYOUT(kRecv, 33, RecvFriendStatus2), GC_LAYOUT(kRecv, 34, RecvLoginInfo),
    GC_LAYOUT(kRecv, 35, RecvCatalogItem), GC_LAYOUT(kRecv, 36, RecvStorePhone), GC_LAYOUT(kRecv, 38, RecvCharSlots),
};
#undef GC_LAYOUT


}  // namespace

const MsgLayout *GcAuthSendTable(uint32_t *count) {
    *count = static_cast<uint32_t>(std::size(kSendTable));
    return kSendTable;
}

const MsgLayout *GcAuthRecvTable(uint32_t *count) {
    *count = static_cast<uint32_t>(std::size(kRecvTable));
    return kRecvTable;
}

void GcAuthInit() {
    MsgChannelRegister(kGcAuthProtocol, 0, kSendTable, static_cast<uint32_t>(std::size(kSendTable)), kRecvTable,
                       static_cast<uint32_t>(std::size(kRecvTable)));
    uint32_t error = 0;
    // Only opens the file; reading it waits for ServerFileCrc at the first server hello. If there
    // is none the handle stays null.
    g_auth.serverFile = FileOpenId(kGcServerFileId, kFileRead, &error);
}

void GcAuthShutdown() {
    MsgChannelUnregister(kGcAuthProtocol, 0);
    // Still open only if no server hello ever led to ServerFileCrc.
    if (g_auth.serverFile) {
        HandleClose(HandleOf(g_auth.serverFile));
        g_auth.serverFile = nullptr;
    }
}

// Handles the events of an auth socket. *session is the caller's slot for the socket's session:
// filled on kGcConnUp, emptied on kGcConnGone and passed back in between. 1 means the event was
// accepted, 0 that it was refused.
int GcAuthOnConn(uint32_t type, ExeSocket *socket, uint32_t size, const void *data, void **session) {
    GcAuthSession *s = session ? static_cast<GcAuthSession *>(*session) : nullptr;
    switch (type) {
    case kGcConnFailed:
        // Replaces the remembered address with an empty one, in memory and in the archive, so the
        // address that failed is not offered again.
        StorePreferred(ExeNetAddr{});
        return 1;
    case kGcConnUp: {
        // One current session is enough. A replacement gets in only after StopBeingCurrent has
        // cleared the old one, as GcAuthReconnect does.
        if (g_auth.current)
            return 0;
        GcConnectedPayload p;
        ASSERT(size == sizeof p);
        memcpy(&p, data, sizeof p);
        uint32_t paramsSize = 0;
        const void *params = MsgKeyExchangeParams(&paramsSize);
        MsgConn *conn = MsgConnCreate(socket, kGcAuthProtocol, GcAuthHello, paramsSize, params, sizeof p.seed, p.seed);
        // Done before the check on conn, so the local copy of the seed is cleared on failure too.
        PlatWipe(&p.seed, sizeof p.seed);
        if (!conn)
            return 0;
        s = new GcAuthSession{};
        s->id = p.id;
        s->socket = socket;
        s->conn = conn;
        s->flags = kSessionWaitHello;
        ArrayInit(&s->file, 256);
        g_auth.sessions.push_back(s);
        ++g_auth.waiting;
        *session = s;
        // The address is remembered as soon as the socket is up, before the server has said hello.
        StorePreferred(p.address);
        return 1;
    }
    // The session leaves the shared state and a lost login is reported, but the object stays until
    // kGcConnGone.
    case kGcConnClosed:
        if (s)
            EndSession(s, true);
        return 1;
    case kGcConnGone:
        if (s) {
            // Must come before the delete: it clears g_auth.current if that points here and
            // removes the timer by the session's id.
            EndSession(s, false);
            MsgConnDestroy(s->conn, 0, 0);
            ArrayDestroy(&s->file);
            std::erase(g_auth.sessions, s);
            delete s;
            *session = nullptr;
        }
        return 1;
    case kGcConnData:
        if (!s)
            return 0;
        // s goes along as the argument that the receive handlers turn back into their session.
        if (!MsgConnReceive(s->conn, static_cast<const uint8_t *>(data), size, s)) {
            // The session is ended but not freed, since the socket's slot still points to it;
            // kGcConnGone does the freeing.
            EndSession(s, true);
            return 0;
        }
        return 1;
    default:
        ASSERT(false);
        return 0;
    }
}

// values starts with the message code and count includes it. There must be a current session; the
// result is 1 in every case.
int GcAuthSend(const uintptr_t *values, uint32_t count) {
    ASSERT(g_auth.current != nullptr);
    MsgConnSendFields(g_auth.current->conn, values, count);
    return 1;
}

// Gives 0 with the session's id when a session is current, -1 while a hello is awaited, and
// otherwise the connection layer's own status. That last one must not be 0, which would read as
// connected.
int32_t GcAuthConnStatus(uint32_t *connectionId) {
    if (g_auth.current) {
        *connectionId = g_auth.current->id;
        return 0;
    }
    *connectionId = 0;
    if (g_auth.waiting)
        return -1;
    const int32_t status = GcConnAuthStatus();
    ASSERT(status != 0);
    return status;
}

uint32_t GcAuthIsLoggedIn() {
    return g_auth.current && (g_auth.current->flags & kSessionLoggedIn) ? 1 : 0;
}

void GcAuthClearLoggedIn() {
    if (g_auth.current)
        g_auth.current->flags &= ~kSessionLoggedIn;
}

// If the new server is accepted, the old session stops being current at once. Its socket is not
// closed here, but kGcConnUp would refuse the new connection while the old session was still
// current.
void GcAuthReconnect(uint32_t slot) {
    if (GcConnSetAuthServer(slot, GcAuthPreferredAddress()) && g_auth.current)
        StopBeingCurrent(g_auth.current);
}

// Loads the stored address on first use. A missing, wrongly sized or outdated record leaves the
// address empty. The result points at shared state, so a later StorePreferred changes what the
// caller sees.
const ExeNetAddr *GcAuthPreferredAddress() {
    if (!g_auth.preferredLoaded) {
        // Set before the read, so a failed attempt is not repeated on each call.
        g_auth.preferredLoaded = true;
        std::vector<uint8_t> bytes;
        // The age is an unsigned difference: stored 1000 and now 4600 give 3600. A stored time 10
        // seconds ahead of the clock wraps to 4294967286 and counts as far too old.
        if (ReadStream(kGcMachineFileId, kGcAddressStream, &bytes) && bytes.size() == 28 &&
            TimeGetSeconds() - LeU32(bytes.data() + 24) < kGcAddressMaxAge)
            memcpy(&g_auth.preferred, bytes.data(), 24);
    }
    return &g_auth.preferred;
}

void GcAuthSetLanguage(uint32_t language) {
    if (language == g_auth.language)
        return;
    g_auth.language = language;
    // Without a current session the value is just kept, and GcAuthHello sends it on the next
    // connection.
    if (g_auth.current) {
        const uintptr_t values[] = {22, language};
        GcAuthSend(values, 2);
    }
}

uint32_t GcAuthGetLanguage() {
    return g_auth.language;
}

// Returns a 16-byte id for this machine, made once and kept in the archive as {GUID, u32 count,
// u32 hash of the computer name}. After the first call the answer comes from memory.
const uint8_t *GcMachineRecord() {
    if (g_auth.machineState)
        return g_auth.machine;
    char16_t computer[257];
    OsGetComputerName(257, computer);
    const uint32_t hash = StrHashNoCaseW(computer, 256);
    std::vector<uint8_t> stored;
    uint32_t count = 0;
    if (ReadStream(kGcMachineFileId, kGcMachineStream, &stored) && stored.size() == 24) {
        count = LeU32(stored.data() + 16);
        // A changed computer name calls for a new id, but only until three have been made. The
        // first is stored with count 1, a rename gives 2, another gives 3, and after that the
        // stored id is kept whatever the name.
        if (LeU32(stored.data() + 20) == hash || count >= 3) {
            memcpy(g_auth.machine, stored.data(), 16);
            g_auth.machineState = 1;
            return g_auth.machine;
        }
    }
    uint8_t record[24];
    if (OsCreateGuid(record)) {
        // count is the stored one even when its hash did not match, so the tally carries on; with
        // no usable record it starts at 1.
        const uint32_t words[2] = {count + 1, hash};
        memcpy(record + 16, words, 8);
        WriteStream(kGcMachineFileId, kGcMachineStream, record, sizeof record);
        memcpy(g_auth.machine, record, 16);
        g_auth.machineState = 1;
    } else {
        // Without a GUID the id is zeros for the rest of the run. State 2 stops further attempts,
        // and nothing is written, so the next run tries again.
        memset(g_auth.machine, 0, sizeof g_auth.machine);
        g_auth.machineState = 2;
    }
    return g_auth.machine;
}

#if VD_TEST_BUILD
void GcAuthResetForTest() {
    // Forgets the values in memory so that they are loaded again. The archive streams, the
    // sessions and the gathered system information stay.
    g_auth.machineState = 0;
    g_auth.preferredLoaded = false;
    g_auth.written = false;
    g_auth.preferred = ExeNetAddr{};
    g_auth.language = 0;
    g_auth.fileCrc = 0;
}
#endif

// ---------------------------------------------------------------------------
// Senders.
// ---------------------------------------------------------------------------
void GcAuthSendLogout(uint32_t value) {
    const uintptr_t values[] = {13, value};
    GcAuthSend(values, 2);
    // Clearing the bit now keeps EndSession from reporting the coming disconnect as a lost login.
    GcAuthClearLoggedIn();
}

void GcAuthSendPlayerStatus(uint32_t status) {
    const uintptr_t values[] = {14, status};
    GcAuthSend(values, 2);
}

void GcAuthSendFilterText(const char16_t *text) {
    const uintptr_t values[] = {17, reinterpret_cast<uintptr_t>(text)};
    GcAuthSend(values, 2);
}

// Sends a new hash together with proof that the old one is known. oldHash itself does not go out,
// only a digest of it with the server's challenge and a fresh random number, which is sent so the
// server can repeat the calculation. Code 5 also carries a name; code 25 has none and its names
// may be null.
void GcAuthSendProof(uint32_t code, uint32_t serial, const uint8_t oldHash[20], const uint8_t newHash[20],
                     const char16_t *oldName, const char16_t *newName) {
    ASSERT(code == 5 || code == 25);
    ASSERT(code == 25 || (oldName && newName));
    // A name that did not change is not repeated; an empty string goes in its place.
    if (code == 5 && StrCompareW(oldName, newName) == 0)
        newName = u"";
    ASSERT(g_auth.current != nullptr);
    uint32_t random = 0;
    RandomPoolFill(sizeof random, &random);
    uint8_t proof[kLoginHashBytes];
    LoginHashChallenge(random, g_auth.current->challenge, oldHash, proof);
    const uintptr_t values[] = {code, serial, random, reinterpret_cast<uintptr_t>(proof),
                                reinterpret_cast<uintptr_t>(newHash), reinterpret_cast<uintptr_t>(newName)};
    // For code 25 the count stops before newName, which may be null there.
    GcAuthSend(values, code == 5 ? 6 : 5);
    PlatWipe(proof, sizeof proof);
}

void GcAuthSendPrefs(uint32_t serial, uint32_t size, const void *data) {
    // Announces the total size first; the pieces follow under the same serial.
    const uintptr_t head[] = {33, serial, size};
    GcAuthSend(head, 3);
    const auto *bytes = static_cast<const uint8_t *>(data);
    uint32_t done = 0;
    // 1200 bytes go out as 512, 512 and 176. The test comes last, so a size of 0 still sends one
    // empty piece.
    do {
        const uint32_t n = size - done < 512 ? size - done : 512;
        const uintptr_t piece[] = {32, serial, n, reinterpret_cast<uintptr_t>(bytes + done)};
        GcAuthSend(piece, 4);
        done += n;
    } while (done < size);
}

// Returns a pointer into cardText, not a copy, at a little more than half of the text: 16
// characters start at index 7 and leave 9, 15 also start at 7 and leave 8. Texts under two
// characters come back whole.
const char16_t *GcAuthCardTail(const char16_t *cardText) {
    const uint32_t length = StrLenW(cardText);
    if (length < 2)
        return cardText;
    return cardText + (length & 1 ? (length - 1) / 2 : (length - 2) / 2);
}

void GcAuthDrop() {
    // Stops the keep-alive and frees the current place before the sockets are closed. The
    // logged-in bit stays set, so a kGcConnClosed event for this session still reports the lost
    // login.
    if (g_auth.current)
        StopBeingCurrent(g_auth.current);
    GcConnCloseKind(kGcServerAuth);
}
