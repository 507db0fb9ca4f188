#pragma once

// Starting other programs, and what this process holds. Started programs run detached: they
// outlive nothing of ours, leave no zombie behind and are never waited for.

#include <string>
#include <vector>

namespace Process {

// Starts `program` (a host path; a name without '/' is looked up in PATH) with `arguments`.
// True once the program is running; false when it could not be executed.
[[nodiscard]] bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);

// Splits a command line at spaces; text inside double quotes stays one argument.
[[nodiscard]] std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The desktop's "open" for a file or a URL (xdg-open).
bool ShellOpen(const std::string& target);

// This process's resident memory in kilobytes; 0 when the system does not say.
[[nodiscard]] long GetResidentKilobytes();

} // namespace Process
