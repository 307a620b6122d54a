// The speech bubble: what an agent says, above its head for as long as it
// takes to read (or the time the request gives), then faded out over a
// second. Link codes and paragraph tags are stripped, the chat word filter
// runs at the user's level (again when the level changes) and long texts
// are cut when the request asks.
#include <algorithm>
#include <string>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Chat/CtApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/AgentText/AtInt.h"

namespace at_monolog {

constexpr int32_t kChildText = 3;
constexpr uint32_t kTextStyle = 0x100001;  // keeps its models, hidden: it only decodes
constexpr uint32_t kTextModelColour = 73;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kTimer = 0;
constexpr uint32_t kFadeDestroys = 1;
constexpr float kFadeSeconds = 1.0f;
constexpr uint32_t kPropertyBit = 1;
constexpr float kMaxWidth = 256;
constexpr uint32_t kBubbleFile = 144538, kTextureFlags = 48, kTextureOp = 7, kStage = 402, kMaterialFlags = 992;
constexpr uint32_t kMeshLayer = 1, kTextLayer = 6;
constexpr uint32_t kCutFrom = 31, kCutKeep = 28;
constexpr uint32_t kGrowHint = 128;

// The bubble keeps its text twice: sourceText as the text child returned it, shownText after
// filtering. Both end in a terminator once filled, and both are freed here before the AtAvoid
// destructor runs.
class AtMonolog : public AtAvoid {
public:
    explicit AtMonolog(HFrame self) : AtAvoid(self) {}
    ~AtMonolog() override {
        ArrayDestroy(&shownText);
        ArrayDestroy(&sourceText);
    }
    CArray<char16_t> shownText{kGrowHint};
    CArray<char16_t> sourceText{kGrowHint};
};

// Characters before the terminator.
uint32_t Length(const CArray<char16_t> &a) {
    // The count includes the terminator, so "Hi" has count 3 and length 2. An array not yet filled
    // has count 0 and must give 0, since the unsigned subtraction would wrap.
    return a.count ? a.count - 1 : 0;
}

// Replaces the contents and always pushes a terminator, so even an empty string leaves a count of
// 1, which Length reads as 0.
void Assign(CArray<char16_t> *a, const std::u16string &s) {
    ArrayTruncate(a, 0);
    for (char16_t c : s)
        ArrayPush(a, c);
    ArrayPush(a, char16_t(0));
}

// The material is made once and kept in the module state, so all bubbles share it. Callers borrow
// the handle and must not close it; only the local texture handle is closed here.
HGrMaterial BubbleMaterial() {
    AtModule &m = AtM();
    if (!m.bubble) {
        HGrTexture t = GrTextureCreateFromFile(FileIdName(kBubbleFile).name, kTextureFlags);
        m.bubble = GrMaterialCreate(1, &t, &kTextureOp, &kStage, nullptr, nullptr, kMaterialFlags, 0);
        HandleCloseClear(&t);
    }
    return m.bubble;
}

// The downcast holds because AtMonologProc, the procedure using it, puts only AtMonolog objects in
// the data word.
AtMonolog *Bubble(const FrameMsg *msg) {
    return static_cast<AtMonolog *>(AtObject(msg));
}

// Sets up what can be known before the text is decoded. The child decodes the request's text, and
// its notification later leads to AtMonologTextReady, which shows the bubble.
void AtMonologInit(AtMonolog *b, const ChCliAgentMessageMsg &r) {
    const HFrame f = b->frame;
    b->agent = r.agentId;
    const uint32_t duration = r.zero[0], cut = r.zero[1];
    if (cut)
        b->flags |= kAtCut;
    // A duration in the request is in milliseconds, so 2500 sets a 2.5 second timer, running from
    // creation. The mark stops AtMonologTextReady from replacing it with the reading time.
    if (duration) {
        FrSetTimer(f, kTimer, float(duration) * 0.001f);
        b->flags |= kAtMarked;
    }
    if (const HFrame text = FrCreate(f, kTextStyle, kChildText, CtlTextProc, 0, nullptr)) {
        CtlTextSetText(text, r.text);
        FrSendMsg(text, kTextModelColour, reinterpret_cast<uintptr_t>(&kWhite), nullptr);
    }
    // Without this registration the bubble would not hear of a new filter level and would keep its
    // old wording.
    FrRegisterMsg(f, UI_MSG_CHAT_FILTER_CHANGED);
    FrEnable(f, 0);
    b->flags |= kAtAboveHead;
}

void AtMonologTextReady(AtMonolog *b) {
    CtlTextGetText(FrGetChild(b->frame, kChildText), &b->shownText);
    // Guarantees a terminator, so the filter and Length have a well-formed array even when the
    // child returns nothing.
    if (!b->shownText.count)
        ArrayPush(&b->shownText, char16_t(0));
    ArrayTruncate(&b->sourceText, 0);
    for (uint32_t i = 0; i < b->shownText.count; ++i)
        ArrayPush(&b->sourceText, b->shownText.data[i]);
    AtMonologFilter(&b->shownText, PrefGetChatFilterLevel(), b->flags & kAtCut);
    // Timed on the filtered and cut text, so stripped link codes and cut characters add no reading
    // time.
    if (!(b->flags & kAtMarked))
        FrSetTimer(b->frame, kTimer, AtMonologReadingSeconds(Length(b->shownText)));
    AtBaseShow(b);
    FrInvalidate(b->frame);
}

// Starts again from sourceText, so a lower level can bring back words a higher one had hidden.
// Before the text arrives there is nothing to redo: AtMonologTextReady reads the level current at
// that time. The running timer is left alone.
void AtMonologRefilter(AtMonolog *b, uint32_t level) {
    if (!Length(b->shownText) || !Length(b->sourceText))
        return;
    ArrayTruncate(&b->shownText, 0);
    for (uint32_t i = 0; i < b->sourceText.count; ++i)
        ArrayPush(&b->shownText, b->sourceText.data[i]);
    AtMonologFilter(&b->shownText, level, b->flags & kAtCut);
    // The new wording may have another length, so the frame needs measuring again as well as
    // redrawing.
    FrInvalidateSize(b->frame);
    FrInvalidate(b->frame);
}

// Text wraps within the offered width or 256, whichever is smaller. The result has 2 units added
// each way, so an empty text measures 2 by 2; the border and tail are reported separately through
// the insets message.
FrSize AtMonologMeasure(AtMonolog *b, const FrMeasureRecord &m) {
    FrSize t{0, 0};
    if (Length(b->shownText)) {
        const float rect[4] = {0, 0, std::min(m.width, kMaxWidth), m.height};
        FrTextMeasure(&t, b->frame, b->shownText.data, int32_t(Length(b->shownText)), rect, 0, kFrStyleOwn, 0,
                      nullptr);
    }
    return FrSize{t.w + 2, t.h + 2};
}

// Draws only the layers asked for in the mask. The mesh is rebuilt on each mesh draw, which lets
// the tail follow the anchor and the colour follow the frame's fade.
void AtMonologDraw(AtMonolog *b, const FrDrawParams &d) {
    const float rect[4] = {d.local[0], d.local[1], d.local[2], d.local[3]};
    if (d.layers & (1u << kMeshLayer)) {
        FrMeshVertex mesh[kAtMonologVertices];
        uint16_t indices[kAtMonologIndices];
        // Both anchor and pos are in view coordinates; their difference is the anchor's distance
        // from the frame's left edge, as the mesh expects.
        AtMonologMesh(rect, b->box.right - b->box.left, b->anchor.x - b->pos.x, mesh, indices);
        struct Vertex {
            float x, y, z, u, v;
        } v[kAtMonologVertices];
        for (uint32_t i = 0; i < kAtMonologVertices; ++i)
            v[i] = Vertex{mesh[i].x, mesh[i].y, 0, mesh[i].s, mesh[i].t};
        HGrGeoset geoset =
            GrGeosetCreate(kAtMonologVertices, GrFvf(GR_FVF_POSITION | GR_FVF_TEX0), v, kAtMonologIndices, indices, 0);
        const HGrMaterial material = BubbleMaterial();
        const HHandle geometry = HandleOf(geoset);
        HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
        // The frame's alpha cut towards zero.
        const uint32_t alpha = uint32_t(std::clamp(FrGetAlpha(b->frame), 0.0f, 1.0f) * 255.0f);
        // White with the fade in the top byte: a frame alpha of 0.5 gives 127, hence 0x7FFFFFFF.
        const uint32_t colour = 0x00FFFFFFu | (alpha << 24);
        GrModelSetColor(model, &colour);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrModelSetTransform(model, 0);
        FrAddModels(b->frame, 1, &model, kMeshLayer);
        HandleCloseClear(&model);
        HandleCloseClear(&geoset);
    }
    if ((d.layers & (1u << kTextLayer)) && Length(b->shownText)) {
        // The text within the border and above the tail's band.
        const float inner[4] = {rect[0] + kAtMonologInsets[0], rect[1] + kAtMonologInsets[1],
                                rect[2] - kAtMonologInsets[2], rect[3] - kAtMonologInsets[3]};
        FrAddText(b->frame, b->shownText.data, int32_t(Length(b->shownText)), inner, 0, kFrStyleOwn, 0, kWhite,
                  nullptr, nullptr, kTextLayer);
    }
}

}  // namespace at_monolog

float AtMonologReadingSeconds(uint32_t characters) {
    // One second plus 0.075 a character: 20 characters stay for 2.5 seconds.
    return 1.0f + 0.075f * float(characters);
}

// Works on a string copy, then writes back. Links and tags go first so that the word filter sees
// the text as it will be read, and the cut comes last so that it counts the final characters.
void AtMonologFilter(CArray<char16_t> *text, uint32_t level, uint32_t cut) {
    using namespace at_monolog;
    const uint32_t source = Length(*text);
    std::u16string s(text->data ? text->data : u"", source);
    // Links: [name;code] keeps [name].
    size_t open = s.find(u'[');
    // For "[Axe;AB12]", semi is 4 and close is 9, so five characters go and "[Axe]" remains. A
    // missing semicolon or bracket, an empty name or an empty code ends the loop, leaving any
    // later links untouched.
    while (open != std::u16string::npos) {
        const size_t semi = s.find(u';', open + 1);
        if (semi == std::u16string::npos)
            break;
        const size_t close = s.find(u']', semi + 1);
        if (close == std::u16string::npos || semi == open + 1 || close == semi + 1)
            break;
        s.erase(semi, close - semi);
        open = s.find(u'[', semi);
    }
    // Paragraph tags, up to the first other tag.
    for (size_t lt = s.find(u'<'); lt != std::u16string::npos; lt = s.find(u'<', lt)) {
        if (s.compare(lt, 3, u"<p>") != 0)
            break;
        // The search resumes at the same index because the erase moved the following text there,
        // so "<p><p>Hi" loses both tags.
        s.erase(lt, 3);
    }
    // The word filter edits the array's buffer in place, so it needs the stripped, terminated text
    // there first; the result is read back up to its terminator.
    Assign(text, s);
    CtFilterText(text->data, level);
    s.assign(text->data);
    // 32 characters become 28 + 3 = 31, while 31 stay whole, so the cut never lengthens a text.
    if (cut && s.size() > kCutFrom)
        s = s.substr(0, kCutKeep) + u"...";
    ASSERTMSG(s.size() <= source, "AtMonolog: a filtered text longer than its source");
    Assign(text, s);
}

void AtMonologMesh(const float rect[4], float boxWidth, float anchorX, FrMeshVertex vertices[kAtMonologVertices],
                   uint16_t indices[kAtMonologIndices]) {
    const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    // The tail (8 wide) under the anchor while it stays 4 inside both sides.
    const float b = std::max(0.0f, std::min(boxWidth, anchorX));
    // With a rectangle 100 wide and the anchor at 50, d is 46 and the tail spans 46 to 54, centred
    // on the anchor. An anchor at 0 gives 4 to 12, and one at 100 gives 88 to 96.
    const float d = std::min(b - 4, (x1 - x0) - 12);
    const float tx = x0 + std::max(d, 4.0f);
    const float xs[6] = {x0, x0 + 4, tx, tx + 8, x1 - 4, x1};
    const float us[6] = {0, 0.0625f, 0.4375f, 0.5625f, 0.9375f, 1};
    // Rows run from the top down. The 4 and 10 match the top and bottom insets, so the text stays
    // clear of the tail's row.
    const float ys[4] = {y1, y1 - 4, y0 + 10, y0};
    const float vs[4] = {0, 0.0625f, 0.84375f, 1};
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 6; ++c)
            vertices[r * 6 + c] = FrMeshVertex{xs[c], ys[r], us[c], vs[r]};
    uint32_t n = 0;
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 5; ++c) {
            // The cell's corners: a and e on the upper row, g and h below them. The first cell is
            // 0, 1, 6, 7 and gives triangles 0, 1, 6 and 1, 7, 6; 15 cells fill the 90 indices.
            const uint16_t a = uint16_t(r * 6 + c), e = uint16_t(a + 1), g = uint16_t(a + 6), h = uint16_t(a + 7);
            for (uint16_t i : {a, e, g, e, h, g})
                indices[n++] = i;
        }
}

// Messages that work without an object are handled first. The rest need one, so before attachment
// and after detachment they go to the default procedure; unhandled ones with an object go to
// AtBaseProc.
uintptr_t AtMonologProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace at_monolog;
    switch (msg->id) {
    case kFrMsgQueryBase:
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value))
            q->baseFlags |= kPropertyBit;
        return 0;
    case kFrMsgAttached: {
        const uintptr_t *param = UiArg<kFrMsgAttached>(value);
        const auto *r = param ? reinterpret_cast<const ChCliAgentMessageMsg *>(*param) : nullptr;
        ASSERTMSG(r, "AtMonolog: created without a request");
        // The data word must hold the AtBase pointer, since AtObject reads it back as that type.
        // It is set before AtMonologInit, so messages raised during set-up find the object.
        auto *b = new AtMonolog(msg->frame);
        *msg->procData = reinterpret_cast<uintptr_t>(static_cast<AtBase *>(b));
        AtMonologInit(b, *r);
        return 0;
    }
    case kFrMsgDetached:
        // The virtual destructor of AtBase makes this release the bubble's arrays too. Clearing
        // the word afterwards keeps later messages from reaching the deleted object.
        delete AtObject(msg);
        *msg->procData = 0;
        return 0;
    default:
        break;
    }
    AtMonolog *b = Bubble(msg);
    if (!b)
        return FrDefProc(msg, value, out);
    switch (msg->id) {
    case kFrMsgDraw:
        AtMonologDraw(b, *UiArg<kFrMsgDraw>(value));
        return 0;
    case kFrMsgInsets:
        if (auto *in = static_cast<FrInsets *>(out))
            *in = FrInsets{kAtMonologInsets[0], kAtMonologInsets[1], kAtMonologInsets[2], kAtMonologInsets[3]};
        return 0;
    case kFrMsgNotifyChild:
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
            n && n->childId == uint32_t(kChildText) && n->code == kFrNotifyFirstControl)
            AtMonologTextReady(b);
        return 0;
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = AtMonologMeasure(b, *m);
        return 0;
    case kFrMsgTimer:
        if (const FrTimerMsg *t = UiArg<kFrMsgTimer>(value); t && t->id == kTimer)
            FrFadeAlpha(b->frame, kFadeDestroys, 1.0f, 0.0f, kFadeSeconds);
        return 0;
    case UI_MSG_CHAT_FILTER_CHANGED:
        if (const uint32_t *w = UiArg<UI_MSG_CHAT_FILTER_CHANGED>(value))
            AtMonologRefilter(b, w[0]);
        return 0;
    default:
        return AtBaseProc(msg, value, out);
    }
}
