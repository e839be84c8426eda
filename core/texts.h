#pragma once
// Every text VelmoPrinterStatusMonitor shows outside its dialog templates (those stay in the
// .rc files), in one place: the tab texts, the messages, the confirmation boxes with their
// captions, and the texts the status page and the parameter pages fill in. Each says who
// shows it. Numbers that go with a text are formatted by printerdata/format.h.
//
// This header includes nothing, so that the core, the pages and the main window, and the
// companion tool, take their texts from here.

namespace velmo::texts {

// --- main window --------------------------------------------------------------------------

// The four tabs' texts are the page table's (core/page_table.h), beside the rest of what
// tells the pages apart.

// The caption of the window that shows the progress of a long load; its line is the first
// tab's text, then a parameter page's tab text with its rows done and its rows.
inline constexpr char16_t kLoadProgressCaption[] = u"正在读取打印机参数";
// Its button: the load stops and the program ends.
inline constexpr char16_t kLoadCancel[] = u"取消";

// --- start-up -----------------------------------------------------------------------------

// A VelmoPrinterConfig works on the printer when the monitor starts: this box (OK, warning
// icon, no owner), and the monitor ends without a transaction.
inline constexpr char16_t kToolHoldsPrinter[] = u"VelmoPrinterConfig正在使用打印机,请稍后再启动本程序!";
inline constexpr char16_t kToolHoldsPrinterCaption[] = u"VelmoPrinterStatusMonitor";

// --- what the port and the readers hand back (message boxes captioned with the program's
// name; port_messages.h decides them) -------------------------------------------------------

// Once per transaction whose port component cannot be loaded.
inline constexpr char16_t kLibraryNotFound[] = u"找不到VelmoDotPrinterUSBPort.dll文件!";
// The EDS image failed its check: this, then kEdsCrc with the computed and the stored CRC,
// each in lower-case hexadecimal after "0x", separated by a space ("cr:0x2ba1 0x12ba1").
inline constexpr char16_t kEdsBad[] = u"eds data bad!";
inline constexpr char16_t kEdsCrc[] = u"cr:";
// The limits reply claims more than its buffer holds: this, then the length claimed in
// decimal ("Error too big! EDS_LMT_SIZE:1537").
inline constexpr char16_t kLimitsTooBig[] = u"Error too big! EDS_LMT_SIZE:";

// --- status page --------------------------------------------------------------------------

// The caption of group box 1015, before and after the version is read; the version
// follows the separator ("打印机固件版本:V1.02").
inline constexpr char16_t kFirmwareCaption[] = u"打印机固件版本";
inline constexpr char16_t kFirmwareSeparator[] = u":";
// Box 1020: the print mode (parameter 0), -1 and 1 being high density.
inline constexpr char16_t kPrintModeHighDensity[] = u"高密度";
inline constexpr char16_t kPrintModeHighSpeed[] = u"高速度";
inline constexpr char16_t kPrintModeSuperSpeed[] = u"超高速";
// The flag bits of status word 0, set and clear.
inline constexpr char16_t kChainFeed[] = u"链式进纸";          // box 1022, 0x8 set
inline constexpr char16_t kFrontFeed[] = u"前侧平推进纸";      //           0x8 clear
inline constexpr char16_t kOffline[] = u"脱机";                // box 1006, 0x100 set
inline constexpr char16_t kOnline[] = u"联机";                 //           0x100 clear
inline constexpr char16_t kPaperOut[] = u"缺纸";               // box 1023, 0x200 set
inline constexpr char16_t kPaperPresent[] = u"有纸";           //           0x200 clear
inline constexpr char16_t kMultiPartPaper[] = u"多层";         // box 1024, 0x80 set
inline constexpr char16_t kSinglePartPaper[] = u"单层";        //           0x80 clear
// The units after the head's temperature (word 4, box 1019) and voltage (word 3, box 1021).
inline constexpr char16_t kDegreesCelsius[] = u"℃";
inline constexpr char16_t kVolts[] = u"V";
// Box 1004: one line per status word, the word in decimal between these.
inline constexpr char16_t kStatusWordBefore[] = u":";
inline constexpr char16_t kStatusWordAfter[] = u" \r\n";

// --- parameter pages ----------------------------------------------------------------------

// A row label is the printer's label text and this.
inline constexpr char16_t kRowLabelEnd[] = u":";
// A label the printer did not hand over names its row by parameter index: "参数7:".
inline constexpr char16_t kUnnamedRowLabel[] = u"参数";

// The test print's confirmation (Yes and No, no icon), owned by the vertical-correction page.
inline constexpr char16_t kTestPrintConfirm[] =
    u"请先点击下面的<保存>按钮,保存设置,打印机前侧装进A4打印纸.\r\n点击<是(Y)>按钮开始打印";
inline constexpr char16_t kTestPrintCaption[] = u"打印提示!";

// --- Save and Restore defaults ------------------------------------------------------------

// A write that went out; the program ends after it.
inline constexpr char16_t kWriteDone[] = u"成功修改打印机设置,程序自动关闭!";
// A write that did not go out; the program runs on with the values the printer holds.
inline constexpr char16_t kWriteFailed[] = u"写入打印机失败,设置未保存!";
// Restore defaults asks first (Yes and No, no icon), owned by the main window.
inline constexpr char16_t kRestoreConfirm[] = u"请确认是否恢复出厂默认值!";
inline constexpr char16_t kRestoreCaption[] = u"恢复出厂默认值提示!";

}  // namespace velmo::texts
