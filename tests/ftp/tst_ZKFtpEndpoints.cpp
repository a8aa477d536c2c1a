// SPDX-FileCopyrightText: 2026 Ferrowick developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZKCopyOperation.h"
#include "ZKFileSystemReader.h"
#include "ZKFileSystemWriter.h"
#include "ZKFtpReader.h"
#include "ZKFtpWriter.h"
#include "ZKKeyChain.h"
#include "ZKPropertyListParser.h"
#include "ZKScriptedFtpServer.h"
#include "ZKTestSupport.h"
#include "ZKUserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using ZKTestSupport::errorText;

// The FTP reader and writer against a scripted server, where the exact
// commands can be checked; transfers against real daemons are in
// tst_ZKFtpServers.
class TestZKFtpEndpoints : public QObject {
    Q_OBJECT

    std::unique_ptr<ZKScriptedFtpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;

    QStringList commandsSince(qsizetype count) const { return m_server->commands().mid(count); }
    ZKWriterPtr localFolder() const {
        return ZKFileSystemWriter::writerWithDirectory(QUrl::fromLocalFile(m_dir->path()));
    }

private Q_SLOTS:
    void initTestCase() {
        // No session bus: the password store keeps passwords in memory here.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        ZKTestSupport::isolateSettings();
        ZKUserDefaults::standard().setInteger(QStringLiteral("downloadTimeout"), 1);
    }

    void init() {
        m_server = std::make_unique<ZKScriptedFtpServer>();
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void cleanup() {
        m_server.reset();
        m_dir.reset();
    }

    // A URL starting with a slash is a path on the scripted server.
    void openFailures_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("message");
        QTest::newRow("no server")
            << QString("ftp:///") << "No file or folder specified: 'ftp:///'";
        QTest::newRow("not a URL") << QString() << "Invalid url: ''";
        QTest::newRow("missing file")
            << QString("/pub/none.bin")
            << "Unable to open file '/pub/none.bin': No such file or directory";
    }

    void openFailures() {
        QFETCH(QString, url);
        m_server->setDirectory("pub");
        const bool scripted = url.startsWith(QLatin1Char('/'));
        const auto reader = ZKFtpReader::readerWithUrl(scripted ? m_server->url(url) : QUrl(url));
        QVERIFY(!reader->open());
        QCOMPARE(reader->error()->code(), ZKErrorCode::readFailed);
        QTEST(reader->error()->localizedDescription(), "message");
        reader->close();
        if (scripted) {
            QCOMPARE(m_server->commands().mid(4), // after USER, PASS, TYPE, FEAT
                     QStringList({"CWD pub", "SIZE none.bin", "CWD none.bin"}));
        }
    }

    // A saved address keeps the choice of TLS, and a server that offers none
    // gets no login at all, let alone one in clear. An empty user name is
    // sent as it is.
    void savedReaderLogsInAsSaved_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("secure") << "ftps"
                                << "ann" << QByteArray("AUTH TLS\r\n");
        QTest::newRow("empty user name") << "ftp"
                                         << "" << QByteArray("USER\r\nPASS\r\n");
    }

    void savedReaderLogsInAsSaved() {
        QFETCH(QString, scheme);
        QFETCH(QString, username);
        QFETCH(QByteArray, sent);
        const bool secure = scheme == QLatin1String("ftps");
        m_server->setFile("a.txt", "abc");
        QUrl url = m_server->url("/a.txt");
        url.setScheme(scheme);
        const QVariantMap saved{{"Type", "FtpReader"},
                                {"Url", url.toString()},
                                {"Username", username},
                                {"SupportsRfc3659", true}};
        const auto reader = ZKPropertyListParser::parseObjectOfType<ZKFtpReader>(saved);
        QVERIFY(reader);
        QCOMPARE(reader->asPropertyList().value("Url").toString(), url.toString());
        QCOMPARE(reader->open(), !secure);
        if (!secure) {
            QCOMPARE(reader->readBlockOfLength(10), QByteArray("abc"));
        }
        reader->close();
        const QByteArray received = m_server->received();
        QCOMPARE(secure ? received : received.left(sent.size()), sent);
    }

    void seeking_data() {
        QTest::addColumn<QByteArray>("restReply");
        QTest::addColumn<QString>("error");
        QTest::newRow("accepted") << QByteArray() << QString();
        QTest::newRow("refused") << QByteArray("502 REST not implemented\r\n")
                                 << "Unable to open file '127.0.0.1': REST not implemented";
    }

    void seeking() {
        QFETCH(QByteArray, restReply);
        QFETCH(QString, error);
        const QByteArray content = ZKTestSupport::randomBytes(2 * 1024 * 1024, 5);
        m_server->setFile("a.bin", content);
        if (!restReply.isEmpty()) {
            m_server->setReply("REST", restReply);
        }
        const auto reader = ZKFtpReader::readerWithUrl(m_server->url("/a.bin"));
        QVERIFY2(reader->open(), qPrintable(errorText(reader->error())));
        QCOMPARE(reader->size(), quint64(content.size()));
        const qsizetype before = m_server->commands().size();
        QCOMPARE(reader->seekToPosition(1048576), error.isEmpty());
        if (!error.isEmpty()) {
            QCOMPARE(reader->error()->code(), ZKErrorCode::readFailed);
            QCOMPARE(reader->error()->localizedDescription(), error);
            QCOMPARE(commandsSince(before), QStringList({"EPSV", "PASV", "REST 1048576"}));
            return;
        }
        QCOMPARE(commandsSince(before),
                 QStringList({"EPSV", "PASV", "REST 1048576", "RETR a.bin"}));
        QByteArray rest;
        while (reader->hasMoreData()) {
            const QByteArray block = reader->readBlock();
            QVERIFY(block.size() <= 65536);
            if (block.isEmpty()) {
                break;
            }
            rest += block;
        }
        QVERIFY(!reader->error());
        QCOMPARE(rest, content.mid(1048576));
        reader->close();
    }

    void droppedConnectionKeepsThePartialFileForResume() {
        const QByteArray content = ZKTestSupport::randomBytes(1000000, 6);
        // The date is what tells that the file is still the version the
        // partial file was begun from.
        const QDateTime date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        m_server->setFile("a.bin", content);
        m_server->setModificationDate("a.bin", date);
        m_server->setDropAfter(300000);
        const QString target = QDir(m_dir->path()).filePath(QStringLiteral("a.bin"));
        {
            ZKCopyOperation copy(ZKFtpReader::readerWithUrl(m_server->url("/a.bin")),
                                 localFolder());
            copy.start();
            QVERIFY(copy.error());
            QVERIFY2(copy.error()->localizedDescription().startsWith(
                         QStringLiteral("Unable to read file '/a.bin': ")),
                     qPrintable(errorText(copy.error())));
        }
        QCOMPARE(ZKTestSupport::readFile(
                     ZKTestSupport::partialPath(m_dir->path(), QStringLiteral("a.bin"))),
                 content.left(300000));

        // Another run, once the same server holds out, continues at the end
        // of the partial file.
        m_server->setDropAfter(-1);
        ZKCopyOperation resume(ZKFtpReader::readerWithUrl(m_server->url("/a.bin")), localFolder());
        resume.start();
        QVERIFY2(!resume.error(), qPrintable(errorText(resume.error())));
        QCOMPARE(ZKTestSupport::readFile(target), content);
        QVERIFY(m_server->commands().contains(QStringLiteral("REST 300000")));
    }

    // A reader saved during a copy and loaded again must notice that the file
    // is no longer the one the copy began with.
    void replacedFileIsNoticed_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("changed");
        const QDateTime first(QDate(2024, 12, 30), QTime(23, 59, 58), QTimeZone::utc());
        QTest::newRow("same") << qsizetype(1000) << first << false;
        QTest::newRow("one second later") << qsizetype(1000) << first.addSecs(1) << true;
        QTest::newRow("longer") << qsizetype(1001) << first << true;
        // A server that tells no dates: the size is all there is.
        QTest::newRow("no dates") << qsizetype(1000) << QDateTime() << false;
        QTest::newRow("no dates, shorter") << qsizetype(999) << QDateTime() << true;
    }

    void replacedFileIsNoticed() {
        QFETCH(qsizetype, size);
        QFETCH(QDateTime, date);
        QFETCH(bool, changed);
        const QDateTime first(QDate(2024, 12, 30), QTime(23, 59, 58), QTimeZone::utc());
        m_server->setFile("a.bin", QByteArray(1000, 'a'));
        if (date.isValid()) {
            m_server->setModificationDate("a.bin", first);
        }
        const auto reader = ZKFtpReader::readerWithUrl(m_server->url("/a.bin"));
        QVERIFY2(reader->open(), qPrintable(errorText(reader->error())));
        QCOMPARE(reader->modificationDate(), date.isValid() ? first : QDateTime());
        reader->close();
        const QVariantMap saved = reader->asPropertyList();

        m_server->setFile("a.bin", QByteArray(size, 'b'));
        if (date.isValid()) {
            m_server->setModificationDate("a.bin", date);
        }
        const auto loaded = ZKPropertyListParser::parseObjectOfType<ZKFtpReader>(saved);
        QVERIFY(loaded);
        QVERIFY(!loaded->hasChanged());
        QVERIFY2(loaded->open(), qPrintable(errorText(loaded->error())));
        QCOMPARE(loaded->hasChanged(), changed);
        // Opening again finds the new version known by now, yet what was
        // copied before is still of the old one.
        loaded->close();
        QVERIFY(loaded->open());
        QCOMPARE(loaded->hasChanged(), changed);
        QCOMPARE(loaded->readBlockOfLength(2000), QByteArray(size, 'b'));
        loaded->close();
        const auto reloaded =
            ZKPropertyListParser::parseObjectOfType<ZKFtpReader>(loaded->asPropertyList());
        QVERIFY(reloaded);
        QCOMPARE(reloaded->hasChanged(), changed);
    }

    void childInfoCarriesTheDate() {
        const QDateTime date(QDate(2023, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
        m_server->setDirectory("pub");
        m_server->setFile("a.bin", "abc");
        m_server->setModificationDate("a.bin", date);
        const auto folder = ZKFtpReader::readerWithUrl(m_server->url("/pub/"));
        QVERIFY2(folder->open(), qPrintable(errorText(folder->error())));
        const std::optional<ZKFileInfo> info = folder->fileInfoForChild(QStringLiteral("a.bin"));
        QVERIFY2(info, qPrintable(errorText(folder->error())));
        QCOMPARE(info->size, quint64(3));
        QCOMPARE(info->modificationDate, date);
        folder->close();
    }

    void hostileListingWritesNothing() {
        m_server->setDirectory("evil");
        m_server->setFile("ok.txt", "fine");
        m_server->setListing("evil", "ok.txt\r\n../../x\r\na/b\r\n/etc/passwd\r\n");
        const QString destination = QDir(m_dir->path()).filePath(QStringLiteral("inbox"));
        QDir().mkpath(destination);
        ZKCopyOperation copy(
            ZKFtpReader::readerWithUrl(m_server->url("/evil/")),
            ZKFileSystemWriter::writerWithDirectory(QUrl::fromLocalFile(destination)));
        copy.start();
        QVERIFY(copy.error());
        QCOMPARE(copy.error()->localizedDescription(),
                 QStringLiteral("Unable to list files in directory '/evil' on 127.0.0.1: the "
                                "server listed the entry '../../x', which is not a plain file "
                                "name"));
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

    void failuresNameWhatFailed_data() {
        QTest::addColumn<QByteArray>("greeting"); // null: the usual one
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply"); // empty: none at all
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        const QString late =
            QStringLiteral("The server did not answer within the time limit (1 s).");
        QTest::newRow("silent greeting")
            << QByteArray("") << QByteArray() << QByteArray() << "/pub/"
            << "Unable to connect to '127.0.0.1': " + late;
        QTest::newRow("garbage greeting")
            << QByteArray("SSH-2.0-OpenSSH_9.2\r\n") << QByteArray() << QByteArray() << "/pub/"
            << "Unable to connect to '127.0.0.1': " + late;
        QTest::newRow("silent after the password")
            << QByteArray() << QByteArray("PASS") << QByteArray() << "/pub/"
            << "Unable to log in to '127.0.0.1': " + late;
        QTest::newRow("garbage for the listing")
            << QByteArray() << QByteArray("NLST") << QByteArray("\xff\xfe nonsense\r\n") << "/pub/"
            << "Unable to list files in directory '/pub' on 127.0.0.1: " + late;
        QTest::newRow("top folder refused")
            << QByteArray() << QByteArray("NLST") << QByteArray("550 Permission denied\r\n") << "/"
            << "Unable to list files in the top folder of 127.0.0.1: Permission denied";
        QTest::newRow("nested folder refused")
            << QByteArray() << QByteArray("NLST") << QByteArray("550 Permission denied\r\n")
            << "/pub/sub/"
            << "Unable to list files in directory '/pub/sub' on 127.0.0.1: Permission denied";
    }

    // A server that says nothing, or nothing that is a reply, is one that did
    // not answer in time; a listing that fails names its folder, not the host.
    void failuresNameWhatFailed() {
        QFETCH(QByteArray, greeting);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(QString, path);
        if (!greeting.isNull()) {
            m_server->setGreeting(greeting);
        }
        if (!command.isEmpty()) {
            m_server->setReply(command, reply);
        }
        m_server->setDirectory("pub");
        m_server->setDirectory("sub");
        ZKCopyOperation copy(ZKFtpReader::readerWithUrl(m_server->url(path)), localFolder());
        copy.start();
        QVERIFY(copy.error());
        QTEST(copy.error()->localizedDescription(), "message");
    }

    void uploadToAServerThatCannotRename_data() {
        QTest::addColumn<QByteArray>("rename"); // what RNFR answers; empty: the server's default
        QTest::newRow("unknown command") << QByteArray();
        QTest::newRow("renames") << QByteArray("350 Ready for RNTO\r\n");
    }

    // Without RNFR a file can only be written under its real name; with it,
    // under its unfinished name first. Nothing is left in between.
    void uploadToAServerThatCannotRename() {
        QFETCH(QByteArray, rename);
        if (!rename.isEmpty()) {
            m_server->setReply("RNFR", rename);
            m_server->setReply("RNTO", "250 Renamed\r\n");
        }
        const QByteArray content = ZKTestSupport::randomBytes(100000, 41);
        const QString source = QDir(m_dir->path()).filePath(QStringLiteral("a.bin"));
        QVERIFY(ZKTestSupport::writeFile(source, content));
        ZKCopyOperation copy(ZKFileSystemReader::readerWithUrl(QUrl::fromLocalFile(source)),
                             ZKFtpWriter::writerWithDirectoryUrl(m_server->url("/")));
        copy.start();
        QVERIFY2(!copy.error(), qPrintable(errorText(copy.error())));
        const QString unfinished = QStringLiteral("a.bin.ferrowick.part");
        if (rename.isEmpty()) {
            QCOMPARE(m_server->file("a.bin"), content);
            QVERIFY(!m_server->commands().contains(QStringLiteral("APPE ") + unfinished));
        } else {
            // The scripted server only answers the rename: the bytes stay
            // where they were sent.
            QCOMPARE(m_server->file(unfinished.toUtf8()), content);
            QVERIFY(m_server->commands().contains(QStringLiteral("RNTO a.bin")));
        }
    }

    void newFolderIsMadeWhenMissing() {
        m_server->setDirectory("up");
        const auto folder = ZKFtpWriter::writerWithDirectoryUrl(m_server->url("/up/new/"));
        QVERIFY2(folder->open(), qPrintable(errorText(folder->error())));
        QCOMPARE(m_server->commands().mid(4), // after USER, PASS, TYPE, FEAT
                 QStringList({"CWD up", "SIZE new", "CWD new", "MKD new"}));
        QVERIFY(m_server->hasDirectory("new"));
        folder->close();
    }

    void removeEmptiesFoldersDepthFirst() {
        m_server->setDirectory("top");
        m_server->setDirectory("sub");
        m_server->setFile("f", "data");
        m_server->setListing("top", "f\r\nsub\r\n");
        m_server->setListing("top/sub", "");
        // Asked first: a cancelled removal removes nothing.
        const auto folder = ZKFtpWriter::writerWithDirectoryUrl(m_server->url("/top/"));
        QVERIFY(!folder->remove([] { return true; }));
        QVERIFY(m_server->hasFile("f"));
        QVERIFY(folder->open());
        QVERIFY2(folder->remove([] { return false; }), qPrintable(errorText(folder->error())));
        folder->close();
        QStringList removals = m_server->commands();
        removals.removeIf([](const QString &command) {
            return !command.startsWith(QLatin1String("DELE")) &&
                   !command.startsWith(QLatin1String("RMD"));
        });
        QCOMPARE(removals, QStringList({"DELE f", "RMD sub", "RMD top"}));
        QVERIFY(!m_server->hasFile("f"));
    }

    // A folder's address is saved as it was made, however often it is
    // loaded and saved again.
    void savedFolderKeepsItsAddress_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("saved");
        QTest::newRow("without slash") << "ftp://127.0.0.1/in"
                                       << "ftp://127.0.0.1/in/";
        QTest::newRow("with slash") << "ftp://127.0.0.1/in/"
                                    << "ftp://127.0.0.1/in/";
        // The slash that counts is the path's, not the query's.
        QTest::newRow("query") << "ftp://127.0.0.1/in/?x"
                               << "ftp://127.0.0.1/in/?x";
        QTest::newRow("query ending in a slash") << "ftp://127.0.0.1/in?x/"
                                                 << "ftp://127.0.0.1/in/?x/";
    }

    void savedFolderKeepsItsAddress() {
        QFETCH(QString, url);
        QFETCH(QString, saved);
        const auto folder = ZKFtpWriter::writerWithDirectoryUrl(QUrl(url));
        QVariantMap form = folder->asPropertyList();
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(form.value("Url").toString(), saved);
            const auto loaded = ZKPropertyListParser::parseObjectOfType<ZKFtpWriter>(form);
            QVERIFY(loaded);
            form = loaded->asPropertyList();
        }
    }

    void savedFormsHoldNoPassword() {
        const auto reader =
            ZKFtpReader::readerWithUrl(QUrl("ftp://bob:s3cret@files.example:2121/pub/a.iso"));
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
        QCOMPARE(written.value("Url").toString(), QStringLiteral("ftp://mirror.example/in/"));
        QVERIFY(written.value("IsDirectory").toBool() && !written.contains("Password"));
        QCOMPARE(ZKKeyChain::retrieveFtpPassword("mirror.example", "anonymous"),
                 std::optional<QString>("Ferrowick"));
        const auto back = ZKPropertyListParser::parseObjectOfType<ZKFtpWriter>(written);
        QVERIFY(back && back->isEqual(*anonymous));
    }
};

QTEST_GUILESS_MAIN(TestZKFtpEndpoints)
#include "tst_ZKFtpEndpoints.moc"
