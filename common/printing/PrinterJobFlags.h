#pragma once
// The option bits of a print job (PrinterThreadJob::flags). Without any of them a job prints its
// input as text pages on a printer.

#include <cstdint>

namespace PrinterJobFlags {

// Scale the font width so that the columns fill the printable width (pages).
inline constexpr std::uint32_t ScaleFontWidth = 0x01;
inline constexpr std::uint32_t Landscape = 0x02;
// Margins in hundredths of a millimetre; without it in thousandths of an inch.
inline constexpr std::uint32_t MetricMargins = 0x04;
// A banner page (user, host, class, job name and number, times) before the data.
inline constexpr std::uint32_t Banner = 0x08;
inline constexpr std::uint32_t PageHeader = 0x10;
// A line feed also returns to the line's first column; raw output sends every LF as CR LF.
inline constexpr std::uint32_t LineFeedReturns = 0x20;
// FORTRAN carriage control: the first character of each line controls the spacing.
inline constexpr std::uint32_t FortranCarriageControl = 0x40;
// Delete the input files once the job has printed.
inline constexpr std::uint32_t DeleteInputFiles = 0x80;
inline constexpr std::uint32_t ScsData = 0x100;
// Raw output: the bytes go to the printer unchanged.
inline constexpr std::uint32_t Raw = 0x200;
inline constexpr std::uint32_t SkipBlankPages = 0x400;
// A form feed after each input file's data.
inline constexpr std::uint32_t AppendFormFeed = 0x800;
// The font's height holds lines per inch times 100 (the job must then give a font).
inline constexpr std::uint32_t LinesPerInch = 0x1000;
// Print to the job's output file instead of a printer.
inline constexpr std::uint32_t PrintToFile = 0x2000;
// Drop the control characters 1 to 7, 11 and 14 to 31, and NUL unless NulAsBlank.
inline constexpr std::uint32_t DropControls = 0x4000;
inline constexpr std::uint32_t PrintSetupDialog = 0x8000;
// SCS: drop transparent data.
inline constexpr std::uint32_t ScsDropTransparent = 0x10000;
// Translate the hex-escaped stretches between the job's start and end markers.
inline constexpr std::uint32_t HexEscapes = 0x20000;
inline constexpr std::uint32_t NulAsBlank = 0x40000;
// The input is UTF-16 little-endian.
inline constexpr std::uint32_t Utf16Input = 0x80000;
// The output file is written as UTF-16 little-endian with a byte-order mark.
inline constexpr std::uint32_t Utf16Output = 0x100000;
// SCS: pass transparent data through unchanged.
inline constexpr std::uint32_t ScsPassTransparent = 0x200000;

// The flags that say how one input file's data is read and printed: a job may give each input
// file its own (PrinterThreadJob::inputFileFlags).
inline constexpr std::uint32_t InputFileKind =
    LineFeedReturns | FortranCarriageControl | Raw | DropControls | PageHeader;

} // namespace PrinterJobFlags
