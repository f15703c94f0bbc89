#pragma once
// vCard (RFC 6350) for address books: cards in and out of a cardfile, the
// objects named like the usual fields as the usual properties and every
// other as an X-TALLYVANE- property, so an export reads back the same.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cli/records.h"

namespace tv::tools {

// The vCards read through `sources` as records: the columns are the fields
// the cards hold, in the order they first come.
std::unique_ptr<RecordInput> vcardRecords(SourceMaker sources);

// One vCard (CRLF line ends, folded at 75 octets) of `values`, named by
// `names` (the objects' names, UTF-8).
std::string vcardOf(const std::vector<std::string>& names, const std::vector<std::string>& values);

}  // namespace tv::tools
