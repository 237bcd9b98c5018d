#pragma once
// The about box of a program: "About <product>", the text with the product, its release, the
// build date and the maker's notice, the links to the home page and the support e-mail, and OK.
// GUI thread only.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class CHyperLink;
class QLabel;

class CAboutDialog : public QDialog
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t { Dialog = 100, Text = 101, HomePage = 102, Mail = 103 };
    };

    static constexpr const char* kHomePage = "www.orvane.com";
    static constexpr const char* kSupportMail = "support@orvane.example";
    static constexpr const char* kNotice = "Copyright (C) Orvane. All rights reserved.";

    CAboutDialog(const QString& productName, const QString& release, QWidget* parent = nullptr);

    // The text (Control::Text) for a product and release.
    static QString AboutText(const QString& productName, const QString& release);

private:
    QLabel* m_text;
    CHyperLink* m_homePage;
    CHyperLink* m_mail;
};
