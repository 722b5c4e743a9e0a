// The diagnostic form of the nodes: one line per leaf, "name(" ... ")" around
// the children of the others, two spaces per level.
#include <vector>

#include "vorlan/query/query.h"

namespace {

// Writes an expression tree as indented text, each node through its own Print. Leaves write one
// line; the other nodes write an opening line, pass their children to PrintChild one level deeper
// and close at their own level. PrintChild leaves out null children, so a missing part shows only
// as fewer lines. Sequences replace the descent into their left child by a loop.
void PrintChild(const QX_Expression* child, std::ostream& stream, int level) {
  if (child != nullptr) child->Print(stream, level);
}

}  // namespace

std::ostream& QX_StrExpr::Print(std::ostream& stream, int level) const {
  return Indent(stream, level) << "str(\"" << Text() << "\"," << (Borrowed ? 1 : 0) << ")\n";
}

std::ostream& QX_NumExpr::Print(std::ostream& stream, int level) const {
  char text[32];
  // The array length is part of NumberToText's parameter type, so text must stay exactly 32 bytes.
  NumberToText(Value, text);
  return Indent(stream, level) << "num(" << text << ")\n";
}

std::ostream& QX_VarExpr::Print(std::ostream& stream, int level) const {
  return Indent(stream, level) << "var('" << Entry->Name << "')\n";
}

std::ostream& QX_FncExpr::Print(std::ostream& stream, int level) const {
  Indent(stream, level) << "fnc '" << Entry->Name << "' (\n";
  for (const QX_Expression* argument : Arguments) PrintChild(argument, stream, level + 1);
  return Indent(stream, level) << ")\n";
}

std::ostream& QX_FIdxExpr::Print(std::ostream& stream, int level) const {
  return Indent(stream, level) << "@(" << Index << ")\n";
}

std::ostream& QX_FArrExpr::Print(std::ostream& stream, int level) const {
  Indent(stream, level) << "field (\n";
  PrintChild(IndexExpr, stream, level + 1);
  return Indent(stream, level) << ")\n";
}

std::ostream& QX_UnaryExpr::Print(std::ostream& stream, int level) const {
  Indent(stream, level) << Name() << "(\n";
  PrintChild(Operand, stream, level + 1);
  return Indent(stream, level) << ")\n";
}

std::ostream& QX_BinaryExpr::Print(std::ostream& stream, int level) const {
  Indent(stream, level) << Name() << "(\n";
  PrintChild(Left, stream, level + 1);
  PrintChild(Right, stream, level + 1);
  return Indent(stream, level) << ")\n";
}

std::ostream& QX_SeqExpr::Print(std::ostream& stream, int level) const {
  // The same form as the recursive one, written in a loop over the chain.
  std::vector<const QX_SeqExpr*> chain{this};
  // Collects sequences nested on the left side, outermost first, up to a null or another kind; the
  // cast rests on this kind test.
  while (chain.back()->Left != nullptr && chain.back()->Left->Kind() == 8)
    chain.push_back(static_cast<const QX_SeqExpr*>(chain.back()->Left));
  for (size_t i = 0; i < chain.size(); ++i) Indent(stream, level + static_cast<int>(i)) << "seq(\n";
  PrintChild(chain.back()->Left, stream, level + static_cast<int>(chain.size()));
  // Closes from the innermost outwards. For seq(seq(a, b), c) at level 0, a and b stand at level
  // 2, the first ")" and c at level 1, the last ")" at level 0.
  for (size_t i = chain.size(); i-- > 0;) {
    PrintChild(chain[i]->Right, stream, level + static_cast<int>(i) + 1);
    Indent(stream, level + static_cast<int>(i)) << ")\n";
  }
  return stream;
}

std::ostream& QX_TernaryExpr::Print(std::ostream& stream, int level) const {
  Indent(stream, level) << Name() << "(\n";
  PrintChild(First, stream, level + 1);
  PrintChild(Second, stream, level + 1);
  PrintChild(Third, stream, level + 1);
  return Indent(stream, level) << ")\n";
}
