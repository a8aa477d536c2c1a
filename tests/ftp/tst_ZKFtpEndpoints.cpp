// SPDX-FileCopyrightText: 2026 Ferrowick developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZKCopyOperation.h"
#include "ZKFileSystemWriter.h"
#include "ZKFtpReader.h"
#include "ZKFtpWriter.h"
#include "ZKKeyChain.h"
#include "ZKPropertyListParser.h"
#include "ZKReaderFactory.h"
#include "ZKScriptedFtpServer.h"
#include "ZKTestSupport.h"
#include "ZKUserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

// The FTP reader and writer against a scripted server, where the exact
// commands can be checked; transfers against real daemons are in
// tst_ZKFtpServers.
// The reason of a failure for a QVERIFY2 message, which is built even when
// the check passes.
static QString describe(const ZKOptionalError &error) {
    return error ? error->localizedDescription() : QString();
}

class TestZKFtpEndpoints : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void addressesWithoutAFile_data();
    void addressesWithoutAFile();
    void portComesFromTheUrl();
    void missingFileSaysSo();
    void savedEmptyUserNameLogsInAsIs();
    void seekingSendsRestThenRetr();
    void refusedRestFailsTheSeek();
    void droppedConnectionKeepsThePartialFileForResume();
    void hostileListingWritesNothing();
    void uploadAppendsToWhatTheServerHolds();
    void newFolderIsMadeWhenMissing();
    void linksCannotBeMade();
    void removeEmptiesFoldersDepthFirst();
    void savedFormsHoldNoPassword();
    void factoryHandsOutFtpReaders();

private:
    QStringList commandsSince(qsizetype count) const { return m_server->commands().mid(count); }

    std::unique_ptr<ZKScriptedFtpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestZKFtpEndpoints::initTestCase() {
    // No session bus: the password store keeps passwords in memory here.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    ZKTestSupport::isolateSettings();
    ZKUserDefaults::standard().setInteger(QStringLiteral("downloadTimeout"), 1);
}

void TestZKFtpEndpoints::init() {
    m_server = std::make_unique<ZKScriptedFtpServer>();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestZKFtpEndpoints::cleanup() {
    m_server.reset();
    m_dir.reset();
}

void TestZKFtpEndpoints::addressesWithoutAFile_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    QTest::newRow("root") << "ftp://127.0.0.1/"
                          << "No file or folder specified: 'ftp://127.0.0.1/'";
    QTest::newRow("no path") << "ftp://127.0.0.1"
                             << "No file or folder specified: 'ftp://127.0.0.1'";
    QTest::newRow("not a URL") << ""
                               << "Invalid url: ''";
}

void TestZKFtpEndpoints::addressesWithoutAFile() {
    QFETCH(QString, url);
    const auto reader = ZKFtpReader::readerWithUrl(QUrl(url));
    QVERIFY(!reader->open());
    QCOMPARE(reader->error()->code(), ZKErrorCode::readFailed);
    QTEST(reader->error()->localizedDescription(), "message");
    reader->close();
}

void TestZKFtpEndpoints::portComesFromTheUrl() {
    QCOMPARE(ZKFtpReader::readerWithUrl(QUrl("ftp://h:2121/pub/a.iso"))->controlPort(), 2121);
    QCOMPARE(ZKFtpReader::readerWithUrl(QUrl("ftp://h/pub/a.iso"))->controlPort(), 21);
    QCOMPARE(ZKFtpReader::readerWithUrl(QUrl("ftp://h/pub/a.iso"))->parentPathComponents(),
             QStringList{"pub"});
}

void TestZKFtpEndpoints::missingFileSaysSo() {
    m_server->setDirectory("pub");
    const auto reader = ZKFtpReader::readerWithUrl(m_server->url("/pub/none.bin"));
    QVERIFY(!reader->open());
    QCOMPARE(reader->error()->localizedDescription(),
             QStringLiteral("Unable to open file '/pub/none.bin': No such file or directory"));
    reader->close();
    QCOMPARE(m_server->commands().mid(3),
             QStringList({"CWD pub", "SIZE none.bin", "CWD none.bin"}));
}

void TestZKFtpEndpoints::savedEmptyUserNameLogsInAsIs() {
    m_server->setFile("a.txt", "abc");
    const QVariantMap saved{{"Type", "FtpReader"},
                            {"Url", m_server->url("/a.txt").toString()},
                            {"Username", ""},
                            {"SupportsRfc3659", true}};
    const auto reader = ZKPropertyListParser::parseObjectOfType<ZKFtpReader>(saved);
    QVERIFY(reader);
    QVERIFY(reader->open());
    QCOMPARE(reader->readBlockOfLength(10), QByteArray("abc"));
    reader->close();
    QCOMPARE(m_server->received().left(12), QByteArray("USER\r\nPASS\r\n"));
}

void TestZKFtpEndpoints::seekingSendsRestThenRetr() {
    const QByteArray content = ZKTestSupport::randomBytes(2 * 1024 * 1024, 5);
    m_server->setFile("a.bin", content);
    const auto reader = ZKFtpReader::readerWithUrl(m_server->url("/a.bin"));
    QVERIFY2(reader->open(), qPrintable(describe(reader->error())));
    QCOMPARE(reader->size(), quint64(content.size()));
    const qsizetype before = m_server->commands().size();
    QVERIFY(reader->seekToPosition(1048576));
    QCOMPARE(commandsSince(before), QStringList({"PASV", "REST 1048576", "RETR a.bin"}));
    QByteArray rest;
    while (reader->hasMoreData()) {
        const QByteArray block = reader->readBlock();
        QVERIFY(block.size() <= 4096);
        if (block.isEmpty()) {
            break;
        }
        rest += block;
    }
    QVERIFY(!reader->error());
    QCOMPARE(rest, content.mid(1048576));
    reader->close();
}

void TestZKFtpEndpoints::refusedRestFailsTheSeek() {
    m_server->setFile("a.bin", QByteArray(4096, 'a'));
    m_server->setReply("REST", "502 REST not implemented\r\n");
    const auto reader = ZKFtpReader::readerWithUrl(m_server->url("/a.bin"));
    QVERIFY(reader->open());
    QVERIFY(!reader->seekToPosition(1000));
    QCOMPARE(reader->error()->code(), ZKErrorCode::readFailed);
    QCOMPARE(reader->error()->localizedDescription(),
             QStringLiteral("Unable to open file '127.0.0.1': REST not implemented"));
    QVERIFY(!m_server->commands().contains(QStringLiteral("RETR a.bin")));
    reader->close();
}

void TestZKFtpEndpoints::droppedConnectionKeepsThePartialFileForResume() {
    const QByteArray content = ZKTestSupport::randomBytes(1000000, 6);
    m_server->setFile("a.bin", content);
    m_server->setDropAfter(300000);
    const QString target = QDir(m_dir->path()).filePath(QStringLiteral("a.bin"));
    {
        ZKCopyOperation copy(
            ZKFtpReader::readerWithUrl(m_server->url("/a.bin")),
            ZKFileSystemWriter::writerWithDirectory(QUrl::fromLocalFile(m_dir->path())));
        copy.start();
        QVERIFY(copy.error());
        QVERIFY2(copy.error()->localizedDescription().startsWith(
                     QStringLiteral("Unable to read file '127.0.0.1': ")),
                 qPrintable(describe(copy.error())));
    }
    QCOMPARE(ZKTestSupport::readFile(target), content.left(300000));

    // Another run against a server that holds out continues at the end of
    // the partial file.
    ZKScriptedFtpServer healthy;
    healthy.setFile("a.bin", content);
    ZKCopyOperation resume(
        ZKFtpReader::readerWithUrl(healthy.url("/a.bin")),
        ZKFileSystemWriter::writerWithDirectory(QUrl::fromLocalFile(m_dir->path())));
    resume.start();
    QVERIFY2(!resume.error(), qPrintable(describe(resume.error())));
    QCOMPARE(ZKTestSupport::readFile(target), content);
    QVERIFY(healthy.commands().contains(QStringLiteral("REST 300000")));
}

void TestZKFtpEndpoints::hostileListingWritesNothing() {
    m_server->setDirectory("evil");
    m_server->setFile("ok.txt", "fine");
    m_server->setListing("evil", "ok.txt\r\n../../x\r\na/b\r\n/etc/passwd\r\n");
    const QString destination = QDir(m_dir->path()).filePath(QStringLiteral("inbox"));
    QDir().mkpath(destination);
    ZKCopyOperation copy(ZKFtpReader::readerWithUrl(m_server->url("/evil/")),
                         ZKFileSystemWriter::writerWithDirectory(QUrl::fromLocalFile(destination)));
    copy.start();
    QVERIFY(copy.error());
    QCOMPARE(copy.error()->localizedDescription(),
             QStringLiteral("Unable to list files in directory '127.0.0.1': the server listed "
                            "the entry '../../x', which is not a plain file name"));
    // Refused as a whole: not even the harmless entry was fetched.
    QStringList written;
    QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        written << QDir(m_dir->path()).relativeFilePath(it.next());
    }
    written.sort();
    QCOMPARE(written, QStringList({"inbox", "inbox/evil"}));
    QVERIFY(!m_server->commands().contains(QStringLiteral("RETR ok.txt")));
}

void TestZKFtpEndpoints::uploadAppendsToWhatTheServerHolds() {
    m_server->setDirectory("up");
    m_server->setFile("a.bin", QByteArray(1000, 'a'));
    const auto folder = ZKFtpWriter::writerWithDirectoryUrl(m_server->url("/up"));
    QVERIFY2(folder->open(), qPrintable(describe(folder->error())));
    const auto file = folder->createFile(QStringLiteral("a.bin"));
    QVERIFY(file->open());
    QCOMPARE(file->size(), quint64(1000));
    QVERIFY(m_server->commands().contains(QStringLiteral("APPE a.bin")));
    QVERIFY(file->appendBlock(QByteArray(24, 'b')));
    file->close();
    folder->close();
    QCOMPARE(m_server->file("a.bin"), QByteArray(1000, 'a') + QByteArray(24, 'b'));
    QVERIFY(!m_server->received().contains("STOR"));
}

void TestZKFtpEndpoints::newFolderIsMadeWhenMissing() {
    m_server->setDirectory("up");
    const auto folder = ZKFtpWriter::writerWithDirectoryUrl(m_server->url("/up/new/"));
    QVERIFY2(folder->open(), qPrintable(describe(folder->error())));
    QCOMPARE(m_server->commands().mid(3),
             QStringList({"CWD up", "SIZE new", "CWD new", "MKD new"}));
    QVERIFY(m_server->hasDirectory("new"));
    folder->close();
}

void TestZKFtpEndpoints::linksCannotBeMade() {
    const auto folder = ZKFtpWriter::writerWithDirectoryUrl(m_server->url("/up"));
    QVERIFY(!folder->canCreateLinks());
    QVERIFY(!folder->createLink(QStringLiteral("l"), QStringLiteral("/etc")));
    QCOMPARE(folder->error()->localizedDescription(),
             QStringLiteral("Cannot create a symbolic link at '/up/l'."));
}

void TestZKFtpEndpoints::removeEmptiesFoldersDepthFirst() {
    m_server->setDirectory("top");
    m_server->setDirectory("sub");
    m_server->setFile("f", "data");
    m_server->setListing("top", "f\r\nsub\r\n");
    m_server->setListing("top/sub", "");
    const auto folder = ZKFtpWriter::writerWithDirectoryUrl(m_server->url("/top/"));
    QVERIFY(folder->open());
    QVERIFY2(folder->remove([] { return false; }), qPrintable(describe(folder->error())));
    folder->close();
    QStringList removals;
    for (const QString &command : m_server->commands()) {
        if (command.startsWith(QLatin1String("DELE")) || command.startsWith(QLatin1String("RMD"))) {
            removals << command;
        }
    }
    QCOMPARE(removals, QStringList({"DELE f", "RMD sub", "RMD top"}));
    QVERIFY(!m_server->hasFile("f"));

    // Asked first: a cancelled removal removes nothing.
    m_server->setDirectory("kept");
    const auto kept = ZKFtpWriter::writerWithDirectoryUrl(m_server->url("/kept/"));
    QVERIFY(!kept->remove([] { return true; }));
    QVERIFY(m_server->hasDirectory("kept"));
}

void TestZKFtpEndpoints::savedFormsHoldNoPassword() {
    const QUrl url("ftp://bob:s3cret@files.example:2121/pub/a.iso");
    const auto reader = ZKFtpReader::readerWithUrl(url);
    QCOMPARE(reader->username(), QStringLiteral("bob"));
    QCOMPARE(reader->password(), std::optional<QString>("s3cret"));
    const QVariantMap saved = reader->asPropertyList();
    QCOMPARE(saved.keys(), QStringList({"SupportsRfc3659", "Type", "Url", "Username"}));
    QCOMPARE(saved.value("Url").toString(),
             QStringLiteral("ftp://bob@files.example:2121/pub/a.iso"));
    QCOMPARE(ZKKeyChain::retrieveFtpPassword("files.example", "bob"),
             std::optional<QString>("s3cret"));

    const auto loaded = ZKPropertyListParser::parseObjectOfType<ZKFtpReader>(saved);
    QVERIFY(loaded && loaded->isEqual(*reader));
    QVERIFY(!loaded->password());
    QVERIFY(loaded->passwordStored());

    // The anonymous default goes into the store too.
    const auto anonymous = ZKFtpWriter::writerWithDirectoryUrl(QUrl("ftp://mirror.example/in"));
    const QVariantMap written = anonymous->asPropertyList();
    QCOMPARE(written.value("Type").toString(), QStringLiteral("FtpWriter"));
    QCOMPARE(written.value("Url").toString(), QStringLiteral("ftp://mirror.example/in/"));
    QVERIFY(written.value("IsDirectory").toBool());
    QVERIFY(!written.contains("Password"));
    QCOMPARE(ZKKeyChain::retrieveFtpPassword("mirror.example", "anonymous"),
             std::optional<QString>("Ferrowick"));
    const auto back = ZKPropertyListParser::parseObjectOfType<ZKFtpWriter>(written);
    QVERIFY(back && back->isEqual(*anonymous));
}

void TestZKFtpEndpoints::factoryHandsOutFtpReaders() {
    const auto plain = ZKReaderFactory::readerWithPath(QStringLiteral("ftp://h/pub/x"));
    QVERIFY(std::dynamic_pointer_cast<ZKFtpReader>(plain));
    const auto withAccount = std::dynamic_pointer_cast<ZKFtpReader>(ZKReaderFactory::readerWithPath(
        QStringLiteral("ftp://h/pub/x"), QStringLiteral("carol"), QStringLiteral("pw")));
    QVERIFY(withAccount);
    QCOMPARE(withAccount->username(), QStringLiteral("carol"));
    QCOMPARE(withAccount->password(), std::optional<QString>("pw"));
}

QTEST_GUILESS_MAIN(TestZKFtpEndpoints)
#include "tst_ZKFtpEndpoints.moc"
