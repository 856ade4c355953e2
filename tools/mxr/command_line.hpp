// The command line's words as the parser is to see them.
#pragma once

#include <CLI/CLI.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace mxr::cli {

struct UnknownCommand : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
// A misplaced or unknown option, or one without its value: the message says which.
struct MisplacedOption : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The words with each command's positional values moved behind "--", so that a value
// written like an option (-.5, -inf) reaches the command as a value, and integer arrays
// written [3,1,2] travel as 3,1,2 (which the parser does not split). Options keep their
// order and their values. Throws UnknownCommand for a word where a command belongs that
// names none, and MisplacedOption for an option the command does not take (one of mxr's
// own, such as --package, after the command), or one whose value is missing.
std::vector<std::string> values_behind_marker(const CLI::App& app, const std::vector<std::string>& words);

}  // namespace mxr::cli
