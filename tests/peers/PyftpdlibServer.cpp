#include "tests/peers/PyftpdlibServer.h"

#include "tests/peers/FtpPeerServerStart.h"
#include "tests/peers/PeerNetwork.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

const char kPython[] = "/usr/bin/python3";

// argv: listening address ("127.0.0.1" or "::1"), port (0: one the system picks; the server says
// which), root, user, password, certificate
// ("" for plain), key, "refuse-prot" or "", "hostile" or "", the fault to play or "", the drop
// folder or "" (a folder of the root, made, where the user may enter and store but not list,
// as anonymous servers keep an "incoming" folder). Passive
// data connections listen on ports the system picks. A hostile server lists each file
// "HOSTILE-<n>" under a name that tries to leave the client's folder. The faults:
//   stor-full      an upload keeps its first 5 bytes and ends with 552
//   retr-abort     a download sends its first 1000 bytes, closes the data connection, says 426
//   retr-cut       the same, but says 226 as if the file had been sent whole
//   self-listing   every folder holds a folder "loop" that is that folder again
//   branching      every folder holds the folders "a" and "b" and a file "depth-N" (N its
//                  depth), so no folder lists what a folder above it lists: a tree without end
//   close-listing  the third LIST on the server, and every one after it, closes the connection
const char kServerScript[] = R"py(import os, re, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

address, port, root, user, password, cert, key, refuse, hostile, fault, drop = sys.argv[1:12]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
if drop:
    os.makedirs(os.path.join(root, drop), exist_ok=True)
    authorizer.override_perm(user, os.path.join(root, drop), perm="ew", recursive=True)
handler = FTPHandler
if cert:
    from pyftpdlib.handlers import TLS_FTPHandler
    handler = TLS_FTPHandler
    handler.certfile = cert
    handler.keyfile = key
    handler.tls_control_required = True
    handler.tls_data_required = True
    if refuse:
        class RefusingHandler(TLS_FTPHandler):
            def ftp_PROT(self, line):
                self.respond("534 Data protection is not available.")
        handler = RefusingHandler
        handler.tls_data_required = False
if hostile:
    from pyftpdlib.filesystems import AbstractedFS
    shown = {"HOSTILE-1": "../escaped.txt", "HOSTILE-2": "/tmp/orvaneftp-absolute.txt",
             "HOSTILE-3": "inner/../../up.txt", "HOSTILE-4": "back\\slash.txt"}
    class HostileFS(AbstractedFS):
        def format_list(self, basedir, listing, ignore_err=True):
            for line in AbstractedFS.format_list(self, basedir, listing, ignore_err):
                for real, name in shown.items():
                    line = line.replace(real.encode(), name.encode())
                yield line
    handler.abstracted_fs = HostileFS
if fault == "stor-full":
    class FullDTP(DTPHandler):
        def handle_read(self):
            chunk = self.recv(self.ac_in_buffer_size)
            if not chunk:
                return
            left = 5 - self.tot_bytes_received
            self.tot_bytes_received += len(chunk)
            if left > 0:
                self.file_obj.write(chunk[:left])
            if self.tot_bytes_received >= 5:
                self._resp = ("552 Exceeded storage allocation.", lambda *a, **k: None)
                self.close()
        handle_read_event = handle_read
    handler.dtp_handler = FullDTP
if fault in ("retr-abort", "retr-cut"):
    final = "426 Connection closed; transfer aborted." if fault == "retr-abort" else "226 Transfer complete."
    class CuttingDTP(DTPHandler):
        def send(self, data):
            left = 1000 - self.tot_bytes_sent
            sent = DTPHandler.send(self, data[:left]) if left > 0 else 0
            if self.tot_bytes_sent >= 1000:
                self._resp = (final, lambda *a, **k: None)
                self.close()
            return sent
    handler.dtp_handler = CuttingDTP
    handler.use_sendfile = False
if fault == "self-listing":
    from pyftpdlib.filesystems import AbstractedFS
    class LoopingFS(AbstractedFS):
        def ftp2fs(self, ftppath):
            path = self.ftpnorm(ftppath)
            while re.search(r"/loop(/|$)", path):
                path = re.sub(r"/loop(/|$)", r"\1", path, count=1) or "/"
            return AbstractedFS.ftp2fs(self, path)
        def listdir(self, path):
            names = AbstractedFS.listdir(self, path)
            return names if "loop" in names else names + ["loop"]
        def lstat(self, path):
            return AbstractedFS.lstat(self, path if not path.endswith("/loop") else path[:-5] or "/")
        def stat(self, path):
            return AbstractedFS.stat(self, path if not path.endswith("/loop") else path[:-5] or "/")
    handler.abstracted_fs = LoopingFS
if fault == "branching":
    from pyftpdlib.filesystems import AbstractedFS
    class BranchingFS(AbstractedFS):
        last = "/"
        def ftp2fs(self, ftppath):
            self.last = self.ftpnorm(ftppath)
            return AbstractedFS.ftp2fs(self, "/")
        def chdir(self, path):
            os.chdir(path)
            self.cwd = self.last
        def validpath(self, path):
            return True
        def isdir(self, path):
            return not os.path.basename(path).startswith("depth-")
        def listdir(self, path):
            depth = len([part for part in self.last.split("/") if part])
            return ["a", "b", "depth-%d" % depth]
        def lstat(self, path):
            return os.lstat(self.root + ("/depth" if os.path.basename(path).startswith("depth-") else ""))
        stat = lstat
    handler.abstracted_fs = BranchingFS
if fault == "close-listing":
    base = handler
    class ClosingHandler(base):
        lists = 0
        def ftp_LIST(self, path):
            ClosingHandler.lists += 1
            if ClosingHandler.lists >= 3:
                self.close()
                return
            return base.ftp_LIST(self, path)
    handler = ClosingHandler
handler.authorizer = authorizer
if address == "127.0.0.1":
    handler.masquerade_address = address
server = FTPServer((address, int(port)), handler)
print("listening on port %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever()
)py";

bool pythonHas(const char* module)
{
    return PeerProcess::run(kPython, {"-c", QStringLiteral("import %1").arg(module)});
}

} // namespace

QString PyftpdlibServer::missing(Tls tls)
{
    if (!QFile::exists(kPython) || !pythonHas("pyftpdlib"))
        return QStringLiteral("pyftpdlib (package python3-pyftpdlib) is not installed");
    if (tls == Tls::Explicit) {
        if (!pythonHas("OpenSSL"))
            return QStringLiteral("pyOpenSSL (package python3-openssl) is not installed");
        if (PeerProcess::find("openssl").isEmpty())
            return QStringLiteral("openssl (package openssl) is not installed");
    }
    return QString();
}

bool PyftpdlibServer::start(Tls tls, QString& error, bool refuseProtection, bool hostileNames,
                            Fault fault)
{
    static const char* const kFaultNames[] = {"", "stor-full", "retr-abort", "retr-cut",
                                              "self-listing", "branching", "close-listing"};
    stop();
    error = m_folder.startBlocker(missing(tls));
    if (!error.isEmpty())
        return false;
    QDir(m_folder.path(".")).mkpath("root");
    if (!m_folder.write("server.py", kServerScript, 0600)) {
        error = QStringLiteral("cannot write the server script");
        return false;
    }
    if (tls == Tls::Explicit && !ftppeers::makeLoopbackCertificate(m_folder, error))
        return false;
    if (m_password.isEmpty())
        m_password = QString::number(QRandomGenerator::system()->generate64(), 36);
    // Started again, it keeps its port: its clients know it.
    const bool secure = tls == Tls::Explicit;
    const unsigned port =
        m_server.start(kPython,
                       {"-u", m_folder.path("server.py"), m_address, QString::number(m_port), root(),
                        userName(), m_password, secure ? certificateFile() : QString(),
                        secure ? m_folder.path("key.pem") : QString(),
                        secure && refuseProtection ? QStringLiteral("refuse-prot") : QString(),
                        hostileNames ? QStringLiteral("hostile") : QString(),
                        QString::fromLatin1(kFaultNames[int(fault)]), m_dropFolder})
            ? peers::waitReportedPort(m_server, peers::scriptPortLine())
            : 0;
    if (port == 0) {
        error = QStringLiteral("port %1: %2").arg(m_port).arg(describe());
        return false;
    }
    m_port = port;
    return true;
}

void PyftpdlibServer::stop()
{
    m_server.stop();
}

QString PyftpdlibServer::describe()
{
    return m_server.describe() + QStringLiteral("; output: ")
           + QString::fromLocal8Bit(m_server.output().right(1500));
}
