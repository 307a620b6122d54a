// Paths in the texts the user reads (the log, the dialogs): spelled as the
// system writes them, "/" between names, whatever the program's own "\".
#pragma once

#include <cstdint>

// Cut to fit outChars: a shown text, never a file name. out may be path.
// REQUIRES: path and out not null, outChars > 0.
void OsPathToShown(const char16_t *path, char16_t *out, uint32_t outChars);
