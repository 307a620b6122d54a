// The end-user agreement of the login region: its text in the interface
// language, one row per laid-out line in a scrolling list, and Accept and
// Decline. The dialog decides nothing: the login frame sends the accepted
// version to the account server or logs out.
//
// The text stays loaded (the file open, the wide text kept) while the
// dialog lives; a language change loads the other language's file and lays
// the rows out again. The rows point into the text, so they go before the
// text does.
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiLoginChainApi.h"

namespace act_eula {

constexpr uint32_t kTextTitle = 82, kTextAccept = 83, kTextDecline = 84;
constexpr uint32_t kTitleFont = 8;
constexpr uint32_t kStyleView = 0x20000, kStyleAccept = 0x24000, kStyleDecline = 0x22000;
constexpr uint32_t kPressed = 6, kToldAccepted = 6, kToldDeclined = 7;
// The text is laid out this much narrower than the dialog, into at most
// this height.
constexpr float kTextMargin = 20.0f, kTextHeightLimit = 100000.0f;
constexpr uint32_t kRowLayer = 6, kRowAlign = kFrAlignSingleLine;
constexpr char16_t kByteOrderMark = 0xFEFF;

// One laid-out line: the pointer into the dialog's text and its rectangle.
class EulaRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActDlgEulaRow";

    void OnCreate(uintptr_t word) override {
        const auto *line = reinterpret_cast<const FrTextLine *>(*reinterpret_cast<const uintptr_t *>(word));
        ASSERTMSG(line && line->start, "ActDlgEula: a row without its line");
        if (line && line->start) {
            m_line = *line;
            ASSERTMSG(m_line.rect[0] <= m_line.rect[2] && m_line.rect[1] <= m_line.rect[3],
                      "ActDlgEula: a line's rectangle is upside down");
        }
    }
    void OnDraw(const FrDrawParams &d) override {
        if (!m_line.start || !(d.layers & (1u << kRowLayer)))
            return;
        FrAddText(frame, m_line.start, int32_t(m_line.drawn), d.local, kRowAlign, kFrStyleOwn, 0, 0, nullptr,
                  nullptr, kRowLayer);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {m_line.rect[2] - m_line.rect[0], m_line.rect[3] - m_line.rect[1] + 2.0f};
    }

private:
    FrTextLine m_line{};
};

class EulaDialog : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActDlgEula";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t word) override {
        const auto *region = reinterpret_cast<const uint32_t *>(*reinterpret_cast<const uintptr_t *>(word));
        ASSERTMSG(region && *region < kConstEulaRegionCount, "ActDlgEula: no login region of 0..6");
        if (region && *region < kConstEulaRegionCount)
            m_region = int32_t(*region);
    }

    void OnInitialize() {
        const HFrame title = FrCreate(frame, 0, kActEulaTitle, CtlTextProc, 0, u"TxtTitle");
        CtlTextSetText(title, TextEncodeId(kTextTitle));
        FrSetFont(title, kTitleFont);
        const HFrame view = FrCreate(frame, kStyleView, kActEulaText, UiCtlViewProc, 0, u"TxtEula");
        CtlViewCreateContent(view, 0, CtlFrameListProc, 0);
        const HFrame accept = FrCreate(frame, kStyleAccept, kActEulaAccept, UiCtlBtnProc, 0, u"BtnAccept");
        CtlBtnSetText(accept, TextEncodeId(kTextAccept));
        const HFrame decline = FrCreate(frame, kStyleDecline, kActEulaDecline, UiCtlBtnProc, 0, u"BtnDecline");
        CtlBtnSetText(decline, TextEncodeId(kTextDecline));
        m_formed = FrSetForm(frame, u"ActDlgEula") != 0;
        FrRegisterMsg(frame, kFrMsgLanguage);
        Load();
    }

    void OnDestroy() override { Unload(); }

    void OnLanguage(const FrLanguageMsg &) override {
        Unload();
        Load();
        FrInvalidateLayout(frame);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        if (!m_formed)
            PlaceChildren(a);
        const float width = a.clientWidth - kTextMargin;
        if (m_laidOut && width == m_laidWidth)
            return;
        const HFrame list = List();
        if (!list)
            return;
        FrDestroyChildren(list);
        m_laidOut = true;
        m_laidWidth = width;
        if (!m_text || width <= 0.0f)
            return;
        const char16_t *text = m_text[0] == kByteOrderMark ? m_text + 1 : m_text;
        CArray<FrTextLine> lines;
        FrTextInfo info{kFrTextInfoLines, nullptr, nullptr, &lines, nullptr};
        const float rect[4] = {0.0f, 0.0f, width, kTextHeightLimit};
        FrSize size{};
        FrTextMeasure(&size, frame, text, kFrTextToEnd, rect, 0, kFrStyleOwn, 0, &info);
        for (uint32_t i = 0; i < lines.count; ++i)
            CtlFrameListAddRow(list, 0, i, UiCtlInstance<EulaRow>::Proc, reinterpret_cast<uintptr_t>(&lines.data[i]));
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kPressed || (n.childId != kActEulaAccept && n.childId != kActEulaDecline) || m_answered)
            return;
        m_answered = true;
        EnableButtons();
        if (n.childId == kActEulaAccept)
            FrNotifyParent(frame, kToldAccepted, m_version, nullptr);
        else
            FrNotifyParent(frame, kToldDeclined, 0, nullptr);
    }

private:
    HFrame List() const {
        const HFrame view = FrGetChild(frame, kActEulaText);
        return view ? CtlViewGetContent(view) : 0;
    }

    // The region's text in the interface language; without one Accept stays
    // disabled (the player can still decline).
    void Load() {
        ASSERTMSG(!m_file && !m_text, "ActDlgEula: a text is loaded already");
        if (m_region >= 0) {
            const EulaDef *eula = ConstEulaGet(uint32_t(m_region));
            uint32_t error = 0;
            m_file = FileOpen(ConstEulaFile(eula, TextGetLanguage()), kFileRead, &error);
            if (m_file) {
                uint32_t bytes = 0;
                m_text = FileReadText(m_file, &bytes);
                if (m_text && bytes > sizeof(char16_t)) {
                    m_version = eula->version;
                } else {
                    if (m_text)
                        FileFreeData(m_file, m_text);
                    m_text = nullptr;
                    HandleClose(HandleOf(m_file));
                    m_file = nullptr;
                }
            }
        }
        m_laidOut = false;
        EnableButtons();
    }

    void Unload() {
        // The rows point into the text.
        if (const HFrame list = List())
            FrDestroyChildren(list);
        if (m_text)
            FileFreeData(m_file, m_text);
        m_text = nullptr;
        if (m_file)
            HandleClose(HandleOf(m_file));
        m_file = nullptr;
        m_laidOut = false;
    }

    void EnableButtons() {
        if (const HFrame accept = FrGetChild(frame, kActEulaAccept))
            FrEnable(accept, !m_answered && m_text ? 1 : 0);
        if (const HFrame decline = FrGetChild(frame, kActEulaDecline))
            FrEnable(decline, m_answered ? 0 : 1);
    }

    // Without the layout template: the title at the top, the buttons side by
    // side at the bottom right, the text between them.
    void PlaceChildren(const FrArrangedMsg &a) {
        const FrSize avail{a.clientWidth, a.clientHeight};
        FrSize title{}, accept{}, decline{};
        const HFrame titleFrame = FrGetChild(frame, kActEulaTitle);
        const HFrame acceptFrame = FrGetChild(frame, kActEulaAccept);
        const HFrame declineFrame = FrGetChild(frame, kActEulaDecline);
        FrMeasure(&title, titleFrame, &avail);
        FrMeasure(&accept, acceptFrame, &avail);
        FrMeasure(&decline, declineFrame, &avail);
        const FrPoint titleAt{0.0f, a.clientHeight - title.h};
        FrSetRect(titleFrame, &titleAt, &title);
        const FrPoint declineAt{a.clientWidth - decline.w, 0.0f};
        FrSetRect(declineFrame, &declineAt, &decline);
        const FrPoint acceptAt{declineAt.x - accept.w, 0.0f};
        FrSetRect(acceptFrame, &acceptAt, &accept);
        const float buttons = accept.h > decline.h ? accept.h : decline.h;
        const FrPoint viewAt{0.0f, buttons};
        const FrSize view{a.clientWidth, a.clientHeight - title.h - buttons};
        FrSetRect(FrGetChild(frame, kActEulaText), &viewAt, &view);
    }

    int32_t m_region = -1;
    HFile m_file = nullptr;
    char16_t *m_text = nullptr;
    uint32_t m_version = 0;
    bool m_answered = false;
    bool m_formed = false;
    bool m_laidOut = false;
    float m_laidWidth = 0.0f;
};

}  // namespace act_eula

const FrProc ActDlgEulaProc = UiCtlInstance<act_eula::EulaDialog>::Proc;
