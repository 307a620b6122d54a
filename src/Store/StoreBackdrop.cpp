// The store's backdrop behind every page: a clear colour and five models
// that cross-fade by theme, the textured quad over the form pages, the
// pictures fetched ahead on each render, and the header's "Logo" and
// "TopBar". The theme follows the page and, on the catalog pages, the
// category of the product shown; a category's theme also sets the music.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Sound/SndApi.h"
#include "Store/StoreWindowInt.h"

namespace {

// Gives the store window a look per theme and lets it drift there over time. StoreApplyTheme only
// writes spring targets for the clear colour and the model weights; OnTick moves the values, and
// OnCachedDraw renders the scene from whatever they are at that moment, so a new theme fades in.
// The quad is separate: a mesh added when its layer is rebuilt. OnRender asks for product pictures
// according to the page. The logo and the top bar are controls of their own and use none of the
// window's state.
constexpr uint32_t kModelFiles[kStoreBackdropModels] = {193159, 193156, 296983, 272066, 200569};
constexpr uint32_t kModelFlags = 0x82;
constexpr float kModelAlphaFull = 102.0f;
// 75 degrees in radians.
constexpr float kFieldOfView = 1.3089969f;
constexpr float kReferenceDistance = 1000.0f;
constexpr uint32_t kClearColourAndDepth = 3;

constexpr uint32_t kQuadFile = 200556;
constexpr uint32_t kQuadOp = 7;
constexpr float kCatalogBand = 105.0f;
constexpr uint32_t kQuadLayer = 0;

constexpr uint32_t kLogoText = 33141;
constexpr uint32_t kLogoFont = 7;
constexpr uint32_t kLogoTextStyle = 0x4300;
constexpr uint32_t kLogoFile = 134737;
constexpr uint32_t kTopBarFile = 200563;
constexpr uint32_t kHeaderLayer = 6;  // under the caret layer, which hides unfocused frames' models
// Drawn as the store's other pictures are (its controls' texture operation).
constexpr uint32_t kHeaderOp = 7;

enum HeaderTextMsg : uint32_t { kHeaderTextColour = 74, kHeaderTextFlags = 75 };
constexpr uint32_t kLogoTextFlags = 64;

constexpr StoreTheme Theme(uint32_t model, float a, float b, float c) {
    return {model, {a, b, c}};
}
// Indexed by CategoryGroup, as is kCategoryMusic. The model number is not the group number: group
// 2 uses model 3 and group 3 uses model 2.
constexpr StoreTheme kCategoryThemes[4] = {
    Theme(0, 4, 16, 97), Theme(1, 95, 66, 22), Theme(3, 113, 63, 106), Theme(2, 60, 25, 39)};
constexpr uint32_t kCategoryMusic[4] = {0xa916deda, 0x41bdbc26, 0x6838b489, 0xf1145736};

// Categories outside the listed ranges, such as 18, 30 or 40, give -1, and the page's own theme is
// used instead.
int32_t CategoryGroup(int32_t c) {
    if ((c >= 0 && c <= 6) || c == 27 || (c >= 31 && c <= 36) || (c >= 43 && c <= 48))
        return 0;
    if ((c >= 7 && c <= 13) || c == 28)
        return 1;
    if (c == 14 || c == 15 || c == 29)
        return 2;
    if (c == 16 || c == 17)
        return 3;
    return -1;
}

}  // namespace

// Indexed by page, so the rows must stay in the order of the page numbers.
const StoreTheme StoreThemeTable[kStorePageCount] = {
    Theme(0, 4, 16, 97),  Theme(4, 95, 66, 22), Theme(0, 42, 41, 71), Theme(0, 4, 16, 97),
    Theme(0, 0, 51, 153), Theme(0, 37, 75, 43), Theme(0, 0, 51, 153), Theme(2, 60, 25, 39),
    Theme(0, 77, 37, 26), Theme(1, 95, 66, 22), Theme(4, 37, 75, 43),
};

// Writes music only when a theme is found. Category 8 is in group 1 and gives model 1 with colour
// {95, 66, 22}.
const StoreTheme *StoreCategoryTheme(int32_t category, uint32_t *music) {
    const int32_t g = CategoryGroup(category);
    if (g < 0)
        return nullptr;
    if (music)
        *music = kCategoryMusic[g];
    return &kCategoryThemes[g];
}

void StoreFrameOrigin(HFrame frame, float out[2]) {
    FrPoint at{0, 0};
    FrGetRects(frame, &at, nullptr, nullptr, nullptr);
    out[0] = at.x;
    out[1] = at.y;
}

void StoreWindow::StoreApplyTheme() {
    const int32_t p = pages.GetCurrent();
    const StoreTheme *theme = nullptr;
    uint32_t music = 0;
    // The category is tried on every page but the start page. Without a category theme the music
    // context is left as it is.
    if (p != kStorePageStart)
        theme = StoreCategoryTheme(category, &music);
    if (theme)
        SndSetMusicContext(kStoreMusicKind, music);
    else
        theme = &StoreThemeTable[pages.IsValid(p) ? p : kStorePageStart];
    for (uint32_t i = 0; i < 3; ++i)
        clearColour.target[i] = theme->colour[i];
    // One model heads for 1 and the others for 0 at the same time, which makes the cross-fade.
    for (uint32_t i = 0; i < kStoreBackdropModels; ++i)
        modelAlpha[i].target[0] = i == theme->model ? 1.0f : 0.0f;
}

void StoreWindow::OnTick(const FrTickMsg &tick) {
    // Kept for StoreBackdropRender, which advances the models but gets no time step of its own.
    lastElapsed = tick.smoothed;
    StoreSpringStep(&clearColour, tick.smoothed);
    for (StoreSpring &s : modelAlpha)
        StoreSpringStep(&s, tick.smoothed);
}

void StoreWindow::BackdropCreate() {
    for (uint32_t i = 0; i < kStoreBackdropModels; ++i)
        backdropModels[i] = ModelCreate(FileIdName(kModelFiles[i]).name, Vec3{0, 0, 0}, kModelFlags, nullptr);
    // Without this registration OnCachedDraw would not be asked to render the models.
    FrRegisterMsg(frame, kFrMsgCachedDraw);
}

void StoreWindow::BackdropDestroy() {
    for (HModel &m : backdropModels)
        HandleCloseClear(&m);
}

// The quad over the form pages: the window's rectangle up to h below its
// top edge, drawn in the window's first layer when that layer is rebuilt
// (a layout change), never every frame.
void StoreWindow::OnDraw(const FrDrawParams &draw) {
    // The shift binds tighter than &, so this tests the bit of layer 0.
    if (draw.layers & 1u << kQuadLayer)
        StoreBackdropBuild(draw);
}

void StoreWindow::StoreBackdropBuild(const FrDrawParams &draw) {
    const int32_t p = pages.GetCurrent();
    if (!pages.IsValid(p) || p == kStorePagePromo || p == kStorePageStart)
        return;
    const float h = p >= kStorePageTab0 ? kCatalogBand : 0.0f;
    const float height = draw.local[3] - draw.local[1];
    // Height is a divisor below. The negated comparisons also turn away NaN.
    if (!(height > 0.0f) || !(draw.local[2] > draw.local[0]))
        return;
    // On a catalog page 700 high this is 1 - 105 / 700 = 0.85, so the quad ends at y = 595; on the
    // form pages it is 1.
    quadTop = 1.0f - h / height;
    const float w = draw.local[2] - draw.local[0];
    const float top = quadTop * height;
    // Position x, y, then texture u, v. y runs up and v runs down, so the lower corners have v =
    // 1. Both triangles wind the same way.
    const FrMeshVertex v[4] = {{0, 0, 0, 1}, {0, top, 0, 0}, {w, 0, 1, 1}, {w, top, 1, 0}};
    static constexpr uint16_t kIndices[6] = {0, 3, 1, 0, 2, 3};
    // A catalog page less than 105 high gives a negative top, and no quad is added.
    if (top > 0.0f)
        FrAddMesh(frame, 4, v, 6, kIndices, FileIdName(kQuadFile).name, kQuadOp, 0, kQuadLayer, nullptr);
}

void StoreWindow::OnCachedDraw(const FrCachedDrawMsg &) {
    StoreBackdropRender();
}

void StoreWindow::StoreBackdropRender() {
    uint32_t colour = 0xff000000;
    for (uint32_t i = 0; i < 3; ++i) {
        // Converting a negative float to unsigned is undefined, and a value above 255 would spill
        // into the neighbouring channel.
        const float v = std::fmin(std::fmax(clearColour.value[i], 0.0f), 255.0f);
        // The first component lands in bits 16 to 23: {4, 16, 97} gives 0xff041061.
        colour |= uint32_t(v) << (16 - 8 * i);
    }
    GrTransPush(GR_TRANS_PROJECTION);
    GrTransPush(GR_TRANS_VIEW);
    GrTransLoadIdentity(GR_TRANS_VIEW);
    FrSetProjection(frame, 0, kFieldOfView, kReferenceDistance);
    GrTransLookAt(GR_TRANS_VIEW, Vec3{-60, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 0, -1});
    // Clearing comes before the first model, as it would wipe out anything already drawn.
    GrDeviceClear(nullptr, kClearColourAndDepth, &colour);
    CArray<HGrModel> list;
    for (uint32_t i = 0; i < kStoreBackdropModels; ++i) {
        if (!backdropModels[i])
            continue;
        // One list serves all the models, so it is emptied first; otherwise the previous model's
        // parts would be drawn again with this model's alpha.
        ArrayTruncate(&list, 0);
        ModelUpdate(backdropModels[i], &list, lastElapsed, 0);
        // Clamped, then scaled to 102: a weight of 0.5 gives alpha 51. There is no early exit at
        // 0, so a faded-out model keeps being updated.
        const float a = std::fmin(std::fmax(modelAlpha[i].value[0], 0.0f), 1.0f);
        for (uint32_t k = 0; k < list.count; ++k)
            GrModelSetAlpha(list.data[k], uint32_t(a * kModelAlphaFull));
        if (!list.count)
            continue;
        GrModelGroup(list.count, list.data);
        GrDeviceRenderModels(nullptr, list.count, list.data, 0);
        GrDeviceFlush(nullptr);
    }
    // These match the two pushes above; leaving one out would keep the backdrop's camera in force
    // for later drawing.
    GrTransPop(GR_TRANS_PROJECTION, 1);
    GrTransPop(GR_TRANS_VIEW, 1);
}

void StoreWindow::OnRender(const FrRenderMsg &) {
    StorePreloadImages();
}

void StoreWindow::StorePreloadImages() {
    const int32_t p = pages.GetCurrent();
    if (p == kStorePageStart) {
        StoreFilePrefetchGroup(0);
        StoreFilePrefetchGroup(1);
    } else if (p == kStorePageTab0 || p == kStorePageTab1) {
        // Relies on the two tab pages being numbered one after the other, giving groups 0 and 1.
        StoreFilePrefetchGroup(uint32_t(p - kStorePageTab0));
    }
}

// ---------------------------------------------------------------------------
// The header
// ---------------------------------------------------------------------------
namespace {

class StoreLogo : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreLogo";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        const HFrame text = FrCreate(frame, kLogoTextStyle, 0, CtlTextProc,
                                     reinterpret_cast<uintptr_t>(TextEncodeId(kLogoText)), nullptr);
        if (!text)
            return;
        const uint32_t white = 0xffffffff;
        // The colour is passed by address, the flags below as the word itself.
        FrSendMsg(text, kHeaderTextColour, reinterpret_cast<uintptr_t>(&white), nullptr);
        FrSendMsg(text, kHeaderTextFlags, kLogoTextFlags, nullptr);
        FrSetFont(text, kLogoFont);
    }
    void OnDraw(const FrDrawParams &draw) override {
        const FrQuadRect rect{draw.local[0], draw.local[1], draw.local[2], draw.local[3]};
        const FrTexSize size{512, 128};
        const FrPixelPos from{0, 0};
        FrAddTexture(frame, &rect, FileIdName(kLogoFile).name, &size, &from, &size, kHeaderOp, 0, kHeaderLayer,
                     nullptr);
    }
    void OnArranged(const FrArrangedMsg &) override {
        // Child 0 is the text from OnInitialize; it is absent if its creation failed, and the
        // picture is then drawn alone.
        if (HFrame text = FrGetChild(frame, 0)) {
            FrSize size{};
            FrGetRects(frame, nullptr, &size, nullptr, nullptr);
            const FrPoint at{0, 0};
            FrSetRect(text, &at, &size);
        }
    }
    // Acts as soon as button 0 goes down, without waiting for the release.
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0)
            return;
        FrNotifyParent(frame, 6, 0, nullptr);
        StorePlayClick();
    }
};

class StoreTopBar : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreTopBar";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnDraw(const FrDrawParams &draw) override {
        // Spans the frame's full width and height from its origin, where the logo uses the local
        // rectangle.
        const FrQuadRect rect{0, 0, draw.width, draw.height};
        const FrTexSize size{256, 8};
        const FrPixelPos from{0, 0};
        FrAddTexture(frame, &rect, FileIdName(kTopBarFile).name, &size, &from, &size, kHeaderOp, 0, kHeaderLayer,
                     nullptr);
    }
};

}  // namespace

uintptr_t StoreLogoProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreLogo>(StoreLogoProc, msg, value, out);
}

uintptr_t StoreTopBarProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreTopBar>(StoreTopBarProc, msg, value, out);
}
