// What apply decides with no printer in sight: the settings file read with the place of
// every fault, then against a target printer the values taken, another model, the limits,
// the changes; and the read-back differences.
#include <gtest/gtest.h>

#include "config/apply_plan.h"
#include "config/utf.h"
#include "tests/config/apply_baseline.h"

using namespace velmo;
using namespace velmo::config;

namespace {

std::string U8(const std::u16string& text) { return ToUtf8(text); }

// Every reading and every plan of these tests is also checked against what was recorded of
// it (tests/config/apply_baseline.h): a refused file's message and place; a plan's refusals,
// changes and ignored edits as apply --json reports them, and the values it writes.
bool ReadFile(const std::string& bytes, SettingsFile& file, std::u16string& error, FilePlace* where = nullptr) {
  FilePlace place;
  const bool read = ReadSettingsFile(bytes, file, error, &place);
  if (where) *where = place;
  baseline::CheckBaseline("read | file " + baseline::Fingerprint(bytes),
                          read ? "read" : "refused " + place.path + " " + std::to_string(place.line) + " " +
                                              std::to_string(place.column) + " " + U8(error));
  return read;
}

ApplyPlan Planned(const SettingsFile& file, const PrinterData& printer,
                  const std::array<std::vector<PrinterRow>, kGroupCount>& pages, bool includeCalibration) {
  ApplyPlan plan = PlanApply(file, printer, pages, includeCalibration);
  std::string reported;
  for (const Refusal& r : plan.refusals) {
    reported += std::string("refusal ") + (r.printer ? "printer " : "file ") + r.place.path + " " +
                std::to_string(r.place.line) + " " + std::to_string(r.place.column) + " " + U8(OutcomeText(r.what)) + "\n";
  }
  for (const Change& c : plan.changes) {
    reported += "change " + std::to_string(c.group) + " " + std::to_string(c.row) + " " + std::to_string(c.param) + " " +
                U8(c.label) + " " + std::to_string(c.from) + " " + std::to_string(c.to) + "\n";
  }
  for (const Ignored& i : plan.ignored) reported += "ignored " + i.path + " " + U8(OutcomeText(Coded(i.reason))) + "\n";
  reported += "values";
  for (const int32_t v : plan.values) reported += " " + std::to_string(v);
  reported += plan.calibrationLeftOut ? "\ncalibration left out\n" : "\n";
  baseline::CheckBaseline(includeCalibration ? "plan with calibration" : "plan", reported);
  return plan;
}

// The value row r of page group g gives, its own or its parameter's; none for no such row.
std::optional<int32_t> ValueAt(const SettingsFile& file, std::size_t g, std::size_t r) {
  return r < ShownRows(file, g).size() ? RowValue(file, g, r) : std::nullopt;
}

SettingsFile Read(const std::string& json) {
  SettingsFile file;
  std::u16string error;
  EXPECT_TRUE(ReadFile(json, file, error)) << U8(error) << "\n" << json;
  return file;
}

// A small printer: parameters 0..4, limits 0..2 each (parameter 4 has no limits record),
// group 0 shows parameters 0 and 1, group 1 parameter 2, group 2 parameter 3.
struct Target {
  PrinterData data;
  std::array<std::vector<PrinterRow>, kGroupCount> pages;

  Target() {
    data.ParamLimits = {{2, 0, 1}, {2, 0, 1}, {2, 0, 1}, {5, -5, 0}};
    data.pnt_params = {1, -1, 2, 0, 7};
    pages[0] = {Row(0, "打印模式"), Row(1, "进纸方式")};
    pages[1] = {Row(2, "仿真")};
    pages[2] = {Row(3, "纵向校正")};
  }
  static PrinterRow Row(uint8_t param, const std::string& label) {
    PrinterRow row;
    row.param = param;
    row.labelBytes = label;  // the bytes stand in for the printer's code page here
    row.label = FromUtf8(label);
    return row;
  }
};

// A settings file of the same model with the given values (nothing given: no "value").
std::string File(const std::string& v0, const std::string& v1, const std::string& v2, const std::string& v3) {
  auto value = [](const std::string& v) { return v.empty() ? std::string() : ", \"value\": " + v; };
  return R"({"groups": [
    {"count": 2, "rows": [{"param": 0, "label": "打印模式")" + value(v0) + R"(},
                          {"param": 1, "label": {"text": "进纸方式"})" + value(v1) + R"(}]},
    {"rows": [{"param": 2, "label": "仿真")" + value(v2) + R"(}]},
    {"rows": [{"param": 3, "label": "纵向校正")" + value(v3) + R"(}]}]})";
}

std::string Joined(const std::vector<Outcome>& outcomes) {
  std::string all;
  for (const Outcome& outcome : outcomes) all += U8(OutcomeText(outcome)) + "\n";
  return all;
}

std::string Joined(const std::vector<Refusal>& refusals) {
  std::string all;
  for (const Refusal& refusal : refusals) all += U8(OutcomeText(refusal.what)) + "\n";
  return all;
}

}  // namespace

TEST(ConfigSettingsFile, FaultsNameTheirPlace) {
  struct Case {
    const char* json;
    const char* place;
    const char* what;
  } cases[] = {
      {"{\"groups\": [\n  {\"rows\": [{\"param\": 0, \"label\": \"x\",}]}]}", "第 2 行第 39 列", "不是正确的 JSON"},
      {R"({"groups": [{"rows": [{"param": 0, "label": "x", "valeu": 1}]}]})", "groups[0].rows[0].valeu", "未知的键“valeu”"},
      {R"({"groups": [{"rows": [{"param": 256, "label": "x"}]}]})", "groups[0].rows[0].param", "256 不在范围 0..255"},
      {R"({"groups": [{"rows": [{"param": 0}]}]})", "（groups[0].rows[0]）", "缺少键“label”"},
      {R"({"groups": [{"rows": [{"param": 0, "label": "x", "value": "1"}]}]})", "groups[0].rows[0].value", "应为整数"},
      {R"({"groups": [{"rows": [{"param": 0, "label": "x", "value": 2147483648}]}]})", "rows[0].value", "不在范围"},
      {R"({"groups": [{"rows": [{"param": 0, "label": {"hex": "B4F"}}]}]})", "rows[0].label.hex", "两位十六进制"},
      {R"({"groups": [{"count": 300, "rows": []}]})", "groups[0].count", "不在范围 -128..255"},
      {R"({"grops": []})", "grops", "未知的键"},
      {R"({"firmware": "V1"})", "第 1 行第 1 列", "缺少键“groups”"},
      {R"([])", "第 1 行第 1 列", "应为 JSON 对象"},
      {R"({"parameters": [{"value": 1}], "groups": [{"rows": [{"param": 0, "label": "x", "value": 2}]}]})",
       "groups[0].rows[0].value", "2 与 parameters[0].value 的 1 不同"},
  };
  for (const Case& c : cases) {
    SettingsFile file;
    std::u16string error;
    EXPECT_FALSE(ReadFile(c.json, file, error)) << c.json;
    const std::string text = U8(error);
    EXPECT_NE(text.find(c.place), std::string::npos) << c.json << " gave: " << text;
    EXPECT_NE(text.find(c.what), std::string::npos) << c.json << " gave: " << text;
  }
}

TEST(ConfigSettingsFile, ValuesComeFromTheRowsOrTheirParameters) {
  // A row without a value takes its parameter's, when the printer had one; the rows a page
  // shows follow the count byte, at most 30.
  const SettingsFile file = Read(R"({
    "parameters": [{"value": 2}, {"value": 1}, {}, {"value": 9}],
    "valuesCount": 2,
    "groups": [{"count": 2, "rows": [{"param": 0, "label": "a"}, {"param": 3, "label": "b"}, {"param": 1, "label": "c"}]},
               {"count": -96, "rows": [{"param": 1, "label": "d", "value": 1}]}]})");
  ASSERT_EQ(ShownRows(file, 0).size(), 2u);
  EXPECT_EQ(ValueAt(file, 0, 0), 2);
  EXPECT_FALSE(ValueAt(file, 0, 1));  // parameter 3 lies past valuesCount
  FilePlace at;
  RowValue(file, 0, 0, &at);
  EXPECT_EQ(at.path, "parameters[0].value");
  EXPECT_EQ(ShownRows(file, 1).size(), 1u);  // a negative count: every row, at most 30
  EXPECT_EQ(file.groups.size(), 2u);         // groups 0 and 1 given, group 2 not
}

TEST(ConfigApply, OneChangeIsTakenAndListed) {
  Target t;
  const ApplyPlan plan = Planned(Read(File("2", "-1", "2", "4")), t.data, t.pages, false);
  ASSERT_TRUE(plan.refusals.empty()) << Joined(plan.refusals);
  ASSERT_EQ(plan.changes.size(), 1u);
  EXPECT_EQ(U8(plan.changes[0].label), "打印模式");
  EXPECT_EQ(plan.changes[0].from, 1);
  EXPECT_EQ(plan.changes[0].to, 2);
  // Only that entry; the calibration and the parameter on no page keep what the printer holds.
  EXPECT_EQ(plan.values, (std::vector<int32_t>{2, -1, 2, 0, 7}));
  EXPECT_TRUE(plan.calibrationLeftOut);
}

TEST(ConfigApply, CalibrationIsTakenOnlyWhenAskedFor) {
  Target t;
  const ApplyPlan plan = Planned(Read(File("1", "-1", "2", "-3")), t.data, t.pages, true);
  ASSERT_TRUE(plan.refusals.empty()) << Joined(plan.refusals);
  ASSERT_EQ(plan.changes.size(), 1u);
  EXPECT_EQ(plan.changes[0].param, 3);
  EXPECT_EQ(plan.values[3], -3);
  EXPECT_FALSE(plan.calibrationLeftOut);
  // Not set (-1) is allowed for every parameter, and explicit values replace -1 as given.
  const ApplyPlan defaults = Planned(Read(File("-1", "0", "", "")), t.data, t.pages, false);
  ASSERT_TRUE(defaults.refusals.empty()) << Joined(defaults.refusals);
  EXPECT_EQ(defaults.values, (std::vector<int32_t>{-1, 0, 2, 0, 7}));
  // A file that changes nothing: no change.
  EXPECT_TRUE(Planned(Read(File("1", "-1", "2", "0")), t.data, t.pages, true).changes.empty());
}

// Which groups apply takes comes from the page table's calibration flag.
TEST(ConfigApply, TheCalibrationGroupIsTakenOnlyWhenAskedFor) {
  const struct {
    std::size_t group;
    bool includeCalibration, taken;
  } cases[] = {{0, false, true}, {1, false, true}, {2, false, false}, {0, true, true}, {1, true, true}, {2, true, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(GroupTaken(c.group, c.includeCalibration), c.taken) << c.group << " " << c.includeCalibration;
  }
}

// One rule names a value, for the file's names and the printer's alike: the value text the
// low byte of base + value numbers (none when there is no such text), "默认值" for -1, and
// nothing in a plain-number row.
TEST(ConfigValueNames, OneRuleForEveryName) {
  const auto textOf = [](uint8_t n) -> std::optional<std::u16string> {
    if (n == 5) return std::nullopt;  // a value text the printer does not have
    return u"t" + FromUtf8(std::to_string(n));
  };
  const struct {
    int32_t base, v;
    std::optional<uint8_t> text;
    std::optional<std::string> name;
  } cases[] = {
      {10, 2, 12, "t12"},
      {250, 10, 4, "t4"},  // the sum wraps at 256
      {0, -2, 254, "t254"},
      {0, 5, 5, std::nullopt},
      {10, -1, std::nullopt, "默认值"},
      {255, 3, std::nullopt, std::nullopt},  // plain numbers
      {255, -1, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.base) + " " + std::to_string(c.v));
    EXPECT_EQ(NamingText(c.base, c.v), c.text);
    const std::optional<std::u16string> name = NameOfValue(c.base, c.v, textOf);
    EXPECT_EQ(name ? std::optional<std::string>(U8(*name)) : std::nullopt, c.name);
  }
}

TEST(ConfigApply, RefusalsNameWhatAndWhere) {
  Target t;
  struct Case {
    std::string json;
    bool calibration;
    std::vector<const char*> said;
  } cases[] = {
      {File("3", "", "", ""), false, {"系统参数第 1 行“打印模式”（参数 0）：值 3 超出打印机的范围 0..2，见第 2 行第 ", "（groups[0].rows[0].value）"}},
      {File("", "", "-9", ""), false, {"仿真参数第 1 行", "值 -9 超出"}},
      {File("", "", "", "6"), true, {"纵向校正参数第 1 行", "值 6 超出打印机的范围 -5..5"}},
      // Another model: a label, a parameter, a row count.
      {R"({"groups": [{"rows": [{"param": 0, "label": "打印速度"}, {"param": 1, "label": "进纸方式"}]},
                      {"rows": [{"param": 2, "label": "仿真"}]}]})",
       false, {"文件属于另一型号的打印机：系统参数第 1 行“打印模式”（参数 0），文件中为“打印速度”"}},
      {R"({"groups": [{"rows": [{"param": 0, "label": "打印模式"}, {"param": 4, "label": "进纸方式"}]},
                      {"rows": [{"param": 2, "label": "仿真"}]}]})",
       false, {"另一型号", "第 2 行“进纸方式”（参数 1）", "（参数 4），见第 "}},
      {R"({"groups": [{"rows": [{"param": 0, "label": "打印模式"}]}, {"rows": [{"param": 2, "label": "仿真"}]}]})",
       false, {"另一型号", "系统参数的行数不同，文件中 1 行，打印机 2 行"}},
      {R"({"groups": [{"rows": [{"param": 0, "label": "打印模式"}, {"param": 1, "label": "进纸方式"}]}]})",
       false, {"仿真参数：文件中没有这一页"}},
      // The group taken only with --include-calibration is then compared too.
      {R"({"groups": [{"rows": [{"param": 0, "label": "打印模式"}, {"param": 1, "label": "进纸方式"}]},
                      {"rows": [{"param": 2, "label": "仿真"}]}, {"rows": []}]})",
       true, {"纵向校正参数的行数不同"}},
  };
  for (const Case& c : cases) {
    const ApplyPlan plan = Planned(Read(c.json), t.data, t.pages, c.calibration);
    const std::string all = Joined(plan.refusals);
    EXPECT_FALSE(plan.refusals.empty()) << c.json;
    for (const char* said : c.said) EXPECT_NE(all.find(said), std::string::npos) << c.json << " gave: " << all;
    EXPECT_TRUE(plan.changes.empty());
  }
}

TEST(ConfigApply, ParametersThePrinterLacksOrCannotCheck) {
  Target t;
  // Parameter 4 has a value but no limits record; parameter 5 does not exist at all.
  t.pages[1] = {Target::Row(4, "仿真"), Target::Row(5, "字符间距")};
  const auto file = [](const std::string& v4, const std::string& v5) {
    return R"({"groups": [{"rows": [{"param": 0, "label": "打印模式"}, {"param": 1, "label": "进纸方式"}]},
               {"rows": [{"param": 4, "label": "仿真", "value": )" + v4 + R"(},
                         {"param": 5, "label": "字符间距", "value": )" + v5 + "}]}]}";
  };
  const std::string refused = Joined(Planned(Read(file("1", "-1")), t.data, t.pages, false).refusals);
  EXPECT_NE(refused.find("（参数 4）：打印机没有给出这个参数的范围，无法检查值 1"), std::string::npos) << refused;
  EXPECT_NE(refused.find("（参数 5）：打印机没有这个参数"), std::string::npos) << refused;
  // -1 needs no limits, but still a parameter the printer has.
  const ApplyPlan plan = Planned(Read(file("-1", "-1")), t.data, t.pages, false);
  ASSERT_EQ(plan.refusals.size(), 1u) << Joined(plan.refusals);
  EXPECT_NE(U8(OutcomeText(plan.refusals[0].what)).find("参数 5"), std::string::npos);
}

TEST(ConfigApply, LabelsCompareByTheirBytesWhenTheFileHasThem) {
  Target t;
  t.pages[0][0].labelBytes = "\xB4\xF2\xD3\xA1";  // what a GBK printer sends; its reading stays
  const std::string json = R"({"groups": [{"rows": [{"param": 0, "label": {"text": "anything", "hex": "B4 F2 D3 A1 00 41"}, "value": 2},
      {"param": 1, "label": "进纸方式"}]}, {"rows": [{"param": 2, "label": "仿真"}]}]})";
  const ApplyPlan plan = Planned(Read(json), t.data, t.pages, false);
  EXPECT_TRUE(plan.refusals.empty()) << Joined(plan.refusals);  // bytes after a zero byte are no text
  EXPECT_EQ(plan.changes.size(), 1u);
  const std::string other = R"({"groups": [{"rows": [{"param": 0, "label": {"text": "打印模式", "hex": "B4 F2"}},
      {"param": 1, "label": "进纸方式"}]}, {"rows": [{"param": 2, "label": "仿真"}]}]})";
  EXPECT_FALSE(Planned(Read(other), t.data, t.pages, false).refusals.empty());
}

TEST(ConfigApply, AParameterShownTwiceTakesOneValue) {
  Target t;
  t.pages[1] = {Target::Row(0, "打印模式")};
  const auto file = [](const std::string& second) {
    return R"({"groups": [{"rows": [{"param": 0, "label": "打印模式", "value": 2}, {"param": 1, "label": "进纸方式"}]},
               {"rows": [{"param": 0, "label": "打印模式", "value": )" + second + "}]}]}";
  };
  const ApplyPlan same = Planned(Read(file("2")), t.data, t.pages, false);
  EXPECT_TRUE(same.refusals.empty()) << Joined(same.refusals);
  EXPECT_EQ(same.changes.size(), 1u);
  const std::string refused = Joined(Planned(Read(file("0")), t.data, t.pages, false).refusals);
  EXPECT_NE(refused.find("两个不同的值：2，见第 "), std::string::npos) << refused;
  EXPECT_NE(refused.find("；0，见第 "), std::string::npos) << refused;
}

TEST(ConfigApply, ReadBackDifferencesByLabel) {
  Target t;
  EXPECT_TRUE(ReadBackDifferences({1, 2}, {1, 2}, t.pages).empty());
  const std::string lines = Joined(ReadBackDifferences({1, 2, 3, 4, 5}, {1, 0, 3, 4}, t.pages));
  EXPECT_EQ(lines, "进纸方式：写入 2，读回 0\n参数 4：写入 5，读回时没有这个参数\n");
}

TEST(ConfigApply, OnlyChangesAreJudged) {
  Target t;
  // The printer itself holds a value outside its limits (parameter 2 holds 5 of 0..2): the
  // same value in the file is no change and is never refused; another one outside is.
  t.data.pnt_params[2] = 5;
  struct Case {
    const char* v2;
    bool refused;
    std::size_t changes;
  } cases[] = {{"5", false, 0}, {"-1", false, 1}, {"1", false, 1}, {"6", true, 0}, {"3", true, 0}};
  for (const Case& c : cases) {
    const ApplyPlan plan = Planned(Read(File("1", "-1", c.v2, "")), t.data, t.pages, false);
    EXPECT_EQ(!plan.refusals.empty(), c.refused) << c.v2 << ": " << Joined(plan.refusals);
    EXPECT_EQ(plan.changes.size(), c.changes) << c.v2;
    if (!c.refused) {
      EXPECT_EQ(plan.values.size(), t.data.pnt_params.size());
    }
  }
}

TEST(ConfigApply, EditsNotTakenAreListedWithTheirReason) {
  Target t;
  struct Case {
    std::string json;
    std::vector<std::string> ignored;  // "path: reason", in order
    bool calibrationNote;
  } cases[] = {
      // Nothing differs from the printer: nothing ignored, and no calibration note.
      {File("1", "-1", "2", "0"), {}, false},
      // A calibration value that differs, without the flag.
      {File("1", "-1", "2", "3"), {"groups[2].rows[0].value: 纵向校正参数是每台打印机自己的校准值"}, true},
      // A parameter on no page (4), and limits that differ from the printer's (row and parameter).
      {R"({"parameters": [{"value": 1}, {"value": -1}, {"value": 2}, {"value": 0}, {"value": 8, "max": 9}],
          "groups": [{"rows": [{"param": 0, "label": "打印模式", "min": 0, "max": 3, "default": 1},
                               {"param": 1, "label": "进纸方式"}]},
                     {"rows": [{"param": 2, "label": "仿真"}]}, {"rows": [{"param": 3, "label": "纵向校正"}]}]})",
       {"groups[0].rows[0].max: 范围描述的是打印机本身", "parameters[4].value: 这个参数不在任何一页上",
        "parameters[4].max: 范围描述的是打印机本身"},
       false},
      // A value name that is not the name of the row's value (a text row and a plain one);
      // the right names, and the name of -1's default, are no edits.
      {R"({"valueTexts": {"10": "低", "11": "中", "12": "高"},
          "groups": [{"rows": [{"param": 0, "label": "打印模式", "base": 10, "value": 1, "valueName": "高"},
                               {"param": 1, "label": "进纸方式", "base": 255, "value": -1, "valueName": "0"}]},
                     {"rows": [{"param": 2, "label": "仿真", "base": 255, "value": 2, "valueName": "3"}]},
                     {"rows": [{"param": 3, "label": "纵向校正", "base": 10, "value": 0, "valueName": "低"}]}]})",
       {"groups[0].rows[0].valueName: 值的名称描述的是打印机本身", "groups[1].rows[0].valueName: 值的名称"}, false},
      // Equal limits and an equal parameter on no page are no edits.
      {R"({"parameters": [{}, {}, {}, {}, {"value": 7}],
          "groups": [{"rows": [{"param": 0, "label": "打印模式", "min": 0, "max": 2, "default": 1},
                               {"param": 1, "label": "进纸方式"}]},
                     {"rows": [{"param": 2, "label": "仿真"}]}]})",
       {}, false},
  };
  for (const Case& c : cases) {
    const ApplyPlan plan = Planned(Read(c.json), t.data, t.pages, false);
    ASSERT_TRUE(plan.refusals.empty()) << Joined(plan.refusals);
    ASSERT_EQ(plan.ignored.size(), c.ignored.size()) << c.json;
    for (std::size_t i = 0; i < c.ignored.size(); ++i) {
      const std::string shown = plan.ignored[i].path + ": " + U8(OutcomeText(Coded(plan.ignored[i].reason)));
      EXPECT_EQ(shown.rfind(c.ignored[i], 0), 0u) << shown;
    }
    EXPECT_EQ(plan.calibrationLeftOut, c.calibrationNote) << c.json;
    EXPECT_TRUE(plan.changes.empty());
  }
}

TEST(ConfigSettingsFile, EncodingsAndPlacesOfFaults) {
  const std::string utf8 = R"({"groups": [{"rows": [{"param": 0, "label": "打印模式", "value": 2}]}]})";
  // UTF-16 with a byte-order mark, in both byte orders: read as the same file.
  const std::u16string wide = FromUtf8(utf8);
  for (const bool little : {true, false}) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t c : wide) {
      const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
      bytes += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    const SettingsFile file = Read(bytes);
    ASSERT_EQ(ShownRows(file, 0).size(), 1u);
    EXPECT_EQ(ValueAt(file, 0, 0), 2);
    EXPECT_EQ(ShownRows(file, 0)[0].label->text, "打印模式");
  }
  // GBK (what Notepad saves as "ANSI" on a Chinese system): refused, saying to save as UTF-8.
  SettingsFile file;
  std::u16string error;
  FilePlace where;
  EXPECT_FALSE(ReadFile("{\"groups\": [{\"rows\": [{\"param\": 0, \"label\": \"\xB4\xF2\xD3\xA1\"}]}]}", file,
                                error, &where));
  EXPECT_NE(U8(error).find("UTF-8"), std::string::npos) << U8(error);
  EXPECT_NE(U8(error).find("另存为"), std::string::npos) << U8(error);
  // A UTF-8 byte-order mark and a fault on line 1: the column counts from the first character.
  EXPECT_FALSE(ReadFile("\xEF\xBB\xBF{\"groups\": [{\"rows\": [}]}", file, error, &where));
  EXPECT_EQ(where.line, 1);
  EXPECT_EQ(where.column, 23);
  EXPECT_NE(U8(error).find("第 1 行第 23 列"), std::string::npos) << U8(error);
  // A fault of the form: its path and place.
  EXPECT_FALSE(ReadFile("{\"groups\": [{\"rows\": [{\"param\": 0, \"label\": \"x\",\r\"value\": \"1\"}]}]}", file,
                                error, &where));
  EXPECT_EQ(where.path, "groups[0].rows[0].value");
  EXPECT_EQ(where.line, 2);
  EXPECT_EQ(where.column, 10);
  // A key with control characters is shown escaped.
  EXPECT_FALSE(ReadFile("{\"groups\": [], \"\\u001b[2J\": 1}", file, error));
  EXPECT_NE(U8(error).find("未知的键“\\x1b[2J”"), std::string::npos) << U8(error);
}

TEST(ConfigSettingsFile, TheSimulatorsOwnKeysAreRefusedWhereTheyStand) {
  // A profile of the simulated printer is no settings file: "extends" and "faults" describe
  // the simulator, not a printer's settings, and the file is refused at them. Its stages, the
  // printer changing later, are read past: the settings are the profile's own.
  const SettingsFile file = Read(R"({"stages": [{"from": {"OpenUSBPort": 3}, "values": {"1": 0}}],
      "groups": [{"rows": [{"param": 0, "label": "打印模式", "value": 2}]}]})");
  EXPECT_EQ(ValueAt(file, 0, 0), 2);
  const struct {
    const char* json;
    const char* path;
    int column;
  } cases[] = {
      {R"({"faults": {"openResult": 2}, "stages": [{"from": {"OpenUSBPort": 3}, "values": {"1": 0}}],
      "groups": [{"rows": [{"param": 0, "label": "打印模式", "value": 2}]}]})", "faults", 12},
      {R"({"extends": "default", "groups": []})", "extends", 13},
      {R"({"extends": 7, "faults": {"openResult": 1}, "groups": []})", "extends", 13},
  };
  for (const auto& c : cases) {
    SettingsFile refused;
    std::u16string error;
    FilePlace where;
    EXPECT_FALSE(ReadFile(c.json, refused, error, &where)) << c.json;
    EXPECT_EQ(where.path, c.path) << c.json;
    EXPECT_EQ(where.line, 1);
    EXPECT_EQ(where.column, c.column) << c.json;
    EXPECT_NE(U8(error).find(std::string("“") + c.path + "”描述的是仿真打印机"), std::string::npos) << U8(error);
  }
}

// Every outcome in the words the user reads, its numbers, places and both labels where they
// go; a text of the printer's or of a file is shown escaped, and never read as a placeholder.
TEST(ConfigOutcomes, EveryOutcomeInItsWords) {
  const auto at = [](OutcomeCode code, std::optional<std::u16string> label = u"打印浓度") {
    Outcome o{code};
    o.group = 0;
    o.row = 5;
    o.param = 5;
    o.label = std::move(label);
    o.first = 2;
    o.second = 62;
    o.third = 9;
    o.bytes = "\xB4\xF2";
    o.fileText = "浓度";
    o.fileBytes = "\xB4\xF3";
    o.where = {"groups[0].rows[5].value", 12, 7};
    o.otherWhere = {"groups[1].rows[0].value", 20, 3};
    return o;
  };
  Outcome missing = at(OutcomeCode::kGroupMissing);
  missing.group = 2;
  Outcome byBytes = at(OutcomeCode::kLabelNotConvertible);
  byBytes.fileText.reset();
  Outcome rows = Coded(OutcomeCode::kRowCountDiffers, 3, 4);
  rows.group = 1;
  Outcome list = Coded(OutcomeCode::kListShort, 12, 3);
  list.group = 1;
  Outcome empty = Coded(OutcomeCode::kListEmpty);
  empty.group = 0;
  const struct {
    Outcome outcome;
    const char* text;
  } cases[] = {
      {missing, "纵向校正参数：文件中没有这一页（groups 中缺少第 2 项）"},
      {at(OutcomeCode::kLabelEmpty), "打印机的应答有误：系统参数第 6 行（参数 5）的标签是空的，无法与文件中的“浓度”比较"},
      {byBytes,
       "打印机的应答有误：系统参数第 6 行（参数 5）的标签无法按本机的代码页转换（字节 B4 F2），"
       "无法与文件中的hex “B4 F3”比较"},
      {at(OutcomeCode::kAnotherModel),
       "文件属于另一型号的打印机：系统参数第 6 行“打印浓度”（参数 5），文件中为“浓度”（参数 2），"
       "见第 12 行第 7 列（groups[0].rows[5].value）"},
      {at(OutcomeCode::kAnotherModelLooksSame),
       "文件属于另一型号的打印机：系统参数第 6 行“打印浓度”（参数 5），文件中为“浓度”（参数 2），"
       "见第 12 行第 7 列（groups[0].rows[5].value）（两者显示相同，字节不同：打印机 B4 F2，文件 B4 F3）"},
      {rows, "文件属于另一型号的打印机：仿真参数的行数不同，文件中 3 行，打印机 4 行"},
      {at(OutcomeCode::kTwoValues),
       "系统参数第 6 行“打印浓度”（参数 5）：同一参数在文件中有两个不同的值：2，见第 12 行第 7 列"
       "（groups[0].rows[5].value）；62，见第 20 行第 3 列（groups[1].rows[0].value）"},
      {at(OutcomeCode::kNoSuchParam),
       "打印机的应答有误：系统参数第 6 行“打印浓度”（参数 5）：打印机没有这个参数（它的页上列出了这个参数，却没有给出它的值）"},
      {at(OutcomeCode::kNoLimits, std::nullopt),
       "打印机的应答有误：系统参数第 6 行“参数 5”（参数 5）：打印机没有给出这个参数的范围，无法检查值 2"},
      {at(OutcomeCode::kOutOfLimits, u"浓\x1b{2}"),
       "系统参数第 6 行“浓\\x1b{2}”（参数 5）：值 2 超出打印机的范围 62..9，见第 12 行第 7 列（groups[0].rows[5].value）"},
      {at(OutcomeCode::kValueNameEmpty), "打印机的应答有误：系统参数第 6 行“打印浓度”（参数 5）的值 2 的名称（文字 62）是空的"},
      {at(OutcomeCode::kValueNameNotConvertible),
       "打印机的应答有误：系统参数第 6 行“打印浓度”（参数 5）的值 2 的名称（文字 62）无法按本机的代码页转换（字节 B4 F2）"},
      {Coded(OutcomeCode::kValuesEmpty), "打印机的参数值应答是空的。"},
      {Coded(OutcomeCode::kValuesShort, 2, 32), "打印机的参数值应答不完整：只有 2 个值，范围表有 32 项。"},
      {Coded(OutcomeCode::kValuesShortBefore, 1, 14), "打印机的参数值应答不完整：只有 1 个值，之前读到 14 个。"},
      {Coded(OutcomeCode::kValuesCut, 21), "打印机的参数值应答不完整：收到 21 个字节，最后一个值被截断。"},
      {empty, "系统参数的列表应答是空的（没有计数字节）。"},
      {list, "仿真参数的列表应答不完整：计数为 12，只收到 3 项。"},
      {Coded(OutcomeCode::kPrintModeShort, 3), "打印机的参数值应答不完整：收到 3 个字节，打印模式（第一个值）需要 4 个字节。"},
      {Coded(OutcomeCode::kStatusWordsShort, 3, 20), "打印机的状态应答不完整：收到 3 个字节，状态页显示的状态字需要 20 个字节。"},
      {Coded(OutcomeCode::kIgnoredNoPage), "这个参数不在任何一页上，apply 不写它"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(OutcomeText(c.outcome)), c.text);

  // The differences after a write and after Restore defaults, each way a value can be missing.
  Target t;
  EXPECT_EQ(Joined(ReadBackDifferences({1}, {1, 0}, t.pages)), "进纸方式：没有写入这个参数，读回 0\n");
  t.data.pnt_params = {-1, 1, 4, 0, 7};
  EXPECT_EQ(Joined(RestoreDifferences(t.data)),
            "参数 2：读回 4，出厂默认值 1\n参数 4：读回 7，打印机没有给出它的出厂默认值\n");
}

// A template's placeholders each take their part, in one pass: a part's braces stay as they
// are, and so does a placeholder without a part.
TEST(ConfigOutcomes, TemplatesAreFilledInOnePass) {
  const struct {
    const char16_t* form;
    std::initializer_list<std::u16string> parts;
    const char16_t* filled;
  } cases[] = {
      {u"{2} 与 {1}", {u"甲", u"乙"}, u"乙 与 甲"},
      {u"{1}{1}", {u"x"}, u"xx"},
      {u"{1}：{2}", {u"{2}", u"b"}, u"{2}：b"},
      {u"{3}{0}{}{x}{", {u"a", u"b"}, u"{3}{0}{}{x}{"},
      {u"{11}|{1}1", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11"}, u"11|11"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(Fill(c.form, c.parts)), U8(c.filled)) << U8(c.form);
}
