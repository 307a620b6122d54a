// The colour overlay: one solid colour over its parent, the game view's
// short screen flash (the view fades it).
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Game/Hud/GmNoticeApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace gm_overlay {

// Turns the colour named at creation into a texture and a material, stretches that material over
// the whole frame at each draw until the destructor closes it, and draws nothing while it is null,
// as a missing colour or a failed texture leaves it.
class CGmOverlay : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmOverlay";

    HGrMaterial material = nullptr;

    void OnCreate(uintptr_t value) override {
        FrSetMouseFlags(frame, 0, ~0u);
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *colour = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        // The colour is the server's: none, or 0, flashes nothing.
        if (!colour || !*colour) {
            LogPrintf(1, "GmOverlay: a flash without a colour; nothing drawn");
            return;
        }
        HGrTexture texture = GrBuildColorTexture(*colour);
        if (!texture)
            return;
        const uint32_t op = 7, stage = 18;
        material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 0x3e0, 0);
        // The local texture handle is closed whether or not the material was made, which leaves
        // the destructor one handle to release.
        HandleCloseClear(&texture);
    }

    void OnDraw(const FrDrawParams &d) override {
        // The mask has one bit for each layer, so layer 8 is tested as 0x100; drawing on other
        // passes would add the image again.
        if (!material || !(d.layers & (1u << kGmOverlayLayer)))
            return;
        const FrQuadRect rect{0.0f, 0.0f, d.width, d.height};
        const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
        FrAddImage(frame, &rect, material, &size, &origin, kGmOverlayLayer, nullptr);
    }

    ~CGmOverlay() { HandleCloseClear(&material); }
};

}  // namespace gm_overlay

uintptr_t GmOverlay(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_overlay::CGmOverlay, GmOverlay>(msg, value, out);
}
