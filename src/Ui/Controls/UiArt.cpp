// The product's small drawing routines.
#include "Base/files/File.h"
#include "Ui/Controls/UiArtApi.h"

namespace {
namespace uiart_border {

// The border images by flags: only the second, only the first, both.
constexpr uint32_t kBorderImages[3] = {122679, 122681, 122683};
constexpr uint32_t kBorderSide = 16;
constexpr float kBorderGrowth = 2.0f;
constexpr uint32_t kBorderKind = 7;

}  // namespace uiart_border
}  // namespace

void UiArtDrawBorder(HFrame frame, const FrRectF &rect, uint32_t layer, uint32_t first, uint32_t second,
                     HGrModel *out) {
    namespace b = uiart_border;
    if (!first && !second)
        return;
    const uint32_t image = b::kBorderImages[first && second ? 2 : first ? 1 : 0];
    const FrQuadRect q{rect.left - b::kBorderGrowth, rect.bottom - b::kBorderGrowth, rect.right + b::kBorderGrowth,
                       rect.top + b::kBorderGrowth};
    const FrTexSize size{b::kBorderSide, b::kBorderSide};
    FrAddNineGridThirds(frame, &q, FileIdName(image).name, &size, b::kBorderKind, 0, layer, out);
}
