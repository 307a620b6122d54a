// The loopback world's servers listen on 127.N.0.2 to 127.N.0.6, where N is
// VD_ROAD_NET (0 when unset or not a number below 256), so that roads of
// several checkouts can run on one machine at once, each on its own N.
#pragma once

#include <cstdint>
#include <string>

uint8_t WorldNet();
// 127.N.0.host in network order.
inline uint32_t WorldIp(uint8_t host) { return 0x7Fu | uint32_t(WorldNet()) << 8 | uint32_t(host) << 24; }
// "127.N.0.host".
std::string WorldIpText(uint8_t host);
