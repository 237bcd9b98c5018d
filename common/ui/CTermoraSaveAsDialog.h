#pragma once
// The dialog that asks for the name of an item to save: the label, the edit, OK, Cancel and, when
// its owner allows browsing, the button "..." with a save-file dialog. OK is enabled only while a
// name is typed. Its owner may re-purpose the texts (to ask for a program's path, for instance)
// before running it; after OK, Name() holds the text. GUI thread only.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

class CTermoraSaveAsDialog : public QDialog
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t { Dialog = 317, Label = 1788, Edit = 1443, Browse = 1787 };
    };

    CTermoraSaveAsDialog(const QString& productName, QWidget* parent = nullptr);

    QString name;
    QString label = QStringLiteral("Save this item as:");
    QString caption;
    QString browseExtension = QStringLiteral("txt");
    // Description and pattern pairs with two "%s" for the extension.
    QString browseFilter = QStringLiteral("Text files (*.%s)|*.%s|All Files (*.*)|*.*||");
    bool browseAllowed = false;

    QString Name() const { return name; }

    void setVisible(bool visible) override;
    void accept() override;

private:
    void OnBrowse();
    void UpdateOk();

    QLabel* m_label;
    QLineEdit* m_edit;
    QPushButton* m_browse;
    QPushButton* m_ok;
};
