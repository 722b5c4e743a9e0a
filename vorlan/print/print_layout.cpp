// Defaults, copies and the stored record of print layouts and their
// columns, and a database's layout list.
#include "vorlan/print/print_layout.h"

#include <climits>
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

// A record assembled in memory and written with one transfer.
class TRecordBytes {
 public:
  void Int16(int16_t value) { Little(static_cast<uint16_t>(value), 2); }
  void Int32(int32_t value) { Little(static_cast<uint32_t>(value), 4); }
  void UInt8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void Double(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Little(bits, 8);
  }
  // The serialised string of text up to its first NUL.
  void String(const std::string& text) {
    const size_t n = std::strlen(text.c_str());
    if (n > static_cast<size_t>(INT32_MAX)) throw TReadWriteException();
    Int32(static_cast<int32_t>(n));
    bytes_.append(text.c_str(), n);
  }
  void Font(const TChooseFontData& font) {
    uint8_t record[kFontRecordSize];
    EncodeFontRecord(font, record);
    bytes_.append(reinterpret_cast<const char*>(record), kFontRecordSize);
  }
  void WriteTo(TBaseFile& file) {
    if (bytes_.size() > static_cast<size_t>(INT32_MAX)) throw TReadWriteException();
    if (!bytes_.empty()) file.Write(bytes_.data(), static_cast<int32_t>(bytes_.size()));
    bytes_.clear();
  }

 private:
  void Little(uint64_t value, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<char>(value >> (8 * i)));
  }
  std::string bytes_;
};

// Decodes fixed fields from a block read with one transfer.
class TBlockReader {
 public:
  explicit TBlockReader(const uint8_t* bytes) : p_(bytes) {}
  int16_t Int16() { return static_cast<int16_t>(Take<uint16_t>(2)); }
  int32_t Int32() { return static_cast<int32_t>(Take<uint32_t>(4)); }
  uint8_t UInt8() { return *p_++; }
  double Double() {
    const uint64_t bits = Take<uint64_t>(8);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
  }
  void Font(TChooseFontData& font) {
    DecodeFontRecord(*reinterpret_cast<const uint8_t(*)[kFontRecordSize]>(p_), font);
    p_ += kFontRecordSize;
  }

 private:
  template <class T>
  T Take(int n) {
    T value = 0;
    for (int i = 0; i < n; ++i) value |= static_cast<T>(static_cast<T>(p_[i]) << (8 * i));
    p_ += n;
    return value;
  }
  const uint8_t* p_;
};

int32_t GetInt32(TBaseFile& file) {
  uint8_t bytes[4];
  file.Read(bytes, 4);
  return static_cast<int32_t>(GetLE32(bytes));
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

namespace {

// The column record (version 4) appended to a record being assembled.
void AppendColumn(TPrintItem& item, TRecordBytes& record) {
  item.Version = 4;
  record.Int32(item.Version);
  record.String(item.FieldName);
  record.String(item.Title);
  record.String(item.Heading);
  record.Font(item.Font);
  record.Double(item.Width);
  record.Double(item.Height);
  record.UInt8(item.AutoWidth);
  record.UInt8(item.AutoHeight);
  record.Int16(item.Alignment);
  record.UInt8(item.Sum);
  record.UInt8(item.Subtotals);
  record.UInt8(item.MaxWidth);
  record.UInt8(item.MaxHeight);
  record.UInt8(item.CenterTitle);
}

}  // namespace

void TPrintItem::Write(TBaseFile& file) {
  TRecordBytes record;
  AppendColumn(*this, record);
  record.WriteTo(file);
}

// Fixed part after the texts: font, two doubles, six bytes; then one byte
// per version gate.
constexpr int32_t kColumnFixedPart = kFontRecordSize + 16 + 6;

void TPrintItem::Read(TBaseFile& file) {
  const int32_t version = GetInt32(file);
  std::string fieldName, title, heading = Heading;
  BaseFileReadString(fieldName, file);
  BaseFileReadString(title, file);
  if (version >= 2) BaseFileReadString(heading, file);
  uint8_t block[kColumnFixedPart + 3];
  file.Read(block, kColumnFixedPart + (version >= 3 ? 2 : 0) + (version >= 4 ? 1 : 0));
  // Nothing changes before the whole record is read.
  TBlockReader fixed(block);
  Version = version;
  FieldName = std::move(fieldName);
  Title = std::move(title);
  Heading = std::move(heading);
  fixed.Font(Font);
  Width = fixed.Double();
  Height = fixed.Double();
  AutoWidth = fixed.UInt8();
  AutoHeight = fixed.UInt8();
  Alignment = fixed.Int16();
  Sum = fixed.UInt8();
  Subtotals = fixed.UInt8();
  if (version >= 3) {
    MaxWidth = fixed.UInt8();
    MaxHeight = fixed.UInt8();
  }
  if (version >= 4) CenterTitle = fixed.UInt8();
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
  TRecordBytes record;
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
  record.Int32(LineColor);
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
  record.UInt8(Reserved2);
  record.UInt8(ShowDate);
  record.UInt8(SeparatorLines);
  record.UInt8(Landscape);
  record.String(Description);
  record.String(IgnoreText);
  record.String(SortName);
  record.Int32(static_cast<int32_t>(Items.size()));
  for (TPrintItem& item : Items) AppendColumn(item, record);
  record.WriteTo(file);
}

// Fixed parts: version, flags and type; the five fonts and fields 12 to
// 41.
constexpr int32_t kLayoutHead = 9;
constexpr int32_t kLayoutFixedPart = 5 * kFontRecordSize + 151;

void TPrintData::Read(TBaseFile& file) {
  TPrintData layout = *this;
  uint8_t head[kLayoutHead];
  file.Read(head, kLayoutHead);
  TBlockReader first(head);
  layout.Version = first.Int32();
  layout.Flags = first.Int32();
  layout.PrintType = first.UInt8();
  BaseFileReadString(layout.Title1, file);
  BaseFileReadString(layout.Title2, file);
  BaseFileReadString(layout.Name, file);
  uint8_t block[kLayoutFixedPart + 1];
  file.Read(block, kLayoutFixedPart + (layout.Version >= 2 ? 1 : 0));
  TBlockReader fixed(block);
  fixed.Font(layout.ColumnTitleFont);
  fixed.Font(layout.FieldFont);
  fixed.Font(layout.PageInfoFont);
  fixed.Font(layout.Title1Font);
  fixed.Font(layout.Title2Font);
  layout.LineColor = fixed.Int32();
  layout.LeftMargin = fixed.Double();
  layout.RightMargin = fixed.Double();
  layout.TopMargin = fixed.Double();
  layout.BottomMargin = fixed.Double();
  for (double& measure : layout.ExtraMeasures) measure = fixed.Double();
  for (int16_t& count : layout.ExtraCounts) count = fixed.Int16();
  layout.Title1Align = fixed.Int16();
  layout.Title2Align = fixed.Int16();
  layout.PageNumberAlign = fixed.Int16();
  layout.ShowTitle1 = fixed.UInt8();
  layout.ShowTitle2 = fixed.UInt8();
  layout.ShowPageNumber = fixed.UInt8();
  layout.Reserved1 = fixed.UInt8();
  layout.LineWidth = fixed.Double();
  layout.CellSpace = fixed.Double();
  layout.DateAlign = fixed.Int16();
  layout.Reserved2 = fixed.UInt8();
  layout.ShowDate = fixed.UInt8();
  layout.SeparatorLines = fixed.UInt8();
  if (layout.Version >= 2) layout.Landscape = fixed.UInt8();
  if (layout.Version >= 3) BaseFileReadString(layout.Description, file);
  if (layout.Version >= 4) BaseFileReadString(layout.IgnoreText, file);
  if (layout.Version >= 5) BaseFileReadString(layout.SortName, file);
  const int32_t count = GetInt32(file);
  BaseFileCheckCount(file, count, kSmallestColumn);
  std::vector<TPrintItem> items;
  for (int32_t i = 0; i < count; ++i) {
    items.emplace_back();
    items.back().Read(file);
  }
  layout.Items = std::move(items);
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
