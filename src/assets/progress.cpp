// The progress dot, written through the console's unbuffered single-character
// output so it lands in order with the messages around it.
#include "assets/progress.h"

#include "platform/host/console.h"

void progress_dot() { console_putc('.'); }
