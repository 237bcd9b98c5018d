#pragma once

#include "orvaneftp/ui/CProgramPropertyPage.h"

#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

// General: the e-mail address (the anonymous password), the Connect dialog at start-up and the
// view application, which reach the application on Apply; the Standard toolbar's check box and
// Customize button act on the main window at once.
class CGeneralPropertyPage : public CProgramPropertyPage
{
public:
    // The main window's Standard toolbar; empty functions when it has none.
    struct ToolBar
    {
        std::function<bool()> isVisible;
        // Shows or hides it (the View menu's Toolbar command).
        std::function<void()> toggle;
        std::function<void()> customize;
    };

    CGeneralPropertyPage(COrvaneftpApp& app, ToolBar toolBar, QWidget* parent = nullptr);

    // The values from the application's options.
    void TakeOptions();
    bool OnApply() override;
    uint32_t HelpId() const override { return 182000; }
    bool Applied() const { return m_applied; }

    // The "..." button: choose the view application.
    void ChooseViewApplication();
    // The program picker (title, current program): the chosen path, or empty when cancelled.
    std::function<QString(QWidget*, const QString&, const QString&)> chooseProgram;

    QString m_emailAddress;
    int m_showConnectDialog = 1;
    QString m_viewApp;

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool fromControls);

    ToolBar m_toolBar;
    bool m_applied = false;
    QLineEdit* m_email = nullptr;
    QCheckBox* m_showConnect = nullptr;
    QLineEdit* m_view = nullptr;
    QCheckBox* m_showToolBar = nullptr;
};
