#pragma once
// Stands in for the desktop's handlers of the given address schemes while it lives, keeping the
// addresses it was asked to open.

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class FakeUrlHandler : public QObject
{
    Q_OBJECT
public:
    explicit FakeUrlHandler(const QStringList& schemes);
    ~FakeUrlHandler() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url);

private:
    QStringList m_schemes;
};
