// The input module's test hooks, for its tests only.
#pragma once

// Forgets the queue, the held buttons, leave tracking and mouse-look
// (without touching the pointer).
void OsInputResetForTest();
