#pragma once
// The bed of the library tests: a private runtime folder and current folder, fresh named objects,
// libpanelbridge.so loaded with dlopen, one customer thread, and the emulator stand-in.

#include "panelbridge/tests/HllCallerThread.h"
#include "panelbridge/tests/HllEmulatorStandIn.h"
#include "panelbridge/tests/PanelbridgeLibrary.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

class PanelbridgeTestBed : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const QByteArray runtime = QFile::encodeName(folder.path() + QStringLiteral("/run"));
        ASSERT_EQ(::mkdir(runtime.constData(), 0700), 0);
        ::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
        m_previousFolder = QDir::currentPath();
        // The trace file lands in the current folder.
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        HllEmulatorStandIn::RemoveNamedObjects();
        library = std::make_unique<PanelbridgeLibrary>(PANELBRIDGE_LIBRARY);
        ASSERT_TRUE(library->IsLoaded()) << library->error;
        caller = std::make_unique<HllCallerThread>(library->winHllapi);
    }

    void TearDown() override
    {
        caller.reset();
        library.reset();
        QDir::setCurrent(m_previousFolder);
        HllEmulatorStandIn::RemoveNamedObjects();
    }

    // Makes the call on the customer thread; its return code.
    std::uint16_t Call(HllCall& call)
    {
        EXPECT_TRUE(caller->Call(call)) << "call " << call.function << " did not end";
        return call.returnCode;
    }
    std::uint16_t Call(std::uint16_t function, const std::string& text = {}, int length = -1,
                       std::uint16_t position = 0)
    {
        HllCall call(function, text, length, position);
        return Call(call);
    }

    // The stand-in with sessions A, B and C (24 x 80), and the customer connected to A.
    void StartWithConnectedSession()
    {
        ASSERT_TRUE(emulator.Start());
        for (char name : {'A', 'B', 'C'})
            emulator.AddSession(name);
        ASSERT_EQ(Call(1, "A"), 0);
    }

    int CountRequests(int number) const
    {
        int count = 0;
        for (const auto& request : emulator.requests)
            count += request.number == number;
        return count;
    }

    QTemporaryDir folder;
    HllEmulatorStandIn emulator;
    std::unique_ptr<PanelbridgeLibrary> library;
    std::unique_ptr<HllCallerThread> caller;

private:
    QString m_previousFolder;
};
