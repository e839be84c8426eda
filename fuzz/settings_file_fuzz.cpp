// VelmoPrinterConfig's reading of a settings file and its apply plan, on any bytes: the
// file is read (UTF-8, UTF-16 with a byte-order mark, GBK refused), then planned against a
// printer made from the file's own description (its parameters' limits and values, its
// pages' rows and labels), with the values the printer holds moved by the input's last
// bytes, so that changes, unchanged values outside the limits and refusals all come up.
// The file is read through the printer file format's reader (printerfile/), as the tool and
// the simulated printer read every file of the format.
//
// Besides what AddressSanitizer and UBSan catch, every input must keep these:
// - a file is read or refused with a message and, for a fault of the JSON, a place;
// - an accepted file's pages show at most 30 rows, each with its label, whose bytes hold no
//   zero byte;
// - an accepted plan writes an array of the printer's length, whose every entry is the
//   printer's own value, or -1, or within that parameter's limits;
// - each change is a real one, of a parameter shown on a taken page, and the array holds it;
// - nothing is both taken and listed as ignored, and no parameter beyond 255 is listed;
// - a document the format's reader takes is written by its writer so that it reads back as
//   the same document (unless, written without the blanks it was read with, it holds more
//   values than its new size allows);
// - the records read of a recorder's trace (the same bytes read as one) are written so
//   that they read back as the same records, whole and without a fault.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/apply_plan.h"
#include "printerfile/document.h"
#include "printerfile/printer.h"
#include "printerfile/trace.h"

using namespace velmo;
using namespace velmo::config;

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

// The printer the file describes, its values moved by `salt`.
void PrinterOf(const SettingsFile& file, uint32_t salt, PrinterData& printer,
               std::array<std::vector<PrinterRow>, kGroupCount>& pages) {
  const std::size_t count = std::min<std::size_t>(file.parameters.size(), 256);
  for (std::size_t p = 0; p < count; ++p) {
    const printerfile::Parameter& parameter = file.parameters[p];
    // A printer may give fewer limits records than values: the salt decides.
    if (((salt >> (p % 8)) & 1) == 0 || parameter.min) {
      printer.ParamLimits.push_back({parameter.max.value_or(static_cast<int32_t>(salt % 7)), parameter.min.value_or(0),
                                     parameter.def.value_or(0)});
    }
    int32_t value = ParamValue(file, p).value_or(-1);
    if ((salt >> 3) % 3 == 1 && p % 2 == 1) value = static_cast<int32_t>(value + (salt % 5) - 2);
    printer.pnt_params.push_back(value);
  }
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    for (const printerfile::Row& row : ShownRows(file, g)) {
      PrinterRow shown;
      shown.param = row.param.value_or(0);
      // The printer's label: the file's bytes; read as text, or (when the salt says so) not
      // readable in the code page.
      if (row.label->bytes) shown.labelBytes = *row.label->bytes;
      else if (row.label->text) shown.labelBytes = *row.label->text;
      if ((salt & 0x40) == 0) shown.label = std::u16string(shown.labelBytes.begin(), shown.labelBytes.end());
      pages[g].push_back(std::move(shown));
    }
  }
}

void Check(const SettingsFile& file, const PrinterData& printer,
           const std::array<std::vector<PrinterRow>, kGroupCount>& pages, bool calibration) {
  const ApplyPlan plan = PlanApply(file, printer, pages, calibration);
  if (!plan.refusals.empty()) {
    for (const Refusal& refusal : plan.refusals) {
      if (OutcomeText(refusal.what).empty()) Broken("a refusal without a message");
    }
    return;
  }
  if (plan.values.size() != printer.pnt_params.size()) Broken("the array written is not the printer's length");
  for (std::size_t p = 0; p < plan.values.size(); ++p) {
    const int32_t v = plan.values[p];
    if (v == printer.pnt_params[p] || v == -1) continue;
    const ParamLimit* limit = printer.Limit(p);
    if (!limit || v < limit->minimum || v > limit->maximum) Broken("a changed value outside the limits");
  }
  const std::size_t taken = calibration ? 3 : 2;
  for (const Change& change : plan.changes) {
    if (change.from == change.to) Broken("a change that changes nothing");
    if (change.group >= taken || change.row >= pages[change.group].size() ||
        pages[change.group][change.row].param != change.param) {
      Broken("a change of a row no taken page shows");
    }
    if (plan.values[change.param] != change.to) Broken("a change the array does not hold");
  }
  for (const Ignored& ignored : plan.ignored) {
    if (ignored.path.empty() || OutcomeText(Coded(ignored.reason)).empty()) {
      Broken("an ignored edit without its place or reason");
    }
    // A parameter's index is one byte on the wire: the tool reads no parameter beyond 255.
    if (ignored.path.rfind("parameters[", 0) == 0 && std::stoul(ignored.path.substr(11)) > 255) {
      Broken("a parameter beyond 255 read");
    }
  }
}

// What the format's writer makes of a document reads back as that document, written the same.
void CheckWrittenReadsBack(const std::string& bytes) {
  printerfile::Fault fault;
  const std::optional<printerfile::Value> doc = printerfile::Read(bytes, fault);
  if (!doc) {
    if (fault.line < 1 || fault.column < 1) Broken("a fault of the JSON without its place");
    return;
  }
  const std::string written = printerfile::Write(*doc);
  const std::optional<printerfile::Value> back = printerfile::Read(written, fault);
  // Written without the blanks it was read with, a document of many values may hold more
  // than its new size allows: that bound is the reader's, not a fault of the writing.
  if (!back && fault.code == printerfile::FaultCode::kTooManyValues) return;
  if (!back || printerfile::Write(*back) != written) Broken("a written document that does not read back as it was");
}

// A printer file the typed reader takes, written from its typed document, reads back as a
// document that is written the very same again.
void CheckTypedWritingReadsBack(const std::string& bytes) {
  printerfile::Document doc;
  printerfile::DocumentFault fault;
  if (!printerfile::ReadPrinterFile(bytes, doc, fault)) {
    if (fault.line < 1 || fault.column < 1) Broken("a fault of the document without its place");
    return;
  }
  const std::string written = printerfile::Write(printerfile::ToValue(doc));
  printerfile::Document back;
  if (!printerfile::ReadPrinterFile(written, back, fault)) {
    if (fault.code == printerfile::DocumentFault::Code::kSyntax &&
        fault.syntax.code == printerfile::FaultCode::kTooManyValues) {
      return;  // written without its blanks, as above
    }
    Broken("a typed document written that its reader refuses");
  }
  if (printerfile::Write(printerfile::ToValue(back)) != written) Broken("a typed document that does not read back as it was");
}

// A trace is a file a customer hands us too: whatever it holds, what its reader takes of it
// is written again as the very records it read.
void CheckTraceReadsBack(const std::string& bytes) {
  const printerfile::TraceRead read = printerfile::ReadTrace(bytes);
  if (read.records.empty()) return;
  std::string written;
  for (const printerfile::TraceRecord& record : read.records) written += printerfile::TraceLine(record);
  const printerfile::TraceRead back = printerfile::ReadTrace(written);
  if (back.fault || back.cut || back.records.size() != read.records.size()) Broken("trace records written that their reader refuses");
  std::string again;
  for (const printerfile::TraceRecord& record : back.records) again += printerfile::TraceLine(record);
  if (again != written) Broken("trace records that do not read back as they were");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckWrittenReadsBack(bytes);
  CheckTypedWritingReadsBack(bytes);
  CheckTraceReadsBack(bytes);
  SettingsFile file;
  std::u16string error;
  FilePlace where;
  if (!ReadSettingsFile(bytes, file, error, &where)) {
    if (error.empty()) Broken("a refused file without a message");
    return 0;
  }
  if (!error.empty()) Broken("an accepted file with an error");
  for (std::size_t g = 0; g < file.groups.size(); ++g) {
    const printerfile::Rows& rows = ShownRows(file, g);
    if (rows.size() > 30) Broken("a page of more than 30 rows");
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (!rows[r].label) Broken("a row shown without its label");
      if (rows[r].label->bytes && rows[r].label->bytes->find('\0') != std::string::npos) {
        Broken("a label's bytes beyond a zero byte");
      }
      if (const std::optional<int32_t> value = RowValue(file, g, r)) (void)FileValueName(file, rows[r], *value);
    }
  }
  const uint32_t salt = size >= 2 ? data[size - 1] | (data[size - 2] << 8) : 0;
  PrinterData printer;
  std::array<std::vector<PrinterRow>, kGroupCount> pages;
  PrinterOf(file, salt, printer, pages);
  Check(file, printer, pages, false);
  Check(file, printer, pages, true);
  // Another model: the pages of the printer without their last row.
  for (auto& rows : pages) {
    if (!rows.empty()) rows.pop_back();
  }
  Check(file, printer, pages, (salt & 1) != 0);
  return 0;
}
