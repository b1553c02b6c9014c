// The decoder's one entry point the engine uses (implemented in vorbis_decoder.c).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif
// Decodes a whole OGG Vorbis file held in memory into interleaved 16-bit
// samples; *output is malloc'ed (the caller frees it). Returns the number of
// sample frames, or a negative number when the data is not a usable stream.
int stb_vorbis_decode_memory(const unsigned char* mem, int len, int* channels, int* sample_rate, short** output);
#ifdef __cplusplus
}
#endif
