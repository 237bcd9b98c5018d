// What is sent out is read without holding the thread: a pipe is waited on for its writer, a
// stop asked while it waits ends the wait, and a pipe's end is its writer gone.
#include "platform/FileReading.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Everything the descriptor gives until its end, or the failure's errno (negative).
QByteArray readToEnd(int fd, const std::function<bool()>& cancelled, int* error = nullptr)
{
    QByteArray bytes;
    bool writerCame = false;
    char block[4];
    for (;;) {
        const ssize_t got = platform::readWaiting(fd, block, sizeof block, writerCame, cancelled);
        if (got > 0) {
            bytes.append(block, got);
            continue;
        }
        if (got < 0 && error != nullptr)
            *error = errno;
        return bytes;
    }
}

class FileReadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_pipe = m_folder.filePath(QStringLiteral("pipe")).toLocal8Bit();
        ASSERT_EQ(::mkfifo(m_pipe.constData(), 0600), 0);
    }
    int OpenReader() const { return ::open(m_pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

    QTemporaryDir m_folder;
    QByteArray m_pipe;
};

TEST_F(FileReadingTest, AFileIsReadAsItIs)
{
    const QByteArray path = m_folder.filePath(QStringLiteral("file")).toLocal8Bit();
    const int out = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::write(out, "a whole file", 12), 12);
    ::close(out);
    const int fd = ::open(path.constData(), O_RDONLY);
    EXPECT_EQ(readToEnd(fd, {}), "a whole file");
    ::close(fd);
}

// A pipe nobody writes is not an empty file: the read waits, and a stop ends the wait.
TEST_F(FileReadingTest, APipeWithoutAWriterWaitsUntilStopped)
{
    const int fd = OpenReader();
    ASSERT_GE(fd, 0);
    QElapsedTimer waited;
    waited.start();
    int error = 0;
    EXPECT_EQ(readToEnd(fd, [&] { return waited.elapsed() > 400; }, &error), QByteArray());
    EXPECT_EQ(error, ECANCELED);
    EXPECT_GE(waited.elapsed(), 400);
    ::close(fd);
}

// A writer that comes after the reader, or was there before it, gives the bytes; its end is the
// pipe's. A writer that came and went without a byte ends it too.
TEST_F(FileReadingTest, APipeIsReadFromItsWriterToItsEnd)
{
    const struct
    {
        const char* what;
        bool writerFirst;
        QByteArray bytes;
    } cases[] = {
        {"writer after the reader", false, "written after the open"},
        {"writer before the reader", true, "written before the open"},
        {"writer gone without a byte", false, QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int writer = -1;
        int fd = -1;
        if (c.writerFirst) {
            const int holder = OpenReader(); // so that the writer's open does not fail
            writer = ::open(m_pipe.constData(), O_WRONLY | O_NONBLOCK);
            fd = OpenReader();
            ::close(holder);
        } else {
            fd = OpenReader();
        }
        ASSERT_GE(fd, 0);
        std::thread feeding([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (writer < 0)
                writer = ::open(m_pipe.constData(), O_WRONLY);
            if (!c.bytes.isEmpty()) {
                EXPECT_EQ(::write(writer, c.bytes.constData(), size_t(c.bytes.size())), c.bytes.size());
            }
            ::close(writer);
        });
        QElapsedTimer waited;
        waited.start();
        int error = 0;
        EXPECT_EQ(readToEnd(fd, [&] { return waited.elapsed() > 20000; }, &error), c.bytes);
        EXPECT_EQ(error, 0);
        feeding.join();
        ::close(fd);
    }
}

} // namespace
