// Decals: timed ground overlays that fade in, hold, fade out and go after
// their kind's lifetime. The module ages them every frame; nothing in the
// client places one yet (AvDecalAppend is the way in for a feature that
// does).
#include "Avatar/AvTrailInt.h"
#include "Engine/Gr/GrApi.h"

namespace {

// Times in seconds of decal age.
struct DecalKind {
    float showAt;
    float lifetime;
    // In each From/To pair the value ramps while age lies strictly between the two. Equal ends
    // mean no ramp, so the end value is set at the first tick past them.
    float growFrom, growTo;
    float fadeInFrom, fadeInTo;
    float fadeOutFrom, fadeOutTo;
    float sizeFrom, sizeTo;
    uint8_t alphaMax;
    const char16_t *textureName;  // null: none
};
// Kind 0 fades in over the first second, holds, then fades from 160 to 180 seconds. Kind 1 is at
// its full 128 from the first tick with a positive age and fades from 20 to 30. In both rows
// fadeOutTo equals lifetime, so the overlay is hidden and closed in the same tick.
constexpr DecalKind kDecalKinds[2] = {
    {0.0f, 180.0f, 0.0f, 0.0f, 0.0f, 1.0f, 160.0f, 180.0f, 1.0f, 1.0f, 255, nullptr},
    {0.0f, 30.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, 30.0f, 1.0f, 1.0f, 128, nullptr},
};

void OverlayShow(HMapOverlay overlay) {
    MapOverlayShow(overlay);
}
void OverlayHide(HMapOverlay overlay) {
    MapOverlayHide(overlay);
}
void OverlayAlpha(HMapOverlay overlay, uint8_t alpha) {
    MapOverlaySetAlpha(overlay, alpha);
}
void OverlayClose(HMapOverlay overlay) {
    HandleCloseSafe(HandleOf(overlay));
}
constexpr AvDecalOverlayPort kMapOverlays = {OverlayShow, OverlayHide, OverlayAlpha, OverlayClose,
                                             MapOverlaySetTextureScale};

struct DecalState {
    CArray<AvDecal> list{16};
    HGrTexture textures[2] = {};
    AvDecalOverlayPort port = kMapOverlays;
};

DecalState &Decals() {
    static DecalState state;
    return state;
}

// (age - from) / (to - from) with the fast reciprocal.
float Fraction(float age, float from, float to) {
    // The caller tests age > to before age > from, so this runs only when to is greater than from
    // and the span is never zero.
    float span = to - from;
    MathFastRecip(&span);
    return (age - from) * span;
}

uint8_t AlphaOf(float fraction, uint8_t alphaMax) {
    return uint8_t(MathRoundToInt(fraction * float(alphaMax)));
}

// Ages one decal; 0 when it has gone.
uint32_t AgeDecal(AvDecal *d, float elapsed) {
    ASSERTMSG(d->kind <= 1, "AvDecal: kind past 1");
    const DecalKind &k = kDecalKinds[d->kind];
    const AvDecalOverlayPort &port = Decals().port;
    // The age advances before the phases are tested, so a decal's first tick already counts its
    // elapsed time.
    d->age += elapsed;
    const float age = d->age;
    // A phase bit stays set until its end value has been sent to the port, then it is cleared and
    // later ticks make no more calls for it.
    if (d->phases & kAvDecalGrow) {
        if (age > k.growTo) {
            port.fraction(d->overlay, k.sizeTo);
            d->phases &= ~kAvDecalGrow;
        } else if (age > k.growFrom) {
            port.fraction(d->overlay,
                          k.sizeFrom + Fraction(age, k.growFrom, k.growTo) * (k.sizeTo - k.sizeFrom));
        }
    }
    if (d->phases & kAvDecalFadeIn) {
        if (age > k.fadeInTo) {
            port.alpha(d->overlay, k.alphaMax);
            d->phases &= ~kAvDecalFadeIn;
        } else if (age > k.fadeInFrom) {
            port.alpha(d->overlay, AlphaOf(Fraction(age, k.fadeInFrom, k.fadeInTo), k.alphaMax));
        }
    }
    if (d->phases & kAvDecalFadeOut) {
        if (age > k.fadeOutTo) {
            port.hide(d->overlay);
            d->phases &= ~kAvDecalFadeOut;
        } else if (age > k.fadeOutFrom) {
            // For kind 1 at age 25 the fraction is (25 - 20) / 10 = 0.5, which gives an alpha of
            // 0.5 * 128 = 64.
            port.alpha(d->overlay, AlphaOf(1.0f - Fraction(age, k.fadeOutFrom, k.fadeOutTo), k.alphaMax));
        }
    }
    // Showing comes after the size and alpha steps, so the overlay first appears with values that
    // match its age.
    if ((d->phases & kAvDecalShow) && age > k.showAt) {
        port.show(d->overlay);
        d->phases &= ~kAvDecalShow;
    }
    // The overlay handle is closed here, so the caller must drop the record when 0 comes back, or
    // the handle would be used again.
    if (age > k.lifetime) {
        port.close(d->overlay);
        return 0;
    }
    return 1;
}

}  // namespace

void AvDecalSetOverlayPort(const AvDecalOverlayPort *port) {
    Decals().port = port ? *port : kMapOverlays;
}

// Kinds with a null texture name are skipped. Both rows have one at present, so nothing is loaded.
void AvDecalInit() {
    DecalState &state = Decals();
    for (uint32_t kind = 0; kind < 2; ++kind)
        if (kDecalKinds[kind].textureName)
            state.textures[kind] = GrTextureCreateFromFile(kDecalKinds[kind].textureName, 32);
}

// The list takes over the overlay handle and closes it at the end of the lifetime or at shutdown.
// Nothing is sent to the overlay until the next AvDecalTick, and only the phases passed here will
// run.
void AvDecalAppend(uint32_t kind, HMapOverlay overlay, uint32_t phases) {
    ASSERTMSG(kind <= 1, "AvDecal: kind past 1");
    ArrayPush(&Decals().list, AvDecal{kind, overlay, 0.0f, phases & 0xF});
}

void AvDecalTick(float elapsed) {
    CArray<AvDecal> &list = Decals().list;
    uint32_t removed = 0;
    for (uint32_t i = 0; i < list.count;) {
        if (AgeDecal(&list.data[i], elapsed)) {
            ++i;
            continue;
        }
        // The last record takes this place and is aged in this same pass.
        list.data[i] = list.data[list.count - 1];
        ArrayTruncate(&list, list.count - 1);
        removed = 1;
    }
    if (removed)
        ArrayResize(&list, list.count, list.count);
}

void AvDecalShutdown() {
    DecalState &state = Decals();
    // The overlays are closed through the current port, so a replaced port must stay valid until
    // shutdown.
    for (const AvDecal &d : state.list)
        state.port.close(d.overlay);
    ArrayDestroy(&state.list);
    for (HGrTexture &texture : state.textures)
        HandleCloseClear(&texture);
}

#if VD_TEST_BUILD
const CArray<AvDecal> *AvDecalListForTest() {
    return &Decals().list;
}
#endif
