// GcLogin: the session's log-in through the portal, log-out, account
// creation and changes, and the account preference blob. Each entry point
// acts at once or creates one request; its result arrives later as a
// notification.
//
// Thread rules: the game's event context's thread only.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Crypt/CptApi.h"
#include "Net/gc/GcPriv.h"
#include "Platform/PlatApi.h"

namespace {

// The length `chars` counts char16_t units and must fit the buffer behind `out`. Names that go
// into LoginHash pass through here first, so "Bob" and "bob" give the same hash input.
void CopyLower(char16_t *out, const char16_t *text, uint32_t chars) {
    GcCopyText(out, text, chars);
    StrLowerW(out, chars);
}

// A status of 0 from GcServerStatus counts as connected. The id has to be passed but is not used
// here.
bool AuthUp() {
    uint32_t id;
    return GcServerStatus(kGcServerAuth, &id) == 0;
}

// ---------------------------------------------------------------------------
// Log-in.
// ---------------------------------------------------------------------------
class CGcReqLogin final : public CGcRequest {
public:
    // The character name and the "none given" mark are taken when the request is made, so a later
    // GcPortalLogin can change the session's pending values without touching this request. The id
    // and token are copied too, because GcPortalNotify wipes its token right after creating the
    // request.
    CGcReqLogin(const uint8_t user[16], const uint8_t gameToken[16])
        : CGcRequest(kGcReqFlag | kGcKindLogin, kGcServerAuth) {
        const GcSessionData *d = GcData();
        noCharacterGiven = d->noCharacterGiven;
        GcCopyText(record.character, d->pendingCharacter, kGcNameChars);
        memcpy(userId, user, 16);
        memcpy(token, gameToken, 16);
    }
    // The request holds its own copies of the id and token, so they are cleared here however the
    // request ends.
    ~CGcReqLogin() override {
        PlatWipe(userId, sizeof userId);
        PlatWipe(token, sizeof token);
    }
    bool Start() override {
        GcAuthReconnect(0);
        return true;
    }
    void Send() override {
        const GcSessionData *d = GcData();
        // The login name and extra text are read at send time, unlike the character name, which
        // the constructor already took. Both stay in the record for Complete and the notification.
        GcCopyText(record.accountName, d->loginName, 64);
        GcCopyText(record.extra, d->extraText, kGcNameChars);
        // The first value is the message code, followed by the request's serial and the fields.
        // The count given to GcAuthSend must match the array, here 6.
        const uintptr_t values[] = {56, serial, GcSendArg(userId), GcSendArg(token), GcSendArg(record.character), GcSendArg(record.extra)};
        GcAuthSend(values, 6);
        // This drops the characters, ids and preference state of an earlier login. It has to
        // happen before the replies come in, because OnCharacter writes straight into the shared
        // character list.
        GcResetLoginState();
        kind |= kGcReqPostState;
    }
    void OnLogin(const GcLoginReply &reply) override {
        record.region = reply.region;
        record.accountType = reply.accountType;
        record.accountValue = reply.accountValue;
        memcpy(record.loginKey, reply.loginKey, 16);
        memcpy(record.instance, reply.instance, 16);
        // Two 32-bit words form one 64-bit mask, low word first: words 1 and 2 give
        // 0x0000000200000001. The cast must come before the shift, since shifting a 32-bit value
        // by 32 is undefined.
        record.mask = reply.masks[0] | uint64_t(reply.masks[1]) << 32;
        record.secondMask = reply.masks[2] | uint64_t(reply.masks[3]) << 32;
        record.flag = reply.flag;
        record.counter = reply.counter;
        // The count is capped to the size of `ids`, so a reply with 70 ids keeps the first 50 and
        // idCount never runs past the array.
        idCount = reply.idCount < 50 ? reply.idCount : 50;
        memcpy(ids, reply.ids, idCount * sizeof(GcAccountId));
    }
    void OnAccountState(uint32_t value) override { record.accountState = value; }
    void OnLoginExtra(uint32_t a, uint32_t b) override {
        record.extraA = a;
        record.extraB = b;
    }
    void OnLoginInfo(uint32_t count, const uint32_t *words) override {
        record.infoFlag = 1;
        // At most three words are kept: a count of 5 copies 12 bytes, a count of 2 copies 8 and
        // leaves the third word as it was. infoFlag tells a reader of the record that this message
        // came at all.
        memcpy(record.info, words, (count < 3 ? count : 3) * 4);
    }
    void OnCharacter(const uint8_t key[16], const char16_t *name, uint32_t size, const uint8_t *appearance,
                     uint32_t value) override {
        // Characters go into the session's list and not into the record, which is why Complete can
        // fall back to the first listed one.
        GcCharacterEntry *e = GcCharacterFind(name, true);
        e->status = 0;
        // An appearance of 80 bytes is cut to 64. A shorter one leaves the rest of the entry's
        // array as it was, so readers must go by appearanceSize.
        e->appearanceSize = size < 64 ? size : 64;
        memcpy(e->key, key, 16);
        e->value = value;
        memcpy(e->appearance, appearance, e->appearanceSize);
    }
    void OnAddress(const ExeNetAddr *address, int32_t region) override {
        record.address = *address;
        // OnLogin sets the region too, so the later of the two calls decides which one Complete
        // publishes.
        record.region = region;
    }
    // Only result 0 changes the session data; the notification goes out for every result, so the
    // game hears of a failed login too. Result 1 also drops the auth connection first.
    void Complete() override {
        if (result == 1)
            GcAuthDrop();
        record.result = result;
        if (result == 0) {
            GcSessionData *d = GcData();
            d->loginRegion = d->region = record.region;
            memcpy(d->loginKey, record.loginKey, 16);
            memcpy(d->instance, record.instance, 16);
            d->accountType = record.accountType;
            d->accountCounter = record.counter;
            // GcSetContent takes the masks as word pairs, so this undoes the joining in OnLogin,
            // again low word first.
            const uint32_t mask[2] = {uint32_t(record.mask), uint32_t(record.mask >> 32)};
            const uint32_t second[2] = {uint32_t(record.secondMask), uint32_t(record.secondMask >> 32)};
            GcSetContent(idCount, reinterpret_cast<const uint8_t *>(ids), mask, second);
            GcCopyText(d->accountName, record.accountName, 64);
            GcCopyText(d->currentCharacter, record.character, kGcNameChars);
            GcCopyText(d->securityName, record.character, kGcNameChars);
            GcCopyText(d->extraText, record.extra, kGcNameChars);
            // A login without a character name selects the first character the server listed, if
            // there is one. Only currentCharacter gets it: securityName and the posted record keep
            // the empty name.
            if (!d->currentCharacter[0] && d->characterCount)
                GcCopyText(d->currentCharacter, d->characters[0].name, kGcNameChars);
            // The player status is set only for a login that named no character, and only while
            // the auth connection is still up.
            if (noCharacterGiven && AuthUp())
                GcSetPlayerStatus(1);
        }
        GcPost(kGcNotifyLogin, &record, sizeof record);
    }

private:
    GcLoginRecord record{};
    uint32_t noCharacterGiven;
    uint32_t idCount = 0;
    GcAccountId ids[50] = {};
    uint8_t userId[16];
    uint8_t token[16];
};

// ---------------------------------------------------------------------------
// Account creation and changes.
// ---------------------------------------------------------------------------
class CGcReqAccountCreate final : public CGcRequest {
public:
    // The hash is made from the lower-cased copy in the record, so the name sent and the name
    // hashed agree. A null password is hashed as an empty one.
    CGcReqAccountCreate(const char16_t *name, const char16_t *password)
        : CGcRequest(kGcReqFlag | kGcKindAccountCreate, kGcServerAuth) {
        CopyLower(record.accountName, name, 64);
        LoginHash(record.accountName, password ? password : u"", hash);
    }
    ~CGcReqAccountCreate() override { PlatWipe(hash, sizeof hash); }
    bool Start() override {
        GcAuthReconnect(0);
        return true;
    }
    void Send() override {
        const uintptr_t values[] = {3, serial, GcSendArg(record.accountName), GcSendArg(hash)};
        GcAuthSend(values, 4);
        GcResetLoginState();
        kind |= kGcReqPostState;
    }
    // Only the masks are kept from the reply, joined as in the log-in request. Nothing here is
    // written to the session data; the result leaves through the notification alone.
    void OnLogin(const GcLoginReply &reply) override {
        record.mask = reply.masks[0] | uint64_t(reply.masks[1]) << 32;
        record.secondMask = reply.masks[2] | uint64_t(reply.masks[3]) << 32;
    }
    // The server's text replaces the name that was sent, so the notification carries the server's
    // form of it.
    void OnStatus(const char16_t *text) override { GcCopyText(record.accountName, text, 64); }
    void OnAddress(const ExeNetAddr *address, int32_t region) override {
        record.address = *address;
        record.region = static_cast<uint32_t>(region);
    }
    void Complete() override {
        if (result == 1)
            GcAuthDrop();
        record.result = result;
        GcPost(kGcNotifyAccountCreated, &record, sizeof record);
    }

private:
    GcAccountCreateRecord record{};
    uint8_t hash[kLoginHashBytes];
};

// The login hash covers the account name as well as the password, so a new name needs a new hash
// even though the password stays. Both hashes are made from the same password and sent together
// with both names.
class CGcReqEmailChange final : public CGcRequest {
public:
    CGcReqEmailChange(const char16_t *newName, const char16_t *password)
        : CGcRequest(kGcReqFlag | kGcKindEmailChange, kGcServerAuth) {
        const GcSessionData *d = GcData();
        CopyLower(record.name, d->accountName, 64);
        CopyLower(record.newName, newName, 64);
        LoginHash(record.name, password ? password : u"", oldHash);
        LoginHash(record.newName, password ? password : u"", newHash);
        // The value is 0 for account states 2 and 3 and 1 for the others, fixed when the request
        // is made. Complete tests for 0: in state 2 a successful change puts the new name into the
        // session at once, in state 1 the session keeps the old name.
        applyNow = d->accountState == 2 || d->accountState == 3 ? 0 : 1;
    }
    ~CGcReqEmailChange() override {
        PlatWipe(oldHash, sizeof oldHash);
        PlatWipe(newHash, sizeof newHash);
    }
    void Send() override { GcAuthSendProof(5, serial, oldHash, newHash, record.name, record.newName); }
    void Complete() override {
        record.result = result;
        if (result == 0 && applyNow == 0)
            GcCopyText(GcData()->accountName, record.newName, 64);
        GcPost(kGcNotifyEmailChange, &record, sizeof record);
    }

private:
    GcNameChangeRecord record{};
    uint8_t oldHash[kLoginHashBytes];
    uint8_t newHash[kLoginHashBytes];
    uint32_t applyNow;
};

// Sends auth code 23 {serial} and posts only its result.
class CGcReqValidationMail final : public CGcRequest {
public:
    // The message code and the notification both come from the caller, so the class itself is tied
    // to neither. GcValidationMail passes 23.
    CGcReqValidationMail(uint32_t kindNumber, uint32_t notifyCode, uint32_t code)
        : CGcRequest(kGcReqFlag | kindNumber, kGcServerAuth), notify(notifyCode), message(code) {}
    void Send() override {
        const uintptr_t values[] = {message, serial};
        GcAuthSend(values, 2);
    }
    void Complete() override { GcPost(notify, &result, sizeof result); }

private:
    uint32_t notify;
    uint32_t message;
};

// The record does double duty: its lower-cased name is what Send transmits and what the
// notification hands back next to the result.
class CGcReqAccountName final : public CGcRequest {
public:
    explicit CGcReqAccountName(const char16_t *name) : CGcRequest(kGcReqFlag | kGcKindAccountName, kGcServerAuth) {
        CopyLower(record.name, name, 64);
    }
    void Send() override {
        const uintptr_t values[] = {24, serial, GcSendArg(record.name)};
        GcAuthSend(values, 3);
    }
    void Complete() override {
        record.result = result;
        GcPost(kGcNotifyAccountName, &record, sizeof record);
    }

private:
    GcAccountNameRecord record{};
};

// Both hashes use the account name of the current session, so this needs a session whose
// accountName is set. The name itself is not passed to GcAuthSendProof, only the two hashes.
class CGcReqPasswordChange final : public CGcRequest {
public:
    CGcReqPasswordChange(const char16_t *oldPassword, const char16_t *newPassword)
        : CGcRequest(kGcReqFlag | kGcKindPasswordChange, kGcServerAuth) {
        CopyLower(record.name, GcData()->accountName, 64);
        LoginHash(record.name, oldPassword ? oldPassword : u"", oldHash);
        LoginHash(record.name, newPassword ? newPassword : u"", newHash);
    }
    ~CGcReqPasswordChange() override {
        PlatWipe(oldHash, sizeof oldHash);
        PlatWipe(newHash, sizeof newHash);
    }
    void Send() override { GcAuthSendProof(25, serial, oldHash, newHash); }
    void Complete() override {
        record.result = result;
        GcPost(kGcNotifyPasswordChange, &record, sizeof record);
    }

private:
    GcAccountNameRecord record{};
    uint8_t oldHash[kLoginHashBytes];
    uint8_t newHash[kLoginHashBytes];
};

// Buffer sizes in characters, in the order Fill lists its targets: index 4 is text3 with 12. Each
// must fit its array in GcAccountDetailsRecord, so a changed field size or order has to be changed
// here too.
constexpr uint32_t kDetailWidths[7] = {28, 28, 32, 32, 12, 28, 28};

// One class serves both directions, and KindNumber() picks the message and the notification. A set
// fills the record before sending; a get starts with an empty record that OnAccountDetails fills
// from the reply.
class CGcReqAccountDetails : public CGcRequest {
public:
    CGcReqAccountDetails(uint32_t kindNumber, const char16_t *const texts[7])
        : CGcRequest(kGcReqFlag | kindNumber, kGcServerAuth) {
        if (texts)
            Fill(texts);
    }
    void Send() override {
        if (KindNumber() == kGcKindAccountDetailsGet) {
            const uintptr_t values[] = {34, serial};
            GcAuthSend(values, 2);
            return;
        }
        const uintptr_t values[] = {40, serial, GcSendArg(record.name), GcSendArg(record.name2), GcSendArg(record.text1), GcSendArg(record.text2),
                                    GcSendArg(record.text3), GcSendArg(record.text4), GcSendArg(record.text5)};
        GcAuthSend(values, 9);
    }
    void OnAccountDetails(const char16_t *const texts[7]) override { Fill(texts); }
    // A get posts the whole record, since the texts are what was asked for; if no reply filled it,
    // they are empty. A set posts the result alone.
    void Complete() override {
        record.result = result;
        if (KindNumber() == kGcKindAccountDetailsGet)
            GcPost(kGcNotifyAccountDetails, &record, sizeof record);
        else
            GcPost(kGcNotifyAccountDetailsSet, &result, sizeof result);
    }

private:
    // Reads texts[0] to texts[6], so callers must always pass seven entries.
    void Fill(const char16_t *const texts[7]) {
        char16_t *const out[7] = {record.name, record.name2, record.text1, record.text2,
                                  record.text3, record.text4, record.text5};
        for (uint32_t i = 0; i < 7; ++i)
            GcCopyText(out[i], texts[i], kDetailWidths[i]);
    }
    GcAccountDetailsRecord record{};
};

class CGcReqAccountDetailsSet final : public CGcReqAccountDetails {
public:
    explicit CGcReqAccountDetailsSet(const char16_t *const texts[7])
        : CGcReqAccountDetails(kGcKindAccountDetailsSet, texts) {}
};

class CGcReqAccountDetailsGet final : public CGcReqAccountDetails {
public:
    CGcReqAccountDetailsGet() : CGcReqAccountDetails(kGcKindAccountDetailsGet, nullptr) {}
};

// The code text is sent as typed, without the lower-casing that account names get. The 11 in the
// constructor must stay equal to the size of `code`.
class CGcReqAccountCode final : public CGcRequest {
public:
    explicit CGcReqAccountCode(const char16_t *text) : CGcRequest(kGcReqFlag | kGcKindAccountCode, kGcServerAuth) {
        GcCopyText(code, text, 11);
    }
    void Send() override {
        const uintptr_t values[] = {50, serial, GcSendArg(code)};
        GcAuthSend(values, 3);
    }
    void Complete() override { GcPost(kGcNotifyAccountCode, &result, sizeof result); }

private:
    char16_t code[11] = {};
};

class CGcReqPrefsUpload final : public CGcRequest {
public:
    CGcReqPrefsUpload(uint32_t bytes, const void *data)
        : CGcRequest(kGcReqFlag | kGcKindPrefsUpload, kGcServerAuth), size(bytes) {
        // There is no bounds check here: the caller must keep `bytes` within kGcPrefsMax, as
        // GcPrefsUpload does. The copy lets the caller's buffer go before Send runs.
        memcpy(blob, data, bytes);
    }
    void Send() override { GcAuthSendPrefs(serial, size, blob); }
    void Complete() override {
        // The result becomes the preference state. With 0, GcPrefsUpload may skip an identical
        // blob; after a failure the same blob is sent again.
        GcData()->prefState = static_cast<int32_t>(result);
        GcPost(kGcNotifyPrefsUploaded, &result, sizeof result);
    }

private:
    uint32_t size;
    uint8_t blob[kGcPrefsMax];
};

}  // namespace

// ---------------------------------------------------------------------------
// Entry points.
// ---------------------------------------------------------------------------
void GcLoginRequestCreate(const uint8_t userId[16], const uint8_t token[16]) {
    // This only creates the request. The caller has to run GcRequestPump afterwards, as
    // GcPortalNotify does for both outcomes of a token answer.
    new CGcReqLogin(userId, token);
}

// Uses the same notification and record as a finished log-in request, so a listener handles portal
// and server failures in one place. Without detail or name those fields stay zero.
void GcLoginPostFailure(uint32_t result, const uint16_t detail[4], const char16_t *accountName) {
    GcLoginRecord record{};
    record.result = result;
    if (detail)
        memcpy(record.portalDetail, detail, sizeof record.portalDetail);
    if (accountName)
        GcCopyText(record.accountName, accountName, 64);
    GcPost(kGcNotifyLogin, &record, sizeof record);
}

// Hands out the session's own buffer, not a copy. The portal code writes the chosen account into
// it, with a limit of 64 characters.
char16_t *GcGameAccountName() {
    return GcData()->gameAccount;
}

// Stores what the login needs later, then asks the portal; nothing is sent to the auth server
// here. The answers come back through GcPortalNotify, which creates the log-in request or posts a
// failure.
void GcPortalLogin(const char16_t *account, const char16_t *password, const char16_t *characterName,
                   const char16_t *extra) {
    GcRequestCancelMask(0xDFFFFFFFu);
    if (!GcPortalIsInitialized()) {
        GcLoginPostFailure(248, nullptr, nullptr);
        return;
    }
    GcSessionData *d = GcData();
    if (!characterName) {
        // Without a name the current character is kept. It must be copied to the pending field
        // now, because the log-in request resets the login state when it sends.
        GcCopyText(d->pendingCharacter, d->currentCharacter, kGcNameChars);
        d->noCharacterGiven = 1;
    } else {
        GcCopyText(d->pendingCharacter, characterName, kGcNameChars);
        d->noCharacterGiven = 0;
    }
    // Without credentials the login step is skipped and a token is requested for the stored game
    // account. This path does not register the callback, so GcPortalRegister must have run before.
    if (!account || !password) {
        GcPortalCallRequestToken(d->gameAccount);
        return;
    }
    GcCopyText(d->loginName, account, 64);
    GcCopyText(d->currentCharacter, d->pendingCharacter, kGcNameChars);
    GcCopyText(d->extraText, extra, kGcNameChars);
    // The callback has to be in place before the login call, as the answer is delivered only
    // through it.
    GcPortalRegister();
    GcPortalCallLogin(account, password, GcAuthGetLanguage());
}

void GcCancel(uint32_t kindNumber) {
    // While the portal is still working there is no log-in request to cancel yet, so the portal
    // has to be told as well.
    if (kindNumber == kGcKindLogin)
        GcPortalCallCancel(1);
    GcRequestCancelMask(kindNumber & 0xFFFF);
    GcRequestPump();
}

// Requests are cancelled and pumped before the logout message goes out. The local state is cleared
// even when the auth connection is down; only the message is skipped then.
void GcLogout() {
    GcRequestCancelMask(0xFFFFFFFFu);
    GcRequestPump();
    if (AuthUp())
        GcAuthSendLogout(0);
    GcResetLoginState();
    GcPostSessionState();
    GcCharacterListClear();
    GcSessionData *d = GcData();
    memset(d->loginMask, 0, sizeof d->loginMask);
    memset(d->loginSecondMask, 0, sizeof d->loginSecondMask);
    memset(d->mask, 0, sizeof d->mask);
    memset(d->secondMask, 0, sizeof d->secondMask);
}

void GcSetPasswordLength(uint32_t length) {
    GcData()->passwordLength = length;
}

uint32_t GcGetPasswordLength() {
    return GcData()->passwordLength;
}

// Runs on logout and whenever a log-in or account creation is sent. A prefState of -1 means there
// is no blob: GcPrefsUpload refuses and GcPrefsGet returns an empty array. Clearing the pointer
// after delete makes a second call harmless.
void GcResetLoginState() {
    GcClearCurrentCharacter();
    GcCharacterListClear();
    GcSessionData *d = GcData();
    d->prefState = -1;
    delete[] d->ids;
    d->ids = nullptr;
    d->idCount = 0;
}

void GcAccountCreate(const char16_t *name, const char16_t *password) {
    // Creating an account first cancels with every mask bit set; the other account changes below
    // leave running requests alone.
    GcRequestCancelMask(0xFFFFFFFFu);
    new CGcReqAccountCreate(name, password);
    GcRequestPump();
}

void GcEmailChange(const char16_t *newName, const char16_t *password) {
    new CGcReqEmailChange(newName, password);
    GcRequestPump();
}

void GcValidationMail() {
    new CGcReqValidationMail(kGcKindValidationMail, kGcNotifyValidationMail, 23);
    GcRequestPump();
}

void GcAccountNameSubmit(const char16_t *name) {
    new CGcReqAccountName(name);
    GcRequestPump();
}

void GcPasswordChange(const char16_t *oldPassword, const char16_t *newPassword) {
    new CGcReqPasswordChange(oldPassword, newPassword);
    GcRequestPump();
}

void GcAccountDetailsSet(const char16_t *const texts[7]) {
    new CGcReqAccountDetailsSet(texts);
    GcRequestPump();
}

void GcAccountDetailsGet() {
    new CGcReqAccountDetailsGet();
    GcRequestPump();
}

void GcAccountCodeSubmit(const char16_t *code) {
    new CGcReqAccountCode(code);
    GcRequestPump();
}

// No request is created, so no notification follows and the return value is all the caller gets.
// Only the low byte is sent: 0x1FF goes out as 255.
int32_t GcSendLoginAnswer(uint32_t value) {
    uint32_t id;
    const int32_t status = GcServerStatus(kGcServerAuth, &id);
    if (status != 0)
        return status;
    const uintptr_t values[] = {38, value & 0xFF};
    return GcAuthSend(values, 2);
}

// Returns 1 when the blob is queued or already stored, so 1 does not yet mean the server accepted
// it; that comes with the notification. Returns 0 before a blob state is known or when the blob is
// too large.
uint32_t GcPrefsUpload(uint32_t size, const void *data) {
    GcSessionData *d = GcData();
    if (d->prefState == -1)
        return 0;
    // Sizes are compared first, so memcmp never reads past the stored blob. The state must be 0 as
    // well, otherwise a blob whose last upload failed would never be sent again.
    if (d->prefState == 0 && size == d->prefSize && memcmp(data, d->prefs, size) == 0)
        return 1;
    ASSERTMSG(size <= kGcPrefsMax, "preference blob too large");
    if (size > kGcPrefsMax)
        return 0;
    new CGcReqPrefsUpload(size, data);
    // The local copy changes before the server answers, so GcPrefsGet returns the new blob at
    // once, even if the upload later fails.
    memcpy(d->prefs, data, size);
    d->prefSize = size;
    GcRequestPump();
    return 1;
}

void GcPrefsGet(CArray<uint8_t> *out) {
    ASSERT(out != nullptr);
    const GcSessionData *d = GcData();
    // Before the server sent a blob (a login completed without one) the
    // copy is empty rather than a failure.
    const uint32_t size = d->prefState == -1 ? 0 : d->prefSize;
    ArraySetCount(out, size, 0);
    // With nothing to copy, the array's data pointer is not touched.
    if (size)
        memcpy(out->data, d->prefs, size);
}
