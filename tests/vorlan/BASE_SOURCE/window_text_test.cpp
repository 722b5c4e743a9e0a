// Whole window texts through strings, buffers and window objects.
#include <gtest/gtest.h>

#include <string>

#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/serialize.h"

namespace {

// Sends texts into edit fields and combo boxes and reads them back, to show that none is cut at a
// fixed length. The same two functions take a window handle or an object with GetHandle, for which
// WindowObject is the smallest example, and reading also works into a plain char buffer. Bytes
// above 0x7F are included, since the texts are single-byte strings.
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

  // The buffer holds 2 bytes and the text has 20004, so GetWindowString replaces the array and
  // changes the caller's pointer. It must therefore come from new[], and the caller frees the new
  // one with delete[].
  char* buffer = new char[2]{'a', '\0'};
  GetWindowString(buffer, edit);
  EXPECT_EQ(std::string(buffer), longText);
  delete[] buffer;

  const WindowObject object{edit};
  SetWindowString(std::string("kurz"), object);
  GetWindowString(back, object);
  EXPECT_EQ(back, "kurz");

  // Without a window the result is an empty text, not the "kurz" of the previous read.
  GetWindowString(back, static_cast<HWND>(nullptr));
  EXPECT_EQ(back, "");
  DestroyWindow(edit);
}

}  // namespace

namespace {

// A combo box with an edit field takes the text as its edit text; a
// drop-down list selects the item of that text.
TEST(WindowText, ComboBoxes) {
  HWND dropDown = CreateWindowExA(0, "COMBOBOX", "", CBS_DROPDOWN, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(dropDown, nullptr);
  SendMessageA(dropDown, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Monatlich"));
  // This text is not among the items, so it can be held by the edit field alone.
  SetWindowString(std::string("frei eingegeben \xE4"), dropDown);
  std::string back;
  GetWindowString(back, dropDown);
  EXPECT_EQ(back, "frei eingegeben \xE4");
  EXPECT_EQ(SendMessageA(dropDown, CB_GETCOUNT, 0, 0), 1);  // the list is unchanged
  // Longer than the length the control reports.
  const std::string longText = std::string(10000, 'k') + "\xFC";
  SetWindowString(longText, dropDown);
  GetWindowString(back, dropDown);
  EXPECT_EQ(back.size(), longText.size());
  EXPECT_TRUE(back == longText);
  DestroyWindow(dropDown);

  HWND list = CreateWindowExA(0, "COMBOBOX", "", CBS_DROPDOWNLIST, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  // The last literal is split because a hex escape takes in all hex digits that follow, and the c
  // of "chentlich" is one.
  for (const char* item : {"J\xE4hrlich", "Monatlich",
                           "W\xF6"
                           "chentlich"}) {
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  SetWindowString("Monatlich", list);
  // Positions count from 0 in the order added, so "Monatlich" is 1.
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 1);
  GetWindowString(back, list);
  EXPECT_EQ(back, "Monatlich");
  SetWindowString(
      "W\xF6"
      "chentlich",
      list);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 2);
  GetWindowString(back, list);
  EXPECT_EQ(back,
            "W\xF6"
            "chentlich");
  DestroyWindow(list);
}

}  // namespace
