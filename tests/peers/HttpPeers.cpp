/*
 * Runs small Python servers as child processes, so that a client can be tried against real sockets
 * on the loopback address. start() writes the scripts into m_folder, makes the certificates if
 * HTTPS is wanted, and launches each chosen script through startPeer(). A peer's slot number ties
 * its process in m_processes to its port in m_ports, which the port getters read by the same fixed
 * index. Files put under www by writeFile() are what both web servers serve, and the proxy's log
 * comes back through proxyLog().
 */
#include "tests/peers/HttpPeers.h"

#include "tests/peers/PeerNetwork.h"

#include <QDir>
#include <QFile>

namespace {

const char kPython[] = "/usr/bin/python3";

// TLS is switched on by the argument count: script, port and root make three, and a certificate
// and key raise it to five. With do_handshake_on_connect off, the handshake waits for the
// connection's own thread to read, so a client that connects and says nothing can't hold up the
// accept loop. The port line is flushed at once because Python buffers output that doesn't go to a
// terminal.
const char kServerScript[] = R"(import functools, http.server, ssl, sys
port, root = int(sys.argv[1]), sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=root)
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
if len(sys.argv) > 4:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = ctx.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
print("listening on port %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

// Nothing calls accept(): the kernel completes connections from the listen backlog, so a client
// connects and then waits for an answer. The script ends by itself after an hour.
const char kSilentScript[] = R"(import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(64)
print("listening on port %d" % s.getsockname()[1], flush=True)
time.sleep(3600)
)";

const char kProxyScript[] = R"(import socket, sys, threading, urllib.parse
port, log = int(sys.argv[1]), sys.argv[2]
def pipe(a, b):
    try:
        while data := a.recv(65536): b.sendall(data)
    except OSError: pass
    finally: b.close()
def handle(c):
    head = b""
    while b"\r\n\r\n" not in head and (chunk := c.recv(65536)): head += chunk
    line, _, rest = head.partition(b"\r\n")
    with open(log, "ab") as f: f.write(line + b"\n")
    method, target, version = line.decode().split(" ")
    if method == "CONNECT":
        host, p = target.rsplit(":", 1); u = None
    else:
        u = urllib.parse.urlsplit(target); host, p = u.hostname, u.port or 80
    try: s = socket.create_connection((host, int(p)), timeout=10)
    except OSError: c.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n"); c.close(); return
    if u is None: c.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
    else: s.sendall(f"{method} {u.path or '/'}{'?' + u.query if u.query else ''} {version}\r\n".encode() + rest)
    threading.Thread(target=pipe, args=(s, c), daemon=True).start(); pipe(c, s)
ls = socket.socket(); ls.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
ls.bind(("127.0.0.1", port)); ls.listen(16)
print("listening on port %d" % ls.getsockname()[1], flush=True)
while True: threading.Thread(target=handle, args=(ls.accept()[0],), daemon=True).start()
)";

} // namespace

// Slots of peers that weren't started are null. The processes are stopped here while m_folder,
// which holds their files, still exists.
HttpPeers::~HttpPeers()
{
    for (auto& process : m_processes) {
        if (process)
            process->stop();
    }
}

// Python is looked for at the one path startPeer() runs, openssl through the same lookup
// makeCertificates() uses.
QString HttpPeers::missing()
{
    if (!QFile::exists(QString::fromLatin1(kPython)))
        return QStringLiteral("python3 (package python3) is not installed");
    if (PeerProcess::find(QStringLiteral("openssl")).isEmpty())
        return QStringLiteral("openssl (package openssl) is not installed");
    return QString();
}

bool HttpPeers::writeFile(const QString& name, const QByteArray& bytes) const
{
    return m_folder.write(QStringLiteral("www/") + name, bytes, 0644);
}

// The proxy creates the log with its first request, so a file that can't be opened reads as no
// requests.
QByteArray HttpPeers::proxyLog() const
{
    QFile file(m_folder.path(QStringLiteral("proxy.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool HttpPeers::makeCertificates(QString& error)
{
    const QString openssl = PeerProcess::find(QStringLiteral("openssl"));
    const auto path = [this](const char* name) { return m_folder.path(QString::fromLatin1(name)); };
    // Both key pairs are made with these options; -nodes leaves the keys unencrypted, so neither
    // openssl nor the server stops to ask for a passphrase.
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"),
                            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                            QStringLiteral("-nodes")};
    QByteArray errors;
    m_folder.write(QStringLiteral("server.ext"),
                   "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                   "extendedKeyUsage=serverAuth\n");
    // The steps depend on each other's files: the CA's key and certificate, then the server's key
    // and request, then the request signed by the CA. The chain stops at the first that fails.
    const bool made =
        PeerProcess::run(openssl,
                         QStringList{"req", "-x509"} + ec
                             + QStringList{"-days", "2", "-keyout", path("ca.key"), "-out",
                                           path("ca.pem"), "-subj", "/CN=Test CA", "-addext",
                                           "basicConstraints=critical,CA:TRUE", "-addext",
                                           "keyUsage=critical,keyCertSign,cRLSign"},
                         &errors)
        && PeerProcess::run(openssl,
                            QStringList{"req", "-new"} + ec
                                + QStringList{"-keyout", path("server.key"), "-out",
                                              path("server.csr"), "-subj", "/CN=localhost"},
                            &errors)
        && PeerProcess::run(openssl,
                            {"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"),
                             "-CAkey", path("ca.key"), "-CAcreateserial", "-days", "2",
                             "-extfile", path("server.ext"), "-out", path("server.pem")},
                            &errors);
    if (!made)
        error = QStringLiteral("openssl: ") + QString::fromLocal8Bit(errors);
    return made;
}

bool HttpPeers::startPeer(int index, const QStringList& arguments, QString& error)
{
    // Each script listens on a port the system picks (port 0) and says which.
    m_processes[index] = std::make_unique<PeerProcess>();
    // The arguments must begin with the script, as the port goes in right behind it: {server.py,
    // www} becomes {server.py, 0, www}.
    QStringList all = arguments;
    all.insert(1, QStringLiteral("0"));
    // Port 0 stands for failure, both for a process that didn't start and for one that reported no
    // port.
    m_ports[index] =
        m_processes[index]->start(QString::fromLatin1(kPython), all)
            ? peers::waitReportedPort(*m_processes[index], peers::scriptPortLine())
            : 0;
    if (m_ports[index] == 0) {
        error = m_processes[index]->describe();
        return false;
    }
    return true;
}

// The wanted peers are Peer bits joined by OR, so Https | Proxy is 9. The first failure ends the
// start; peers already running stay up until the destructor.
bool HttpPeers::start(int wanted, QString& error)
{
    error = missing();
    if (!error.isEmpty() || !m_folder.isValid())
        return false;
    QDir().mkpath(root());
    m_folder.write(QStringLiteral("server.py"), kServerScript);
    m_folder.write(QStringLiteral("silent.py"), kSilentScript);
    m_folder.write(QStringLiteral("proxy.py"), kProxyScript);
    const auto path = [this](const char* name) { return m_folder.path(QString::fromLatin1(name)); };
    // This comes before the HTTPS server is launched, because the script loads the certificate and
    // key as it starts. Without Https no ca.pem is made.
    if ((wanted & Https) && !makeCertificates(error))
        return false;
    if ((wanted & Https)
        && !startPeer(0, {path("server.py"), root(), path("server.pem"), path("server.key")}, error))
        return false;
    // The same script without certificate and key serves plain HTTP from the same folder.
    if ((wanted & Plain) && !startPeer(1, {path("server.py"), root()}, error))
        return false;
    if ((wanted & Silent) && !startPeer(2, {path("silent.py")}, error))
        return false;
    if ((wanted & Proxy) && !startPeer(3, {path("proxy.py"), path("proxy.log")}, error))
        return false;
    return true;
}
