// Floating texts and numbers: short-lived frames that start at an agent,
// rise and fade. Plain texts move by their motion profile; numbers follow
// keyframe curves of size, opacity and drift. A new one is shifted
// sideways until it clears the floating frames already there.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/AgentText/AtInt.h"
#include "Text/TextApi.h"

namespace at_float {

// Travel is the distance in offset.y units and speed is units per second. The two fade limits are
// fractions of the travel, not seconds.
struct Profile {
    float travel, speed, fadeInEnd, fadeOutStart;
};
// The first profile lasts 50 / 40 = 1.25 seconds and the second 50 / 25 = 2 seconds.
constexpr Profile kProfiles[2] = {{50, 40, 0.05f, 0.5f}, {50, 25, 0.25f, 0.75f}};

// Measure and Tick find the text child again by this number, so it has to match the one given to
// FrCreate.
constexpr int32_t kChildText = 2;
constexpr uint32_t kTextStyle = 0x184280, kNameStyle = 0x184200;
constexpr uint32_t kTextColour = 74, kTextFormat = 75, kTextFormatValue = 16, kTextModelColour = 73;
// Both start below the anchor. AtFloat::Tick adds 15 back to turn offset.y into distance
// travelled, so kTextStart cannot change without it.
constexpr float kTextStart = -15, kNumberStart = -20;
constexpr float kTextMargin = 4, kModelMargin = 10;
constexpr float kModelUnit = 0.0025f;
constexpr uint32_t kPrefFloaterScale = 7;
constexpr uint32_t kSheetFlags = 32, kSheetOp = 7, kSheetStage = 18, kSheetMaterialFlags = 992, kSheetSort = 11;
// The order matters twice: AtModelNumberSheet picks by position, and AtModule's sheets are loaded
// at the same positions.
constexpr uint32_t kSheetFiles[5] = {265566, 265569, 265565, 265568, 265567};
constexpr uint32_t kModelLayer = 1;
constexpr uint32_t kCharModeOther = 3;
constexpr uint32_t kNameOwn = 0xFFFFFF00u, kNameOther = 0xFFFF8080u;
constexpr uint32_t kLayoutFlags = 64;

// The curve sets: size, alpha, drift.
constexpr AtCurveKey kSize0[] = {{0, 0.757401f}};
// The first key lies just above zero because AtModelFloat::Tick destroys a frame whose alpha is
// exactly 0.
constexpr AtCurveKey kAlpha0[] = {{0, 0.001f},         {0.200865f, 0.37137f}, {0.424039f, 1},
                                  {0.837391f, 1},      {1.080876f, 0.37137f}, {1.25f, 0}};
constexpr AtCurveKey kDrift0[] = {{0, 42.10215f}, {1.25f, 150}};
constexpr AtCurveKey kSize1[] = {{0, 0.757401f}, {0.07879f, 1.230104f}, {0.248886f, 0.88414f}};
constexpr AtCurveKey kAlpha1[] = {{0, 1}, {1.12f, 1}, {1.25f, 0}};
constexpr AtCurveKey kSize2[] = {{0, 0.432134f}, {0.218691f, 0.757401f}};
constexpr AtCurveKey kDrift2[] = {{0, 22.10215f}};
// Each curve carries its key count and whether it is smoothed. The counts are written by hand and
// must match the arrays. In all three sets the last key is at 1.25 seconds, which becomes the
// lifetime.
constexpr AtCurve kSets[3][3] = {
    {{kSize0, 1, 1}, {kAlpha0, 6, 1}, {kDrift0, 2, 0}},
    {{kSize1, 3, 1}, {kAlpha1, 3, 1}, {kDrift0, 2, 1}},
    {{kSize2, 2, 0}, {kAlpha1, 3, 0}, {kDrift2, 1, 0}},
};
// Zero means not computed yet; AtModelFloatDuration then fills the table.
float g_durations[3] = {};

bool AgentValid(uint32_t agent) {
    return AtS().agentValid && AtS().agentValid(agent);
}

// ---------------------------------------------------------------------------
// The plain text.
// ---------------------------------------------------------------------------
class AtFloat : public AtBase {
public:
    // The link is made ready here but joins no list until Enlist, so a float that never gets that
    // far can still be destroyed.
    explicit AtFloat(HFrame self) : AtBase(self) {
        ListLinkInitOffset(&entry.link, offsetof(AtFloatLink, link));
        entry.owner = this;
    }
    ~AtFloat() override { Unlink(); }
    virtual void Tick(float seconds);
    virtual void Init(const uintptr_t *request);
    virtual FrSize Measure();

    // Re-initialising the link makes a second call harmless, which matters because
    // AtFloatDestroyAll unlinks before the destructor does so again.
    void Unlink() {
        ListLinkUnlink(&entry.link);
        ListLinkInitOffset(&entry.link, offsetof(AtFloatLink, link));
    }
    // Shifted against the frames already listed; this one is linked after.
    void SideShift(float margin);
    // Called last, once the box is settled. The frame starts hidden, and the first update that
    // projects its agent into view shows it again.
    void Enlist() {
        AtBaseHide(this);
        FrRegisterMsg(frame, kFrMsgUpdate);
        ListPushBack(&AtM().floats, &entry);
        FrEnable(frame, 0);
    }

    // The top byte is the alpha, rewritten by each Tick; the lower three bytes stay as requested.
    uint32_t colour = 0;
    uint32_t profile = 0;
    AtFloatLink entry{};
};

// The comparisons are strict, so boxes that only touch do not overlap. Top is the larger y.
bool Overlap(const FrRectF &a, const FrRectF &b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.bottom, b.bottom) < std::min(a.top, b.top);
}

// Needs a current box, so UpdatePosition has to run first. The toggle is shared by all floats,
// which makes successive calls alternate between left and right.
void AtFloat::SideShift(float margin) {
    AtModule &m = AtM();
    m.sideToggle ^= 1;
    const uint32_t side = m.sideToggle;
    bool moved = false;
    for (AtFloatLink *e = ListFirst(&m.floats); e;) {
        const AtBase *other = e->owner;
        if (other == this || !Overlap(other->box, box)) {
            e = ListNext(&m.floats, e);
            continue;
        }
        // Always this.right - e.left, also when moving right: a move that
        // does not clear the overlap is made again by the restarted scan.
        const float d = (box.right - other->box.left) * (side ? -1.0f : 1.0f);
        // The box serves the next comparison, pos the current placement, and offset carries the
        // shift into later updates. For a box at 100..140 against one at 120..160, a left move of
        // 20 gives 80..120 and clears it. A right move gives 120..160, still overlapping, and the
        // repeated scan adds 40 for 160..200.
        box.left += d;
        box.right += d;
        offset.x += d;
        pos.x += d;
        moved = true;
        e = ListFirst(&m.floats);
    }
    if (moved)
        offset.x += side ? -margin : margin;
}

// The request's words are agent, kind, text, colour, font and motion. The text child has to exist
// before UpdatePosition, which measures it to size the box that SideShift compares.
void AtFloat::Init(const uintptr_t *r) {
    ASSERTMSG(r[2], "AtFloat: a text without its text");
    agent = uint32_t(r[0]);
    kind = int32_t(r[1]);
    colour = uint32_t(r[3]);
    // A zero motion word selects the slower second profile, any other value the first.
    profile = r[5] == 0 ? 1 : 0;
    offset.y = kTextStart;
    scale = 1.0f;
    if (const HFrame text = FrCreate(frame, kTextStyle, kChildText, CtlTextProc, 0, nullptr)) {
        FrSendMsg(text, kTextColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
        // The avatars' texts come from the server's records: a malformed
        // one is not decoded, the text floats empty.
        if (const auto *t = reinterpret_cast<const char16_t *>(r[2]); TextIsEncoded(t))
            CtlTextSetText(text, t);
        FrSendMsg(text, kTextFormat, kTextFormatValue, nullptr);
        FrSetFont(text, uint32_t(r[4]));
    }
    flags |= kAtAboveHead;
    UpdatePosition();
    AtBaseSetPos(this);
    SideShift(kTextMargin);
    Enlist();
}

FrSize AtFloat::Measure() {
    FrSize size{0, 0};
    if (const HFrame text = FrGetChild(frame, kChildText))
        FrMeasureUnbounded(&size, text);
    return size;
}

// Motion is linear and the fade follows distance, not time. With the first profile, one second
// moves 40 of 50 units, so t = 0.8 and alpha = 255 * 0.2 / 0.5 = 102.
void AtFloat::Tick(float seconds) {
    const Profile &p = kProfiles[profile];
    offset.y += p.speed * seconds;
    if (offset.y + 15 > p.travel) {
        // Destroying the frame leads to the detached message, where Common deletes this object.
        // Nothing may touch a member afterwards.
        FrDestroy(frame);
        return;
    }
    const float t = (offset.y + 15) / p.travel;
    float a = 255;
    if (t < p.fadeInEnd)
        a = 255 * t / p.fadeInEnd;
    else if (t > p.fadeOutStart)
        a = 255 * (1 - t) / (1 - p.fadeOutStart);
    // The clamp comes before the shift so that the rounded alpha fits the top byte and leaves the
    // colour bits alone.
    colour = (colour & 0x00FFFFFFu) | (uint32_t(std::lround(std::clamp(a, 0.0f, 255.0f))) << 24);
    if (const HFrame text = FrGetChild(frame, kChildText))
        FrSendMsg(text, kTextModelColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
    UpdatePosition();
    AtBaseSetPos(this);
}

// ---------------------------------------------------------------------------
// The floating models.
// ---------------------------------------------------------------------------
class AtModelFloat : public AtFloat {
public:
    // The base of numbers and model texts. A derived Init supplies the model, width, height and
    // curve set, then calls Start; from there Tick plays the curves.
    explicit AtModelFloat(HFrame self) : AtFloat(self) {}
    ~AtModelFloat() override { HandleCloseClear(&model); }
    // Uses the known model size instead of measuring child frames. It multiplies by modelScale,
    // not the animated scale, so the box keeps its size while the model grows or shrinks.
    uint32_t UpdatePosition() override {
        if (!AtBaseProject(this))
            return 0;
        AtBasePlace(this, width * modelScale, height * modelScale);
        return 1;
    }
    void Tick(float seconds) override;
    FrSize Measure() override { return FrSize{width * modelScale, height * modelScale}; }
    void Start();

    // The offset left after the sideways shift. Tick adds the drift to its y, while offset.x
    // simply keeps the shift.
    FrPoint baseOffset{};
    HGrModel model = nullptr;
    float width = 0, height = 0;
    float alpha = 0;
    // Decides through OwnMode which sheet and name colour are used; the position follows agent
    // instead.
    uint32_t refAgent = 0;
    uint32_t curveSet = 0;
    float time = 0;
    // Fixed once in Start from interface scale, preference and distance. The inherited scale is
    // this value times the size curve at the current time.
    float modelScale = 1;
};

// Builds the scale in the GR_TRANS_MODEL matrix and overwrites whatever was there.
void SetUniformScale(HGrModel model, float s) {
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransScaleUniform(GR_TRANS_MODEL, s);
    GrModelSetTransform(model, 0);
}

// Model, width and height must be set before this call, since placement and shifting depend on
// them.
void AtModelFloat::Start() {
    SetUniformScale(model, kModelUnit);
    const AtServices &s = AtS();
    // Stays 0, as if the camera were at the agent, when the agent is invalid or a service is
    // absent.
    float d2 = 0;
    const bool valid = AgentValid(agent);
    if (valid && s.cameraEye && s.position) {
        Vec3 eye{};
        s.cameraEye(&eye);
        float p[3] = {0, 0, 0};
        s.position(agent, p);
        const float dx = eye.x - p[0], dy = eye.y - p[1], dz = eye.z - p[2];
        d2 = dx * dx + dy * dy + dz * dz;
    }
    modelScale = AtModelFloatScale(FrGetUiScale(), PrefGetEnum(kPrefFloaterScale), valid ? 1 : 0, d2);
    flags |= kAtThreeQuarters;
    UpdatePosition();
    AtBaseSetPos(this);
    AtModule &m = AtM();
    // Counting stops at two because only none, one or more matter here.
    uint32_t listed = 0;
    for (AtFloatLink *e = ListFirst(&m.floats); e && listed < 2; e = ListNext(&m.floats, e))
        ++listed;
    if (listed >= 2) {
        SideShift(kModelMargin);
    } else if (listed == 1) {
        const FrRectF &o = ListFirst(&m.floats)->owner->box;
        if (o.left != 0 || o.bottom != 0 || o.right != 0 || o.top != 0) {
            SideShift(kModelMargin);
        } else {
            const float d = width * modelScale + kModelMargin;
            box.left += d;
            box.right += d;
        }
    }
    // Taken after any shift and before the first Tick, which overwrites offset.y.
    baseOffset = offset;
    Enlist();
}

// A text still waiting for its model does not age, because time advances only after this test.
void AtModelFloat::Tick(float seconds) {
    if (!model)
        return;
    time += seconds;
    if (time > AtModelFloatDuration(curveSet)) {
        FrDestroy(frame);
        return;
    }
    scale = std::max(0.0f, AtCurveEval(AtModelFloatCurve(curveSet, 0), time) * modelScale);
    // Smoothed curves can swing past their keys, so both results are bounded before use.
    alpha = std::clamp(AtCurveEval(AtModelFloatCurve(curveSet, 1), time), 0.0f, 1.0f);
    // The drift is scaled like the model, so a small number also travels a shorter way.
    offset.y = AtCurveEval(AtModelFloatCurve(curveSet, 2), time) * modelScale + baseOffset.y;
    if (alpha == 0 || scale == 0) {
        FrDestroy(frame);
        return;
    }
    FrSetAlpha(frame, alpha);
    SetUniformScale(model, scale);
    UpdatePosition();
    AtBaseSetPos(this);
}

// ---------------------------------------------------------------------------
// Numbers.
// ---------------------------------------------------------------------------
class AtModelNumber : public AtModelFloat {
public:
    explicit AtModelNumber(HFrame self) : AtModelFloat(self) {}
    void Init(const uintptr_t *request) override;
    void Build();

    uint32_t icon = 0;
    int32_t iconCell = -1;
    uint32_t iconMode = 0;
};

// False when the agent is invalid or no charMode service is registered.
bool OwnMode(uint32_t agent) {
    return AgentValid(agent) && AtS().charMode && AtS().charMode(agent) != kCharModeOther;
}

// Reads kind, value, refAgent and the icon words, and leaves model, width and height behind for
// Start.
void AtModelNumber::Build() {
    ASSERTMSG(iconCell == -1, "AtModelNumber: built with an icon cell taken");
    const uint32_t file = AtModelNumberSheet(kind, value, OwnMode(refAgent) ? 1 : 0);
    uint32_t sheet = 0;
    // The loop needs no bound because AtModelNumberSheet returns only entries of kSheetFiles.
    while (kSheetFiles[sheet] != file)
        ++sheet;
    const AtNumberGlyphs g = AtModelNumberGlyphs(value);
    width = 16.0f * float(g.count);
    height = 52;
    // Room for six glyphs, the most AtModelNumberGlyphs yields: 6 * 4 vertices and 6 * 6 indices.
    float v[24][5];
    uint16_t idx[36];
    AtModelNumberQuads(g, v, idx);
    HGrGeoset geoset = GrGeosetCreate(4 * g.count, GrFvf(GR_FVF_POSITION | GR_FVF_TEX0), v, 6 * g.count, idx, 0);
    // The skill icon beside the digits takes its room; the icon picture
    // itself waits for the front end's icon operation.
    if (icon && iconMode == 1)
        width += 42;
    const HHandle geometry = HandleOf(geoset);
    // AtModelNumberSetup must have loaded the sheets by now.
    const HGrMaterial material = AtM().sheets[sheet];
    model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    HandleCloseClear(&geoset);
}

void AtModelNumber::Init(const uintptr_t *r) {
    offset.y = kNumberStart;
    agent = uint32_t(r[0]);
    kind = int32_t(r[1]);
    icon = uint32_t(r[6]);
    iconMode = uint32_t(r[7]);
    refAgent = uint32_t(r[8]);
    // The request's words are pointer-wide. Going through uint32_t keeps the low 32 bits, so a
    // negative number survives.
    value = int32_t(uint32_t(r[9]));
    time = 0;
    // Zero plays the same curves as a negative number.
    curveSet = value > 0 ? 0 : 1;
    Build();
    const auto *name = reinterpret_cast<const char16_t *>(r[2]);
    if (icon && iconMode == 2 && name && TextIsEncoded(name)) {
        const uint32_t textColour = OwnMode(refAgent) ? kNameOwn : kNameOther;
        if (const HFrame text = FrCreate(frame, kNameStyle, kChildText, CtlTextProc, 0, nullptr)) {
            FrSendMsg(text, kTextColour, reinterpret_cast<uintptr_t>(&textColour), nullptr);
            CtlTextSetText(text, name);
            FrSendMsg(text, kTextFormat, kTextFormatValue, nullptr);
            FrSetFont(text, uint32_t(r[4]));
            FrSize t{};
            FrMeasureUnbounded(&t, text);
            // Centres the name on the digits: with a width of 48 and a name 80 wide, x becomes
            // -16.
            const FrPoint at{-(t.w - width) / 2, kNumberStart};
            FrSetRect(text, &at, &t);
            // The box grows to cover the name too, before Start places it and compares it with the
            // others.
            width = std::max(width, t.w);
            height += t.h;
        }
    }
    Start();
}

// ---------------------------------------------------------------------------
// Model texts.
// ---------------------------------------------------------------------------
class AtModelText : public AtModelFloat {
public:
    explicit AtModelText(HFrame self) : AtModelFloat(self) {}
    ~AtModelText() override { ArrayDestroy(&chars); }
    void Init(const uintptr_t *request) override;
    void AtModelTextDecoded(const char16_t *text);
    void Tick(float seconds) override {
        if (doomed) {
            FrDestroy(frame);
            return;
        }
        AtModelFloat::Tick(seconds);
    }

    // The colour is kept because the model is built only when the decoded text arrives.
    uint32_t textColour = 0;
    CArray<char16_t> chars{};  // the encoded text, then the decoded one
    // Index in chars where the decoded text begins, or -1 before there is one.
    int32_t decodedMark = -1;
    uint32_t font = 0;
    // Set while FrDecodeText runs, so AtModelTextDecoded can tell an answer that arrives inside
    // Init from a later one.
    bool initialising = false;
    bool doomed = false;  // no model came back: gone at the next update
};

// Only prepares the text. Placement and listing happen in AtModelTextDecoded, once there is a
// model.
void AtModelText::Init(const uintptr_t *r) {
    time = 0;
    value = 0;
    curveSet = 2;
    agent = uint32_t(r[0]);
    kind = int32_t(r[1]);
    refAgent = uint32_t(r[8]);
    textColour = uint32_t(r[3]);
    font = uint32_t(r[4]);
    // The font goes on the frame itself, as this kind has no text child.
    FrSetFont(frame, font);
    const auto *text = reinterpret_cast<const char16_t *>(r[2]);
    // A text of the server's records is decoded only when well formed;
    // else the frame waits, without a model, for its agent's floats to go.
    if (!text || !TextIsEncoded(text))
        return;
    for (const char16_t *c = text; *c; ++c)
        ArrayPush(&chars, *c);
    ArrayPush(&chars, char16_t(0));
    initialising = true;
    FrDecodeText(frame, text, 0);
    initialising = false;
}

void AtModelText::AtModelTextDecoded(const char16_t *text) {
    // Only the first usable answer counts; once a model exists or the frame is doomed, later ones
    // are ignored.
    if (model || doomed || !text)
        return;
    decodedMark = int32_t(chars.count);
    uint32_t n = 0;
    for (const char16_t *c = text; *c; ++c, ++n)
        ArrayPush(&chars, *c);
    ArrayPush(&chars, char16_t(0));
    // This pointer is taken after the last push, because a push may move the array. That is also
    // why the mark is an index.
    const char16_t *decoded = chars.data + decodedMark;
    FrSize size{0, 0};
    CArray<HGrModel> models{};
    if (n) {
        // The measuring area allows 32 units per character, so five characters get 160. The
        // measured size then bounds the build.
        const float layout[4] = {0, 0, 32.0f * float(n), 32};
        FrTextMeasure(&size, frame, decoded, int32_t(n), layout, 1, kFrStyleOwn, 0, nullptr);
        const float rect[4] = {0, 0, size.w, size.h};
        FrTextBuild(frame, decoded, int32_t(n), rect, 1, kFrStyleOwn, kLayoutFlags, textColour, nullptr, &models);
    }
    if (!models.count) {
        // A text that decodes to nothing has no model to float: the frame
        // goes as it would when its time ran out.
        ArrayDestroy(&models);
        // Inside Init the frame cannot be destroyed, since that would delete the object while Init
        // still runs on it. It is marked instead and goes at its first update.
        if (initialising) {
            doomed = true;
            FrRegisterMsg(frame, kFrMsgUpdate);
        } else {
            FrDestroy(frame);
        }
        return;
    }
    width = size.w;
    height = size.h;
    // Only the first model is kept and drawn; the others are closed here, as nothing else would
    // own them.
    model = models.data[0];
    for (uint32_t i = 1; i < models.count; ++i)
        HandleCloseClear(&models.data[i]);
    ArrayDestroy(&models);
    Start();
}

// Create stores the object as an AtBase pointer, so this cast back holds only for frames of the
// floating procedures.
AtFloat *Floating(const FrameMsg *msg) {
    return static_cast<AtFloat *>(AtObject(msg));
}

// What the plain and model kinds share after creation.
uintptr_t Common(const FrameMsg *msg, uintptr_t value, void *out) {
    AtFloat *f = Floating(msg);
    if (!f)
        return FrDefProc(msg, value, out);
    switch (msg->id) {
    case kFrMsgDetached:
        // The data word is zeroed after the delete so that later messages find no object and go to
        // FrDefProc.
        delete f;
        *msg->procData = 0;
        return 0;
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = f->Measure();
        return 0;
    case kFrMsgUpdate:
        // Tick may destroy the frame and with it f, so f is not used after the call.
        f->Tick(UiArg<kFrMsgUpdate>(value)->smoothed);
        return 0;
    default:
        return AtBaseProc(msg, value, out);
    }
}

template <class T>
void Create(const FrameMsg *msg, uintptr_t value, const char *what) {
    // The message carries a pointer to a word that in turn holds the request's address, hence the
    // two steps.
    const uintptr_t *param = UiArg<kFrMsgAttached>(value);
    const auto *r = param ? reinterpret_cast<const uintptr_t *>(*param) : nullptr;
    ASSERTMSG(r, what);
    // The object is stored in the frame's data word before Init runs, because a message sent to
    // the frame during Init, such as decoded text, must already find it.
    auto *f = new T(msg->frame);
    *msg->procData = reinterpret_cast<uintptr_t>(static_cast<AtBase *>(f));
    f->Init(r);
}

}  // namespace at_float

// ---------------------------------------------------------------------------
// The pure steps.
// ---------------------------------------------------------------------------
float AtCurveEval(const AtCurve &c, float t) {
    const uint32_t n = c.count;
    if (n == 0)
        return 0;
    // Finds the first key whose time is not below t. The keys must therefore be sorted by time.
    uint32_t lo = 0, hi = n;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (c.keys[mid].time < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Beyond the last key, or with a single key, the curve holds the last value.
    const uint32_t j = lo;
    if (j == n || n == 1)
        return c.keys[n - 1].value;
    const uint32_t i = j == 0 ? 0 : j - 1;
    if (t < c.keys[i].time)
        return c.keys[i].value;
    const float t0 = c.keys[i].time, t1 = c.keys[i + 1].time;
    // Two keys at the same time would divide by zero; the earlier value is used instead.
    const float f = t1 == t0 ? 0.0f : (t - t0) / (t1 - t0);
    const float p1 = c.keys[i].value, p2 = c.keys[i + 1].value;
    // Straight interpolation: the first set's drift at 0.625 seconds is halfway from 42.1 to 150,
    // about 96.05.
    if (!c.smooth)
        return p1 + f * (p2 - p1);
    // At either end the missing outer neighbour is replaced by the end key itself.
    const float p0 = i == 0 ? c.keys[0].value : c.keys[i - 1].value;
    const float p3 = i + 2 >= n ? p2 : c.keys[i + 2].value;
    // Catmull-Rom coefficients: the curve passes through p1 at f = 0 and p2 at f = 1, with slopes
    // taken from the keys around them.
    const float cc = (p2 - p0) / 2;
    const float b = p0 - 2.5f * p1 + 2 * p2 - 0.5f * p3;
    const float a = 1.5f * p1 - 1.5f * p2 + 0.5f * p3 - 0.5f * p0;
    return p1 + f * (cc + f * (b + f * a));
}

const AtCurve &AtModelFloatCurve(uint32_t set, uint32_t which) {
    ASSERTMSG(set < 3 && which < 3, "AtModelFloat: no such curve");
    return at_float::kSets[set][which];
}

float AtModelFloatDuration(uint32_t set) {
    ASSERTMSG(set < 3, "AtModelFloat: no such curve set");
    if (at_float::g_durations[set] == 0)
        AtModelFloatCurvesSetup();
    return at_float::g_durations[set];
}

AtNumberGlyphs AtModelNumberGlyphs(int32_t number) {
    AtNumberGlyphs g{};
    // Zero is one glyph with no sign; glyph[0] is already 0 from the initialisation.
    if (number == 0) {
        g.count = 1;
        return g;
    }
    // The magnitude in 64 bits: the smallest 32-bit number has none in 32.
    const uint64_t mag = number < 0 ? uint64_t(-int64_t(number)) : uint64_t(number);
    // The count includes the sign. For -37 it is 3, and the glyphs become 10, 3, 7.
    g.count = mag < 10 ? 2 : mag < 100 ? 3 : mag < 1000 ? 4 : mag < 10000 ? 5 : 6;
    g.glyph[0] = number < 0 ? 10 : 11;
    uint64_t rest = mag;
    // Digits are filled from the right, and the loop stops at 1 so that the sign in slot 0 stays.
    for (uint32_t k = g.count - 1; k >= 1; --k) {
        g.glyph[k] = uint32_t(rest % 10);
        rest /= 10;
    }
    return g;
}

void AtModelNumberQuads(const AtNumberGlyphs &g, float v[24][5], uint16_t idx[36]) {
    // Centres the row of glyph starts on x = 0: three glyphs start at -24, -8 and 8.
    const float x0 = -8.0f * float(g.count);
    for (uint32_t k = 0; k < g.count; ++k) {
        ASSERTMSG(g.glyph[k] <= 11, "AtModelNumber: no such glyph");
        // The sheet is a grid of four by four cells. Glyph 7 is column 3 of row 1, so u = 0.75 and
        // vt = 0.25.
        const float u = 0.25f * float(g.glyph[k] % 4), vt = 0.25f * float(g.glyph[k] / 4);
        const float l = x0 + 16.0f * float(k), r = l + 32;
        // Lower corners come first and take the larger v, since y rises in the model while v
        // falls.
        const float rows[4][5] = {{l, 0, 0, u, vt + 0.25f},
                                  {r, 0, 0, u + 0.25f, vt + 0.25f},
                                  {l, 32, 0, u, vt},
                                  {r, 32, 0, u + 0.25f, vt}};
        for (uint32_t q = 0; q < 4; ++q)
            std::copy(rows[q], rows[q] + 5, v[4 * k + q]);
        const uint16_t b = uint16_t(4 * k);
        const uint16_t tri[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1),
                                 uint16_t(b + 3)};
        std::copy(tri, tri + 6, idx + 6 * k);
    }
}

uint32_t AtModelNumberSheet(int32_t kind, int32_t number, uint32_t ownMode) {
    using namespace at_float;
    // Kind 2 and the other non-zero kinds ignore the number. For kind 0 the sign decides, and
    // ownMode matters only for zero or negative numbers.
    if (kind == 2)
        return kSheetFiles[0];
    if (kind != 0)
        return kSheetFiles[1];
    if (number > 0)
        return kSheetFiles[2];
    return ownMode ? kSheetFiles[3] : kSheetFiles[4];
}

float AtModelFloatScale(float fontScale, uint32_t floaterScale, uint32_t agentValid, float d2) {
    // A larger interface scale shrinks the model, but a scale below 1 never enlarges it.
    float s = std::min(1.0f, fontScale > 0 ? 1.0f / fontScale : 1.0f);
    s *= 0.7f + 0.008f * float(floaterScale);
    // The factor falls from 1.1 at the camera to 0.8 at d2 = 3000000. With fontScale 2,
    // floaterScale 50 and d2 = 1000000 the result is 0.5 * 1.1 * 1.0 = 0.55; the return line keeps
    // it from dropping under 0.5.
    if (agentValid)
        s *= 1.1f - 0.3f * d2 / 3000000.0f;
    return s <= 0.5f ? 0.5f : s;
}

// ---------------------------------------------------------------------------
// Set-up and release.
// ---------------------------------------------------------------------------
void AtFloatListSetup() {
    AtModule &m = AtM();
    ASSERTMSG(ListIsEmpty(&m.floats), "AtFloat: the floating list is not empty");
    // The list reaches its entries through this offset, so it has to be set before the first
    // Enlist.
    ListInitOffset(&m.floats, offsetof(AtFloatLink, link));
}

void AtModelFloatCurvesSetup() {
    using namespace at_float;
    for (uint32_t s = 0; s < 3; ++s) {
        float d = 0;
        // The last key of the longest curve gives the set's duration, which again needs sorted
        // keys.
        for (const AtCurve &c : kSets[s])
            if (c.count)
                d = std::max(d, c.keys[c.count - 1].time);
        g_durations[s] = d;
    }
}

void AtModelTextSetup() {
    AtModelFloatCurvesSetup();
}

void AtModelNumberSetup() {
    using namespace at_float;
    AtModelFloatCurvesSetup();
    AtModule &m = AtM();
    // The first sheet stands for all five, so a repeated call does not load them twice.
    if (m.sheets[0])
        return;
    for (uint32_t i = 0; i < 5; ++i) {
        HGrTexture t = GrTextureCreateFromFile(FileIdName(kSheetFiles[i]).name, kSheetFlags);
        m.sheets[i] = GrMaterialCreate(1, &t, &kSheetOp, &kSheetStage, nullptr, nullptr, kSheetMaterialFlags,
                                       kSheetSort);
        HandleCloseClear(&t);
    }
}

void AtFloatDestroyAll() {
    AtModule &m = AtM();
    while (AtFloatLink *e = ListFirst(&m.floats)) {
        // The frame is copied out and the entry unlinked before the destroy, which may free the
        // entry. Unlinking first also guarantees that the loop moves on.
        const HFrame f = e->owner->frame;
        ListLinkUnlink(&e->link);
        ListLinkInitOffset(&e->link, offsetof(AtFloatLink, link));
        FrDestroy(f);
    }
}

// Meant for frames of the floating procedures: the cast is unchecked, and a frame without an
// object gives 0.
uint32_t AtFloatColour(HFrame frame) {
    const AtBase *b = AtBaseOf(frame);
    return b ? static_cast<const at_float::AtFloat *>(b)->colour : 0;
}

void AtModelNumberRelease() {
    // Clearing the handles lets a later AtModelNumberSetup pass its test and load the sheets
    // again.
    for (HGrMaterial &s : AtM().sheets)
        HandleCloseClear(&s);
}

// ---------------------------------------------------------------------------
// The procedures.
// ---------------------------------------------------------------------------
uintptr_t AtFloatProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace at_float;
    if (msg->id == kFrMsgAttached) {
        Create<AtFloat>(msg, value, "AtFloat: created without a request");
        return 0;
    }
    return Common(msg, value, out);
}

namespace at_float {

void AtModelFloatDraw(AtModelFloat *f, const FrDrawParams &d) {
    // The same layer number selects the draw pass and files the model, so it is added in that pass
    // only.
    if (f->model && (d.layers & (1u << kModelLayer)))
        FrAddModels(f->frame, 1, &f->model, kModelLayer);
}

}  // namespace at_float

uintptr_t AtModelFloatProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace at_float;
    // Draw messages end here and never reach AtBaseProc, so model floats get no background box.
    if (msg->id == kFrMsgDraw) {
        if (auto *f = static_cast<AtModelFloat *>(Floating(msg)))
            AtModelFloatDraw(f, *UiArg<kFrMsgDraw>(value));
        return 0;
    }
    return Common(msg, value, out);
}

uintptr_t AtModelNumberProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace at_float;
    if (msg->id == kFrMsgAttached) {
        Create<AtModelNumber>(msg, value, "AtModelNumber: created without a request");
        return 0;
    }
    return AtModelFloatProc(msg, value, out);
}

uintptr_t AtModelTextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace at_float;
    switch (msg->id) {
    case kFrMsgAttached:
        Create<AtModelText>(msg, value, "AtModelText: created without a request");
        return 0;
    case kFrMsgTextDecoded:
        // Slot 0 is the one Init passed to FrDecodeText; answers for other slots are ignored.
        if (auto *f = static_cast<AtModelText *>(Floating(msg)))
            if (const FrTextDecodedMsg *d = UiArg<kFrMsgTextDecoded>(value); d && d->slot == 0)
                f->AtModelTextDecoded(d->text);
        return 0;
    default:
        return AtModelFloatProc(msg, value, out);
    }
}
