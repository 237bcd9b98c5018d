#pragma once
// The windows' side of the engine in tests without windows: message boxes go to the platform's
// handler (answered by testsupport::ScriptedMessageBoxes), warnings are recorded, prompts and
// certificates are refused, a foreground transfer runs quietly, the clipboard is a field of its
// own, and the files to open, the view hints, the log lines ("slot:text") and the names of the
// deletions to confirm are recorded (a deletion is confirmed as deleteAnswer says); each replace
// question takes the next of replaceAnswers (Cancel once they are used up), its target recorded.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "platform/MessageBox.h"

#include <QMimeData>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class FtpScriptedWindows : public FtpUserInterface
{
public:
    int Ask(const QString& text, unsigned style) override
    {
        return platform::messageBox(text, QString::fromLatin1(COrvaneftpApp::kProductName), style);
    }
    bool PromptText(const QString&, const QString&, bool, QString&) override { return false; }
    void ShowWarning(const QString& text) override { warnings << text; }
    bool ConfirmCertificate(SSL*, long) override { return false; }
    void UpdateViews(FtpViewHint hint, uint32_t slot) override { hints.push_back({int(hint), int(slot)}); }
    void LogLine(int, int slot, const QString& text) override { logLines << QString::number(slot) + u':' + text; }
    bool ConfirmDelete(const QStringList& names) override
    {
        deletionsAsked << names;
        return deleteAnswer;
    }
    int AskReplace(const ReplaceQuestion& question) override
    {
        replacesAsked << question.target;
        return replaceAnswers.isEmpty() ? int(kReplaceCancel) : replaceAnswers.takeFirst();
    }
    void TraceSocketData(char, int, const char*, int) override {}
    const QMimeData* ClipboardData() override { return clipboard.get(); }
    void SetClipboardData(std::unique_ptr<QMimeData> data) override { clipboard = std::move(data); }
    void OpenFile(const QString& path, const QString& viewApplication, const QString& folder) override
    {
        opened << QStringList{path, viewApplication, folder};
    }

    QStringList warnings;
    std::vector<std::pair<int, int>> hints;
    QStringList logLines;
    QList<QStringList> deletionsAsked;
    bool deleteAnswer = true;
    QList<int> replaceAnswers;
    QStringList replacesAsked;
    std::unique_ptr<QMimeData> clipboard;
    // Path, view application and folder of each file to open.
    QList<QStringList> opened;
};
