#pragma once
// What the tool's commands (command_*.cpp) share: the console as the tool writes to it, the
// port with the core's messages, the files by the paths the user gave, the marker and the
// probe, the checks of the replies relied on, and the advice that ends a failed command.

#include "config/apply_plan.h"
#include "config/cli.h"
#include "config/outcomes.h"
#include "config/settings_file.h"
#include "config/texts.h"
#include "config/tool.h"
#include "config/utf.h"
#include "core/message_sink.h"
#include "core/port_messages.h"
#include "core/row_plan.h"
#include "link/port.h"
#include "printerdata/decoders.h"
#include "printerfile/document.h"

namespace velmo::config {

inline constexpr char16_t kEndOfLine[] = u"\r\n";

// The tool's documents (dumps, its --json outputs) are printer files: read and written by
// the format's library.
using JsonValue = printerfile::Value;

// A refusal as apply --json reports it: the file's, or the printer's.
struct RefusalItem {
  FilePlace place;
  std::u16string message;
  bool printer = false;
};

// The replies apply, dump and restore-defaults rely on, as their decoders measured them.
struct Relied {
  ReplyFill values;               // the values query's
  std::size_t limitsRecords = 0;  // the records of the limits table
  // A read-back: the values read before (and written), which it must hold as many of.
  std::size_t valuesBefore = 0;
  // The pages whose two lists are relied on: those of the groups taken.
  const std::array<ParamRowPlan, kGroupCount>* pages = nullptr;
  bool includeCalibration = true;
};

// The runner is the sink of the messages the core decides on (the component not found, the
// warnings of the EDS check and of the limits): each goes to the error output as it comes,
// never into a box, and for some a line in the user's words follows.
class Runner : public MessageSink {
 public:
  Runner(const Command& command, ToolSystem& system);

  // No control character of a printer's or a file's reaches the console unescaped
  // (TerminalText); what went to the error output is kept, for the message of status --json.
  void Err(const std::u16string& line) {
    const std::u16string shown = TerminalText(line + kEndOfLine);
    said += shown;
    system.console.Err(shown);
  }
  void Out(const std::u16string& line) { system.console.Out(TerminalText(line + kEndOfLine)); }
  void OutJson(const JsonValue& report) {
    system.console.Out(TerminalText(FromUtf8(printerfile::Write(report))));
  }
  void ShowMessage(const Message& message) override;
  // Reads and checks a settings file; false, having said why, when it is refused (`refused`
  // follows a file that was read but is not right). The refusal goes to `refusals` too.
  bool ReadFile(const std::u16string& path, SettingsFile& settings, const char16_t* refused,
                std::vector<RefusalItem>* refusals = nullptr);
  // Whether the file can be written (asked before any work), or is: false, having said why.
  // A device of Windows (NUL, CON, COM1, ...) is no file.
  bool CanWrite(const std::u16string& path);
  bool Write(const std::u16string& path, const std::string& bytes);
  // report's folder, checked as CanWrite checks a file, then made or taken empty: false,
  // having said why.
  bool TakeFolder(const std::u16string& path);
  // The tool's own marker first, then the others': of two programs starting at once, at
  // worst both stay away. kExitDone when nobody else works on the printer.
  int TakePrinter();
  // The probe, as the monitor makes it at start-up: a transaction without a command. The
  // monitor takes any answer as a printer; an operation needs exactly 1.
  int JudgeProbe(const Transaction& probe);
  int Start();  // the marker, then the probe
  // Every transaction in question reached the printer; otherwise says so, and the consequence.
  bool AllRan(bool ran, const char16_t* consequence = nullptr);
  // Each reply relied on came whole; otherwise says which fell short (one per group at most),
  // and the consequence. The values: at least one, at least as many as the limits table has
  // records (and as `valuesBefore`), and no word cut off at the end. Each list: its count
  // byte, and the entries that count announces (AnnouncedRowCount). The same rule judges a
  // values reply before a write and after it.
  bool Whole(const Relied& relied, const char16_t* consequence);
  // What to try next after a command that ended in `code`; the code.
  int Advise(int code);

  const Command& command;
  ToolSystem& system;
  PrinterPort port;
  PortMessages messages;
  bool changedSinceRead = false;  // the printer's settings changed between the read and the write
  std::u16string said;            // what went to the error output

 private:
  // A path the user gave, refused when it names a device of Windows or `check` refuses it;
  // `cannot` says so.
  bool Checked(const std::u16string& path, bool (FileStore::*check)(const std::u16string&, std::u16string&),
               const char16_t* cannot);
  bool componentMissing_ = false;  // the user was told the component could not be loaded
};

// A change as apply --json reports it: with the names of its two values, none for a value
// its row names by number.
struct ChangeItem {
  Change change;
  std::optional<std::u16string> oldName, newName;
};

int RunStatus(Runner& run);
int RunDump(Runner& run);
int RunApply(Runner& run);
int RunRestoreDefaults(Runner& run);
int RunDiff(Runner& run);
int RunTrace(Runner& run);
int RunReport(Runner& run);

// A row as diff and check list it: "系统参数“打印浓度”（参数 5）：{what}", `label` as it came
// (shown through ShownText), none: "参数 n".
std::u16string DiffLine(std::size_t group, const std::optional<std::u16string>& label, int param,
                        const std::u16string& what);

// A JSON object of these members, in this order (the --json reports).
JsonValue JsonObject(std::initializer_list<std::pair<const char*, JsonValue>> members);

// What dump and trace --profile write of a printer (command_dump.cpp): a text, its bytes
// beside their reading; a page group of its two lists and their count bytes (`lists` where
// they differ); the parameters of the limits records and values; the EDS image of a reply of
// at least 4 bytes.
printerfile::Text PrinterText(const std::vector<uint8_t>& reply, uint32_t capacity);
printerfile::Group GroupOfLists(int paramsCount, const std::vector<uint8_t>& params, int basesCount,
                                const std::vector<uint8_t>& bases);
void PutParameters(printerfile::Document& doc, const std::vector<ParamLimit>& limits,
                   const std::vector<int32_t>& values);
std::optional<printerfile::Eds> EdsOf(const std::vector<uint8_t>& image);

// A value as a change or a difference shows it: "浓 (2)", or the number alone.
std::u16string NamedValue(int32_t value, const std::optional<std::u16string>& name);

}  // namespace velmo::config
