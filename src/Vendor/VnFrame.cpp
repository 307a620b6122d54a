// The vendor window: the tabbed frame that collects one page per service
// the vendor offers, the table of page kinds, and the close rule of its
// pages. The game view creates it for a vendor's first page and hands it
// every page-open record with AddPage.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Vendor/VendorApi.h"
#include "Vendor/VendorInt.h"
#include "Vendor/VnGuildApi.h"

namespace {

constexpr uint32_t kPagesId = 0;
// The pages control: no tab strip while it holds one page.
constexpr uint32_t kPagesStyle = 0x2280;
static_assert(kPagesStyle & kCtlPageHideLoneTab);

// The pages control's notification of a page's own notification.
constexpr uint32_t kPagesNotifyPage = 7;

}  // namespace

// Indexed by the kind the server sends. A row whose page is not built yet
// has no procedure, and AddPage refuses it as it refuses kind 7.
const VnPageRow VnPageDef[kVnPageKindCount] = {
    {VnAcctNameSetProc, 58765},  // 0 account name change
    {VnBuyProc, 964},    // 1 buy from a merchant
    {VnCollectProc, 968},  // 2 collector
    {VnCraftProc, 972},  // 3 crafter
    {VnCustomizeProc, 977},  // 4 customize
    {VnGuildAddServiceProc, 980},  // 5 guild add service
    {VnGuildAdjustFactionProc, 1008},  // 6 guild faction
    {nullptr, 100298},   // 7 none
    {VnGuildRegisterProc, 1023},  // 8 guild register
    {VnGuildTabardProc, 1036},  // 9 guild tabard
    {VnLearnSkillProc, 1038},  // 10 learn skill
    {VnSellProc, 1045},  // 11 sell to a merchant
    {VnTradeBuyProc, 1049},   // 12 trader buy
    {VnTradeSellProc, 1056},  // 13 trader sell
    {VnUnlockHeroProc, 36206},  // 14 unlock hero
    {VnUnlockItemProc, 1071},  // 15 unlock item
    {VnUnlockSkillProc, 1077},  // 16 unlock skill
};

void VnFrame::OnInitialize() {
    FrCreate(frame, kPagesStyle, kPagesId, UiCtlPageProc, 0, nullptr);
}

void VnFrame::OnMeasure(const FrMeasureRecord &measure) {
    const HFrame pages = FrGetChild(frame, kPagesId);
    if (!pages || !measure.desired)
        return;
    const FrSize available{measure.width, measure.height};
    FrMeasure(measure.desired, pages, &available);
}

bool VnFrame::OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
    if (msg->id != kVnMsgAddPage)
        return false;
    AddPage(UiArg<kVnMsgAddPage>(value));
    return true;
}

uint32_t VnFrame::AddPage(const VnPageOpenRecord *record) {
    ASSERT(record);
    if (!record)
        return 0;
    // The kind comes from the server: one outside the table, kind 7 or a
    // page not built yet adds no tab and leaves the other pages alone.
    const uint32_t kind = record->kind;
    if (kind >= kVnPageKindCount || !VnPageDef[kind].proc) {
        LogRateLimited(1, __FILE__, __LINE__, "Vendor: page kind %u refused", kind);
        return 0;
    }
    const HFrame pages = FrGetChild(frame, kPagesId);
    if (!pages)
        return 0;
    const CtlPageAdd add{reinterpret_cast<uintptr_t>(TextEncodeId(VnPageDef[kind].title)), 0,
                         int32_t(pageCount), VnPageDef[kind].proc, reinterpret_cast<uintptr_t>(record)};
    ++pageCount;
    CtlPageAddPage(pages, &add);
    // The tab's title is a string the road's world does not serve: its id is
    // said, so a run can tell the tabs apart.
    LogPrintf(1, "Vendor: page of kind %u added, title %u", kind, VnPageDef[kind].title);
    FrInvalidateSize(frame);
    return 1;
}

void VnFrame::RefreshPages() {
    const HFrame pages = FrGetChild(frame, kPagesId);
    for (uint32_t id = 0; id < pageCount && pages; ++id) {
        HFrame page = 0;
        FrSendMsg(pages, 74, id, &page);
        if (page)
            FrSendMsg(page, kVnMsgRefreshPage, UiWord<kVnMsgRefreshPage>(), nullptr);
    }
}

void VnFrame::OnNotifyChild(FrNotifyRecord &n) {
    ASSERTMSG(n.childId == kPagesId, "VnFrame: a notification from another child");
    if (n.childId != kPagesId)
        return;
    if (n.code == kCtlNotifyClicked) {
        RefreshPages();
    } else if (n.code == kPagesNotifyPage) {
        const auto *notice = reinterpret_cast<const CtlPageNotice *>(n.data);
        if (notice && notice->code == kVnNotifyClose)
            FrDestroy(frame);
    }
}

uint32_t VnBagPrefFlag(uint32_t bag) {
    static constexpr uint32_t kFlags[] = {61, 62, 63, 64, 79};
    return bag < sizeof kFlags / sizeof kFlags[0] ? kFlags[bag] : 93;
}

void VnLogShortRecord(uint32_t kind, uint32_t size) {
    LogRateLimited(1, __FILE__, __LINE__, "Vendor: page kind %u in a record of %u bytes, listed empty", kind, size);
}
