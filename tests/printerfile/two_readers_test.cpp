// The files that the simulated printer and the companion tool used to read differently: a
// number written as a "0x…" string where the tool refused it, a decimal string where the
// simulator took it, a row's base outside 0..255 that the tool took, a value text numbered
// in hexadecimal that the tool passed over. Each is now read alike by both, or refused by
// both at the same place.
#include <gtest/gtest.h>

#include "config/settings_file.h"
#include "config/utf.h"
#include "sim/profile.h"

using namespace velmo;

namespace {

enum class Field { kParam, kBase, kValue, kMin, kValueText };

// One row of a printer of one parameter (limits -5..300, value 2), with one field written as
// the case says, and value text 11 named with the key the case gives.
std::string File(Field field, const std::string& written) {
  const auto given = [&](Field f, const std::string& plain) { return field == f ? written : plain; };
  return R"({"parameters": [{"min": -5, "max": 300, "value": 2}],
    "valueTexts": {)" + given(Field::kValueText, "\"11\"") + R"(: "高"},
    "groups": [{"rows": [{"param": )" + given(Field::kParam, "0") + R"(, "label": "打印模式", "base": )" +
         given(Field::kBase, "10") + R"(, "min": )" + given(Field::kMin, "-5") + R"(, "value": )" +
         given(Field::kValue, "2") + "}]}]}";
}

const char* PathOf(Field field) {
  switch (field) {
    case Field::kParam: return "groups[0].rows[0].param";
    case Field::kBase: return "groups[0].rows[0].base";
    case Field::kValue: return "groups[0].rows[0].value";
    case Field::kMin: return "groups[0].rows[0].min";
    case Field::kValueText: return "valueTexts.";
  }
  return "";
}

// What the simulator read of the field: the number, or for a value text the number it names.
std::optional<int64_t> SimulatorRead(Field field, const sim::Profile& p) {
  const sim::RowDef& row = p.groups.at(0).rows.at(0);
  switch (field) {
    case Field::kParam: return row.param;
    case Field::kBase: return row.base;
    case Field::kValue: return p.parameters.at(0).value;
    case Field::kMin: return p.parameters.at(0).minimum;
    case Field::kValueText:
      for (int n = 0; n < 256; ++n) {
        if (p.valueTexts[n]) return n;
      }
  }
  return std::nullopt;
}

std::optional<int64_t> ToolRead(Field field, const config::SettingsFile& file) {
  const printerfile::Row& row = config::ShownRows(file, 0).at(0);
  switch (field) {
    case Field::kParam: return row.param;
    case Field::kBase: return row.base;
    case Field::kValue: return config::RowValue(file, 0, 0);
    case Field::kMin: return row.min;
    case Field::kValueText:
      for (const auto& [n, text] : file.valueTexts) {
        if (text.text) return n;
      }
  }
  return std::nullopt;
}

}  // namespace

TEST(PrinterFileTwoReaders, FilesReadDifferentlyBeforeAreReadAlike) {
  struct Case {
    Field field;
    const char* written;
    std::optional<int64_t> read;  // none: refused by both, at the field
  } cases[] = {
      // "0x…" numbers, which the tool refused (but for a dump's own crcWord).
      {Field::kParam, R"("0x0")", 0},
      {Field::kBase, R"("0x0A")", 10},
      {Field::kValue, R"("0x2")", 2},
      {Field::kMin, R"("-0x5")", -5},
      // A value text numbered in hexadecimal, which the tool passed over.
      {Field::kValueText, R"("0x0B")", 11},
      // A base goes over the wire as one byte: the tool took any 32-bit number.
      {Field::kBase, "256", std::nullopt},
      {Field::kBase, "-1", std::nullopt},
      {Field::kBase, R"("0x100")", std::nullopt},
      {Field::kBase, "255", 255},
      {Field::kBase, "0", 0},
      // A number as a decimal string, which the simulator took.
      {Field::kValue, R"("2")", std::nullopt},
      {Field::kBase, R"("10")", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string json = File(c.field, c.written);
    SCOPED_TRACE(json);
    sim::Profile profile;
    std::string simError;
    const bool simRead = sim::ParseProfile(json, profile, simError);
    config::SettingsFile file;
    std::u16string toolError;
    config::FilePlace where;
    const bool toolRead = config::ReadSettingsFile(json, file, toolError, &where);
    ASSERT_EQ(simRead, c.read.has_value()) << simError;
    ASSERT_EQ(toolRead, c.read.has_value()) << config::ToUtf8(toolError);
    if (c.read) {
      EXPECT_EQ(SimulatorRead(c.field, profile), c.read);
      EXPECT_EQ(ToolRead(c.field, file), c.read);
    } else {
      EXPECT_EQ(simError.rfind(std::string(PathOf(c.field)) + ": ", 0), 0u) << simError;
      EXPECT_EQ(where.path, PathOf(c.field));
      EXPECT_GT(where.line, 0);
    }
  }
}
