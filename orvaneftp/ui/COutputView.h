#pragma once

#include "orvaneftp/engine/protocol/FtpViewHint.h"

#include <QWidget>

#include <array>

class CFtpDoc;
class COutputList;
class COutputTabs;
class QStackedWidget;

// The bottom pane of the main window: ten output logs, one per session slot, of which one is
// shown, and the tab strip that picks it. A tab the user chooses makes that session the active
// one; the document's hints empty a slot's log (1), show a slot (2) and rename its tab (4).
class COutputView : public QWidget
{
public:
    static constexpr int kSlots = 10;

    explicit COutputView(CFtpDoc& doc, QWidget* parent = nullptr);

    COutputList& List(int slot) { return *m_lists[size_t(slot)]; }
    COutputTabs& Tabs() { return *m_tabs; }
    int ShownSlot() const { return m_shown; }

    // A line the session of the slot logged.
    void AddLine(int slot, int kind, const QString& text);
    void OnUpdate(FtpViewHint hint, int slot);
    // The shown log to its end (a request started).
    void ScrollToEnd(int slot);

private:
    void ShowSlot(int slot);
    QString TabText(int slot);

    CFtpDoc& m_doc;
    QStackedWidget* m_stack = nullptr;
    std::array<COutputList*, kSlots> m_lists{};
    COutputTabs* m_tabs = nullptr;
    int m_shown = 0;
};
