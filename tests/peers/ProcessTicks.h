#pragma once
// How much work a process of a peer or a tool has done: a count that grows while it works, for
// waits that give up only once it idles.

#include <QByteArray>
#include <QList>

// The fields of /proc/<pid>/stat after the process's name ("pid (name) state ppid pgrp ..."; the
// name may hold blanks and parentheses), from the state on; empty when the process is gone.
QList<QByteArray> processStatFields(const QByteArray& pid);

// The processor time a process and its ended children have used, in clock ticks (utime, stime,
// cutime, cstime); 0 when the process is gone.
unsigned long long processTicks(long long pid);
