// Ogg Vorbis encoding of the generated sounds, byte for byte repeatable.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "sounds.h"

namespace {

constexpr long NOMINAL_BITRATE = 160000;  // bits per second
constexpr int STREAM_SERIAL = 0x50484D31; // fixed, so a rerun writes the same bytes
constexpr size_t CHUNK = 4096;            // frames handed to the encoder at a time

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

void writePage(std::FILE* file, const ogg_page& page, const std::string& path) {
  if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), file) != static_cast<size_t>(page.header_len) ||
      std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), file) != static_cast<size_t>(page.body_len)) {
    throw std::runtime_error("cannot write " + path);
  }
}

// The encoder's state, released in reverse order of making.
struct TEncoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;

  TEncoder() {
    vorbis_info_init(&info);
    if (vorbis_encode_init(&info, 2, RATE, -1, NOMINAL_BITRATE, -1) != 0) {
      vorbis_info_clear(&info);
      throw std::runtime_error("the Vorbis encoder refuses 44100 Hz stereo at 160 kbit/s");
    }
    vorbis_comment_init(&comment);
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, STREAM_SERIAL);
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

  // Moves every finished packet into the stream and every full page to the file.
  void drain(std::FILE* file, const std::string& path) {
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) writePage(file, page, path);
      }
    }
  }
};

}  // namespace

void writeOgg(const std::string& path, const TStereo& sound) {
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot create " + path);
  TEncoder encoder;

  ogg_packet identification, comments, codebooks;
  vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &identification, &comments, &codebooks);
  ogg_stream_packetin(&encoder.stream, &identification);
  ogg_stream_packetin(&encoder.stream, &comments);
  ogg_stream_packetin(&encoder.stream, &codebooks);
  ogg_page page;
  // The headers stand on pages of their own, as decoders expect.
  while (ogg_stream_flush(&encoder.stream, &page) != 0) writePage(file.get(), page, path);

  for (size_t at = 0; at < sound.frames(); at += CHUNK) {
    size_t count = std::min(CHUNK, sound.frames() - at);
    float** buffer = vorbis_analysis_buffer(&encoder.dsp, static_cast<int>(count));
    std::copy_n(sound.left.begin() + static_cast<std::ptrdiff_t>(at), count, buffer[0]);
    std::copy_n(sound.right.begin() + static_cast<std::ptrdiff_t>(at), count, buffer[1]);
    vorbis_analysis_wrote(&encoder.dsp, static_cast<int>(count));
    encoder.drain(file.get(), path);
  }
  // End of stream: the encoder marks the last page with the exact sample
  // count, so decoders stop at the last frame written.
  vorbis_analysis_wrote(&encoder.dsp, 0);
  encoder.drain(file.get(), path);
  while (ogg_stream_flush(&encoder.stream, &page) != 0) writePage(file.get(), page, path);
  if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path);
}
