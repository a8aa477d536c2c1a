// SPDX-FileCopyrightText: 2026 Ferrowick developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZKDestinationPopUpButton.h"
#include "ZKFileSystemWriter.h"
#include "ZKFtpPanel.h"
#include "ZKHttpPanel.h"
#include "ZKOpenPanel.h"
#include "ZKPreferences.h"
#include "ZKTestSupport.h"
#include "ZKUserDefaults.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TestZKPanels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void recentAddressesKeepTheirOrder_data();
    void recentAddressesKeepTheirOrder();
    void addressesMustBeOfTheirKind_data();
    void addressesMustBeOfTheirKind();
    void noTypedPasswordIsNoPassword();
    void recentDestinationsKeepTheirOrder_data();
    void recentDestinationsKeepTheirOrder();
    void cancelledFolderChoiceRestoresTheSelection_data();
    void cancelledFolderChoiceRestoresTheSelection();
    void openPanelTakesAFolderAmongFiles();

private:
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    ZKWriterPtr folder(const QString &name) const {
        QDir(m_dir->path()).mkpath(name);
        return ZKFileSystemWriter::writerWithDirectory(QUrl::fromLocalFile(path(name)));
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestZKPanels::initTestCase() {
    ZKPreferences::initialiseUserDefaults();
}

void TestZKPanels::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    for (const QString key : {"recentFtp", "recentUrls", "RecentDestinations"}) {
        ZKUserDefaults::standard().removeObject(key);
    }
}

void TestZKPanels::recentAddressesKeepTheirOrder_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("chosen"); // index of a stored one, or -1 for a new one
    QTest::addColumn<int>("count");

    QTest::newRow("a new one in an empty list") << 0 << -1 << 1;
    QTest::newRow("the third again") << 5 << 2 << 5;
    QTest::newRow("a new one in a full list") << 11 << -1 << 11;
    QTest::newRow("the last of a full list again") << 11 << 10 << 11;
}

void TestZKPanels::recentAddressesKeepTheirOrder() {
    QFETCH(int, stored);
    QFETCH(int, chosen);
    QFETCH(int, count);

    QStringList list;
    for (int i = 0; i < stored; ++i) {
        list << QStringLiteral("ftp://127.0.0.1/%1/").arg(i);
    }
    ZKUserDefaults::standard().setObject(QStringLiteral("recentFtp"), list);
    ZKFtpPanel panel;
    QCOMPARE(panel.recentFtp(), list);
    const QString address = chosen < 0 ? QStringLiteral("ftp://127.0.0.1/new/") : list[chosen];
    panel.setUrl(QUrl(address));
    bool answer = false;
    panel.displaySheetForWindow(nullptr, [&](bool chosenNow) { answer = chosenNow; });
    panel.choose();
    QVERIFY(answer);

    const QStringList now =
        ZKUserDefaults::standard().objectForKey(QStringLiteral("recentFtp")).toStringList();
    QCOMPARE(now, panel.recentFtp());
    QCOMPARE(now.size(), count);
    QCOMPARE(now.first(), address);
    QCOMPARE(now.count(address), 1);
    // The others keep their order behind it.
    QStringList others = list;
    others.removeAll(address);
    QCOMPARE(now.mid(1), others.mid(0, count - 1));
}

void TestZKPanels::addressesMustBeOfTheirKind_data() {
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("acceptable");

    QTest::newRow("ftp address") << "ftp"
                                 << "ftp://127.0.0.1/pub/" << true;
    QTest::newRow("ftp without scheme") << "ftp"
                                        << "127.0.0.1/pub/" << true;
    QTest::newRow("web address on ftp") << "ftp"
                                        << "https://127.0.0.1/a" << false;
    QTest::newRow("ftp empty") << "ftp"
                               << "" << false;
    QTest::newRow("https address") << "http"
                                   << "https://127.0.0.1/a.iso" << true;
    QTest::newRow("http address") << "http"
                                  << "http://127.0.0.1:8080/a" << true;
    QTest::newRow("ftp on web") << "http"
                                << "ftp://127.0.0.1/a" << false;
    QTest::newRow("web empty") << "http"
                               << "" << false;
}

void TestZKPanels::addressesMustBeOfTheirKind() {
    QFETCH(QString, panel);
    QFETCH(QString, typed);
    QFETCH(bool, acceptable);

    std::unique_ptr<ZKAddressPanel> dialog;
    if (panel == QStringLiteral("ftp")) {
        dialog = std::make_unique<ZKFtpPanel>();
    } else {
        dialog = std::make_unique<ZKHttpPanel>();
    }
    bool called = false;
    dialog->displaySheetForWindow(nullptr, [&](bool) { called = true; });
    QTest::keyClicks(dialog->findChild<QComboBox *>()->lineEdit(), typed);
    QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    QCOMPARE(ok->isEnabled(), acceptable);
    dialog->choose();
    QCOMPARE(called, acceptable);
    QCOMPARE(dialog->recentUrls().size(), acceptable ? 1 : 0);
}

void TestZKPanels::noTypedPasswordIsNoPassword() {
    ZKFtpPanel panel;
    panel.setUrl(QUrl(QStringLiteral("ftp://anna@127.0.0.1/pub/")));
    QVERIFY2(panel.password().isNull(), "an empty password instead of none");
    QCOMPARE(panel.username(), "anna");
    panel.setPassword(QStringLiteral("secret"));
    QCOMPARE(panel.password(), "secret");
    panel.setPassword(QString());
    QVERIFY(panel.password().isNull());
    // An endpoint's password that the password store keeps stays there.
    panel.setCredentials(QStringLiteral("anna"), QStringLiteral("secret"), true);
    QVERIFY2(!panel.optionalPassword(), "the stored password was handed back");
    panel.setCredentials(QStringLiteral("anna"), QStringLiteral("secret"), false);
    QCOMPARE(panel.optionalPassword(), std::optional<QString>(QStringLiteral("secret")));
    panel.setCredentials(QStringLiteral("anna"), QString(""), false);
    QVERIFY2(panel.optionalPassword(), "an empty password became none");
    // A password typed into the address does not travel with it.
    panel.setUrl(QUrl(QStringLiteral("ftp://anna:secret@127.0.0.1/pub/")));
    QVERIFY(panel.url().password().isEmpty());
}

void TestZKPanels::recentDestinationsKeepTheirOrder_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("count");

    QTest::newRow("a new one") << 3 << -1 << 4;
    QTest::newRow("the second again") << 3 << 1 << 3;
    QTest::newRow("a new one in a full list") << 10 << -1 << 10;
}

void TestZKPanels::recentDestinationsKeepTheirOrder() {
    QFETCH(int, stored);
    QFETCH(int, chosen);
    QFETCH(int, count);

    QVariantList list;
    for (int i = 0; i < stored; ++i) {
        list << folder(QString::number(i))->asPropertyList();
    }
    // One that no longer makes an endpoint: left out of the menu, kept.
    list.insert(0, QVariantMap{{QStringLiteral("Type"), QStringLiteral("NoSuchThing")}});
    ZKUserDefaults::standard().setObject(QStringLiteral("RecentDestinations"), list);

    ZKDestinationPopUpButton button;
    QCOMPARE(button.recentDestinations().size(), stored);
    int written = 0;
    connect(&button, &ZKDestinationPopUpButton::destinationChanged, this, [&] { ++written; });
    const ZKWriterPtr destination =
        chosen < 0 ? folder(QStringLiteral("new")) : button.recentDestinations()[chosen];
    button.chooseDestination(destination);

    QCOMPARE(written, 1);
    QCOMPARE(button.destination(), destination);
    QCOMPARE(button.currentData().toInt(), ZKDestinationPopUpButton::destinationTag);
    const QList<ZKWriterPtr> recent = button.recentDestinations();
    QCOMPARE(recent.size(), count);
    QCOMPARE(recent.first()->url(), destination->url());
    QCOMPARE(button.toolTip(), destination->description());
}

void TestZKPanels::cancelledFolderChoiceRestoresTheSelection_data() {
    QTest::addColumn<bool>("hadDestination");

    QTest::newRow("from any folder") << false;
    QTest::newRow("from a destination") << true;
}

void TestZKPanels::cancelledFolderChoiceRestoresTheSelection() {
    QFETCH(bool, hadDestination);

    QWidget window;
    auto *button = new ZKDestinationPopUpButton(&window);
    if (hadDestination) {
        button->setDestination(folder(QStringLiteral("before")));
    }
    window.show();
    const int before = button->currentIndex();
    const int choose = button->findText(QStringLiteral("Choose Folder..."), Qt::MatchContains);
    QVERIFY(choose >= 0);
    button->setCurrentIndex(choose);
    Q_EMIT button->activated(choose);
    auto *panel = window.findChild<ZKOpenPanel *>();
    QVERIFY2(panel && panel->isVisible(), "no folder panel opened");
    panel->reject();
    QCOMPARE(button->currentIndex(), before);

    // Choosing a folder this time takes it.
    Q_EMIT button->activated(choose);
    panel = nullptr;
    for (ZKOpenPanel *p : window.findChildren<ZKOpenPanel *>()) {
        panel = p->isVisible() ? p : panel;
    }
    QVERIFY(panel);
    folder(QStringLiteral("chosen"));
    panel->setDirectory(m_dir->path());
    panel->selectFile(path("chosen"));
    panel->accept();
    QVERIFY(button->destination());
    QCOMPARE(button->destination()->url().toLocalFile(), path("chosen"));
    QCOMPARE(button->recentDestinations().first()->url().toLocalFile(), path("chosen"));
}

void TestZKPanels::openPanelTakesAFolderAmongFiles() {
    QDir(m_dir->path()).mkpath(QStringLiteral("inner"));
    QVERIFY(ZKTestSupport::writeFile(path("file"), "x"));
    ZKOpenPanel panel;
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(true);
    panel.setDirectoryUrl(QUrl::fromLocalFile(m_dir->path()));
    bool ok = false;
    panel.beginSheetModalForWindow(nullptr, [&](bool accepted) { ok = accepted; });
    panel.selectFile(path("inner"));
    panel.accept();
    QVERIFY2(ok, "the folder was opened instead of taken");
    QCOMPARE(panel.urls(), QList<QUrl>{QUrl::fromLocalFile(path("inner"))});
}

int main(int argc, char **argv) {
    ZKTestSupport::isolateSettings();
    QApplication app(argc, argv);
    TestZKPanels test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ZKPanels.moc"
