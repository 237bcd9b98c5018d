#include "termora/shell/CreateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(CreateFolderTest, CodesForEachCase)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString root = temp.path() + QLatin1Char('/');
    QFile file(root + QStringLiteral("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case
    {
        QString folder;
        int code;
    };
    const Case cases[] = {
        {temp.path(), 0},                                 // exists
        {root, 0},                                        // exists, trailing '/'
        {root + QStringLiteral("new/"), 0},               // made
        {root + QStringLiteral("other"), 0},              // made, no trailing '/'
        {root + QStringLiteral("plain"), 161},            // a file of that name
        {root + QStringLiteral("plain/"), 161},
        {root + QStringLiteral("missing/child/"), ENOENT}, // only one level is made
        {root + QStringLiteral("plain/child"), ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(CreateFolder(c.folder), c.code);
        if (c.code == 0) {
            EXPECT_TRUE(QFileInfo(c.folder).isDir());
        }
    }
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("missing")));
}

} // namespace
