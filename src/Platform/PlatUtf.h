// UTF-8 and UTF-16 at the host's edge (window titles, typed text, the
// clipboard). Malformed input becomes U+FFFD, never a crash or a cut.
#pragma once

#include <string>
#include <string_view>

std::u16string PlatUtf8ToUtf16(std::string_view utf8);
std::string PlatUtf16ToUtf8(std::u16string_view utf16);
