#include "platform/system/loaded_libraries.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMAROND_KEEP_LIBRARIES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMAROND_KEEP_LIBRARIES 1
#endif
#endif

#ifdef VELMAROND_KEEP_LIBRARIES
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace platform {

void KeepLoadedLibraries() {
#ifdef VELMAROND_KEEP_LIBRARIES
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    // A second reference that is never dropped, and RTLD_NODELETE besides.
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace platform
