// The auth session against the loopback auth server: the first messages
// and the keep-alive, current and refused sessions, the server-delivered
// file, the machine record and remembered address, the login reply, and the
// messages that answer no request.
#include <map>

#include "Base/compress/CmpApi.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "GcFixture.h"
#include "Crypt/CptApi.h"

using namespace gctest;

namespace {

class AuthSession : public GcFixture {
protected:
    // A peer on 127.0.0.1 with the scripts, the layer started on its port,
    // and the first auth connection under way.
    void Connect(AuthPeer &peer) {
        peer.Start();
        Start(peer.Port());
        InContext([] { GcAuthReconnect(0); });
    }
    uint32_t CurrentId() {
        uint32_t id = 0;
        InContext([&] { GcServerStatus(kGcServerAuth, &id); });
        return id;
    }
};

MsgPeerBytes Piece(const uint8_t *data, uint32_t n) {
    return AuthRecord(23).Array(data, n, 4096, 1);
}

std::vector<MsgPeerStep> FileSteps(const std::vector<uint8_t> &transfer, std::vector<uint32_t> pieces) {
    std::vector<MsgPeerStep> steps;
    size_t at = 0;
    for (uint32_t n : pieces) {
        steps.push_back(MsgPeerSend(Piece(transfer.data() + at, n)));
        at += n;
    }
    steps.push_back(MsgPeerSend(Piece(nullptr, 0)));
    return steps;
}

std::vector<uint8_t> Transfer(const std::vector<uint8_t> &file, uint32_t crc) {
    uint32_t blockSize = 0;
    std::vector<uint8_t> block(file.size() + 64);
    CmpCompress(block.data(), &blockSize, file.data(), static_cast<uint32_t>(file.size()), nullptr, 0, 0);
    block.resize(blockSize);
    std::vector<uint8_t> out(8);
    const uint32_t head[2] = {static_cast<uint32_t>(file.size()), crc};
    memcpy(out.data(), head, 8);
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

}  // namespace

TEST_F(AuthSession, HelloSequenceThenKeepAlive) {
    // Known machine record (count 3: kept whatever the computer's name),
    // language and server file, so that the wire bytes are python's.
    uint8_t machine[24] = {};
    memcpy(machine, kMachine, 16);
    machine[16] = 3;
    Write(kGcMachineFileId, kGcMachineStream, machine, sizeof machine);
    Write(kGcServerFileId, 0, kKnownFile, strlen(kKnownFile));
    InContext([] { GcAuthSetLanguage(kLanguage); });

    AuthPeer peer(Ip(1));
    peer.Add({MsgPeerExpect(1), MsgPeerExpect(2), MsgPeerExpect(22), MsgPeerSend(Hello(0x55AA, 9)), MsgPeerExpect(0),
              MsgPeerExpect(35), MsgPeerExpect(0), MsgPeerDrain()});
    Connect(peer);
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyHello); }));
    EXPECT_EQ(Word(Find(kGcNotifyHello)->data, 0), 9u);
    EXPECT_EQ(AuthStatus(), 0);

    // The second keep-alive after 120 s of event time.
    Settle(50);
    Advance(120000);
    Settle(100);
    InContext([] { GcConnShutdown(); });
    ASSERT_TRUE(peer.WaitDone(1));
    ASSERT_EQ(peer.Errors(), "");
    MsgPeer *s = peer.Session(0);
    const auto &records = s->Records();
    ASSERT_GE(records.size(), 6u);

    char16_t user[32], computer[32];
    OsGetUserName(32, user);
    OsGetComputerName(32, computer);
    EXPECT_EQ(Word(records[0], 0), 0x8001u);
    EXPECT_EQ(StrCompareW(reinterpret_cast<const char16_t *>(records[0].data() + 4), user), 0);
    EXPECT_EQ(StrCompareW(reinterpret_cast<const char16_t *>(records[0].data() + 68), computer), 0);

    // The plain bytes: code 1, then codes 2 and 22 exactly as python packs
    // them; after the hello a keep-alive with bit 0 set, then code 35 with
    // zlib's CRC of the file.
    const MsgPeerBytes &plain = s->PlainIn();
    const size_t code1 = 2 + 2 + 2 * StrLenW(user) + 2 + 2 * StrLenW(computer);
    ASSERT_GE(plain.size(), code1 + sizeof kWireAfterNames + 6 + sizeof kWireCrc);
    EXPECT_TRUE(std::equal(std::begin(kWireAfterNames), std::end(kWireAfterNames), plain.begin() + code1));
    const size_t keepAlive = code1 + sizeof kWireAfterNames;
    EXPECT_EQ(plain[keepAlive], 0x00);
    EXPECT_EQ(plain[keepAlive + 1], 0x80);
    EXPECT_EQ(plain[keepAlive + 2] & 1, 1);
    EXPECT_TRUE(std::equal(std::begin(kWireCrc), std::end(kWireCrc), plain.begin() + keepAlive + 6));

    // Two keep-alives in all, both with bit 0.
    uint32_t keepAlives = 0;
    for (const MsgPeerBytes &r : records) {
        if ((Word(r, 0) & 0x7FFF) == 0) {
            ++keepAlives;
            EXPECT_EQ(Word(r, 4) & 1, 1u);
        }
    }
    EXPECT_EQ(keepAlives, 2u);
}

TEST_F(AuthSession, SecondHelloOnlyNotifies) {
    AuthPeer peer(Ip(1));
    // Both sessions connect before either hello; the first hello makes its
    // session current, the second only notifies.
    peer.Add({MsgPeerExpect(1), MsgPeerExpect(2), MsgPeerPause(300), MsgPeerSend(Hello(1, 11)), MsgPeerExpect(0),
              MsgPeerExpect(35), MsgPeerDrain()});
    peer.Add({MsgPeerExpect(1), MsgPeerExpect(2), MsgPeerPause(600), MsgPeerSend(Hello(2, 22)), MsgPeerDrain()});
    Connect(peer);
    // The session exists once its address is remembered.
    ASSERT_TRUE(WaitFor([&] { return Read(kGcMachineFileId, kGcAddressStream).size() == 28; }));
    Settle(20);
    InContext([] { GcAuthReconnect(1); });
    ASSERT_TRUE(WaitFor([&] {
        uint32_t hellos = 0;
        for (const Notice &n : notices)
            hellos += n.code == kGcNotifyHello;
        return hellos == 2;
    }));
    const uint32_t first = CurrentId();
    Settle(100);
    EXPECT_EQ(CurrentId(), first);
    InContext([] { GcConnShutdown(); });
    ASSERT_TRUE(peer.WaitDone(2));
    EXPECT_EQ(peer.Errors(), "");
    // The second session sent nothing after its codes 1 and 2.
    ASSERT_EQ(peer.Session(1)->Records().size(), 2u);
}

TEST_F(AuthSession, SecondConnectionRefused) {
    AuthPeer peer(Ip(1));
    peer.Add(Opening() + std::vector<MsgPeerStep>{MsgPeerDrain()});
    Connect(peer);
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyHello); }));
    const uint32_t first = CurrentId();
    InContext([] { GcAuthReconnect(1); });
    // The second socket connects and is closed again without keying (its
    // preamble may or may not have left before the refusal).
    ASSERT_TRUE(WaitFor([&] { return peer.Done(1); }));
    EXPECT_EQ(CurrentId(), first);
    EXPECT_EQ(peer.Accepted(), 2u);
    InContext([] { GcConnShutdown(); });
    ASSERT_TRUE(peer.WaitDone(2));
    EXPECT_EQ(peer.Errors(), "");
}

TEST_F(AuthSession, RefusedKeyExchangeDropsTheConnection) {
    AuthPeer peer(Ip(1));
    peer.Add({}, MsgPeerFault::kErrorRecord, 5);
    Connect(peer);
    ASSERT_TRUE(WaitFor([&] { return peer.Done(0); }));
    // The session ends: the status falls back to "no connection made".
    ASSERT_TRUE(WaitFor([&] { return AuthStatus() == 58; }));
    EXPECT_FALSE(Has(kGcNotifyHello));
}

TEST_F(AuthSession, ServerFileAssemblesChecksAndCaps) {
    Write(kGcServerFileId, 0, kKnownFile, strlen(kKnownFile));
    const std::vector<uint8_t> file = Content(8284, 7);
    const std::vector<uint8_t> good = Transfer(file, kServerFileCrc);
    ASSERT_EQ(good.size(), 8292u);  // stored raw: 4,096 + 4,096 + 100
    std::vector<uint8_t> badCrc = Transfer(Content(100, 3), kServerFileCrc);
    const std::vector<uint8_t> endless(30 * 4096, 0x41);
    const std::vector<uint8_t> empty = Transfer({}, 0);

    AuthPeer peer(Ip(1));
    peer.Add(Opening() + FileSteps(badCrc, {static_cast<uint32_t>(badCrc.size())}) +
             FileSteps(endless, std::vector<uint32_t>(30, 4096)) + std::vector<MsgPeerStep>{MsgPeerPause(300)} +
             FileSteps(good, {4096, 4096, 100}) + std::vector<MsgPeerStep>{MsgPeerPause(300)} +
             FileSteps(empty, {8}) + std::vector<MsgPeerStep>{MsgPeerDrain()});
    Connect(peer);
    const auto transfers = [&] {
        uint32_t n = 0;
        for (const Notice &note : notices)
            n += note.code == kGcNotifyServerFile;
        return n;
    };
    // The stored file each time the count of transfers moved: a busy machine
    // can deliver two transfers between frames, and then the earlier state
    // is not seen.
    std::map<uint32_t, std::vector<uint8_t>> stored;
    std::map<uint32_t, int> state;
    ASSERT_TRUE(WaitFor([&] {
        const uint32_t n = transfers();
        if (!stored.count(n)) {
            stored[n] = Read(kGcServerFileId, 0);
            state[n] = static_cast<int>(GcGetServerFileState());
        }
        return n == 4;
    }));
    // A wrong CRC and a stream beyond the cap both leave the old file.
    for (uint32_t n : {1u, 2u}) {
        if (stored.count(n)) {
            EXPECT_EQ(stored[n], std::vector<uint8_t>(kKnownFile, kKnownFile + strlen(kKnownFile))) << n;
        }
    }
    if (stored.count(3)) {
        EXPECT_EQ(stored[3], file);
        EXPECT_EQ(state[3], 0);
    }
    EXPECT_EQ(CrcCompute(0, file.data(), file.size()), kServerFileCrc);
    // An empty file deletes it.
    EXPECT_TRUE(Read(kGcServerFileId, 0).empty());
    InContext([] { GcConnShutdown(); });
    ASSERT_TRUE(peer.WaitDone(1));
    EXPECT_EQ(peer.Errors(), "");
}

TEST_F(AuthSession, LoginReplySendsSystemRecordOnceAndALostLoginIsReported) {
    const uint8_t ids[8] = {5, 0, 1, 0, 2, 0, 3, 0};
    const MsgPeerBytes login = AuthRecord(17)
                                   .Int(1)
                                   .Int(2)
                                   .Int(3)
                                   .Zero(8)
                                   .Zero(8)
                                   .Zero(16)
                                   .Zero(16)
                                   .Int(4)
                                   .Array(ids, 8, 200, 1)
                                   .Int(1)
                                   .Int(9);
    uint32_t cart[16] = {};
    const MsgPeerBytes badCart = AuthRecord(31).Int(1).Array(cart, 2, 16, 4).Array(cart, 3, 16, 4);
    AuthPeer peer(Ip(1));
    peer.Add(Opening() + std::vector<MsgPeerStep>{MsgPeerSend(login), MsgPeerExpect(15), MsgPeerSend(login),
                                                  MsgPeerPause(100), MsgPeerSend(badCart), MsgPeerDrain()});
    LogCapture log;
    GcData()->currentCharacter[0] = u'A';
    Connect(peer);
    ASSERT_TRUE(WaitFor([&] { return peer.WaitDone(1, 0); }));
    EXPECT_EQ(peer.Errors(), "");
    // The 92-byte system record and the machine record, once.
    const auto &records = peer.Session(0)->Records();
    uint32_t systemRecords = 0;
    for (const MsgPeerBytes &r : records) {
        if ((Word(r, 0) & 0x7FFF) == 15) {
            ++systemRecords;
            EXPECT_EQ(Word(r, 4), 92u);
        }
    }
    EXPECT_EQ(systemRecords, 1u);
    // Code 31 with unequal counts dropped the logged-in session.
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifySessionState); }));
    EXPECT_EQ(Word(Find(kGcNotifySessionState)->data, 0), 0u);
    EXPECT_NE(log.Take().find("Login server connection lost"), std::string::npos);
}

TEST_F(AuthSession, UnsolicitedMessagesBecomeNotifications) {
    const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint32_t mask[2] = {0, 1u << 30}, second[2] = {0, 0};
    const uint8_t pairs[8] = {9, 0, 1, 0, 4, 0, 2, 0};
    const struct {
        MsgPeerBytes message;
        uint32_t code;
        size_t size;     // of the payload
        uint32_t word0;  // its first word (or the word at `at`)
        size_t at;
    } kCases[] = {
        {AuthRecord(11).Int(7).Str(u"Old", 20).Str(u"New", 20), kGcNotifyFriendRename, sizeof(GcFriendRenameRecord), 7, 80},
        {AuthRecord(12).Int(8).Str(u"Sender", 20).Str(u"hi", 256), kGcNotifyWhisper, 4 + 40 + 6, 8, 0},
        {AuthRecord(13).Int(3).Int(4).Str(u"a", 256).Str(u"b", 256), kGcNotifyServerText, sizeof(GcServerTextRecord), 3, 0},
        {AuthRecord(18).Int(1).Int(0).Blob(id, 16).Str(u"From", 20).Str(u"", 20).Str(u"text", 256),
         kGcNotifyStoredMessage, 16, 0x04030201, 0},
        {AuthRecord(19).Int(0), kGcNotifyStoredMessages, 4, 1, 0},
        {AuthRecord(19).Int(6), kGcNotifyServerText, sizeof(GcServerTextRecord), 6, 0},
        {AuthRecord(24).Int(0).Blob(mask, 8).Blob(second, 8).Array(pairs, 8, 200, 1), kGcNotifyContent, 0, 0, 0},
        {AuthRecord(32).Int(5).Int(0x1234).Int(1).Int(2).Str(u"Pal", 20), kGcNotifyFriendStatus,
         sizeof(GcFriendStatusRecord), 0x1234, 52},
        {AuthRecord(33).Int(5).Int(0x99).Int(1).Int(2).Str(u"Pal", 20), kGcNotifyFriendStatus2,
         sizeof(GcFriendStatusRecord), 5, 40},
    };
    std::vector<MsgPeerStep> steps = Opening();
    for (const auto &c : kCases)
        steps.push_back(MsgPeerSend(c.message));
    steps.push_back(MsgPeerDrain());
    AuthPeer peer(Ip(1));
    peer.Add(steps);
    Connect(peer);
    ASSERT_TRUE(WaitFor([&] { return notices.size() >= 1 + std::size(kCases); }));
    ASSERT_EQ(notices[0].code, kGcNotifyHello);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Notice &n = notices[1 + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(n.code, kCases[i].code);
        EXPECT_EQ(n.data.size(), kCases[i].size);
        if (kCases[i].size) {
            EXPECT_EQ(Word(n.data, kCases[i].at), kCases[i].word0);
        }
    }
    // The whisper's text ends with its NUL inside the posted record.
    const std::vector<uint8_t> &whisper = notices[2].data;
    EXPECT_EQ(whisper[whisper.size() - 1] | whisper[whisper.size() - 2], 0);
    // The stored message is kept; the content masks were widened and the id
    // list sorted.
    GcStoredMessage m;
    uint32_t key[4];
    memcpy(key, id, 16);
    ASSERT_EQ(GcGetStoredMessage(key, &m), 1u);
    EXPECT_EQ(StrCompareW(m.sender, u"From"), 0);
    EXPECT_EQ(GcData()->mask[0] & 0x3F, 0x3Fu);
    EXPECT_EQ(GcData()->loginMask[0], 0u);
    ASSERT_NE(GcAccountListFind(9), nullptr);
    EXPECT_EQ(GcAccountListFind(9)->count, 1u);
    EXPECT_EQ(GcAccountListFind(2), nullptr);
    EXPECT_EQ(GcData()->ids[0].id, 4u);
    InContext([] { GcConnShutdown(); });
    ASSERT_TRUE(peer.WaitDone(1));
    EXPECT_EQ(peer.Errors(), "");
}

TEST_F(AuthSession, SendersSplitPreferencesAndProveWithTheChallenge) {
    std::vector<uint8_t> blob = Content(1100, 5);
    uint8_t oldHash[20], newHash[20];
    LoginHash(u"name", u"old password", oldHash);
    LoginHash(u"name", u"new password", newHash);
    AuthPeer peer(Ip(1));
    peer.Add(Opening(0xC0FFEE) + std::vector<MsgPeerStep>{
                                     MsgPeerExpect(33, AuthRecord(33 | 0x8000).Int(4).Int(1100)),
                                     MsgPeerExpect(32, AuthRecord(32 | 0x8000).Int(4).Int(512)),
                                     MsgPeerExpect(32, AuthRecord(32 | 0x8000).Int(4).Int(512)),
                                     MsgPeerExpect(32, AuthRecord(32 | 0x8000).Int(4).Int(76)),
                                     MsgPeerExpect(25),
                                     MsgPeerExpect(5),
                                     MsgPeerExpect(5),
                                     MsgPeerExpect(22, AuthRecord(22 | 0x8000).Int(9)),
                                     MsgPeerDrain(),
                                 });
    Connect(peer);
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyHello); }));
    InContext([&] {
        GcAuthSendPrefs(4, 1100, blob.data());
        GcAuthSendProof(25, 6, oldHash, newHash);
        GcAuthSendProof(5, 7, oldHash, newHash, u"name", u"name");
        GcAuthSendProof(5, 8, oldHash, newHash, u"name", u"other");
        // A language is told once, however often it is set.
        GcAuthSetLanguage(9);
        GcAuthSetLanguage(9);
    });
    Settle(100);
    InContext([] { GcConnShutdown(); });
    ASSERT_TRUE(peer.WaitDone(1));
    ASSERT_EQ(peer.Errors(), "");
    const auto &records = peer.Session(0)->Records();
    ASSERT_EQ(records.size(), 12u);
    // The pieces carry the blob in order.
    std::vector<uint8_t> joined;
    for (size_t i = 5; i < 8; ++i)
        joined.insert(joined.end(), records[i].begin() + 12, records[i].begin() + 12 + Word(records[i], 8));
    EXPECT_EQ(joined, blob);
    // The proof is the challenge hash over the random sent beside it.
    const MsgPeerBytes &proof = records[8];
    uint8_t expected[20];
    LoginHashChallenge(Word(proof, 8), 0xC0FFEE, oldHash, expected);
    EXPECT_TRUE(std::equal(expected, expected + 20, proof.begin() + 12));
    EXPECT_TRUE(std::equal(newHash, newHash + 20, proof.begin() + 32));
    // The name change sends the new name only when it differs, and a fresh
    // random each time.
    const auto name = [&](size_t i) { return reinterpret_cast<const char16_t *>(records[i].data() + 52); };
    EXPECT_EQ(StrCompareW(name(9), u""), 0);
    EXPECT_EQ(StrCompareW(name(10), u"other"), 0);
    LoginHashChallenge(Word(records[10], 8), 0xC0FFEE, oldHash, expected);
    EXPECT_TRUE(std::equal(expected, expected + 20, records[10].begin() + 12));
}

TEST(AuthCardTail, NeverStartsMidCharacter) {
    const struct {
        const char16_t *text;
        const char16_t *tail;
    } kCases[] = {
        {u"", u""}, {u"1", u"1"}, {u"12", u"12"}, {u"123", u"23"}, {u"1234", u"234"}, {u"12345", u"345"},
        {u"1234567890123456", u"890123456"},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(StrCompareW(GcAuthCardTail(c.text), c.tail), 0) << StrLenW(c.text);
}

class MachineRecord : public GcFixture {};

TEST_F(MachineRecord, KeptWhenTheNameMatchesOrMadeThreeTimes) {
    char16_t computer[257];
    OsGetComputerName(257, computer);
    const uint32_t hash = StrHashNoCaseW(computer, 256);
    const struct {
        bool file;
        uint32_t hash;
        uint32_t count;
        bool kept;
        uint32_t countAfter;
    } kCases[] = {
        {true, hash + 1, 2, false, 3},
        {true, hash + 1, 3, true, 3},
        {true, hash, 0, true, 0},
        {false, 0, 0, false, 1},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.count);
        GcAuthResetForTest();
        uint8_t stored[24];
        memcpy(stored, kMachine, 16);
        memcpy(stored + 16, &c.count, 4);
        memcpy(stored + 20, &c.hash, 4);
        if (c.file)
            Write(kGcMachineFileId, kGcMachineStream, stored, 24);
        else
            Write(kGcMachineFileId, kGcMachineStream, stored, 0);
        const uint8_t *record = GcMachineRecord();
        EXPECT_EQ(memcmp(record, kMachine, 16) == 0, c.kept);
        const std::vector<uint8_t> after = Read(kGcMachineFileId, kGcMachineStream);
        ASSERT_EQ(after.size(), 24u);
        EXPECT_EQ(Word(after, 16), c.countAfter);
        EXPECT_EQ(Word(after, 20), c.kept ? c.hash : hash);
        EXPECT_EQ(memcmp(after.data(), record, 16), 0);
        EXPECT_EQ(GcMachineRecord(), record);  // made once per run
    }
}

TEST_F(MachineRecord, RememberedAddressExpiresAfterTwelveHours) {
    const ExeNetAddr address = Addr(3, 6112);
    for (const uint32_t age : {100u, 43199u, 43200u, 90000u}) {
        GcAuthResetForTest();
        uint8_t stored[28];
        memcpy(stored, &address, 24);
        const uint32_t when = TimeGetSeconds() - age;
        memcpy(stored + 24, &when, 4);
        Write(kGcMachineFileId, kGcAddressStream, stored, sizeof stored);
        const ExeNetAddr *got = GcAuthPreferredAddress();
        EXPECT_EQ(got->ip, age < 43200 ? address.ip : 0u) << age;
    }
}
