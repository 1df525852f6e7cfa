// SystemVersion - the system version the desktop answers for the device's version checks, and the
// comparison of version texts those checks use.
#pragma once

#include <string>

/// -1, 0 or 1 as version `a` is lower than, equal to or higher than `b`, compared number by number
/// ("10.3" is higher than "8.0"; a missing number counts as 0; a non-number part as 0).
int compareVersions(const std::string& a, const std::string& b);

/// The system version the desktop answers for the device's version checks.
inline constexpr const char* kSystemVersion = "13.0";
