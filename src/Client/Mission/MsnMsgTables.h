// The mission unit's two tables, for its channel registration.
#pragma once

#include "Net/Msg/MsgApi.h"

inline constexpr uint32_t kMsnMsgRecvCount = 64;
inline constexpr uint32_t kMsnMsgSendCount = 15;

// kMsnMsgRecvCount layouts with their stubs.
const MsgLayout *MsnMsgRecvTable();
// kMsnMsgSendCount layouts, no stubs.
const MsgLayout *MsnMsgSendTable();
