// Ogg Vorbis encoding into memory for tests and benchmarks.
#include "ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <stdexcept>

namespace {

constexpr int STREAM_SERIAL = 0x5045544c;
constexpr int ANALYSIS_FRAMES = 1024;  // frames handed to the encoder at a time

void append(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> encodeOgg(std::span<const int16_t> samples, int channels, int rate,
                               long bitrate) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init(&info, channels, rate, -1, bitrate, -1) != 0) {
    vorbis_info_clear(&info);
    throw std::runtime_error("vorbis_encode_init refused the format");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, STREAM_SERIAL);

  std::vector<uint8_t> out;
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) append(out, page);

  size_t frames = samples.size() / channels;
  size_t done = 0;
  bool ended = false;
  while (!ended) {
    size_t take = std::min<size_t>(ANALYSIS_FRAMES, frames - done);
    if (take == 0) {
      vorbis_analysis_wrote(&dsp, 0);  // end of stream
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(take));
      for (size_t i = 0; i < take; ++i) {
        for (int c = 0; c < channels; ++c) {
          buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
        }
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(take));
      done += take;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          append(out, page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    if (take == 0) ended = true;
  }
  while (ogg_stream_flush(&stream, &page) != 0) append(out, page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<int16_t> melody(size_t frames, int rate) {
  // Pentatonic notes, one chord every quarter second.
  static const double NOTES[] = {220.0, 246.9, 277.2, 329.6, 370.0, 440.0, 493.9, 554.4};
  std::vector<int16_t> out(frames * 2);
  uint32_t noise = 12345;
  size_t chordFrames = static_cast<size_t>(rate) / 4;
  for (size_t i = 0; i < frames; ++i) {
    size_t chord = i / chordFrames;
    double t = static_cast<double>(i) / rate;
    double a = NOTES[chord % 8], b = NOTES[(chord * 3 + 2) % 8] * 1.5;
    noise = noise * 1664525u + 1013904223u;
    double hiss = (static_cast<int32_t>(noise) / 2147483648.0) * 0.05;
    double left = 0.35 * std::sin(2 * M_PI * a * t) + 0.2 * std::sin(2 * M_PI * b * t) + hiss;
    double right = 0.2 * std::sin(2 * M_PI * a * t) + 0.35 * std::sin(2 * M_PI * b * t) - hiss;
    out[2 * i] = static_cast<int16_t>(std::lrint(left * 32767));
    out[2 * i + 1] = static_cast<int16_t>(std::lrint(right * 32767));
  }
  return out;
}
