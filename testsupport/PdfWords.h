#pragma once
// The words of a PDF file's pages with their places, as pdftotext (package poppler-utils) reads
// them: for tests that check where a printed page puts its text.

#include <QString>

#include <vector>

namespace testsupport {

// Where pdftotext is; tools/install-deps installs it.
inline const QString kPdfToText = QStringLiteral("/usr/bin/pdftotext");

// One word of a PDF page as pdftotext places it, in points from the top-left corner.
struct PdfWord
{
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

struct PdfPage
{
    double width = 0;
    double height = 0;
    std::vector<PdfWord> words;

    const PdfWord* find(const QString& text) const
    {
        for (const PdfWord& word : words) {
            if (word.text == text)
                return &word;
        }
        return nullptr;
    }
};

// pdftotext's standard output with these arguments; empty when it fails.
QByteArray runPdfToText(const QStringList& arguments);
// The pages of the file with their words (none when pdftotext cannot read it).
std::vector<PdfPage> pdfWords(const QString& pdf);

} // namespace testsupport
