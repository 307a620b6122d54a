// The character unit's two tables, for its channel registration.
#pragma once

#include "Net/Msg/MsgApi.h"

inline constexpr uint32_t kCharMsgRecvCount = 202;
inline constexpr uint32_t kCharMsgSendCount = 85;

// kCharMsgRecvCount layouts with their stubs.
const MsgLayout *CharMsgRecvTable();
// kCharMsgSendCount layouts, no stubs.
const MsgLayout *CharMsgSendTable();
