// The clipboard round trip of CF_TEXT with umlauts, and its rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/user/user.h"

namespace {

// Allocates one byte more than the text for the terminating zero that CF_TEXT needs. The caller
// owns the block until SetClipboardData accepts it.
HGLOBAL Block(const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  return block;
}

TEST(Clipboard, TextRoundTripWithUmlauts) {
  InitUserLayer(nullptr, nullptr);
  const std::string text = "       Bruttolohn bis Solidarit\xE4tszuschlag\r\n      12.345,67 \x80\r\n";
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  // On success the block belongs to the clipboard, so the test does not free it.
  EXPECT_NE(SetClipboardData(CF_TEXT, Block(text)), nullptr);
  ASSERT_TRUE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(data))), text);
  // The handle read back still belongs to the clipboard: it is unlocked but not freed.
  GlobalUnlock(data);
  CloseClipboard();
}

TEST(Clipboard, NeedsOpenAndEmptyClears) {
  HGLOBAL kept = Block("x");
  EXPECT_EQ(SetClipboardData(CF_TEXT, kept), nullptr);  // not open: the block stays the caller's
  EXPECT_EQ(GlobalFree(kept), nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Removes whatever an earlier test left, so no text format may be available afterwards.
  EXPECT_TRUE(EmptyClipboard());
  CloseClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  UINT url = RegisterClipboardFormatA("UniformResourceLocator");
  EXPECT_GE(url, 0xC000u);
  // Registering the same name again gives the same ID.
  EXPECT_EQ(RegisterClipboardFormatA("UniformResourceLocator"), url);
  // The clipboard was already closed above, so a second close fails.
  EXPECT_FALSE(CloseClipboard());
}

}  // namespace
