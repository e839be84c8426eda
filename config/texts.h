#pragma once
// Every text VelmoPrinterConfig shows, in one place, but those that a table gives beside a
// code or a key: the outcomes' and the format's faults' (outcomes.cpp), the system's errors'
// (main_win32.cpp), the status page's labels (command_status.cpp) and the lines that follow
// the monitor's messages (runner.cpp).
// The tool writes them to its output (results) or to its error output (everything else);
// none of them is ever a message box. A text with placeholders {n} is a template, filled by
// Fill (outcomes.h).
// Texts that the monitor shows too (the status page's labels and texts, the port's
// not-found message) are the monitor's own, from the core.

namespace velmo::config::texts {

// --- usage --------------------------------------------------------------------------------
inline constexpr char16_t kUsage[] =
    u"用法：\r\n"
    u"  VelmoPrinterConfig status [--json]\r\n"
    u"      显示打印机的状态，与打印机助手的状态页相同；--json 以一个 JSON 对象输出。\r\n"
    u"  VelmoPrinterConfig dump FILE\r\n"
    u"      读取打印机对自身的全部描述和当前设置，写入 FILE（JSON）。\r\n"
    u"  VelmoPrinterConfig apply FILE [--dry-run] [--include-calibration] [--json]\r\n"
    u"      把 FILE 中系统参数和仿真参数的值写入打印机，写入后读回核对。\r\n"
    u"      --dry-run：只检查文件并列出修改，不写入。\r\n"
    u"      --include-calibration：纵向校正参数也写入（它们是每台打印机各自的校准值）。\r\n"
    u"      --json：结果以一个 JSON 对象输出（修改、忽略的内容、拒绝的原因和退出码）。\r\n"
    u"  VelmoPrinterConfig restore-defaults --yes\r\n"
    u"      恢复打印机的出厂默认值，并读回核对。\r\n"
    u"  VelmoPrinterConfig diff A.json B.json\r\n"
    u"      比较两个 dump 文件中的设置，不连接打印机。\r\n"
    u"  VelmoPrinterConfig trace FILE [--profile OUT.json]\r\n"
    u"      逐条列出端口记录 FILE 中的调用（命令、参数组、参数和值），不连接打印机；\r\n"
    u"      --profile：把记录中第一次完整的加载写成仿真打印机的配置文件 OUT.json。\r\n"
    u"  VelmoPrinterConfig check FILE [--json] [--include-calibration]\r\n"
    u"      比较打印机的设置与 FILE（与 apply --dry-run 相同），不写入；相同时退出码为 0，不同时为 7。\r\n"
    u"  VelmoPrinterConfig report FOLDER\r\n"
    u"      把状态、dump 和运行环境写入新的或空的文件夹 FOLDER，供技术支持使用。\r\n"
    u"  VelmoPrinterConfig --version\r\n"
    u"      显示版本。\r\n"
    u"\r\n"
    u"退出码：0 完成；1 用法错误；2 没有打印机、端口未就绪、找不到端口组件、打印机的应答不完整或有误，\r\n"
    u"        或打印机的设置在读取后发生了变化（都没有写入）；3 文件被拒绝；4 读回的值与写入的不同；\r\n"
    u"        5 已写入，未能核对；\r\n"
    u"        6 打印机助手或另一个 VelmoPrinterConfig 正在使用打印机；7 diff：两个文件的设置不同；\r\n"
    u"        check：打印机的设置与文件不同。";

inline constexpr char16_t kUnknownCommand[] = u"未知的命令：";
inline constexpr char16_t kUnknownOption[] = u"未知的选项：";
inline constexpr char16_t kRepeatedOption[] = u"重复的选项：";
inline constexpr char16_t kExtraArgument[] = u"多余的参数：";
inline constexpr char16_t kFileMissing[] = u"缺少文件名。";
inline constexpr char16_t kRestoreNeedsYes[] = u"恢复出厂默认值会清除打印机的全部设置，请加 --yes 确认。";

// --- the printer --------------------------------------------------------------------------
// While a monitor runs, the tool keeps away from the printer: their transactions would
// interleave on a printer that keeps its selected group between transactions.
inline constexpr char16_t kMonitorRuns[] = u"请先关闭VelmoPrinterStatusMonitor";
// Two copies of the tool would interleave their transactions in the same way.
inline constexpr char16_t kAnotherToolRuns[] = u"另一个VelmoPrinterConfig正在使用打印机，请等它结束后再运行。";
inline constexpr char16_t kNoPrinter[] = u"没有找到打印机。请连接打印机并开机。";
inline constexpr char16_t kPortNotReady[] = u"打印机的端口未就绪。";
// A transaction that did not reach the printer after the probe had found it.
inline constexpr char16_t kTransactionFailed[] = u"与打印机的通信未完成。";
inline constexpr char16_t kOutOfMemory[] = u"内存不足。";
inline constexpr char16_t kStatusNotShown[] = u"打印机的应答无法理解，没有显示状态。";

// What to try next, after the message of an exit 2, 4 or 5.
inline constexpr char16_t kTryAgain[] = u"请检查打印机的电缆和电源，然后再运行一次。";
inline constexpr char16_t kTryReadBack[] =
    u"请再运行一次 apply；如果读回的值仍然不同，用 apply --dry-run 查看打印机现在的设置与文件的差异。";
inline constexpr char16_t kTryNotVerified[] =
    u"请检查打印机的电缆和电源，然后用 apply --dry-run 查看打印机现在的设置与文件的差异。";

// --- files --------------------------------------------------------------------------------
// A file the tool cannot read or write, and why: "无法读取文件 FILE：文件不存在". The system's
// errors a user meets with a file are said in the user's words (main_win32.cpp).
inline constexpr char16_t kCannotRead[] = u"无法读取文件 {1}：{2}";
inline constexpr char16_t kCannotWrite[] = u"无法写入文件 {1}：{2}";
inline constexpr char16_t kCannotWriteFolder[] = u"无法写入文件夹 {1}：{2}";
inline constexpr char16_t kFolderNotEmpty[] = u"文件夹不是空的";
inline constexpr char16_t kNotAFolder[] = u"这是一个文件，不是文件夹";
inline constexpr char16_t kFileTooLarge[] = u"文件太大：设置文件最大为 {1} MiB";
// Any other error of the system: its number and the system's own text.
inline constexpr char16_t kSystemError[] = u"系统错误 ";
inline constexpr char16_t kNoSuchFolder[] = u"文件夹不存在";
inline constexpr char16_t kReadOnlyFile[] = u"文件是只读的";
inline constexpr char16_t kIsFolder[] = u"这是一个文件夹";
inline constexpr char16_t kNotAFile[] = u"这不是磁盘上的文件（是一个设备或管道）";
// Why, for a device of Windows: "无法写入文件 NUL：NUL 是 Windows 的设备名，不是文件".
inline constexpr char16_t kDeviceName[] = u"{1} 是 Windows 的设备名，不是文件";
// A file that is not UTF-8 but reads as GBK (the ANSI code page of a Chinese system).
inline constexpr char16_t kLooksGbk[] =
    u"文件不是 UTF-8 编码，看来是 GBK（ANSI）编码：请在记事本中用“另存为”，编码选 UTF-8，保存后再试。";
// Where a fault is: "第 12 行第 7 列（groups[0].rows[3].value）". What is wrong with the file
// follows, in the words of the format's faults (outcomes.cpp).
inline constexpr char16_t kPlace[] = u"第 {1} 行第 {2} 列";
inline constexpr char16_t kPlaceAndPath[] = u"第 {1} 行第 {2} 列（{3}）";
// What is wrong with a file that is not JSON follows in brackets.
inline constexpr char16_t kNotJson[] = u"不是正确的 JSON";
// Follows "文件中的值太多（n 个），设置文件不会有这么多".
inline constexpr char16_t kTooManyValuesEnd[] = u"：请检查是否选错了文件。";
// A key of a simulated printer's profile in a settings file ("extends", "faults").
inline constexpr char16_t kSimulatorKey[] = u"“{1}”描述的是仿真打印机，不是打印机的设置";
inline constexpr char16_t kRefused[] = u"文件被拒绝，打印机没有被写入。";

// --- dump ---------------------------------------------------------------------------------
inline constexpr char16_t kDumpWritten[] = u"已写入 {1}";
inline constexpr char16_t kDumpNotWritten[] = u"没有写入文件。";
// The free text at the top of a dump.
inline constexpr char kDumpComment[] =
    "VelmoPrinterConfig dump: what the printer describes of itself and its settings. "
    "Each text keeps the printer's bytes (hex) beside its reading (text); the simulated "
    "printer takes this file as a profile.";

// --- report -------------------------------------------------------------------------------
// The files written into the folder: "已写入 report：environment.json、status.json、dump.json".
inline constexpr char16_t kReportWritten[] = u"已写入 {1}：{2}";
inline constexpr char16_t kReportSeparator[] = u"、";
// Why there is no component, for environment.json.
inline constexpr char16_t kNoComponentFile[] = u"程序的文件夹和系统文件夹中都没有 VelmoDotPrinterUSBPort.dll";
inline constexpr char16_t kComponentTooLarge[] = u"文件太大，不是端口组件，没有读取";

// --- version and diff ---------------------------------------------------------------------
inline constexpr char16_t kProgramName[] = u"VelmoPrinterConfig {1}";
// A row of either file, and what differs: "系统参数“打印浓度”（参数 5）：浓 (2) → 淡 (0)".
inline constexpr char16_t kDiffLine[] = u"{1}“{2}”（参数 {3}）：{4}";
inline constexpr char16_t kDiffValues[] = u"{1} → {2}";
inline constexpr char16_t kOnlyIn[] = u"只在 {1} 中";
inline constexpr char16_t kNoValue[] = u"（无值）";
inline constexpr char16_t kDiffRefused[] = u"文件被拒绝，没有比较。";
inline constexpr char16_t kSettingsEqual[] = u"两个文件的设置相同。";
inline constexpr char16_t kSettingsDiffer[] = u"两个文件的设置不同。";
// check's verdict, on the error output after the differing rows.
inline constexpr char16_t kPrinterMatches[] = u"打印机的设置与文件相同。";
inline constexpr char16_t kPrinterDiffers[] = u"打印机的设置与文件不同。";

// --- apply --------------------------------------------------------------------------------
// One line per change, a value with its name where its row names it: "打印浓度: 浓 (2) → 1".
inline constexpr char16_t kChange[] = u"{1}: {2} → {3}";
inline constexpr char16_t kNamedValue[] = u"{1} ({2})";
// A row named by its parameter, where the printer gives no label.
inline constexpr char16_t kParamWord[] = u"参数 ";
// The name of -1 in a change line: "not set, the default applies".
inline constexpr char16_t kDefaultValueName[] = u"默认值";
inline constexpr char16_t kCalibrationLeftOut[] =
    u"纵向校正参数没有应用：它们是每台打印机自己的校准值（需要时加 --include-calibration）。";
inline constexpr char16_t kNothingToChange[] = u"打印机的设置与文件相同，没有写入。";
// An edit of FILE that apply does not take, with its reason: "忽略 parameters[40].value：…".
inline constexpr char16_t kIgnored[] = u"忽略 {1}：{2}";
inline constexpr char16_t kDryRunEnd[] = u"试运行：以上修改没有写入。";
inline constexpr char16_t kWriteNotSent[] = u"没有写入。";
inline constexpr char16_t kWrittenVerified[] = u"已写入，读回核对无误。";
inline constexpr char16_t kReadBackDiffers[] = u"已写入，但读回的值与写入的不同：";
inline constexpr char16_t kNotVerified[] = u"已写入，未能核对：打印机在写入后没有应答。";
// The read-back came, but not whole (the line before says what fell short).
inline constexpr char16_t kNotVerifiedShort[] = u"已写入，未能核对：读回的应答不完整。";
// Right before the write, the printer's limits or values were not those the plan was made
// from: someone changed them meanwhile. Said instead of the advice about the cable.
inline constexpr char16_t kChangedSinceRead[] = u"打印机的设置在读取后发生了变化，没有写入：请再运行一次。";

// --- restore defaults ---------------------------------------------------------------------
// The printer gave no values: it answered badly, and nothing was restored.
inline constexpr char16_t kRestoreNoValues[] =
    u"打印机没有给出参数值（应答为空或不完整），没有发送恢复出厂默认值的命令。";
inline constexpr char16_t kRestoreVerified[] = u"已恢复出厂默认值，读回核对无误。";
inline constexpr char16_t kRestoreDiffers[] = u"已发送恢复出厂默认值的命令，但读回的值不是出厂默认值：";
inline constexpr char16_t kRestoreNotVerified[] = u"已发送恢复出厂默认值的命令，未能核对：打印机在之后没有应答。";
inline constexpr char16_t kRestoreNotVerifiedShort[] = u"已发送恢复出厂默认值的命令，未能核对：读回的应答不完整。";
// The values before the restore came, but not whole (the line before says what fell short).
inline constexpr char16_t kRestoreNotSent[] = u"没有发送恢复出厂默认值的命令。";
inline constexpr char16_t kTryRestoreAgain[] = u"请再运行一次 restore-defaults --yes；如果读回的值仍然不同，请联系维修。";
inline constexpr char16_t kTryRestoreNotVerified[] =
    u"请检查打印机的电缆和电源，然后用 status 或 dump 查看打印机现在的设置。";

}  // namespace velmo::config::texts
