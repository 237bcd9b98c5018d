#include "orvaneftp/engine/text/FtpProduct.h"

QString ftpproduct::VersionText(double version)
{
    QString text = QString::asprintf("%.3f", version);
    if (text.size() > 3 && text[3] == u'0')
        text[3] = u'.';
    else if (text.size() > 3)
        text.insert(3, u'.');
    return text;
}
