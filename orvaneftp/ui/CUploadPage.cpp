/*
 * Supplies the table of upload boxes to the base page, which builds, loads and stores them.
 */
#include "orvaneftp/ui/CUploadPage.h"

// The mask 0x3F0000 is the six box bits added up, from 0x10000 to 0x200000; a further box needs
// its bit there too.
CUploadPage::CUploadPage(COrvaneftpApp& app, CFtpPersistentSession* session, QWidget* parent)
    : CTransferOptionsPage(app, session,
                           {{"&Transfer sub-folders", 1055, 0x10000, 1048},
                            {"&Use quiet, queued mode ", 1056, 0x20000, 1049},
                            {"&Overwrite existing files", 1057, 0x80000, 1050},
                            {"&Upload more recent files", 1058, 0x40000, 1051},
                            {"&Ignore errors", 1059, 0x100000, 1052},
                            {"Use generated &short names", 1060, 0x200000, 1053}},
                           0x3F0000, 1061, parent)
{
    setObjectName(QStringLiteral("CUploadPage"));
}
