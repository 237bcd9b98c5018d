#pragma once
// The application's one printer output thread object, able to print SCS data.
//
// The application creates it at start-up and deletes it at exit; the sessions that print start it
// and hand it their jobs. The job queue and the printing itself come with printing; until then
// the object only marks the place the sessions will reach through the application.

class CPrinterThreadSCS
{
public:
    CPrinterThreadSCS();
    virtual ~CPrinterThreadSCS();
    CPrinterThreadSCS(const CPrinterThreadSCS&) = delete;
    CPrinterThreadSCS& operator=(const CPrinterThreadSCS&) = delete;
};
