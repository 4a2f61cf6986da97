// korvane: the show. Takes no arguments; the command line is ignored.
#include "show/entry.h"

int main() { return korvane_main(); }
