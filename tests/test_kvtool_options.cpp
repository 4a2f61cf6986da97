// kvtool's command line: the one parser over a table of every kind of option
// and argument, the table itself, the README's usage lines, and each command
// run through the parser for its help and its usage error.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "tools/cli/commands.h"
#include "tools/cli/tool_docs.h"

namespace {

int never_run(const ToolArgs&) { return 99; }

constexpr ToolOption SAMPLE_OPTIONS[] = {
    {"--flag", nullptr, "a flag", ToolValue::FLAG},
    {"--count", "N", "a count", ToolValue::NUMBER, 1, 10},
    {"--shift", "N", "a signed number", ToolValue::NUMBER, -5, 5},
    {"--seconds", "N", "a duration", ToolValue::DECIMAL, 0.5, 100},
    {"--out", "FILE", "a file", ToolValue::TEXT},
    {"--at", "ORDER:ROW", "a position", ToolValue::POSITION, 0, 255},
};
constexpr ToolArgument SAMPLE_ARGS[] = {
    {"IN", "the input", ToolCount::ONE},
    {"MORE", "more inputs", ToolCount::ANY},
};
constexpr ToolCommand SAMPLE = {"sample", "a command for the parser's tests", SAMPLE_ARGS, SAMPLE_OPTIONS,
                                never_run};

// The parsed values point into the words, which live with them (a vector
// keeps its elements in place when moved).
struct Parsed {
  std::vector<std::string> words;
  bool ok = false;
  std::string error;
  ToolArgs args;
};

Parsed parse(const ToolCommand& command, std::vector<std::string> words) {
  Parsed p;
  p.words = std::move(words);
  std::vector<char*> argv;
  for (std::string& w : p.words) argv.push_back(w.data());
  p.ok = tool_parse(command, static_cast<int>(argv.size()), argv.data(), &p.args, &p.error);
  return p;
}

std::vector<std::string> strings(const std::vector<const char*>& texts) {
  return std::vector<std::string>(texts.begin(), texts.end());
}

std::string printed(void (*print)(std::FILE*, const ToolCommand&), const ToolCommand& command) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buffer, &size);
  print(f, command);
  std::fclose(f);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(KvtoolOptions, WholeNumbersAreDecimalDigitsWithinTheRange) {
  const struct {
    const char* text;
    long long lo, hi;
    bool ok;
    long long value;
  } cases[] = {
      {"0", 0, 10, true, 0},
      {"10", 0, 10, true, 10},
      {"007", 0, 10, true, 7},
      {"11", 0, 10, false, 0},
      {"-1", 0, 10, false, 0},
      {"+1", 0, 10, false, 0},  // no sign where the range has no negatives
      {"-0", 0, 10, false, 0},
      {"-5", -5, 5, true, -5},
      {"+5", -5, 5, true, 5},
      {"-6", -5, 5, false, 0},
      {"", 0, 10, false, 0},
      {"-", -5, 5, false, 0},
      {"+-1", -5, 5, false, 0},
      {" 5", 0, 10, false, 0},
      {"5 ", 0, 10, false, 0},
      {"5x", 0, 10, false, 0},
      {"0x5", 0, 10, false, 0},
      {"5.0", 0, 10, false, 0},
      {"1e1", 0, 100, false, 0},
      {"9223372036854775807", 0, LLONG_MAX, true, LLONG_MAX},
      {"9223372036854775808", 0, LLONG_MAX, false, 0},
      {"-9223372036854775808", LLONG_MIN, 0, true, LLONG_MIN},
      {"-9223372036854775809", LLONG_MIN, 0, false, 0},
      {"18446744073709551617", 0, LLONG_MAX, false, 0},  // wraps to 1 in 64 bits
      {"99999999999999999999999", 0, LLONG_MAX, false, 0},
  };
  for (const auto& c : cases) {
    long long v = -12345;
    EXPECT_EQ(tool_parse_number(c.text, c.lo, c.hi, &v), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(v, c.ok ? c.value : -12345) << "'" << c.text << "' leaves the value alone when refused";
  }
}

TEST(KvtoolOptions, DecimalsTakeAFractionButNoExponentOrSpecialValues) {
  const std::string huge(400, '9');
  const struct {
    const char* text;
    double lo, hi;
    bool ok;
    double value;
  } cases[] = {
      {"2.5", 0.001, 86400, true, 2.5},
      {".5", 0.001, 86400, true, 0.5},
      {"2.", 0.001, 86400, true, 2},
      {"0.001", 0.001, 86400, true, 0.001},
      {"86400", 0.001, 86400, true, 86400},
      {"86400.001", 0.001, 86400, false, 0},
      {"0", 0.001, 86400, false, 0},
      {"0.0009", 0.001, 86400, false, 0},
      {"-1", 0.001, 86400, false, 0},
      {"+1", 0.001, 86400, false, 0},
      {"-2.5", -10, 10, true, -2.5},
      {".", 0, 10, false, 0},
      {"", 0, 10, false, 0},
      {"1.2.3", 0, 10, false, 0},
      {"1e3", 0, 1e9, false, 0},
      {"nan", 0, 10, false, 0},
      {"inf", 0, 1e300, false, 0},
      {"0x1p3", 0, 10, false, 0},
      {" 1", 0, 10, false, 0},
      {"1 ", 0, 10, false, 0},
      {"1,5", 0, 10, false, 0},
      {huge.c_str(), 0, 1e300, false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(tool_parse_decimal(c.text, c.lo, c.hi, &v), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

TEST(KvtoolOptions, EachKindIsReadFromTheCommandLine) {
  const Parsed p = parse(SAMPLE, {"a.in", "--count", "3", "--flag", "--shift", "-2", "--seconds", "1.5",
                                  "b.in", "--out", "-", "--at", "4:32", "--count", "7", "--", "--flag"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_FALSE(p.args.help);
  EXPECT_TRUE(tool_flag(p.args, "--flag"));
  EXPECT_EQ(tool_number(p.args, "--count", 0), 7) << "the last one counts";
  EXPECT_EQ(tool_number(p.args, "--shift", 0), -2);
  EXPECT_DOUBLE_EQ(tool_decimal(p.args, "--seconds", 0), 1.5);
  EXPECT_STREQ(tool_text(p.args, "--out"), "-");
  int32_t order = 0, row = 0;
  ASSERT_TRUE(tool_position(p.args, "--at", &order, &row));
  EXPECT_EQ(order, 4);
  EXPECT_EQ(row, 32);
  // "--" ends the options; "-" alone is an argument.
  EXPECT_EQ(strings(p.args.positional), (std::vector<std::string>{"a.in", "b.in", "--flag"}));

  const Parsed none = parse(SAMPLE, {"-"});
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_EQ(strings(none.args.positional), (std::vector<std::string>{"-"}));
  EXPECT_FALSE(tool_flag(none.args, "--flag"));
  EXPECT_EQ(tool_text(none.args, "--out"), nullptr);
  EXPECT_EQ(tool_number(none.args, "--count", 42), 42);
  EXPECT_DOUBLE_EQ(tool_decimal(none.args, "--seconds", 0.25), 0.25);
  EXPECT_FALSE(tool_position(none.args, "--at", &order, &row));
}

TEST(KvtoolOptions, RefusalsSayWhatWasWrong) {
  const struct {
    std::vector<std::string> words;
    const char* error;
  } cases[] = {
      {{}, "missing IN"},
      {{"--flag"}, "missing IN"},
      {{"a", "--loud"}, "unknown option '--loud'"},
      {{"a", "-x"}, "unknown option '-x'"},
      {{"a", "--count"}, "--count needs N"},
      {{"a", "--count", "0"}, "--count takes a whole number from 1 to 10, not '0'"},
      {{"a", "--count", "+3"}, "--count takes a whole number from 1 to 10, not '+3'"},
      {{"a", "--shift", "6"}, "--shift takes a whole number from -5 to 5, not '6'"},
      {{"a", "--seconds", "1e2"}, "--seconds takes a number from 0.5 to 100, not '1e2'"},
      {{"a", "--out", ""}, "--out needs FILE, not an empty argument"},
      {{"a", "--at", "3"}, "--at takes ORDER:ROW, each a whole number from 0 to 255, not '3'"},
      {{"a", "--at", "3:256"}, "--at takes ORDER:ROW, each a whole number from 0 to 255, not '3:256'"},
      {{"a", "--at", ":1"}, "--at takes ORDER:ROW, each a whole number from 0 to 255, not ':1'"},
      {{"a", "--at", "1:2:3"}, "--at takes ORDER:ROW, each a whole number from 0 to 255, not '1:2:3'"},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(SAMPLE, c.words);
    EXPECT_FALSE(p.ok) << c.error;
    EXPECT_EQ(p.error, c.error);
  }

  static constexpr ToolArgument TWO[] = {{"A", "", ToolCount::ONE}, {"B", "", ToolCount::OPTIONAL}};
  constexpr ToolCommand pair = {"pair", "", TWO, {}, never_run};
  EXPECT_EQ(parse(pair, {"x", "y", "z"}).error, "unexpected argument 'z'");
  EXPECT_TRUE(parse(pair, {"x"}).ok);
  static constexpr ToolArgument SOME[] = {{"A", "", ToolCount::ONE}, {"FILE", "", ToolCount::SOME}};
  constexpr ToolCommand some = {"some", "", SOME, {}, never_run};
  EXPECT_EQ(parse(some, {"x"}).error, "missing FILE");
}

TEST(KvtoolOptions, HelpAnywhereBeforeTheEndOfOptionsWins) {
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--loud", "--help"}, {"--count", "0", "-h"}, {"a", "b", "--help"}}) {
    const Parsed p = parse(SAMPLE, words);
    EXPECT_TRUE(p.ok) << words.back() << ": " << p.error;
    EXPECT_TRUE(p.args.help);
  }
  const Parsed after = parse(SAMPLE, {"a", "--", "--help"});
  ASSERT_TRUE(after.ok);
  EXPECT_FALSE(after.args.help);
  EXPECT_EQ(after.args.positional.size(), 2u);
}

TEST(KvtoolOptions, HelpShowsTheSynopsisArgumentsOptionsAndRanges) {
  EXPECT_EQ(tool_usage_line(SAMPLE),
            "kvtool sample [--flag] [--count N] [--shift N] [--seconds N] [--out FILE] [--at ORDER:ROW] IN "
            "[MORE...]");
  EXPECT_EQ(printed(tool_print_command_help, SAMPLE),
            "usage: " + tool_usage_line(SAMPLE) +
                "\n"
                "  a command for the parser's tests\n"
                "\n"
                "  IN               the input\n"
                "  MORE             more inputs\n"
                "  --flag           a flag\n"
                "  --count N        a count; N from 1 to 10\n"
                "  --shift N        a signed number; N from -5 to 5\n"
                "  --seconds N      a duration; N from 0.5 to 100\n"
                "  --out FILE       a file\n"
                "  --at ORDER:ROW   a position; each from 0 to 255\n");
}

// A command that reads keys while it runs lists them after its options, in
// its help and on the manual page, from the same table.
TEST(KvtoolOptions, WatchListsItsKeysInHelpAndPage) {
  const ToolCommand* watch = tool_find_command("watch");
  ASSERT_NE(watch, nullptr);
  ASSERT_FALSE(watch->keys.empty());
  const std::string help = printed(tool_print_command_help, *watch);
  const size_t keys_at = help.find("\nKeys while it runs:\n");
  ASSERT_NE(keys_at, std::string::npos) << help;
  EXPECT_GT(keys_at, help.find("--paused")) << "after the options";
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buffer, &size);
  tool_print_man(f, "1", "2026-01-01");
  std::fclose(f);
  const std::string page(buffer, size);
  std::free(buffer);
  for (const char* key : {"Space", "Left, Right", "Up, Down", "Home", ". ,", "Tab", "F12", "Escape"}) {
    const ToolKey* found = nullptr;
    for (const ToolKey& k : watch->keys)
      if (std::string(k.name) == key) found = &k;
    ASSERT_NE(found, nullptr) << key;
    EXPECT_NE(help.find(std::string("  ") + key + " "), std::string::npos) << key << " in\n" << help;
    // A leading dot is escaped, or the line would be read as a request.
    const std::string tag = std::string(".B ") + (key[0] == '.' ? "\\&" : "") + key;
    EXPECT_NE(page.find(tag + "\n" + found->help), std::string::npos) << key;
  }
  EXPECT_EQ(printed(tool_print_command_help, SAMPLE).find("Keys while"), std::string::npos)
      << "none without keys";
}

// What someone adding a command or an option could get wrong, checked over
// the whole table: the parser and the help rely on every one of these.
TEST(KvtoolOptions, TheTableIsWellFormed) {
  ASSERT_FALSE(tool_commands.empty());
  std::string previous;
  for (const ToolCommand& c : tool_commands) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(previous, c.name) << "alphabetical, each name once";
    previous = c.name;
    EXPECT_EQ(tool_find_command(c.name), &c);
    EXPECT_TRUE(c.summary && *c.summary);
    EXPECT_NE(c.run, nullptr);
    std::set<std::string> names;
    for (const ToolOption& o : c.options) {
      SCOPED_TRACE(o.name);
      EXPECT_EQ(std::strncmp(o.name, "--", 2), 0);
      EXPECT_TRUE(names.insert(o.name).second) << "an option named twice";
      EXPECT_NE(std::string(o.name), "--help") << "every command has --help already";
      EXPECT_EQ(o.value == nullptr, o.kind == ToolValue::FLAG) << "a placeholder exactly for valued kinds";
      EXPECT_TRUE(o.help && *o.help);
      if (o.kind == ToolValue::NUMBER || o.kind == ToolValue::DECIMAL || o.kind == ToolValue::POSITION) {
        EXPECT_LE(o.lo, o.hi);
      }
      if (o.kind == ToolValue::NUMBER || o.kind == ToolValue::POSITION) {
        EXPECT_EQ(o.lo, std::floor(o.lo)) << "a whole-number range";
        EXPECT_EQ(o.hi, std::floor(o.hi)) << "a whole-number range";
      }
    }
    bool optional_seen = false;
    for (size_t i = 0; i < c.args.size(); ++i) {
      const ToolArgument& a = c.args[i];
      SCOPED_TRACE(a.name);
      EXPECT_TRUE(a.help && *a.help);
      const bool required = a.count == ToolCount::ONE || a.count == ToolCount::SOME;
      EXPECT_FALSE(required && optional_seen) << "required arguments come first";
      optional_seen = optional_seen || !required;
      if (a.count == ToolCount::ANY || a.count == ToolCount::SOME) {
        EXPECT_EQ(i + 1, c.args.size()) << "only the last argument repeats";
      }
    }
  }
  EXPECT_EQ(tool_find_command("nope"), nullptr);
}

// Each "### kvtool ..." heading of the README is its command's usage line,
// and every command has one.
TEST(KvtoolOptions, TheReadmeHeadsEachCommandWithTheTablesUsageLine) {
  const std::string readme = read_file(std::string(KV_SOURCE_DIR) + "/README.md");
  ASSERT_FALSE(readme.empty());
  std::map<std::string, std::string> headings;
  std::istringstream lines(readme);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("### kvtool ", 0) != 0) continue;
    const std::string usage = line.substr(4);
    const std::string name = usage.substr(7, usage.find(' ', 7) - 7);
    EXPECT_TRUE(headings.emplace(name, usage).second) << "two sections for " << name;
  }
  for (const ToolCommand& c : tool_commands) {
    const auto heading = headings.find(c.name);
    if (heading == headings.end()) {
      ADD_FAILURE() << "README.md has no '### " << tool_usage_line(c) << "'";
      continue;
    }
    EXPECT_EQ(heading->second, tool_usage_line(c)) << "README.md's heading for " << c.name;
    headings.erase(heading);
  }
  for (const auto& [name, usage] : headings)
    ADD_FAILURE() << "README.md describes no command '" << usage << "'";
}

// The README agrees with the table on what the table alone decides: each
// option's default ("(default N)" in the option's line of its command's
// section) and which commands read the show's data (the sentence of the
// installing section that names them, "The installed kvtool commands that
// run the show, `kvtool a`, ... do the same").
TEST(KvtoolOptions, TheReadmeStatesTheTablesDefaultsAndDataReaders) {
  const std::string readme = read_file(std::string(KV_SOURCE_DIR) + "/README.md");
  ASSERT_FALSE(readme.empty());
  const size_t sentence = readme.find("The installed kvtool commands that\nrun the show");
  ASSERT_NE(sentence, std::string::npos);
  const std::string readers_text = readme.substr(sentence, readme.find("do the same", sentence) - sentence);
  for (const ToolCommand& c : tool_commands) {
    const bool named = readers_text.find("`kvtool " + std::string(c.name) + "`") != std::string::npos;
    EXPECT_EQ(named, c.reads_show_data)
        << "README.md's readers of the data and the table differ on " << c.name;

    const size_t section = readme.find("### " + tool_usage_line(c) + "\n");
    ASSERT_NE(section, std::string::npos) << c.name;
    const std::string text = readme.substr(section, readme.find("\n#", section + 1) - section);
    for (const ToolOption& o : c.options) {
      const size_t line = text.find("- `" + tool_option_column(o) + "`");
      const std::string own =
          line == std::string::npos ? "" : text.substr(line, text.find("\n- ", line + 1) - line);
      if (o.fallback == TOOL_NO_DEFAULT) {
        EXPECT_EQ(own.find("(default"), std::string::npos) << c.name << " " << o.name << " has no default";
        continue;
      }
      char expected[48];
      std::snprintf(expected, sizeof expected, "(default %g)", o.fallback);
      EXPECT_NE(own.find(expected), std::string::npos)
          << "README.md's line for " << c.name << " " << o.name << " should say " << expected;
    }
  }
}

// Every command goes through the parser: the same help three ways, and the
// one usage error format on an unknown option.
TEST(KvtoolOptions, EveryCommandHasHelpAndTheOneUsageError) {
  for (const ToolCommand& c : tool_commands) {
    SCOPED_TRACE(c.name);
    const std::string help = printed(tool_print_command_help, c);
    for (const std::vector<std::string>& argv : {std::vector<std::string>{KVTOOL_PATH, c.name, "--help"},
                                                 {KVTOOL_PATH, c.name, "-h"},
                                                 {KVTOOL_PATH, "help", c.name}}) {
      const ChildResult r = run_program(argv);
      EXPECT_EQ(r.status, 0) << argv[1] << " " << argv[2];
      EXPECT_EQ(r.out, help) << argv[1] << " " << argv[2];
      EXPECT_EQ(r.err, "");
    }
    const ChildResult bad = run_program({KVTOOL_PATH, c.name, "--no-such-option"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, std::string("kvtool ") + c.name +
                           ": unknown option '--no-such-option'\nusage: " + tool_usage_line(c) + "\n");
  }
}

TEST(KvtoolOptions, TheCommandListAndUnknownCommands) {
  for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
           {KVTOOL_PATH}, {KVTOOL_PATH, "help"}, {KVTOOL_PATH, "--help"}, {KVTOOL_PATH, "-h"}}) {
    const ChildResult r = run_program(argv);
    EXPECT_EQ(r.status, 0);
    for (const ToolCommand& c : tool_commands)
      EXPECT_NE(r.out.find(std::string("\n  ") + c.name + " "), std::string::npos) << c.name << "\n" << r.out;
  }
  for (const std::vector<std::string>& argv :
       std::vector<std::vector<std::string>>{{KVTOOL_PATH, "nope"}, {KVTOOL_PATH, "help", "nope"}}) {
    const ChildResult r = run_program(argv);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kvtool: unknown command 'nope' (try 'kvtool help')\n");
  }
}

}  // namespace
