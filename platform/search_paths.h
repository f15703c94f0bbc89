#pragma once
// Where a file named by a path that may be out of date (a moved cardfile, a
// picture file named on another machine) is looked for.
#include <string>
#include <vector>

namespace tv::platform {

// The paths to try for `name`, in order. Each place is tried with the whole
// name made relative (its leading '/' dropped), then with its leading
// folders dropped one at a time down to the bare file name:
//   1. the folder of `holderName` (the file that names `name`),
//   2. the current folder,
//   3. the program's data directory (`homeDirectory`),
//   4. each folder of `pathVariable` (':'-separated, empty entries skipped).
// A place that repeats an earlier one is not tried again.
std::vector<std::string> searchPaths(const std::string& name, const std::string& holderName,
                                     const std::string& homeDirectory, const std::string& pathVariable);

}  // namespace tv::platform
