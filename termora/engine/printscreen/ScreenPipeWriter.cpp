/*
 * Gives each pipe name a Channel with its own queue and thread. Queue, called through Write, puts
 * texts in and Run takes them out one at a time, opening the target only when the next text needs
 * it. m_lock guards the map and a channel's own lock guards its queue and ended flag, taken in
 * that order; Run never takes m_lock. A failure ends the thread but leaves its channel in the map
 * until the next text replaces it or the destructor joins it.
 */
#include "termora/engine/printscreen/ScreenPipeWriter.h"

#include "common/printing/OutputTarget.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

#include <fcntl.h>

struct ScreenPipeWriter::Channel
{
    QString path;
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Item> items;
    // The thread has ended after a failure: a new text needs a new channel.
    bool ended = false;
    // The writer goes: nothing is waited for any more.
    std::atomic<bool> stopping{false};
};

ScreenPipeWriter::ScreenPipeWriter(FailureHandler failed) : m_failed(std::move(failed)) {}

ScreenPipeWriter::~ScreenPipeWriter()
{
    std::lock_guard lock(m_lock);
    for (auto& [path, channel] : m_channels) {
        {
            std::lock_guard items(channel->lock);
            // Set under the channel's lock, so a thread that has just found nothing to do cannot
            // miss the wake-up that follows.
            channel->stopping = true;
        }
        channel->wake.notify_all();
    }
    for (auto& [path, channel] : m_channels)
        channel->thread.join();
}

void ScreenPipeWriter::Write(const QString& path, const QByteArray& bytes, bool keepOpen)
{
    Queue(path, Item{bytes, keepOpen, false});
}

void ScreenPipeWriter::Close(const QString& path)
{
    std::lock_guard lock(m_lock);
    const auto found = m_channels.find(path);
    if (found == m_channels.end())
        return;
    Channel& channel = *found->second;
    {
        std::lock_guard items(channel.lock);
        if (channel.ended)
            return;
        channel.items.push_back(Item{QByteArray(), false, true});
    }
    channel.wake.notify_one();
}

void ScreenPipeWriter::Queue(const QString& path, Item item)
{
    std::lock_guard lock(m_lock);
    std::unique_ptr<Channel>& channel = m_channels[path];
    if (channel) {
        std::unique_lock items(channel->lock);
        if (!channel->ended) {
            channel->items.push_back(std::move(item));
            items.unlock();
            channel->wake.notify_one();
            return;
        }
        // Released before the channel, and this mutex with it, is replaced below.
        items.unlock();
        // Ended after a failure: this text tries afresh.
        channel->thread.join();
    }
    channel = std::make_unique<Channel>();
    channel->path = path;
    channel->items.push_back(std::move(item));
    channel->thread = std::thread(&ScreenPipeWriter::Run, this, std::ref(*channel));
}

void ScreenPipeWriter::Run(Channel& channel)
{
    OutputTarget target;
    target.GetRules().cancelled = [&channel] { return channel.stopping.load(); };
    for (;;) {
        Item item;
        {
            std::unique_lock lock(channel.lock);
            // Waiting items win over stopping: the loop ends only on an empty queue, so texts
            // queued before destruction are still tried.
            channel.wake.wait(lock, [&] { return !channel.items.empty() || channel.stopping; });
            if (channel.items.empty())
                break;
            item = std::move(channel.items.front());
            channel.items.pop_front();
        }
        if (item.close) {
            target.Close();
            continue;
        }
        // Stays true only when Open itself fails; a failed write or close is reported with false.
        bool opening = false;
        int failed = 0;
        if (!target.IsOpen()) {
            // A pipe; a file that came in its place meanwhile is added to.
            opening = true;
            failed = target.Open(channel.path, O_APPEND);
        }
        if (failed == 0) {
            opening = false;
            failed = target.Write(item.bytes);
        }
        if (failed == 0 && !item.keepOpen)
            failed = target.Close();
        if (failed == 0)
            continue;
        target.Close();
        {
            // Clearing and ending under one lock leaves no gap: a text queued earlier is dropped,
            // a later one sees ended and starts a new thread.
            std::lock_guard lock(channel.lock);
            channel.items.clear();
            channel.ended = true;
        }
        if (!channel.stopping) {
            // Copied because Queue may replace the channel before the queued call runs.
            const QString path = channel.path;
            QMetaObject::invokeMethod(
                &m_receiver, [this, path, failed, opening] { m_failed(path, failed, opening); },
                Qt::QueuedConnection);
        }
        return;
    }
    target.Close();
}
