/* The OGG Vorbis decoder, compiled once as C, and the one entry point the
   engine calls (vorbis_decoder.h). */
#include <math.h>
#include <stdlib.h>

/* A codebook's header gives its dimensions, and the decoder takes powers of
   them and converts those to int: past the range of an int (a damaged
   header), the conversion is undefined. Its powers are capped there, within
   this file only; a header that needs more is refused as before. */
static double crush_vorbis_pow(double x, double y) {
   double r = pow(x, y);
   return r < 2147483647.0 ? r : 2147483647.0;
}
#define pow crush_vorbis_pow
#include <stb_vorbis.h>
#undef pow

#include "engine/audio/vorbis_decoder.h"

int crush_vorbis_decode(const unsigned char* mem, int len, void* arena, int arena_bytes, int max_seconds,
                        int* channels, int* sample_rate, short** output) {
   /* Every allocation of the stream's setup comes from the arena: a header
      asking for more fails cleanly, and nothing is left behind by a stream
      refused half way. */
   stb_vorbis_alloc alloc;
   alloc.alloc_buffer = (char*)arena;
   alloc.alloc_buffer_length_in_bytes = arena_bytes;
   int error = 0;
   stb_vorbis* v = stb_vorbis_open_memory(mem, len, &error, &alloc);
   *output = NULL;
   if (v == NULL) return error == VORBIS_outofmem ? CRUSH_VORBIS_TOO_COMPLEX : CRUSH_VORBIS_NOT_A_STREAM;
   stb_vorbis_info info = stb_vorbis_get_info(v);
   *channels = info.channels;
   *sample_rate = (int)info.sample_rate;
   if (info.channels < 1 || info.channels > 2 || info.sample_rate < 1 || info.sample_rate > CRUSH_VORBIS_MAX_RATE) {
      stb_vorbis_close(v);
      return CRUSH_VORBIS_UNSUPPORTED;
   }
   const long long max_frames = (long long)max_seconds * info.sample_rate;
   size_t total = (size_t)info.channels * 4096, offset = 0;
   long long frames = 0;
   short* data = (short*)malloc(total * sizeof *data);
   if (data == NULL) {
      stb_vorbis_close(v);
      return CRUSH_VORBIS_OUT_OF_MEMORY;
   }
   for (;;) {
      /* Samples as floats, made 16-bit here: a damaged stream can hold any
         float, and the decoder's own conversion overflows on those. */
      float** pcm = NULL;
      int n = stb_vorbis_get_frame_float(v, NULL, &pcm);
      if (n <= 0) break;
      if (offset + (size_t)n * (size_t)info.channels > total) {
         while (offset + (size_t)n * (size_t)info.channels > total) total *= 2;
         short* grown = (short*)realloc(data, total * sizeof *data);
         if (grown == NULL) {
            free(data);
            stb_vorbis_close(v);
            return CRUSH_VORBIS_OUT_OF_MEMORY;
         }
         data = grown;
      }
      for (int i = 0; i < n; ++i)
         for (int c = 0; c < info.channels; ++c) {
            float x = pcm[c][i] * 32768.0f;
            short s16 = 0;
            if (x >= 32767.0f) s16 = 32767;
            else if (x <= -32768.0f) s16 = -32768;
            else if (x == x) s16 = (short)lrintf(x);
            data[offset++] = s16;
         }
      frames += n;
      if (frames > max_frames) {
         free(data);
         stb_vorbis_close(v);
         return CRUSH_VORBIS_TOO_LONG;
      }
   }
   stb_vorbis_close(v);
   *output = data;
   return (int)frames;
}
