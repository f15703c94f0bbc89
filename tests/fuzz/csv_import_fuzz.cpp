// The import's readers: CSV text with the automatic design made from its
// columns, or a layout file (first byte odd). Every design they accept must
// pass the card validator, as every reader in the program relies on it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    // The reader is fed in small pieces, as a large file reaches it.
    size_t at = 0;
    CsvReader reader(
        [&](char* dst, size_t room) -> long {
          const size_t n = std::min({room, size_t(7), text.size() - at});
          std::memcpy(dst, text.data() + at, n);
          at += n;
          return long(n);
        },
        64);
    CsvRecord record;
    if (!reader.next(record)) return 0;
    std::vector<ColumnSample> columns(record.fields.size());
    for (size_t c = 0; c < columns.size(); ++c) columns[c].name = record.fields[c];
    while (reader.next(record))
      for (size_t c = 0; c < columns.size() && c < record.fields.size(); ++c) columns[c].add(record.fields[c]);
    if (reader.failed()) return 0;
    design = automaticDesign("Fuzzed Card", columns);
  }
  if (design.ok && !tv::cards::validateCard(design.card).ok) abort();
  return 0;
}
