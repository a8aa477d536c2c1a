// SPDX-FileCopyrightText: 2026 Ferrowick developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZKSftpConnection.h"

#include "ZKKeyChain.h"
#include "ZKKnownHosts.h"
#include "ZKLogging.h"
#include "ZKSftpErrors.h"
#include "ZKSocket.h"
#include "ZKSshConfig.h"
#include "ZKSshPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr quint16 defaultPort = 22;
// A connection left unused this long may have been dropped by the server or
// a router on the way without a word; it is made anew rather than tried.
constexpr auto idleLimit = std::chrono::seconds(30);

const QString passwordProtocol = QStringLiteral("sftp");
// A key's passphrase is kept under the key file's path.
const QString passphraseProtocol = QStringLiteral("ssh-key");

QString tr(const char *text) {
    return QCoreApplication::translate("ZKSftpConnection", text);
}

QString localUser() {
    struct passwd entry {};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) {
        return qEnvironmentVariable("USER");
    }
    return QFile::decodeName(found->pw_name);
}

LIBSSH2_SFTP_ATTRIBUTES changedAttributes(const std::optional<QDateTime> &modificationDate,
                                          const std::optional<quint32> &permissions) {
    LIBSSH2_SFTP_ATTRIBUTES raw{};
    if (modificationDate && modificationDate->isValid()) {
        raw.flags |= LIBSSH2_SFTP_ATTR_ACMODTIME;
        raw.mtime = static_cast<unsigned long>(modificationDate->toSecsSinceEpoch());
        raw.atime = raw.mtime;
    }
    if (permissions) {
        raw.flags |= LIBSSH2_SFTP_ATTR_PERMISSIONS;
        raw.permissions = *permissions & 07777;
    }
    return raw;
}

void initialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { libssh2_init(0); });
}

struct Pool {
    std::mutex lock;
    QHash<QString, std::shared_ptr<ZKSftpConnection>> connections;
};

Pool &pool() {
    static Pool *instance = new Pool; // outlives every static endpoint
    return *instance;
}

ZKSftpAttributes attributesOf(const LIBSSH2_SFTP_ATTRIBUTES &raw) {
    ZKSftpAttributes attributes;
    attributes.exists = true;
    if (raw.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) {
        const unsigned long type = raw.permissions & LIBSSH2_SFTP_S_IFMT;
        attributes.directory = type == LIBSSH2_SFTP_S_IFDIR;
        attributes.link = type == LIBSSH2_SFTP_S_IFLNK;
        attributes.regular = type == LIBSSH2_SFTP_S_IFREG;
        attributes.permissions = quint32(raw.permissions & 07777);
    } else {
        attributes.regular = true; // a server that tells nothing serves files
    }
    if (raw.flags & LIBSSH2_SFTP_ATTR_SIZE) {
        attributes.size = raw.filesize;
    }
    if (raw.flags & LIBSSH2_SFTP_ATTR_ACMODTIME) {
        attributes.modificationDate = QDateTime::fromSecsSinceEpoch(qint64(raw.mtime), Qt::UTC);
    }
    return attributes;
}

// Whether a private key file needs a passphrase: the OpenSSH format names
// its cipher, PEM marks an encrypted key in its header.
bool isEncryptedKey(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = file.read(64 * 1024);
    if (text.contains("ENCRYPTED")) {
        return true;
    }
    const QByteArray begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    const qsizetype start = text.indexOf(begin);
    if (start < 0) {
        return false;
    }
    const qsizetype end = text.indexOf("-----END", start);
    QByteArray body = text.mid(start + begin.size(), end < 0 ? -1 : end - start - begin.size());
    body.replace('\n', QByteArray()).replace('\r', QByteArray());
    const QByteArray blob = QByteArray::fromBase64(body);
    // "openssh-key-v1\0", then the cipher's name with its length first.
    constexpr qsizetype magic = 15;
    if (blob.size() < magic + 4) {
        return false;
    }
    const quint32 length =
        (quint32(quint8(blob[magic])) << 24) | (quint32(quint8(blob[magic + 1])) << 16) |
        (quint32(quint8(blob[magic + 2])) << 8) | quint32(quint8(blob[magic + 3]));
    return blob.mid(magic + 4, qsizetype(std::min<quint32>(length, 64))) != "none";
}

QString keyTypeName(int type) {
    return ZKKnownHosts::keyTypeName(type);
}

} // namespace

// What the user's configuration makes of the address: the host to reach, as
// whom and how.
struct ZKSftpConnection::Target {
    QString hostName;
    quint16 port = defaultPort;
    QString user;
    QStringList identityFiles;
    bool identitiesOnly = false;
    QString proxyJump;
    QString knownHostsFile;
};

// The library's session over its socket; freed once neither the connection
// nor a file still uses it.
struct ZKSftpConnection::Session {
    ZKSocket socket;
    LIBSSH2_SESSION *session = nullptr;
    LIBSSH2_SFTP *sftp = nullptr;
    // What keyboard-interactive answers: the library's callback finds it
    // through the session's abstract pointer.
    QByteArray interactiveSecret;
    bool lost = false;

    ~Session() {
        if (sftp) {
            libssh2_sftp_shutdown(sftp);
        }
        if (session) {
            if (!lost) {
                libssh2_session_disconnect(session, "closed");
            }
            libssh2_session_free(session);
        }
        socket.disconnect();
    }
};

std::shared_ptr<ZKSftpConnection> ZKSftpConnection::forUrl(const QUrl &url) {
    const QString user = url.userName(QUrl::FullyDecoded);
    const QString key =
        user + QLatin1Char('@') + url.host() + QLatin1Char(':') + QString::number(url.port(0));
    Pool &all = pool();
    std::lock_guard locker(all.lock);
    std::shared_ptr<ZKSftpConnection> &connection = all.connections[key];
    if (!connection) {
        connection.reset(new ZKSftpConnection(url.host(), quint16(url.port(0)), user));
    }
    return connection;
}

ZKSftpConnection::ZKSftpConnection(const QString &host, quint16 port, const QString &user)
    : m_host(host)
    , m_port(port)
    , m_user(user) {
    initialiseLibrary();
}

ZKSftpConnection::~ZKSftpConnection() = default;

QString ZKSftpConnection::shownHost() const {
    if (m_port == 0 || m_port == defaultPort) {
        return m_host;
    }
    return (m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']')
                                              : m_host) +
           QLatin1Char(':') + QString::number(m_port);
}

QByteArray ZKSftpConnection::remotePath(const QUrl &url) {
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty() || path == QLatin1String("/~") || path == QLatin1String("/~/")) {
        return QByteArrayLiteral(".");
    }
    if (path.startsWith(QLatin1String("/~/"))) {
        return path.mid(3).toUtf8();
    }
    return path.toUtf8();
}

ZKOptionalError ZKSftpConnection::connect(const std::optional<QString> &password, qint64 code) {
    std::lock_guard locker(m_lock);
    const auto now = std::chrono::steady_clock::now();
    // A session some file still uses is kept: it is alive, or that file's
    // next request says it is not.
    if (m_session && !m_session->lost &&
        (now - m_lastUse < idleLimit || m_session.use_count() > 1)) {
        return std::nullopt;
    }
    m_session.reset();

    const ZKSshHostConfig config = ZKSshConfig().resolve(m_host);
    Target target;
    target.hostName = config.hostName.isEmpty() ? m_host : config.hostName;
    target.port = m_port != 0 ? m_port : (config.port != 0 ? config.port : defaultPort);
    target.user = !m_user.isEmpty() ? m_user : (!config.user.isEmpty() ? config.user : localUser());
    target.identityFiles = config.identityFiles;
    target.identitiesOnly = config.identitiesOnly;
    target.proxyJump = config.proxyJump;
    target.knownHostsFile = config.userKnownHostsFile.isEmpty() ? ZKKnownHosts::defaultUserFile()
                                                                : config.userKnownHostsFile;
    const ZKOptionalError failure = open(target, password, code);
    if (!failure) {
        m_lastUse = std::chrono::steady_clock::now();
    }
    return failure;
}

ZKOptionalError ZKSftpConnection::open(const Target &target, const std::optional<QString> &password,
                                       qint64 code) {
    const QString shown = shownHost();
    if (!target.proxyJump.isEmpty()) {
        return ZKSftpErrors::error(ZKSftpErrors::ProxyJumpUnsupported, code,
                                   {shown, target.proxyJump});
    }
    auto session = std::make_shared<Session>();
    session->socket.connectToHost(target.hostName, target.port);
    if (session->socket.error() || !session->socket.isConnected()) {
        const QString why = session->socket.error()
                                ? session->socket.error()->localizedDescription()
                                : ZKSftpErrors::text(ZKSftpErrors::ServerFailure);
        return ZKSftpErrors::error(ZKSftpErrors::UnableToConnect, code, {shown, why});
    }
    // Requests are small and each waits for its answer: none may wait for
    // more bytes to join it.
    const int noDelay = 1;
    ::setsockopt(session->socket.socketDescriptor(), IPPROTO_TCP, TCP_NODELAY, &noDelay,
                 sizeof noDelay);
    session->session =
        libssh2_session_init_ex(nullptr, nullptr, nullptr, &session->interactiveSecret);
    if (!session->session) {
        return ZKSftpErrors::error(ZKSftpErrors::HandshakeFailed, code,
                                   {shown, tr("out of memory")});
    }
    libssh2_session_set_blocking(session->session, 1);
    libssh2_session_set_timeout(session->session, long(ZKSocket::downloadTimeoutSeconds()) * 1000);
    if (libssh2_session_handshake(session->session, session->socket.socketDescriptor()) != 0) {
        char *message = nullptr;
        libssh2_session_last_error(session->session, &message, nullptr, 0);
        session->lost = true;
        ::shutdown(session->socket.socketDescriptor(), SHUT_RDWR);
        return ZKSftpErrors::error(ZKSftpErrors::HandshakeFailed, code,
                                   {shown, QString::fromUtf8(message)});
    }
    if (ZKOptionalError refused = checkHostKey(*session, target, code)) {
        return refused;
    }
    if (!authenticate(*session, target, password)) {
        return ZKSftpErrors::error(ZKSftpErrors::AuthenticationFailed, code, {shown, target.user});
    }
    session->sftp = libssh2_sftp_init(session->session);
    if (!session->sftp) {
        char *message = nullptr;
        libssh2_session_last_error(session->session, &message, nullptr, 0);
        return ZKSftpErrors::error(ZKSftpErrors::SftpUnavailable, code,
                                   {shown, QString::fromUtf8(message)});
    }
    qCInfo(lcFtp) << "Connected over SFTP to" << shown << "as" << target.user;
    m_session = std::move(session);
    return std::nullopt;
}

ZKOptionalError ZKSftpConnection::checkHostKey(Session &session, const Target &target,
                                               qint64 code) {
    size_t length = 0;
    int type = 0;
    const char *raw = libssh2_session_hostkey(session.session, &length, &type);
    const QString shown = shownHost();
    if (!raw) {
        return ZKSftpErrors::error(ZKSftpErrors::HandshakeFailed, code,
                                   {shown, tr("the server sent no host key")});
    }
    const QByteArray key(raw, qsizetype(length));
    const ZKKnownHosts knownHosts(target.knownHostsFile);
    const ZKKnownHosts::Check check = knownHosts.check(target.hostName, target.port, key, type);
    const QString fingerprint = ZKKnownHosts::fingerprint(key);
    switch (check.result) {
    case ZKKnownHosts::Result::Known:
        return std::nullopt;
    case ZKKnownHosts::Result::Changed:
        qCWarning(lcFtp) << "Refusing" << shown << "whose host key changed:" << fingerprint;
        return ZKSftpErrors::error(
            ZKSftpErrors::HostKeyChanged, code,
            {shown, keyTypeName(type), fingerprint, check.file, QString::number(check.line)});
    case ZKKnownHosts::Result::Unknown:
        break;
    }
    bool accepted = ZKSshPrompter::acceptsNewHostKeys();
    if (!accepted) {
        if (ZKSshPrompter *prompter = ZKSshPrompter::shared()) {
            accepted = prompter->acceptNewHostKey(shown, keyTypeName(type), fingerprint);
        }
    }
    if (!accepted) {
        return ZKSftpErrors::error(ZKSftpErrors::HostKeyUnknown, code,
                                   {shown, keyTypeName(type), fingerprint});
    }
    QString why;
    if (!knownHosts.add(target.hostName, target.port, key, type, &why)) {
        return ZKSftpErrors::error(ZKSftpErrors::HostKeyNotRecorded, code, {shown, why});
    }
    qCInfo(lcFtp) << "Recorded the host key of" << shown << fingerprint;
    return std::nullopt;
}

namespace {

void answerInteractive(const char *, int, const char *, int, int count,
                       const LIBSSH2_USERAUTH_KBDINT_PROMPT *,
                       LIBSSH2_USERAUTH_KBDINT_RESPONSE *responses, void **abstract) {
    const QByteArray &secret = *static_cast<QByteArray *>(*abstract);
    for (int i = 0; i < count; ++i) {
        // The library frees each answer with the C allocator.
        char *text = static_cast<char *>(std::malloc(size_t(secret.size()) + 1));
        if (!text) {
            responses[i].text = nullptr;
            responses[i].length = 0;
            continue;
        }
        std::memcpy(text, secret.constData(), size_t(secret.size()) + 1);
        responses[i].text = text;
        responses[i].length = unsigned(secret.size());
    }
}

} // namespace

bool ZKSftpConnection::authenticateWithKeyFile(Session &session, const Target &target,
                                               const QString &file) {
    if (!QFileInfo::exists(file)) {
        return false;
    }
    const QByteArray user = target.user.toUtf8();
    const QByteArray privatePath = QFile::encodeName(file);
    const QString publicFile = file + QLatin1String(".pub");
    const QByteArray publicPath =
        QFileInfo::exists(publicFile) ? QFile::encodeName(publicFile) : QByteArray();
    const auto tryWith = [&](const QByteArray &passphrase) {
        return libssh2_userauth_publickey_fromfile_ex(
                   session.session, user.constData(), unsigned(user.size()),
                   publicPath.isEmpty() ? nullptr : publicPath.constData(), privatePath.constData(),
                   passphrase.constData()) == 0;
    };
    if (!isEncryptedKey(file)) {
        return tryWith(QByteArray());
    }
    const QString keyPath = QFileInfo(file).absoluteFilePath();
    if (const std::optional<QString> stored =
            ZKKeyChain::retrievePassword(keyPath, QString(), passphraseProtocol)) {
        if (tryWith(stored->toUtf8())) {
            return true;
        }
    }
    ZKSshPrompter *prompter = ZKSshPrompter::shared();
    if (!prompter) {
        return false;
    }
    bool remember = false;
    const std::optional<QString> typed = prompter->askSecret(
        tr("Enter the passphrase for the key '%1':").arg(QDir::toNativeSeparators(keyPath)),
        &remember);
    if (!typed || !tryWith(typed->toUtf8())) {
        return false;
    }
    if (remember) {
        ZKKeyChain::storePassword(keyPath, QString(), typed, passphraseProtocol);
    }
    return true;
}

bool ZKSftpConnection::authenticate(Session &session, const Target &target,
                                    const std::optional<QString> &password) {
    const QByteArray user = target.user.toUtf8();
    const char *offered =
        libssh2_userauth_list(session.session, user.constData(), unsigned(user.size()));
    if (!offered) {
        return libssh2_userauth_authenticated(session.session) != 0;
    }
    const QByteArray methods(offered);
    if (methods.contains("publickey")) {
        if (!target.identitiesOnly) {
            if (LIBSSH2_AGENT *agent = libssh2_agent_init(session.session)) {
                bool done = false;
                if (libssh2_agent_connect(agent) == 0 &&
                    libssh2_agent_list_identities(agent) == 0) {
                    libssh2_agent_publickey *identity = nullptr;
                    libssh2_agent_publickey *previous = nullptr;
                    while (!done && libssh2_agent_get_identity(agent, &identity, previous) == 0) {
                        done = libssh2_agent_userauth(agent, user.constData(), identity) == 0;
                        previous = identity;
                    }
                    libssh2_agent_disconnect(agent);
                }
                libssh2_agent_free(agent);
                if (done) {
                    return true;
                }
            }
        }
        QStringList files = target.identityFiles;
        if (files.isEmpty()) {
            const QString folder = QDir::homePath() + QLatin1String("/.ssh/");
            files = {folder + QLatin1String("id_ed25519"), folder + QLatin1String("id_ecdsa"),
                     folder + QLatin1String("id_rsa")};
        }
        for (const QString &file : std::as_const(files)) {
            if (authenticateWithKeyFile(session, target, file)) {
                return true;
            }
        }
    }
    const bool interactive = methods.contains("keyboard-interactive");
    if (!interactive && !methods.contains("password")) {
        return false;
    }
    std::optional<QString> secret = password;
    if (!secret) {
        secret = ZKKeyChain::retrievePassword(m_host, target.user, passwordProtocol);
    }
    bool asked = false;
    bool remember = false;
    if (!secret) {
        if (ZKSshPrompter *prompter = ZKSshPrompter::shared()) {
            secret = prompter->askSecret(
                tr("Enter the password of %1 on %2:").arg(target.user, shownHost()), &remember);
            asked = true;
        }
    }
    if (!secret) {
        return false;
    }
    const QByteArray typed = secret->toUtf8();
    bool done = false;
    if (interactive) {
        session.interactiveSecret = typed;
        done =
            libssh2_userauth_keyboard_interactive_ex(session.session, user.constData(),
                                                     unsigned(user.size()), answerInteractive) == 0;
        session.interactiveSecret.clear();
    }
    if (!done && methods.contains("password")) {
        done =
            libssh2_userauth_password_ex(session.session, user.constData(), unsigned(user.size()),
                                         typed.constData(), unsigned(typed.size()), nullptr) == 0;
    }
    if (done && asked && remember) {
        ZKKeyChain::storePassword(m_host, target.user, secret, passwordProtocol);
    }
    return done;
}

ZKSftpConnection::Session *ZKSftpConnection::liveSession(ZKSftpFailure *failure) {
    if (!m_session || m_session->lost || !m_session->sftp) {
        failure->text = ZKSftpErrors::text(ZKSftpErrors::ConnectionLost,
                                           {shownHost(), tr("it is not connected")});
        return nullptr;
    }
    m_lastUse = std::chrono::steady_clock::now();
    return m_session.get();
}

void ZKSftpConnection::fail(const std::shared_ptr<Session> &session, ZKSftpFailure *failure) {
    char *message = nullptr;
    const int code = libssh2_session_last_error(session->session, &message, nullptr, 0);
    if (code == LIBSSH2_ERROR_SFTP_PROTOCOL) {
        const unsigned long status = libssh2_sftp_last_error(session->sftp);
        failure->missing = status == LIBSSH2_FX_NO_SUCH_FILE || status == LIBSSH2_FX_NO_SUCH_PATH;
        switch (status) {
        case LIBSSH2_FX_NO_SUCH_FILE:
        case LIBSSH2_FX_NO_SUCH_PATH:
            failure->text = ZKSftpErrors::text(ZKSftpErrors::NoSuchItem);
            break;
        case LIBSSH2_FX_PERMISSION_DENIED:
        case LIBSSH2_FX_WRITE_PROTECT:
            failure->text = ZKSftpErrors::text(ZKSftpErrors::PermissionDenied);
            break;
        case LIBSSH2_FX_OP_UNSUPPORTED:
            failure->text = ZKSftpErrors::text(ZKSftpErrors::Unsupported);
            break;
        case LIBSSH2_FX_FAILURE:
            failure->text = ZKSftpErrors::text(ZKSftpErrors::ServerFailure);
            break;
        default:
            failure->text =
                ZKSftpErrors::text(ZKSftpErrors::OtherStatus, {QString::number(status)});
            break;
        }
        return;
    }
    // Anything else leaves the session in a state nobody can tell: it is
    // given up, and the next connect() makes a new one. Its socket is shut
    // at once, so that what is still said on it (closing its files, ending
    // it) fails at once too, rather than waiting out the time limit on a
    // stalled link and leaving the library's memory behind.
    session->lost = true;
    ::shutdown(session->socket.socketDescriptor(), SHUT_RDWR);
    if (m_session == session) {
        m_session.reset();
    }
    const QString why =
        code == LIBSSH2_ERROR_TIMEOUT
            ? ZKSftpErrors::text(ZKSftpErrors::TimedOut,
                                 {QString::number(ZKSocket::downloadTimeoutSeconds())})
            : QString::fromUtf8(message);
    failure->text = ZKSftpErrors::text(ZKSftpErrors::ConnectionLost, {shownHost(), why});
}

std::optional<ZKSftpAttributes>
ZKSftpConnection::attributes(const QByteArray &path, bool followLinks, ZKSftpFailure *failure) {
    std::lock_guard locker(m_lock);
    if (!liveSession(failure)) {
        return std::nullopt;
    }
    const std::shared_ptr<Session> session = m_session;
    LIBSSH2_SFTP_ATTRIBUTES raw{};
    if (libssh2_sftp_stat_ex(session->sftp, path.constData(), unsigned(path.size()),
                             followLinks ? LIBSSH2_SFTP_STAT : LIBSSH2_SFTP_LSTAT, &raw) != 0) {
        fail(session, failure);
        if (failure->missing) {
            return ZKSftpAttributes{};
        }
        return std::nullopt;
    }
    return attributesOf(raw);
}

std::optional<QList<ZKSftpEntry>> ZKSftpConnection::list(const QByteArray &path,
                                                         ZKSftpFailure *failure) {
    std::lock_guard locker(m_lock);
    if (!liveSession(failure)) {
        return std::nullopt;
    }
    const std::shared_ptr<Session> session = m_session;
    LIBSSH2_SFTP_HANDLE *folder = libssh2_sftp_open_ex(
        session->sftp, path.constData(), unsigned(path.size()), 0, 0, LIBSSH2_SFTP_OPENDIR);
    if (!folder) {
        fail(session, failure);
        return std::nullopt;
    }
    QList<ZKSftpEntry> entries;
    QByteArray name(4096, Qt::Uninitialized);
    for (;;) {
        LIBSSH2_SFTP_ATTRIBUTES raw{};
        const int length =
            libssh2_sftp_readdir_ex(folder, name.data(), size_t(name.size()), nullptr, 0, &raw);
        if (length == 0) {
            break;
        }
        if (length < 0) {
            fail(session, failure);
            // Also on a lost connection: only closing frees the handle.
            libssh2_sftp_close_handle(folder);
            return std::nullopt;
        }
        ZKSftpEntry entry{name.left(length), attributesOf(raw)};
        if (entry.name == "." || entry.name == "..") {
            continue;
        }
        entries.append(std::move(entry));
    }
    libssh2_sftp_close_handle(folder);
    return entries;
}

std::optional<QByteArray> ZKSftpConnection::linkTarget(const QByteArray &path,
                                                       ZKSftpFailure *failure) {
    std::lock_guard locker(m_lock);
    if (!liveSession(failure)) {
        return std::nullopt;
    }
    const std::shared_ptr<Session> session = m_session;
    QByteArray target(4096, Qt::Uninitialized);
    const int length =
        libssh2_sftp_symlink_ex(session->sftp, path.constData(), unsigned(path.size()),
                                target.data(), unsigned(target.size()), LIBSSH2_SFTP_READLINK);
    if (length < 0) {
        fail(session, failure);
        return std::nullopt;
    }
    target.truncate(length);
    return target;
}

bool ZKSftpConnection::run(ZKSftpFailure *failure,
                           const std::function<int(Session &session)> &request) {
    std::lock_guard locker(m_lock);
    if (!liveSession(failure)) {
        return false;
    }
    const std::shared_ptr<Session> session = m_session;
    if (request(*session) != 0) {
        fail(session, failure);
        return false;
    }
    return true;
}

bool ZKSftpConnection::makeDirectory(const QByteArray &path, ZKSftpFailure *failure) {
    return run(failure, [&](Session &session) {
        return libssh2_sftp_mkdir_ex(session.sftp, path.constData(), unsigned(path.size()), 0777);
    });
}

bool ZKSftpConnection::removeFile(const QByteArray &path, ZKSftpFailure *failure) {
    return run(failure, [&](Session &session) {
        return libssh2_sftp_unlink_ex(session.sftp, path.constData(), unsigned(path.size()));
    });
}

bool ZKSftpConnection::removeDirectory(const QByteArray &path, ZKSftpFailure *failure) {
    return run(failure, [&](Session &session) {
        return libssh2_sftp_rmdir_ex(session.sftp, path.constData(), unsigned(path.size()));
    });
}

bool ZKSftpConnection::rename(const QByteArray &from, const QByteArray &to,
                              ZKSftpFailure *failure) {
    return run(failure, [&](Session &session) {
        return libssh2_sftp_rename_ex(session.sftp, from.constData(), unsigned(from.size()),
                                      to.constData(), unsigned(to.size()),
                                      LIBSSH2_SFTP_RENAME_ATOMIC | LIBSSH2_SFTP_RENAME_NATIVE);
    });
}

bool ZKSftpConnection::makeLink(const QByteArray &path, const QByteArray &target,
                                ZKSftpFailure *failure) {
    std::lock_guard locker(m_lock);
    if (!liveSession(failure)) {
        return false;
    }
    const std::shared_ptr<Session> session = m_session;
    // The server most users meet reads the two paths of SYMLINK the other
    // way round from the protocol's draft; the library sends them as the
    // draft says, so they are given swapped.
    QByteArray swappedTarget = path;
    if (libssh2_sftp_symlink_ex(session->sftp, target.constData(), unsigned(target.size()),
                                swappedTarget.data(), unsigned(swappedTarget.size()),
                                LIBSSH2_SFTP_SYMLINK) == 0) {
        return true;
    }
    fail(session, failure);
    if (session->lost) {
        return false;
    }
    // The library misreads the server's answer to SYMLINK after some other
    // requests (SETSTAT among them) and reports a failure for a link it
    // made: the link itself is the answer.
    QByteArray made(4096, Qt::Uninitialized);
    const int length =
        libssh2_sftp_symlink_ex(session->sftp, path.constData(), unsigned(path.size()), made.data(),
                                unsigned(made.size()), LIBSSH2_SFTP_READLINK);
    if (length >= 0 && made.left(length) == target) {
        *failure = {};
        return true;
    }
    return false;
}

bool ZKSftpConnection::setAttributes(const QByteArray &path,
                                     const std::optional<QDateTime> &modificationDate,
                                     const std::optional<quint32> &permissions,
                                     ZKSftpFailure *failure) {
    std::lock_guard locker(m_lock);
    if (!liveSession(failure)) {
        return false;
    }
    const std::shared_ptr<Session> session = m_session;
    LIBSSH2_SFTP_ATTRIBUTES raw = changedAttributes(modificationDate, permissions);
    if (raw.flags == 0) {
        return true;
    }
    if (libssh2_sftp_stat_ex(session->sftp, path.constData(), unsigned(path.size()),
                             LIBSSH2_SFTP_SETSTAT, &raw) != 0) {
        fail(session, failure);
        return false;
    }
    return true;
}

std::unique_ptr<ZKSftpFile> ZKSftpConnection::openFile(const QByteArray &path, Access access,
                                                       ZKSftpFailure *failure) {
    std::lock_guard locker(m_lock);
    if (!liveSession(failure)) {
        return nullptr;
    }
    const std::shared_ptr<Session> session = m_session;
    const unsigned long flags = access == Access::Read ? LIBSSH2_FXF_READ
                                : access == Access::Write
                                    ? LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT
                                    : LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_EXCL;
    LIBSSH2_SFTP_HANDLE *handle = libssh2_sftp_open_ex(
        session->sftp, path.constData(), unsigned(path.size()), flags, 0666, LIBSSH2_SFTP_OPENFILE);
    if (!handle) {
        fail(session, failure);
        return nullptr;
    }
    return std::unique_ptr<ZKSftpFile>(new ZKSftpFile(shared_from_this(), session, handle));
}

ZKSftpFile::ZKSftpFile(std::shared_ptr<ZKSftpConnection> connection,
                       std::shared_ptr<ZKSftpConnection::Session> session, void *handle)
    : m_connection(std::move(connection))
    , m_session(std::move(session))
    , m_handle(handle) {}

ZKSftpFile::~ZKSftpFile() {
    ZKSftpFailure ignored;
    close(&ignored);
}

qint64 ZKSftpFile::read(char *buffer, quint64 length, ZKSftpFailure *failure) {
    std::lock_guard locker(m_connection->m_lock);
    if (!m_handle || m_session->lost) {
        m_connection->liveSession(failure);
        if (failure->text.isEmpty()) {
            failure->text = ZKSftpErrors::text(ZKSftpErrors::ConnectionLost,
                                               {m_connection->shownHost(), QString()});
        }
        return -1;
    }
    const ssize_t count =
        libssh2_sftp_read(static_cast<LIBSSH2_SFTP_HANDLE *>(m_handle), buffer, size_t(length));
    if (count < 0) {
        m_connection->fail(m_session, failure);
        return -1;
    }
    return qint64(count);
}

qint64 ZKSftpFile::write(const char *data, quint64 length, ZKSftpFailure *failure) {
    std::lock_guard locker(m_connection->m_lock);
    if (!m_handle || m_session->lost) {
        failure->text = ZKSftpErrors::text(ZKSftpErrors::ConnectionLost,
                                           {m_connection->shownHost(), QString()});
        return -1;
    }
    const ssize_t count =
        libssh2_sftp_write(static_cast<LIBSSH2_SFTP_HANDLE *>(m_handle), data, size_t(length));
    if (count < 0) {
        m_connection->fail(m_session, failure);
        return -1;
    }
    return qint64(count);
}

void ZKSftpFile::seek(quint64 position) {
    std::lock_guard locker(m_connection->m_lock);
    if (m_handle && !m_session->lost) {
        libssh2_sftp_seek64(static_cast<LIBSSH2_SFTP_HANDLE *>(m_handle), position);
    }
}

bool ZKSftpFile::finish(const char *data, quint64 length,
                        const std::optional<QDateTime> &modificationDate,
                        const std::optional<quint32> &permissions, ZKSftpFailure *failure) {
    std::lock_guard locker(m_connection->m_lock);
    auto *handle = static_cast<LIBSSH2_SFTP_HANDLE *>(std::exchange(m_handle, nullptr));
    if (!handle || m_session->lost) {
        if (handle) {
            libssh2_sftp_close_handle(handle); // only closing frees the library's handle
        }
        failure->text = ZKSftpErrors::text(ZKSftpErrors::ConnectionLost,
                                           {m_connection->shownHost(), QString()});
        return false;
    }
    LIBSSH2_SESSION *session = m_session->session;
    LIBSSH2_SFTP_ATTRIBUTES raw = changedAttributes(modificationDate, permissions);
    const bool changing = raw.flags != 0;
    // The channel is one stream: the date may start only once the write
    // before it went out whole. It did when the call waits for nothing but
    // the answer.
    bool written = true;
    quint64 acknowledged = 0;
    bool statStarted = false;
    bool statDone = !changing;
    if (changing && length > 0) {
        libssh2_session_set_blocking(session, 0);
        const ssize_t taken = libssh2_sftp_write(handle, data, size_t(length));
        if (taken > 0) {
            acknowledged = quint64(taken);
        } else if (taken < 0 && taken != LIBSSH2_ERROR_EAGAIN) {
            m_connection->fail(m_session, failure);
            written = false;
        }
        if (written && (taken >= 0 || libssh2_session_block_directions(session) ==
                                          LIBSSH2_SESSION_BLOCK_INBOUND)) {
            statStarted = true;
            const int result = libssh2_sftp_fstat_ex(handle, &raw, 1);
            statDone = result != LIBSSH2_ERROR_EAGAIN;
        }
        libssh2_session_set_blocking(session, 1);
    }
    // The answers, in order. A request started is carried through whatever
    // failed before it, so that the library is ready for the next file.
    while (written && acknowledged < length) {
        const ssize_t taken =
            libssh2_sftp_write(handle, data + acknowledged, size_t(length - acknowledged));
        if (taken <= 0) {
            // Nothing taken and no failure would be asked again forever.
            if (taken == 0) {
                failure->text = ZKSftpErrors::text(ZKSftpErrors::ConnectionLost,
                                                   {m_connection->shownHost(), QString()});
            } else {
                m_connection->fail(m_session, failure);
            }
            written = false;
            break;
        }
        acknowledged += quint64(taken);
    }
    if (!statDone && (statStarted || written)) {
        // Best effort: a date or mode that cannot be set fails no copy.
        libssh2_sftp_fstat_ex(handle, &raw, 1);
    }
    if (libssh2_sftp_close_handle(handle) != 0 && written) {
        m_connection->fail(m_session, failure);
        return false;
    }
    return written;
}

bool ZKSftpFile::close(ZKSftpFailure *failure) {
    if (!m_handle) {
        return true;
    }
    std::lock_guard locker(m_connection->m_lock);
    auto *handle = static_cast<LIBSSH2_SFTP_HANDLE *>(m_handle);
    m_handle = nullptr;
    if (m_session->lost) {
        // Closed all the same, failing at once on the broken connection:
        // only closing frees the library's handle.
        libssh2_sftp_close_handle(handle);
        failure->text = ZKSftpErrors::text(ZKSftpErrors::ConnectionLost,
                                           {m_connection->shownHost(), QString()});
        return false;
    }
    if (libssh2_sftp_close_handle(handle) != 0) {
        m_connection->fail(m_session, failure);
        return false;
    }
    return true;
}
