// Decoding a 320 x 200 animation of 200 frames: the reader on this
// library's layout against libavcodec's flic decoder on the same frames in
// the public layout (6-byte chunk headers, frame 1 at 128). The last line
// gives the reader's speed as a multiple of libavcodec's.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/vorlan/dormant/peer_ratio.h"
#include "vorlan/dormant/animation/flic_file.h"

namespace {

constexpr int kW = 320, kH = 200, kFrames = 200;

struct Animation {
  std::string path;
  std::vector<uint8_t> bytes;     // this library's layout
  std::vector<uint8_t> header;    // public: 128 bytes
  std::vector<std::vector<uint8_t>> frames;  // public frames
};

// The top byte is widened to unsigned first, since shifting an int left by 24 could reach its sign
// bit.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Builds the animation on the first call and keeps it, so both decoders get the same pictures and
// the work falls outside their timed loops. The file is written through TFlicFile, read back
// whole, and then each frame is rewritten in the public layout.
const Animation& Make() {
  static Animation a = [] {
    Animation a;
    a.path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/flic-bench.flc";
    std::mt19937 random(1);
    TDib image(kW, kH, 256);
    for (int i = 0; i < 256; ++i) image.GetColors()[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) image.GetBits()[y * kW + x] = uint8_t((x / 8 + y / 8) % 64);
    TFlicFile writer;
    // Create takes the first picture and the loop adds 199 more. The first picture is copied
    // before the loop draws over image, because Finish is given it at the end.
    writer.Create(a.path.c_str(), 40, &image);
    auto first = std::make_unique<TDib>(image);
    for (int f = 1; f < kFrames; ++f) {
      // A moving block and scattered changes, as in a cartoon.
      int bx = (f * 3) % (kW - 40), by = (f * 2) % (kH - 30);
      // bx stays below 280 and by below 170, so the 40 x 30 block cannot leave the picture. Frame
      // 100 has bx = 300 % 280 = 20, by = 200 % 170 = 30 and colour 100.
      for (int y = by; y < by + 30; ++y)
        for (int x = bx; x < bx + 40; ++x) image.GetBits()[y * kW + x] = uint8_t(100 + f % 50);
      for (int k = 0; k < 200; ++k) image.GetBits()[random() % (kW * kH)] = uint8_t(random());
      writer.AddFrame(&image);
    }
    writer.Finish(first.get());
    FILE* f = std::fopen(a.path.c_str(), "rb");
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) a.bytes.insert(a.bytes.end(), buffer, buffer + n);
    std::fclose(f);
    // The public layout.
    a.header.assign(a.bytes.begin(), a.bytes.begin() + 128);
    // Only the first 20 bytes of the header are kept; the rest are cleared for the public form.
    std::memset(a.header.data() + 20, 0, 108);
    // The offset of the first frame to convert is read from byte 84 of the written file, not
    // assumed.
    size_t at = Get32(&a.bytes[84]);
    for (int i = 0; i < kFrames; ++i) {
      const uint8_t* fr = &a.bytes[at];
      // The 16-byte frame header is copied with its old size, which is corrected once the chunks
      // are in. fr still points at the original bytes, so the step to the next frame uses the
      // original size.
      std::vector<uint8_t> out(fr, fr + 16);
      size_t c = at + 16;
      for (int k = 0; k < Get16(fr + 6); ++k) {
        uint32_t size = Get32(&a.bytes[c]);
        // A chunk's size counts its own header, which shrinks from 8 bytes to 6. A chunk of 108
        // bytes holds 100 of data, so its new size is 106. Bytes 6 and 7 of the old header are
        // dropped and the data is copied from byte 8.
        uint32_t s6 = size - 2;
        uint8_t h[6] = {uint8_t(s6), uint8_t(s6 >> 8), uint8_t(s6 >> 16), uint8_t(s6 >> 24), a.bytes[c + 4],
                        a.bytes[c + 5]};
        out.insert(out.end(), h, h + 6);
        out.insert(out.end(), a.bytes.begin() + c + 8, a.bytes.begin() + c + size);
        c += size;
      }
      // Each chunk lost 2 bytes, so the frame's size field must be written again: three chunks
      // make the frame 6 bytes shorter.
      uint32_t s = uint32_t(out.size());
      out[0] = uint8_t(s), out[1] = uint8_t(s >> 8), out[2] = uint8_t(s >> 16), out[3] = uint8_t(s >> 24);
      a.frames.push_back(out);
      at += Get32(fr);
    }
    return a;
  }();
  return a;
}

void BM_FlicFileDecode320x200x200(benchmark::State& state) {
  const Animation& a = Make();
  TFlicFile reader(a.path.c_str(), true);
  if (!reader.valid) state.SkipWithError("animation not readable");
  for (auto _ : state) {
    // Later frames hold changes to the picture before them, so each pass has to start again from
    // the beginning. Rewind and 199 calls of NextFrame are counted as 200 frames.
    reader.Rewind();
    for (int i = 1; i < kFrames; ++i) reader.NextFrame();
    benchmark::DoNotOptimize(reader.image->GetBits());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FlicFileDecode320x200x200)->Unit(benchmark::kMillisecond);

void BM_LibavcodecFlicDecode320x200x200(benchmark::State& state) {
  const Animation& a = Make();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLIC);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  for (auto _ : state) {
    // A new context each pass starts the decoder without a picture from the last pass; opening and
    // freeing it are therefore timed.
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = kW;
    context->height = kH;
    // The context owns extradata and frees it with itself, so it must come from libav's allocator.
    // The zeroed padding is there because libav may read past the end of the data.
    context->extradata = static_cast<uint8_t*>(av_mallocz(128 + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(context->extradata, a.header.data(), 128);
    context->extradata_size = 128;
    if (avcodec_open2(context, codec, nullptr) < 0) {
      state.SkipWithError("libavcodec cannot open the flic decoder");
      avcodec_free_context(&context);
      break;
    }
    for (const auto& f : a.frames) {
      av_new_packet(packet, int(f.size()));
      std::memcpy(packet->data, f.data(), f.size());
      avcodec_send_packet(context, packet);
      // The decoder holds its own reference to the data, so the packet can be emptied and used
      // again for the next frame.
      av_packet_unref(packet);
      while (avcodec_receive_frame(context, frame) == 0) benchmark::DoNotOptimize(frame->data[0]);
    }
    avcodec_free_context(&context);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_LibavcodecFlicDecode320x200x200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The two names must match the benchmark functions exactly, as the figures are looked up by
  // them. true asks for libavcodec's time over the reader's, so above 1 means the reader is
  // faster.
  return peer_ratio::Main(argc, argv, "BM_FlicFileDecode320x200x200", "BM_LibavcodecFlicDecode320x200x200", true, ">= 0.8x");
}
