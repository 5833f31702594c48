// Built into every test program of a sanitizer build (pk_test in cmake/pipkings.cmake).
// LeakSanitizer's walk over dynamically loaded libraries' thread-local storage crashes its
// tracer at exit ("Tracer caught signal 11", on a range of garbage) once Mesa's driver has been
// loaded; without hooking __tls_get_addr it scans the threads' stacks and static storage only.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
