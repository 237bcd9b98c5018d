#pragma once
// A text that acts like a web link: blue, underlined while the pointer is over it, with a hand
// cursor; a click opens its target (its shown text when no target is set) with the desktop's
// handler. Only http, https and mailto addresses are opened; a failure shows nothing. GUI thread
// only.

#include <QLabel>
#include <QString>

class CHyperLink : public QLabel
{
public:
    explicit CHyperLink(QWidget* parent = nullptr);

    // Keeps the text and shows it; the target is set apart.
    void SetLink(const QString& text);
    void SetTarget(const QString& target) { m_target = target; }
    QString Target() const { return m_target; }

    // What a click opens: the target or the text; false when it is not an address it may open.
    bool Open() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SetUnderlined(bool underlined);

    QString m_target;
};
