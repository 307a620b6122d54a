// The second login factor: the player's printed matrix card as a 10 x 10
// grid (letters A to I across the top, digits 1 to 9 down the side) with
// the three cells the server asks for marked 1, 2 and 3, and a PIN pad whose
// digit keys take new random places every time it is laid out. The answer
// field is masked and read-only: only the pad and its clear key change it,
// so nothing of the answer goes through the keyboard. The dialog hands the
// digits to its parent and sends nothing itself.
//
// The challenge is the server's: a position outside the card is logged and
// leaves its cell unmarked, and the dialog still opens; the server judges
// the answer.
#include <cstring>
#include <utility>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiLoginChainInt.h"

namespace act_matrix {

constexpr uint32_t kTextTitle = 58760, kTextInstructions = 58761, kTextCancel = 24, kTextConfirm = 31;
constexpr uint32_t kTextClear = 61655, kTextLiteral = 8, kLiteralParam = 7;
constexpr uint32_t kTitleFont = 7;
constexpr uint32_t kStyleText = 0x100, kStyleButton = 0x20100, kStyleAnswer = kCtlEditPassword | 0x100;
constexpr uint32_t kStylePart = 0x300, kStyleKey = 0x20000;
constexpr uint32_t kStyleList = 0x80, kStyleCell = 0x100, kStyleCellText = 0x24080;
constexpr uint32_t kPressed = 6, kToldCancel = 6, kToldAnswer = 7, kPadDigit = 6, kPadClear = 7;
// The answer field holds up to 31 digits; the buffer its terminator too.
constexpr uint32_t kAnswerChars = 32, kAnswerDigits = 31;
constexpr uint32_t kEditMaxLength = 74, kEditReadOnly = 75;

constexpr uint32_t kCardSide = 9, kGridSide = 10, kCellCount = kGridSide * kGridSide;
constexpr uint32_t kPositions = kCardSide * kCardSide;  // 81
constexpr uint32_t kChallengeCount = 3;
constexpr float kGridSize = 256.0f, kButtonWidth = 120.0f, kFieldWidth = 120.0f;

// The marks: 1 a header cell, 2 a requested one, each as a translucent
// colour under the shared cell picture.
enum : uint32_t { kKindPlain = 0, kKindHeader = 1, kKindRequested = 2 };
constexpr uint32_t kHeaderColor = 0x7F0000FF, kRequestedColor = 0x7F00FF00;
constexpr uint32_t kCellFile = 282827, kCellTextureFlags = 0x30;
constexpr uint32_t kMaterialOp = 7, kMaterialFlags = 0x3E0;
constexpr uint32_t kMarkLayer = 0, kCellLayer = 1;

// The PIN pad's keys: 32 units square, gaps of half a line height.
constexpr uint32_t kDigitKeys = 10;
constexpr float kKeySide = 32.0f;

// A cell's own query of its mark (out: the kind), past the cell's two
// messages.
constexpr uint32_t kCellKindQuery = 120;

// The picture every cell shows, from the first cell frame to the last.
HGrMaterial g_cellMaterial = nullptr;

HGrMaterial OneStageMaterial(HGrTexture texture) {
    return GrMaterialCreate(1, &texture, &kMaterialOp, nullptr, nullptr, nullptr, kMaterialFlags, 0);
}

void AddQuad(HFrame frame, const float *local, HGrMaterial material, uint32_t layer) {
    const FrQuadRect rect{local[0], local[1], local[2], local[3]};
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(frame, &rect, material, &size, &origin, layer, nullptr);
}

class MatrixCell : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActMatrixCardCell";

    void OnInitialize() { FrCreate(frame, kStyleCellText, 0, CtlTextProc, 0, nullptr); }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kActMatrixCellHeader || msg->id == kActMatrixCellMark) {
            m_kind = msg->id == kActMatrixCellHeader ? kKindHeader : kKindRequested;
            const char16_t text[2] = {char16_t(value), 0};
            if (const HFrame child = FrGetChild(frame, 0))
                CtlTextSetPlainText(child, text);
            FrInvalidate(frame);
            return true;
        }
        if (msg->id == kCellKindQuery) {
            if (out)
                *static_cast<uint32_t *>(out) = m_kind;
            return true;
        }
        return false;
    }

    void OnDraw(const FrDrawParams &d) override {
        if ((d.layers & (1u << kMarkLayer)) && m_kind != kKindPlain) {
            HGrTexture texture = GrBuildColorTexture(m_kind == kKindHeader ? kHeaderColor : kRequestedColor);
            HGrMaterial material = OneStageMaterial(texture);
            HandleClose(HandleOf(texture));
            AddQuad(frame, d.local, material, kMarkLayer);
            HandleClose(HandleOf(material));
        }
        if ((d.layers & (1u << kCellLayer)) && g_cellMaterial)
            AddQuad(frame, d.local, g_cellMaterial, kCellLayer);
    }

private:
    uint32_t m_kind = kKindPlain;
};
// The cells from the list's top, ten to a row, each a tenth of the list.
void ArrangeCells(HFrame, const CArray<HFrame> *rows, const FrArrangedMsg *arranged) {
    const float w = arranged->clientWidth / float(kGridSide), h = arranged->clientHeight / float(kGridSide);
    for (uint32_t i = 0; i < rows->count; ++i) {
        const FrPoint at{float(i % kGridSide) * w, arranged->clientHeight - float(i / kGridSide + 1) * h};
        const FrSize size{w, h};
        FrSetRect(rows->data[i], &at, &size);
    }
}

class MatrixGrid : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActMatrixCardGrid";

    void OnCreate(uintptr_t word) override {
        m_challenge = reinterpret_cast<const uint32_t *>(*reinterpret_cast<const uintptr_t *>(word));
    }

    void OnInitialize() {
        const HFrame list = FrCreate(frame, kStyleList, 0, CtlFrameListProc, 0, nullptr);
        FrSendMsg(list, 82, reinterpret_cast<uintptr_t>(&ArrangeCells), nullptr);
        for (uint32_t id = 0; id < kCellCount; ++id)
            CtlFrameListAddRow(list, kStyleCell, id, ActMatrixCardCellProc, 0);
        for (uint32_t k = 1; k <= kCardSide; ++k) {
            Mark(k, 0, kActMatrixCellHeader, u'0' + k);
            Mark(0, k, kActMatrixCellHeader, u'A' + k - 1);
        }
        const uint32_t *challenge = m_challenge;
        m_challenge = nullptr;  // the creator's record lives for the creation only
        if (!challenge)
            return;
        for (uint32_t k = 0; k < kChallengeCount; ++k) {
            const uint32_t p = challenge[k];
            if (p >= kPositions) {
                LogPrintf(2, "ActMatrixCard: challenge position %u of %u is off the card", p, k + 1);
                continue;
            }
            // A later mark on the same cell replaces an earlier one.
            Mark(p / kCardSide + 1, p % kCardSide + 1, kActMatrixCellMark, u'1' + k);
        }
    }

private:
    void Mark(uint32_t row, uint32_t column, uint32_t message, uint32_t character) {
        ASSERTMSG(row < kGridSide && column < kGridSide, "ActMatrixCard: no cell of that row and column");
        const HFrame list = FrGetChild(frame, 0);
        if (const HFrame cell = list ? FrGetChild(list, int32_t(row * kGridSide + column)) : 0)
            FrSendMsg(cell, message, character, nullptr);
    }

    const uint32_t *m_challenge = nullptr;
};

class PinPad : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActMatrixCardPinPad";

    void OnInitialize() {
        for (uint32_t d = 0; d < kDigitKeys; ++d) {
            const HFrame key = FrCreate(frame, kStyleKey, d, UiCtlBtnProc, 0, nullptr);
            const char16_t digit[2] = {char16_t(u'0' + d), 0};
            CtlBtnSetText(key, TextEncodeIdParams(kTextLiteral, {{kLiteralParam, digit}}));
        }
        const HFrame clear = FrCreate(frame, kStyleKey, kActMatrixClearKey, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(clear, TextEncodeId(kTextClear));
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kPressed)
            return;
        if (n.childId < kDigitKeys)
            FrNotifyParent(frame, kPadDigit, n.childId, nullptr);
        else if (n.childId == kActMatrixClearKey)
            FrNotifyParent(frame, kPadClear, kActMatrixClearKey, nullptr);
    }

    // The keys take new places on every pass, so that where a key sat says
    // nothing about the digits typed.
    void OnArranged(const FrArrangedMsg &a) override {
        const float half = FrGetFontHeight(frame) * 0.5f;
        const float step = half + kKeySide;
        uint32_t slots[kDigitKeys];
        ActMatrixCardShuffle(slots, ActRandomBelowContext);
        const FrSize key{kKeySide, kKeySide};
        for (uint32_t d = 0; d < kDigitKeys; ++d) {
            const uint32_t s = slots[d];
            const FrPoint at{float(s % 3) * step, a.clientHeight - float(s / 3 + 1) * step};
            FrSetRect(FrGetChild(frame, int32_t(d)), &at, &key);
        }
        // The clear key beside slot 9, over the second and third columns.
        const FrPoint at{step, a.clientHeight - 4.0f * step};
        const FrSize clear{2.0f * kKeySide + half, kKeySide};
        FrSetRect(FrGetChild(frame, kActMatrixClearKey), &at, &clear);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        const float fh = FrGetFontHeight(frame);
        if (m.desired)
            *m.desired = {fh + 3.0f * kKeySide, fh * 1.5f + 4.0f * kKeySide};
    }
};

class MatrixDialog : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActMatrixCardDlg";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t word) override {
        m_challenge = reinterpret_cast<const uint32_t *>(*reinterpret_cast<const uintptr_t *>(word));
        ASSERTMSG(m_challenge, "ActMatrixCard: no challenge");
    }

    void OnInitialize() {
        FrCreate(frame, kStylePart, kActMatrixGrid, ActMatrixCardGridProc, reinterpret_cast<uintptr_t>(m_challenge),
                 nullptr);
        m_challenge = nullptr;
        const HFrame title = FrCreate(frame, kStyleText, kActMatrixTitle, CtlTextProc, 0, nullptr);
        CtlTextSetText(title, TextEncodeId(kTextTitle));
        FrSetFont(title, kTitleFont);
        const HFrame confirm = FrCreate(frame, kStyleButton, kActMatrixConfirm, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(confirm, TextEncodeId(kTextConfirm));
        FrEnable(confirm, 0);
        const HFrame cancel = FrCreate(frame, kStyleButton, kActMatrixCancel, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(cancel, TextEncodeId(kTextCancel));
        const HFrame instructions = FrCreate(frame, kStyleText, kActMatrixInstructions, CtlTextProc, 0, nullptr);
        CtlTextSetText(instructions, TextEncodeId(kTextInstructions));
        const HFrame answer = FrCreate(frame, kStyleAnswer, kActMatrixAnswer, UiCtlEditProc, 0, nullptr);
        FrSendMsg(answer, kEditReadOnly, 1, nullptr);
        FrSendMsg(answer, kEditMaxLength, kAnswerChars, nullptr);
        FrCreate(frame, kStylePart, kActMatrixPinPad, ActMatrixCardPinPadProc, 0, nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kActMatrixCancel:
            if (n.code == kPressed)
                FrNotifyParent(frame, kToldCancel, 0, nullptr);
            break;
        case kActMatrixConfirm:
            if (n.code == kPressed)
                Submit();
            break;
        case kActMatrixAnswer:
            if (n.code == kPressed)  // the field changed
                UpdateConfirm();
            break;
        case kActMatrixPinPad:
            if (n.code == kPadDigit && n.data < kDigitKeys)
                AddDigit(uint32_t(n.data));
            else if (n.code == kPadClear)
                SetAnswer(u"");
            break;
        default:
            break;
        }
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const float half = FrGetFontHeight(frame) * 0.5f;
        // What is left of the client area as the children take their places.
        FrRectF area{a.left, a.bottom, a.right, a.top};
        area.left += half;                                     // 1.
        const FrSize title = Place(kActMatrixTitle, area.left, area.top, 0.0f, true);  // 2.
        area.top -= title.h + half;                            // 2. and 3.
        const FrPoint gridAt{area.left, area.top - kGridSize};  // 4.
        const FrSize grid{kGridSize, kGridSize};
        FrSetRect(FrGetChild(frame, kActMatrixGrid), &gridAt, &grid);
        area.left += kGridSize + half;                         // 4. and 5.
        area.bottom += Place(kActMatrixCancel, area.left, area.bottom, kButtonWidth, false).h;   // 6.
        area.bottom += Place(kActMatrixConfirm, area.left, area.bottom, kButtonWidth, false).h;  // 7.
        area.bottom += half;                                   // 8.
        FrSize pad{};                                          // 9.
        const HFrame padFrame = FrGetChild(frame, kActMatrixPinPad);
        const FrSize avail{area.right - area.left, area.top - area.bottom};
        FrMeasure(&pad, padFrame, &avail);
        const FrPoint padAt{area.left + (area.right - area.left - pad.w) * 0.5f, area.bottom};
        FrSetRect(padFrame, &padAt, &pad);
        area.bottom += pad.h;
        area.bottom += Place(kActMatrixAnswer, area.left, area.bottom, kFieldWidth, false).h;  // 10.
        Place(kActMatrixInstructions, area.left, area.bottom, 0.0f, false);                    // 11.
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float fh = FrGetFontHeight(frame);
        FrSize title{};
        const FrSize avail{m.width, m.height};
        if (const HFrame t = FrGetChild(frame, kActMatrixTitle))
            FrMeasure(&title, t, &avail);
        const float upper = title.h + fh * 0.5f;
        *m.desired = {376.0f + fh, (upper > kGridSize ? upper : kGridSize) + 2.0f * fh};
    }

private:
    // The child at x with its lower edge at y (or its upper edge, top), at
    // its measured size or the given width; returns the size it took.
    FrSize Place(uint32_t child, float x, float y, float width, bool top) {
        const HFrame f = FrGetChild(frame, child);
        FrSize size{};
        if (!f)
            return size;
        const FrSize avail{kCtlLayoutUnbounded, kCtlLayoutUnbounded};
        FrMeasure(&size, f, &avail);
        if (width > 0.0f)
            size.w = width;
        const FrPoint at{x, top ? y - size.h : y};
        FrSetRect(f, &at, &size);
        return size;
    }

    HFrame Answer() const { return FrGetChild(frame, kActMatrixAnswer); }

    void SetAnswer(const char16_t *text) {
        if (const HFrame answer = Answer())
            CtlEditSetText(answer, text);
        UpdateConfirm();
    }

    void UpdateConfirm() {
        const HFrame answer = Answer();
        if (const HFrame confirm = FrGetChild(frame, kActMatrixConfirm))
            FrEnable(confirm, answer && CtlEditGetLength(answer) ? 1 : 0);
    }

    void AddDigit(uint32_t digit) {
        const HFrame answer = Answer();
        if (!answer)
            return;
        char16_t text[kAnswerChars + 1] = {};
        CtlEditGetText(answer, text, kAnswerChars);
        const uint32_t length = StrLenW(text);
        if (length < kAnswerDigits) {
            text[length] = char16_t(u'0' + digit);
            text[length + 1] = 0;
            CtlEditSetText(answer, text);
        }
        UpdateConfirm();
    }

    void Submit() {
        const HFrame answer = Answer();
        if (!answer || !CtlEditGetLength(answer))
            return;
        char16_t text[kAnswerChars] = {};
        CtlEditGetText(answer, text, kAnswerChars);
        const HFrame self = frame;
        FrNotifyParent(frame, kToldAnswer, reinterpret_cast<uintptr_t>(text), nullptr);
        memset(text, 0, sizeof text);
        if (FrIsValid(self) && !FrIsDestroying(self))
            SetAnswer(u"");
    }

    const uint32_t *m_challenge = nullptr;
};

}  // namespace act_matrix

uintptr_t ActMatrixCardDlgProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<act_matrix::MatrixDialog>::Proc(msg, value, out);
}

uintptr_t ActMatrixCardGridProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<act_matrix::MatrixGrid>::Proc(msg, value, out);
}

uintptr_t ActMatrixCardCellProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit) {
        ASSERTMSG(!act_matrix::g_cellMaterial, "ActMatrixCard: the cell picture exists already");
        if (!act_matrix::g_cellMaterial) {
            HGrTexture texture = GrTextureCreateFromFile(FileIdName(act_matrix::kCellFile).name, act_matrix::kCellTextureFlags);
            act_matrix::g_cellMaterial = act_matrix::OneStageMaterial(texture);
            HandleClose(HandleOf(texture));
        }
    } else if (msg->id == kFrMsgClassShutdown) {
        if (act_matrix::g_cellMaterial)
            HandleClose(HandleOf(act_matrix::g_cellMaterial));
        act_matrix::g_cellMaterial = nullptr;
    }
    return UiCtlInstance<act_matrix::MatrixCell>::Proc(msg, value, out);
}

uintptr_t ActMatrixCardPinPadProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<act_matrix::PinPad>::Proc(msg, value, out);
}

uint32_t ActMatrixCardCellKind(HFrame cell) {
    uint32_t kind = 0;
    FrSendMsg(cell, act_matrix::kCellKindQuery, 0, &kind);
    return kind;
}

void ActMatrixCardShuffle(uint32_t slots[10], ActRandomBelow draw) {
    for (uint32_t i = 0; i < act_matrix::kDigitKeys; ++i)
        slots[i] = i;
    // Fisher-Yates: the entry at i swaps with one of 0..i, so every order of
    // the ten keys is equally likely.
    for (uint32_t i = act_matrix::kDigitKeys - 1; i > 0; --i)
        std::swap(slots[i], slots[draw(i + 1)]);
}

uint32_t ActRandomBelowContext(uint32_t n) {
    ASSERT(n != 0);
    // Draws at or above the last whole multiple of n are drawn again, so that
    // no value is more likely than another.
    const uint32_t limit = uint32_t(0x100000000ull - 0x100000000ull % n);
    uint32_t x = RandomGet();
    while (limit != 0 && x >= limit)
        x = RandomGet();
    return x % n;
}
