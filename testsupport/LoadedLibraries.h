#pragma once
// What a test program has loaded: the shared objects the program itself names (DT_NEEDED, the
// ones loaded at every start) and whether an object of a given name is mapped now.

#include <QFile>
#include <QString>

#include <elf.h>
#include <link.h>

#include <string>
#include <vector>

namespace testsupport {

// The DT_NEEDED names of the program itself.
inline std::vector<std::string> programNeeds()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& found = *static_cast<std::vector<std::string>*>(data);
            // The program is the first object, the one with an empty name.
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                return 1;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC)
                    continue;
                const auto* dynamic =
                    reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                const char* strings = nullptr;
                for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d)
                    if (d->d_tag == DT_STRTAB)
                        strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
                for (const ElfW(Dyn)* d = dynamic; strings && d->d_tag != DT_NULL; ++d)
                    if (d->d_tag == DT_NEEDED)
                        found.emplace_back(strings + d->d_un.d_val);
            }
            return 1;
        },
        &names);
    return names;
}

// Whether a shared object whose file name holds `part` ("/libcups.so") is mapped.
inline bool libraryMapped(const char* part)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

} // namespace testsupport
