// Small binary values on an open file: points and sizes (two int32), int32
// values, the 82-byte font record, short strings (uint16 length, bytes),
// bitmap file bodies and length-prefixed bitmap blocks. Little-endian.
// Each value has a form on a TFile and one on its run-time descriptor;
// both share one codec. The helpers open and close nothing.
//
// Bitmap file body: "BM", uint32 size = packed bytes + 40, two reserved
// words 0, uint32 offset of the pixels = 54 + 4 x palette entries, then
// the packed bitmap (size - 40 bytes).
// Bitmap block: int32 length L counted from its own first byte (4 + 14 +
// packed bytes), then a bitmap file body.
//
// The value readers report nothing: after a short read the value is left
// as it was (strings become empty). Every length read is checked against
// what the file still holds before anything is allocated. Not thread-safe
// per file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/owl/file.h"
#include "platform/owl/owl.h"

// ---- on a TFile ---------------------------------------------------------------

void FileWritePoint(const POINT& point, TFile& file);
void FileReadPoint(POINT& point, TFile& file);
void FileWriteSize(const SIZE& size, TFile& file);
void FileReadSize(SIZE& size, TFile& file);
void FileWriteInt(const int32_t* value, TFile& file);
void FileReadInt(int32_t* value, TFile& file);
void FileWriteFont(const TChooseFontDialog::TData& font, TFile& file);
// Error and DC become 0, Style null.
void FileReadFont(TChooseFontDialog::TData& font, TFile& file);
// The text up to its first NUL, cut to 65,535 bytes.
void FileWriteShortString(const std::string& text, TFile& file);
// The text up to its first NUL; empty after a short read or a length
// beyond the end of the file.
void FileReadShortString(std::string& text, TFile& file);

// A new moveable block holding the packed bitmap (the caller frees it), or
// null: no "BM" (the 14 bytes stay read), a packed size below a bitmap
// header or beyond the end of the file, a short read, or no memory.
HGLOBAL FileReadDib(TFile& file);
// True when the whole bitmap was written; false for a null handle.
bool FileWriteDib(TFile& file, HGLOBAL& bitmap);
// Reads a bitmap block; length receives L. With skip, or when the body
// does not end exactly at the block's end, the result is null and the
// file is positioned behind the block. A length below 58 or beyond the
// end of the file gives null, length 0, and the file at its end.
HGLOBAL FileReadDibBlock(TFile& file, int32_t& length, bool skip);
// Writes a bitmap block; false (with a 4-byte zero length and whatever
// else was written left in the file) when the bitmap cannot be written.
bool FileWriteDibBlock(TFile& file, HGLOBAL& bitmap);

// ---- on a run-time descriptor ---------------------------------------------------
// (the short string's descriptor forms are the foundation's, serialize.h)

void FileWritePoint(const POINT& point, int handle);
void FileReadPoint(POINT& point, int handle);
void FileWriteSize(const SIZE& size, int handle);
void FileReadSize(SIZE& size, int handle);
void FileWriteInt(const int32_t* value, int handle);
void FileReadInt(int32_t* value, int handle);
void FileWriteFont(const TChooseFontDialog::TData& font, int handle);
void FileReadFont(TChooseFontDialog::TData& font, int handle);
HGLOBAL FileReadDib(int handle);
bool FileWriteDib(int handle, HGLOBAL& bitmap);
HGLOBAL FileReadDibBlock(int handle, int32_t& length, bool skip);
bool FileWriteDibBlock(int handle, HGLOBAL& bitmap);

// Palette entries by the bit count of a packed bitmap's header: 2, 16,
// 256 for 1, 4, 8 bits; 0 for 16, 24, 32; -1 for any other value.
int32_t DibPaletteEntries(uint16_t bitCount);
