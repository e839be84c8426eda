#include "config/dump_document.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "config/texts.h"
#include "config/utf.h"
#include "link/bytes.h"
#include "printerdata/decoders.h"

namespace velmo::config {

JsonValue TextJson(const Transaction& read) {
  const std::vector<uint8_t>& bytes = read.reply.bytes;
  JsonValue text = JsonValue::Object();
  if (const std::optional<std::u16string> reading = DecodeText(bytes, read.capacity)) {
    text.Add("text", JsonValue::String(ToUtf8(*reading)));
  }
  text.Add("hex", JsonValue::String(HexBytes(bytes.data(), bytes.size())));
  return text;
}

namespace {

void AddLimits(JsonValue& object, const ParamLimit& limit) {
  object.Add("min", JsonValue::Int(limit.minimum));
  object.Add("max", JsonValue::Int(limit.maximum));
  object.Add("default", JsonValue::Int(limit.def));
}

JsonValue Group(const DumpSource& source, uint8_t g) {
  const ParamGroupTable& table = source.data.ParamGroup[g];
  const ParamRowPlan& page = source.pages[g];
  JsonValue group = JsonValue::Object();
  group.Add("count", JsonValue::Int(table.count));
  // A page can show only a row that is an entry of both lists; the monitor shows the first
  // `shown` of them (the count as it reads it, at most 30). Every other entry is kept,
  // without a label, so that the simulated printer sends the same lists.
  const std::size_t params = table.paramIndex.size();
  const std::size_t bases = table.textBase.size();
  group.Add("shown", JsonValue::Int(static_cast<int64_t>(ShownRowCount(table.count, std::min(params, bases)))));
  // Two lists that disagree, in their length or their count byte, are kept as they came:
  // each list's count byte and entries. (The group's count is the later list's, which the
  // monitor reads.)
  std::array<int64_t, 2> counts{table.count, table.count};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::vector<uint8_t>& reply = page.lists[k].transaction.reply.bytes;
    if (page.lists[k].transaction.Ran() && !reply.empty()) counts[k] = static_cast<int8_t>(reply[0]);
  }
  if (params != bases || counts[0] != counts[1]) {
    JsonValue& lists = group.Add("lists", JsonValue::Array());
    for (std::size_t k = 0; k < 2; ++k) {
      JsonValue& list = lists.Push(JsonValue::Object());
      list.Add("count", JsonValue::Int(counts[k]));
      list.Add("entries", JsonValue::Int(static_cast<int64_t>(k == 0 ? params : bases)));
    }
  }
  JsonValue& rows = group.Add("rows", JsonValue::Array());
  for (std::size_t i = 0; i < std::max(params, bases); ++i) {
    JsonValue& row = rows.Push(JsonValue::Object());
    if (i < params) row.Add("param", JsonValue::Int(table.paramIndex[i]));
    // Labels exist for the rows the page showed; the printer was not asked for the others.
    if (i < page.rows.size()) row.Add("label", TextJson(page.rows[i].labelRead.transaction));
    if (i < bases) row.Add("base", JsonValue::Int(table.textBase[i]));
    if (i >= params) continue;
    const uint8_t param = table.paramIndex[i];
    if (const ParamLimit* limit = source.data.Limit(param)) AddLimits(row, *limit);
    if (const int32_t* value = source.data.Value(param)) row.Add("value", JsonValue::Int(*value));
    if (i < page.rows.size()) {
      const ParamRow& shown = page.rows[i];
      if (shown.selection >= 0 && static_cast<std::size_t>(shown.selection) < shown.items.size()) {
        row.Add("valueName", JsonValue::String(ToUtf8(shown.items[static_cast<std::size_t>(shown.selection)])));
      }
    }
  }
  return group;
}

}  // namespace

JsonValue DumpDocument(const DumpSource& source) {
  const PrinterData& data = source.data;
  JsonValue doc = JsonValue::Object();
  doc.Add("comment", JsonValue::String(texts::kDumpComment));
  if (!source.warnings.empty()) {
    JsonValue& warnings = doc.Add("warnings", JsonValue::Array());
    for (const std::u16string& warning : source.warnings) warnings.Push(JsonValue::String(ToUtf8(warning)));
  }
  if (source.texts.firmware) doc.Add("firmware", TextJson(*source.texts.firmware));
  if (source.codePage > 0) doc.Add("codePage", JsonValue::Int(source.codePage));
  JsonValue& words = doc.Add("statusWords", JsonValue::Array());
  for (int32_t word : data.StatusWords) words.Push(JsonValue::Int(word));

  JsonValue& groups = doc.Add("groups", JsonValue::Array());
  for (uint8_t g = 0; g < kGroupCount; ++g) groups.Push(Group(source, g));

  // Each parameter is named, for the reader, by the label of the first row that shows it.
  std::map<std::size_t, std::string> names;
  for (uint8_t g = 0; g < kGroupCount; ++g) {
    for (const ParamRow& row : source.pages[g].rows) {
      const Transaction& read = row.labelRead.transaction;
      const std::optional<std::u16string> text = DecodeText(read.reply.bytes, read.capacity);
      if (text) names.emplace(row.param, ToUtf8(*text));
    }
  }
  const std::size_t count = std::max(data.ParamLimits.size(), data.pnt_params.size());
  JsonValue& parameters = doc.Add("parameters", JsonValue::Array());
  for (std::size_t p = 0; p < count; ++p) {
    JsonValue& parameter = parameters.Push(JsonValue::Object());
    const auto name = names.find(p);
    if (name != names.end()) parameter.Add("name", JsonValue::String(name->second));
    if (const ParamLimit* limit = data.Limit(p)) AddLimits(parameter, *limit);
    if (const int32_t* value = data.Value(p)) parameter.Add("value", JsonValue::Int(*value));
  }
  if (data.ParamLimits.size() < count) doc.Add("limitsCount", JsonValue::Int(static_cast<int64_t>(data.ParamLimits.size())));
  if (data.pnt_params.size() < count) doc.Add("valuesCount", JsonValue::Int(static_cast<int64_t>(data.pnt_params.size())));

  JsonValue& valueTexts = doc.Add("valueTexts", JsonValue::Object());
  for (const auto& text : source.texts.valueTexts) valueTexts.Add(std::to_string(text.first), TextJson(text.second));

  // The image the monitor kept (a reply of at least 4 bytes): its data, and its last word
  // as it came, right or wrong.
  if (data.EdsImage.size() >= 4) {
    const std::vector<uint8_t>& image = data.EdsImage;
    JsonValue& eds = doc.Add("eds", JsonValue::Object());
    eds.Add("hex", JsonValue::String(HexBytes(image.data(), image.size() - 4)));
    const uint32_t word = ReadLe32(&image[image.size() - 4]);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(word));
    eds.Add("crcWord", JsonValue::String(hex));
  }
  return doc;
}

}  // namespace velmo::config
