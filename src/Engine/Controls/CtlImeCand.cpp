// The input method's candidate window, in its plain form: one page of up to
// ten numbered candidates in a row, or in a column with the list flag, over
// a dark backdrop. Each item's text goes through message 71 (FrTextParams). Picking with the mouse, the page buttons and the scroll
// bar are not part of this form; the input method's own keys page and pick.
#include <algorithm>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Gr/GrBuild.h"

namespace {

constexpr uint32_t kMaxItems = 10;
constexpr uint32_t kLayerBackdrop = 0, kLayerText = 6;
constexpr float kUnbounded = 100000.0f;
constexpr float kItemGap = 6.0f;
constexpr float kMinColumnWidth = 60.0f;

struct Candidates {
    uint32_t listFlag = 0;
    uint32_t shown = 0;
    CArray<char16_t> items{256};  // "n text" per item, each terminated
};

Candidates *Get(const FrameMsg *msg) {
    ASSERTMSG(msg->procData && *msg->procData, "CtlImeCand: no record");
    return reinterpret_cast<Candidates *>(*msg->procData);
}

// The item texts, read only inside the report's bytes.
void Store(HFrame frame, Candidates *c, const FrImeCandidateMsg *m) {
    c->listFlag = m->words[0];
    const uint32_t firstNumber = m->words[2];
    const uint32_t onPage = std::min({m->words[5], m->words[6], kMaxItems});
    const auto *units = static_cast<const char16_t *>(m->data);
    const uint32_t total = units ? m->dataSize / 2 : 0;
    ArrayTruncate(&c->items, 0);
    c->shown = 0;
    uint32_t at = 0;
    for (uint32_t p = 0; p < onPage && at < total; ++p) {
        const uint32_t n = (firstNumber + p) % 10;
        ArrayPush(&c->items, char16_t(u'0' + n));
        ArrayPush(&c->items, u' ');
        while (at < total && units[at])
            ArrayPush(&c->items, units[at++]);
        ++at;
        ArrayPush(&c->items, u'\0');
        ++c->shown;
    }
    FrInvalidate(frame);
    FrInvalidateSize(frame);
}

// Calls each(text, size) for every item.
template <class F>
void ForEachItem(HFrame frame, const Candidates *c, F each) {
    const char16_t *text = c->items.data;
    for (uint32_t i = 0; i < c->shown; ++i) {
        FrSize size{0.0f, 0.0f};
        const float rect[4] = {0.0f, 0.0f, kUnbounded, kUnbounded};
        FrTextMeasure(&size, frame, text, kFrTextToEnd, rect, kFrAlignSingleLine, kFrStyleOwn, 0, nullptr);
        each(text, size);
        while (*text)
            ++text;
        ++text;
    }
}

void Measure(HFrame frame, const Candidates *c, const FrMeasureRecord *m) {
    FrSize out{0.0f, 0.0f};
    ForEachItem(frame, c, [&](const char16_t *, FrSize size) {
        if (c->listFlag) {
            out.w = std::max(out.w, size.w);
            out.h += size.h;
        } else {
            out.w += size.w + kItemGap;
            out.h = std::max(out.h, size.h);
        }
    });
    if (c->listFlag)
        out.w = std::max(out.w, kMinColumnWidth);
    *m->desired = out;
}

void Draw(HFrame frame, const Candidates *c, const FrDrawParams *p) {
    if ((p->layers >> kLayerBackdrop) & 1u) {
        HGrMaterial material = GrBuildColorMaterial(0x80000000u, 0x3E0, 0);
        const FrQuadRect rect{p->visible[0], p->visible[1], p->visible[2], p->visible[3]};
        const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
        FrAddImage(frame, &rect, material, &size, &origin, kLayerBackdrop, nullptr);
        HandleClose(HandleOf(material));
    }
    if (!((p->layers >> kLayerText) & 1u))
        return;
    float x = 0.0f, top = p->height;
    ForEachItem(frame, c, [&](const char16_t *text, FrSize size) {
        if (c->listFlag) {
            const float rect[4] = {0.0f, top - size.h, p->width, top};
            FrSendTextMsg(frame, 71, text, kFrTextToEnd, rect, kFrAlignSingleLine, 0, 0, nullptr, nullptr);
            top -= size.h;
        } else {
            const float rect[4] = {x, 0.0f, p->width, p->height};
            FrSendTextMsg(frame, 71, text, kFrTextToEnd, rect, kFrAlignSingleLine | kFrAlignMiddle, 0, 0, nullptr,
                          nullptr);
            x += size.w + kItemGap;
        }
    });
}

}  // namespace

uintptr_t CtlImeCandProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
    case kFrMsgClassInit:
    case kFrMsgClassShutdown:
        return FrDefProc(msg, value, out);
    case kFrMsgAttached:
        ASSERTMSG(!*msg->procData, "CtlImeCand: the data word is taken");
        *msg->procData = reinterpret_cast<uintptr_t>(new (MEM_ALLOC(sizeof(Candidates), 0)) Candidates());
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
        return FrDefProc(msg, value, out);
    case kFrMsgDetached: {
        Candidates *c = Get(msg);
        c->~Candidates();
        MemFree(c);
        *msg->procData = 0;
        return FrDefProc(msg, value, out);
    }
    default:
        break;
    }
    Candidates *c = Get(msg);
    switch (msg->id) {
    case kFrMsgDraw:
        Draw(frame, c, reinterpret_cast<const FrDrawParams *>(value));
        break;
    case kFrMsgMeasure:
        Measure(frame, c, reinterpret_cast<const FrMeasureRecord *>(value));
        break;
    case kFrMsgFontChanged:
        FrInvalidate(frame);
        FrInvalidateSize(frame);
        break;
    case 70:
        if (value)
            Store(frame, c, reinterpret_cast<const FrImeCandidateMsg *>(value));
        break;
    case 71:  // an item's text; a proc above may draw it otherwise
        FrAddControlText(frame, reinterpret_cast<const FrTextParams *>(value));
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
