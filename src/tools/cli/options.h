// kvtool's command line as data: each command's options and arguments are
// plain static records, and one parser, one help printer and one usage error read them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// What follows an option's name on the command line.
enum class ToolValue : uint8_t {
  FLAG,      // nothing: the option is given or not
  NUMBER,    // a whole decimal number from lo to hi
  DECIMAL,   // a decimal number, with or without a fraction ("2", "0.5"), from lo to hi
  TEXT,      // any text but the empty one: a file, a folder
  POSITION,  // ORDER:ROW, each a whole decimal number from lo to hi
};

// A NUMBER or DECIMAL without a default: the command decides (or the option
// only matters when given).
inline constexpr double TOOL_NO_DEFAULT = -1e300;

struct ToolOption {
  const char* name;   // "--fps"
  const char* value;  // its placeholder in the synopsis and help ("N", "FILE"); nullptr for a flag
  const char* help;   // one line, without the range or default: the help adds them
  ToolValue kind;
  double lo = 0, hi = 0;  // the range of a NUMBER, DECIMAL or each half of a POSITION
  // The value a NUMBER or DECIMAL has when not given: tool_number and
  // tool_decimal return it, and the help and manual page state it.
  double fallback = TOOL_NO_DEFAULT;
};

// How many of a positional argument the command takes.
enum class ToolCount : uint8_t {
  ONE,       // NAME
  OPTIONAL,  // [NAME]
  ANY,       // [NAME...]
  SOME,      // NAME...
};

struct ToolArgument {
  const char* name;  // its placeholder: "ARCHIVE", "FILE.xm"
  const char* help;  // one line
  ToolCount count;
};

struct ToolArgs;

// A key a command reads while it runs, for its help and page.
struct ToolKey {
  const char* name;
  const char* help;
};

struct ToolCommand {
  const char* name;
  const char* summary;  // one line
  std::span<const ToolArgument> args;
  std::span<const ToolOption> options;
  int (*run)(const ToolArgs& args);  // the exit status
  std::span<const ToolKey> keys = {};
  // Runs the show over kv.dat and kv.xm (alt: kv.dat alone) from the current
  // folder, or the installed data when an installed kvtool finds none there.
  bool reads_show_data = false;
};

// What one option was given as.
struct ToolOptionValue {
  bool given = false;
  const char* text = nullptr;  // the argument as written (TEXT and every other valued kind)
  long long whole = 0;         // NUMBER; a POSITION's order
  long long second = 0;        // a POSITION's row
  double decimal = 0;          // DECIMAL
};

struct ToolArgs {
  const ToolCommand* command = nullptr;
  std::vector<ToolOptionValue> values;  // one per command->options, in its order
  std::vector<const char*> positional;
  bool help = false;  // -h or --help was among the options
};

// What the help of a command that reads the show's data says of it.
inline constexpr const char* TOOL_DATA_NOTE =
    "reads kv.dat and kv.xm from the current folder; an installed kvtool started in a folder without them "
    "reads the data installed with the show";

// Every command, in the order help lists them (defined with the table).
extern const std::span<const ToolCommand> tool_commands;

// The command of that name, or nullptr.
const ToolCommand* tool_find_command(const char* name);

// "[--force] ARCHIVE DIR [NAME...]": the options in table order, then the arguments.
std::string tool_synopsis(const ToolCommand& command);
// "kvtool extract [--force] ARCHIVE DIR [NAME...]", as the README heads its section.
std::string tool_usage_line(const ToolCommand& command);

// A whole decimal number from lo to hi: digits only, with a sign only when lo
// is below zero, no spaces, nothing the type cannot hold.
bool tool_parse_number(const char* text, long long lo, long long hi, long long* out);
// The same with an optional fraction ("12", "0.25", ".5"); no exponent, inf or nan.
bool tool_parse_decimal(const char* text, double lo, double hi, double* out);

// Reads argv (argv[0] being the first argument after the command's name)
// against the command's table. False with a one-line message in *error when
// the command line does not fit it; -h or --help anywhere before "--" sets
// args->help and skips every other check.
bool tool_parse(const ToolCommand& command, int argc, char* const* argv, ToolArgs* args, std::string* error);

// Parses and runs: help to standard output (status 0), a usage error
// (status 2) or the command's own status. argv[0] is the command's name.
int tool_run(int argc, char* const* argv);

// What kvtool is, as its help and manual page head it.
inline constexpr const char* TOOL_PURPOSE = "the tools around the korvane show";

// "--fps N": an option as the left column of the help lists it.
std::string tool_option_column(const ToolOption& option);
// The option's help line with its range, as --help prints it.
std::string tool_option_help(const ToolOption& option);

// The command's synopsis, summary, arguments and options, as --help prints them.
void tool_print_command_help(std::FILE* out, const ToolCommand& command);
// Every command with its summary, as 'kvtool help' prints it.
void tool_print_help(std::FILE* out);

// The one usage error: "kvtool NAME: MESSAGE" and the usage line on the
// error output. Returns 2, the status of a usage error.
int tool_usage_error(const ToolCommand& command, const std::string& message);

// The values the command was given; the name must be one of its options.
bool tool_flag(const ToolArgs& args, const char* name);
const char* tool_text(const ToolArgs& args, const char* name);  // nullptr when not given
long long tool_number(const ToolArgs& args, const char* name, long long fallback);
double tool_decimal(const ToolArgs& args, const char* name, double fallback);
// The same with the table's default for the option.
long long tool_number(const ToolArgs& args, const char* name);
// False when not given; otherwise the two halves of ORDER:ROW.
bool tool_position(const ToolArgs& args, const char* name, int32_t* order, int32_t* row);
