// The inputs of the main dialog as values, and what the table run and the
// severance computation make of them. Pure: no window is touched, so the
// rules are testable without a dialog.
#pragma once

#include <string>

#include "tarvenko/date_routines.h"
#include "tarvenko/steuer_berechnung.h"

// The controls' contents. An index of -1 means no selection.
struct CalculatorForm {
  std::string start_text;      // 1002 "Bruttolohn Startwert in EUR:"
  std::string end_text;        // 1014 "Bruttolohn Endwert in EUR:", also the severance
  std::string interval_text;   // 1015 "Bruttolohn Intervall in EUR", also years of service
  std::string birth_text;      // 1016 "Geburtsdatum (TT.MM.JJJJ):"
  int year_index = -1;         // 1006: 0 = 2004 ... 3 = 2007
  int period_index = -1;       // 1007: 0 yearly, 1 monthly, 2 weekly, 3 daily
  int class_index = -1;        // 1011: 0 = I ... 5 = VI
  int church_index = -1;       // 1010: 0 none, 1 = 8 %, 2 = 9 %
  int social_index = -1;       // 1012: 0 "Ja", 1 "Nein"
  std::string child_text;      // selected text of 1019, "" without selection
  bool full_taxation = false;  // 1013 checked ("Volle Besteuerung")
};

// The tax year of the year index: index + 2004, and 2002 without a
// selection (the computation has no 2003).
int TaxYearOfIndex(int year_index);

// Church-tax rate of the church index: 8, 9 or 0.
double ChurchRateOfIndex(int church_index);

// Church tax in euro from a church-tax base in cent at `rate` percent.
double ChurchTaxEuro(double church_tax_base, double rate);

// One computation for `year`; the figures in euro.
struct TaxFigures {
  double wage_tax = 0;
  double surcharge = 0;
  double church_tax = 0;
};
TaxFigures ComputeTax(const CInputParms& record, int year, double church_rate);

// What stops "Berechnen" before a worker starts.
enum class FormProblem {
  kNone,
  kBirthDate,  // "Bitte geben Sie ein gültiges Geburtsdatum ein!"
  kAmount,     // kAmountMessage
  kRowCount,   // more than kLargestRowCount rows: kRowCountMessage
};
inline constexpr const char* kBirthDateMessage = "Bitte geben Sie ein gültiges Geburtsdatum ein!";
inline constexpr const char* kAmountMessage =
    "Die Beträge sind zu groß. Bitte geben Sie kleinere Werte für Startwert, Endwert und "
    "Intervall ein!";
FormProblem CheckTableForm(const CalculatorForm& form);

// The most rows one run may make; a larger table is refused before the run.
inline constexpr double kLargestRowCount = 1000000;
// printf form; %s is the row count with thousands points.
inline constexpr const char* kRowCountMessage =
    "Die Tabelle hätte %s Zeilen. Bitte wählen Sie ein größeres Intervall oder einen kleineren "
    "Bereich.";

// The number of rows a run of the form makes: one per step from the start
// to the end, 0 when the end lies below the start.
double TableRowCount(const CalculatorForm& form);
// kRowCountMessage for `rows` rows.
std::string RowCountMessage(double rows);

// Everything one table run needs.
struct TableSettings {
  double start = 0;     // euro
  double end = 0;       // euro
  double interval = 0;  // euro, at least the single-precision 0.1
  CInputParms record{};
  double church_rate = 0;
  int year = 2002;
};

// The smallest interval: the single-precision 0.1.
inline constexpr double kSmallestInterval = 0.10000000149011612;

// Fills `settings` from the form; false when the birth date does not split
// into three parts (the run then makes no rows).
bool BuildTableSettings(const CalculatorForm& form, TableSettings* settings);

// The hidden severance figures of the dialog (1003, 1005, 1008, 1004).
struct SeveranceFigures {
  double wage_tax = 0;
  double surcharge = 0;
  double church_tax = 0;
  double net = 0;
};

// Computes the severance figures; false (nothing computed) when the birth
// date does not split into three parts or an amount is too large to show.
// `today` gives the age that decides the allowance.
bool ComputeSeverance(const CalculatorForm& form, const CalendarDate& today,
                      SeveranceFigures* figures);

// The taxable part of a severance in euro: less 11000 after 20 years of
// service from age 55, less 9000 after 15 years from age 50, else less
// 7200; 0 when nothing is left.
double TaxableSeverance(double severance, int years_of_service, int age);
