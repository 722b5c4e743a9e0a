// The message texts of the expression language. A result of null means
// success; any other result is one of these constants and is told apart by
// its address, never by its characters.
#pragma once

using QX_Message = const char*;

// Test a result with == against these members; a copy of the characters is a different message.
// Since C++17 static constexpr members are inline, so each has one address throughout the program,
// and the comparison depends on that.
class QX_ErrDefs {
 public:
  // Returned where bad_alloc is caught. Being a constant, it can be reported without allocating
  // anything.
  static constexpr char NoMemory[] = "Speicherreservierung fehlgeschlagen";
  // The answer of both Evaluate functions when there is no tree. QX_QueryCache::Matches keeps it
  // in compileError like an evaluation error.
  static constexpr char NoQuery[] = "keine gültige Abfrage definiert";
  static constexpr char EmptyInput[] = "leerer Eingabestring";
  static constexpr char NumberExpected[] = "numerisches Argument erwartet";
  static constexpr char FloatDomain[] = "Gleitkomma-Argument nicht im erlaubten Bereich";
  static constexpr char FloatOverflow[] = "Gleitkomma-Wertebereich überschritten";
  static constexpr char FloatUnderflow[] = "Gleitkomma-Wertebereich unterschritten";
  static constexpr char DivisionByZero[] = "Division durch 0";
  static constexpr char ArithmeticError[] = "Arithmetischer Fehler";
  static constexpr char IntegerRange[] = "Integer-Wertebereich überschritten";
  static constexpr char StringExpected[] = "String-Argument erwartet";
  static constexpr char VarExpected[] = "'var' erwartet";
  static constexpr char VariableNameExpected[] = "Variablen-Name erwartet";
  static constexpr char TooManyDefinitions[] =
      "maximal mögliche Anzahl an Definitionen überschritten";
  static constexpr char AlreadyDefined[] = "Identifier ist bereits definiert";
  static constexpr char UnknownIdentifier[] = "unbekannter Identifier";
  // QX_QueryCache returns it for a negative index or one past the last field; 4095, the entry's
  // name, is exempt.
  static constexpr char IllegalFieldIndex[] = "illegaler Feldindex";
  // What the base class answers to each field read, since QueryExpr has no fields until a derived
  // class overrides GetField.
  static constexpr char FieldAccessFailed[] = "Feld-Zugriff fehlgeschlagen";
  // Also the single answer of QX_QueryCache::SetField when a write returns false, whatever the
  // cause was.
  static constexpr char AssignmentFailed[] = "Zuweisung fehlgeschlagen";
  static constexpr char ReadOnlyField[] = "Zuweisung an schreibgeschütztes Feld";
  static constexpr char NameTooLong[] = "Eingabe-Name zu lang";
  static constexpr char StringTooLong[] = "Eingabe-String zu lang";
  static constexpr char MissingQuote[] = "fehlendes Anführungszeichen am Stringende";
  static constexpr char IllegalCharacter[] = "illegales Zeichen";
  static constexpr char SyntaxError[] = "Syntax Fehler";
  static constexpr char IllegalAssignment[] = "illegale Zuweisung";
  static constexpr char AssignmentExpected[] = "':=' Zuweisung";
  // The texts with "erwartet" name only what is missing; the place has to be asked for with
  // GetErrorPos and GetErrorToken.
  static constexpr char ThenExpected[] = "'then' erwartet";
  static constexpr char DoExpected[] = "'do' erwartet";
  static constexpr char UntilExpected[] = "'until' erwartet";
  static constexpr char SemicolonExpected[] = "';' erwartet";
  static constexpr char ColonExpected[] = "':' erwartet";
  static constexpr char BraceExpected[] = "'}' erwartet";
  static constexpr char ParenthesisExpected[] = "')' erwartet";
  static constexpr char BracketOpenExpected[] = "'[' erwartet";
  static constexpr char BracketCloseExpected[] = "']' erwartet";
  static constexpr char ParameterListOpenExpected[] = "'(' als Anfang der Parameterliste erwartet";
  static constexpr char ParameterExpected[] = "',' bzw. Parameter erwartet";
  static constexpr char ParameterListCloseExpected[] = "')' als Ende der Parameterliste erwartet";
  static constexpr char CancelledByUser[] = "Abbruch durch Benutzer!";
  // The 41st constant and the last with a place in the table; with the null entry 0 that makes the
  // 42 of Messages. Another numbered message needs that size raised.
  static constexpr char InvalidStringIndex[] = "Zugriff auf ungültigen Index in der Zeichenkette!";
  // An evaluation that passed its budget (QX_EvaluationBudget); not in the
  // message table.
  static constexpr char TooMuchWork[] = "Abbruch: Rechenaufwand zu groß";

  // The messages in the order of the message table, 1 to 41 (entry 0 is null).
  static const char* const Messages[42];
};
