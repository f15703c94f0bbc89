// The import's readers: CSV text with the automatic design made from its
// columns, or a layout file (first byte odd). Every design they accept must
// pass the card validator, as every reader in the program relies on it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cards/card_validate.h"
#include "tools/cli/csv.h"
#include "tools/cli/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tv::tools;
  if (size < 1) return 0;
  const bool layout = data[0] & 1;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  DesignResult design;
  if (layout) {
    design = designFromLayout(text);
  } else {
    CsvTable table;
    CsvError error;
    if (!readCsv(text, table, error) || table.records.empty()) return 0;
    std::vector<ColumnSample> columns(table.records.front().fields.size());
    for (size_t c = 0; c < columns.size(); ++c) columns[c].name = table.records.front().fields[c];
    for (size_t r = 1; r < table.records.size(); ++r)
      for (size_t c = 0; c < columns.size() && c < table.records[r].fields.size(); ++c)
        columns[c].values.push_back(table.records[r].fields[c]);
    design = automaticDesign("Fuzzed Card", columns);
  }
  if (design.ok && !tv::cards::validateCard(design.card).ok) abort();
  return 0;
}
