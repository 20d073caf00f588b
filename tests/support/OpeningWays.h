#pragma once
// The three ways the door opens a name, for the tests of what is opened
// through it: the kernel's rule (openat2), the walk a kernel without it gets,
// and that walk with no /proc to lean on.
#include <functional>
#include <string>

namespace sbtest {

enum class OpeningWay { KernelRule, Walk, WalkWithoutProc };
constexpr OpeningWay kOpeningWays[] = {OpeningWay::KernelRule, OpeningWay::Walk, OpeningWay::WalkWithoutProc};
const char* wayName(OpeningWay way);

// Runs `check` with the door opening the way `way` says: here, the kernel's
// rule (where the kernel has it) or the walk; the walk without /proc in a
// child process whose /proc is hidden (a tmpfs over it, in a mount namespace
// of its own), so what the check leaves in memory there is gone with it.
// `check` answers what went wrong ("" when nothing); that answer is given
// back, with `ran` false (and nothing run) where this kernel or system has
// no such way.
// Where the walk without /proc cannot be had, the test is marked skipped.
std::string inOpeningWay(OpeningWay way, const std::function<std::string()>& check, bool& ran);

// Hides /proc from this process: a mount namespace of its own (a user
// namespace too where that is what the system allows) with a tmpfs over
// /proc. False where the system does not let it. For a child process.
bool hideProc();

// Marks the running test skipped for the way it could not be checked in,
// the checks already made standing.
void skipWay(const char* way);

}  // namespace sbtest
