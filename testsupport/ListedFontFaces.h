#pragma once
// The faces an open font dialog lists, read from its list of families as a person sees it (the
// dialog filters that list when it builds it, so its options alone say nothing of what is shown).

#include <QAbstractItemModel>
#include <QFontDialog>
#include <QListView>
#include <QStringList>

namespace testsupport {

inline QStringList ListedFontFaces(const QFontDialog& dialog)
{
    // The family list is the dialog's list that holds the face of its current font (the others
    // hold styles and sizes).
    const QString current = dialog.currentFont().family();
    for (const QListView* list : dialog.findChildren<QListView*>()) {
        const QAbstractItemModel* model = list->model();
        if (!model)
            continue;
        QStringList faces;
        for (int row = 0; row < model->rowCount(); ++row)
            faces.append(model->index(row, 0).data().toString());
        for (const QString& face : faces)
            if (face.section(QLatin1String(" ["), 0, 0) == current)
                return faces;
    }
    return {};
}

} // namespace testsupport
