#include "tools/cli/vcard.h"

#include "tools/cli/records.h"

namespace tv::tools {

std::unique_ptr<RecordInput> vcardRecords(const InputFile&) { return nullptr; }
std::string vcardOf(const std::vector<std::string>&, const std::vector<std::string>&) { return {}; }

}  // namespace tv::tools
