// The clipboard's text (UTF-8). Until the desktop's clipboard backs these two
// calls it is kept in the process, under a lock; any thread may call them.
#pragma once

#include <cstddef>
#include <string>

// False, with out empty, when the clipboard holds no text.
bool PlatClipboardGetText(std::string *out);
// Replaces the clipboard's contents with the text. False when refused.
bool PlatClipboardSetText(const char *utf8, size_t bytes);
