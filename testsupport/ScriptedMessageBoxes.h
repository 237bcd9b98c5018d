#pragma once
// Scripted answers for message boxes, for as long as the object lives.
//
// It installs a message box handler that answers from a queue of scripted results; when the queue
// is empty it gives the style's default answer and records that the box was not scripted. Every
// box is recorded (text, caption, style, answer), so a test can check what the user would have
// seen. The destructor puts the previous handler back.
//
//     testsupport::ScriptedMessageBoxes boxes{platform::IDNO};
//     runTheCode();
//     ASSERT_EQ(boxes.requests().size(), 1u);
//     EXPECT_EQ(boxes.requests()[0].style & platform::MB_TYPEMASK, platform::MB_YESNO);

#include "platform/MessageBox.h"

#include <QString>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace testsupport {

class ScriptedMessageBoxes
{
public:
    struct Request
    {
        QString text;
        QString caption;
        unsigned style = 0;
        int answer = 0;
        bool scripted = true; // false: the queue was empty and the default answer was given
    };

    explicit ScriptedMessageBoxes(std::initializer_list<int> answers = {});
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    // Adds an answer at the end of the queue.
    void push(int answer);

    // Every box asked for so far, in order.
    std::vector<Request> requests() const;
    // How many boxes got the default answer because no answer was scripted.
    std::size_t unscriptedCount() const;
    // How many scripted answers were not used.
    std::size_t pendingAnswers() const;

private:
    int answer(const platform::MessageBoxRequest& request);

    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<Request> m_requests;
    platform::MessageBoxHandler m_previous;
};

} // namespace testsupport
