// The initial state a user's host leaves before a call, as the command line sets it: the
// option record's members (--option NAME=V), the host's memory word (--memword), the
// chip's DEVID (--devid) and its die temperature (--temperature).
#pragma once

#include <set>
#include <string>

#include "bench/bench.hpp"

namespace mxr::cli {

// Sets one option record member; NAME is the member's name as the record has it, V in
// its type's range: a char -128 to 127, an int as a
// 32-bit value, a float in the float syntax (f:0xBITS too). Throws std::invalid_argument
// with the reason, also for a member already set (its name is kept in `set`).
void apply_option_member(bench::Bench& b, const std::string& setting, std::set<std::string>& set);

// The members' names, in record order, for help texts.
std::string option_member_names();

void apply_memword(bench::Bench& b, const std::string& text);     // a 32-bit value
void apply_devid(bench::Bench& b, const std::string& text);       // 32 bits, revision included
void apply_temperature(bench::Bench& b, const std::string& text);  // degrees Celsius

}  // namespace mxr::cli
