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

// From now on SIGTERM and SIGINT only note a request to end, which the message loop takes to
// close the game as a normal close does. A second one of the same kind ends the process at once.
void CatchTerminationSignals();
// True once for each noted request.
[[nodiscard]] bool TakeTerminationRequest() noexcept;

} // namespace Process
