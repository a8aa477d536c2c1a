// SPDX-FileCopyrightText: 2026 Ferrowick developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZKDestinationPopUpButton.h"
#include "ZKFileSystemWriter.h"
#include "ZKRemoteServerPanel.h"
#include "ZKFtpReader.h"
#include "ZKFtpWriter.h"
#include "ZKHttpPanel.h"
#include "ZKOpenPanel.h"
#include "ZKPreferences.h"
#include "ZKTestSupport.h"
#include "ZKUserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

std::unique_ptr<ZKAddressPanel> makePanel(const QString &kind) {
    if (kind == QStringLiteral("ftp")) {
        return std::make_unique<ZKRemoteServerPanel>();
    }
    return std::make_unique<ZKHttpPanel>();
}

QString keyOf(const QString &kind) {
    return kind == QStringLiteral("ftp") ? QStringLiteral("recentFtp")
                                         : QStringLiteral("recentUrls");
}

QPushButton *okButton(QWidget *dialog) {
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

// The panel a command opened over window, ignoring those closed before.
template <typename Panel> Panel *openPanel(QWidget *window) {
    const QList<Panel *> panels = window->findChildren<Panel *>();
    for (Panel *panel : panels) {
        if (panel->isVisible()) {
            return panel;
        }
    }
    return nullptr;
}

} // namespace

class TestZKPanels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void recentAddressesKeepTheirOrder_data();
    void recentAddressesKeepTheirOrder();
    void clearingForgetsTheAddresses();
    void addressesMustBeOfTheirKind_data();
    void addressesMustBeOfTheirKind();
    void accountFieldsFollowTheAddress();
    void noTypedPasswordIsNoPassword();
    void recentAddressFillsTheAccount();
    void chosenAccountIsRemembered();
    void recentDestinationsKeepTheirOrder_data();
    void recentDestinationsKeepTheirOrder();
    void arrowKeysRunNoCommand();
    void cancelledChoiceRestoresTheSelection_data();
    void cancelledChoiceRestoresTheSelection();
    void folderChosenInThePanelBecomesTheDestination();
    void panelOutlivingTheButtonIsHarmless_data();
    void panelOutlivingTheButtonIsHarmless();
    void openPanelTakesWhatItMay_data();
    void openPanelTakesWhatItMay();

private:
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    ZKWriterPtr folder(const QString &name) const {
        QDir(m_dir->path()).mkpath(name);
        return ZKFileSystemWriter::writerWithDirectory(QUrl::fromLocalFile(path(name)));
    }
    static QVariantList storedList(const QString &key) {
        return ZKUserDefaults::standard().objectForKey(key).toList();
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
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("chosen"); // index of a stored one, or -1 for a new one
    QTest::addColumn<int>("count");

    // Both panels share the list; the web one needs only its own key.
    QTest::newRow("a new one in an empty list") << "ftp" << 0 << -1 << 1;
    QTest::newRow("the third again") << "ftp" << 5 << 2 << 5;
    QTest::newRow("a new one in a full list") << "ftp" << 11 << -1 << 11;
    QTest::newRow("the last of a full list again") << "ftp" << 11 << 10 << 11;
    QTest::newRow("a new one in an overfull list") << "ftp" << 13 << -1 << 13;
    QTest::newRow("web: a new one in a full list") << "http" << 11 << -1 << 11;
}

void TestZKPanels::recentAddressesKeepTheirOrder() {
    QFETCH(QString, kind);
    QFETCH(int, stored);
    QFETCH(int, chosen);
    QFETCH(int, count);

    QStringList list;
    for (int i = 0; i < stored; ++i) {
        list << QStringLiteral("%1://127.0.0.1/%2/").arg(kind).arg(i);
    }
    ZKUserDefaults::standard().setObject(keyOf(kind), list);
    const auto panel = makePanel(kind);
    QCOMPARE(panel->recentUrls(), list);
    QSignalSpy changed(panel.get(), &ZKAddressPanel::recentUrlsChanged);
    const QString address =
        chosen < 0 ? QStringLiteral("%1://127.0.0.1/new/").arg(kind) : list[chosen];
    panel->setUrl(QUrl(address));
    bool answer = false;
    panel->displaySheetForWindow(nullptr, [&](bool chosenNow) { answer = chosenNow; });
    QTest::mouseClick(okButton(panel.get()), Qt::LeftButton);
    QVERIFY(answer);
    QVERIFY(!panel->isVisible());
    QCOMPARE(changed.count(), 1);

    const QStringList now = ZKUserDefaults::standard().objectForKey(keyOf(kind)).toStringList();
    QCOMPARE(now, panel->recentUrls());
    QCOMPARE(now.size(), count);
    QCOMPARE(now.first(), address);
    QCOMPARE(now.count(address), 1);
    // The last is dropped first when the list is full; the others keep
    // their order behind the chosen one.
    QStringList others = list.mid(0, stored >= 11 ? stored - 1 : stored);
    others.removeAll(address);
    QCOMPARE(now.mid(1), others);
    // The address box offers them in the same order.
    auto *box = panel->findChild<QComboBox *>();
    QCOMPARE(box->count(), count);
    QCOMPARE(box->itemText(0), address);
}

void TestZKPanels::clearingForgetsTheAddresses() {
    ZKUserDefaults::standard().setObject(QStringLiteral("recentFtp"),
                                         QStringList{QStringLiteral("ftp://127.0.0.1/a/")});
    ZKRemoteServerPanel panel;
    QSignalSpy changed(&panel, &ZKRemoteServerPanel::recentServersChanged);
    bool called = false;
    panel.displaySheetForWindow(nullptr, [&](bool) { called = true; });
    QTest::keyClicks(panel.findChild<QComboBox *>()->lineEdit(), QStringLiteral("127.0.0.1/b/"));
    auto *clear = panel.findChild<QDialogButtonBox *>()->buttons().value(0);
    for (QAbstractButton *button : panel.findChild<QDialogButtonBox *>()->buttons()) {
        clear = button->text().contains(QStringLiteral("Clear")) ? button : clear;
    }
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(panel.recentServers().isEmpty());
    QVERIFY(storedList(QStringLiteral("recentFtp")).isEmpty());
    QCOMPARE(changed.count(), 1);
    QVERIFY2(panel.isVisible() && !called, "clearing the list ended the sheet");
    QCOMPARE(panel.url(), QUrl(QStringLiteral("ftp://127.0.0.1/b/")));
}

void TestZKPanels::addressesMustBeOfTheirKind_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("acceptable");
    QTest::addColumn<int>("key"); // that ends the sheet, if it may

    const int enter = Qt::Key_Return;
    QTest::newRow("ftp address") << "ftp"
                                 << "ftp://127.0.0.1/pub/" << true << enter;
    QTest::newRow("ftps address") << "ftp"
                                  << "ftps://[::1]:2121/pub/" << true << enter;
    QTest::newRow("ftp without scheme") << "ftp"
                                        << "127.0.0.1/pub/" << true << enter;
    QTest::newRow("ftp without host") << "ftp"
                                      << "ftp:///pub/" << false << enter;
    QTest::newRow("web address on ftp") << "ftp"
                                        << "https://127.0.0.1/a" << false << enter;
    QTest::newRow("ftp empty") << "ftp"
                               << "" << false << enter;
    QTest::newRow("escape on a valid address") << "ftp"
                                               << "ftp://127.0.0.1/" << true << int(Qt::Key_Escape);
    QTest::newRow("https address") << "http"
                                   << "https://127.0.0.1/a.iso" << true << enter;
    QTest::newRow("http address") << "http"
                                  << "http://127.0.0.1:8080/a" << true << enter;
    QTest::newRow("ftp on web") << "http"
                                << "ftp://127.0.0.1/a" << false << enter;
    QTest::newRow("file on web") << "http"
                                 << "file:///etc/hosts" << false << enter;
    QTest::newRow("web empty") << "http"
                               << "" << false << enter;
}

void TestZKPanels::addressesMustBeOfTheirKind() {
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(bool, acceptable);
    QFETCH(int, key);

    QWidget window;
    window.show();
    const auto panel = makePanel(kind);
    int answer = -1; // still open
    panel->displaySheetForWindow(&window, [&](bool chosen) { answer = chosen ? 1 : 0; });
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QLineEdit *edit = panel->findChild<QComboBox *>()->lineEdit();
    QTest::keyClicks(edit, typed);
    QCOMPARE(okButton(panel.get())->isEnabled(), acceptable);
    QTest::keyClick(edit, Qt::Key(key));
    const int result = key == Qt::Key_Escape ? 0 : acceptable ? 1 : -1;
    QCOMPARE(answer, result);
    QCOMPARE(panel->isVisible(), result < 0);
    QCOMPARE(panel->recentUrls().size(), result > 0 ? 1 : 0);
}

void TestZKPanels::accountFieldsFollowTheAddress() {
    QWidget window;
    window.show();
    auto *panel = new ZKRemoteServerPanel(&window);
    panel->displaySheetForWindow(&window, [](bool) {});
    QVERIFY(QTest::qWaitForWindowActive(panel));
    QTest::keyClicks(panel->findChild<QComboBox *>()->lineEdit(), QStringLiteral("127.0.0.1"));

    QStringList order;
    for (int i = 0; i < 6; ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (auto *button = qobject_cast<QAbstractButton *>(focus)) {
            order << button->text().remove(QLatin1Char('&'));
        } else {
            order << (focus->accessibleName().isEmpty() && focus->parentWidget()
                          ? focus->parentWidget()->accessibleName()
                          : focus->accessibleName());
        }
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    const QString error = order.join(QStringLiteral(" > "));
    QVERIFY2(order.mid(0, 3) == QStringList({"Address", "User name", "Password"}),
             qUtf8Printable(error));
    QVERIFY2(order.contains(QStringLiteral("Add")) && order.contains(QStringLiteral("Cancel")),
             qUtf8Printable(error));
}

void TestZKPanels::noTypedPasswordIsNoPassword() {
    ZKRemoteServerPanel panel;
    panel.setUrl(QUrl(QStringLiteral("ftp://anna@127.0.0.1/pub/")));
    QVERIFY2(panel.password().isNull(), "an empty password instead of none");
    QCOMPARE(panel.username(), "anna");
    // An endpoint's password that the password store keeps stays there.
    panel.setCredentials(QStringLiteral("anna"), QStringLiteral("secret"), true);
    QVERIFY2(!panel.optionalPassword(), "the stored password was handed back");
    panel.setCredentials(QStringLiteral("anna"), QStringLiteral("secret"), false);
    QCOMPARE(panel.optionalPassword(), std::optional<QString>(QStringLiteral("secret")));
    panel.setCredentials(QStringLiteral("anna"), QString(""), false);
    QVERIFY2(panel.optionalPassword(), "an empty password became none");
    QVERIFY(panel.password().isEmpty() && !panel.password().isNull());
    // Typing in the field is a typed password, also after an empty one.
    panel.setCredentials(QStringLiteral("anna"), std::nullopt, false);
    QVERIFY(panel.password().isNull());
    QLineEdit *field = nullptr;
    for (QLineEdit *edit : panel.findChildren<QLineEdit *>()) {
        field = edit->echoMode() == QLineEdit::Password ? edit : field;
    }
    QVERIFY2(field, "no hidden password field");
    QTest::keyClicks(field, QStringLiteral("typed"));
    QCOMPARE(panel.password(), "typed");

    // A password given or typed with the address is kept, but not in it.
    ZKRemoteServerPanel other;
    other.setUrl(QUrl(QStringLiteral("ftp://anna:secret@127.0.0.1/pub/")));
    QVERIFY(other.url().password().isEmpty());
    QCOMPARE(other.password(), "secret");
    ZKRemoteServerPanel typed;
    QTest::keyClicks(typed.findChild<QComboBox *>()->lineEdit(),
                     QStringLiteral("ftp://bo:word@127.0.0.1/"));
    QCOMPARE(typed.password(), "word");
    QCOMPARE(typed.username(), "bo");
    typed.displaySheetForWindow(nullptr, [](bool) {});
    typed.choose();
    QVERIFY2(!typed.recentServers().first().contains(QStringLiteral("word")),
             qUtf8Printable(typed.recentServers().first()));
}

void TestZKPanels::recentAddressFillsTheAccount() {
    ZKUserDefaults::standard().setObject(
        QStringLiteral("recentFtp"),
        QStringList{QStringLiteral("ftp://anna@127.0.0.1/a/"), QStringLiteral("ftp://host/b/")});
    ZKRemoteServerPanel panel;
    panel.setUsername(QStringLiteral("someone"));
    panel.setPassword(QStringLiteral("else"));
    panel.displaySheetForWindow(nullptr, [](bool) {});
    QLineEdit *edit = panel.findChild<QComboBox *>()->lineEdit();
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(panel.url(), QUrl(QStringLiteral("ftp://anna@127.0.0.1/a/")));
    QCOMPARE(panel.username(), "anna");
    QVERIFY2(panel.password().isNull(), "another account's password was kept");
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(panel.url(), QUrl(QStringLiteral("ftp://host/b/")));
    QVERIFY2(panel.username().isEmpty(), qUtf8Printable(panel.username()));
}

// The user name typed beside the address comes back with it; a password
// field left empty leaves the password to the store.
void TestZKPanels::chosenAccountIsRemembered() {
    ZKRemoteServerPanel panel;
    panel.displaySheetForWindow(nullptr, [](bool) {});
    QTest::keyClicks(panel.findChild<QComboBox *>()->lineEdit(), QStringLiteral("127.0.0.1/pub/"));
    panel.setUsername(QStringLiteral("anna"));
    const auto fromStore = std::dynamic_pointer_cast<ZKFtpReader>(panel.reader());
    QVERIFY(fromStore);
    QCOMPARE(fromStore->username(), QStringLiteral("anna"));
    QVERIFY2(!fromStore->password() && fromStore->passwordStored(),
             "an empty field did not leave the password to the store");
    panel.setPassword(QStringLiteral("typed"));
    const auto typed = std::dynamic_pointer_cast<ZKFtpWriter>(panel.directoryWriter());
    QVERIFY(typed && typed->password() == QStringLiteral("typed") && !typed->passwordStored());
    panel.choose();
    // Offered again with it, as recentAddressFillsTheAccount shows.
    QCOMPARE(panel.recentServers().value(0), QStringLiteral("ftp://anna@127.0.0.1/pub/"));
}

void TestZKPanels::recentDestinationsKeepTheirOrder_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("unparsable"); // one more in front that makes no endpoint
    QTest::addColumn<int>("chosen");      // index of a recent one, or -1 for a new one

    QTest::newRow("a new one") << 3 << false << -1;
    QTest::newRow("the second again") << 3 << false << 1;
    QTest::newRow("a new one in a full list") << 10 << false << -1;
    QTest::newRow("the last of a full list again") << 10 << false << 9;
    QTest::newRow("a new one behind an unparsable one") << 3 << true << -1;
    QTest::newRow("a new one in a full list behind an unparsable one") << 10 << true << -1;
}

void TestZKPanels::recentDestinationsKeepTheirOrder() {
    QFETCH(int, stored);
    QFETCH(bool, unparsable);
    QFETCH(int, chosen);

    QVariantList list;
    for (int i = 0; i < stored; ++i) {
        list << folder(QString::number(i))->asPropertyList();
    }
    const QVariant broken = QVariantMap{{QStringLiteral("Type"), QStringLiteral("NoSuchThing")}};
    if (unparsable) {
        list.prepend(broken);
    }
    ZKUserDefaults::standard().setObject(QStringLiteral("RecentDestinations"), list);

    ZKDestinationPopUpButton button;
    QCOMPARE(button.recentDestinations().size(), stored);
    // The menu shows the ones that parse, between its heading and "Clear Menu".
    const int heading = button.findText(QStringLiteral("Recent Places"));
    const int clear = button.findText(QStringLiteral("Clear Menu"), Qt::MatchContains);
    QVERIFY(heading >= 0 && clear > heading);
    QCOMPARE(clear - heading - 2, stored); // less the separator before "Clear Menu"
    QCOMPARE(storedList(QStringLiteral("RecentDestinations")), list);

    QSignalSpy written(&button, &ZKDestinationPopUpButton::destinationChanged);
    const ZKWriterPtr destination =
        chosen < 0 ? folder(QStringLiteral("new")) : button.recentDestinations()[chosen];
    button.chooseDestination(destination);

    QCOMPARE(written.count(), 1);
    QCOMPARE(written.first().first().value<ZKWriterPtr>(), destination);
    QCOMPARE(button.destination(), destination);
    QCOMPARE(button.currentData().toInt(), ZKDestinationPopUpButton::destinationTag);
    QCOMPARE(button.toolTip(), destination->description());

    // What the store holds: the chosen one first, then the rest in order,
    // the last dropped when ten or more were there.
    QVariantList expected = list;
    if (chosen >= 0) {
        expected.removeOne(destination->asPropertyList());
    }
    if (expected.size() >= 10) {
        expected.removeLast();
    }
    expected.prepend(destination->asPropertyList());
    QCOMPARE(storedList(QStringLiteral("RecentDestinations")), expected);
    QVERIFY(button.recentDestinations().size() <= 10);
    QCOMPARE(button.recentDestinations().first()->url(), destination->url());
}

void TestZKPanels::arrowKeysRunNoCommand() {
    QWidget window;
    auto *button = new ZKDestinationPopUpButton(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    QSignalSpy written(button, &ZKDestinationPopUpButton::destinationChanged);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Escape, Qt::Key_End, Qt::Key_Escape, Qt::Key_C,
                              Qt::Key_Down, Qt::Key_Escape}) {
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    QVERIFY2(!openPanel<ZKOpenPanel>(&window) && !openPanel<ZKRemoteServerPanel>(&window),
             "a key ran a command of the menu");
    QCOMPARE(written.count(), 0);
    QCOMPARE(button->currentData().toInt(), ZKDestinationPopUpButton::anyFolderTag);
}

void TestZKPanels::cancelledChoiceRestoresTheSelection_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("hadDestination");

    for (const QString item : {"Choose Folder...", "Choose FTP..."}) {
        QTest::addRow("%s from any folder", qPrintable(item)) << item << false;
        QTest::addRow("%s from a destination", qPrintable(item)) << item << true;
    }
}

void TestZKPanels::cancelledChoiceRestoresTheSelection() {
    QFETCH(QString, item);
    QFETCH(bool, hadDestination);

    QWidget window;
    auto *button = new ZKDestinationPopUpButton(&window);
    const ZKWriterPtr before = hadDestination ? folder(QStringLiteral("before")) : nullptr;
    button->setDestination(before);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const int selected = button->currentIndex();
    const int choose = button->findText(item, Qt::MatchContains);
    QVERIFY(choose >= 0);
    QCOMPARE(button->itemText(selected).trimmed(),
             hadDestination ? before->description() : QStringLiteral("Any Folder"));
    QSignalSpy written(button, &ZKDestinationPopUpButton::destinationChanged);

    // Through the keyboard, as a user without a mouse would.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QAbstractItemView *menu = button->view();
    QTRY_VERIFY(menu->isVisible());
    menu->setCurrentIndex(button->model()->index(choose, 0));
    QTest::keyClick(menu, Qt::Key_Return);
    QDialog *panel = item.contains(QStringLiteral("FTP"))
                         ? static_cast<QDialog *>(openPanel<ZKRemoteServerPanel>(&window))
                         : static_cast<QDialog *>(openPanel<ZKOpenPanel>(&window));
    QVERIFY2(panel, "no panel opened");
    QCOMPARE(panel->windowModality(), Qt::WindowModal);
    QTest::keyClick(panel, Qt::Key_Escape);
    QTRY_VERIFY(!panel->isVisible());

    QCOMPARE(button->currentIndex(), selected);
    QCOMPARE(button->destination(), before);
    QCOMPARE(written.count(), 0);
}

void TestZKPanels::folderChosenInThePanelBecomesTheDestination() {
    folder(QStringLiteral("chosen"));
    QWidget window;
    auto *button = new ZKDestinationPopUpButton(&window);
    window.show();
    QSignalSpy written(button, &ZKDestinationPopUpButton::destinationChanged);
    button->chooseFolder();
    auto *panel = openPanel<ZKOpenPanel>(&window);
    QVERIFY(panel);
    panel->setDirectoryUrl(QUrl::fromLocalFile(path("chosen")));
    panel->accept();

    QVERIFY(button->destination());
    QCOMPARE(button->destination()->url().toLocalFile(), path("chosen"));
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.first().first().value<ZKWriterPtr>(), button->destination());
    QCOMPARE(button->recentDestinations().size(), 1);
    QCOMPARE(button->recentDestinations().first()->url().toLocalFile(), path("chosen"));

    // Any folder again keeps the recent one in the menu.
    button->chooseAnyFolder();
    QCOMPARE(written.count(), 2);
    QVERIFY(!written.last().first().value<ZKWriterPtr>());
    QCOMPARE(button->toolTip(), QStringLiteral("Default Destination"));
    QVERIFY(button->findText(button->recentDestinations().first()->description(),
                             Qt::MatchContains) >= 0);
    button->clearRecentDestinations();
    QVERIFY(storedList(QStringLiteral("RecentDestinations")).isEmpty());
    QVERIFY(button->recentDestinations().isEmpty());
}

void TestZKPanels::panelOutlivingTheButtonIsHarmless_data() {
    QTest::addColumn<bool>("ftp");
    QTest::addColumn<bool>("chosen");

    QTest::newRow("folder, chosen") << false << true;
    QTest::newRow("folder, cancelled") << false << false;
    QTest::newRow("ftp, chosen") << true << true;
    QTest::newRow("ftp, cancelled") << true << false;
}

void TestZKPanels::panelOutlivingTheButtonIsHarmless() {
    QFETCH(bool, ftp);
    QFETCH(bool, chosen);

    // The sheets belong to the window, which may drop the button first.
    folder(QStringLiteral("chosen"));
    QWidget window;
    auto *button = new ZKDestinationPopUpButton(&window);
    window.show();
    QDialog *panel = nullptr;
    if (ftp) {
        button->chooseFtp();
        auto *ftpPanel = openPanel<ZKRemoteServerPanel>(&window);
        QVERIFY(ftpPanel);
        ftpPanel->setUrl(QUrl(QStringLiteral("ftp://127.0.0.1/pub/")));
        panel = ftpPanel;
    } else {
        button->chooseFolder();
        auto *openPanelNow = openPanel<ZKOpenPanel>(&window);
        QVERIFY(openPanelNow);
        openPanelNow->setDirectoryUrl(QUrl::fromLocalFile(path("chosen")));
        panel = openPanelNow;
    }
    delete button;
    if (chosen) {
        panel->accept();
    } else {
        panel->reject();
    }
    QVERIFY(!panel->isVisible());
    QCOMPARE(storedList(QStringLiteral("RecentDestinations")).size(), 0);
}

void TestZKPanels::openPanelTakesWhatItMay_data() {
    QTest::addColumn<bool>("files");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("taken");

    QTest::newRow("a folder among files") << true << true << "inner" << true;
    QTest::newRow("a file among folders") << true << true << "file" << true;
    QTest::newRow("a folder where only files may be") << true << false << "inner" << false;
    QTest::newRow("a folder where only folders may be") << false << true << "inner" << true;
}

void TestZKPanels::openPanelTakesWhatItMay() {
    QFETCH(bool, files);
    QFETCH(bool, folders);
    QFETCH(QString, picked);
    QFETCH(bool, taken);

    QDir(m_dir->path()).mkpath(QStringLiteral("inner"));
    QVERIFY(ZKTestSupport::writeFile(path("file"), "x"));
    ZKOpenPanel panel;
    panel.setCanChooseFiles(files);
    panel.setCanChooseDirectories(folders);
    panel.setCanCreateDirectories(false);
    panel.setPrompt(QStringLiteral("Add"));
    panel.setDirectoryUrl(QUrl::fromLocalFile(m_dir->path()));
    int answer = -1;
    panel.beginSheetModalForWindow(nullptr, [&](bool accepted) { answer = accepted ? 1 : 0; });
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *newFolder = panel.findChild<QToolButton *>(QStringLiteral("newFolderButton"));
    QVERIFY2(!newFolder || !newFolder->isVisible(), "new folders offered where not allowed");

    // Pick it in the list, as a user would, and press the prompt.
    auto *list = panel.findChild<QListView *>(QStringLiteral("listView"));
    QVERIFY(list);
    QModelIndex index;
    QTRY_VERIFY((index = list->model()
                             ->match(list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole,
                                     picked, 1, Qt::MatchExactly)
                             .value(0))
                    .isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QPushButton *accept = panel.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
    QVERIFY(accept && accept->isEnabled());
    // The prompt says what pressing it does: taking a folder, not opening it.
    QCOMPARE(accept->text() == QStringLiteral("Add"), taken);
    QTest::mouseClick(accept, Qt::LeftButton);

    if (taken) {
        QCOMPARE(answer, 1);
        QCOMPARE(panel.urls(), QList<QUrl>{QUrl::fromLocalFile(path(picked))});
    } else {
        // Opened rather than taken: the panel now shows the folder.
        QCOMPARE(answer, -1);
        QTRY_COMPARE(QDir(panel.directory()).absolutePath(), path(picked));
    }
}

int main(int argc, char **argv) {
    ZKTestSupport::isolateSettings();
    QApplication app(argc, argv);
    TestZKPanels test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ZKPanels.moc"
