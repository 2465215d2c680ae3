// Sanitizer run-time settings, linked into every executable of a sanitized build, so the
// programs the tests start and the test processes themselves report alike: any report
// ends the process with status 86, and leaks inside the GL driver are suppressed.
extern "C" {

// The runtimes look these up by name; they must have C linkage and default visibility.
const char* __asan_default_options()
{
    return "exitcode=86:abort_on_error=0:detect_leaks=1:strict_string_checks=1"
           ":check_initialization_order=1:detect_stack_use_after_return=1";
}

const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1:exitcode=86"; }

// print_suppressions=0: a suppressed driver leak must leave standard error empty.
const char* __lsan_default_options() { return "print_suppressions=0"; }

// Leaks LeakSanitizer may ignore: allocations made and kept by the GL driver, which frees
// some of its state only at unload or never; nothing of ours belongs here. Each names a
// library of Mesa's, without a version, so that it holds across releases: a report's stack
// ends at the first frame inside Mesa (built without frame pointers), so the library is all
// it shows. Built in rather than read from a file, so a program run as another user, who may
// not be able to read the checkout, gets them too.
const char* __lsan_default_suppressions()
{
    return "leak:libGLX_mesa.so\n"    // Mesa 25's GLX: each display's screens and configs, never freed
           "leak:zink_dri.so\n"       // Mesa 22's zink: context and screen state kept past glfwTerminate
           "leak:libvulkan_lvp.so\n"; // lavapipe under zink: device objects zink never destroys
}

// Keeps every shared library loaded to the end. glfwTerminate unloads libGL and with it
// the driver; a leak the driver made would then be reported from "<unknown module>" and
// no suppression could name it. This definition in the executable takes the place of
// libdl's for every library in the process.
int dlclose(void* /*handle*/) { return 0; }
}
