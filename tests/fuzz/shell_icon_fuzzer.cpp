// Arbitrary bytes as an icon file or an executable's icon resources: a
// damaged file gives no icon and nothing is read past its end.
#include <cstddef>
#include <cstdint>

#include "platform/shell/extract_icon.h"
#include "platform/user/icon_info.h"
#include "platform/user/user.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  for (UINT index : {0u, 1u}) {
    HICON icon = shell_icons::IconOfBytes(data, size, index);
    if (!icon) continue;
    ICONINFO info{};
    if (GetIconInfo(icon, &info)) {
      DeleteObject(info.hbmMask);
      DeleteObject(info.hbmColor);
    }
    DestroyIcon(icon);
  }
  return 0;
}
