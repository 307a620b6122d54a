// The attributes window: the controlled character's portrait, name and
// professions over the experience bar and three pages (factions, titles,
// summary). The page shown last is remembered for the next opening, for
// as long as the program runs; the first opening shows the factions.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace attrib_frame {

constexpr uint32_t kTextTwoProfessions = 767;
constexpr uint32_t kTextFactions = 27539, kTextTitles = 27540, kTextSummary = 61659;
constexpr uint32_t kStatsStyle = 0x100, kPortraitStyle = 0x2100, kPagesStyle = 0x100, kLineStyle = 0x80100;
constexpr uint32_t kSummaryPageStyle = 0x20000;
constexpr uint32_t kMsgPageSelect = 77, kMsgPageCurrent = 73;
constexpr uint32_t kNotifyPageChanged = 6;
constexpr float kPortraitSize = 52, kTextIndent = 10, kTextDrop = 8, kLineGap = 6, kBarGap = 2, kPagesGap = 4;

// The pointer is stored as given, with no copy of the structure, so the caller has to keep it
// alive while windows can open. OnInitialize is where it is read; setting it later adds no
// portrait to a window already open.
const AttribFrameServices *g_services = nullptr;
int32_t g_lastPage = kAttribPageFactions;


class AttribFrame : public CUiCtl {
public:
    static constexpr const char *kProcName = "AttribFrame";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, kStatsStyle, kAttribFrameStats, AttribStatsProc, 0, nullptr);
        // Without this service there is no portrait child. OnArranged looks the child up and, on
        // finding none, starts the texts at the left edge plus the indent.
        if (g_services && g_services->createPortrait)
            g_services->createPortrait(frame, kAttribFramePortrait, kPortraitStyle, ChCliGetControlledAgentId());
        if (const HFrame pages = FrCreate(frame, kPagesStyle, kAttribFramePages, UiCtlPageProc, 0, nullptr)) {
            Add(pages, kTextFactions, 0, kAttribPageFactions, AttribFactionsProc, 0);
            Add(pages, kTextTitles, 0, kAttribPageTitles, AttribTitlesProc, 0);
            // The descriptor lives on the stack and travels by address as the page's parameter, so
            // the page has to be added before this block ends.
            const CtlViewChildDesc summary{0, AttribSummaryProc, 0};
            Add(pages, kTextSummary, kSummaryPageStyle, kAttribPageSummary, UiCtlViewProc,
                reinterpret_cast<uintptr_t>(&summary));
            // Sent after the three adds, so that the remembered id names a page the control
            // already holds.
            FrSendMsg(pages, kMsgPageSelect, uint32_t(g_lastPage), nullptr);
        }
        if (const HFrame line = FrCreate(frame, kLineStyle, kAttribFrameProfessions, CtlTextProc, 0, nullptr))
            FrSetFont(line, 7);
        const char16_t *name = ChCliPlayerGetDisplayName(MsCliGetOwnPlayerNumber());
        if (const HFrame n = FrCreate(frame, kLineStyle, kAttribFrameName, CtlTextProc, 0, nullptr)) {
            FrSetFont(n, 8);
            if (name)
                CtlTextSetText(n, TextEncodeIdParams(8, {{7, name}}));
        }
        // Finds the professions line by its child id, so the line has to be created first. Later
        // changes arrive through the message registered next.
        SetProfessions();
        FrRegisterMsg(frame, UI_MSG_CHAR_PROFESSIONS);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_CHAR_PROFESSIONS)
            if (const uint32_t *w = UiArg<UI_MSG_CHAR_PROFESSIONS>(value); w && w[0] == ChCliGetControlledAgentId())
                SetProfessions();
        return false;
    }
    // The page shown when the pages go is the one the next opening shows;
    // a page the player picks counts at once.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kAttribFramePages)
            return;
        if (n.code == kNotifyPageChanged) {
            g_lastPage = int32_t(n.data);
        } else if (n.code == kFrNotifyDestroyed && n.sender && FrIsValid(n.sender)) {
            int32_t page = -1;
            FrSendMsg(n.sender, kMsgPageCurrent, 0, &page);
            // The test takes the summary as the lowest page id and the titles as the highest. A
            // new page with an id outside the two would be remembered when picked but not when the
            // pages are destroyed.
            if (page >= kAttribPageSummary && page <= kAttribPageTitles)
                g_lastPage = page;
        }
    }
    // Heights are stacked from the top edge down, with y counting up from the bottom. For a 300 x
    // 400 client with a portrait, the portrait starts at y 348 and the texts are 238 wide. A name
    // 20 high goes to y 372 and professions 14 high to 352. The bar's top is then 346; a bar 40
    // high sits at 306 and the pages get the lowest 302.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        const HFrame portrait = FrGetChild(frame, kAttribFramePortrait);
        const float left = portrait ? kPortraitSize : 0;
        GmCtlPut(portrait, 0, h - kPortraitSize, kPortraitSize, kPortraitSize);
        float top = h - kTextDrop;
        const float textW = w - left - kTextIndent;
        for (uint32_t id : {uint32_t(kAttribFrameName), uint32_t(kAttribFrameProfessions)}) {
            const HFrame t = FrGetChild(frame, id);
            const float th = GmCtlMeasuredIn(t, textW).h;
            GmCtlPut(t, left + kTextIndent, top - th, textW, th);
            top -= th + kLineGap;
        }
        // The loop leaves one line gap too many below the last text, so it is added back. The bar
        // then starts under the lower of texts and portrait: in the example min(352, 348) - 2 =
        // 346.
        top = std::min(top + kLineGap, portrait ? h - kPortraitSize : top + kLineGap) - kBarGap;
        const HFrame stats = FrGetChild(frame, kAttribFrameStats);
        const float sh = GmCtlMeasuredIn(stats, w).h;
        GmCtlPut(stats, 0, top - sh, w, sh);
        top -= sh + kPagesGap;
        GmCtlPut(FrGetChild(frame, kAttribFramePages), 0, 0, w, top);
    }

private:
    static void Add(HFrame pages, uint32_t title, uint32_t style, int32_t id, FrProc proc, uintptr_t param) {
        const CtlPageAdd add{reinterpret_cast<uintptr_t>(TextEncodeId(title)), style, id, proc, param};
        CtlPageAddPage(pages, &add);
    }
    // Rewrites the whole line from the client's current values: empty without a known primary, one
    // name when the secondary is unknown or the same, otherwise both names as parameters 10 and 11
    // of the combined text.
    void SetProfessions() {
        const HFrame line = FrGetChild(frame, kAttribFrameProfessions);
        if (!line)
            return;
        const uint32_t agent = ChCliGetControlledAgentId();
        const uint32_t primary = ChCliProfessionGetPrimary(agent), secondary = ChCliProfessionGetSecondary(agent);
        // Zero counts as no profession, and the upper bound keeps the name look-up inside the
        // profession table.
        const auto known = [](uint32_t p) { return p != 0 && p < kConstProfessionCount; };
        if (!known(primary))
            CtlTextSetPlainText(line, u"");
        else if (!known(secondary) || secondary == primary)
            CtlTextSetText(line, TextEncodeId(ConstProfessionGetNameId(primary)));
        else
            CtlTextSetText(line, TextEncodeIdParams(kTextTwoProfessions,
                                                    {{10, TextEncodeId(ConstProfessionGetNameId(primary))},
                                                     {11, TextEncodeId(ConstProfessionGetNameId(secondary))}}));
    }
};

}  // namespace attrib_frame

void AttribFrameSetServices(const AttribFrameServices *services) {
    attrib_frame::g_services = services;
}

int32_t AttribFrameLastPage() {
    return attrib_frame::g_lastPage;
}

uintptr_t AttribFrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_frame::AttribFrame, AttribFrameProc>(msg, value, out);
}
