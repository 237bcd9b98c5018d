#pragma once
// The named lock that keeps the trace blocks of threads and processes apart.

namespace panelbridge {

// Takes the trace lock (at once when this thread holds it); false when it cannot be had within
// 30 seconds.
bool AcquireTraceLock();
// Releases it when the calling thread holds it.
void ReleaseTraceLock();
// Process detach: releases the lock if this thread holds it and closes the handle.
void CloseTraceLock();

} // namespace panelbridge
