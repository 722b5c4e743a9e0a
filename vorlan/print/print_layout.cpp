// Defaults, copies and the stored record of print layouts and their
// columns, and a database's layout list.
#include "vorlan/print/print_layout.h"

#include "platform/kernel/text.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/record_io.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/engine/dbmanager.h"

namespace {

// The smallest stored records: a version-1 column and a version-1 layout
// with empty texts and no columns.
constexpr int64_t kSmallestColumn = 116;
// A version-1 layout adds up to 9 bytes for Version, Flags and PrintType, 12 for three string
// lengths, 410 for five fonts, 4 for LineColor, 112 for fourteen doubles, 10 for five int16, 4
// single bytes, 16 for LineWidth and CellSpace, 2 for DateAlign, 3 more bytes and 4 for the column
// count: 586. Fields of later versions must stay out of the sum, or CheckCount would refuse valid
// old files.
constexpr int64_t kSmallestLayout = 586;

// The layouts' font: scalable, "Arial", at the screen's resolution.
TChooseFontData LayoutFont(int points, int weight = 0) {
  TChooseFontData font;
  InitChooseFontData(font, points, true, nullptr);
  // Weight 0 keeps the weight that InitChooseFontData left in LogFont; 700 is the Windows weight
  // for bold.
  if (weight != 0) font.LogFont.lfWeight = weight;
  return font;
}

}  // namespace

// The defaults are made once: every column and layout starts from them.
TPrintItem::TPrintItem() {
  static const TChooseFontData font = LayoutFont(10);
  Font = font;
}

// The record has no field tags, so this order and that of Read(TRecordReader&) must match exactly.
// A new field needs a higher Version here, a place at the end and a version test in Read. Version
// changes in the column itself, since a column read from an older record is stored in the current
// format.
void TPrintItem::AppendTo(TRecordWriter& record) {
  Version = 4;
  record.Int32(Version);
  record.String(FieldName);
  record.String(Title);
  record.String(Heading);
  record.Font(Font);
  record.Double(Width);
  record.Double(Height);
  record.UInt8(AutoWidth);
  record.UInt8(AutoHeight);
  record.Int16(Alignment);
  record.UInt8(Sum);
  record.UInt8(Subtotals);
  record.UInt8(MaxWidth);
  record.UInt8(MaxHeight);
  record.UInt8(CenterTitle);
}

void TPrintItem::Write(TBaseFile& file) {
  TRecordWriter record;
  AppendTo(record);
  record.WriteTo(file);
}

// Reads into a copy and moves it over this column only after the last field, so an exception
// leaves before anything here changes. The copy starts from the current values because an older
// record does not set every field.
void TPrintItem::Read(TBaseFile& file) {
  TPrintItem item = *this;
  {
    TRecordReader record(file);
    item.Read(record);
  }
  *this = std::move(item);
}

void TPrintItem::Read(TRecordReader& record) {
  TPrintItem& item = *this;
  item.Version = record.Int32();
  record.String(item.FieldName);
  record.String(item.Title);
  // Heading stands in the middle of the record: without this test a version-1 column would have
  // the first four bytes of its font taken as a string length.
  if (item.Version >= 2) record.String(item.Heading);
  record.Font(item.Font);
  item.Width = record.Double();
  item.Height = record.Double();
  item.AutoWidth = record.UInt8();
  item.AutoHeight = record.UInt8();
  item.Alignment = record.Int16();
  item.Sum = record.UInt8();
  item.Subtotals = record.UInt8();
  // A version-3 column takes these two bytes and fails the next test, so its CenterTitle keeps the
  // value it had.
  if (item.Version >= 3) {
    item.MaxWidth = record.UInt8();
    item.MaxHeight = record.UInt8();
  }
  if (item.Version >= 4) item.CenterTitle = record.UInt8();
}

// Defaults: a table layout, 10-point fonts with bold column titles, 8
// points for the page information, a bold 12-point second title.
TPrintData::TPrintData() {
  static const TChooseFontData normal = LayoutFont(10);
  static const TChooseFontData bold = LayoutFont(10, 700);
  static const TChooseFontData small = LayoutFont(8);
  static const TChooseFontData large = LayoutFont(12, 700);
  ColumnTitleFont = bold;
  FieldFont = normal;
  PageInfoFont = small;
  Title1Font = normal;
  Title2Font = large;
}

// The unique_ptr columns rule out a memberwise copy, so each field is listed by hand. A new field
// must be added here too, or copied layouts would carry its default, and assigned ones their old
// value; the copy constructor and Read(TBaseFile&) both rely on this operator.
TPrintData& TPrintData::operator=(const TPrintData& source) {
  if (this == &source) return *this;
  // The columns are cloned before the old ones go, so a failed allocation here leaves the target
  // untouched.
  std::vector<std::unique_ptr<TPrintItem>> items;
  items.reserve(source.Items.size());
  for (const auto& item : source.Items) items.push_back(std::make_unique<TPrintItem>(*item));
  Items = std::move(items);
  Version = source.Version;
  Flags = source.Flags;
  PrintType = source.PrintType;
  Title1 = source.Title1;
  Title2 = source.Title2;
  Name = source.Name;
  Description = source.Description;
  IgnoreText = source.IgnoreText;
  SortName = source.SortName;
  ColumnTitleFont = source.ColumnTitleFont;
  FieldFont = source.FieldFont;
  PageInfoFont = source.PageInfoFont;
  Title1Font = source.Title1Font;
  Title2Font = source.Title2Font;
  LineColor = source.LineColor;
  LeftMargin = source.LeftMargin;
  RightMargin = source.RightMargin;
  TopMargin = source.TopMargin;
  BottomMargin = source.BottomMargin;
  for (int i = 0; i < 10; ++i) ExtraMeasures[i] = source.ExtraMeasures[i];
  ExtraCounts[0] = source.ExtraCounts[0];
  ExtraCounts[1] = source.ExtraCounts[1];
  Title1Align = source.Title1Align;
  Title2Align = source.Title2Align;
  PageNumberAlign = source.PageNumberAlign;
  DateAlign = source.DateAlign;
  ShowTitle1 = source.ShowTitle1;
  ShowTitle2 = source.ShowTitle2;
  ShowPageNumber = source.ShowPageNumber;
  Reserved1 = source.Reserved1;
  ShowDate = source.ShowDate;
  Reserved2 = source.Reserved2;
  SeparatorLines = source.SeparatorLines;
  LineWidth = source.LineWidth;
  CellSpace = source.CellSpace;
  Landscape = source.Landscape;
  return *this;
}

void TPrintData::AppendTo(TRecordWriter& record) {
  Version = 5;
  record.Int32(Version);
  record.Int32(Flags);
  record.UInt8(PrintType);
  record.String(Title1);
  record.String(Title2);
  record.String(Name);
  record.Font(ColumnTitleFont);
  record.Font(FieldFont);
  record.Font(PageInfoFont);
  record.Font(Title1Font);
  record.Font(Title2Font);
  record.Int32(static_cast<int32_t>(LineColor));
  record.Double(LeftMargin);
  record.Double(RightMargin);
  record.Double(TopMargin);
  record.Double(BottomMargin);
  for (double measure : ExtraMeasures) record.Double(measure);
  for (int16_t count : ExtraCounts) record.Int16(count);
  record.Int16(Title1Align);
  record.Int16(Title2Align);
  record.Int16(PageNumberAlign);
  record.UInt8(ShowTitle1);
  record.UInt8(ShowTitle2);
  record.UInt8(ShowPageNumber);
  record.UInt8(Reserved1);
  record.Double(LineWidth);
  record.Double(CellSpace);
  // The date line's settings stand after the two doubles.
  record.Int16(DateAlign);
  // Reserved2 goes before ShowDate, the reverse of their order in the struct; swapping them would
  // misread every stored layout.
  record.UInt8(Reserved2);
  record.UInt8(ShowDate);
  record.UInt8(SeparatorLines);
  record.UInt8(Landscape);
  record.String(Description);
  record.String(IgnoreText);
  record.String(SortName);
  record.Int32(static_cast<int32_t>(Items.size()));
  for (auto& item : Items) item->AppendTo(record);
}

void TPrintData::Write(TBaseFile& file) {
  TRecordWriter record;
  AppendTo(record);
  record.WriteTo(file);
}

void TPrintData::Read(TBaseFile& file) {
  TPrintData layout = *this;
  {
    TRecordReader record(file);
    layout.Read(record);
  }
  *this = std::move(layout);
}

void TPrintData::Read(TRecordReader& record) {
  TPrintData& layout = *this;
  // The stored columns replace the old ones and each starts from a new TPrintItem, so a field
  // missing from an old column record gets its default, not a value from the column that stood
  // there before.
  layout.Items.clear();
  layout.Version = record.Int32();
  layout.Flags = record.Int32();
  layout.PrintType = record.UInt8();
  record.String(layout.Title1);
  record.String(layout.Title2);
  record.String(layout.Name);
  record.Font(layout.ColumnTitleFont);
  record.Font(layout.FieldFont);
  record.Font(layout.PageInfoFont);
  record.Font(layout.Title1Font);
  record.Font(layout.Title2Font);
  layout.LineColor = static_cast<COLORREF>(record.Int32());
  layout.LeftMargin = record.Double();
  layout.RightMargin = record.Double();
  layout.TopMargin = record.Double();
  layout.BottomMargin = record.Double();
  for (double& measure : layout.ExtraMeasures) measure = record.Double();
  for (int16_t& count : layout.ExtraCounts) count = record.Int16();
  layout.Title1Align = record.Int16();
  layout.Title2Align = record.Int16();
  layout.PageNumberAlign = record.Int16();
  layout.ShowTitle1 = record.UInt8();
  layout.ShowTitle2 = record.UInt8();
  layout.ShowPageNumber = record.UInt8();
  layout.Reserved1 = record.UInt8();
  layout.LineWidth = record.Double();
  layout.CellSpace = record.Double();
  layout.DateAlign = record.Int16();
  layout.Reserved2 = record.UInt8();
  layout.ShowDate = record.UInt8();
  layout.SeparatorLines = record.UInt8();
  // These fields stand before the column count, so each test also keeps the count in step: a
  // version-3 record gives Landscape and Description, and the next four bytes are the count.
  if (layout.Version >= 2) layout.Landscape = record.UInt8();
  if (layout.Version >= 3) record.String(layout.Description);
  if (layout.Version >= 4) record.String(layout.IgnoreText);
  if (layout.Version >= 5) record.String(layout.SortName);
  const int32_t count = record.Int32();
  // Checked before the loop allocates anything: 1000 columns, for example, need at least 116,000
  // bytes of remaining data.
  record.CheckCount(count, kSmallestColumn);
  for (int32_t i = 0; i < count; ++i) {
    auto item = std::make_unique<TPrintItem>();
    item->Read(record);
    layout.Items.push_back(std::move(item));
  }
}

TPrintData* TPrintLayoutList::At(int index) const {
  if (index < 0 || index >= GetLayoutCount()) return nullptr;
  return layouts_[static_cast<size_t>(index)].get();
}

int TPrintLayoutList::IndexOfName(const char* name) const {
  for (int i = 0; i < GetLayoutCount(); ++i) {
    // A null name counts as empty and so finds the first layout with an empty Name. Names need not
    // be unique, as Append does not compare them.
    if (lstrcmpiA(layouts_[static_cast<size_t>(i)]->Name.c_str(), name ? name : "") == 0) return i;
  }
  return -1;
}

TPrintData& TPrintLayoutList::Append(const TPrintData& layout) {
  layouts_.push_back(std::make_unique<TPrintData>(layout));
  return *layouts_.back();
}

bool TPrintLayoutList::Remove(int index) {
  if (index < 0 || index >= GetLayoutCount()) return false;
  // Later layouts move down one index: after removing index 1, the former index 2 is found at 1.
  // Pointers to the removed layout become invalid, those to the others stay good.
  layouts_.erase(layouts_.begin() + index);
  return true;
}

// Adds the stored layouts behind those already in the list, so a caller who wants only the stored
// ones calls Clear first. Failure arrives as the reader's exception, not as false; layouts
// completed before it stay in the list.
bool TPrintLayoutList::ReadLayouts(TBaseFile& file) {
  TRecordReader record(file);
  const uint32_t count = record.UInt32();
  record.CheckCount(count, kSmallestLayout);
  for (uint32_t i = 0; i < count; ++i) {
    auto layout = std::make_unique<TPrintData>();
    layout->Read(record);
    layouts_.push_back(std::move(layout));
  }
  return true;
}

void TPrintLayoutList::WriteLayouts(TBaseFile& file) {
  TRecordWriter record;
  record.UInt32(static_cast<uint32_t>(layouts_.size()));
  for (auto& layout : layouts_) layout->AppendTo(record);
  record.WriteTo(file);
}

void TPrintLayoutList::CopyFrom(const TDBPrintLayoutList& source) {
  if (const auto* list = dynamic_cast<const TPrintLayoutList*>(&source)) *this = *list;
}

TPrintLayoutList& TPrintLayoutList::operator=(const TPrintLayoutList& source) {
  if (this == &source) return *this;
  // The copies are complete before the old layouts are destroyed, so an exception leaves the list
  // as it was. Afterwards, pointers obtained earlier from this list's At are invalid.
  std::vector<std::unique_ptr<TPrintData>> copies;
  copies.reserve(source.layouts_.size());
  for (const auto& layout : source.layouts_) copies.push_back(std::make_unique<TPrintData>(*layout));
  layouts_ = std::move(copies);
  return *this;
}

TPrintLayoutList* PrintLayoutsOf(TDBManager& database) {
  return dynamic_cast<TPrintLayoutList*>(&database.PrintLayouts());
}

void InstallPrintHooks() {
  // The lambda ignores the database it is given; each call makes a new empty list, owned by the
  // caller.
  EngineHooks().makePrintLayouts = [](TDBManager&) -> std::unique_ptr<TDBPrintLayoutList> {
    return std::make_unique<TPrintLayoutList>();
  };
}
