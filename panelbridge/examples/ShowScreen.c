/* A WinHLLAPI program in C: prints the screen of a Termora session, row by row.

   Usage: ShowScreen [short name]   (default A)

   It connects to the session's presentation space, asks the session's size, copies the whole
   presentation space and disconnects. Exit status 0, or the return code of the call that failed
   (1: no session of that short name is open; 11: another program is connected to it). */
#include "panelbridge/PanelbridgeApi.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One call: function number, data string, its length, and the position (0 when unused). The
   return code comes back. */
static uint16_t Call(uint16_t function, uint8_t* data, uint16_t* length, uint16_t position)
{
    uint16_t returnCode = position;
    WinHLLAPI(&function, data, length, &returnCode);
    return returnCode;
}

int main(int argc, char** argv)
{
    HllStartupRecord startup;
    uint8_t name[1];
    uint8_t status[18];
    uint16_t length;
    uint16_t code;
    unsigned rows;
    unsigned columns;
    uint8_t* screen;
    unsigned row;

    if (WinHLLAPIStartup(0x0101, &startup) != 0) {
        fprintf(stderr, "WinHLLAPI 1.1 is not supported\n");
        return 9;
    }
    name[0] = (uint8_t)(argc > 1 ? argv[1][0] : 'A');

    /* 1: Connect Presentation Space (0, or 5 when the keyboard is locked: connected both times). */
    length = 1;
    code = Call(1, name, &length, 0);
    if (code != 0 && code != 5) {
        fprintf(stderr, "Connect Presentation Space %c: return code %u\n", name[0], code);
        return code;
    }

    /* 22: Query Session Status: 18 bytes, rows at 11 and columns at 13 (16-bit, low byte first). */
    memset(status, 0, sizeof status);
    status[0] = name[0];
    length = sizeof status;
    code = Call(22, status, &length, 0);
    rows = (unsigned)(status[11] | status[12] << 8);
    columns = (unsigned)(status[13] | status[14] << 8);
    if (code != 0 || rows == 0 || columns == 0) {
        fprintf(stderr, "Query Session Status: return code %u\n", code);
        return code != 0 ? code : 9;
    }

    /* 5: Copy Presentation Space: the whole screen, one byte a cell. */
    screen = malloc(rows * columns);
    if (!screen)
        return 9;
    length = 0;
    code = Call(5, screen, &length, 0);
    if (code != 0 && code != 5) {
        fprintf(stderr, "Copy Presentation Space: return code %u\n", code);
        free(screen);
        return code;
    }
    for (row = 0; row < rows; ++row) {
        fwrite(screen + row * columns, 1, columns, stdout);
        putchar('\n');
    }
    free(screen);

    /* 2: Disconnect Presentation Space. */
    length = 0;
    Call(2, name, &length, 0);
    WinHLLAPICleanup();
    return 0;
}
