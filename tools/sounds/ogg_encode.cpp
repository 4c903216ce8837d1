#include "ogg_encode.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr size_t CHUNK = 4096;  // frames handed to the encoder at a time

// The encoder's state, released in reverse order of making.
struct TEncoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  std::vector<uint8_t> out;

  TEncoder(int channels, int rate, long bitrate, int serial) {
    vorbis_info_init(&info);
    if (vorbis_encode_init(&info, channels, rate, -1, bitrate, -1) != 0) {
      vorbis_info_clear(&info);
      throw std::runtime_error("the Vorbis encoder refuses " + std::to_string(channels) +
                               " channels at " + std::to_string(rate) + " Hz and " +
                               std::to_string(bitrate) + " bit/s");
    }
    vorbis_comment_init(&comment);
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, serial);
  }
  ~TEncoder() {
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  TEncoder(const TEncoder&) = delete;
  TEncoder& operator=(const TEncoder&) = delete;

  void append(const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  }
  // Moves every finished packet into the stream and every full page out.
  void drain() {
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) append(page);
      }
    }
  }
  void flush() {
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) append(page);
  }
};

}  // namespace

std::vector<uint8_t> encodeVorbis(std::span<const std::span<const float>> channels, int rate,
                                  long bitrate, int serial) {
  TEncoder encoder(static_cast<int>(channels.size()), rate, bitrate, serial);
  ogg_packet identification, comments, codebooks;
  vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &identification, &comments,
                            &codebooks);
  ogg_stream_packetin(&encoder.stream, &identification);
  ogg_stream_packetin(&encoder.stream, &comments);
  ogg_stream_packetin(&encoder.stream, &codebooks);
  encoder.flush();  // the headers stand on pages of their own, as decoders expect

  const size_t frames = channels.empty() ? 0 : channels[0].size();
  for (size_t at = 0; at < frames; at += CHUNK) {
    const size_t count = std::min(CHUNK, frames - at);
    float** buffer = vorbis_analysis_buffer(&encoder.dsp, static_cast<int>(count));
    for (size_t c = 0; c < channels.size(); ++c) {
      std::copy_n(channels[c].begin() + static_cast<std::ptrdiff_t>(at), count, buffer[c]);
    }
    vorbis_analysis_wrote(&encoder.dsp, static_cast<int>(count));
    encoder.drain();
  }
  // End of stream: the encoder marks the last page with the exact sample
  // count, so decoders stop at the last frame written.
  vorbis_analysis_wrote(&encoder.dsp, 0);
  encoder.drain();
  encoder.flush();
  return std::move(encoder.out);
}
