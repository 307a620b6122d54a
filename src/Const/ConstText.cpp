// Text set-up constants: the set of secured text ids.
#include "Const/ConstApi.h"

namespace {

// No id is marked until the table's rows are supplied.
constexpr uint32_t kSecuredWords[kConstTextSecuredWordCount] = {};

}  // namespace

const uint32_t *ConstTextGetSecuredIds() {
    return kSecuredWords;
}
