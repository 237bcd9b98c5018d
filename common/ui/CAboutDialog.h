#pragma once
// The about box "100" of a program: "About <product>", the text "101" with the product, its
// release, the build date and the maker's notice, the links "102" (home page) and "103" (support
// e-mail) and OK. GUI thread only.

#include <QDialog>
#include <QString>

class CHyperLink;
class QLabel;

class CAboutDialog : public QDialog
{
public:
    static constexpr const char* kHomePage = "www.orvane.com";
    static constexpr const char* kSupportMail = "support@orvane.example";
    static constexpr const char* kNotice = "Copyright (C) Orvane. All rights reserved.";

    CAboutDialog(const QString& productName, const QString& release, QWidget* parent = nullptr);

    // The text "101" for a product and release.
    static QString AboutText(const QString& productName, const QString& release);

private:
    QLabel* m_text;
    CHyperLink* m_homePage;
    CHyperLink* m_mail;
};
