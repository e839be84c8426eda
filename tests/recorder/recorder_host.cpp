// The program's own transactions against the port component at a full path, for the
// recorder's wine tests: a probe, the status words, a group selection, the values read and
// written back, each through the program's port (link/port). One line per transaction goes
// to OUT: the status, OpenUSBPort's result and the reply's bytes.
//   recorder_host.exe COMPONENT.dll OUT.txt
#include <windows.h>

#include <cstdio>
#include <string>

#include "link/bytes.h"
#include "link/port.h"

using namespace velmo;

namespace {

std::string Line(const Transaction& t) {
  return std::to_string(static_cast<int>(t.status)) + " " + (t.openResult ? std::to_string(*t.openResult) : "-") + " " +
         std::to_string(t.reply.reportedLength) + " " + HexBytes(t.reply.bytes.data(), t.reply.bytes.size()) + "\n";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring component = argv[1];
  std::unique_ptr<PortLoader> loader = MakeSystemPortLoader(std::string(component.begin(), component.end()));
  PrinterPort port(*loader);
  std::string out = Line(port.Probe());
  out += Line(port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS)));
  out += Line(port.Control(EncodeSelectGroup(0)));
  const Transaction values = port.Query(EncodeQuery(CommandId::CMD_GET_PARAM_VALUES));
  out += Line(values);
  out += Line(port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), values.reply.bytes.data(),
                         static_cast<uint32_t>(values.reply.bytes.size())));
  FILE* file = _wfopen(argv[2], L"wb");
  if (!file) return 3;
  fwrite(out.data(), 1, out.size(), file);
  fclose(file);
  return 0;
}
