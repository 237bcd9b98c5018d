#pragma once

#include "orvaneftp/ui/CSessionPropertyPage.h"

#include <QList>

#include <cstdint>

class QCheckBox;
class QLabel;

// A page of transfer check boxes (Download, Upload): each box one option bit of the session;
// the box that gets the focus explains itself in the text under the boxes.
class CTransferOptionsPage : public CSessionPropertyPage
{
public:
    struct Box
    {
        const char* text;
        int id;         // control id
        uint32_t bit;   // option flag
        int helpString; // string shown while the box has the focus
    };

    CTransferOptionsPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                         const QList<Box>& boxes, uint32_t mask, int helpId,
                         QWidget* parent = nullptr);

protected:
    void Load() override;
    void Store() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<Box> m_boxes;
    QList<QCheckBox*> m_checks;
    uint32_t m_mask;
    QLabel* m_help = nullptr;
};
