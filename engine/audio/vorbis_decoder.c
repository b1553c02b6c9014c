/* The OGG Vorbis decoder, compiled once as C. */
#include <stb_vorbis.h>
