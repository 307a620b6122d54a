// GcStore: the in-game store's requests (start, catalog, store log-in,
// billing, order, phone payment, cart, close) and the character slots.
// The card text and card code of an order travel only inside the
// encrypted block; the request's copies are wiped right after encryption
// and never logged.
//
// Thread rules: the game's event context's thread only.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Crypt/CptApi.h"
#include "Net/gc/GcPriv.h"
#include "Platform/PlatApi.h"

namespace {

// Implements the store and character slot calls as requests on the shared auth connection queue.
// Each entry point copies its arguments into a new request, which queues itself, and then pumps
// the queue. The queue later calls Send, which passes a message code, the serial and the arguments
// to GcAuthSend. Reply handlers collect what comes back in the request, and Complete posts it with
// the result as one event. The queue deletes the request afterwards, so no entry point keeps a
// pointer.
uint32_t StoreLoad32(const void *record, uint32_t at) {
    uint32_t v;
    memcpy(&v, static_cast<const uint8_t *>(record) + at, 4);
    return v;
}

// A request that sends {code, serial, words...} and posts {result, value}
// (or only the result).
class CGcReqStoreSimple : public CGcRequest {
public:
    // argCount says how many of a0 and a1 are really sent, and withValue whether the event carries
    // the value besides the result.
    CGcReqStoreSimple(uint32_t kindNumber, uint32_t notifyCode, uint32_t code, uint32_t argCount, uint32_t a0,
                      uint32_t a1, bool withValue)
        : CGcRequest(kGcReqFlag | kindNumber, kGcServerAuth), notify(notifyCode), message(code), args(argCount),
          arg0(a0), arg1(a1), valued(withValue) {}
    void Send() override {
        const uintptr_t values[] = {message, serial, arg0, arg1};
        // Counts the code and serial plus the arguments in use: the start request sends {29,
        // serial, value}, the close request just {45, serial}.
        GcAuthSend(values, 2 + args);
    }
    void OnStoreValue(uint32_t v) override { value = v; }
    void OnCharSlots(uint32_t v) override { value = v; }
    void Complete() override {
        const uint32_t record[2] = {result, value};
        // The event is 8 bytes with the value and 4 without, so a receiver must know which form
        // its code uses.
        GcPost(notify, record, valued ? sizeof record : sizeof record[0]);
    }

private:
    uint32_t notify, message, args, arg0, arg1;
    bool valued;
    uint32_t value = 0;
};

class CGcReqStoreStart final : public CGcReqStoreSimple {
public:
    explicit CGcReqStoreStart(uint32_t value)
        : CGcReqStoreSimple(kGcKindStoreStart, kGcNotifyStore, 29, 1, value, 0, false) {}
};

class CGcReqStoreClose final : public CGcReqStoreSimple {
public:
    CGcReqStoreClose() : CGcReqStoreSimple(kGcKindStoreClose, kGcNotifyStoreClose, 45, 0, 0, 0, false) {}
};

class CGcReqCharSlots final : public CGcReqStoreSimple {
public:
    CGcReqCharSlots() : CGcReqStoreSimple(kGcKindCharSlots, kGcNotifyCharSlots, 53, 0, 0, 0, true) {}
};

class CGcReqStoreLogin final : public CGcRequest {
public:
    CGcReqStoreLogin(const char16_t *name, const char16_t *code)
        : CGcRequest(kGcReqFlag | kGcKindStoreLogin, kGcServerAuth) {
        // The texts are copied because the request may wait in the queue long after the caller's
        // strings are gone.
        GcCopyText(m_name, name, 64);
        GcCopyText(m_code, code, 16);
    }
    // Runs however the request ends, including when it is cancelled or destroyed before Send.
    ~CGcReqStoreLogin() override { PlatWipe(m_code, sizeof m_code); }
    void Send() override {
        const uintptr_t values[] = {36, serial, GcSendArg(m_name), GcSendArg(m_code)};
        GcAuthSend(values, 4);
    }
    void OnStoreValue(uint32_t v) override { value = v; }
    void Complete() override {
        const uint32_t record[2] = {result, value};
        GcPost(kGcNotifyStore, record, sizeof record);
    }

private:
    char16_t m_name[64] = {};
    char16_t m_code[16] = {};
    uint32_t value = 0;
};

// Capacities in characters of the sixteen billing texts. They add up to 680, the size of m_texts,
// and the two must change together.
constexpr uint32_t kBillingWidths[16] = {64, 16, 256, 32, 28, 28, 32, 32, 28, 4, 32, 4, 28, 12, 20, 64};

class CGcReqStoreBilling final : public CGcRequest {
public:
    CGcReqStoreBilling(const uint32_t numbers[5], const char16_t *const texts[16])
        : CGcRequest(kGcReqFlag | kGcKindStoreBilling, kGcServerAuth) {
        memcpy(m_numbers, numbers, sizeof m_numbers);
        char16_t *at = m_texts;
        for (uint32_t i = 0; i < 16; ++i) {
            // The texts lie back to back: text 0 starts at 0, text 1 at 64, text 2 at 80, text 3
            // at 336.
            m_text[i] = at;
            GcCopyText(at, texts ? texts[i] : nullptr, kBillingWidths[i]);
            at += kBillingWidths[i];
        }
    }
    ~CGcReqStoreBilling() override { PlatWipe(m_texts, sizeof m_texts); }
    void Send() override {
        // Code and serial, five numbers, sixteen texts: 23 values, the count passed to GcAuthSend.
        uintptr_t values[2 + 5 + 16] = {31, serial};
        for (uint32_t i = 0; i < 5; ++i)
            values[2 + i] = m_numbers[i];
        for (uint32_t i = 0; i < 16; ++i)
            values[7 + i] = GcSendArg(m_text[i]);
        GcAuthSend(values, 23);
    }
    void OnStoreValue(uint32_t v) override { value = v; }
    void Complete() override {
        const uint32_t record[2] = {result, value};
        GcPost(kGcNotifyStore, record, sizeof record);
    }

private:
    uint32_t m_numbers[5];
    char16_t m_texts[680] = {};
    // Points into m_texts of this same object, so a billing request must not be copied.
    char16_t *m_text[16];
    uint32_t value = 0;
};

// The record is filled item by item as replies arrive and posted whole at the end, also when the
// request failed, so a receiver checks its result first.
class CGcReqCatalog : public CGcRequest {
public:
    explicit CGcReqCatalog(bool alternate)
        : CGcRequest(kGcReqFlag | kGcKindCatalog, kGcServerAuth), alt(alternate), record(new GcCatalogRecord{}) {}
    ~CGcReqCatalog() override { delete record; }
    void Send() override {
        const uintptr_t values[] = {alt ? 48u : 39u, serial};
        GcAuthSend(values, 2);
    }
    void OnCatalog(uint32_t a, uint32_t b) override {
        record->a = a;
        record->b = b;
    }
    // The item record {code, serial, id, first[4], second[4], third[4],
    // str<16 text}.
    uint32_t OnCatalogItem(const void *item) override {
        // A full record takes no more items; the count returned instead is one past the maximum,
        // which GcReplyCatalogItem compares with its limit.
        const uint32_t i = record->count;
        if (i >= kGcCatalogMax)
            return kGcCatalogMax + 1;
        record->ids[i] = StoreLoad32(item, 8);
        for (uint32_t g = 0; g < 3; ++g) {
            // The groups follow the id without gaps: the last value, g = 2 and k = 3, is at 12 +
            // 32 + 12 = 56 and ends at 60, where the text begins. In the record each value has its
            // own array, indexed by item.
            for (uint32_t k = 0; k < 4; ++k)
                record->groups[g][k][i] = StoreLoad32(item, 12 + 16 * g + 4 * k);
        }
        GcCopyText(record->texts[i], reinterpret_cast<const char16_t *>(static_cast<const uint8_t *>(item) + 60), 16);
        // Raised last, once the entry is complete.
        record->count = i + 1;
        return record->count;
    }
    void Complete() override {
        record->result = result;
        GcPost(kGcNotifyCatalog, record, sizeof *record);
    }

private:
    bool alt;
    GcCatalogRecord *record;
};

class CGcReqCatalogAlt final : public CGcReqCatalog {
public:
    CGcReqCatalogAlt() : CGcReqCatalog(true) {}
};

// Order, phone payment and cart share the order reply's eight words.
class CGcReqStoreOrder : public CGcRequest {
public:
    explicit CGcReqStoreOrder(uint32_t kindNumber) : CGcRequest(kGcReqFlag | kindNumber, kGcServerAuth) {}
    // Covers a request that ends before Send has wiped these copies.
    ~CGcReqStoreOrder() override {
        PlatWipe(card, sizeof card);
        PlatWipe(cardCode, sizeof cardCode);
    }
    void Send() override {
        const uint32_t k = KindNumber();
        // Replies fill this record after sending, so fields that no reply sets are posted as zero.
        memset(&record, 0, sizeof record);
        if (k == kGcKindStorePhonePay) {
            const uintptr_t values[] = {51, serial, numbers[0], numbers[1], numbers[2], GcSendArg(phoneCode)};
            GcAuthSend(values, 6);
        } else if (k == kGcKindStoreCart) {
            // Each array is preceded by its own count, hence count twice.
            const uintptr_t values[] = {43, serial, count, GcSendArg(ids), count, GcSendArg(quantities)};
            GcAuthSend(values, 6);
        } else {
            uint8_t block[256] = {};
            LmgEncrypt(sizeof block, block, card, cardCode);
            char16_t tail[32];
            // Has to come before the card is wiped, since the tail is taken from it.
            StrCopyW(tail, GcAuthCardTail(card), 32);
            // The card copies are not needed past the encryption.
            PlatWipe(card, sizeof card);
            PlatWipe(cardCode, sizeof cardCode);
            // 25 slots: code and serial, five numbers, block, tail, twelve texts, and two counts
            // with their arrays.
            uintptr_t values[7 + 1 + 1 + 12 + 4] = {54, serial};
            uint32_t n = 2;
            for (uint32_t i = 0; i < 5; ++i)
                values[n++] = numbers[i];
            values[n++] = GcSendArg(block);
            values[n++] = GcSendArg(tail);
            for (uint32_t i = 0; i < 12; ++i)
                values[n++] = GcSendArg(texts[i]);
            values[n++] = count;
            values[n++] = GcSendArg(ids);
            values[n++] = count;
            values[n++] = GcSendArg(quantities);
            GcAuthSend(values, n);
            // The values hold pointers to these buffers, so they may be wiped only after
            // GcAuthSend has returned.
            PlatWipe(tail, sizeof tail);
            PlatWipe(block, sizeof block);
        }
    }
    void OnStoreValue(uint32_t v) override { record.value = v; }
    void OnStoreOrder(const uint32_t words[8]) override {
        record.words[0] = words[0];
        // Reply words 1 and 2 change places in the record. A cart leaves the third slot at the
        // zero that Send put there.
        record.words[1] = words[2];
        if (KindNumber() != kGcKindStoreCart)
            record.words[2] = words[1];
        record.words[3] = words[3];
        record.words[4] = words[4];
        float m6;
        // The word carries the bits of a float, so they are copied rather than converted; the sign
        // is then turned, 2.5 becoming -2.5.
        memcpy(&m6, &words[5], 4);
        record.m6 = -m6;
        record.tail[0] = words[6];
        record.tail[1] = words[7];
    }
    void OnStoreCart(uint32_t n, const uint32_t *cartIds, const uint32_t *cartCounts) override {
        // The record has room for 16 lines; of 20 sent, the first 16 are kept.
        record.lineCount = n < 16 ? n : 16;
        memcpy(record.second, cartCounts, record.lineCount * 4);
        memcpy(record.first, cartIds, record.lineCount * 4);
    }
    void Complete() override {
        record.result = result;
        const uint32_t k = KindNumber();
        // The size is cut at a field offset: a cart event stops before value, the others before
        // lineCount. Moving fields in GcStoreOrderRecord therefore changes what is posted.
        if (k == kGcKindStoreCart)
            GcPost(kGcNotifyStoreCart, &record, offsetof(GcStoreOrderRecord, value));
        else
            GcPost(k == kGcKindStorePhonePay ? kGcNotifyStorePhonePay : kGcNotifyStoreOrder, &record,
                   offsetof(GcStoreOrderRecord, lineCount));
    }

    // The entry points fill these fields directly between construction and the pump. A phone
    // payment uses the first three numbers, an order all five.
    uint32_t numbers[5] = {};
    uint32_t count = 0;
    uint32_t ids[kGcCatalogMax] = {};
    uint32_t quantities[kGcCatalogMax] = {};
    char16_t texts[12][64] = {};
    char16_t card[32] = {};
    char16_t cardCode[6] = {};
    char16_t phoneCode[18] = {};
    GcStoreOrderRecord record{};
};

class CGcReqStorePhonePay final : public CGcReqStoreOrder {
public:
    // The kind number alone picks the branch in Send and the event in Complete.
    CGcReqStorePhonePay() : CGcReqStoreOrder(kGcKindStorePhonePay) {}
};

class CGcReqStoreCart final : public CGcReqStoreOrder {
public:
    CGcReqStoreCart() : CGcReqStoreOrder(kGcKindStoreCart) {}
};

class CGcReqStorePhoneOptions final : public CGcRequest {
public:
    CGcReqStorePhoneOptions(uint32_t a, uint32_t b)
        : CGcRequest(kGcReqFlag | kGcKindStorePhoneOptions, kGcServerAuth), m_a(a), m_b(b) {}
    void Send() override {
        memset(&record, 0, sizeof record);
        const uintptr_t values[] = {52, serial, m_a, m_b};
        GcAuthSend(values, 4);
    }
    // {code, serial, value, value2, str<4, str<20, str<16}.
    void OnStorePhone(const void *reply) override {
        const auto *p = static_cast<const uint8_t *>(reply);
        record.value = StoreLoad32(reply, 8);
        record.value2 = StoreLoad32(reply, 12);
        // Text offsets follow from the widths: 4 characters from 16 end at 24, and 20 characters
        // from 24 end at 64.
        GcCopyText(record.text1, reinterpret_cast<const char16_t *>(p + 16), 4);
        GcCopyText(record.text2, reinterpret_cast<const char16_t *>(p + 24), 20);
        GcCopyText(record.text3, reinterpret_cast<const char16_t *>(p + 64), 16);
    }
    void Complete() override {
        record.result = result;
        GcPost(kGcNotifyStorePhoneOptions, &record, sizeof record);
    }

private:
    uint32_t m_a, m_b;
    GcStorePhoneRecord record{};
};

}  // namespace

void GcStoreStart(uint32_t value) {
    // The constructor puts the request in the queue, which from then on is its owner.
    new CGcReqStoreStart(value);
    // Starts the request at once if nothing is ahead of it; otherwise it waits its turn.
    GcRequestPump();
}

void GcCatalogGet() {
    new CGcReqCatalog(false);
    GcRequestPump();
}

void GcCatalogGetAlt() {
    new CGcReqCatalogAlt();
    GcRequestPump();
}

void GcStoreLogin(const char16_t *name, const char16_t *code) {
    new CGcReqStoreLogin(name, code);
    GcRequestPump();
}

void GcStoreBilling(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, const char16_t *const texts[16]) {
    const uint32_t numbers[5] = {a, b, c, d, e};
    new CGcReqStoreBilling(numbers, texts);
    GcRequestPump();
}

void GcStoreOrder(uint32_t count, const uint32_t *ids, const uint32_t *quantities, const uint32_t numbers[5],
                  const char16_t *const texts[14]) {
    // Capacities by position in the caller's list. Entries 5 and 13 match the sizes of card and
    // cardCode, and no other entry is wider than the 64 characters of a text row.
    static constexpr uint32_t kWidths[14] = {64, 64, 28, 4, 4, 32, 12, 8, 32, 28, 64, 64, 10, 6};
    ASSERTMSG(count <= kGcCatalogMax, "too many order lines");
    // Checked before the request exists, because ids and quantities are fixed arrays of that size.
    // A refused order posts no event.
    if (count > kGcCatalogMax)
        return;
    auto *q = new CGcReqStoreOrder(kGcKindStoreOrder);
    q->count = count;
    memcpy(q->ids, ids, count * 4);
    memcpy(q->quantities, quantities, count * 4);
    memcpy(q->numbers, numbers, sizeof q->numbers);
    // Runs apart from i because the card text and card code go to their own fields: entry 6 lands
    // in row 5, entry 12 in row 11, filling the twelve rows.
    uint32_t t = 0;
    for (uint32_t i = 0; i < 14; ++i) {
        const char16_t *text = texts ? texts[i] : nullptr;
        if (i == 5) {
            GcCopyText(q->card, text, kWidths[i]);
        } else if (i == 13) {
            GcCopyText(q->cardCode, text, kWidths[i]);
        } else if (i == 7 && text && text[0] && text[1] == u'/') {
            // "1/25" is kept as "01/25".
            q->texts[t][0] = u'0';
            // The added zero takes one character, so one less is left for the copy.
            GcCopyText(q->texts[t] + 1, text, kWidths[i] - 1);
            ++t;
        } else {
            GcCopyText(q->texts[t++], text, kWidths[i]);
        }
    }
    // Must stay after the fields are filled, as the pump may call Send before it returns.
    GcRequestPump();
}

void GcStorePhonePay(uint32_t option, uint32_t flag, uint32_t value, const char16_t *code) {
    auto *q = new CGcReqStorePhonePay();
    q->numbers[0] = option;
    q->numbers[1] = flag;
    q->numbers[2] = value;
    // 18 is the full size of phoneCode, in characters.
    GcCopyText(q->phoneCode, code, 18);
    GcRequestPump();
}

void GcStorePhoneOptions(uint32_t a, uint32_t b) {
    new CGcReqStorePhoneOptions(a, b);
    GcRequestPump();
}

void GcStoreCart(uint32_t count, const uint32_t *ids, const uint32_t *counts) {
    ASSERTMSG(count <= kGcCatalogMax, "too many cart lines");
    // The same limit as for an order, for the same fixed arrays; a cart above it is dropped
    // without an event.
    if (count > kGcCatalogMax)
        return;
    auto *q = new CGcReqStoreCart();
    q->count = count;
    memcpy(q->ids, ids, count * 4);
    memcpy(q->quantities, counts, count * 4);
    GcRequestPump();
}

void GcStoreClose() {
    new CGcReqStoreClose();
    GcRequestPump();
}

void GcCharSlotsRequest() {
    // GcReplyCharSlots only stores the value; the event goes out once a result reply has finished
    // the request.
    new CGcReqCharSlots();
    GcRequestPump();
}
