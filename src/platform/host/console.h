// The console of the emulated PC: unbuffered single characters on standard
// output, and a keyboard read one key at a time without echo.
#pragma once

// Keys are the byte a DOS program's getch() returned: printable characters
// as their ASCII code, and these.
inline constexpr int KEY_BACKSPACE = 8;
inline constexpr int KEY_TAB = 9;
inline constexpr int KEY_ENTER = 13;
inline constexpr int KEY_ESCAPE = 27;  // also closing the window
// Keys for which getch() returned 0 and then the key's scan code arrive as
// one number: 0x100 plus the scan code.
inline constexpr int KEY_HOME = 0x147;
inline constexpr int KEY_UP = 0x148;
inline constexpr int KEY_LEFT = 0x14B;
inline constexpr int KEY_RIGHT = 0x14D;
inline constexpr int KEY_DOWN = 0x150;

// Writes one character to standard output at once; it lands in order with
// everything printed through stdio before it (progress dots).
void console_putc(char c);
// Writes a text to standard output at once, as console_putc does.
void console_write(const char* text);

// The card went back to text mode, which clears a real screen: on a
// terminal, a line left open by console_putc (the progress dots) is ended.
void console_text_screen_cleared();

// Before a message on standard error: when standard output goes to the very
// same file, pipe or terminal (2>&1) and console_putc left a line open (the
// closing text ends without a break), the line is ended first, so the
// message starts a line of its own. Separate files stay exactly as written.
void console_end_line_before_stderr();

// True when a key is waiting. Never blocks. Keys come from the monitor's
// window while one is open (its events are pumped here), otherwise from the
// terminal (raw and without echo; the settings come back at exit) or, when
// standard input is no terminal, from its bytes.
bool console_key_waiting();

// Takes the next key, waiting for one if need be. A standard input that has
// ended reads as Escape, so a loop waiting for a key always ends.
int console_read_key();

// Where keys come from besides the queue, set by the host: pump, when set,
// handles a window's pending events (feeding this queue), waiting up to
// timeout_ms for the first, and returns false when no window is open, so the
// terminal serves instead; with only_queue (virtual time) keys come from the
// queue alone, so a run plays the same whatever the terminal.
void console_set_sources(bool (*pump)(int timeout_ms), bool only_queue);

// Puts a key at the end of the queue (tests, the offline renderer's hooks).
void console_push_key(int key);
// Drops every queued key (tests).
void console_clear_keys();
