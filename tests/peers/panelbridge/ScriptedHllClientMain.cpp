// A customer program for the tests: it loads libpanelbridge.so with dlopen, as a customer program
// does, and makes the WinHLLAPI calls it reads, one a line on standard input, on its one thread:
//     function length position hex      (length -1: the text's own; hex "-": no text)
// Each answer is one line on standard output:
//     rc=N length=N data=HEX            (the data string's first 32 bytes; 0xEE before the call)
// First it says "thread=TID pid=PID". It ends at the end of its input (the library's process
// detach runs then) or when it is killed. What the library says goes to standard error. Given
// "--not-dumpable" after the library, it turns dumping off first, as programs that keep secrets
// do.
#include "panelbridge/tests/HllCall.h"
#include "panelbridge/tests/PanelbridgeLibrary.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

std::string FromHex(const char* hex)
{
    std::string bytes;
    for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        const char pair[3] = {hex[i], hex[i + 1], 0};
        bytes += static_cast<char>(std::strtoul(pair, nullptr, 16));
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : PANELBRIDGE_LIBRARY;
    if (argc > 2 && std::strcmp(argv[2], "--not-dumpable") == 0
        && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        std::printf("error=prctl\n");
        return 2;
    }
    PanelbridgeLibrary library(path);
    if (!library.IsLoaded()) {
        std::printf("error=%s\n", library.error.c_str());
        return 2;
    }
    std::printf("thread=%u pid=%u\n", unsigned(::gettid()), unsigned(::getpid()));
    std::fflush(stdout);
    char line[8192];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned function = 0;
        int length = 0;
        unsigned position = 0;
        static char hex[8000];
        if (std::sscanf(line, "%u %d %u %7999s", &function, &length, &position, hex) != 4)
            break;
        const std::string text = std::strcmp(hex, "-") == 0 ? std::string() : FromHex(hex);
        HllCall call(static_cast<std::uint16_t>(function), text, length,
                     static_cast<std::uint16_t>(position));
        library.winHllapi(&call.function, call.data.data(), &call.length, &call.returnCode);
        std::printf("rc=%u length=%u data=", unsigned(call.returnCode), unsigned(call.length));
        for (std::size_t i = 0; i < 32; ++i)
            std::printf("%02x", call.data[i]);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
