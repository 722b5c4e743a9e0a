/*
 * Builds a small database of marked rows and a matching five-column layout for tests that print.
 * The constructor inserts the fields in a fixed order and keeps their pointers, and AddRow picks
 * them by index: 0 is the name, 1 to 4 the numbers, 5 the format. Each row becomes a record and an
 * entry, which joins the views at once or waits in pending_ while a batch is open. Layout names
 * its columns by field name, so the names there must match those in the constructor.
 */
#include "tests/vorlan/print/print_fixture.h"

#include <algorithm>
#include <cstdio>

#include "platform/user/user.h"
#include "tests/platform/gdi/gdi_test_support.h"
#include "tests/support/test_support.h"

PrintFixture::PrintFixture() {
  GetCurrentWindowThreadId();
  CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);  // starts Qt
  for (auto [name, type] : std::vector<std::pair<const char*, int16_t>>{
           {"Name", kDataTypeText}, {"A", kDataTypeNumber}, {"B", kDataTypeNumber}, {"C", kDataTypeNumber},
           {"D", kDataTypeNumber}, {"Format", kDataTypeText}}) {
    TDBFieldInfo field;
    field.name = name;
    field.type.dataType = type;
    fields.push_back(db.InsertField(field, -1));
  }
  printer.GetSetup().DeviceName = "PDF";
}

EntryId PrintFixture::AddRow(const std::string& name, double a, double b, double c, double d,
                             const std::string& format) {
  TDBRecordData* record = db.NewRecord(name.c_str());
  record->SetValue(fields[0]->valuePosition, name.c_str());
  double numbers[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    char text[64];
    // Numbers are stored as text with the field's own decimals: 12345.5 becomes "12345.50" with
    // two. A negative count is raised to 0, since printf would take a negative precision as none
    // given and print six decimals.
    snprintf(text, sizeof text, "%.*f", std::max<int>(0, fields[1 + i]->type.decimals), numbers[i]);
    record->SetValue(fields[1 + i]->valuePosition, text);
  }
  record->SetValue(fields[5]->valuePosition, format.c_str());
  TDBCategoryData* entry = db.NewEntry(-2, record->recordId, false, -1, -1);
  entry->mark = 1;
  // Inside a batch the returned entry id is already usable, but the entry is in no view until
  // EndBatch.
  if (batching_) {
    pending_.push_back(entry);
  } else {
    std::vector<TDBCategoryData*> one = {entry};
    db.AddEntriesToViews(one, false);
  }
  return entry->entryId;
}

void PrintFixture::AddRows(int count) {
  BeginBatch();
  // Column A counts from 1 and B from 0, so i = 2 gives "Zeile 3", 3, 2001, 12345.5 and -2.
  for (int i = 0; i < count; ++i)
    AddRow("Zeile " + std::to_string(i + 1), i + 1, 1000.5 * i, 12345.5, -i);
  EndBatch();
}

void PrintFixture::BeginBatch() { batching_ = true; }

void PrintFixture::EndBatch() {
  batching_ = false;
  db.AddEntriesToViews(pending_, false);
  // Without this a second batch would add the entries of the first one again.
  pending_.clear();
}

TPrintItem* AddColumn(TPrintData& layout, const std::string& field, const std::string& title, double width,
                      bool autoWidth) {
  auto item = std::make_unique<TPrintItem>();
  item->FieldName = field;
  item->Title = title;
  item->Width = width;
  item->AutoWidth = autoWidth;
  layout.Items.push_back(std::move(item));
  // The layout owns the item. The pointer survives later AddColumn calls, because a growing vector
  // moves the unique_ptrs and not the items.
  return layout.Items.back().get();
}

TPrintData PrintFixture::Layout(bool autoWidth) const {
  TPrintData layout;
  layout.Title1 = "Lohnsteuertabelle";
  layout.Title2 = "Monat";
  AddColumn(layout, "Name", "Name", 40, autoWidth);
  for (const char* f : {"A", "B", "C", "D"}) AddColumn(layout, f, std::string("Spalte ") + f, 30, autoWidth);
  return layout;
}

std::string PrintFixture::PdfPath(const std::string& name) const { return vorlan_test::ScratchDir() + "/" + name; }
