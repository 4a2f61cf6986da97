// The page and the completion script, each a walk over tool_commands.
#include "tools/cli/tool_docs.h"

#include <cstring>
#include <string>
#include <vector>

#include "tools/cli/commands.h"

namespace {

// Text in man(7) markup: backslashes escaped, a line never read as a
// request, and option dashes as real minus signs so they copy and paste.
std::string roff(const std::string& text, bool code) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool word_start = i == 0 || std::strchr(" ([|'", text[i - 1]);
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && (code || (word_start && i + 1 < text.size() && text[i + 1] != ' ') ||
                            (i > 0 && text[i - 1] == '-'))) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

void print_option_tag(std::FILE* out, const ToolOption& option) {
  if (option.value)
    std::fprintf(out, ".BI %s \" %s\"\n", roff(option.name, true).c_str(), roff(option.value, true).c_str());
  else
    std::fprintf(out, ".B %s\n", roff(option.name, true).c_str());
}

void print_command(std::FILE* out, const ToolCommand& command) {
  std::fprintf(out, ".SS\n%s\n", roff(tool_usage_line(command), true).c_str());
  std::fprintf(out, "%s\n", roff(command.summary, false).c_str());
  if (command.reads_show_data) std::fprintf(out, "(%s)\n", roff(TOOL_DATA_NOTE, false).c_str());
  for (const ToolArgument& a : command.args)
    std::fprintf(out, ".TP\n.I %s\n%s\n", roff(a.name, true).c_str(), roff(a.help, false).c_str());
  for (const ToolOption& o : command.options) {
    std::fprintf(out, ".TP\n");
    print_option_tag(out, o);
    std::fprintf(out, "%s\n", roff(tool_option_help(o), false).c_str());
  }
  if (command.keys.empty()) return;
  std::fprintf(out, ".PP\nKeys while it runs:\n");
  for (const ToolKey& k : command.keys)
    std::fprintf(out, ".TP\n.B %s\n%s\n", roff(k.name, true).c_str(), roff(k.help, false).c_str());
}

// What the completion offers for a value or an argument, by its placeholder.
const char* completion_kind(const char* placeholder) {
  if (std::strcmp(placeholder, "COMMAND") == 0) return "command";
  if (std::strcmp(placeholder, "NAME") == 0) return "none";  // an archive member's name
  if (std::strstr(placeholder, "DIR")) return "dir";
  return "file";
}

void print_command_completion(std::FILE* out, const ToolCommand& command) {
  std::fprintf(out, "    %s)\n      options='", command.name);
  for (const ToolOption& o : command.options) std::fprintf(out, "%s ", o.name);
  std::fprintf(out, "--help'\n      valued=' ");
  for (const ToolOption& o : command.options)
    if (o.kind != ToolValue::FLAG) std::fprintf(out, "%s ", o.name);
  std::fprintf(out, "'\n      kinds=(");
  for (size_t i = 0; i < command.args.size(); ++i)
    std::fprintf(out, "%s%s", i ? " " : "", completion_kind(command.args[i].name));
  const bool repeats = !command.args.empty() && (command.args.back().count == ToolCount::ANY ||
                                                 command.args.back().count == ToolCount::SOME);
  std::fprintf(out, ")\n      repeats=%d\n", repeats ? 1 : 0);
  bool any_valued = false;
  for (const ToolOption& o : command.options) any_valued = any_valued || o.kind != ToolValue::FLAG;
  if (any_valued) {
    std::fprintf(out, "      case $prev in\n");
    for (const ToolOption& o : command.options) {
      if (o.kind == ToolValue::FLAG) continue;
      const char* kind = o.kind == ToolValue::TEXT ? completion_kind(o.value) : "none";
      std::fprintf(out, "        %s) _kvtool_offer %s; return ;;\n", o.name, kind);
    }
    std::fprintf(out, "      esac\n");
  }
  std::fprintf(out, "      ;;\n");
}

}  // namespace

void tool_print_man(std::FILE* out, const char* version, const char* date) {
  std::fprintf(out,
               ".\\\" kvtool's manual page, printed by the build from kvtool's command table.\n"
               ".TH KVTOOL 1 \"%s\" \"korvane %s\" \"User Commands\"\n"
               ".SH NAME\nkvtool \\- %s\n",
               date, version, roff(TOOL_PURPOSE, false).c_str());
  std::fprintf(
      out,
      ".SH SYNOPSIS\n.B kvtool\n.I COMMAND\n.RI [ ARGS ]\n.br\n.B kvtool\n.I COMMAND\n.B \\-\\-help\n"
      ".br\n.B kvtool help\n.RI [ COMMAND ]\n");
  std::fprintf(out,
               ".SH DESCRIPTION\n"
               ".B kvtool\n"
               "runs one of the commands below over its arguments and options.\n"
               "Each is described here in the words that\n"
               ".B kvtool\n.I COMMAND\n.B \\-\\-help\n"
               "prints;\n"
               ".B kvtool help\n"
               "lists them all.\n"
               "Options may come before, between or after the arguments;\n"
               ".B \\-h\n"
               "or\n"
               ".B \\-\\-help\n"
               "anywhere before\n"
               ".B \\-\\-\n"
               "describes the command instead of running it, and\n"
               ".B \\-\\-\n"
               "ends the options.\n"
               ".SH COMMANDS\n");
  for (const ToolCommand& command : tool_commands) print_command(out, command);
  // The commands that read the data, from the table: "\fBa\fR, \fBb\fR and \fBc\fR".
  std::vector<const char*> readers;
  for (const ToolCommand& command : tool_commands)
    if (command.reads_show_data) readers.push_back(command.name);
  std::string names;
  for (size_t i = 0; i < readers.size(); ++i) {
    if (i > 0) names += i + 1 == readers.size() ? " and " : ", ";
    names += std::string("\\fB") + readers[i] + "\\fR";
  }
  std::fprintf(out, ".SH FILES\nThe commands that run the show\n(%s)\n", names.c_str());
  std::fprintf(
      out,
      "read\n.I kv.dat\nand\n.I kv.xm\n"
      "from the current folder, as\n.BR korvane (6)\ndoes.\n"
      "An installed\n.B kvtool\n"
      "started in a folder without them reads the data installed with the show instead;\n"
      "the files it writes are still placed relative to the folder it was started in, and\n"
      ".B bench \\-\\-data\n"
      "still names the folder to read.\n"
      ".SH EXIT STATUS\n"
      ".TP\n.B 0\nthe command did its work.\n"
      ".TP\n.B 1\nit failed; a message on the error output says why.\n"
      ".TP\n.B 2\na usage error: an unknown command or option, or an argument missing, extra or out of "
      "range.\n"
      ".TP\n.B 255\n"
      ".B play\n"
      "only: the sound kit failed (\"MIDAS Error: ...\").\n"
      ".SH COPYRIGHT\n"
      "Copyright \\(co 2026 the korvane authors.\n"
      ".B kvtool\n"
      "is free software under the MIT licence; its text is in the file\n"
      ".I copyright\n"
      "installed with korvane's documentation\n"
      "(\\fIshare/doc/korvane\\fR under the installation prefix).\n"
      ".SH SEE ALSO\n.BR korvane (6)\n");
}

void tool_print_bash_completion(std::FILE* out) {
  std::fprintf(
      out,
      "# bash completion for kvtool, printed by the build from kvtool's command table.\n"
      "\n"
      "_kvtool_offer() {\n"
      "  case $1 in\n"
      "    file) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n"
      "    dir) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\") ;;\n"
      "    command) mapfile -t COMPREPLY < <(compgen -W \"$commands\" -- \"$cur\") ;;\n"
      "    *) COMPREPLY=() ;;\n"
      "  esac\n"
      "}\n"
      "\n"
      "_kvtool() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "  local commands='");
  for (size_t i = 0; i < tool_commands.size(); ++i)
    std::fprintf(out, "%s%s", i ? " " : "", tool_commands[i].name);
  std::fprintf(out,
               "'\n"
               "  if ((COMP_CWORD == 1)); then\n"
               "    mapfile -t COMPREPLY < <(compgen -W \"$commands --help\" -- \"$cur\")\n"
               "    return\n"
               "  fi\n"
               "  local options='' valued='' kinds=() repeats=0\n"
               "  case ${COMP_WORDS[1]} in\n");
  for (const ToolCommand& command : tool_commands) print_command_completion(out, command);
  std::fprintf(out,
               "    *) return ;;\n"
               "  esac\n"
               "  # Count the arguments before this word: options and their values\n"
               "  # are skipped, and after -- everything is an argument.\n"
               "  local i n=0 ended=0 word\n"
               "  for ((i = 2; i < COMP_CWORD; i++)); do\n"
               "    word=${COMP_WORDS[i]}\n"
               "    if ((!ended)) && [[ $word == -?* ]]; then\n"
               "      [[ $word == -- ]] && ended=1\n"
               "      [[ $valued == *\" $word \"* ]] && ((i++))\n"
               "      continue\n"
               "    fi\n"
               "    ((n++))\n"
               "  done\n"
               "  if ((!ended)) && [[ $cur == -* ]]; then\n"
               "    mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
               "    return\n"
               "  fi\n"
               "  local kind=none\n"
               "  if ((n < ${#kinds[@]})); then\n"
               "    kind=${kinds[n]}\n"
               "  elif ((repeats)); then\n"
               "    kind=${kinds[-1]}\n"
               "  fi\n"
               "  _kvtool_offer \"$kind\"\n"
               "}\n"
               "\n"
               "complete -F _kvtool kvtool\n");
}
