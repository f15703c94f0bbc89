// Condition lists and assignment expressions evaluated over a data area.
// Input: 2 bytes of record length n, the record, then the data area (the
// main and current area at once); an assignment's target comes from the
// record's last bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "shell/conditions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tv::shell;
  if (size < 2) return 0;
  size_t n = size_t(data[0]) | size_t(data[1]) << 8;
  data += 2;
  size -= 2;
  if (n > size) n = size;
  // Exact-size copies, so any read past either is caught.
  std::vector<uint8_t> record(data, data + n), area(data + n, data + size);
  DataAreas areas{area, area, nullptr};
  evaluateConditionList(record, areas);
  if (n >= 5) {
    tv::data::AssignTarget target;
    target.offset = uint16_t(record[n - 5] | record[n - 4] << 8);
    target.valueType = record[n - 3];
    target.size = uint16_t(record[n - 2] | (record[n - 1] & 1) << 8);
    target.itemNumber = (record[n - 1] & 2) ? uint16_t(record[n - 1] >> 2) : tv::data::kWholeVariable;
    assignExpression(record, target, areas);
  }
  return 0;
}
