// The process's exit code: 0 unless a part of the program that ends the run
// for a failure sets one (the first non-zero code stays). The program's entry
// returns it. Any thread.
#pragma once

void ExeSetExitCode(int code);
int ExeGetExitCode();
