#pragma once
// The checks of a queue name a user types for a new queue, and the question that asks for one
// until it passes them or the user cancels. A queue name becomes a profile section, a spool
// folder and an entry of the ':'-joined queue list, so it must be one plain file name.

#include <QString>
#include <cstdint>

class CSpoolexApp;
class QWidget;

namespace queue_names {

// Trailing white space is dropped from the name first. 0 when the name may be used, otherwise the
// number of the text that refuses it: white space followed by more text, not a plain file name
// (empty, ':', '/', '\\', "..", control characters), or a queue of that name exists already.
std::uint16_t CheckNewQueueName(const CSpoolexApp& app, QString& name);

// The name dialog with the caption and prompt until a name passes the checks (each refusal shown
// in a message box, the dialog asked again with the text); empty when the user cancels.
QString AskNewQueueName(const CSpoolexApp& app, QWidget* parent);

} // namespace queue_names
