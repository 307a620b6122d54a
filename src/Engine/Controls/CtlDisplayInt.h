// What the image and image-list cell controls share.
#pragma once

#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrApi.h"

namespace ctl_display {

inline constexpr uint32_t kLayerImage = 5;
inline constexpr uint32_t kMaskImage = 1u << kLayerImage;

// A second handle on the same object; null stays null.
template <class H>
inline H Second(H handle) {
    return handle ? HandleAs<H>(HandleDuplicate(HandleOf(handle))) : H{};
}

template <class H>
inline void Release(H *handle) {
    if (*handle)
        HandleCloseSafe(HandleOf(*handle));
    *handle = H{};
}

// Pressed, mouse over changed and drag go to the parent as 7, 6 and 8.
inline void NotifyMouse(const FrameMsg *msg, uintptr_t value) {
    if (msg->id == kFrMsgMouseDown)
        FrNotifyParent(msg->frame, kCtlNotifyChecked, value, nullptr);
    else if (msg->id == kFrMsgHover)
        FrNotifyParent(msg->frame, kCtlNotifyClicked, value, nullptr);
    else if (msg->id == kFrMsgDragEnd)
        FrNotifyParent(msg->frame, kCtlNotifyUnchecked, value, nullptr);
}

}  // namespace ctl_display
