#pragma once
// A customer program of its own (panelbridge_scripted_client) that makes the calls the test hands
// it, one at a time, on its one thread, while the test's thread runs Termora's event loop (which
// answers). It can be killed (SIGKILL: no detach work runs) or stopped and continued (SIGSTOP, as
// a debugger's breakpoint stops it).

#include <QByteArray>
#include <QProcess>

#include <cstdint>
#include <string>

class ScriptedClient
{
public:
    struct Answer
    {
        int code = -1;
        unsigned length = 0;
        // The first 32 bytes of the data string after the call; before it they are all 0xEE.
        QByteArray data;
    };

    // How long a call, a start or an end may take.
    static constexpr std::uint32_t kWaitMs = 15000;

    ScriptedClient() = default;
    ~ScriptedClient();
    ScriptedClient(const ScriptedClient&) = delete;
    ScriptedClient& operator=(const ScriptedClient&) = delete;

    // How the program starts: as any, or as a program that keeps secrets, which turns dumping
    // off (prctl PR_SET_DUMPABLE 0) before it loads the library.
    enum class Dumping { On, Off };

    // Starts the program (the client executable with the library); false when it did not come up.
    bool Start(Dumping dumping = Dumping::On);
    std::uint32_t ThreadId() const { return m_threadId; }
    std::uint32_t ProcessId() const { return m_processId; }
    // What the program is doing now, for a failure's message: its state as the kernel tells it
    // ("T" stopped, "S" waiting ...), its exit, and what it wrote on its error output.
    std::string Described();

    // Makes one call and waits for its answer.
    Answer Call(std::uint16_t function, const std::string& text = {}, int length = -1,
                std::uint16_t position = 0);
    // Hands the call over without waiting for its answer (one that holds the program, such as a
    // Get Key that waits); Answered() takes its answer once it came.
    void Send(std::uint16_t function, const std::string& text = {}, int length = -1,
              std::uint16_t position = 0);
    bool HasAnswer();
    Answer Answered();

    // Its input ends: the program returns from main (without disconnecting: the library's
    // process detach runs), and this waits until it has ended.
    void End();
    // SIGKILL, and waits until it has ended.
    void Kill();
    // SIGSTOP and SIGCONT.
    void Stop();
    void Continue();
    // What the program wrote to its standard error so far.
    QByteArray Errors();

private:
    // The next line of the program that begins with the prefix; empty when none came in time.
    QByteArray ReadLine(const char* prefix);
    static Answer Parse(const QByteArray& line);

    QProcess m_process;
    std::uint32_t m_threadId = 0;
    std::uint32_t m_processId = 0;
    QByteArray m_seen;
};
