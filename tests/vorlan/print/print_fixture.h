// A small database for the print-out tests: a text field, four number
// fields and a format field, and a PDF printer writing into the scratch
// folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/vorlan/engine/fake_environment.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/print/print_out.h"

class PrintFixture {
 public:
  PrintFixture();
  // Adds a record (marked) with the name and numbers; returns its entry id.
  EntryId AddRow(const std::string& name, double a, double b = 0, double c = 0, double d = 0,
                 const std::string& format = "");
  void AddRows(int count);
  // Rows added between these two enter the tree in one go.
  void BeginBatch();
  void EndBatch();
  // A layout over the name and the four numbers.
  TPrintData Layout(bool autoWidth = true) const;
  std::string PdfPath(const std::string& name) const;

  FakeEnvironment environment;
  TDBManager db;
  TPrinter printer;
  std::vector<TDBFieldInfo*> fields;  // Name, A, B, C, D, Format

 private:
  bool batching_ = false;
  std::vector<TDBCategoryData*> pending_;
};

TPrintItem* AddColumn(TPrintData& layout, const std::string& field, const std::string& title, double width = 40,
                      bool autoWidth = true);
