// The PNG decoder from stb, compiled on its own so that its build flags can differ from ours.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
