// The loading progress mark: one dot per archive member loaded, written
// unbuffered so that the dots and any failure message appear in order.
#pragma once

void progress_dot();
