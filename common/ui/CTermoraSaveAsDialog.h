#pragma once
// The dialog "317" that asks for the name of an item to save: the label "1788", the edit "1443",
// OK, Cancel and, when its owner allows browsing, the button "1787" ("...") with a save-file
// dialog. OK is enabled only while a name is typed. Its owner may re-purpose the texts (to ask for
// a program's path, for instance) before running it; after OK, Name() holds the text. GUI thread
// only.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class CTermoraSaveAsDialog : public QDialog
{
public:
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
