// trace: a port trace (printerfile/trace.h) as a person reads it, call by call: which command
// the bytes sent are, which page group and parameter it concerns, what the reply holds, and
// where a reply fell short, came cut or did not come. With --profile, the trace's first whole
// load as a profile of the simulated printer (the printer file, printerfile/printer.h), so
// that a customer's printer answers at the engineer's desk as it answered there. No printer is
// touched and no marker taken: the trace is a file like any other the tool reads, and it comes
// from outside, so every reply is read by the printer data's own decoders, which take any bytes.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <variant>

#include "config/runner.h"
#include "core/page_table.h"
#include "link/bytes.h"
#include "link/commands.h"
#include "printerdata/format.h"
#include "printerfile/printer.h"
#include "printerfile/trace.h"

namespace velmo::config {

namespace {

using namespace printerfile;

// The command's texts. Kept here, with the command, as each command's own words are.
namespace words {
constexpr char16_t kNotATrace[] = u"{1}：不是端口记录文件（第一行不是记录的开头）";
constexpr char16_t kDamaged[] = u"{1}：第 {2} 行不是正确的记录（{3}），之后的记录没有读取。";
constexpr char16_t kHeader[] = u"端口记录 {1}：程序 {2}（进程 {3}），{4} 记录组件";
constexpr char16_t kComponent[] = u"端口组件：{1}";
constexpr char16_t kNoComponent[] = u"没有可用的端口组件：{1}（{2}）";
constexpr char16_t kCall[] = u"#{1} {2}";
constexpr char16_t kOpen[] = u"OpenUSBPort → {1}";
constexpr char16_t kReady[] = u"{1}（就绪）";
constexpr char16_t kNoPrinter[] = u"{1}（没有打印机）";
constexpr char16_t kNotReady[] = u"{1}（端口未就绪）";
constexpr char16_t kQuery[] = u"UsbPrinterGetCmd {1} {2}";
constexpr char16_t kControl[] = u"UsbPrinterSetCmd {1} {2}";
constexpr char16_t kUnknown[] = u"{1} 未知的命令 {2}";
constexpr char16_t kWrite[] = u"PrinterWriteUsb 参数值 {1} 个：{2}";
constexpr char16_t kText[] = u"    “{1}”";
constexpr char16_t kTextBytes[] = u"    无法转换的文字（字节 {1}）";
constexpr char16_t kLimit[] = u"    参数 {1}：{2}..{3}，默认 {4}";
constexpr char16_t kWords[] = u"    {1}";
constexpr char16_t kEds[] = u"    {1} 字节，校验正确";
constexpr char16_t kEdsBad[] = u"    {1} 字节，校验不符：计算 {2}，存储 {3}";
constexpr char16_t kList[] = u"    计数 {1}，{2} 项：{3}";
constexpr char16_t kMemoryWord[] = u"    {1}";
// Marks of a reply or a call.
constexpr char16_t kEmpty[] = u"【应答为空】";
constexpr char16_t kCutItem[] = u"【应答不完整：最后 {1} 字节不成一项】";
constexpr char16_t kListShort[] = u"【应答不完整：计数为 {1}，只收到 {2} 项】";
constexpr char16_t kReportedLength[] = u"【报告长度 {1}，收到 {2} 字节】";
constexpr char16_t kResult[] = u"【结果 {1}】";
constexpr char16_t kNotForwarded[] = u"【记录组件没有转发：{1}】";
constexpr char16_t kTook[] = u"【用时 {1} 毫秒】";
constexpr char16_t kNoReply[] = u"【没有应答：程序在这次调用中结束】";
constexpr char16_t kCut[] = u"记录的最后一行被截断（记录的程序在写入时结束），截断的记录没有读取。";
constexpr char16_t kStopped[] = u"从 #{1} 起没有记录：记录文件夹已满（{2} / {3} 字节）。";
constexpr char16_t kCalls[] = u"共 {1} 次调用。";
// --profile
constexpr char16_t kNoLoad[] = u"{1}：记录中没有完整的加载，没有写入配置文件。缺少：{2}";
constexpr char16_t kProfileWritten[] = u"已写入 {1}（记录中第一次完整的加载）";
constexpr char16_t kSeparator[] = u"、";
constexpr char kProfileComment[] =
    "VelmoPrinterConfig trace --profile: the first whole load of a port trace, its texts' bytes as the "
    "printer sent them; the simulated printer takes this file as a profile.";
}  // namespace words

// What each query and control is to a person, in the order of the command table.
constexpr std::pair<CommandId, const char16_t*> kCommandWords[] = {
    {CommandId::CMD_GET_FIRMWARE_VERSION, u"固件版本"},
    {CommandId::CMD_GET_PARAM_LIMITS, u"参数范围"},
    {CommandId::CMD_GET_PARAM_VALUES, u"参数值"},
    {CommandId::CMD_GET_EDS_IMAGE, u"EDS 数据"},
    {CommandId::CMD_GET_STATUS_WORDS, u"状态字"},
    {CommandId::CMD_GET_VALUE_TEXT, u"值文字 {1}"},
    {CommandId::CMD_GET_GROUP_LIST, u"{2}的列表 {1}（{3}）"},
    {CommandId::CMD_GET_PARAM_LABEL, u"{2}第 {4} 行的标签（参数 {3}）"},
    {CommandId::CMD_GET_MEMORY_WORD, u"内存字"},
    {CommandId::CMD_SELECT_GROUP, u"选择{2}"},
    {CommandId::CMD_WRITE_PARAMS, u"写入参数值（值随后由 PrinterWriteUsb 发送）"},
    {CommandId::CMD_RESTORE_DEFAULTS, u"恢复出厂默认值"},
    {CommandId::CMD_PRINT_TEST_PAGE, u"打印测试页"},
    {CommandId::CMD_SET_MEMORY_ADDRESS, u"设置内存地址 {1}"},
};
// The two lists of a group.
constexpr const char16_t* kListWords[] = {u"参数", u"值文字基数"};

// Whether byte i of the command is an argument, not one of its fixed bytes.
bool Argument(CommandId id, std::size_t i) {
  switch (id) {
    case CommandId::CMD_GET_VALUE_TEXT:
    case CommandId::CMD_GET_GROUP_LIST:
    case CommandId::CMD_GET_PARAM_LABEL:
    case CommandId::CMD_SELECT_GROUP: return i == 2;
    case CommandId::CMD_SET_MEMORY_ADDRESS: return i >= 2 && i <= 5;
    default: return false;
  }
}

// The command the bytes are, by the command table; the test page's block is longer than its
// command.
std::optional<CommandId> Identify(const std::vector<uint8_t>& sent) {
  for (const CommandDef& def : kCommandTable) {
    const bool block = def.id == CommandId::CMD_PRINT_TEST_PAGE;
    if (sent.size() != def.length && !(block && sent.size() > def.length)) continue;
    bool same = true;
    for (std::size_t i = 0; i < def.length; ++i) same = same && (Argument(def.id, i) || sent[i] == def.bytes[i]);
    if (same) return def.id;
  }
  return std::nullopt;
}

std::u16string Count(uint64_t n) { return Decimal(static_cast<int64_t>(n)); }

std::u16string Hexed(const std::vector<uint8_t>& bytes) { return Widen(HexBytes(bytes.data(), bytes.size())); }

template <typename Number>
std::u16string Numbers(const std::vector<Number>& numbers) {
  std::u16string shown;
  for (const Number n : numbers) shown += (shown.empty() ? u"" : u" ") + Decimal(n);
  return shown;
}

std::u16string GroupName(int group) {
  return group >= 0 && group < kGroupCount ? std::u16string(ParamPageEntry(group).name)
                                           : u"第 " + Decimal(group) + u" 组";
}

// One call of the trace: its request, and its reply when the trace has it.
struct Call {
  const TraceRequest* request = nullptr;
  const TraceReply* reply = nullptr;
};

// What a group's page read of the first load: its lists and the labels of its rows.
struct GroupRead {
  std::array<std::optional<std::vector<uint8_t>>, 2> lists;
  std::map<uint8_t, std::vector<uint8_t>> labels;
};

// The first whole reply of each read of a load, as the calls come: a query answered while
// the port was ready.
struct LoadRead {
  std::map<CommandId, std::vector<uint8_t>> tables;  // EDS, limits, values, firmware, status words
  std::array<std::optional<GroupRead>, kGroupCount> groups;
  std::map<uint8_t, std::vector<uint8_t>> valueTexts;
};

class TraceAccount {
 public:
  // `shown`: whether the account goes to the output (not with --profile, whose output is the file).
  TraceAccount(Runner& run, bool shown) : run_(run), shown_(shown) {}

  void Header(const TraceHeader& header) {
    Out(Fill(words::kHeader, {ShownText(run_.command.file), ShownText(header.program), Decimal(header.pid),
                                   header.x64 ? u"x64" : u"x86"}));
    Out(header.component ? Fill(words::kComponent, {ShownText(*header.component)})
                              : Fill(words::kNoComponent, {Widen(NoComponentName(*header.noComponent)),
                                                           ShownText(header.detail)}));
  }

  void Show(uint64_t n, const Call& call) {
    const TraceRequest& request = *call.request;
    std::u16string line;
    std::vector<std::u16string> details;
    std::u16string marks;
    const TraceReply* reply = call.reply;
    if (request.exportName == TraceExport::kOpenUSBPort) {
      const int32_t result = reply ? reply->result : 0;
      ready_ = reply && (result & 0xFF) == 1;
      const char16_t* form = (result & 0xFF) == 1 ? words::kReady : result == 0 ? words::kNoPrinter : words::kNotReady;
      line = reply ? Fill(words::kOpen, {Fill(form, {Decimal(result)})}) : u"OpenUSBPort";
    } else if (request.exportName == TraceExport::kPrinterWriteUsb) {
      const Decoded<std::vector<int32_t>> values = DecodeWords(request.sent);
      line = Fill(words::kWrite, {Count(values.value.size()), Numbers(values.value)});
    } else {
      line = QueryOrControl(request, reply, details, marks);
    }
    if (reply && request.exportName != TraceExport::kOpenUSBPort && reply->result != 1) {
      marks += Fill(words::kResult, {Decimal(reply->result)});
    }
    if (reply && reply->notForwarded) marks += Fill(words::kNotForwarded, {Widen(NoComponentName(*reply->notForwarded))});
    if (reply && reply->micros >= 1000) marks += Fill(words::kTook, {Count(reply->micros / 1000)});
    if (!reply) marks += words::kNoReply;
    Out(Fill(words::kCall, {Count(n), line + marks}));
    for (const std::u16string& detail : details) Out(detail);
  }

  void Out(const std::u16string& line) {
    if (shown_) run_.Out(line);
  }

  const LoadRead& load() const { return load_; }

 private:
  // A query or a control: what it is, what its reply holds, and how whole the reply came.
  std::u16string QueryOrControl(const TraceRequest& request, const TraceReply* reply, std::vector<std::u16string>& details,
                         std::u16string& marks) {
    const bool query = request.exportName == TraceExport::kUsbPrinterGetCmd;
    const std::optional<CommandId> id = Identify(request.sent);
    if (!id) return Fill(words::kUnknown, {Widen(TraceExportName(request.exportName)), Hexed(request.sent)});
    const CommandDef& def = velmo::Command(*id);
    static_assert(std::size(kCommandWords) == std::size(kCommandTable));
    const uint8_t arg = request.sent.size() > 2 ? request.sent[2] : 0;
    if (*id == CommandId::CMD_SELECT_GROUP) selected_ = arg;
    std::u16string first = Decimal(arg);
    if (*id == CommandId::CMD_SET_MEMORY_ADDRESS) first = Hex(ReadLe32(&request.sent[2]));
    const bool known = selected_ >= 0 && selected_ < kGroupCount && load_.groups[selected_];
    const GroupRead* group = known ? &*load_.groups[selected_] : nullptr;
    // A row's parameter, from the group's list of parameters (after its count byte).
    std::u16string param = u"?";
    if (*id == CommandId::CMD_GET_PARAM_LABEL && group && group->lists[0] && arg + 1u < group->lists[0]->size()) {
      param = Decimal((*group->lists[0])[arg + 1u]);
    }
    const std::u16string third = *id == CommandId::CMD_GET_GROUP_LIST ? (arg < 2 ? kListWords[arg] : u"?") : param;
    const std::u16string what =
        Fill(kCommandWords[static_cast<std::size_t>(*id)].second,
             {first, GroupName(*id == CommandId::CMD_SELECT_GROUP ? arg : selected_), third, Decimal(arg + 1)});
    const std::u16string line = Fill(query ? words::kQuery : words::kControl, {Widen(def.name), what});
    if (!query || !reply) return line;
    const uint32_t capacity = static_cast<uint32_t>(std::max(request.capacity, 0));
    if (reply->replyLength != reply->received.size()) {
      marks += Fill(words::kReportedLength, {Decimal(reply->replyLength), Count(reply->received.size())});
    }
    if (reply->received.empty()) marks += words::kEmpty;
    Keep(*id, arg, reply->received);
    Describe(*id, reply->received, capacity, details, marks);
    return line;
  }

  // The first reply of each read of the load, taken while the port was ready.
  void Keep(CommandId id, uint8_t arg, const std::vector<uint8_t>& bytes) {
    if (!ready_) return;
    if (id == CommandId::CMD_GET_VALUE_TEXT) load_.valueTexts.emplace(arg, bytes);
    if (id <= CommandId::CMD_GET_STATUS_WORDS) load_.tables.emplace(id, bytes);
    if (selected_ < 0 || selected_ >= kGroupCount) return;
    std::optional<GroupRead>& group = load_.groups[selected_];
    if (id == CommandId::CMD_GET_GROUP_LIST && arg < 2) {
      if (!group) group.emplace();
      if (!group->lists[arg]) group->lists[arg] = bytes;
    }
    if (id == CommandId::CMD_GET_PARAM_LABEL && group) group->labels.emplace(arg, bytes);
  }

  void Describe(CommandId id, const std::vector<uint8_t>& bytes, uint32_t capacity, std::vector<std::u16string>& details,
                std::u16string& marks) {
    // The last `n` bytes of the reply make no whole item.
    const auto cut = [&](std::size_t n) {
      if (n) marks += Fill(words::kCutItem, {Count(n)});
    };
    switch (id) {
      case CommandId::CMD_GET_FIRMWARE_VERSION:
      case CommandId::CMD_GET_VALUE_TEXT:
      case CommandId::CMD_GET_PARAM_LABEL: {
        if (bytes.empty()) return;
        const printerfile::Text text = PrinterText(bytes, capacity);
        const std::string own = TextBytes(bytes, capacity);
        details.push_back(text.text ? Fill(words::kText, {ShownText(*text.text)})
                                    : Fill(words::kTextBytes, {Hexed({own.begin(), own.end()})}));
        return;
      }
      case CommandId::CMD_GET_PARAM_LIMITS: {
        const auto limits = DecodeParamLimits(Reply{bytes, static_cast<uint32_t>(bytes.size())});
        if (!limits) return;
        for (std::size_t p = 0; p < limits->value.size(); ++p) {
          const ParamLimit& l = limits->value[p];
          details.push_back(Fill(words::kLimit, {Count(p), Decimal(l.minimum), Decimal(l.maximum), Decimal(l.def)}));
        }
        cut(limits->fill.cutOff);
        return;
      }
      case CommandId::CMD_GET_PARAM_VALUES:
      case CommandId::CMD_GET_STATUS_WORDS: {
        const Decoded<std::vector<int32_t>> words = DecodeWords(bytes);
        if (!words.value.empty()) details.push_back(Fill(words::kWords, {Numbers(words.value)}));
        cut(words.fill.cutOff);
        return;
      }
      case CommandId::CMD_GET_EDS_IMAGE: {
        const std::optional<EdsImage> image = DecodeEdsImage(bytes);
        if (!image) return cut(bytes.size());
        const std::u16string size = Count(bytes.size());
        details.push_back(image->check.ok ? Fill(words::kEds, {size})
                                          : Fill(words::kEdsBad, {size, Hex(image->check.computed), Hex(image->check.stored)}));
        return;
      }
      case CommandId::CMD_GET_GROUP_LIST: {
        const auto list = DecodeGroupList(bytes);
        if (!list.value) return;
        const std::vector<uint8_t>& entries = list.value->entries;
        details.push_back(Fill(words::kList, {Decimal(list.value->count), Count(entries.size()), Numbers(entries)}));
        const std::size_t announced = list.fill.announced.value_or(0);
        if (list.fill.items < announced) {
          marks += Fill(words::kListShort, {Decimal(list.value->count), Count(list.fill.items)});
        }
        return;
      }
      case CommandId::CMD_GET_MEMORY_WORD: {
        if (const std::optional<uint32_t> word = DecodeMemoryWord(bytes)) details.push_back(Fill(words::kMemoryWord, {Hex(*word)}));
        else cut(bytes.size());
        return;
      }
      default: return;
    }
  }

  Runner& run_;
  bool shown_ = true;
  bool ready_ = false;  // the latest OpenUSBPort reported the port ready
  int selected_ = -1;   // the group selected last
  LoadRead load_;
};

// The printer of the first whole load as a profile's document; what the load lacks goes to
// `missing`, in the tool's words.
Document LoadDocument(const LoadRead& load, int codePage, std::vector<std::u16string>& missing) {
  Document doc;
  doc.hasGroups = doc.hasParameters = true;  // a profile lists both, even when the printer has none
  doc.comment = words::kProfileComment;
  const auto table = [&](CommandId id) -> const std::vector<uint8_t>* {
    const auto found = load.tables.find(id);
    if (found == load.tables.end()) missing.push_back(kCommandWords[static_cast<std::size_t>(id)].second);
    return found == load.tables.end() ? nullptr : &found->second;
  };
  const std::vector<uint8_t>* eds = table(CommandId::CMD_GET_EDS_IMAGE);
  const std::vector<uint8_t>* limitsReply = table(CommandId::CMD_GET_PARAM_LIMITS);
  const std::vector<uint8_t>* valuesReply = table(CommandId::CMD_GET_PARAM_VALUES);
  const std::vector<uint8_t>* firmware = table(CommandId::CMD_GET_FIRMWARE_VERSION);
  const std::vector<uint8_t>* status = table(CommandId::CMD_GET_STATUS_WORDS);
  if (eds) doc.eds = EdsOf(*eds);
  if (eds && !doc.eds) missing.push_back(u"完整的 EDS 数据（至少 4 字节）");
  if (firmware) doc.firmware = PrinterText(*firmware, velmo::Command(CommandId::CMD_GET_FIRMWARE_VERSION).replyCapacity);
  if (status) {
    for (int32_t word : DecodeWords(*status).value) doc.statusWords.push_back(static_cast<uint32_t>(word));
  }
  const auto limits = limitsReply ? DecodeParamLimits(Reply{*limitsReply, static_cast<uint32_t>(limitsReply->size())})
                                  : std::nullopt;
  PutParameters(doc, limits ? limits->value : std::vector<ParamLimit>(),
                valuesReply ? DecodeWords(*valuesReply).value : std::vector<int32_t>());
  for (int g = 0; g < kGroupCount; ++g) {
    const std::optional<GroupRead>& read = load.groups[g];
    std::array<Decoded<std::optional<GroupListReply>>, 2> lists;
    for (std::size_t k = 0; k < 2; ++k) {
      if (read && read->lists[k]) lists[k] = DecodeGroupList(*read->lists[k]);
      if (!lists[k].value) missing.push_back(GroupName(g) + u"的列表 " + Count(k));
    }
    if (!lists[0].value || !lists[1].value) {
      doc.groups.emplace_back();
      continue;
    }
    const GroupListReply& params = *lists[0].value;
    const GroupListReply& bases = *lists[1].value;
    Group& group = doc.groups.emplace_back(GroupOfLists(params.count, params.entries, bases.count, bases.entries));
    const std::size_t shown = ShownRowCount(bases.count, std::min(params.entries.size(), bases.entries.size()));
    for (std::size_t i = 0; i < group.rows->size(); ++i) {
      const auto label = read->labels.find(static_cast<uint8_t>(i));
      if (label != read->labels.end()) {
        (*group.rows)[i].label = std::make_shared<const printerfile::Text>(
            PrinterText(label->second, velmo::Command(CommandId::CMD_GET_PARAM_LABEL).replyCapacity));
      } else if (i < shown) {
        missing.push_back(GroupName(g) + u"第 " + Count(i + 1) + u" 行的标签");
      }
    }
  }
  for (const auto& [n, bytes] : load.valueTexts) {
    doc.valueTexts[n] = PrinterText(bytes, velmo::Command(CommandId::CMD_GET_VALUE_TEXT).replyCapacity);
  }
  if (codePage > 0) doc.codePage = codePage;
  return doc;
}

}  // namespace

int RunTrace(Runner& run) {
  const std::u16string& file = run.command.file;
  if (!run.command.profileOut.empty() && !run.CanWrite(run.command.profileOut)) return kExitFileRefused;
  std::string bytes;
  std::u16string why;
  if (!run.system.files.Read(file, bytes, why)) {
    run.Err(Fill(texts::kCannotRead, {ShownText(file), why}));
    return kExitFileRefused;
  }
  if (!IsTrace(bytes)) {
    run.Err(Fill(words::kNotATrace, {ShownText(file)}));
    return kExitFileRefused;
  }
  const TraceRead read = ReadTrace(bytes);
  TraceAccount account(run, run.command.profileOut.empty());
  // Each call with its reply, in the order of the calls (a reply may come after calls made
  // within it).
  std::vector<Call> calls;
  const TraceStop* stop = nullptr;
  for (const TraceRecord& record : read.records) {
    if (const auto* header = std::get_if<TraceHeader>(&record)) account.Header(*header);
    if (const auto* request = std::get_if<TraceRequest>(&record)) calls.push_back({request, nullptr});
    if (const auto* reply = std::get_if<TraceReply>(&record)) calls[reply->call].reply = reply;
    if (const auto* stopped = std::get_if<TraceStop>(&record)) stop = stopped;
  }
  for (std::size_t n = 0; n < calls.size(); ++n) account.Show(n, calls[n]);
  account.Out(Fill(words::kCalls, {Count(calls.size())}));
  if (stop) {
    account.Out(Fill(words::kStopped, {Count(stop->call), Count(stop->folderBytes), Count(stop->capBytes)}));
  }
  if (read.cut) account.Out(words::kCut);
  if (read.fault) {
    run.Err(Fill(words::kDamaged, {ShownText(file), Count(read.fault->line),
                                   read.fault->field.empty() ? Widen("record") : ShownText(read.fault->field)}));
    return kExitFileRefused;
  }
  if (run.command.profileOut.empty()) return kExitDone;

  std::vector<std::u16string> missing;
  const Document doc = LoadDocument(account.load(), run.system.codePage, missing);
  if (!missing.empty()) {
    std::u16string list;
    for (const std::u16string& what : missing) list += (list.empty() ? u"" : words::kSeparator) + what;
    run.Err(Fill(words::kNoLoad, {ShownText(file), list}));
    return kExitFileRefused;
  }
  if (!run.Write(run.command.profileOut, printerfile::Write(printerfile::ToValue(doc)))) return kExitFileRefused;
  run.Err(Fill(words::kProfileWritten, {ShownText(run.command.profileOut)}));
  return kExitDone;
}

}  // namespace velmo::config
