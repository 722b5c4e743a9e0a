// Merges arbitrary template bytes with arbitrary field names and values.
// Layout: one kind byte ('r' rich text, 'h' HTML, else text), then the
// template, then name and value pairs, all separated by zero bytes. The
// merge ends, and text without a "$" comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "vorlan/interface/merge_document.h"

using vorlan_interface::TTemplateKind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 18)) return 0;
  const TTemplateKind kind = data[0] == 'r'   ? TTemplateKind::Rtf
                             : data[0] == 'h' ? TTemplateKind::Html
                                              : TTemplateKind::Text;
  std::vector<std::string> parts(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) parts.emplace_back();
    else parts.back() += static_cast<char>(data[i]);
  }
  std::vector<std::pair<std::string, std::string>> fields;
  for (size_t i = 1; i + 1 < parts.size(); i += 2)
    fields.emplace_back(parts[i], vorlan_interface::TranslateValue(parts[i + 1], kind));
  const std::string merged = vorlan_interface::MergeText(parts[0], fields, "01.02.2026");
  if (parts[0].find('$') == std::string::npos && merged != parts[0]) std::abort();
  return 0;
}
