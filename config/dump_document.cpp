#include "config/dump_document.h"

#include <algorithm>
#include <tuple>

#include "config/texts.h"
#include "config/utf.h"
#include "link/bytes.h"
#include "printerdata/decoders.h"
#include "printerfile/printer.h"

namespace velmo::config {

namespace {

// A printer text as the dump keeps it: the reply's bytes, and their reading where the bytes
// can be read in the ANSI code page.
printerfile::Text TextOf(const Transaction& read) {
  const std::vector<uint8_t>& bytes = read.reply.bytes;
  printerfile::Text text;
  if (const std::optional<std::u16string> reading = DecodeText(bytes, read.capacity)) text.text = ToUtf8(*reading);
  text.bytes = std::string(bytes.begin(), bytes.end());
  return text;
}

printerfile::Group Group(const DumpSource& source, uint8_t g) {
  const ParamGroupTable& table = source.data.ParamGroup[g];
  const ParamRowPlan& page = source.pages[g];
  printerfile::Group group;
  group.count = table.count;
  // A page can show only a row that is an entry of both lists; the monitor shows the first
  // `shown` of them. Every other entry is kept, without a label, so that the simulated
  // printer sends the same lists.
  const std::size_t params = table.paramIndex.size();
  const std::size_t bases = table.textBase.size();
  group.shown = static_cast<int>(ShownRowCount(table.count, std::min(params, bases)));
  // Two lists that disagree, in their length or their count byte, are kept as they came.
  // (The group's count is the later list's, which the monitor reads.)
  std::array<printerfile::List, 2> lists;
  for (std::size_t k = 0; k < 2; ++k) {
    const std::optional<std::size_t> announced = page.lists[k].fill.announced;
    lists[k].count = announced ? static_cast<int8_t>(*announced) : table.count;
    lists[k].entries = static_cast<uint32_t>(k == 0 ? params : bases);
  }
  if (params != bases || lists[0].count != lists[1].count) group.lists = lists;
  group.rows.emplace(std::max(params, bases));
  for (std::size_t i = 0; i < group.rows->size(); ++i) {
    printerfile::Row& row = (*group.rows)[i];
    if (i < params) row.param = table.paramIndex[i];
    // Labels exist for the rows the page showed; the printer was not asked for the others.
    if (i < page.rows.size()) row.label = std::make_shared<const printerfile::Text>(TextOf(page.rows[i].labelRead.transaction));
    if (i < bases) row.base = table.textBase[i];
    if (i >= params) continue;
    if (const ParamLimit* limit = source.data.Limit(table.paramIndex[i])) {
      std::tie(row.min, row.max, row.def) = std::tuple(limit->minimum, limit->maximum, limit->def);
    }
    if (const int32_t* value = source.data.Value(table.paramIndex[i])) row.value = *value;
    if (i >= page.rows.size()) continue;
    const ParamRow& shown = page.rows[i];
    if (shown.selection >= 0 && static_cast<std::size_t>(shown.selection) < shown.items.size()) {
      row.valueName = ToUtf8(shown.items[static_cast<std::size_t>(shown.selection)]);
    }
  }
  return group;
}

}  // namespace

JsonValue DumpDocument(const DumpSource& source) {
  const PrinterData& data = source.data;
  printerfile::Document doc;
  doc.comment = texts::kDumpComment;
  for (const std::u16string& warning : source.warnings) doc.warnings.push_back(ToUtf8(warning));
  if (source.texts.firmware) doc.firmware = TextOf(*source.texts.firmware);
  if (source.codePage > 0) doc.codePage = source.codePage;
  for (int32_t word : data.StatusWords) doc.statusWords.push_back(static_cast<uint32_t>(word));
  for (uint8_t g = 0; g < kGroupCount; ++g) doc.groups.push_back(Group(source, g));

  const std::size_t count = std::max(data.ParamLimits.size(), data.pnt_params.size());
  doc.parameters.resize(count);
  // Each parameter is named, for the reader, by the label of the first row that shows it.
  for (uint8_t g = 0; g < kGroupCount; ++g) {
    for (const ParamRow& row : source.pages[g].rows) {
      const Transaction& read = row.labelRead.transaction;
      const std::optional<std::u16string> text = DecodeText(read.reply.bytes, read.capacity);
      if (text && row.param < count && !doc.parameters[row.param].name) doc.parameters[row.param].name = ToUtf8(*text);
    }
  }
  for (std::size_t p = 0; p < count; ++p) {
    printerfile::Parameter& parameter = doc.parameters[p];
    if (const ParamLimit* limit = data.Limit(p)) {
      std::tie(parameter.min, parameter.max, parameter.def) = std::tuple(limit->minimum, limit->maximum, limit->def);
    }
    if (const int32_t* value = data.Value(p)) parameter.value = *value;
  }
  if (data.ParamLimits.size() < count) doc.limitsCount = static_cast<uint32_t>(data.ParamLimits.size());
  if (data.pnt_params.size() < count) doc.valuesCount = static_cast<uint32_t>(data.pnt_params.size());
  for (const auto& [n, read] : source.texts.valueTexts) doc.valueTexts[n] = TextOf(read);

  // The image the monitor kept (a reply of at least 4 bytes): its data, and its last word
  // as it came, right or wrong.
  if (data.EdsImage.size() >= 4) {
    const std::vector<uint8_t>& image = data.EdsImage;
    doc.eds = printerfile::Eds{std::vector<uint8_t>(image.begin(), image.end() - 4), std::nullopt,
                               ReadLe32(&image[image.size() - 4])};
  }
  return printerfile::ToValue(doc);
}

}  // namespace velmo::config
