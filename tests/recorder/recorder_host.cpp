// The program's own transactions against the port component at a full path, for the
// recorder's wine tests: a probe, the status words, a group selection, the values read and
// written back, each through the program's port (link/port). One line per transaction goes
// to OUT: the status, OpenUSBPort's result and the reply's bytes.
//   recorder_host.exe COMPONENT.dll OUT.txt
// With the simulated printer's log: a probe alone, as the monitor makes at a device's
// arrival when no load follows; then no call at all until the log says the component was
// freed (its last line is Unload), for at most kIdleLimitMs; the log as it then stood goes to
// OUT after the probe's line. Then a probe and the status words, one right after the other.
//   recorder_host.exe COMPONENT.dll OUT.txt exchanges.log
#include <windows.h>

#include <cstdio>
#include <string>

#include "link/bytes.h"
#include "link/port.h"

using namespace velmo;

namespace {

// Far longer than the recorder keeps a component with no call: only a component that is
// never freed is waited for so long.
constexpr ULONGLONG kIdleLimitMs = 30000;

std::string Line(const Transaction& t) {
  return std::to_string(static_cast<int>(t.status)) + " " + (t.openResult ? std::to_string(*t.openResult) : "-") + " " +
         std::to_string(t.reply.reportedLength) + " " + HexBytes(t.reply.bytes.data(), t.reply.bytes.size()) + "\n";
}

// The file's text (a log of a few lines; at most 64 KiB of it), or "" when it cannot be read.
std::string ReadLog(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text(64 << 10, '\0');
  DWORD read = 0;
  if (!ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr)) read = 0;
  CloseHandle(file);
  text.resize(read);
  return text;
}

bool EndsWithUnload(const std::string& log) {
  const std::string last = "Unload\n";
  return log.size() >= last.size() && log.compare(log.size() - last.size(), last.size(), last) == 0 &&
         (log.size() == last.size() || log[log.size() - last.size() - 1] == '\n');
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 && argc != 4) return 2;
  const std::wstring component = argv[1];
  std::unique_ptr<PortLoader> loader = MakeSystemPortLoader(std::string(component.begin(), component.end()));
  PrinterPort port(*loader);
  std::string out = Line(port.Probe());
  if (argc == 4) {
    std::string log = ReadLog(argv[3]);
    for (const ULONGLONG start = GetTickCount64(); !EndsWithUnload(log) && GetTickCount64() - start < kIdleLimitMs;) {
      Sleep(50);
      log = ReadLog(argv[3]);
    }
    out += log;
    out += Line(port.Probe());
    out += Line(port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS)));
  } else {
    out += Line(port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS)));
    out += Line(port.Control(EncodeSelectGroup(0)));
    const Transaction values = port.Query(EncodeQuery(CommandId::CMD_GET_PARAM_VALUES));
    out += Line(values);
    out += Line(port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), values.reply.bytes.data(),
                           static_cast<uint32_t>(values.reply.bytes.size())));
  }
  FILE* file = _wfopen(argv[2], L"wb");
  if (!file) return 3;
  fwrite(out.data(), 1, out.size(), file);
  fclose(file);
  return 0;
}
