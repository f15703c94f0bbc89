#pragma once
// The shell's own keys in window.conf (platform/settings_file.h): the
// option file's layout is fixed, so what it has no room for is kept there.
//
//   fold-accents=on|off           letters match with or without accents
//   list-columns PATH=3,1,2       List of Cards: the objects shown for the
//                                 cardfile at PATH, in that order
#include <string>
#include <vector>

namespace tv::shell {

// window.conf beside the option file.
std::string userSettingsPath();

bool foldAccentsSetting();
bool setFoldAccentsSetting(bool on);

// The object indexes kept for the cardfile `cardfilePath`; empty when none.
std::vector<int> listColumnsSetting(const std::string& cardfilePath);
bool setListColumnsSetting(const std::string& cardfilePath, const std::vector<int>& objects);

}  // namespace tv::shell
