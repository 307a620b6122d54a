// The account management wizard: the menu that fits the account's type
// (read once, when the wizard is made) with the account-name, password and
// address changes. Every change is made on the account management web page,
// which Next opens; the wizard sends nothing to the servers and ends with
// the account still logged in.
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiInterfaceStateApi.h"
#include "Ui/UiAccountApi.h"
#include "Ui/UiAccountInt.h"

namespace act_edit {

constexpr uint32_t kPressed = 6, kLinkClicked = 7;
constexpr uint32_t kStyleWizard = 0x80;
constexpr uint32_t kTextCancel = 24, kTextNext = 28;
constexpr uint32_t kTextExplain = 136, kTextAccountName = 137, kTextPassword = 140, kTextAddress = 138;
constexpr uint32_t kTextPortal = 41047;
constexpr uint32_t kExplainFont = 8, kExplainBackdrop = 8;
constexpr uint32_t kUrlAccountPage = 17, kUrlPortalPage = 34;
constexpr uint32_t kPortalLink = 1;

// The pages: four menus and the page without one.
enum Page : uint32_t { kMenuDefault, kMenuCoin, kMenuCoinOther, kMenuPortal, kNoMenu, kPageCount };
constexpr uint32_t kPageTitles[kPageCount] = {149, 151, 150, 153, 47370};
constexpr const char16_t *kPageForms[kPageCount] = {u"ActEdit-TypeDefault", u"ActEdit-TypeHxCoin", u"ActEdit-TypeHxCoin",
                                                   u"ActEdit-TypeLumigate", u"ActEdit-Base"};
constexpr uint32_t kAllPages = 0x1F, kMenus = 0x0F, kDefaultMenu = 0x01;

Page PageOfAccountType(uint32_t type) {
    switch (type) {
    case 9:
        return kMenuCoin;
    case 4:
    case 13:
        return kMenuCoinOther;
    case 8:
        return kMenuPortal;
    case 10:
    case 12:
        return kNoMenu;
    default:
        return kMenuDefault;
    }
}

// The explanation: a page label over text 136 on the backdrop.
uintptr_t ExplainProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value))
            q->param = reinterpret_cast<uintptr_t>(TextEncodeId(kTextExplain));
    if (msg->id == kFrMsgInitialize) {
        FrSetFont(msg->frame, kExplainFont);
        FrPushProc(msg->frame, ActPageBackdropProc, kExplainBackdrop);
    }
    return ActPageLabelProc(msg, value, out);
}

uintptr_t BorderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlPanelProc;
    if (msg->id == kFrMsgInitialize)
        FrSetMouseFlags(msg->frame, 0, ~0u);
    return FrDefProc(msg, value, out);
}

uintptr_t PortalProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlTextMlProc;
    if (msg->id == kFrMsgInitialize)
        CtlTextMlSetText(msg->frame, TextEncodeId(kTextPortal));
    return FrDefProc(msg, value, out);
}

template <uint32_t TextId>
uintptr_t OptionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiBtnLabelProc(msg, value, out, TextId, kCtlBtnRadio);
}

const ActWizardRow kRows[] = {
    {kActEditBottomBar, u"BottomBar", UiArtBandProc, kAllPages, -1, 0},
    {kActEditCancel, u"BtnCancel", ActStepButtonProc<kTextCancel, kCtlBtnEscape>, kAllPages, 1, 0},
    {kActEditNext, u"BtnNext", ActStepButtonProc<kTextNext, kCtlBtnEnter>, kMenus, 1, kActRowEnableIfNext},
    {kActEditTitle, u"TopBarText", UiStepTitleProc, kAllPages, 1, 0},
    {kActEditExplain, u"TypeExplainText", ExplainProc, kMenus, -1, kActRowPanel},
    {kActEditAccountName, u"TypeAccountNameBtn", OptionProc<kTextAccountName>, kDefaultMenu, 0, 0},
    {kActEditPassword, u"TypePasswordBtn", OptionProc<kTextPassword>, kMenus, 0, 0},
    {kActEditAddressOption, u"TypeAddressBtn", OptionProc<kTextAddress>, kMenus, 0, 0},
    {kActEditBorder, u"Border", BorderProc, kAllPages, 0, 0},
    {kActEditPortal, u"LumigateExplain", PortalProc, kMenus, 1, 0},
};
constexpr uint32_t kRowCount = sizeof kRows / sizeof kRows[0];

class Wizard : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActEdit";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        m_nav.SetCurrent(int32_t(PageOfAccountType(GcGetAccountType())));
        Refresh();
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kActEditAccountName:
        case kActEditPassword:
        case kActEditAddressOption:
            // The option's change page lies beyond the wizard's own pages:
            // a marker that enables Next.
            if (n.code == kPressed && m_nav.GetCurrent() != kNoMenu) {
                m_nav.SetNext(int32_t(kPageCount + n.childId));
                Refresh();
            }
            break;
        case kActEditNext:
            if (n.code == kPressed && m_nav.GetNext() != -1)
                UiOpenUrlById(kUrlAccountPage);
            break;
        case kActEditPortal:
            if (n.code == kLinkClicked && n.data == kPortalLink)
                UiOpenUrlById(kUrlPortalPage);
            break;
        case kActEditCancel:
            if (n.code == kPressed && !m_ended) {
                m_ended = true;
                ActWizardEnd(frame);
            }
            break;
        default:
            break;
        }
    }

private:
    void Refresh() {
        const uint32_t page = uint32_t(m_nav.GetCurrent());
        ActWizardShow(frame, kRows, kRowCount, page, m_nav.GetNext(), kActEditTitle, kPageTitles[page],
                      kPageForms[page]);
    }

    CUiInterfaceState m_nav{kPageCount};
    bool m_ended = false;
};

}  // namespace act_edit

uintptr_t ActEditWizardProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value); q && q->style)
            *q->style |= act_edit::kStyleWizard;
    return UiCtlInstance<act_edit::Wizard>::Proc(msg, value, out);
}
