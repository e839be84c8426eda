#pragma once
// The document `dump` writes: what a printer describes of itself and holds, laid out for
// a person, with the bytes of every text beside its reading so that the simulated printer,
// which takes the document as a profile, answers exactly as the printer did.
//
//   comment       what the file is
//   warnings      what the printer's replies were warned about (a bad EDS check, limits
//                 too long), when anything was
//   firmware      {"text", "hex"}
//   codePage      the ANSI code page the texts were read in
//   statusWords   the status words
//   groups        per page group: "count" (the count byte, signed, as the printer sent it),
//                 "shown" (the rows the monitor shows: the count read unsigned, at most 30
//                 and at most the rows both lists hold), "lists" when the two lists disagree
//                 (each list's "count" byte and its "entries") and "rows", every entry of the
//                 printer's two lists, each with "param" (within the parameter list),
//                 "base" (within the list of bases), and for the rows shown "label"
//                 {"text", "hex"}, and for reading: "min", "max", "default", "value" and
//                 "valueName" (what the page's box shows)
//   parameters    per parameter index: "name" (the label of its first row, for the
//                 reader), "min", "max", "default" (the limits record) and "value";
//                 "limitsCount" and "valuesCount" when the printer gave fewer records or
//                 values than parameters
//   valueTexts    every value text the pages asked for, by number: {"text", "hex"}
//   eds           the EDS image: "hex" its data, "crcWord" its last word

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
