#pragma once
// What a person does to the controls of the session settings dialog and its pages, found by their
// dialog ids (ControlId.h), and the store they work on; for the tests of this folder.

#include "platform/StringTable.h"
#include "common/ControlId.h"
#include "termora/dialogs/DialogStrings.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/ColorStrings.h"
#include "termora/model/StoreStrings.h"

#include <QAbstractButton>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace settings_controls {

template <class T> T* control(QWidget& parent, int id)
{
    T* found = parent.findChild<T*>(ControlName(id));
    EXPECT_NE(found, nullptr) << id;
    return found;
}

inline void type(QWidget& parent, int id, const QString& text)
{
    QLineEdit* edit = control<QLineEdit>(parent, id);
    edit->setText(text);
    emit edit->textEdited(text);
}

inline void click(QWidget& parent, int id)
{
    control<QAbstractButton>(parent, id)->click();
}

inline void choose(QWidget& parent, int id, const QString& text)
{
    QComboBox* box = control<QComboBox>(parent, id);
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << id << " has no " << text.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The texts the dialog shows and a loaded settings store in `folder` (made when missing).
inline std::unique_ptr<CTermoraPersistentData> LoadedStore(const QString& folder)
{
    platform::StringTable::install(kStoreStrings, kStoreStringCount);
    platform::StringTable::install(kDialogStrings, kDialogStringCount);
    platform::StringTable::install(kColorStrings, kColorStringCount);
    QDir().mkpath(folder);
    auto store = std::make_unique<CTermoraPersistentData>(folder);
    store->Load();
    return store;
}

} // namespace settings_controls
