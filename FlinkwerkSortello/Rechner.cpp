/*
 * Reports the host for the self-test's head line: the kernel's uname fields, or plain "Linux" when
 * uname fails, and the processor architecture fixed when the code is compiled.
 */
#include "FlinkwerkSortello/Rechner.h"

#include <sys/utsname.h>

namespace Sortello::App::Rechner {

std::string Systembeschreibung() {
    struct utsname u {};
    if (::uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release + " " + u.version;
}

std::string Architektur() {
#if defined(__x86_64__)
    return "X64";
#elif defined(__aarch64__)
    return "Arm64";
#elif defined(__i386__)
    return "X86";
#elif defined(__arm__)
    return "Arm";
#else
    return "Unbekannt";
#endif
}

} // namespace Sortello::App::Rechner
