#pragma once
// The work files the program makes beside a cardfile ("~LW~", "~LC~",
// "~LI~", "~LS~", "~LP~" and a number): recognising the ones a stopped run
// left behind, so they neither pile up nor use up the 255 names.
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace tv::store {

// Whether a file name (no folder) is a work file's: a prefix and the
// number 1..255 as temporaryFileName writes it.
bool isWorkFileName(std::string_view name);

// Whether the work file at `path` was left by a run that stopped: a plain
// file (not a link), held by no running program (every work file in use is
// locked), and, for a table file, named by no cardfile of its folder as the
// table of its unsaved changes. While the answer is true, `held` keeps the
// file's lock so nobody takes it up before the caller deletes it; the caller
// closes `held` either way.
bool isStaleWorkFile(const std::string& path, platform::FileHandle& held);

// Removes the work file at `path` when it is stale; true when it was.
bool removeStaleWorkFile(const std::string& path);

// The stale work files of a folder ("" or ending in '/'), sorted.
std::vector<std::string> staleWorkFiles(const std::string& folder);

}  // namespace tv::store
