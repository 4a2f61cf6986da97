// kvtool's manual page and bash completion, printed from the command table
// that its help and parser read, so neither can drift from the program.
#pragma once

#include <cstdio>

// The page in man(7) markup: every command with its usage line, summary,
// arguments and options in the words `kvtool COMMAND --help` prints.
void tool_print_man(std::FILE* out, const char* version, const char* date);

// A bash script defining completion for kvtool: the commands, each one's
// options, and files, folders or command names where the table asks for them.
void tool_print_bash_completion(std::FILE* out);
