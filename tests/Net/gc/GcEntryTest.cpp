// The session's entry points against the loopback auth server: each row
// calls an entry point, checks the message it sends, plays the server's
// replies and checks the notification and its record.
#include <cstdlib>
#include <fstream>

#include "TestSupport/TestSupport.h"
#include "Crypt/StoreTestKey.inc"
#include "GcFixture.h"
#include "Crypt/CptApi.h"
#include "Base/rtl/Str.h"
#include "Crypt/LmgPriv.h"

using namespace gctest;

namespace {

MsgPeerBytes Ok(uint32_t serial) {
    return AuthRecord(3).Int(serial).Int(0);
}

// A posted record as its 32-bit words.
std::vector<uint32_t> Words(const std::vector<uint8_t> &d) {
    std::vector<uint32_t> w(d.size() / 4);
    memcpy(w.data(), d.data(), w.size() * 4);
    return w;
}

uint32_t FloatBits(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

struct Row {
    const char *what;
    std::function<void()> call;
    std::vector<MsgPeerStep> server;  // what the server expects and answers
    uint32_t notify;
    std::function<void(const std::vector<uint8_t> &)> check;
};

class Entries : public GcFixture {
protected:
    void Run(const std::vector<Row> &rows) {
        auth = std::make_unique<AuthPeer>(Ip(1));
        std::vector<MsgPeerStep> script = Opening();
        for (const Row &row : rows)
            script = script + row.server;
        script.push_back(MsgPeerDrain());
        auth->Add(script);
        auth->Start();
        Start(auth->Port());
        ASSERT_TRUE(WaitFor([&] { return AuthStatus() == 0; }));
        for (const Row &row : rows) {
            SCOPED_TRACE(row.what);
            notices.clear();
            InContext(row.call);
            ASSERT_TRUE(WaitFor([&] { return Has(row.notify); })) << auth->Errors();
            row.check(Find(row.notify)->data);
        }
        EXPECT_EQ(auth->Errors(), "");
    }
    template <typename T>
    static T As(const std::vector<uint8_t> &data) {
        T out{};
        memcpy(&out, data.data(), data.size() < sizeof out ? data.size() : sizeof out);
        return out;
    }
    std::unique_ptr<AuthPeer> auth;
};

TEST_F(Entries, SendTheirMessagesAndPostTheirRecords) {
    const uint8_t key[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    const ExeNetAddr server = Addr(9, 1234);
    MsgPeerBytes serverBytes(24);
    memcpy(serverBytes.data(), &server, 24);
    // Pairs {index, count}: index 11 counts only in the total.
    AuthRecord districts(26);
    districts.Int(1).Int(2).Int(0).Int(5).Int(11).Int(7);
    for (int i = 2; i < 11; ++i)
        districts.Int(0).Int(0);
    std::vector<MsgPeerStep> catalog = {MsgPeerExpect(39, AuthRecord(39 | 0x8000).Int(8))};
    for (uint32_t i = 0; i < 129; ++i) {
        AuthRecord item(35);
        item.Int(8).Int(1000 + i).Zero(48).Str(u"item", 16);
        catalog.push_back(MsgPeerSend(item));
    }
    uint32_t orderWords[8] = {1, 2, 3, 4, 5, FloatBits(12.5f), 7, 8};
    AuthRecord order(30);
    order.Int(9);
    for (uint32_t w : orderWords)
        order.Int(w);
    // A cart's prices: m3 the currency, m2 not kept; the methods' types and
    // numbers in the reply's second and first arrays.
    const uint32_t cartIds[2] = {31, 7}, cartQuantities[2] = {2, 1};
    const uint32_t methodNumbers[2] = {~0u, 7}, methodTypes[2] = {1, 4};
    AuthRecord cartPrices(30);
    cartPrices.Int(12);
    for (uint32_t w : {1u, 99u, 2u, FloatBits(20.0f), 0u, FloatBits(1.5f), 0u, FloatBits(21.5f)})
        cartPrices.Int(w);

    const std::vector<Row> rows = {
        {"districts (1, 2, 3) go as {1, 3, 2}", [] { GcDistrictCountsRequest(1, 2, 3); },
         {MsgPeerExpect(11, AuthRecord(11 | 0x8000).Int(1).Int(1).Int(3).Int(2)), MsgPeerSend(districts)},
         kGcNotifyDistricts,
         [](const std::vector<uint8_t> &d) {
             const auto r = As<GcDistrictRecord>(d);
             EXPECT_EQ(r.total, 12u);
             EXPECT_EQ(r.counts[0], 5u);
             for (uint32_t i = 1; i < 11; ++i)
                 EXPECT_EQ(r.counts[i], 0u);
         }},
        {"game server mode 2 sends the key", [&] {
             GcSetRegion(6);
             GcGameServerRequest(2, 10, 11, kGcRegionCurrent, u"Hero", nullptr, key, 99);
         },
         {MsgPeerExpect(37, AuthRecord(37 | 0x8000).Int(2).Int(2).Int(10).Int(11).Int(6).Blob(key, 16)),
          MsgPeerSend(AuthRecord(9).Int(2).Int(21).Int(22).Blob(serverBytes.data(), 24).Int(23))},
         kGcNotifyGameServer,
         [&](const std::vector<uint8_t> &d) {
             const auto r = As<GcGameServerRecord>(d);
             EXPECT_EQ(r.result, 0u);
             EXPECT_EQ(r.mode, 21u);
             EXPECT_EQ(r.a, 22u);
             EXPECT_EQ(r.replyValue, 23u);
             EXPECT_EQ(r.address.ip, server.ip);
         }},
        {"game server mode 0x22 sends the key", [&] { GcGameServerRequest(0x22, 1, 2, 5, u"Hero", nullptr, key, 3); },
         {MsgPeerExpect(37, AuthRecord(37 | 0x8000).Int(3).Int(0x22).Int(1).Int(2).Int(5).Blob(key, 16)),
          MsgPeerSend(AuthRecord(8).Int(3).Int(4).Blob(serverBytes.data(), 24).Int(0))},
         kGcNotifyGameServer,
         [](const std::vector<uint8_t> &d) {
             EXPECT_EQ(As<GcGameServerRecord>(d).region, 4);
             EXPECT_EQ(GcGetRegion(), 4);
         }},
        {"game server mode 3 sends the value", [&] { GcGameServerRequest(3, 1, 2, 5, u"Hero", nullptr, key, 77); },
         {MsgPeerExpect(41, AuthRecord(41 | 0x8000).Int(4).Int(3).Int(1).Int(2).Int(5).Int(77)),
          MsgPeerSend(AuthRecord(8).Int(4).Int(5).Blob(serverBytes.data(), 24).Int(31))},
         kGcNotifyGameServer, [](const std::vector<uint8_t> &d) { EXPECT_EQ(As<GcGameServerRecord>(d).result, 31u); }},
        {"deleting an unlisted character lists it as deleted", [] { GcCharacterDelete(u"Ghost"); },
         {MsgPeerExpect(7, AuthRecord(7 | 0x8000).Int(5).Str(u"Ghost", 20)), MsgPeerSend(Ok(5))},
         kGcNotifyCharacterDelete,
         [](const std::vector<uint8_t> &d) {
             EXPECT_EQ(As<GcCharacterNameRecord>(d).result, 0u);
             GcCharacterEntry e{};
             GcCharacterGetByName(u"Ghost", &e);
             EXPECT_EQ(e.status, kGcCharacterDeleted);
         }},
        {"phone payment stores the amount negated", [] { GcStorePhonePay(1, 2, 3, u"code"); },
         {MsgPeerExpect(51, AuthRecord(51 | 0x8000).Int(6).Int(1).Int(2).Int(3).Str(u"code", 18)),
          MsgPeerSend(AuthRecord(30).Int(6).Int(1).Int(2).Int(3).Int(4).Int(5).Int(FloatBits(12.5f)).Int(7).Int(8)),
          MsgPeerSend(Ok(6))},
         kGcNotifyStorePhonePay,
         [](const std::vector<uint8_t> &d) {
             // {result, m1, m3, m2, m4, m5, -m6, m7, m8}: the store reads the
             // currency at word 2 and the amounts from word 4.
             ASSERT_EQ(d.size(), 36u);
             EXPECT_EQ(Words(d), (std::vector<uint32_t>{0, 1, 3, 2, 4, 5, FloatBits(-12.5f), 7, 8}));
         }},
        {"the store closes", [] { GcStoreClose(); },
         {MsgPeerExpect(45, AuthRecord(45 | 0x8000).Int(7)), MsgPeerSend(Ok(7))}, kGcNotifyStoreClose,
         [](const std::vector<uint8_t> &d) { EXPECT_EQ(As<uint32_t>(d), 0u); }},
        {"the 129th catalog item ends the catalog with 10", [] { GcCatalogGet(); }, catalog, kGcNotifyCatalog,
         [](const std::vector<uint8_t> &d) {
             auto r = std::make_unique<GcCatalogRecord>();
             ASSERT_EQ(d.size(), sizeof *r);
             memcpy(r.get(), d.data(), sizeof *r);
             EXPECT_EQ(r->result, 10u);
             EXPECT_EQ(r->count, 128u);
             EXPECT_EQ(r->ids[127], 1127u);
             EXPECT_EQ(std::u16string(r->texts[0]), u"item");
         }},
        {"a store order", [] {
             const uint32_t ids[1] = {5}, quantities[1] = {2}, numbers[5] = {1, 2, 3, 4, 5};
             const char16_t *texts[14] = {u"a", u"b", u"c", u"d", u"e", u"4111111111111111", u"g", u"1/25",
                                          u"i", u"j", u"k", u"l", u"m", u"123"};
             GcStoreOrder(1, ids, quantities, numbers, texts);
         },
         {MsgPeerExpect(54, AuthRecord(54 | 0x8000).Int(9).Int(1).Int(2).Int(3).Int(4).Int(5)), MsgPeerSend(order),
          MsgPeerSend(Ok(9))},
         kGcNotifyStoreOrder,
         [](const std::vector<uint8_t> &d) {
             ASSERT_EQ(d.size(), 36u) << "the store value reply is not posted";
             EXPECT_EQ(Words(d), (std::vector<uint32_t>{0, 1, 3, 2, 4, 5, FloatBits(-12.5f), 7, 8}));
         }},
        {"a name change in account state 2 renames the session at once", [] {
             GcData()->accountState = 2;
             StrCopyW(GcData()->accountName, u"old", 64);
             GcEmailChange(u"New", u"pw");
         },
         {MsgPeerExpect(5, AuthRecord(5 | 0x8000).Int(10)), MsgPeerSend(Ok(10))}, kGcNotifyEmailChange,
         [](const std::vector<uint8_t> &d) {
             EXPECT_EQ(std::u16string(As<GcNameChangeRecord>(d).newName), u"new");
             char16_t name[64];
             GcGetAccountName(name, 64);
             EXPECT_EQ(std::u16string(name), u"new");
         }},
        {"in another state the session keeps its name", [] {
             GcData()->accountState = 1;
             GcEmailChange(u"Other", u"pw");
         },
         {MsgPeerExpect(5, AuthRecord(5 | 0x8000).Int(11)), MsgPeerSend(Ok(11))}, kGcNotifyEmailChange,
         [](const std::vector<uint8_t> &) {
             char16_t name[64];
             GcGetAccountName(name, 64);
             EXPECT_EQ(std::u16string(name), u"new");
         }},
        {"a cart is priced with the methods the account may use: 42 words, the amounts, then the methods",
         [&] { GcStoreCart(2, cartIds, cartQuantities); },
         {MsgPeerExpect(43, AuthRecord(43 | 0x8000).Int(12).Array(cartIds, 2, 128, 4).Array(cartQuantities, 2, 128, 4)),
          MsgPeerSend(cartPrices), MsgPeerSend(AuthRecord(31).Int(12).Array(methodNumbers, 2, 16, 4).Array(methodTypes, 2, 16, 4)),
          MsgPeerSend(Ok(12))},
         kGcNotifyStoreCart,
         [](const std::vector<uint8_t> &d) {
             ASSERT_EQ(d.size(), 42u * 4) << "the store value reply is not posted";
             const std::vector<uint32_t> w = Words(d);
             // {result, m1, m3 (the currency), 0 (a cart has no order
             // number), m4, m5, -m6, m7, m8}
             EXPECT_EQ(std::vector<uint32_t>(w.begin(), w.begin() + 9),
                       (std::vector<uint32_t>{0, 1, 2, 0, FloatBits(20.0f), 0, FloatBits(-1.5f), 0, FloatBits(21.5f)}));
             EXPECT_EQ(w[9], 2u) << "two payment methods";
             EXPECT_EQ(std::vector<uint32_t>(w.begin() + 10, w.begin() + 12), (std::vector<uint32_t>{1, 4}))
                 << "the methods' types from word 10";
             EXPECT_EQ(std::vector<uint32_t>(w.begin() + 26, w.begin() + 28), (std::vector<uint32_t>{~0u, 7}))
                 << "and their numbers from word 26";
         }},
        {"the payment details of a phone option: 92 bytes, the texts at 12, 20 and 60",
         [] { GcStorePhoneOptions(49, 0); },
         {MsgPeerExpect(52, AuthRecord(52 | 0x8000).Int(13).Int(49).Int(0)),
          MsgPeerSend(AuthRecord(36).Int(13).Int(2).Int(5).Str(u"GB", 4).Str(u"Text PAY to 80", 20).Str(u"Call", 16)),
          MsgPeerSend(Ok(13))},
         kGcNotifyStorePhoneOptions,
         [](const std::vector<uint8_t> &d) {
             ASSERT_EQ(d.size(), 92u);
             const auto r = As<GcStorePhoneRecord>(d);
             EXPECT_EQ(r.result, 0u);
             EXPECT_EQ(r.value, 2u) << "the word the store checks";
             const auto text = [&](size_t at) { return std::u16string(reinterpret_cast<const char16_t *>(d.data() + at)); };
             EXPECT_EQ(text(12), u"GB");
             EXPECT_EQ(text(20), u"Text PAY to 80");
             EXPECT_EQ(text(60), u"Call");
         }},
    };
    // The store's public key is the test key, whose private half opens the
    // block with the openssl command line.
    std::vector<uint8_t> modulus;
    const std::string hex = kStoreTestModulus;
    for (size_t i = hex.size(); i >= 2; i -= 2)
        modulus.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i - 2, 2), nullptr, 16)));
    ASSERT_TRUE(LmgSetPublicKey(static_cast<uint32_t>(modulus.size()), modulus.data()));
    Run(rows);
    LmgResetPublicKey();
    ASSERT_NE(auth, nullptr);
    MsgPeer *session = auth->Session(0);
    ASSERT_NE(session, nullptr);
    const MsgPeerBytes *sent = nullptr;
    for (const MsgPeerBytes &r : session->Records()) {
        if ((Word(r, 0) & 0x7FFF) == 54)
            sent = &r;
    }
    ASSERT_NE(sent, nullptr);
    // The date text "1/25" travels as "01/25".
    ASSERT_GE(sent->size(), 716u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(sent->data() + 700), 5), u"01/25");
    TempDir dir;
    const std::string pem = dir.Path() + "/key.pem", in = dir.Path() + "/ct.bin", out = dir.Path() + "/pt.bin";
    std::ofstream(pem) << kStoreTestKeyPem;
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char *>(sent->data() + 28), 256);
    const std::string command = "openssl pkeyutl -decrypt -inkey '" + pem +
                                "' -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha1 -in '" + in + "' -out '" +
                                out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "openssl must be installed (scripts/setup)";
    EXPECT_EQ(ReadWholeFile(out),
              "4111111111111111:123");
}

}  // namespace
