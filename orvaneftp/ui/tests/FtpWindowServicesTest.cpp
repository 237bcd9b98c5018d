// What the windows give the engine besides their dialogs: a file opened with the view application
// or the desktop's handler, and the desktop's clipboard.

#include "orvaneftp/ui/CFtpWindowServices.h"
#include "testsupport/ArgumentRecorder.h"
#include "testsupport/TestFiles.h"
#include "testsupport/FakeUrlHandler.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(FtpWindowServicesTest, FileOpensWithTheViewApplicationOrElseTheDesktop)
{
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/fetched notes.txt");
    ASSERT_TRUE(testfiles::writeBytes(file, "notes\n"));
    CFtpWindowServices windows(nullptr);

    FakeUrlHandler desktop({QStringLiteral("file")});
    windows.OpenFile(file, QStringLiteral("  "), folder.path());
    EXPECT_EQ(desktop.opened, QList<QUrl>({QUrl::fromLocalFile(file)}));

    const testsupport::ArgumentRecorder viewer(folder.path(), QStringLiteral("fake viewer"));
    windows.OpenFile(file, QStringLiteral("\"%1\" --page 2").arg(viewer.Program()), folder.path());
    EXPECT_EQ(viewer.WaitForRecord(),
              QStringList({"--page", "2", file, QDir(folder.path()).canonicalPath()}));
    EXPECT_EQ(desktop.opened.size(), 1);
}

TEST(FtpWindowServicesTest, ClipboardIsTheDesktops)
{
    CFtpWindowServices windows(nullptr);
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("application/x-orvane-test"), "rows");
    windows.SetClipboardData(std::move(data));
    const QMimeData* read = windows.ClipboardData();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->data(QStringLiteral("application/x-orvane-test")), "rows");
}

} // namespace
