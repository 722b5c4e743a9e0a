/*
 * Trains a row of colour neurons on sampled pixels and maps a 24-bit picture onto the resulting
 * palette. The calls must run in the order InitNet, Learn, UnbiasNet, BuildPalette, InxBuild, then
 * InxSearch for each pixel, because they share and rework one network array: fixed-point colours
 * during learning, byte values after UnbiasNet, sorted by green after InxBuild. QuantizeDib24To8
 * runs this sequence on packed DIBs. The key colour and its flag are globals shared by all
 * quantisations, so overlapping calls would mix their results.
 */
#include "vorlan/dormant/bitmaps/neuquant.h"

#include <climits>
#include <cstring>

#include "vorlan/dormant/bitmaps/dib_bytes.h"

using namespace dib_bytes;

COLORREF QuantizerKeyColor = 0x000000;
bool QuantizerKeyColorMapped = false;

// The picture is borrowed, not copied, and must stay alive until Learn is done.
TNeuQuantNet::TNeuQuantNet(const uint8_t* picture, int32_t length, int32_t size, int32_t factor)
    : netsize(size), maxnetpos(size - 1), initrad(size >> 3), initradius((size >> 3) * 64),
      thepicture(picture), lengthcount(length), samplefac(factor) {}

void TNeuQuantNet::InitNet() {
  for (int32_t i = 0; i < netsize; ++i) {
    // Neurons start evenly spaced along the grey line, with four fraction bits: in a net of 256,
    // neuron 1 gets 4096 / 256 = 16, which is grey level 1.
    int32_t v = (i << (netbiasshift + 8)) / netsize;
    network[i][0] = network[i][1] = network[i][2] = v;
    freq[i] = intbias / netsize;
    bias[i] = 0;
  }
}

void TNeuQuantNet::SetRadPower(int32_t alpha, int32_t rad) {
  // The pull falls off as a parabola with distance k: at radius 32 the factor on alpha is 256 for
  // k = 0 and 192 for k = 16. A radius of 0 skips the loop and so the division.
  for (int32_t k = 0; k < rad; ++k)
    radpower[k] = alpha * (((rad * rad - k * k) * radbias) / (rad * rad));
}

void TNeuQuantNet::Learn() {
  alphadec = 30 + (samplefac - 1) / 3;
  // 90,000 bytes at factor 10 give 3,000 samples, and delta becomes 30, so alpha and radius shrink
  // 100 times. A small picture would give delta 0, which the modulo below cannot take.
  int32_t samplepixels = lengthcount / (3 * samplefac);
  int32_t delta = samplepixels / ncycles;
  if (delta == 0) delta = 1;
  int32_t alpha = initalpha;
  int32_t radius = initradius;
  int32_t rad = radius >> radiusbiasshift;
  if (rad <= 1) rad = 0;
  SetRadPower(alpha, rad);
  int32_t step;
  // A prime that does not divide the length shares no factor with the pixel count, so the walk can
  // reach every pixel before it repeats one. The factor 3 keeps it on triplet boundaries.
  if (lengthcount % prime1 != 0)
    step = 3 * prime1;
  else if (lengthcount % prime2 != 0)
    step = 3 * prime2;
  else if (lengthcount % prime3 != 0)
    step = 3 * prime3;
  else
    step = 3 * prime4;
  int32_t pos = 0;
  for (int32_t n = 1; n <= samplepixels; ++n) {
    const uint8_t* p = thepicture + pos;
    int32_t b = p[0] << netbiasshift, g = p[1] << netbiasshift, r = p[2] << netbiasshift;
    int32_t j = Contest(b, g, r);
    AlterSingle(alpha, j, b, g, r);
    if (rad) AlterNeigh(rad, j, b, g, r);
    // Modulo the length: a step longer than a small picture stays inside.
    pos = static_cast<int32_t>((int64_t(pos) + step) % lengthcount);
    if (n % delta == 0) {
      alpha -= alpha / alphadec;
      radius -= radius / radiusdec;
      rad = radius >> radiusbiasshift;
      if (rad <= 1) rad = 0;
      SetRadPower(alpha, rad);
    }
  }
}

// Finds two winners. The nearest neuron has its frequency raised and its bias lowered; the
// returned one is nearest after the bias is subtracted, which favours neurons that seldom win. One
// win lowers the bias by 65,536, and shifted right by 12 this adds 16 to the neuron's later
// distances, one colour level.
int32_t TNeuQuantNet::Contest(int32_t b, int32_t g, int32_t r) {
  int32_t bestd = INT32_MAX, bestbiasd = INT32_MAX, bestpos = -1, bestbiaspos = -1;
  for (int32_t i = 0; i < netsize; ++i) {
    int32_t* n = network[i];
    int32_t dist = n[0] - b;
    if (dist < 0) dist = -dist;
    int32_t a = n[1] - g;
    if (a < 0) a = -a;
    dist += a;
    a = n[2] - r;
    if (a < 0) a = -a;
    dist += a;
    if (dist < bestd) bestd = dist, bestpos = i;
    int32_t biasdist = dist - (bias[i] >> (intbiasshift - netbiasshift));
    if (biasdist < bestbiasd) bestbiasd = biasdist, bestbiaspos = i;
    int32_t betafreq = freq[i] >> betashift;
    freq[i] -= betafreq;
    bias[i] += betafreq << gammashift;
  }
  freq[bestpos] += beta;
  bias[bestpos] -= betagamma;
  return bestbiaspos;
}

void TNeuQuantNet::AlterSingle(int32_t alpha, int32_t i, int32_t b, int32_t g, int32_t r) {
  int32_t* n = network[i];
  n[0] -= (alpha * (n[0] - b)) / initalpha;
  n[1] -= (alpha * (n[1] - g)) / initalpha;
  n[2] -= (alpha * (n[2] - r)) / initalpha;
}

void TNeuQuantNet::AlterNeigh(int32_t rad, int32_t i, int32_t b, int32_t g, int32_t r) {
  // Both limits are exclusive, hence -1 rather than 0. For i = 5 and rad = 3 the loop changes 6
  // and 4 with radpower[1], then 7 and 3 with radpower[2]; the winner itself is left to
  // AlterSingle.
  int32_t lo = i - rad;
  if (lo < -1) lo = -1;
  int32_t hi = i + rad;
  if (hi > netsize) hi = netsize;
  int32_t j = i + 1, k = i - 1, m = 1;
  while (j < hi || k > lo) {
    int32_t a = radpower[m++];
    if (j < hi) {
      int32_t* n = network[j++];
      n[0] -= (a * (n[0] - b)) / alpharadbias;
      n[1] -= (a * (n[1] - g)) / alpharadbias;
      n[2] -= (a * (n[2] - r)) / alpharadbias;
    }
    if (k > lo) {
      int32_t* n = network[k--];
      n[0] -= (a * (n[0] - b)) / alpharadbias;
      n[1] -= (a * (n[1] - g)) / alpharadbias;
      n[2] -= (a * (n[2] - r)) / alpharadbias;
    }
  }
}

void TNeuQuantNet::UnbiasNet() {
  for (int32_t i = 0; i < netsize; ++i) {
    for (int c = 0; c < 3; ++c) {
      // Adding 8 before the shift rounds to the nearest level: 40 becomes 48 >> 4 = 3.
      int32_t v = (network[i][c] + (1 << (netbiasshift - 1))) >> netbiasshift;
      network[i][c] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
    // The palette index is stored now because InxBuild will reorder the neurons.
    network[i][3] = i;
  }
}

void TNeuQuantNet::BuildPalette() {
  std::vector<uint8_t> storage(4 + 4 * 256, 0);
  auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
  log->palVersion = 0x300;
  log->palNumEntries = 256;
  for (int32_t i = 0; i < netsize; ++i)
    log->palPalEntry[i] = {uint8_t(network[i][2]), uint8_t(network[i][1]), uint8_t(network[i][0]), 0};
  palette = std::make_unique<TPalette>(log);
}

void TNeuQuantNet::InxBuild() {
  int32_t previouscol = 0, startpos = 0;
  for (int32_t i = 0; i < netsize; ++i) {
    int32_t smallpos = i, smallval = network[i][1];
    for (int32_t j = i + 1; j < netsize; ++j)
      if (network[j][1] < smallval) smallpos = j, smallval = network[j][1];
    if (smallpos != i)
      for (int c = 0; c < 4; ++c) std::swap(network[i][c], network[smallpos][c]);
    if (smallval != previouscol) {
      // An entry points to the middle of the run of neurons with its green, and values in a gap
      // lead to the start of the next higher run. For greens 10, 10, 10, 20, entry 10 is (0 + 3)
      // >> 1 = 1 and entries 11 to 19 are 3.
      netindex[previouscol] = (startpos + i) >> 1;
      for (int32_t c = previouscol + 1; c < smallval; ++c) netindex[c] = i;
      previouscol = smallval;
      startpos = i;
    }
  }
  netindex[previouscol] = (startpos + maxnetpos) >> 1;
  for (int32_t c = previouscol + 1; c < 256; ++c) netindex[c] = maxnetpos;
}

int32_t TNeuQuantNet::InxSearch(int32_t b, int32_t g, int32_t r) const {
  // For byte colours 1000 is above the largest possible distance, 3 * 255 = 765, so the first
  // neuron visited already becomes the best.
  int32_t bestd = 1000, best = -1;
  int32_t i = netindex[g & 0xFF], j = i - 1;
  auto visit = [&](const int32_t* p, int32_t dist) {
    if (dist < 0) dist = -dist;
    int32_t a = p[0] - b;
    if (a < 0) a = -a;
    dist += a;
    if (dist < bestd) {
      a = p[2] - r;
      if (a < 0) a = -a;
      dist += a;
      if (dist < bestd) bestd = dist, best = p[3];
    }
  };
  while (i < netsize || j >= 0) {
    if (i < netsize) {
      const int32_t* p = network[i];
      int32_t dist = p[1] - g;
      // Neurons are sorted by green, so once the green difference alone reaches the best distance,
      // nothing further in this direction can win.
      if (dist >= bestd) {
        i = netsize;
      } else {
        ++i;
        visit(p, dist);
      }
    }
    if (j >= 0) {
      const int32_t* p = network[j];
      int32_t dist = g - p[1];
      if (dist >= bestd) {
        j = -1;
      } else {
        --j;
        visit(p, dist);
      }
    }
  }
  return best;
}

namespace {

class Locked {
 public:
  explicit Locked(HGLOBAL block) : Block(block), Data(static_cast<uint8_t*>(GlobalLock(block))) {}
  ~Locked() {
    if (Data) GlobalUnlock(Block);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  HGLOBAL Block;
  uint8_t* Data;
};

}  // namespace

HGLOBAL QuantizeDib24To8(HGLOBAL source, int netsize, uint32_t targetBits, int samplefac) {
  if (!source || targetBits > 8 || netsize < 1 || netsize > 256 || samplefac < 1) return nullptr;
  SIZE_T size = GlobalSize(source);
  Locked in(source);
  if (!in.Data || size < 40) return nullptr;
  InfoHeader h = ReadInfoHeader(in.Data);
  if (h.compression != 0 || h.bitCount != 24 || h.width <= 0 || h.height <= 0) return nullptr;
  int64_t w = h.width, ht = h.height;
  int64_t sourceRow = ((w * 24 + 31) / 32) * 4;
  int64_t row8 = ((w * 8 + 31) / 32) * 4;
  int64_t pixelStart = 40 + 4 * int64_t(h.clrUsed);
  // Each factor is bounded first, so the products below cannot overflow.
  if (w > INT32_MAX / 3 || ht > INT32_MAX / 3 || w * ht > INT32_MAX / 3 ||
      row8 * ht > INT32_MAX - 1064 ||
      pixelStart + sourceRow * ht > int64_t(size))
    return nullptr;
  const uint8_t* pixels = in.Data + pixelStart;

  HGLOBAL result = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(40 + 1024 + row8 * ht));
  if (!result) return nullptr;
  // The net learns from the pixels without the rows' padding.
  std::vector<uint8_t> packed(size_t(w * ht * 3));
  for (int64_t y = 0; y < ht; ++y)
    std::memcpy(packed.data() + y * w * 3, pixels + y * sourceRow, size_t(w * 3));

  auto net = std::make_unique<TNeuQuantNet>(packed.data(), int32_t(w * ht * 3), netsize, samplefac);
  net->InitNet();
  net->Learn();
  net->UnbiasNet();
  net->BuildPalette();
  net->InxBuild();

  Locked out(result);
  InfoHeader o{40, int32_t(w), int32_t(ht), 1, 8, 0, uint32_t(row8 * ht), 2953, 2953, 256, 0};
  WriteInfoHeader(out.Data, o);
  uint8_t* target = out.Data + 40 + 1024;
  for (int64_t y = 0; y < ht; ++y) {
    const uint8_t* s = pixels + y * sourceRow;
    uint8_t* d = target + y * row8;
    for (int64_t x = 0; x < w; ++x)
      d[x] = static_cast<uint8_t>(net->InxSearch(s[3 * x], s[3 * x + 1], s[3 * x + 2]));
  }
  PALETTEENTRY entries[256] = {};
  net->Palette()->GetPaletteEntries(0, 256, entries);
  QuantizerKeyColorMapped = false;
  // The key goes in as the wanted colour and comes out as the palette's nearest, so the next call
  // starts from the replaced value unless it is set again.
  int32_t i = net->InxSearch(GetBValue(QuantizerKeyColor), GetGValue(QuantizerKeyColor),
                             GetRValue(QuantizerKeyColor));
  if (i >= 0 && i < 256) {
    QuantizerKeyColor = RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
    QuantizerKeyColorMapped = true;
  }
  // The table has room for 256 entries; those past netsize stay black from the zeroed allocation.
  for (int k = 0; k < netsize; ++k) {
    uint8_t* e = out.Data + 40 + 4 * k;
    e[0] = entries[k].peBlue;
    e[1] = entries[k].peGreen;
    e[2] = entries[k].peRed;
    e[3] = 0;
  }
  return result;
}
