// Linked into every program of the sanitizer build (KIVORA_SANITIZERS in CMakeLists.txt).
//
// With GCC, UndefinedBehaviorSanitizer is a library of its own beside AddressSanitizer's,
// each with its own report file. When it starts, UBSan hands the log_path of UBSAN_OPTIONS
// to __sanitizer_set_report_path, and AddressSanitizer's library, loaded first, answers that
// call in its place: UBSan's own reports stay on standard error, which a test that starts a
// program seldom shows and scripts/test-sanitizers does not see. At start-up this hands the
// path to UBSan's own library, so that its reports land beside AddressSanitizer's.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

/// The log_path of UBSAN_OPTIONS (the last one, as the sanitizers read later options over
/// earlier ones); empty when it names none.
std::string undefinedBehaviorLogPath()
{
    const char *options = std::getenv("UBSAN_OPTIONS");
    if (!options)
        return {};
    const std::string all(options);
    const std::string key = "log_path=";
    std::string path;
    for (std::size_t start = 0; start <= all.size();) {
        // The separators the sanitizers' option parser accepts.
        const std::size_t end = std::min(all.find_first_of(" ,:\t\n\r", start), all.size());
        if (all.compare(start, key.size(), key) == 0)
            path = all.substr(start + key.size(), end - start - key.size());
        start = end + 1;
    }
    return path;
}

__attribute__((constructor)) void sendUndefinedBehaviorReportsToLogPath()
{
    const std::string path = undefinedBehaviorLogPath();
    // The library that holds UBSan's handlers, found by one of them.
    void *handler = dlsym(RTLD_DEFAULT, "__ubsan_handle_add_overflow_abort");
    Dl_info runtime{};
    if (path.empty() || !handler || !dladdr(handler, &runtime))
        return;
    void *library = dlopen(runtime.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return;
    // Looked up in that library first, not in the process's order.
    using SetReportPath = void (*)(const char *);
    if (auto setReportPath = reinterpret_cast<SetReportPath>(dlsym(library, "__sanitizer_set_report_path")))
        setReportPath(path.c_str());
    dlclose(library);
}

} // namespace
