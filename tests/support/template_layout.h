// The layout check of a dialog template: made on the current platform in
// its dialog font, every visible control lies inside the dialog, no two
// visible controls overlap (a group box may hold others), and no text is
// wider than its static, button, check box or radio button (a wrapping
// static: no taller). GUI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/user/dialog_template.h"

namespace vorlan_test {

// A text that a control shows at run time instead of its template text.
struct LayoutText {
  int id;
  std::string text;  // Windows-1252
};

// The problems found, one line each; empty when the layout is sound.
std::vector<std::string> TemplateLayoutProblems(const DialogTemplate& dialog,
                                                const std::vector<LayoutText>& otherTexts = {});

}  // namespace vorlan_test
