// A window's children placed top to bottom in its rectangle, or the same
// steps measured: the dialogs whose arrange and measure walk one list of
// placements share this, so that the two never drift apart.
//
// Thread rules: the frame system's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Ui/Controls/UiCtlInstance.h"

struct UiColumn {
    // Arranging: the rectangle {0, 0, width, height}; measuring: the
    // available size, what was placed growing `grown` and the insets `track`.
    UiColumn(float width, float height, bool measuring) : rect{0.0f, 0.0f, width, height}, measuring(measuring) {}

    // A missing child places nothing.
    void Place(HFrame child, uint32_t flags, FrRectPlacement *place = nullptr) {
        if (!child)
            return;
        if (measuring)
            FrRectPlaceGrow(child, flags, &rect, &grown, place);
        else
            FrRectPlace(child, flags, &rect, place);
    }
    void Inset(uint32_t flags, float amount) {
        if (measuring)
            FrRectInsetTrack(flags, &rect, amount, &track);
        else
            FrRectInset(flags, &rect, amount);
    }
    // What the measured steps need.
    FrSize Size() const { return {grown.w + track.x, grown.h + track.y}; }

    FrRectF rect;
    bool measuring;
    FrSize grown{0.0f, 0.0f};
    FrPoint track{0.0f, 0.0f};
};

// Placement flags the dialogs use: a line from the top edge, consumed.
inline constexpr uint32_t kUiColumnLine = kFrPlaceConsumeHeight | kFrPlaceTop | kFrPlaceLeft;  // 0x114

// A window whose arrange and measure are one walk: Layout places the
// children in {0, 0, width, height}, or with desired measures the same steps
// and writes the size. Nothing is placed in an empty rectangle.
class CUiColumnCtl : public CUiCtl {
public:
    void OnArranged(const FrArrangedMsg &a) override {
        if (a.clientWidth > 0.0f && a.clientHeight > 0.0f)
            Layout(a.clientWidth, a.clientHeight, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            Layout(m.width, m.height, m.desired);
    }

protected:
    virtual void Layout(float width, float height, FrSize *desired) = 0;
};
