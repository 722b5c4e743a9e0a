// A group-box control and OWL's filter validator: a text is valid when
// every character is in the filter's set ("0-9." : digits and the point;
// ranges as "a-z"). Header-only.
#pragma once

#include <bitset>
#include <string>

#include "platform/owl/owl.h"

class TGroupBox : public TControl {
 public:
  using TControl::TControl;
};

class TFilterValidator : public TValidator {
 public:
  // Reads the set from left to right. "0-9." adds '0' to '9' at i = 0, then goes on at i = 3 and
  // adds the point. A '-' at the very end stands for itself, and a reversed range such as "z-a"
  // adds nothing. A null set allows only the empty text.
  explicit TFilterValidator(const char* set) {
    const std::string text = set ? set : "";
    for (size_t i = 0; i < text.size(); ++i) {
      const auto first = static_cast<unsigned char>(text[i]);
      if (i + 2 < text.size() && text[i + 1] == '-') {
        const auto last = static_cast<unsigned char>(text[i + 2]);
        // The counter is wider than a char, so a range ending at 255 still terminates.
        for (unsigned c = first; c <= last; ++c) allowed_.set(c);
        i += 2;
      } else {
        allowed_.set(first);
      }
    }
  }
  bool IsValid(const char* text) override { return Accepts(text); }
  bool IsValidInput(char* text, bool) override { return Accepts(text); }
  void Error(TWindow* owner) override {
    HWND window = owner ? (owner->GetParentH() ? owner->GetParentH() : owner->GetHandle()) : nullptr;
    ::MessageBoxA(window, "Ungültiges Zeichen in der Eingabe.",
                  "Eingabefehler", MB_OK | MB_ICONEXCLAMATION);
  }
  bool Allows(unsigned char c) const { return allowed_.test(c); }

 private:
  // The empty text passes, a null pointer does not.
  bool Accepts(const char* text) const {
    if (!text) return false;
    for (; *text; ++text)
      if (!allowed_.test(static_cast<unsigned char>(*text))) return false;
    return true;
  }
  std::bitset<256> allowed_;
};
