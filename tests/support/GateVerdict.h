#pragma once

#include <string>

namespace testing_support {

// What the gate in front of the decoders says of the file at `path`, as the user reads it: its
// refusal wrapped as a failure naming the file and put in words by FailureCause, such as
// "\"walk.tif\": not a picture". "(let through)" for a file it lets through.
std::wstring GateVerdict(const std::wstring& path);

} // namespace testing_support
