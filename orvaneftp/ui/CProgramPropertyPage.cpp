/*
 * Gives option pages their shared state: first-time initialisation, a modified flag and a callback
 * to the owner.
 */
#include "orvaneftp/ui/CProgramPropertyPage.h"

CProgramPropertyPage::CProgramPropertyPage(COrvaneftpApp& app, QWidget* parent)
    : QWidget(parent), m_app(app)
{
}

void CProgramPropertyPage::ShowFirstTime()
{
    if (m_shown)
        return;
    m_shown = true;
    OnInitDialog();
    // Cleared last, as filling fields may set it.
    m_modified = false;
}

bool CProgramPropertyPage::OnApply()
{
    m_modified = false;
    return true;
}

void CProgramPropertyPage::SetModified(bool modified)
{
    m_modified = modified;
    if (modified && onModified)
        onModified();
}
