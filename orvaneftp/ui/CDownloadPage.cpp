/*
 * Describes the download options as a table of labels, control numbers and flag bits, and leaves
 * all handling of them to CTransferOptionsPage.
 */
#include "orvaneftp/ui/CDownloadPage.h"

// 0xBF00 is exactly the seven bits of the rows joined, without 0x4000; a row added or removed
// changes that sum too.
CDownloadPage::CDownloadPage(COrvaneftpApp& app, CFtpPersistentSession* session, QWidget* parent)
    : CTransferOptionsPage(app, session,
                           {{"&Transfer sub-folders", 1048, 0x100, 1048},
                            {"&Use quiet, queued mode ", 1049, 0x200, 1049},
                            {"&Overwrite existing files", 1050, 0x800, 1050},
                            {"&Download more recent files", 1051, 0x400, 1051},
                            {"&Ignore errors", 1052, 0x1000, 1052},
                            {"Use generated &short names", 1053, 0x2000, 1053},
                            {"Drop &VMS file version", 1055, 0x8000, 1055}},
                           0xBF00, 1054, parent)
{
    setObjectName(QStringLiteral("CDownloadPage"));
}
