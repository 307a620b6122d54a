// The news screen's two weekly rotations: fixed cycles that advance every
// Monday at 15:00 UTC.
#include "Base/rtl/Time.h"
#include "Const/ConstInt.h"

namespace {

constexpr uint32_t kCycleA[] = {
#define ROTATION_A(value) value,
#define ROTATION_B(value)
#include "Const/data/WeeklyRotation.inc"
#undef ROTATION_B
#undef ROTATION_A
};
constexpr uint32_t kCycleB[] = {
#define ROTATION_A(value)
#define ROTATION_B(value) value,
#include "Const/data/WeeklyRotation.inc"
#undef ROTATION_B
#undef ROTATION_A
};
static_assert(sizeof kCycleA / sizeof kCycleA[0] == 9 && sizeof kCycleB / sizeof kCycleB[0] == 6,
              "data/WeeklyRotation.inc: 9 and 6 values");

// Minute 222,660 after 2001-01-01 00:00 UTC is Monday 2001-06-04 15:00 UTC.
constexpr uint32_t kFirstWeekMinute = 222660;
constexpr uint32_t kMinutesPerWeek = 10080;

template <uint32_t n>
uint32_t Pick(const uint32_t (&cycle)[n], uint32_t minutes) {
    // Unsigned on purpose: a clock before the first week wraps to a large week,
    // which the cycles take like any other.
    const uint32_t week = (minutes - kFirstWeekMinute) / kMinutesPerWeek;
    return cycle[week % n];
}

}  // namespace

uint32_t IConstRotation::A(uint32_t minutes) {
    return Pick(kCycleA, minutes);
}

uint32_t IConstRotation::B(uint32_t minutes) {
    return Pick(kCycleB, minutes);
}

uint32_t ConstWeeklyRotationA() {
    return IConstRotation::A(TimeGetMinutes());
}

uint32_t ConstWeeklyRotationB() {
    return IConstRotation::B(TimeGetMinutes());
}
