#pragma once
// The application object of the Spoolex tests: everything of CSpoolexApp, with the print requests
// kept instead of printed. A request handed over counts as held by the printer thread until the
// test reports its final status, as the printer thread would.

#include "spoolex/CPrintJob.h"
#include "spoolex/CSpoolexApp.h"

#include <QString>
#include <QStringList>
#include <vector>

class LpdTestApp : public CSpoolexApp
{
public:
    void SubmitPrintRequest(CPrintJob* job, PrinterThreadJob& request) override
    {
        CSpoolexApp::SubmitPrintRequest(job, request);
        job->SetRequestPending(true);
        request.status = 0;
        submitted.push_back(job);
    }

    QString DefaultPrinterName() const override { return defaultPrinter; }

    void ShowStatusMessage(const QString& text) override { statusMessages.append(text); }

    // Loopback addresses the test has stand for another machine.
    bool IsThisMachine(const QString& address) const override
    {
        return !otherMachines.contains(address) && CSpoolexApp::IsThisMachine(address);
    }

    std::vector<CPrintJob*> submitted;
    // What the status bar was given, in order.
    QStringList statusMessages;
    QString defaultPrinter;
    QStringList otherMachines;
};
