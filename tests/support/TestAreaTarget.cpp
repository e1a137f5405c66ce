// The source of a test area's own target (tests/CMakeLists.txt), which is never built: the
// area's files are compiled into its module's test executable.
