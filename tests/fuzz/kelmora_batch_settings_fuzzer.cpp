// Reads arbitrary bytes as a batch settings file: a clean refusal or
// settings that encode back to a file that decodes the same.
#include <cstdint>
#include <string>

#include "kelmora/batch_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kelmora::CBatchSettings settings;
  if (!kelmora::DecodeBatchSettings(bytes, settings)) return 0;
  const std::string again = kelmora::EncodeBatchSettings(settings);
  kelmora::CBatchSettings back;
  if (!kelmora::DecodeBatchSettings(again, back) || kelmora::EncodeBatchSettings(back) != again) __builtin_trap();
  return 0;
}
