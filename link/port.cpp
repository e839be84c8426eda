#include "link/port.h"

#include "core/texts.h"
#include "link/port_api.h"

namespace velmo {

std::unique_ptr<PortLibrary> PrinterPort::Open(Opened& how, uint8_t* probe) {
  std::unique_ptr<PortLibrary> lib = loader_.Load();
  if (!lib) {
    sink_.ShowMessage(texts::kLibraryNotFound);
    how = Opened::kMissing;
    return nullptr;
  }
  auto open = reinterpret_cast<OpenUSBPortFn>(lib->Find(kOpenUSBPort));
  const uint8_t result = open ? static_cast<uint8_t>(open() & 0xFF) : 0;
  if (probe) *probe = result;
  how = result == 1 ? Opened::kReady : Opened::kNotReady;
  return lib;
}

// Each transaction runs in its own function, so that the component is released before the
// listener hears of it.
uint8_t PrinterPort::Probe() { return Ended(ProbeOnce()); }

PortStatus PrinterPort::Query(const QueryCommand& query, Reply& reply) { return Ended(QueryOnce(query, reply)); }

PortStatus PrinterPort::Control(const uint8_t* bytes, uint32_t length) { return Ended(ControlOnce(bytes, length)); }

PortStatus PrinterPort::Write(const ControlCommand& command, const uint8_t* data, uint32_t length) {
  return Ended(WriteOnce(command, data, length));
}

uint8_t PrinterPort::ProbeOnce() {
  Opened how;
  uint8_t result = 0;
  Open(how, &result);
  return result;
}

static PortStatus NotSent(bool missing) {
  return missing ? PortStatus::kLibraryMissing : PortStatus::kPortNotReady;
}

PortStatus PrinterPort::QueryOnce(const QueryCommand& query, Reply& reply) {
  reply.bytes.clear();
  reply.reportedLength = 0;
  Opened how;
  std::unique_ptr<PortLibrary> lib = Open(how);
  if (how != Opened::kReady) return NotSent(how == Opened::kMissing);
  auto get = reinterpret_cast<UsbPrinterGetCmdFn>(lib->Find(kUsbPrinterGetCmd));
  if (!get) return PortStatus::kExportMissing;

  std::vector<uint8_t> buffer(query.capacity, 0);
  unsigned int length = 0;
  get(query.bytes.data(), static_cast<int>(query.bytes.size()), buffer.data(),
      static_cast<int>(query.capacity), &length);
  reply.reportedLength = length;
  buffer.resize(length < query.capacity ? length : query.capacity);
  reply.bytes = std::move(buffer);
  return PortStatus::kSent;
}

PortStatus PrinterPort::ControlOnce(const uint8_t* bytes, uint32_t length) {
  Opened how;
  std::unique_ptr<PortLibrary> lib = Open(how);
  if (how != Opened::kReady) return NotSent(how == Opened::kMissing);
  auto set = reinterpret_cast<UsbPrinterSetCmdFn>(lib->Find(kUsbPrinterSetCmd));
  if (!set) return PortStatus::kExportMissing;
  set(bytes, static_cast<int>(length));
  return PortStatus::kSent;
}

PortStatus PrinterPort::WriteOnce(const ControlCommand& command, const uint8_t* data, uint32_t length) {
  Opened how;
  std::unique_ptr<PortLibrary> lib = Open(how);
  if (how != Opened::kReady) return NotSent(how == Opened::kMissing);
  auto set = reinterpret_cast<UsbPrinterSetCmdFn>(lib->Find(kUsbPrinterSetCmd));
  auto write = reinterpret_cast<PrinterWriteUsbFn>(lib->Find(kPrinterWriteUsb));
  if (!set || !write) return PortStatus::kExportMissing;
  set(command.data(), static_cast<int>(command.size()));
  write(data, static_cast<int>(length));
  return PortStatus::kSent;
}

}  // namespace velmo
