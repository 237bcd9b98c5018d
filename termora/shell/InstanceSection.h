#pragma once
// The section all running Termora instances of one user share: how many are alive, the serial
// of each, and which one finished start-up last, so that a new instance can bring that one to
// the front and hand it its command line.
//
// It lives in a per-user folder ($XDG_RUNTIME_DIR/Orvane-Termora, else /tmp/Orvane-Termora-<uid>;
// mode 0700 and owned by the user, else the section is not used). Each live instance holds an
// exclusive lock on its own file "instance-<serial>.lock"; the kernel drops the lock when the
// process ends in any way, so an instance that crashed is found stale at the next count and its
// files are removed: it never counts against MaxInstances. The serial and the last main window
// are small files changed under a lock on "section.lock". The main window of an instance is a
// local socket "window-<serial>" that accepts only peers of the same user: it takes a handed-over
// command line, or a request to bring the window to the front (Next Window, Previous Window).

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {
class LocalListener;
}

class InstanceSection
{
public:
    // The serial after this one starts again at 1.
    static constexpr int kLastSerial = 0xFFFFF;

    InstanceSection();
    ~InstanceSection();
    InstanceSection(const InstanceSection&) = delete;
    InstanceSection& operator=(const InstanceSection&) = delete;

    // The per-user folder of the section.
    static QString DefaultFolder();

    // Counts this instance in and takes its serial. False when the folder cannot be used safely;
    // the instance then runs unlisted.
    bool Join(const QString& folder = DefaultFolder());
    // Counts this instance out (the destructor does it too).
    void Leave();

    bool IsJoined() const { return m_instanceFd >= 0; }
    // This instance's serial (1 upwards), 0 when not joined.
    int Serial() const { return m_serial; }
    // The live instances, this one included; stale entries of ended instances are removed on the
    // way. 0 when not joined.
    int Count();

    // Records this instance as the last main window and accepts hand-overs: each one calls
    // onHandOver with the other instance's arguments (its program name left out).
    // A request to come to the front calls onRaise.
    bool PublishMainWindow(std::function<void(const QStringList&)> onHandOver,
                           std::function<void()> onRaise = {});
    // Hands the arguments to the last main window (or, when that one has gone, to the live
    // instance that started last), which brings itself to the front. True when one took them.
    bool HandToLastMainWindow(const QStringList& arguments, int timeoutMs = 3000);

    // The serials of the other live instances (stale entries are removed on the way); empty when
    // not joined.
    QList<int> OtherSerials();
    // Next Window (next) or Previous Window: among the other instances' serials, the smallest
    // above `own`, else the smallest below it (Previous: the largest below, else the largest
    // above). 0 when there is no other instance.
    static int ChooseWindow(int own, const QList<int>& others, bool next);

    // A message another instance sent to this one's window, as far as it has come: its magic
    // number and argument list (QDataStream form: the number, the count, each string's byte
    // length and UTF-16 text). Every length is checked against the bytes that came before
    // anything is allocated, so a message that claims more than it holds cannot make the
    // window allocate it.
    enum class MessageState { Complete, Incomplete, Invalid };
    static MessageState DecodeMessage(const QByteArray& bytes, quint32& magic,
                                      QStringList& arguments);
    // Asks the instance of the serial to bring its main window to the front. True when it
    // answered.
    bool RaiseInstance(int serial, int timeoutMs = 3000);

private:
    class SectionLock;

    QString instanceFile(int serial) const;
    QString windowSocket(int serial) const;
    int readNumber(const QString& name) const;
    void writeNumber(const QString& name, int value) const;
    // Serials of the live instances other than this one; removes stale entries. Call under the
    // section lock.
    QList<int> liveOthers();
    static bool deliver(const QString& socketPath, quint32 magic, const QStringList& arguments,
                        int timeoutMs);

    QString m_folder;
    int m_serial = 0;
    int m_instanceFd = -1;
    std::unique_ptr<platform::LocalListener> m_server;
};
