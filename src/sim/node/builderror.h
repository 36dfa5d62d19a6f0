#pragma once
// A simulated drive put together wrongly (an object defined twice, a behaviour added twice) is a
// programming error. It is reported through one handler: a debug build stops at once, other builds
// print the message; tests install a handler that fails the running test.
#include <functional>
#include <string>

namespace sim {

using BuildErrorHandler = std::function<void(const std::string&)>;

// Installs the handler and returns the one it replaces (an empty handler restores the default).
BuildErrorHandler SetBuildErrorHandler(BuildErrorHandler handler);
void ReportBuildError(const std::string& what);

} // namespace sim
