#pragma once

#include <QWidget>

#include <functional>

class COrvaneftpApp;

// One page of the Program Options sheet. It edits values of the application object, which
// stores them; a page the user never opened is not applied.
class CProgramPropertyPage : public QWidget
{
public:
    explicit CProgramPropertyPage(COrvaneftpApp& app, QWidget* parent = nullptr);

    // The sheet calls this when the page is first shown.
    void ShowFirstTime();
    bool WasShown() const { return m_shown; }
    bool IsModified() const { return m_modified; }
    // Hands the page's values to the application; false keeps the sheet open on the page.
    virtual bool OnApply();
    // The page's help id for the sheet's Help button; 0 for none.
    virtual uint32_t HelpId() const { return 0; }

    // A change of the page enables the sheet's Apply button.
    std::function<void()> onModified;

protected:
    virtual void OnInitDialog() {}
    void SetModified(bool modified = true);

    COrvaneftpApp& m_app;

private:
    bool m_shown = false;
    bool m_modified = false;
};
