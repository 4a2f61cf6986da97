// The one reader of kvtool's command line: parsing, help and usage errors,
// all driven by the command table.
#include "tools/options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "show/music.h"

namespace {

bool is_help(const char* arg) { return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0; }

// An option is anything that starts with '-' but "-" alone, which stays an
// argument as it does for most tools.
bool looks_like_option(const char* arg) { return arg[0] == '-' && arg[1] != '\0'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Past an allowed sign, the first digit; nullptr when the sign is not allowed.
const char* after_sign(const char* text, bool sign_allowed, bool* negative) {
  *negative = *text == '-';
  if (*text == '-' || *text == '+') return sign_allowed ? text + 1 : nullptr;
  return text;
}

// "5 to 10" in the form the kind's values are written.
std::string range_text(const ToolOption& option) {
  char text[64];
  if (option.kind == ToolValue::DECIMAL)
    std::snprintf(text, sizeof text, "%g to %g", option.lo, option.hi);
  else
    std::snprintf(text, sizeof text, "%lld to %lld", static_cast<long long>(option.lo),
                  static_cast<long long>(option.hi));
  return text;
}

bool parse_position(const char* text, const ToolOption& option, ToolOptionValue* value) {
  SongPosition p{};
  if (!song_position_parse(text, static_cast<int32_t>(option.lo), static_cast<int32_t>(option.hi), &p))
    return false;
  value->whole = p.order;
  value->second = p.row;
  return true;
}

// Reads the value of one option; false with the message when it is not one.
bool take_value(const ToolOption& option, const char* text, ToolOptionValue* value, std::string* error) {
  const std::string quoted = std::string(", not '") + text + "'";
  value->text = text;
  switch (option.kind) {
    case ToolValue::FLAG:
      return true;
    case ToolValue::TEXT:
      if (*text) return true;
      *error = std::string(option.name) + " needs " + option.value + ", not an empty argument";
      return false;
    case ToolValue::NUMBER:
      if (tool_parse_number(text, static_cast<long long>(option.lo), static_cast<long long>(option.hi),
                            &value->whole))
        return true;
      *error = std::string(option.name) + " takes a whole number from " + range_text(option) + quoted;
      return false;
    case ToolValue::DECIMAL:
      if (tool_parse_decimal(text, option.lo, option.hi, &value->decimal)) return true;
      *error = std::string(option.name) + " takes a number from " + range_text(option) + quoted;
      return false;
    case ToolValue::POSITION:
      if (parse_position(text, option, value)) return true;
      *error = std::string(option.name) + " takes " + option.value + ", each a whole number from " +
               range_text(option) + quoted;
      return false;
  }
  return false;
}

// Required arguments come first in a table, so the one missing is the one at
// the count given so far.
size_t fewest_arguments(const ToolCommand& command) {
  size_t n = 0;
  for (const ToolArgument& a : command.args)
    if (a.count == ToolCount::ONE || a.count == ToolCount::SOME) ++n;
  return n;
}

size_t most_arguments(const ToolCommand& command) {
  size_t n = 0;
  for (const ToolArgument& a : command.args) {
    if (a.count == ToolCount::ANY || a.count == ToolCount::SOME) return SIZE_MAX;
    ++n;
  }
  return n;
}

const ToolOptionValue& value_of(const ToolArgs& args, const char* name) {
  const std::span<const ToolOption> options = args.command->options;
  for (size_t i = 0; i < options.size(); ++i)
    if (std::strcmp(options[i].name, name) == 0) return args.values[i];
  // A command asking for an option its table lacks is a slip in kvtool itself.
  std::fprintf(stderr, "kvtool %s: internal error: no option %s in its table\n", args.command->name, name);
  std::abort();
}

}  // namespace

const ToolCommand* tool_find_command(const char* name) {
  for (const ToolCommand& c : tool_commands)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

std::string tool_synopsis(const ToolCommand& command) {
  std::string s;
  // Each part is written as "[", the name, the value, "...", "]".
  const auto add = [&s](bool optional, const char* name, const char* value, bool repeats) {
    if (!s.empty()) s += ' ';
    if (optional) s += '[';
    s += name;
    if (value) s.append(" ").append(value);
    if (repeats) s += "...";
    if (optional) s += ']';
  };
  for (const ToolOption& o : command.options) add(true, o.name, o.value, false);
  for (const ToolArgument& a : command.args)
    add(a.count == ToolCount::OPTIONAL || a.count == ToolCount::ANY, a.name, nullptr,
        a.count == ToolCount::ANY || a.count == ToolCount::SOME);
  return s;
}

std::string tool_usage_line(const ToolCommand& command) {
  const std::string synopsis = tool_synopsis(command);
  return std::string("kvtool ") + command.name + (synopsis.empty() ? "" : " ") + synopsis;
}

bool tool_parse_number(const char* text, long long lo, long long hi, long long* out) {
  bool negative = false;
  const char* digits = after_sign(text, lo < 0, &negative);
  if (!digits || !is_digit(*digits)) return false;
  const char* end = digits + std::strlen(digits);
  unsigned long long magnitude = 0;
  const auto [stop, ec] = std::from_chars(digits, end, magnitude);
  if (ec != std::errc() || stop != end) return false;
  // Any magnitude past the type is out of every range a table can state.
  constexpr unsigned long long most = static_cast<unsigned long long>(INT64_MAX);
  if (magnitude > most + (negative ? 1 : 0)) return false;
  const long long v = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool tool_parse_decimal(const char* text, double lo, double hi, double* out) {
  bool negative = false;
  const char* digits = after_sign(text, lo < 0, &negative);
  if (!digits) return false;
  // Digits with at most one point among them ("2", "0.5", ".5", "2."):
  // from_chars alone would also take "inf" and "nan".
  const char* p = digits;
  size_t count = 0;
  for (; is_digit(*p); ++p) ++count;
  if (*p == '.')
    for (++p; is_digit(*p); ++p) ++count;
  if (count == 0 || *p != '\0') return false;
  double v = 0;
  const auto [stop, ec] = std::from_chars(digits, p, v, std::chars_format::fixed);
  if (ec != std::errc() || stop != p) return false;
  if (negative) v = -v;
  if (!(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}

bool tool_parse(const ToolCommand& command, int argc, char* const* argv, ToolArgs* args, std::string* error) {
  *args = ToolArgs{};
  args->command = &command;
  args->values.resize(command.options.size());
  for (int i = 0; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (is_help(argv[i])) {
      args->help = true;
      return true;
    }
  }
  bool options_ended = false;
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    if (options_ended || !looks_like_option(arg)) {
      args->positional.push_back(arg);
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      options_ended = true;
      continue;
    }
    const auto found = std::find_if(command.options.begin(), command.options.end(),
                                    [arg](const ToolOption& o) { return std::strcmp(o.name, arg) == 0; });
    if (found == command.options.end()) {
      *error = std::string("unknown option '") + arg + "'";
      return false;
    }
    const ToolOption& option = *found;
    ToolOptionValue& value = args->values[static_cast<size_t>(found - command.options.begin())];
    // Given twice, the last one counts.
    value = ToolOptionValue{};
    value.given = true;
    if (option.kind == ToolValue::FLAG) continue;
    if (i + 1 >= argc) {
      *error = std::string(option.name) + " needs " + option.value;
      return false;
    }
    if (!take_value(option, argv[++i], &value, error)) return false;
  }
  const size_t given = args->positional.size();
  if (given < fewest_arguments(command)) {
    *error = std::string("missing ") + command.args[given].name;
    return false;
  }
  if (given > most_arguments(command)) {
    *error = std::string("unexpected argument '") + args->positional[most_arguments(command)] + "'";
    return false;
  }
  return true;
}

int tool_run(int argc, char* const* argv) {
  const ToolCommand* command = tool_find_command(argv[0]);
  if (!command) {
    std::fprintf(stderr, "kvtool: unknown command '%s' (try 'kvtool help')\n", argv[0]);
    return 2;
  }
  ToolArgs args;
  std::string error;
  if (!tool_parse(*command, argc - 1, argv + 1, &args, &error)) return tool_usage_error(*command, error);
  if (args.help) {
    tool_print_command_help(stdout, *command);
    return 0;
  }
  return command->run(args);
}

std::string tool_option_column(const ToolOption& option) {
  return option.value ? std::string(option.name) + " " + option.value : option.name;
}

std::string tool_option_help(const ToolOption& option) {
  std::string help = option.help;
  switch (option.kind) {
    case ToolValue::NUMBER:
    case ToolValue::DECIMAL:
      help.append("; ").append(option.value).append(" from ").append(range_text(option));
      break;
    case ToolValue::POSITION:
      help.append("; each from ").append(range_text(option));
      break;
    case ToolValue::FLAG:
    case ToolValue::TEXT:
      break;
  }
  return help;
}

void tool_print_command_help(std::FILE* out, const ToolCommand& command) {
  std::fprintf(out, "usage: %s\n  %s\n", tool_usage_line(command).c_str(), command.summary);
  size_t width = 0;
  for (const ToolArgument& a : command.args) width = std::max(width, std::strlen(a.name));
  for (const ToolOption& o : command.options) width = std::max(width, tool_option_column(o).size());
  if (width == 0) return;
  std::fprintf(out, "\n");
  const int column = static_cast<int>(width) + 2;
  for (const ToolArgument& a : command.args) std::fprintf(out, "  %-*s %s\n", column, a.name, a.help);
  for (const ToolOption& o : command.options)
    std::fprintf(out, "  %-*s %s\n", column, tool_option_column(o).c_str(), tool_option_help(o).c_str());
  if (command.keys.empty()) return;
  size_t key_width = 0;
  for (const ToolKey& k : command.keys) key_width = std::max(key_width, std::strlen(k.name));
  std::fprintf(out, "\nKeys while it runs:\n");
  for (const ToolKey& k : command.keys)
    std::fprintf(out, "  %-*s %s\n", static_cast<int>(key_width) + 2, k.name, k.help);
}

void tool_print_help(std::FILE* out) {
  std::fprintf(out, "kvtool: %s\n\nusage: kvtool COMMAND [ARGS]\n\n", TOOL_PURPOSE);
  for (const ToolCommand& c : tool_commands) std::fprintf(out, "  %-14s %s\n", c.name, c.summary);
  std::fprintf(out, "\n'kvtool COMMAND --help' describes one command.\n");
}

int tool_usage_error(const ToolCommand& command, const std::string& message) {
  std::fprintf(stderr, "kvtool %s: %s\nusage: %s\n", command.name, message.c_str(),
               tool_usage_line(command).c_str());
  return 2;
}

bool tool_flag(const ToolArgs& args, const char* name) { return value_of(args, name).given; }

const char* tool_text(const ToolArgs& args, const char* name) {
  const ToolOptionValue& v = value_of(args, name);
  return v.given ? v.text : nullptr;
}

long long tool_number(const ToolArgs& args, const char* name, long long fallback) {
  const ToolOptionValue& v = value_of(args, name);
  return v.given ? v.whole : fallback;
}

double tool_decimal(const ToolArgs& args, const char* name, double fallback) {
  const ToolOptionValue& v = value_of(args, name);
  return v.given ? v.decimal : fallback;
}

bool tool_position(const ToolArgs& args, const char* name, int32_t* order, int32_t* row) {
  const ToolOptionValue& v = value_of(args, name);
  if (!v.given) return false;
  *order = static_cast<int32_t>(v.whole);
  *row = static_cast<int32_t>(v.second);
  return true;
}
