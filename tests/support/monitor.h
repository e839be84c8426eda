#pragma once
// What the tests of VelmoPrinterStatusMonitor know of the program from outside: its file
// and its component's, its captions and messages, and the numbers of its templates and
// controls, as the program must show them. The tests keep their own copy on purpose, so
// that a change in the program's own headers cannot carry a test along with it.

namespace velmo::monitor {

// Files.
inline constexpr wchar_t kAppName[] = L"VelmoPrinterStatusMonitor";  // the caption of its message boxes
inline constexpr wchar_t kProgramFile[] = L"VelmoPrinterStatusMonitor.exe";
inline constexpr wchar_t kPortDll[] = L"VelmoDotPrinterUSBPort.dll";
inline constexpr wchar_t kNoWriteDll[] = L"VelmoDotPrinterUSBPort_nowrite.dll";  // the simulator without PrinterWriteUsb

// Captions and texts.
inline constexpr wchar_t kMainCaption[] = L"Velmo打印机助手V1.1";
inline constexpr wchar_t kAboutCaption[] = L"关于 QuorvinPrinterStatusMonitor";
inline constexpr wchar_t kAboutText[] = L"QuorvinPrinterStatusMonitor，1.1 版";
inline constexpr wchar_t kAboutMenuText[] = L"关于 VelmoPrinterStatusMonitor(&A)...";
inline constexpr const wchar_t* kTabTexts[4] = {L"打印机状态", L"针式打印机系统参数", L"针式打印机仿真参数",
                                                L"针式打印机纵向校正参数"};
inline constexpr wchar_t kFirmwareCaption[] = L"打印机固件版本";
inline constexpr wchar_t kNotFound[] = L"找不到VelmoDotPrinterUSBPort.dll文件!";
inline constexpr wchar_t kWriteDone[] = L"成功修改打印机设置,程序自动关闭!";
inline constexpr wchar_t kWriteFailed[] = L"写入打印机失败,设置未保存!";
inline constexpr wchar_t kRestoreConfirmText[] = L"请确认是否恢复出厂默认值!";
inline constexpr wchar_t kRestoreConfirmCaption[] = L"恢复出厂默认值提示!";
inline constexpr wchar_t kTestPrintConfirmText[] =
    L"请先点击下面的<保存>按钮,保存设置,打印机前侧装进A4打印纸.\r\n点击<是(Y)>按钮开始打印";
inline constexpr wchar_t kTestPrintConfirmCaption[] = L"打印提示!";
// The window of a long load, and its class.
inline constexpr wchar_t kProgressCaption[] = L"正在读取打印机参数";
inline constexpr wchar_t kProgressClass[] = L"VelmoLoadProgress";
// Its button, which stops the load and ends the program (IDCANCEL).
inline constexpr wchar_t kProgressCancel[] = L"取消";
inline constexpr int kProgressCancelId = 2;
// The machine-wide marker of a running monitor, what the companion tool looks for: it must
// never change. Every user may wait on it (the security below), so that a tool run as
// SYSTEM sees a clerk's monitor. The session-wide name is what older versions held; both
// programs still honour it.
inline constexpr wchar_t kMarker[] = L"Global\\VelmoPrinterStatusMonitor.Running";
inline constexpr wchar_t kOldMarker[] = L"Local\\VelmoPrinterStatusMonitor.Running";
// The machine-wide marker of a running VelmoPrinterConfig command (and the session-wide one
// of older versions), and what the monitor shows when it finds it at start-up (OK, warning
// icon) before it ends without a transaction.
inline constexpr wchar_t kToolMarker[] = L"Global\\VelmoPrinterConfig.Running";
inline constexpr wchar_t kOldToolMarker[] = L"Local\\VelmoPrinterConfig.Running";
// The security of both machine-wide markers: everyone may wait on them, and nothing more.
inline constexpr wchar_t kMarkerSecurity[] = L"D:(A;;0x100000;;;WD)";
inline constexpr wchar_t kToolHoldsPrinterText[] = L"VelmoPrinterConfig正在使用打印机,请稍后再启动本程序!";
inline constexpr wchar_t kToolHoldsPrinterCaption[] = L"VelmoPrinterStatusMonitor";

// Templates, the About string and the icon.
inline constexpr int kAboutBox = 100;
inline constexpr int kAboutString = 101;
inline constexpr int kMainDialog = 102;
inline constexpr int kIcon = 128;
inline constexpr int kStatusPage = 129;
inline constexpr int kSystemPage = 130;
inline constexpr int kEmulationPage = 131;
inline constexpr int kColAdjPage = 132;
// The About item of the system menu.
inline constexpr unsigned kAboutCommand = 0x0010;

// Main window.
inline constexpr int kTab = 1000;
inline constexpr int kSave = 1011;
inline constexpr int kRestore = 1012;

// Status page.
inline constexpr int kUpdateStatus = 1002;
inline constexpr int kStatusWords = 1004;
inline constexpr int kOnlineState = 1006;
inline constexpr int kFirmwareFrame = 1015;
inline constexpr int kPeekAddress = 1016;
inline constexpr int kPeekGroup = 1017;
inline constexpr int kPeekResult = 1018;
inline constexpr int kHeadTemperature = 1019;
inline constexpr int kPrintMode = 1020;
inline constexpr int kHeadVoltage = 1021;
inline constexpr int kPaperPath = 1022;
inline constexpr int kPaperState = 1023;
inline constexpr int kMultiPartPaper = 1024;
// The status-page controls that stay hidden, in the order the main window hides them.
inline constexpr int kHiddenStatusControls[4] = {kPeekAddress, kPeekResult, kPeekGroup, kStatusWords};

// Parameter pages.
inline constexpr int kTestPrint = 1002;  // vertical-correction page
inline constexpr int kFirstRowBox = 0x1101;
inline constexpr int kRowLabelId = 0xFFFF;
inline constexpr int kMaxRows = 30;

}  // namespace velmo::monitor
