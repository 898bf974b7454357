#pragma once
// Where a file that cannot be read is moved aside: the settings file and the saved data both
// keep a damaged file for whoever wants to look at it, never deleted and never over an earlier
// copy.
#include <string>

namespace qv {

// <path>.damaged-YYYYMMDD-HHMMSS (local time), with -2, -3, ... when that name is taken by
// anything at all (an earlier copy from the same second, a folder, a link, even a dangling one).
std::string freeDamagedName(const std::string& path);

}  // namespace qv
