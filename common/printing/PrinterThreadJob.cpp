/*
 * Copies a print job field by field and works out the flags one of its input files prints with.
 * The assignment is written out because the atomic status cannot be copied by default, so a field
 * added to the struct must be added here too, or a copy silently misses it.
 */
#include "common/printing/PrinterThreadJob.h"

#include "common/printing/PrinterJobFlags.h"

PrinterThreadJob::PrinterThreadJob(const PrinterThreadJob& other)
{
    *this = other;
}

PrinterThreadJob& PrinterThreadJob::operator=(const PrinterThreadJob& other)
{
    if (this == &other)
        return *this;
    printerName = other.printerName;
    deviceSettings = other.deviceSettings;
    inputFiles = other.inputFiles;
    inputFileFlags = other.inputFileFlags;
    outputFile = other.outputFile;
    title = other.title;
    headerText = other.headerText;
    codePageFile = other.codePageFile;
    initBytes = other.initBytes;
    termBytes = other.termBytes;
    hexStartMarker = other.hexStartMarker;
    hexEndMarker = other.hexEndMarker;
    marginLeft = other.marginLeft;
    marginTop = other.marginTop;
    marginRight = other.marginRight;
    marginBottom = other.marginBottom;
    font = other.font;
    textColor = other.textColor;
    flags = other.flags;
    columns = other.columns;
    linesPerPage = other.linesPerPage;
    indent = other.indent;
    tabWidth = other.tabWidth;
    paperBin = other.paperBin;
    fileOpenMode = other.fileOpenMode;
    textCodePage = other.textCodePage;
    // Load and store are two separate atomic steps: a status set on the source after the load does
    // not reach this copy.
    status.store(other.status.load());
    error = other.error;
    notifyWindow = other.notifyWindow;
    notifyMessage = other.notifyMessage;
    owner = other.owner;
    page = other.page;
    outputWritten = other.outputWritten;
    outputTaken = other.outputTaken;
    outputSize = other.outputSize;
    user = other.user;
    host = other.host;
    jobClass = other.jobClass;
    jobName = other.jobName;
    jobNumber = other.jobNumber;
    created = other.created;
    return *this;
}

std::uint32_t PrinterThreadJob::InputFileFlags(qsizetype index, std::uint32_t jobFlags) const
{
    if (index < 0 || index >= inputFileFlags.size())
        return jobFlags;
    // Only the kind bits come from the file's entry, its other bits are ignored. An entry of 0
    // clears the job's kind bits rather than keeping them.
    return (jobFlags & ~PrinterJobFlags::InputFileKind)
           | (inputFileFlags[index] & PrinterJobFlags::InputFileKind);
}
