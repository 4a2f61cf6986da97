// The progress dot, kept in one place so the console backend can take it over.
#include "assets/progress.h"

#include <cstdio>

void progress_dot() {
  std::fputc('.', stdout);
  std::fflush(stdout);
}
