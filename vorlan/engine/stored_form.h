// The little-endian integers and 80-bit reals of the engine's stored forms,
// on the library's file abstraction. Strings are the foundation's
// serialised strings (BaseFileReadString / BaseFileWriteString). A short
// transfer throws the file's exception (TReadWriteException for TFileEx).
#pragma once

#include <cstdint>
#include <string>

#include "vorlan/BASE_SOURCE/fileex.h"

namespace dbengine {

uint8_t ReadUInt8(TBaseFile& file);
int16_t ReadInt16(TBaseFile& file);
uint16_t ReadUInt16(TBaseFile& file);
int32_t ReadInt32(TBaseFile& file);
uint32_t ReadUInt32(TBaseFile& file);
// A serialised string (int32 length, then the bytes).
std::string ReadString(TBaseFile& file);
long double ReadExtended(TBaseFile& file);

void WriteUInt8(TBaseFile& file, uint8_t value);
void WriteInt16(TBaseFile& file, int16_t value);
void WriteUInt16(TBaseFile& file, uint16_t value);
void WriteInt32(TBaseFile& file, int32_t value);
void WriteUInt32(TBaseFile& file, uint32_t value);
void WriteString(TBaseFile& file, const std::string& text);
void WriteExtended(TBaseFile& file, long double value);

}  // namespace dbengine
