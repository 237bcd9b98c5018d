/*
 * Gives a file pane its commands and its view of the session slots. Each command is a QAction kept
 * with an optional test for whether it applies; the others find it by its id. The arrange commands
 * hold no view state of their own but work through the callbacks they are given. The slot helpers
 * read what the document holds for a slot and switch the page shown for it.
 */
#include "orvaneftp/ui/CFilePaneView.h"

#include "orvaneftp/engine/app/CFtpDoc.h"

#include <QAction>
#include <QStackedWidget>

CFilePaneView::CFilePaneView(COrvaneftpApp& app, CFtpDoc& doc, FilePaneHost& host,
                             QWidget* parent)
    : QWidget(parent), m_app(app), m_doc(doc), m_host(host)
{
}

QAction* CFilePaneView::AddCommand(uint32_t id, const QString& text, const QKeySequence& keys,
                                   std::function<void()> run, std::function<bool()> enabled)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::number(id));
    action->setData(id);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        // The keys work only while the focus is in this widget or its children, so another pane in
        // the same window can use the same ones.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // The test runs again on triggering because the action's enabled state is only as fresh as the
    // last UpdateCommands, and EnableAll ignores the tests. The lambda needs its own copy of the
    // test, taken before the original is moved into m_commands.
    QObject::connect(action, &QAction::triggered, this, [run = std::move(run), enabled] {
        if (!enabled || enabled())
            run();
    });
    addAction(action);
    m_commands.push_back({action, std::move(enabled)});
    return action;
}

QAction* CFilePaneView::PaneAction(uint32_t id) const
{
    for (const Entry& entry : m_commands) {
        if (entry.action->data().toUInt() == id)
            return entry.action;
    }
    return nullptr;
}

void CFilePaneView::UpdateCommands()
{
    for (const Entry& entry : m_commands)
        entry.action->setEnabled(!entry.enabled || entry.enabled());
}

// Qt doesn't fire the shortcut of a disabled action. With all enabled, a key always reaches the
// test made in AddCommand, whatever state the last update left.
void CFilePaneView::EnableAll()
{
    for (const Entry& entry : m_commands)
        entry.action->setEnabled(true);
}

void CFilePaneView::CheckOne(const std::vector<uint32_t>& ids, uint32_t checked)
{
    for (uint32_t id : ids) {
        // Ids without a command are skipped, so this can run while AddArrangeCommands is still
        // adding the modes.
        if (QAction* action = PaneAction(id)) {
            action->setCheckable(true);
            action->setChecked(id == checked);
        }
    }
}

void CFilePaneView::AddArrangeCommands(int currentStyle, std::function<void(int style)> setMode,
                                       std::function<void(int key)> sortBy,
                                       std::function<int(bool& ascending)> sortOrder)
{
    // Styles: 0 large icons, 1 report, 2 small icons, 3 list.
    const std::vector<uint32_t> modes = {kLargeIcons, kSmallIcons, kListMode, kDetail};
    // Runs parallel to modes and names: the list mode is style 3 and the details are style 1, so
    // the order differs from the style numbers.
    const int styles[4] = {0, 2, 3, 1};
    const char* names[4] = {"Lar&ge Icons", "S&mall Icons", "&List", "&Details"};
    for (int index = 0; index < 4; ++index) {
        const uint32_t id = modes[size_t(index)];
        const int style = styles[index];
        AddCommand(id, QString::fromLatin1(names[index]), QKeySequence(),
                   [this, style, modes, id, setMode] {
                       setMode(style);
                       // Also needed when the current mode is picked again: the click has just
                       // unchecked its action, and this checks it again.
                       CheckOne(modes, id);
                   });
        if (style == currentStyle)
            CheckOne(modes, id);
    }
    const char* keys[5] = {"by &Name", "by &Origin", "by &Size", "by &Type", "by &Date"};
    for (int key = 0; key < 5; ++key) {
        if (key == 1)
            continue; // the origin of a recycled file: no such listing here
        // The id is the base plus the key, and the skipped key keeps its number: by Date is
        // kSortByName + 4.
        AddCommand(kSortByName + uint32_t(key), QString::fromLatin1(keys[key]), QKeySequence(),
                   [sortBy, key] { sortBy(key); });
    }
    for (uint32_t id : {kAscending, kDescending}) {
        AddCommand(id, id == kAscending ? QStringLiteral("&Ascending") : QStringLiteral("D&escending"),
                   QKeySequence(), [id, sortBy, sortOrder] {
                       bool ascending = true;
                       const int key = sortOrder(ascending);
                       // Relies on sortBy reversing the order when given the current key. Sorted
                       // ascending, Descending compares true with false and calls it, while
                       // Ascending finds them equal and does nothing. A negative key means there
                       // is no sort to reverse.
                       if (key >= 0 && ascending != (id == kAscending))
                           sortBy(key);
                   });
    }
}

CFilePaneView::SlotListing CFilePaneView::ReadSlotListing(int slot)
{
    SlotListing shown;
    // An unused slot gives a default SlotListing, and its session is not touched.
    if (!m_doc.InUse(slot))
        return shown;
    CFtpPersistentSession& session = m_doc.Session(slot);
    shown.host = session.Profile().host;
    shown.current = session.m_currentFolder;
    // The folder of the listing shown, not of the session's last LIST (a transfer lists the
    // folders it walks without showing them).
    shown.listed = m_doc.GetSessionListingFolder(slot);
    if (shown.listed.isEmpty())
        shown.listed = shown.current;
    shown.filter = session.Profile().remoteFilter;
    shown.listing = m_doc.GetSessionListing(slot);
    return shown;
}

// Returns whether the hint was the one handled here, even if the slot was already showing. The
// slot number is also the page index, so pages must be stacked in slot order. shown is the
// caller's own variable, updated here; the focus ring gets the new page's control only on a real
// switch.
bool CFilePaneView::ShowSlotPage(QStackedWidget* pages, int& shown, FtpViewHint hint, int slot,
                                 FilePaneHost::FilePane ringIndex, QWidget* control)
{
    if (hint != kHintShowSlot)
        return false;
    if (slot != shown) {
        shown = slot;
        pages->setCurrentIndex(slot);
        m_host.RegisterFocusRing(ringIndex, control);
    }
    return true;
}
