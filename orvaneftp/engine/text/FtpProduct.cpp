/*
 * Makes the display texts for the program's version and its certificate dialog.
 */
#include "orvaneftp/engine/text/FtpProduct.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

QString ftpproduct::VersionText(double version)
{
    QString text = QString::asprintf("%.3f", version);
    // In "4.008" the zero at index 3 becomes the dot; "4.012" gets one inserted there.
    if (text.size() > 3 && text[3] == u'0')
        text[3] = u'.';
    else if (text.size() > 3)
        text.insert(3, u'.');
    return text;
}

QString ftpproduct::CertificateCaption()
{
    return FormatString(LoadResourceString(ftptext::CertificateCaption), QString::fromLatin1(kName));
}
