// Defaults, copies and the stored record of print layouts and their
// columns, and a database's layout list.
#include "vorlan/print/print_layout.h"

#include <cstring>

#include "platform/kernel/text.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/engine/dbmanager.h"

namespace {

// The smallest stored records: a version-1 column and a version-1 layout
// with empty texts and no columns.
constexpr int64_t kSmallestColumn = 116;
constexpr int64_t kSmallestLayout = 586;

void PutInt16(TBaseFile& file, int16_t value) {
  uint8_t bytes[2];
  PutLE16(bytes, static_cast<uint16_t>(value));
  file.Write(bytes, 2);
}
void PutInt32(TBaseFile& file, int32_t value) {
  uint8_t bytes[4];
  PutLE32(bytes, static_cast<uint32_t>(value));
  file.Write(bytes, 4);
}
void PutUInt8(TBaseFile& file, uint8_t value) { file.Write(&value, 1); }
void PutDouble(TBaseFile& file, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  file.Write(bytes, 8);
}

int16_t GetInt16(TBaseFile& file) {
  uint8_t bytes[2];
  file.Read(bytes, 2);
  return static_cast<int16_t>(GetLE16(bytes));
}
int32_t GetInt32(TBaseFile& file) {
  uint8_t bytes[4];
  file.Read(bytes, 4);
  return static_cast<int32_t>(GetLE32(bytes));
}
uint8_t GetUInt8(TBaseFile& file) {
  uint8_t value;
  file.Read(&value, 1);
  return value;
}
double GetDouble(TBaseFile& file) {
  uint8_t bytes[8];
  file.Read(bytes, 8);
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

// The layouts' font: scalable, "Arial", at the screen's resolution.
TChooseFontData LayoutFont(int points, int weight = 0) {
  TChooseFontData font;
  InitChooseFontData(font, points, true, nullptr);
  if (weight != 0) font.LogFont.lfWeight = weight;
  return font;
}

}  // namespace

// The defaults are made once: every column and layout starts from them.
TPrintItem::TPrintItem() {
  static const TChooseFontData font = LayoutFont(10);
  Font = font;
}

void TPrintItem::Write(TBaseFile& file) {
  Version = 4;
  PutInt32(file, Version);
  BaseFileWriteString(FieldName, file);
  BaseFileWriteString(Title, file);
  BaseFileWriteString(Heading, file);
  BaseFileWriteFont(Font, file);
  PutDouble(file, Width);
  PutDouble(file, Height);
  PutUInt8(file, AutoWidth);
  PutUInt8(file, AutoHeight);
  PutInt16(file, Alignment);
  PutUInt8(file, Sum);
  PutUInt8(file, Subtotals);
  PutUInt8(file, MaxWidth);
  PutUInt8(file, MaxHeight);
  PutUInt8(file, CenterTitle);
}

void TPrintItem::Read(TBaseFile& file) {
  TPrintItem item = *this;
  item.Version = GetInt32(file);
  BaseFileReadString(item.FieldName, file);
  BaseFileReadString(item.Title, file);
  if (item.Version >= 2) BaseFileReadString(item.Heading, file);
  BaseFileReadFont(item.Font, file);
  item.Width = GetDouble(file);
  item.Height = GetDouble(file);
  item.AutoWidth = GetUInt8(file);
  item.AutoHeight = GetUInt8(file);
  item.Alignment = GetInt16(file);
  item.Sum = GetUInt8(file);
  item.Subtotals = GetUInt8(file);
  if (item.Version >= 3) {
    item.MaxWidth = GetUInt8(file);
    item.MaxHeight = GetUInt8(file);
  }
  if (item.Version >= 4) item.CenterTitle = GetUInt8(file);
  *this = std::move(item);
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

void TPrintData::Write(TBaseFile& file) {
  Version = 5;
  PutInt32(file, Version);
  PutInt32(file, Flags);
  PutUInt8(file, PrintType);
  BaseFileWriteString(Title1, file);
  BaseFileWriteString(Title2, file);
  BaseFileWriteString(Name, file);
  BaseFileWriteFont(ColumnTitleFont, file);
  BaseFileWriteFont(FieldFont, file);
  BaseFileWriteFont(PageInfoFont, file);
  BaseFileWriteFont(Title1Font, file);
  BaseFileWriteFont(Title2Font, file);
  PutInt32(file, LineColor);
  PutDouble(file, LeftMargin);
  PutDouble(file, RightMargin);
  PutDouble(file, TopMargin);
  PutDouble(file, BottomMargin);
  for (double measure : ExtraMeasures) PutDouble(file, measure);
  for (int16_t count : ExtraCounts) PutInt16(file, count);
  PutInt16(file, Title1Align);
  PutInt16(file, Title2Align);
  PutInt16(file, PageNumberAlign);
  PutUInt8(file, ShowTitle1);
  PutUInt8(file, ShowTitle2);
  PutUInt8(file, ShowPageNumber);
  PutUInt8(file, Reserved1);
  PutDouble(file, LineWidth);
  PutDouble(file, CellSpace);
  // The date line's settings stand after the two doubles.
  PutInt16(file, DateAlign);
  PutUInt8(file, Reserved2);
  PutUInt8(file, ShowDate);
  PutUInt8(file, SeparatorLines);
  PutUInt8(file, Landscape);
  BaseFileWriteString(Description, file);
  BaseFileWriteString(IgnoreText, file);
  BaseFileWriteString(SortName, file);
  PutInt32(file, static_cast<int32_t>(Items.size()));
  for (TPrintItem& item : Items) item.Write(file);
}

void TPrintData::Read(TBaseFile& file) {
  TPrintData layout = *this;
  layout.Items.clear();
  layout.Version = GetInt32(file);
  layout.Flags = GetInt32(file);
  layout.PrintType = GetUInt8(file);
  BaseFileReadString(layout.Title1, file);
  BaseFileReadString(layout.Title2, file);
  BaseFileReadString(layout.Name, file);
  BaseFileReadFont(layout.ColumnTitleFont, file);
  BaseFileReadFont(layout.FieldFont, file);
  BaseFileReadFont(layout.PageInfoFont, file);
  BaseFileReadFont(layout.Title1Font, file);
  BaseFileReadFont(layout.Title2Font, file);
  layout.LineColor = GetInt32(file);
  layout.LeftMargin = GetDouble(file);
  layout.RightMargin = GetDouble(file);
  layout.TopMargin = GetDouble(file);
  layout.BottomMargin = GetDouble(file);
  for (double& measure : layout.ExtraMeasures) measure = GetDouble(file);
  for (int16_t& count : layout.ExtraCounts) count = GetInt16(file);
  layout.Title1Align = GetInt16(file);
  layout.Title2Align = GetInt16(file);
  layout.PageNumberAlign = GetInt16(file);
  layout.ShowTitle1 = GetUInt8(file);
  layout.ShowTitle2 = GetUInt8(file);
  layout.ShowPageNumber = GetUInt8(file);
  layout.Reserved1 = GetUInt8(file);
  layout.LineWidth = GetDouble(file);
  layout.CellSpace = GetDouble(file);
  layout.DateAlign = GetInt16(file);
  layout.Reserved2 = GetUInt8(file);
  layout.ShowDate = GetUInt8(file);
  layout.SeparatorLines = GetUInt8(file);
  if (layout.Version >= 2) layout.Landscape = GetUInt8(file);
  if (layout.Version >= 3) BaseFileReadString(layout.Description, file);
  if (layout.Version >= 4) BaseFileReadString(layout.IgnoreText, file);
  if (layout.Version >= 5) BaseFileReadString(layout.SortName, file);
  const int32_t count = GetInt32(file);
  BaseFileCheckCount(file, count, kSmallestColumn);
  for (int32_t i = 0; i < count; ++i) {
    TPrintItem item;
    item.Read(file);
    layout.Items.push_back(std::move(item));
  }
  *this = std::move(layout);
}

TPrintData* TPrintLayoutList::At(int index) const {
  if (index < 0 || index >= GetLayoutCount()) return nullptr;
  return layouts_[static_cast<size_t>(index)].get();
}

int TPrintLayoutList::IndexOfName(const char* name) const {
  for (int i = 0; i < GetLayoutCount(); ++i) {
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
  layouts_.erase(layouts_.begin() + index);
  return true;
}

void TPrintLayoutList::ReadLayouts(TBaseFile& file) {
  uint8_t bytes[4];
  file.Read(bytes, 4);
  const uint32_t count = GetLE32(bytes);
  BaseFileCheckCount(file, count, kSmallestLayout);
  for (uint32_t i = 0; i < count; ++i) {
    auto layout = std::make_unique<TPrintData>();
    layout->Read(file);
    layouts_.push_back(std::move(layout));
  }
}

void TPrintLayoutList::WriteLayouts(TBaseFile& file) {
  uint8_t bytes[4];
  PutLE32(bytes, static_cast<uint32_t>(layouts_.size()));
  file.Write(bytes, 4);
  for (auto& layout : layouts_) layout->Write(file);
}

void TPrintLayoutList::CopyFrom(const TDBPrintLayoutList& source) {
  if (const auto* list = dynamic_cast<const TPrintLayoutList*>(&source)) *this = *list;
}

TPrintLayoutList& TPrintLayoutList::operator=(const TPrintLayoutList& source) {
  if (this == &source) return *this;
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
  EngineHooks().makePrintLayouts = [](TDBManager&) -> std::unique_ptr<TDBPrintLayoutList> {
    return std::make_unique<TPrintLayoutList>();
  };
}
