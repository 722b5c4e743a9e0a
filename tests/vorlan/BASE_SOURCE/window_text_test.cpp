// Whole window texts through strings, buffers and window objects.
#include <gtest/gtest.h>

#include <string>

#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/serialize.h"

namespace {

struct WindowObject {
  HWND Handle;
  HWND GetHandle() const { return Handle; }
};

TEST(WindowText, AnyLengthThroughStringsBuffersAndObjects) {
  HWND edit = CreateWindowExA(0, "EDIT", "", ES_MULTILINE, 0, 0, 200, 50, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(edit, nullptr);
  std::string longText(20000, 'x');
  longText += "\xE4nde";
  SetWindowString(longText, edit);
  std::string back = "old";
  GetWindowString(back, edit);
  EXPECT_EQ(back, longText);

  char* buffer = new char[2]{'a', '\0'};
  GetWindowString(buffer, edit);
  EXPECT_EQ(std::string(buffer), longText);
  delete[] buffer;

  const WindowObject object{edit};
  SetWindowString(std::string("kurz"), object);
  GetWindowString(back, object);
  EXPECT_EQ(back, "kurz");

  GetWindowString(back, static_cast<HWND>(nullptr));
  EXPECT_EQ(back, "");
  DestroyWindow(edit);
}

}  // namespace
