#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;

// "File Properties" of one remote file: its name (a changed name is a rename) and its Unix
// permissions as nine boxes and as three octal digits, each following the other. The mode keeps
// one octal digit per hexadecimal digit: owner 0x700, group 0x70, others 0x7.
class CFilePropertiesDialog : public QDialog
{
public:
    explicit CFilePropertiesDialog(QWidget* parent = nullptr);

    QString m_name;
    QString m_type;
    QString m_size;
    QString m_modified;
    QString m_location;
    QString m_numeric;
    uint32_t m_attributes = 0;
    uint32_t m_mode = 0;
    bool m_hasPermissions = false;

    int DoModal();
    void accept() override;

    // The box of each mode bit, in the order owner r w x, group r w x, others r w x.
    static constexpr std::array<uint32_t, 9> kBits = {0x400, 0x200, 0x100, 0x40, 0x20,
                                                      0x10,  0x4,   0x2,   0x1};
    static constexpr std::array<int, 9> kBoxIds = {1109, 1080, 1081, 1082, 1083,
                                                   1084, 1085, 1086, 1087};
    // "755" for the mode 0x755.
    static QString NumericText(uint32_t mode);
    // The mode of what was typed: anything but 0-7 removed, the rest read as three digits.
    static uint32_t ModeOfDigits(const QString& typed, QString* kept = nullptr);

private:
    void Refresh();
    void BoxClicked(int index, bool checked);
    void NumericEdited(const QString& text);

    QLabel* m_iconLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_modifiedLabel = nullptr;
    QLabel* m_locationLabel = nullptr;
    QLineEdit* m_numericEdit = nullptr;
    std::array<QCheckBox*, 9> m_boxes{};
    bool m_refreshing = false;
};
