// Sanitizer run-time settings, linked into every executable of a sanitized build, so the
// programs the tests start and the test processes themselves report alike: any report
// ends the process with status 86, and leaks inside the GL driver and X libraries are
// suppressed by the file named at build time.
extern "C" {

// The runtimes look these up by name; they must have C linkage and default visibility.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming): names fixed by the runtimes
const char* __asan_default_options()
{
    return "exitcode=86:abort_on_error=0:detect_leaks=1:strict_string_checks=1"
           ":check_initialization_order=1:detect_stack_use_after_return=1";
}

const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1:exitcode=86"; }

// print_suppressions=0: a suppressed driver leak must leave standard error empty.
const char* __lsan_default_options() { return "suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0"; }
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)

// Keeps every shared library loaded to the end. glfwTerminate unloads libGL and with it
// the driver; a leak the driver made would then be reported from "<unknown module>" and
// no suppression could name it. This definition in the executable takes the place of
// libdl's for every library in the process.
int dlclose(void* /*handle*/) { return 0; }
}
