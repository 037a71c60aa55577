#pragma once
#include <string>

namespace quorvel {

// From now on, a fault that nothing handles writes a minidump of the process into
// "%LOCALAPPDATA%\Quorvel\Crashes" and tells the user where it is, before the process ends.
void installCrashReport();

// The folder the reports go to.
std::wstring crashReportFolder();

}  // namespace quorvel
