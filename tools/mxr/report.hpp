// A call's report as text for a reader and as JSON for a script (docs/cli.md gives the
// JSON's fields).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tools/mxr/session.hpp"

namespace mxr::cli {

inline constexpr int kJsonFormat = 1;  // the "format" of every JSON document mxr prints

// The report on standard output; a stopped call's fault line on standard error.
void print_report(const CallReport& report);
nlohmann::json report_json(const CallReport& report);

// The fault as one line: routine, kind, address, pc, offset and instruction, detail.
std::string fault_line(const CallReport& report);

}  // namespace mxr::cli
