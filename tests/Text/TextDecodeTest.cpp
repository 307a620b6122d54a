// Stored string decoding and the stages of decode requests.
#include "TextTestSupport.h"

#include "Crypt/CptApi.h"

namespace {

std::string Le16(uint32_t v) {
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)};
}

std::string RawPayload(const std::u16string &text) {
    std::string payload;
    for (char16_t c : text)
        payload += Le16(c);
    return payload;
}

// A record of the raw form (base 0, 16 bits), its payload enciphered when a
// key is given, as the tools that make the files do.
std::string RawRecord(const std::u16string &text, uint64_t key = 0) {
    std::string payload = RawPayload(text);
    if (key) {
        uint8_t keyBytes[8];
        // The key goes in as 8 bytes, lowest first, and RC4 runs with the bytes derived from them.
        // The payload is enciphered in place; the 6 header bytes added below stay readable without
        // the key.
        for (int n = 0; n < 8; ++n)
            keyBytes[n] = uint8_t(key >> (8 * n));
        uint8_t derived[kCptKeyDeriveBytes];
        CptKeyDerive(kCptKeyRc4, 8, keyBytes, derived);
        HCryptKey cipher = CptKeyCreate(kCptKeyRc4, sizeof derived, derived);
        CptKeyCrypt(cipher, payload.data(), uint32_t(payload.size()), payload.data());
        HandleClose(HandleOf(cipher));
    }
    // The size counts its own 6 header bytes: "One" has 3 characters, 6 payload bytes and size 12.
    // The braces in std::string{16, 0} make two bytes, 16 and 0; parentheses would make 16 zero
    // characters.
    return Le16(uint32_t(6 + payload.size())) + Le16(0) + std::string{16, 0} + payload;
}

// A block of 1,024 records; ids not given hold the empty string.
std::string Block(const std::map<uint32_t, std::string> &records) {
    // The block has no index: a record's place follows from the sizes before it, so an id without
    // a text needs a 6-byte record to keep later ids in place.
    std::string block;
    for (uint32_t id = 0; id < 1024; ++id) {
        auto found = records.find(id);
        block += found != records.end() ? found->second : RawRecord(u"");
    }
    return block;
}

std::u16string Template(const uint8_t *record, uint64_t key = 0) {
    return TextDecodeRecord(record, key);
}

struct TextDecodeDelivery {
    std::vector<std::u16string> texts;
};

void TextDecodeDeliver(void *param, const char16_t *text) {
    static_cast<TextDecodeDelivery *>(param)->texts.emplace_back(text);
}

uint32_t RequestCount(const CList<TextRequest> *list) {
    uint32_t count = 0;
    for (TextRequest *r = ListFirst(list); r; r = ListNext(list, r))
        ++count;
    return count;
}

void IgnoreFetch(uint32_t) {}

// Row 0 (and row 1) of one file each, from blocks.
class TextDecodeTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // The callback does nothing, but this call also sets the 1024 strings per file, without
        // which TextSetLanguageFiles asserts.
        TextSetFetchCallback(IgnoreFetch, 1024);
        FileIdToName(7000, m_name0);
        FileIdToName(7001, m_name1);
    }
    void Row(uint32_t row, const std::string &block, bool readable = true) {
        char16_t *name = row == 0 ? m_name0 : m_name1;
        m_files.Add(name, block, readable);
        const FileName names[] = {name};
        TextSetLanguageFiles(row, 1, names);
    }
    FakeFiles m_files;
    char16_t m_name0[3];
    char16_t m_name1[3];
};

}  // namespace

TEST_F(TextTest, RecordsDecodeAsTheReferenceScriptReadsThem) {
    const auto lines = FixtureLines("records.txt");
    ASSERT_EQ(lines.size(), 8u);
    for (const std::string &line : lines) {
        const size_t first = line.find(' ');
        const size_t second = line.find(' ', first + 1);
        const std::vector<uint8_t> record = HexBytes(line.substr(first + 1, second - first - 1));
        const Words expected = HexWords(line.substr(second + 1));
        const std::u16string decoded = Template(record.data());
        EXPECT_EQ(Words(decoded.begin(), decoded.end()), expected) << line.substr(0, first);
    }
}

TEST_F(TextTest, TheDocumentedPackedCases) {
    // Codes 20, 11, 12, 13, 2, 20 at 5 bits.
    const uint8_t tag[] = {0x0B, 0, 0, 0, 5, 0, 0x74, 0xB1, 0x26, 0x28, 0x00};
    // Codes are packed from the low bits up: the low five bits of 0x74 are 20, and its top three,
    // 011, with the low two of 0xB1, 01, above them make 11. The seventh code is 0 and ends the
    // text.
    EXPECT_EQ(Template(tag), u"%num1%");
    // 7 bits and 5 payload bytes: 6 codes, the last from the top 5 bits.
    const uint8_t seven[] = {0x0B, 0, 0x40, 0, 7, 0, 0x41, 0x42, 0x43, 0x44, 0xC5};
    // The codes are 65, 4, 13, 34, 84 and, from 0xC5 >> 3, 24. Those above 32 become the code - 32
    // + the base 0x40, so 65 gives 97, an a. The lower ones do not depend on the base: 13 is m
    // here and in the tag above, whose base is 0.
    EXPECT_EQ(Template(seven), u"a3mBt-");
    EXPECT_EQ(TextGetContext()->templateWork.data[6], 0) << "ended although no code was 0";
    // A size of 5 is less than the 6-byte header. The decoder asserts here, while loading a file
    // logs such a size and drops the rest of the block.
    EXPECT_ASSERTS(Template(std::array<uint8_t, 6>{5, 0, 0, 0, 16, 0}.data()));
}

TEST_F(TextTest, AKeyedRecordReadsOnlyWithItsKey) {
    const uint64_t key = 0x0123456789ABCDEFull;
    const std::string record = RawRecord(u"Secret words", key);
    const auto *bytes = reinterpret_cast<const uint8_t *>(record.data());
    EXPECT_EQ(Template(bytes, key), u"Secret words");
    // Nothing in the record tells a wrong key from the right one: decoding runs through and gives
    // other text.
    EXPECT_NE(Template(bytes), u"Secret words");
    EXPECT_NE(Template(bytes, key + 1), u"Secret words");
}

TEST_F(TextTest, TheKeyOfAnIdIsFoundAtAnyDepthAndTheLastWins) {
    const char16_t withKeys[] = {
        0x0105, 0x8101, 0x0100,                  // id 5, key 32,512
        0x010A, 0x0106, 0x8101, 0x0101, 0x0001,  // nested: id 6, key 32,513
        0x0002, 0x0105, 0x8101, 0x0102,          // id 5 again, key 32,514
        0};
    const char16_t *term = withKeys + std::size(withKeys);
    struct Case {
        uint32_t id;
        uint64_t key;
    };
    for (const Case &c : {Case{5, 32514}, Case{6, 32513}, Case{7, 99}}) {
        // Presetting 99 shows that an id not found leaves the key as it was, as for id 7. For id 5
        // the first element gives (0x0101 - 0x0100) * 0x7F00 + 0 = 32512, then the later one
        // overwrites it with 32514.
        uint64_t key = 99;
        TextFindKey(withKeys, term, c.id, &key);
        EXPECT_EQ(key, c.key) << c.id;
    }
    const char16_t keyless[] = {0x0105, 0x0002, 0x0105, 0};
    uint64_t key = 99;
    TextFindKey(keyless, nullptr, 5, &key);
    EXPECT_EQ(key, 0u) << "an element without a key counts as key 0";
}

TEST_F(TextDecodeTest, TemplatesAreFilledAndNestedStringsTakeOneWavePerLevel) {
    Row(0, Block({{1, RawRecord(u"Zero")},
                  {2, RawRecord(u"Got %str1%, %STR2% and %%%num9%!")},
                  {3, RawRecord(u"[%str1%]")},
                  {4, RawRecord(u"n=%num1% %str3%")}}));
    TextDecodeDelivery got;
    // Two code ranges fill the string tags: 7 and 9 give literals for str1 and str3, 10 and 11
    // give encoded strings for str1 and str2. Tags match in either case, %% leaves one percent
    // sign, and %num9%, which has no argument, leaves nothing. Id 2 needs id 3, which needs id 1:
    // three waves, run inside this call.
    TextDecodeRequest(TextEncodeIdParams(2, {{7, u"a[b"}, {11, TextEncodeIdParams(3, {{10, TextEncodeId(1)}})}}),
                      TextDecodeDeliver, &got);
    TextDecodeRequest(TextEncodeIdParams(4, {{1, 1234567}, {9, u"x"}}), TextDecodeDeliver, &got);
    // The fix-ups resolve the literal's escape and the number's tags; the
    // bracketed word is no tag and stays as it is.
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"Got a[b, [Zero] and %!", u"n=1,234,567 x"}));
}

TEST_F(TextDecodeTest, KeyedStringsFromTheServerDecode) {
    const uint64_t key = 0xFEDCBA9876543210ull;
    Row(0, Block({{10, RawRecord(u"Keyed", key)}}));
    TextWords raw;
    TextEncodeValue(&raw, 10);
    const uint32_t keyStart = raw.count;
    // The key's digits, most significant first (64-bit value coding).
    std::vector<char16_t> digits;
    // Digits are base 0x7F00 and stored plus 0x100, so they run from 0x0100 to 0x7FFF: clear of
    // the control words below and of bit 15, which marks that another digit follows.
    for (uint64_t v = key; v; v /= 0x7F00)
        digits.insert(digits.begin(), char16_t(v % 0x7F00 + 0x100));
    for (size_t n = 0; n < digits.size(); ++n)
        ArrayPush(&raw, char16_t(digits[n] | (n + 1 < digits.size() ? 0x8000 : 0)));
    ASSERT_GT(raw.count - keyStart, 1u);
    TextDecodeDelivery got;
    TextDecodeRequest(TextEncodeRawIdParams(raw.data, {}), TextDecodeDeliver, &got);
    TextDecodeRequest(TextEncodeId(10), TextDecodeDeliver, &got);
    ASSERT_EQ(got.texts.size(), 2u);
    EXPECT_EQ(got.texts[0], u"Keyed");
    EXPECT_NE(got.texts[1], u"Keyed");
}

TEST_F(TextDecodeTest, ControlCharactersEmptyTheTextAndALineFeedStays) {
    Row(0, Block({{1, RawRecord(u"a\tb")}, {2, RawRecord(u"a\nb")}}));
    LogCapture log;
    TextDecodeDelivery got;
    TextDecodeRequest(TextEncodeId(1), TextDecodeDeliver, &got);
    TextDecodeRequest(TextEncodeId(2), TextDecodeDeliver, &got);
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"", u"a\nb"}));
    // The tab of the template arrives as U+001F.
    EXPECT_NE(log.Take().find("Invalid string:\n0061 001f 0062 \n"), std::string::npos);
}

TEST_F(TextDecodeTest, CancellingStopsEveryMatchingRequest) {
    Row(0, Block({{1, RawRecord(u"One")}}), false);
    TextDecodeDelivery got;
    TextDecodeDelivery other;
    for (int n = 0; n < 3; ++n)
        TextDecodeRequest(TextEncodeId(1), TextDecodeDeliver, &got);
    TextDecodeRequest(TextEncodeId(1), TextDecodeDeliver, &other);
    // Both the callback and the parameter must match: the fourth request has the same callback but
    // another parameter, and survives.
    TextCancelDecode(TextDecodeDeliver, &got);
    m_files.SetReadable(m_name0, true);
    TextPump(32);
    EXPECT_TRUE(got.texts.empty());
    EXPECT_EQ(other.texts, (std::vector<std::u16string>{u"One"}));
    TextContext *context = TextGetContext();
    EXPECT_EQ(RequestCount(&context->requestsInUse), 0u);
    EXPECT_EQ(RequestCount(&context->requestsFree), 4u);
    // Records are reused.
    TextDecodeRequest(TextEncodeId(1), TextDecodeDeliver, &got);
    // The request is served at once and its record goes back, so the count stays at 4; a new
    // record would make it 5.
    EXPECT_EQ(RequestCount(&context->requestsFree), 4u);
}

namespace {

TextDecodeDelivery g_later;
uint32_t g_ownCalls = 0;

// Cancels its own request, then makes a new one that must not be disturbed
// by the release of the first.
void CancelSelf(void *param, const char16_t *) {
    ++g_ownCalls;
    TextCancelDecode(CancelSelf, param);
    TextDecodeRequest(TextEncodeId(900), TextDecodeDeliver, &g_later);
}

}  // namespace

TEST_F(TextDecodeTest, ACallbackMayCancelItsOwnRequest) {
    // The request made inside the callback waits for row 1, in the record
    // the cancelled one would have freed too early.
    Row(0, Block({{1, RawRecord(u"One")}}), false);
    Row(1, Block({{900, RawRecord(u"Later")}}), false);
    g_later.texts.clear();
    g_ownCalls = 0;
    int param = 0;
    TextDecodeRequest(TextEncodeId(1), CancelSelf, &param);
    // Changes the language for the request made inside the callback. The first keeps row 0, so the
    // two wait for different files.
    TextSetLanguage(1);
    m_files.SetReadable(m_name0, true);
    TextPump(32);
    EXPECT_EQ(g_ownCalls, 1u);
    TextContext *context = TextGetContext();
    // The new request waits in a second record, while the first went back after its callback: 1 in
    // use, 1 free.
    EXPECT_EQ(RequestCount(&context->requestsInUse), 1u);
    EXPECT_EQ(RequestCount(&context->requestsFree), 1u);
    m_files.SetReadable(m_name1, true);
    TextPump(32);
    EXPECT_EQ(g_later.texts, (std::vector<std::u16string>{u"Later"}));
    EXPECT_EQ(RequestCount(&context->requestsInUse), 0u);
    EXPECT_EQ(RequestCount(&context->requestsFree), 2u);
}

TEST_F(TextDecodeTest, ARequestFinishesInTheLanguageItWasMadeIn) {
    Row(0, Block({{1, RawRecord(u"English")}}), false);
    Row(1, Block({{1, RawRecord(u"Other")}}));
    TextDecodeDelivery got;
    TextDecodeRequest(TextEncodeId(1), TextDecodeDeliver, &got);
    TextSetLanguage(1);
    TextDecodeRequest(TextEncodeId(1), TextDecodeDeliver, &got);
    m_files.SetReadable(m_name0, true);
    TextPump(32);
    // Row 1 can be read, so the later request is served inside its own call, before the first.
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"Other", u"English"}));
}

TEST_F(TextTest, DestroyingTheContextDropsPendingRequestsSilently) {
    // Static, as the request outlives the test body: a wrong delivery during TearDown would still
    // write to a live object.
    static TextDecodeDelivery got;
    TextSetFetchCallback(IgnoreFetch, 1024);
    const FileName names[] = {nullptr};
    TextSetLanguageFiles(0, 1, names);
    TextDecodeRequest(TextEncodeId(1), TextDecodeDeliver, &got);
    EXPECT_EQ(RequestCount(&TextGetContext()->requestsInUse), 1u);
    // TearDown destroys the context: no callback, nothing leaked.
}
