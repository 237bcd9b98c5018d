/*
 * Answers message boxes through a handler that captures this object, so overlapping objects must
 * end in reverse order of creation. Each box takes the front answer or the style's default, and
 * its record joins m_requests. One mutex covers queue and records, so one thread may raise boxes
 * while another adds answers or reads results.
 */
#include "testsupport/ScriptedMessageBoxes.h"

#include <algorithm>

namespace testsupport {

ScriptedMessageBoxes::ScriptedMessageBoxes(std::initializer_list<int> answers)
    : m_answers(answers)
{
    m_previous = platform::setMessageBoxHandler(
        [this](const platform::MessageBoxRequest& request) { return answer(request); });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    platform::setMessageBoxHandler(std::move(m_previous));
}

void ScriptedMessageBoxes::push(int answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<ScriptedMessageBoxes::Request> ScriptedMessageBoxes::requests() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made under the lock, so later boxes do not alter what the caller holds.
    return m_requests;
}

std::size_t ScriptedMessageBoxes::unscriptedCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_requests.begin(), m_requests.end(),
                                                  [](const Request& r) { return !r.scripted; }));
}

std::size_t ScriptedMessageBoxes::pendingAnswers() const
{
    std::lock_guard lock(m_mutex);
    return m_answers.size();
}

int ScriptedMessageBoxes::answer(const platform::MessageBoxRequest& request)
{
    std::lock_guard lock(m_mutex);
    // The scripted mark is settled before the pop, so the box that takes the last answer still
    // counts as scripted.
    Request record{request.text, request.caption, request.style, 0, !m_answers.empty()};
    if (record.scripted) {
        record.answer = m_answers.front();
        m_answers.pop_front();
    } else {
        record.answer = platform::defaultAnswer(request.style);
    }
    m_requests.push_back(record);
    return record.answer;
}

} // namespace testsupport
