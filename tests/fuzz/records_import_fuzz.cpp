// The import's JSON and vCard readers (first byte even: JSON, odd: vCard),
// fed in small pieces as a large file reaches them: each must end in a
// record or a fault, never read outside its buffer, and give every record
// a value per column.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tools/cli/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tv::tools;
  if (size < 1) return 0;
  const InputFormat format = data[0] & 1 ? InputFormat::Vcard : InputFormat::Json;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto input = recordInput(format, [text] {
    size_t at = 0;
    return CsvReader::Source([text, at](char* dst, size_t room) mutable -> long {
      const size_t n = std::min({room, size_t(7), text.size() - at});
      std::memcpy(dst, text.data() + at, n);
      at += n;
      return long(n);
    });
  });
  size_t columns = 0;
  bool header = true;
  const ReadFault fault = input->read([&](const CsvRecord& record, std::string_view) {
    if (header) {
      columns = record.fields.size();
      header = false;
    } else if (record.fields.size() != columns) {
      std::abort();
    }
    return true;
  });
  (void)fault;
  return 0;
}
