// Defaults the sanitizer runtimes of a sanitizer build read at start-up,
// linked into every program and test of that build, so that a test run
// gives the same reports however it is started.

extern "C" {

// A stack trace with every report of undefined behaviour.
const char* __ubsan_default_options() { return "print_stacktrace=1"; }

// Leaks that belong to system libraries, not to us: the SDL window's
// desktop-bus connection keeps a buffer that libdbus allocates once per
// process and frees only at its own shutdown, which never comes.
// Likewise Xlib keeps the text property it converts a window title with
// characters beyond ASCII into (a few bytes a title).
const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libX11.so\n"; }
}
