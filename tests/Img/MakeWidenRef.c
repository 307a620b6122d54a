/* Writes the reference library's widening of every 16-bit pixel value:
   65,536 RGB 565, then ARGB 1555, then ARGB 4444 inputs, each output one
   little-endian ARGB word (bytes blue, green, red, alpha). Run by
   make_widen_ref.sh; the tests compare the image library against its output. */
#include <libyuv.h>
#include <stdint.h>
#include <stdio.h>

int main(void) {
    static uint8_t in[65536 * 2];
    static uint8_t out[65536 * 4];
    for (uint32_t v = 0; v < 65536; ++v) {
        in[v * 2] = (uint8_t)v;
        in[v * 2 + 1] = (uint8_t)(v >> 8);
    }
    /* One row of 65,536 pixels per function. */
    if (RGB565ToARGB(in, 65536 * 2, out, 65536 * 4, 65536, 1) != 0) return 1;
    fwrite(out, 1, sizeof out, stdout);
    if (ARGB1555ToARGB(in, 65536 * 2, out, 65536 * 4, 65536, 1) != 0) return 1;
    fwrite(out, 1, sizeof out, stdout);
    if (ARGB4444ToARGB(in, 65536 * 2, out, 65536 * 4, 65536, 1) != 0) return 1;
    fwrite(out, 1, sizeof out, stdout);
    return 0;
}
