// The account client's context in slot 10: its creation and release, the
// feature list, the promotion queue with its countdown warnings, the text
// message and the game end.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctCliInt.h"
#include "Engine/Frame/FrApi.h"

namespace {

// Grow hints of the two lists.
constexpr uint32_t kAcctFeatureStep = 21;
constexpr uint32_t kAcctPromotionStep = 12;

#if VD_TEST_BUILD
void (*g_acctUiSink)(uint32_t, uintptr_t) = nullptr;
#endif

const AcctCliFeature *AcctFeatureFind(int32_t id) {
    const CArray<AcctCliFeature> &features = AcctCliGetContext()->features;
    const uint32_t at = AcctCliLowerBound(features, id);
    return at < features.count && features.data[at].id == id ? &features.data[at] : nullptr;
}

// The promotion's index, or the list's count when there is none.
uint32_t AcctPromotionFind(const CArray<AcctCliPromotion> &promotions, int32_t id) {
    uint32_t i = 0;
    while (i < promotions.count && promotions.data[i].id != id)
        ++i;
    return i;
}

// The index of the promotion a message names; the list's count when the id
// is wider than its field or has no record.
uint32_t AcctPromotionNamed(const char *handler, uint32_t promotionId) {
    const CArray<AcctCliPromotion> &promotions = AcctCliGetContext()->promotions;
    if (!AcctCliFieldOk(handler, "promotion id", promotionId, kAcctCliInt8Max))
        return promotions.count;
    return AcctPromotionFind(promotions, int32_t(promotionId));
}

// Durations come from the server: a sum past the 32-bit clock stays at its
// end instead of wrapping to a time already past.
uint32_t AcctAddSeconds(uint32_t now, uint32_t seconds) {
    const uint64_t sum = uint64_t(now) + seconds;
    return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(sum);
}

uint32_t AcctSecondsUntil(uint32_t time, uint32_t now) {
    return time > now ? time - now : 0;
}

// Only the first record counts down; the others wait with their whole
// duration, cut short by their deadline.
uint32_t AcctPromotionRemaining(const AcctCliPromotion &p, bool first, uint32_t now) {
    if (first)
        return AcctSecondsUntil(p.end < p.deadline ? p.end : p.deadline, now);
    const uint32_t left = AcctSecondsUntil(p.deadline, now);
    return p.duration < left ? p.duration : left;
}

void AcctPostPromotion(int32_t id, uint32_t seconds, uint32_t toDeadline, uint32_t deadline) {
    const uint32_t data[4] = {uint32_t(id), seconds, toDeadline, deadline};
    AcctCliPostUi(UI_MSG_PROMOTION, UiWord<UI_MSG_PROMOTION>(data));
}

}  // namespace

AcctCliContext::AcctCliContext() : features(kAcctFeatureStep), promotions(kAcctPromotionStep) {
    templates = AcctCliTemplateStoreCreate();
    AcctCliUnlockInit(&unlock);
}

AcctCliContext::~AcctCliContext() {
    // Reverse member order.
    AcctCliUnlockReset(&unlock);
    AcctCliTemplateStoreFree(templates);
    templates = nullptr;
}

void AcctCliModuleRegister() {
    // Start-up runs on one thread, before the first context is made.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    PropRegisterCreate(kAcctCliPropSlot, AcctCliContextCreate);
    PropRegisterDestroy(kAcctCliPropSlot, AcctCliContextDestroy);
}

void *AcctCliContextCreate() {
    return new AcctCliContext;
}

void AcctCliContextDestroy(void *context) {
    delete static_cast<AcctCliContext *>(context);
}

AcctCliContext *AcctCliGetContext() {
    auto *context = static_cast<AcctCliContext *>(PropGet(kAcctCliPropSlot));
    ASSERTMSG(context, "account client used without its context");
    return context;
}

AcctCliTemplateStore *AcctCliTemplateGetStore() {
    return AcctCliGetContext()->templates;
}

void AcctCliPostUi(uint32_t code, uintptr_t data) {
#if VD_TEST_BUILD
    if (g_acctUiSink) {
        g_acctUiSink(code, data);
        return;
    }
#endif
    FrSendUiMsg(code, data, nullptr);
}

bool AcctCliFieldOk(const char *handler, const char *field, uint32_t value, uint32_t max) {
    if (value <= max)
        return true;
    LogRateLimited(2, __FILE__, __LINE__, "%s: %s %u above %u, message dropped", handler, field, value, max);
    return false;
}

#if VD_TEST_BUILD
void AcctCliSetUiSinkForTest(void (*sink)(uint32_t code, uintptr_t data)) {
    g_acctUiSink = sink;
}
#endif

// ---------------------------------------------------------------------------
// Queries and the game's start and end
// ---------------------------------------------------------------------------
void AcctCliGameStart() {}

void AcctCliGameEnd() {
    AcctCliContext *context = AcctCliGetContext();
    ArrayTruncate(&context->features, 0);
    AcctCliUnlockDropPending(&context->unlock);
    ArrayTruncate(&context->promotions, 0);
}

uint32_t AcctCliGetFeatureQuantity(int32_t featureId) {
    const AcctCliFeature *feature = AcctFeatureFind(featureId);
    return feature ? feature->quantity : 0;
}

uint32_t AcctCliGetFeatureAvailable(int32_t featureId) {
    const AcctCliFeature *feature = AcctFeatureFind(featureId);
    return feature && feature->used < feature->quantity ? feature->quantity - feature->used : 0;
}

int32_t AcctCliGetPromotionId() {
    const CArray<AcctCliPromotion> &promotions = AcctCliGetContext()->promotions;
    return promotions.count ? promotions.data[0].id : kAcctCliNoPromotion;
}

// ---------------------------------------------------------------------------
// Messages 16 and 20 to 23
// ---------------------------------------------------------------------------
void AcctCliRecvFeature(uint32_t featureId, uint32_t quantity, uint32_t used) {
    constexpr const char *kName = "AcctCliRecvFeature";
    if (!AcctCliFieldOk(kName, "feature id", featureId, kAcctCliInt16Max) ||
        !AcctCliFieldOk(kName, "quantity", quantity, kAcctCliInt16Max) ||
        !AcctCliFieldOk(kName, "used", used, kAcctCliInt16Max))
        return;
    CArray<AcctCliFeature> &features = AcctCliGetContext()->features;
    const int32_t id = int32_t(featureId);
    const uint32_t at = AcctCliLowerBound(features, id);
    if (at == features.count || features.data[at].id != id)
        AcctCliInsertAt(&features, at)->id = id;
    features.data[at].quantity = quantity;
    features.data[at].used = used;
    const uint32_t data[3] = {featureId, quantity, used};
    AcctCliPostUi(UI_MSG_ACCOUNT_FEATURE, UiWord<UI_MSG_ACCOUNT_FEATURE>(data));
}

void AcctCliRecvPromotionStart(uint32_t promotionId, uint32_t duration, uint32_t toDeadline) {
    if (!AcctCliFieldOk("AcctCliRecvPromotionStart", "promotion id", promotionId, kAcctCliInt8Max))
        return;
    CArray<AcctCliPromotion> &promotions = AcctCliGetContext()->promotions;
    const int32_t id = int32_t(promotionId);
    const uint32_t at = AcctPromotionFind(promotions, id);
    if (at == promotions.count)
        ArrayPush(&promotions, AcctCliPromotion{});
    AcctCliPromotion &p = promotions[at];
    const uint32_t now = TimeGetSeconds();
    p.id = id;
    p.duration = duration;
    p.warnings = 0;
    p.end = AcctAddSeconds(now, duration);
    p.deadline = AcctAddSeconds(now, toDeadline);
    const uint32_t left = AcctPromotionRemaining(p, at == 0, now);
    // Thresholds already passed at the start are not announced later.
    for (uint32_t i = 0; i < kAcctCliPromotionWarningCount && left < kAcctCliPromotionWarnings[i]; ++i)
        p.warnings |= 1u << i;
    if (at == 0)
        AcctPostPromotion(id, left, toDeadline, p.deadline);
}

void AcctCliRecvPromotionEnd(uint32_t promotionId) {
    CArray<AcctCliPromotion> &promotions = AcctCliGetContext()->promotions;
    const uint32_t at = AcctPromotionNamed("AcctCliRecvPromotionEnd", promotionId);
    if (at == promotions.count)
        return;
    const uint32_t id = uint32_t(promotions[at].id);
    AcctCliRemoveAt(&promotions, at);
    AcctCliPostUi(UI_MSG_PROMOTION_ENDED, UiWord<UI_MSG_PROMOTION_ENDED>(&id));
    // Only the end of the running promotion starts the next one; ending a
    // queued one leaves the running one's end where it was.
    if (at != 0 || promotions.count == 0)
        return;
    AcctCliPromotion &next = promotions[0];
    const uint32_t now = TimeGetSeconds();
    next.end = AcctAddSeconds(now, next.duration);
    AcctPostPromotion(next.id, next.duration, AcctSecondsUntil(next.deadline, now), next.deadline);
}

void AcctCliRecvPromotionUpdate(uint32_t promotionId, uint32_t duration) {
    CArray<AcctCliPromotion> &promotions = AcctCliGetContext()->promotions;
    const uint32_t at = AcctPromotionNamed("AcctCliRecvPromotionUpdate", promotionId);
    if (at == promotions.count)
        return;
    AcctCliPromotion &p = promotions[at];
    const uint32_t now = TimeGetSeconds();
    // Only a shorter promotion is taken.
    const uint32_t end = AcctAddSeconds(now, duration);
    if (end < p.end) {
        p.duration = duration;
        p.end = end;
    }
    const uint32_t left = AcctPromotionRemaining(p, at == 0, now);
    for (uint32_t i = 0; i < kAcctCliPromotionWarningCount; ++i) {
        const uint32_t bit = 1u << i;
        if (p.warnings & bit)
            continue;
        if (left >= kAcctCliPromotionWarnings[i])
            break;
        p.warnings |= bit;
        const uint32_t data[3] = {uint32_t(p.id), left, 0};
        AcctCliPostUi(UI_MSG_CHAT_NOTICE, UiWord<UI_MSG_CHAT_NOTICE>(data));
    }
}

void AcctCliRecvText(const char16_t *text) {
    AcctCliPostUi(UI_MSG_ACCOUNT_TEXT, UiWord<UI_MSG_ACCOUNT_TEXT>(text));
}
