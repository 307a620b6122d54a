/* Decodes one image file with stb_image into raw RGBA bytes, for
   imgfile_extref.py. Usage: vd_stb_read <file> <output.rgba> */
#include <stdio.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

int main(int argc, char **argv) {
    int w, h, n;
    unsigned char *px;
    FILE *out;
    if (argc != 3)
        return 2;
    px = stbi_load(argv[1], &w, &h, &n, 4);
    if (!px) {
        fprintf(stderr, "%s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    out = fopen(argv[2], "wb");
    if (!out)
        return 1;
    fwrite(px, 4, (size_t)w * h, out);
    fclose(out);
    stbi_image_free(px);
    return 0;
}
