#pragma once
// File dialog filters as the string table keeps them ("Text Files (*.txt)|*.txt|All Files
// (*.*)|*.*||": description and pattern pairs) turned into a file dialog's name filters
// ("Text Files (*.txt);;All Files (*)").

#include <QString>

namespace file_dialog_filters {

QString NameFilters(const QString& filter);

} // namespace file_dialog_filters
