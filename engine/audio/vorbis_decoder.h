// The decoder's one entry point the engine uses (implemented in vorbis_decoder.c).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// What crush_vorbis_decode returns instead of a number of sample frames.
enum {
    CRUSH_VORBIS_NOT_A_STREAM = -1,
    CRUSH_VORBIS_TOO_COMPLEX = -2,   // its setup needs more memory than the arena holds
    CRUSH_VORBIS_UNSUPPORTED = -3,   // channels or rate out of range (*channels, *sample_rate say which)
    CRUSH_VORBIS_TOO_LONG = -4,      // longer than max_seconds
    CRUSH_VORBIS_OUT_OF_MEMORY = -5,
};
// Highest sample rate taken, in frames a second.
#define CRUSH_VORBIS_MAX_RATE 192000

// Decodes a whole OGG Vorbis file held in memory into interleaved 16-bit
// samples of one or two channels. The stream's setup lives in `arena`
// (`arena_bytes`, owned by the caller, used only during the call).
// *output is malloc'ed (the caller frees it) and set only on success, which
// returns the number of sample frames.
int crush_vorbis_decode(const unsigned char* mem, int len, void* arena, int arena_bytes, int max_seconds,
                        int* channels, int* sample_rate, short** output);

#ifdef __cplusplus
}
#endif
