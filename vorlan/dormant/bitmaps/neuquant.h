// NeuQuant colour quantisation (a self-organising map of colour neurons,
// trained on a prime-step sample of the picture) of 24-bit packed DIBs to
// 8-bit packed DIBs. Integer arithmetic throughout; divisions truncate
// toward zero and right shifts of negative values are arithmetic.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/owl/dib.h"

class TNeuQuantNet {
 public:
  static constexpr int netbiasshift = 4;
  static constexpr int ncycles = 100;
  static constexpr int intbiasshift = 16;
  static constexpr int intbias = 1 << intbiasshift;
  static constexpr int gammashift = 10;
  static constexpr int betashift = 10;
  static constexpr int beta = intbias >> betashift;
  static constexpr int betagamma = intbias << (gammashift - betashift);
  static constexpr int alphabiasshift = 10;
  static constexpr int initalpha = 1 << alphabiasshift;
  static constexpr int radbiasshift = 8;
  static constexpr int radbias = 1 << radbiasshift;
  static constexpr int alpharadbshift = alphabiasshift + radbiasshift;
  static constexpr int alpharadbias = 1 << alpharadbshift;
  static constexpr int prime1 = 499, prime2 = 491, prime3 = 487, prime4 = 503;
  static constexpr int maxnetsize = 256;

  // picture: length bytes of blue, green, red triplets (length a multiple
  // of 3, at least 3); netsize 1 to 256; samplefac 1 or more.
  TNeuQuantNet(const uint8_t* picture, int32_t length, int32_t netsize, int32_t samplefac);

  void InitNet();
  void Learn();
  int32_t Contest(int32_t b, int32_t g, int32_t r);
  void AlterSingle(int32_t alpha, int32_t i, int32_t b, int32_t g, int32_t r);
  void AlterNeigh(int32_t rad, int32_t i, int32_t b, int32_t g, int32_t r);
  void UnbiasNet();
  void BuildPalette();
  void InxBuild();
  int32_t InxSearch(int32_t b, int32_t g, int32_t r) const;

  const TPalette* Palette() const { return palette.get(); }
  // Neuron i: blue, green, red, palette index.
  const int32_t* Neuron(int i) const { return network[i]; }

  int32_t netsize, maxnetpos, initrad, radiusbiasshift = 6, radiusbias = 64, initradius,
      radiusdec = 30, alphadec = 0;
  const uint8_t* thepicture;
  int32_t lengthcount, samplefac;

 private:
  void SetRadPower(int32_t alpha, int32_t rad);
  int32_t network[maxnetsize][4] = {};
  int32_t netindex[256] = {};
  int32_t bias[maxnetsize] = {};
  int32_t freq[maxnetsize] = {};
  int32_t radpower[32] = {};
  std::unique_ptr<TPalette> palette;
};

// An 8-bit packed DIB of 256 table entries learnt from a 24-bit packed
// DIB; null for a null or damaged source, targetBits above 8, a netsize
// outside 1 to 256 or a samplefac below 1. The source is only read.
HGLOBAL QuantizeDib24To8(HGLOBAL source, int netsize, uint32_t targetBits, int samplefac);

// The colour made transparent; each quantisation replaces it by the
// palette's nearest colour and sets the flag.
extern COLORREF QuantizerKeyColor;
extern bool QuantizerKeyColorMapped;
