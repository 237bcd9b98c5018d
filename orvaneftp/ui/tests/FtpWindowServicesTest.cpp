// What the windows give the engine besides their dialogs: a file opened with the view application
// or the desktop's handler, the desktop's clipboard, and what they hand on to the frame they serve.

#include "orvaneftp/ui/CFtpWindowServices.h"
#include "orvaneftp/ui/tests/RecordingServicesHost.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/ArgumentRecorder.h"
#include "testsupport/TestFiles.h"
#include "testsupport/FakeUrlHandler.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <thread>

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

// What the engine tells the windows reaches the frame they serve, on the GUI thread whatever
// thread tells it; without a frame it is dropped.
TEST(FtpWindowServicesTest, WhatTheEngineTellsReachesTheFrameOnTheGuiThread)
{
    struct Case
    {
        const char* what;
        std::function<void(FtpUserInterface&)> tell;
        const char* call;
    };
    const Case cases[] = {
        {"a view hint", [](FtpUserInterface& ui) { ui.UpdateViews(kHintRemote, 3); }, "hint 4 3"},
        {"a log line", [](FtpUserInterface& ui) { ui.LogLine(5, 1, "226 done"); }, "log 5 1 226 done"},
        {"a request's start", [](FtpUserInterface& ui) { ui.RequestStarted(4); }, "started 4"},
        {"a traced block", [](FtpUserInterface& ui) { ui.TraceSocketData('>', 7, "USER x", 6); }, "trace > 7 USER x"},
        {"a deletion to confirm, refused",
         [](FtpUserInterface& ui) { EXPECT_FALSE(ui.ConfirmDelete({"a", "b"})); },
         "delete a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingServicesHost frame;
        CFtpWindowServices windows(nullptr, &frame);
        c.tell(windows);
        EXPECT_EQ(frame.calls, QStringList({c.call}));
    }
    // Without a frame nothing is handed on, and a deletion goes ahead unasked.
    CFtpWindowServices frameless(nullptr);
    frameless.LogLine(5, 1, "226 done");
    EXPECT_TRUE(frameless.ConfirmDelete({"a"}));
    RecordingServicesHost frame;
    CFtpWindowServices windows(nullptr, &frame);
    std::thread worker([&windows] {
        windows.UpdateViews(kHintLocal, 1);
        windows.TraceSocketData('<', 7, "230 in", 6);
    });
    EXPECT_TRUE(platform::pumpUntil([&] { return frame.calls.size() == 2; }, kPatience));
    worker.join();
    EXPECT_EQ(frame.calls, QStringList({"hint 3 1", "trace < 7 230 in"}));
    EXPECT_TRUE(frame.offGuiThread.isEmpty()) << frame.offGuiThread.join(" | ").toStdString();
}

} // namespace
