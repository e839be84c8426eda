// The tool's JSON, read and written by the printer file format's library: faults found where
// a person finds them, whatever the bytes, and said in the tool's words; and the layout its
// documents are written in.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/outcomes.h"
#include "config/settings_file.h"
#include "config/utf.h"
#include "printerfile/document.h"

using namespace velmo::config;
using namespace velmo::printerfile;
using JsonValue = Value;

namespace {

// The fault as the tool says it.
std::string What(const Fault& fault) { return ToUtf8(JsonFaultText(fault)); }

}  // namespace

TEST(ConfigJson, FaultsAreFoundAtTheirLineAndColumn) {
  struct Case {
    const char* text;
    int line, column;
    const char* what;
  } cases[] = {
      {"{\"a\": 1,\n \"b\": }", 2, 7, "这里应为一个 JSON 值"},
      {"{\"a\": 1\n \"b\": 2}", 2, 2, "这里应为“,”或“}”"},
      {"[1, 2", 1, 6, "这里应为“,”或“]”"},
      {"{\"a\": \"x}", 1, 10, "缺少结尾的双引号"},
      {"{\"a\": 01}", 1, 8, "这里应为“,”或“}”"},  // no leading zeros
      {"{\"a\": 1, \"a\": 2}", 1, 10, "键“a”出现了两次"},
      {"{\"标签\": \"打印模式\", \"x\": tru}", 1, 21, "这里应为一个 JSON 值"},  // columns count characters
      {"{\"a\": \"\\q\"}", 1, 8, "未知的转义序列 \\q"},
      {"{\"a\": \"\\ud800\"}", 1, 14, "代理对缺少后半"},
      {"{\"a\": \"\xB4\xF2\"}", 1, 8, "不是 UTF-8"},  // GBK bytes where UTF-8 belongs
      {"{\"a\": \"line\nbreak\"}", 1, 12, "控制字符"},
      {"{} {}", 1, 4, "文档结束后还有多余的内容"},
      {"", 1, 1, "文档在应为值的地方结束了"},
      {"\r\n\r\n  -", 3, 4, "数字缺少数位"},
      // A UTF-8 byte-order mark is no column; CR alone, LF alone and CRLF each end one line.
      {"\xEF\xBB\xBF{\"a\": x}", 1, 7, "这里应为一个 JSON 值"},
      {"{\"a\": 1,\r\"b\": 2,\n\"c\": 3,\r\n\"d\": ?}", 4, 6, "这里应为一个 JSON 值"},
      {"\r\r\n\n x", 4, 2, "这里应为一个 JSON 值"},
      // A key that a large object (kept in a set) has already.
      {"{\"k0\": 0, \"k1\": 1, \"k2\": 2, \"k3\": 3, \"k4\": 4, \"k5\": 5, \"k6\": 6, \"k7\": 7, \"k8\": 8, "
       "\"k9\": 9, \"k10\": 0, \"k11\": 1, \"k12\": 2, \"k13\": 3, \"k14\": 4, \"k15\": 5, \"k16\": 6, "
       "\"k3\": 7}",
       1, 162, "键“k3”出现了两次"},
      // A key is shown with its control characters escaped.
      {"{\"\\u001b[2J\": 1, \"\\u001b[2J\": 2}", 1, 18, "键“\\x1b[2J”出现了两次"},
  };
  for (const Case& c : cases) {
    Fault error;
    EXPECT_FALSE(Read(c.text, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.column, c.column) << c.text;
    EXPECT_NE(What(error).find(c.what), std::string::npos) << c.text << " gave: " << What(error);
  }
}

TEST(ConfigJson, ValuesKeepTheirPlacesAndMeaning) {
  Fault error;
  const auto doc = Read("\xEF\xBB\xBF{\r\n  \"rows\": [{\"param\": 7, \"label\": \"\\u6253\\u5370\\ud83d\\ude00\"},\r\n"
                            "    {\"value\": -2147483648, \"x\": 1.5e3, \"t\": true, \"n\": null}]\r\n}",
                            error);
  ASSERT_TRUE(doc) << What(error);
  const JsonValue* rows = doc->Find("rows");
  ASSERT_TRUE(rows && rows->IsArray() && rows->items.size() == 2);
  const JsonValue& first = rows->items[0];
  EXPECT_EQ(first.line, 2);
  EXPECT_EQ(first.column, 12);
  EXPECT_EQ(first.Find("param")->AsInt(), 7);
  EXPECT_EQ(first.Find("label")->text, "打印\xF0\x9F\x98\x80");
  const JsonValue& second = rows->items[1];
  EXPECT_EQ(second.Find("value")->AsInt(), INT32_MIN);
  EXPECT_EQ(second.Find("value")->line, 3);
  EXPECT_FALSE(second.Find("x")->AsInt());  // not an integer as written
  EXPECT_TRUE(second.Find("t")->boolean);
  EXPECT_EQ(second.Find("n")->kind, JsonValue::Kind::kNull);
  EXPECT_FALSE(JsonValue::String("5").AsInt());
  JsonValue huge;
  huge.kind = JsonValue::Kind::kNumber;
  huge.text = "99999999999999999999";
  EXPECT_FALSE(huge.AsInt());
}

TEST(ConfigJson, NestingIsBounded) {
  Fault error;
  EXPECT_TRUE(Read(std::string(60, '[') + std::string(60, ']'), error));
  EXPECT_FALSE(Read(std::string(100000, '['), error));
  EXPECT_NE(What(error).find("嵌套超过 64 层"), std::string::npos);
}

TEST(ConfigJson, ValuesAreBoundedByTheSize) {
  // A document of more values than its size allows is refused where it starts; one within
  // the bound is read whole, every array at its size.
  const auto zeros = [](std::size_t n) {
    std::string text = "[";
    for (std::size_t i = 0; i < n; ++i) text += i ? ",0" : "0";
    return text + "]";
  };
  Fault error;
  const std::string many = zeros(200000);
  EXPECT_GT(200001u, MaxValues(many.size()));
  EXPECT_FALSE(Read(many, error));
  EXPECT_EQ(error.line, 1);
  EXPECT_EQ(error.column, 1);
  EXPECT_NE(What(error).find("文件中的值太多（200001 个）"), std::string::npos) << What(error);
  const std::string fewer = zeros(60000);
  const std::optional<JsonValue> read = Read(fewer, error);
  ASSERT_TRUE(read) << What(error);
  EXPECT_EQ(read->items.size(), 60000u);
  EXPECT_EQ(read->items.capacity(), 60000u);
  // A fault of the syntax is found by the first reading, in its place, whatever the count.
  EXPECT_FALSE(Read(many.substr(0, many.size() - 1), error));
  EXPECT_EQ(error.column, static_cast<int>(many.size()));
}

TEST(ConfigJson, AKeyGivenTwiceIsFoundFirstInTheDocumentsOrder) {
  // A large object (its keys judged once it is read) and a small one inside it (judged at
  // each key): the key given twice first in the document is the one named, in its place.
  std::string members;
  for (int i = 0; i < 40; ++i) members += "\"k" + std::to_string(i) + "\": 0,\r\n ";
  struct Case {
    std::string json;
    std::string twice;  // where the key given twice stands the second time
    const char* what;
  } cases[] = {
      {"{" + members + "\"k3\": 1, \"inner\": {\"a\": 1, \"a\": 2}}", "\"k3\": 1", "键“k3”出现了两次"},
      {"{" + members + "\"inner\": {\"a\": 1, \"a\": 2}, \"k3\": 1}", "\"a\": 2", "键“a”出现了两次"},
      {"{" + members + "\"k39\": 1, \"k39\": 2, \"k0\": 3}", "\"k39\": 1", "键“k39”出现了两次"},
      {"\xEF\xBB\xBF[{" + members + "\"k7\": 1}]", "\"k7\": 1", "键“k7”出现了两次"},
  };
  for (const Case& c : cases) {
    Fault error;
    EXPECT_FALSE(Read(c.json, error)) << c.json;
    const std::size_t at = c.json.find(c.twice);
    const std::size_t lineStart = c.json.rfind('\n', at) + 1;
    EXPECT_EQ(error.line, 1 + static_cast<int>(std::count(c.json.begin(), c.json.begin() + static_cast<long>(at), '\n'))) << c.json;
    EXPECT_EQ(error.column, static_cast<int>(at - lineStart) + 1) << c.json;
    EXPECT_EQ(What(error), c.what);
  }
  // Keys that differ in their last byte only, and the same key in two objects: no fault.
  Fault error;
  const std::optional<JsonValue> read = Read("{" + members + "\"k400\": 1, \"k41\": {\"k0\": 1}}", error);
  ASSERT_TRUE(read) << What(error);
  EXPECT_EQ(read->members.size(), 42u);
}

TEST(ConfigJson, DocumentsAreLaidOutForReading) {
  JsonValue doc = JsonValue::Object();
  doc.Add("comment", JsonValue::String("a \"dump\"\ttab"));
  doc.Add("words", JsonValue::Array()).Push(JsonValue::Int(-1));
  JsonValue& groups = doc.Add("groups", JsonValue::Array());
  JsonValue& group = groups.Push(JsonValue::Object());
  group.Add("count", JsonValue::Int(2));
  JsonValue& rows = group.Add("rows", JsonValue::Array());
  JsonValue& row = rows.Push(JsonValue::Object());
  row.Add("param", JsonValue::Int(0));
  row.Add("label", JsonValue::Object()).Add("text", JsonValue::String("打印模式"));
  rows.Push(JsonValue::Object()).Add("param", JsonValue::Int(1));
  doc.Add("texts", JsonValue::Object()).Add("11", JsonValue::Object()).Add("hex", JsonValue::String("B8 DF"));
  doc.Add("empty", JsonValue::Array());
  doc.Add("none", JsonValue::Null());
  const std::string text = Write(doc);
  EXPECT_EQ(text,
            "{\r\n"
            "  \"comment\": \"a \\\"dump\\\"\\ttab\",\r\n"
            "  \"words\": [-1],\r\n"
            "  \"groups\": [\r\n"
            "    {\r\n"
            "      \"count\": 2,\r\n"
            "      \"rows\": [\r\n"
            "        {\"param\": 0, \"label\": {\"text\": \"打印模式\"}},\r\n"
            "        {\"param\": 1}\r\n"
            "      ]\r\n"
            "    }\r\n"
            "  ],\r\n"
            "  \"texts\": {\r\n"
            "    \"11\": {\"hex\": \"B8 DF\"}\r\n"
            "  },\r\n"
            "  \"empty\": [],\r\n"
            "  \"none\": null\r\n"
            "}\r\n");
  // What is written reads back as it was.
  Fault error;
  const auto back = Read(text, error);
  ASSERT_TRUE(back) << What(error);
  EXPECT_EQ(Write(*back), text);
}
