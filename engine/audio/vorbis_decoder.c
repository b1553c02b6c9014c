/* The OGG Vorbis decoder, compiled once as C, and the one entry point the
   engine calls (vorbis_decoder.h). */
#include <stdlib.h>

#include <stb_vorbis.h>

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
   const int chunk = info.channels * 4096;
   size_t total = (size_t)chunk, offset = 0;
   long long frames = 0;
   short* data = (short*)malloc(total * sizeof *data);
   if (data == NULL) {
      stb_vorbis_close(v);
      return CRUSH_VORBIS_OUT_OF_MEMORY;
   }
   for (;;) {
      int n = stb_vorbis_get_frame_short_interleaved(v, info.channels, data + offset, (int)(total - offset));
      if (n == 0) break;
      frames += n;
      offset += (size_t)n * (size_t)info.channels;
      if (frames > max_frames) {
         free(data);
         stb_vorbis_close(v);
         return CRUSH_VORBIS_TOO_LONG;
      }
      if (offset + (size_t)chunk > total) {
         total *= 2;
         short* grown = (short*)realloc(data, total * sizeof *data);
         if (grown == NULL) {
            free(data);
            stb_vorbis_close(v);
            return CRUSH_VORBIS_OUT_OF_MEMORY;
         }
         data = grown;
      }
   }
   stb_vorbis_close(v);
   *output = data;
   return (int)frames;
}
