// The text and background colours a cell is drawn in, on screen and on paper.
#include "termora/engine/screen/DrawFlags.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/engine/screen/tests/RecordingScreenPainter.h"
#include "termora/model/SessionProfileOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The six values all differ, so a result shows whether a colour came from the cell, the settings,
// the printer text colour or the fixed black and white.
constexpr QRgb kInk = 0xFF00FF00;
constexpr QRgb kPaper = 0xFF0000FF;
constexpr QRgb kUniform = 0xFF101010;
constexpr QRgb kWhiteColour = 0xFFFFFFFF;
constexpr QRgb kBlackColour = 0xFF000000;
constexpr QRgb kPrinterInk = 0xFF112233;

// The input of one SetTextColors call with the state around it, then the two colours expected
// back.
struct ColourCase
{
    const char* name;
    bool printing;
    // What the painter reports as its number of colours; 2 makes printing black and white even
    // without the print option.
    int colourCount;
    std::uint32_t printOptions;
    bool blinkHidden;
    QRgb foreground;
    QRgb background;
    std::uint16_t flags;
    QRgb text;
    QRgb back;
};

const std::vector<ColourCase>& ColourCases()
{
    constexpr int kMany = 1 << 24;
    // Reverse swaps first, then NonDisplay gives the text the background's colour, so both
    // together yield ink on ink. Black and white printing replaces the cell's colours, reversed or
    // not, by printer ink on white, but keeps hidden text white on white. Colour printing turns
    // the background white where it equals the text or the settings' uniform background; white
    // text on the uniform background becomes black, or it would vanish on the paper.
    static const std::vector<ColourCase> cases = {
        {"screen", false, kMany, 0, false, kInk, kPaper, 0, kInk, kPaper},
        {"screen reverse", false, kMany, 0, false, kInk, kPaper, drawflag::Reverse, kPaper, kInk},
        {"screen non-display", false, kMany, 0, false, kInk, kPaper, drawflag::NonDisplay, kPaper,
         kPaper},
        {"screen reverse non-display", false, kMany, 0, false, kInk, kPaper,
         drawflag::Reverse | drawflag::NonDisplay, kInk, kInk},
        {"blinking in the hidden phase", false, kMany, 0, true, kInk, kPaper, drawflag::Blink,
         kPaper, kPaper},
        {"blinking in the visible phase", false, kMany, 0, false, kInk, kPaper, drawflag::Blink,
         kInk, kPaper},
        {"hidden phase leaves steady cells", false, kMany, 0, true, kInk, kPaper, 0, kInk, kPaper},
        {"printing in two colours", true, 2, 0, false, kInk, kPaper, drawflag::Reverse,
         kPrinterInk, kWhiteColour},
        {"printing black and white by option", true, kMany, printopt::BlackAndWhite, false, kInk,
         kPaper, 0, kPrinterInk, kWhiteColour},
        {"printing black and white keeps hidden text hidden", true, 2, 0, false, kInk, kPaper,
         drawflag::NonDisplay, kWhiteColour, kWhiteColour},
        {"printing in colour", true, kMany, 0, false, kInk, kPaper, 0, kInk, kPaper},
        {"printing blinks not", true, kMany, 0, true, kInk, kPaper, drawflag::Blink, kInk, kPaper},
        {"printing equal colours", true, kMany, 0, false, kInk, kPaper, drawflag::NonDisplay,
         kWhiteColour, kWhiteColour},
        {"printing on the uniform background", true, kMany, 0, false, kInk, kUniform, 0, kInk,
         kWhiteColour},
        {"printing white on the uniform background", true, kMany, 0, false, kWhiteColour, kUniform,
         0, kBlackColour, kWhiteColour},
    };
    return cases;
}

} // namespace

TEST(ScreenRendererColours, ChoosesTextAndBackground)
{
    for (const ColourCase& c : ColourCases()) {
        SCOPED_TRACE(c.name);
        ScreenRenderer renderer;
        ScreenRenderer::Settings& settings = renderer.GetSettings();
        // Every pair has the uniform background, which the two uniform cases rely on when they
        // print.
        settings.colours.assign(12, ColourPair{kInk, kUniform});
        settings.printOptions = c.printOptions;
        settings.printerTextColour = kPrinterInk;
        // A new renderer starts in the visible phase, so a single toggle reaches the hidden one.
        if (c.blinkHidden) {
            renderer.NoteBlinkingPresent();
            renderer.ToggleBlinkPhase();
        }
        RecordingScreenPainter painter;
        // Set before BeginPass, so that the pass starts with the painter's final number of
        // colours.
        painter.colours = c.colourCount;
        renderer.BeginPass(painter, c.printing);
        // Zero has no alpha byte and equals none of the expected colours, so an output left unset
        // fails the case.
        QRgb text = 0;
        QRgb back = 0;
        renderer.SetTextColors(c.foreground, c.background, c.flags, text, back);
        renderer.EndPass();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(back, c.back);
    }
}

TEST(ScreenRendererColours, BlackAndWhitePrintingFillsNoBackground)
{
    ScreenRenderer renderer;
    renderer.GetSettings().colours.assign(12, ColourPair{kInk, kUniform});
    renderer.GetSettings().printerTextColour = kPrinterInk;
    RecordingScreenPainter painter;
    // Two colours are enough for black and white printing; the print option stays untouched.
    painter.colours = 2;
    // A font narrower than the cells would otherwise have the background filled first.
    painter.advance = 5;
    renderer.BeginPass(painter, true);
    renderer.DrawTextSegment(0, 0, QStringLiteral("AB"), kInk, kPaper, 0);
    renderer.EndPass();
    // Comparing the whole log proves that no fill came before the text. The cell's ink and paper
    // are replaced by the printer text colour on white.
    EXPECT_EQ(painter.log, QStringList{"text 0,0 w=8 \"AB\" fg=112233 bg=FFFFFF"});
}
