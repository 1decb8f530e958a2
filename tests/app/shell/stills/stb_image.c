// The image reader's code, for platforms whose stb comes as headers only.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
