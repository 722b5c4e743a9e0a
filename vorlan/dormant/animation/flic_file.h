// 8-bit FLI/FLC animations in this library's layout: an FLC-style header
// (128 bytes read, 132 written; first-frame offset at 84, second-frame
// offset at 88), 16-byte frame headers and 8-byte chunk headers (type then
// two pad bytes). Reading decodes frame by frame into a TDib; after the
// last frame comes the ring frame, which leads back to the first image,
// and then frame 1 again. Writing turns a sequence of 256-colour TDibs of
// one size into such a file. Not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/owl/dib.h"
#include "platform/owl/owl_dc.h"
#include "platform/owl/file.h"

class TFlicFile {
 public:
  // Writing.
  TFlicFile();
  // Reading a file by name; with inMemory the whole file is read at once.
  TFlicFile(const char* fileName, bool inMemory);
  // Reading (load) at the caller's file position, on its descriptor.
  TFlicFile(TFile& file, bool load, bool closeAtEnd, bool inMemory);
  ~TFlicFile();
  TFlicFile(const TFlicFile&) = delete;
  TFlicFile& operator=(const TFlicFile&) = delete;

  void Clear();
  bool ReadHeader();
  // Decodes the first frame into a new image.
  bool Rewind();
  // Decodes the next frame over the image; on failure image and current
  // stay as they were.
  bool NextFrame();

  // Painting the current frame at a point (its own palette realised on
  // palette screens). ShowNext is true while the frame shown is not the
  // last one.
  void Paint(TDC& dc, TPoint at);
  bool ShowFirst(TDC& dc, TPoint at);
  bool ShowLast(TDC& dc, TPoint at);
  bool ShowNext(TDC& dc, TPoint at);

  // Writing: Create replaces the named file when Finish succeeds (nothing
  // is on disk before); Start writes at the current position of an open
  // file. False on a null or non-256-colour image or a failed write.
  bool Create(const char* fileName, int speed, TDib* first);
  bool Start(TFile& target, int speed, TDib* first);
  bool AddFrame(TDib* next);
  // The ring frame back to first, and the final header.
  bool Finish(TDib* first);
  // An uncompressed chunk (type 16) of the image.
  bool WriteCopyChunk(const TDib& dib);

  // The clipped pixel writes: nothing unless the whole run lies on line y.
  void PutBytes(int y, int x, const uint8_t* bytes, int n);
  void FillBytes(int y, int x, uint8_t value, int n);
  void FillWords(int y, int x, uint16_t value, int n);

  // Largest frame area the reader accepts (pixels).
  static constexpr int64_t kMaxPixels = int64_t(1) << 26;
  // The writer's tag at offset 36.
  static constexpr uint32_t kUpdaterTag = 0x31304C46;

  std::unique_ptr<TFile> file;
  int32_t speed = 0;
  uint16_t frameCount = 0;
  uint16_t current = 0;
  uint16_t width = 0, height = 0;
  int32_t firstFrameOffset = 0;
  int32_t secondFrameOffset = 0;
  int32_t start = 0;
  std::unique_ptr<TDib> image;
  int valid = 0;
  // The in-memory copy: the bytes from start to the end of the file.
  HGLOBAL memoryCopy = nullptr;
  bool inMemory = false;
  bool closeAtEnd = false;
  int32_t stride = 0;

 private:
  struct Output;
  struct Journal;
  // Reading.
  bool ReadAt(int64_t position, void* buffer, int64_t n);
  int64_t DataLength();
  bool MakeMemoryCopy();
  bool ReadFrame(bool first);
  // Decodes over pixels and colors; the bytes it overwrites go to the
  // journal, so that a frame that fails part-way can be taken back.
  bool DecodeFrame(const uint8_t* data, int64_t size, uint16_t chunks, uint8_t* pixels, RGBQUAD* colors,
                   Journal& journal);
  // Writing.
  bool WriteFirstFrame();
  bool WriteDeltaFrame(TDib* next);
  bool WriteColorChunk(TDib* next, bool full, bool* wrote);
  bool WriteByteRunChunk(const TDib& dib, bool* fits);
  bool WriteWordDeltaChunk(TDib* next, bool* wrote);
  int CountEqualLines(TDib* next, int y) const;
  void EncodeDeltaLine(const uint8_t* previous, const uint8_t* line, std::vector<uint8_t>& out) const;
  static void EncodeWordPackets(const uint16_t* words, int a, int end, std::vector<uint8_t>& out,
                                int* packets);
  bool StartWriting(int speed, TDib* first);

  int64_t position = 0;  // reading: relative to start
  uint8_t* memoryData = nullptr;
  int64_t memoryLength = 0;
  bool memoryValid = false;
  bool memoryMade = false;  // reads go to the copy from now on
  std::unique_ptr<Output> output;
  std::unique_ptr<Journal> journal;
  std::string targetName;  // Create's file
  bool borrowed = false;   // file is the caller's descriptor
};

// Name, length in bytes, playing time in ms, "W x H", frame count and
// whole frames per second of an animation file.
bool GetFlicInfo(std::array<std::string, 6>& info, const char* fileName);
