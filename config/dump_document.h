#pragma once
// The document `dump` writes (the printer file, printerfile/printer.h): what a printer
// describes of itself and holds, laid out for a person, with the bytes of every text beside
// its reading so that the simulated printer, which takes the document as a profile, answers
// exactly as the printer did. Each group keeps every entry of the printer's two lists (its
// "lists" when they disagree), "shown" the rows the monitor shows, a label for each of them,
// and for reading the limits, value and value name of each row's parameter; each parameter is
// named by the label of its first row; "valueTexts" holds every value text the pages asked for.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/row_plan.h"
#include "link/port.h"
#include "printerdata/tables.h"
#include "printerfile/document.h"

namespace velmo::config {

// The tool's documents (dumps, its --json outputs) are printer files: read and written by
// the format's library.
using JsonValue = printerfile::Value;

// The reads of the load's texts that the pages do not keep: the firmware version's, and
// each value text's by its number (the first read when a text was asked more than once).
// The row labels' reads are the pages' own (ParamRow::labelRead).
struct LoadTexts {
  std::optional<Transaction> firmware;
  std::map<uint8_t, Transaction> valueTexts;
};

struct DumpSource {
  const PrinterData& data;
  const std::array<ParamRowPlan, kGroupCount>& pages;  // what the pages would show, and their labels' reads
  const LoadTexts& texts;
  std::vector<std::u16string> warnings;
  int codePage = 0;  // 0: not known, not written
};

JsonValue DumpDocument(const DumpSource& source);

}  // namespace velmo::config
