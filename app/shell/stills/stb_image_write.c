// The image writer's code, for platforms whose stb comes as headers only.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
