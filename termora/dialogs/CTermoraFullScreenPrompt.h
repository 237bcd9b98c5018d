#pragma once
// The reminder shown before full-screen mode starts: how to come back, and three choices that are
// bits of the Preferences word: show this reminder (0x20), keep the session's toolbar, status bar
// and OIA (0x40), keep the menu bar (0x80). A click on a choice changes its bit and saves the
// settings at once, whether the dialog then ends with OK (go on into full screen) or Cancel.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <cstdint>

class CTermoraPersistentData;
class QCheckBox;

class CTermoraFullScreenPrompt : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 319,
            Text = 1522,
            KeepSessionBars = 1524,
            KeepMenuBar = 1572,
            ShowReminder = 1521,
        };
    };

    CTermoraFullScreenPrompt(CTermoraPersistentData& store, QWidget* parent = nullptr);

    // Runs it modally through platform::runModalDialog; true on OK.
    bool DoModal();

private:
    void OnChoice(QCheckBox* box, std::uint32_t bit);

    CTermoraPersistentData& m_store;
};
