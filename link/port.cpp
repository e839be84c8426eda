/*
 * Runs one port transaction per public call: each public method makes a fresh Transaction, a *Once
 * helper (or Open itself for a probe) fills it in, and Ended hands it to the listener. Open loads
 * the component and calls OpenUSBPort, and the helpers go on only when it set kSent. The library
 * lives in the helper's local unique_ptr, so the component is unloaded when the helper returns,
 * before Ended runs.
 */
#include "link/port.h"

#include "link/port_api.h"

namespace velmo {

namespace {

// Looks an export up, noting whether it was there.
void* Find(PortLibrary& lib, const char* name, Lookup& noted) {
  void* const found = lib.Find(name);
  // Each lookup is noted, so a record shows which exports were asked for and which were absent.
  noted = found ? Lookup::kFound : Lookup::kMissing;
  return found;
}

}  // namespace

std::unique_ptr<PortLibrary> PrinterPort::Open(Transaction& record) {
  std::unique_ptr<PortLibrary> lib = loader_.Load();
  if (!lib) {
    record.status = PortStatus::kLibraryMissing;
    return nullptr;
  }
  record.loaded = true;
  if (void* open = Find(*lib, kOpenUSBPort, record.openUSBPort)) {
    record.openResult = CallOpenUSBPort(open);
  }
  // A missing OpenUSBPort leaves openResult empty, so ProbeResult is 0 and the status is
  // kPortNotReady; a result of 0x101 has low byte 1 and counts as ready.
  record.status = record.ProbeResult() == 1 ? PortStatus::kSent : PortStatus::kPortNotReady;
  return lib;
}

// Each transaction runs in its own function, so that the component is released before the
// listener hears of it.
Transaction PrinterPort::Probe() {
  Transaction record;
  // The returned library is a temporary, so the component is unloaded at the end of this
  // statement.
  Open(record);
  return Ended(std::move(record));
}

Transaction PrinterPort::Query(const QueryCommand& query) {
  Transaction record;
  QueryOnce(query, record);
  return Ended(std::move(record));
}

Transaction PrinterPort::Control(const uint8_t* bytes, uint32_t length) {
  Transaction record;
  ControlOnce(bytes, length, record);
  return Ended(std::move(record));
}

Transaction PrinterPort::Write(const ControlCommand& command, const uint8_t* data, uint32_t length) {
  Transaction record;
  WriteOnce(command, data, length, record);
  return Ended(std::move(record));
}

void PrinterPort::QueryOnce(const QueryCommand& query, Transaction& record) {
  record.capacity = query.capacity;
  std::unique_ptr<PortLibrary> lib = Open(record);
  if (record.status != PortStatus::kSent) return;
  void* const get = Find(*lib, kUsbPrinterGetCmd, record.usbPrinterGetCmd);
  if (!get) {
    record.status = PortStatus::kExportMissing;
    return;
  }
  std::vector<uint8_t> buffer(query.capacity, 0);
  unsigned int length = 0;
  record.sent.assign(query.bytes.begin(), query.bytes.end());
  CallUsbPrinterGetCmd(get, query.bytes.data(), static_cast<int>(query.bytes.size()), buffer.data(),
                       static_cast<int>(query.capacity), &length);
  record.reply.reportedLength = length;
  // Example: capacity 16 and a reported length of 20 keep 16 bytes, with 20 in reportedLength; a
  // reported 5 keeps 5.
  buffer.resize(length < query.capacity ? length : query.capacity);
  record.reply.bytes = std::move(buffer);
}

void PrinterPort::ControlOnce(const uint8_t* bytes, uint32_t length, Transaction& record) {
  std::unique_ptr<PortLibrary> lib = Open(record);
  if (record.status != PortStatus::kSent) return;
  void* const set = Find(*lib, kUsbPrinterSetCmd, record.usbPrinterSetCmd);
  if (!set) {
    record.status = PortStatus::kExportMissing;
    return;
  }
  record.sent.assign(bytes, bytes + length);
  CallUsbPrinterSetCmd(set, bytes, static_cast<int>(length));
}

void PrinterPort::WriteOnce(const ControlCommand& command, const uint8_t* data, uint32_t length,
                            Transaction& record) {
  std::unique_ptr<PortLibrary> lib = Open(record);
  if (record.status != PortStatus::kSent) return;
  void* const set = Find(*lib, kUsbPrinterSetCmd, record.usbPrinterSetCmd);
  // Both lookups run even when the first fails, so the record notes both.
  void* const write = Find(*lib, kPrinterWriteUsb, record.printerWriteUsb);
  if (!set || !write) {
    record.status = PortStatus::kExportMissing;
    return;
  }
  record.sent.assign(command.begin(), command.end());
  CallUsbPrinterSetCmd(set, command.data(), static_cast<int>(command.size()));
  record.written.assign(data, data + length);
  CallPrinterWriteUsb(write, data, static_cast<int>(length));
}

}  // namespace velmo
