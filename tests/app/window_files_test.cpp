// .svo files through the window: its dialogs, their folders and extension,
// the banner's file name and unkept-edit mark, the question before leaving.
#include "window_fixture.h"

// The tests queue the chooser's answers in rig->answers and Yes/No replies in rig->replies, then
// read back rig->asked (dialog kinds in order), rig->questions (kind and text) and boxes (message
// boxes shown).
class FilesWindowTest : public WindowFixture {
    Q_OBJECT

private slots:
    // The slider is set to 77 before the save and moved to 10 before the open, so an angle of 77
    // afterwards can only have come from the file.
    void saveThenOpenThroughTheDialogs() {
        plugInServo();
        child<QSlider>("rztrAngle")->setValue(77);
        rig->answers = {path("a.svo")};
        click("vgbtnSave");
        std::ifstream in(path("a.svo").toStdString(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // A config file is 95 bytes, and the angle's position is kept in byte 4.
        QCOMPARE(bytes.size(), std::size_t{95});
        QCOMPARE(static_cast<unsigned char>(bytes[4]), 77);

        child<QSlider>("rztrAngle")->setValue(10);
        rig->answers = {path("a.svo")};
        click("vgbtnOpen");
        QCOMPARE(angle(), 77);
        // Save asks for SaveConfig and Open for OpenConfig, each once, in click order.
        QCOMPARE(rig->asked, (std::vector{TForm1::FileDialog::SaveConfig, TForm1::FileDialog::OpenConfig}));
        QVERIFY(boxes.empty());
    }

    // The real dialogs, answered by cancelling them.
    void fileDialogs_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("selected");
        const QString svo = "Servo config file(*.svo)", sfw = "Servo firewire file(*.sfw)";
        // Open and the update share the dialog dlgOpen1 and its two filters, and differ only in
        // the filter selected at start.
        QTest::newRow("open") << "vgbtnOpen" << "dlgOpen1" << QStringList{svo, sfw} << svo;
        QTest::newRow("save") << "vgbtnSave" << "dlgSave1" << QStringList{svo} << svo;
        QTest::newRow("update") << "vgbtnUPF" << "dlgOpen1" << QStringList{svo, sfw} << sfw;
    }
    void fileDialogs() {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(QStringList, filters);
        QFETCH(QString, selected);
        // Dropping the rig leaves no queued answers. The window built here, on its own manual
        // clock and emulator, must show the real QFileDialog.
        rig.reset();
        ManualClock clock;
        Emulator emulator{clock};
        TForm1 form(emulator.controller(), clock);
        form.show();
        QCoreApplication::processEvents();
        pollOnce(form);

        QString name, chosenFilter;
        QStringList offered;
        bool saving = false;
        // The zero-delay timer runs inside the modal dialog's event loop, while mouseClick is
        // still blocked on the click. With no file dialog active it returns early, and the empty
        // name then fails the comparison below.
        QTimer::singleShot(0, &form, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            name = box->objectName();
            offered = box->nameFilters();
            chosenFilter = box->selectedNameFilter();
            saving = box->acceptMode() == QFileDialog::AcceptSave;
            box->reject();
        });
        QTest::mouseClick(form.findChild<QAbstractButton*>(button), Qt::LeftButton);

        QCOMPARE(name, dialog);
        QCOMPARE(offered, filters);
        QCOMPARE(chosenFilter, selected);
        // Only the save dialog is in save mode, so open and update must report false here.
        QCOMPARE(saving, dialog == "dlgSave1");
        QVERIFY(boxes.empty());
    }

    // No answers are queued, so both choosers come back as cancelled. Each is still asked, yet the
    // angle, the log and the folder stay as they were.
    void cancelledDialogsChangeNothing() {
        plugInServo();
        child<QSlider>("rztrAngle")->setValue(33);
        const QStringList before = log();
        click("vgbtnSave");
        click("vgbtnOpen");
        QCOMPARE(rig->asked.size(), std::size_t{2});
        QCOMPARE(angle(), 33);
        QCOMPARE(log(), before);
        QVERIFY(!QFile::exists(path("a.svo")));
    }

    void openOfAMissingFileShowsTheErrorBox() {
        plugInServo();
        rig->answers = {path("missing.svo")};
        click("vgbtnOpen");
        // A failed open shows exactly one box, with this title and the full path in its text, and
        // leaves the editor's angle untouched.
        QCOMPARE(boxes,
                 (std::vector<Box>{{"Program Software", "Cannot open file " + path("missing.svo")}}));
        QCOMPARE(angle(), 120);
        // The window carries on after the box.
        click("vgbtnRead");
        QCOMPARE(log().last(), "Success read parameter!");
    }

    // An edit still being typed is taken before the command runs, whether
    // the command comes from a click or its shortcut.
    void saveTakesAnEditStillBeingTyped_data() {
        QTest::addColumn<bool>("shortcut");
        QTest::newRow("click") << false;
        QTest::newRow("Ctrl+S") << true;
    }
    void saveTakesAnEditStillBeingTyped() {
        QFETCH(bool, shortcut);
        plugInServo();
        activate();
        // The overload fields take typing only while protection is on.
        clickBox("ckOLpro");
        auto* time = child<QDoubleSpinBox>("edtL2Time");
        time->setFocus();
        time->selectAll();
        // The text is typed but never entered, so only the command's own commit can put 7.3 into
        // the setting.
        QTest::keyClicks(time, "7.3");
        rig->answers = {path("typed.svo")};
        if (shortcut) {
            QTest::keyClick(time, Qt::Key_S, Qt::ControlModifier);
        } else {
            click("vgbtnSave");
        }
        // QTRY_COMPARE processes events until the chooser was asked. The shortcut's save need not
        // run within the key click itself.
        QTRY_COMPARE(rig->asked.size(), std::size_t{1});
        // The setting holds 7.3 as the servo keeps it, so the edit was taken before the file was
        // written.
        QCOMPARE(rig->form->programmer().settings()[SettingId::L2Time], timeAsStored(7.3));
        QVERIFY(QFile::exists(path("typed.svo")));
    }

    // A name typed without an extension gets ".svo"; any other is kept.
    void saveAddsTheExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "servo" << "servo.svo";
        QTest::newRow("svo") << "servo.svo" << "servo.svo";
        QTest::newRow("other extension") << "servo.bin" << "servo.bin";
        QTest::newRow("dotted name") << "setup.v2" << "setup.v2";
        // Only a dot in the last path component counts as an extension, so a dotted folder name
        // still gets ".svo" added.
        QTest::newRow("dotted folder") << "old.d/servo" << "old.d/servo.svo";
    }
    void saveAddsTheExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        // Creates the folder the "dotted folder" row saves into.
        QVERIFY(QDir(rig->dir.path()).mkpath("old.d"));
        rig->answers = {path(qPrintable(typed))};
        click("vgbtnSave");
        QCOMPARE(QFileInfo(path(qPrintable(written))).size(), 95);
        // When the extension was added, no file under the bare typed name may appear beside it.
        if (typed != written) QVERIFY(!QFile::exists(path(qPrintable(typed))));
        // Each written name is new, so no replace question is asked.
        QVERIFY(rig->questions.empty());
        QVERIFY(boxes.empty());
    }

    // An existing file is replaced only on Yes; No goes back to the choice.
    void saveAsksBeforeReplacingAFile_data() {
        QTest::addColumn<QStringList>("typed");  // the answers to the chooser
        QTest::addColumn<QList<bool>>("replies");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("other");  // a new file written instead, if any
        QTest::newRow("yes") << QStringList{"kept"} << QList<bool>{true} << true << "";
        // After No the chooser is asked again. With its answers used up, that second turn cancels.
        QTest::newRow("no, then cancel") << QStringList{"kept.svo"} << QList<bool>{false} << false << "";
        // "kept" gets ".svo" and so names the existing file. "new" becomes new.svo, which does not
        // exist and is written without a question.
        QTest::newRow("no, then another name") << QStringList{"kept", "new"} << QList<bool>{false} << false
                                               << "new.svo";
    }
    void saveAsksBeforeReplacingAFile() {
        QFETCH(QStringList, typed);
        QFETCH(QList<bool>, replies);
        QFETCH(bool, replaced);
        QFETCH(QString, other);
        // The old file is the same 95 bytes long as a config, so only its content can show whether
        // it was replaced.
        const QByteArray old(95, 'k');
        {
            QFile file(path("kept.svo"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        for (const QString& name : typed) rig->answers.push_back(path(qPrintable(name)));
        rig->replies.assign(replies.begin(), replies.end());
        click("vgbtnSave");

        // Exactly one replace question in every row: the second name of the last row is a new
        // file.
        QCOMPARE(rig->questions.size(), std::size_t{1});
        QCOMPARE(rig->questions.front().first, Question::ReplaceFile);
        QVERIFY(rig->questions.front().second.contains("kept.svo"));
        // Yes finishes with one chooser turn. No sends the user back for a second.
        QCOMPARE(rig->asked.size(), std::size_t(replies.front() ? 1 : 2));
        QFile file(path("kept.svo"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll() != old, replaced);
        if (!other.isEmpty()) QCOMPARE(QFileInfo(path(qPrintable(other))).size(), 95);
    }

    // Open and Save start where the last .svo file was chosen, the update
    // where the last package was, and both survive a restart.
    void dialogsStartInTheFolderLastUsed() {
        // A fresh window and rig for this test; the second such replacement below stands for a
        // restart.
        rig = std::make_unique<Rig>(false);
        plugInServo();
        const QString home = QDir::homePath();
        // The configs folder lies outside the rig's folder, so it stays in place when the first
        // rig is replaced.
        QTemporaryDir kept;  // outlives the first window
        const QString configs = kept.filePath("configs");
        QVERIFY(QDir().mkpath(configs));
        QString shown;
        // Answers the next dialog: chooses `file`, or cancels without one.
        const auto answerDialog = [&](const QString& file) {
            QTimer::singleShot(0, rig->form.get(), [&shown, file] {
                auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (box == nullptr) return;
                shown = box->directory().absolutePath();
                if (file.isEmpty()) {
                    box->reject();
                } else {
                    box->selectFile(file);
                    static_cast<QDialog*>(box)->accept();
                }
            });
        };

        // With nothing remembered yet, Save starts in the home folder. Saving "first" there writes
        // first.svo in configs.
        answerDialog(configs + "/first");
        click("vgbtnSave");
        QCOMPARE(shown, home);
        QVERIFY(QFile::exists(configs + "/first.svo"));
        answerDialog({});
        // Open now starts where that .svo file was saved.
        click("vgbtnOpen");
        QCOMPARE(shown, configs);
        answerDialog({});
        // The update keeps a folder of its own, still unset, so it starts at home.
        click("vgbtnUPF");
        QCOMPARE(shown, home);

        // A new window after the restart still opens in configs, so the folder outlives the
        // window.
        rig = std::make_unique<Rig>(false);
        plugInServo();
        answerDialog({});
        click("vgbtnOpen");
        QCOMPARE(shown, configs);
        // A folder that is gone is no place to start.
        QVERIFY(QDir(configs).removeRecursively());
        answerDialog({});
        click("vgbtnSave");
        QCOMPARE(shown, home);
    }

    // A choice in the folder kept already leaves the settings file as it is
    // (replacing it would sync it to disk); a choice elsewhere keeps the new
    // folder, in a new file.
    void aChoiceInTheKeptFolderLeavesTheSettingsFileAlone() {
        plugInServo();
        const QString sub = path("sub");
        QVERIFY(QDir().mkpath(sub));
        rig->answers = {path("first.svo"), path("second.svo"), sub + "/third.svo"};
        // The settings file's identity: replacing it makes a new one.
        const auto settingsFile = [] {
            // The inode stands for the file's identity. A failed stat yields 0, which the first
            // check rejects.
            struct stat status {};
            return ::stat(QFile::encodeName(QSettings().fileName()).constData(), &status) == 0 ? status.st_ino : 0;
        };
        click("vgbtnSave");
        const auto kept = settingsFile();
        QVERIFY(kept != 0);
        // A second save in the same folder must leave the settings file's inode unchanged.
        click("vgbtnSave");
        QCOMPARE(settingsFile(), kept);
        QCOMPARE(settings::lastFolder(settings::Folder::Config), rig->dir.path());
        // A save in a subfolder rewrites the settings file under a new inode, and the remembered
        // folder becomes sub.
        click("vgbtnSave");
        QVERIFY(settingsFile() != kept);
        QCOMPARE(settings::lastFolder(settings::Folder::Config), sub);
    }

    // Always changes the angle: to 200, or to 201 when it is already 200. The exit test below
    // relies on it reading 200 afterwards.
    void editAngle() { child<QSlider>("rztrAngle")->setValue(angle() == 200 ? 201 : 200); }
    // The banner line names the .svo file last opened or saved, and marks
    // an edit until the editor is filled again from the servo or a file, or
    // saved with its values.
    void theBannerNamesTheFileAndMarksUnkeptEdits_data() {
        QTest::addColumn<bool>("servo");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("marked");
        QTest::newRow("save") << true << "save" << "b.svo" << false;
        QTest::newRow("open") << true << "open" << "a.svo" << false;
        QTest::newRow("read") << true << "read" << "" << false;
        QTest::newRow("servo plugged in") << true << "replug" << "" << false;
        QTest::newRow("write") << true << "write" << "" << false;
        // A Write that never reached the servo keeps the mark.
        QTest::newRow("write refused") << true << "write refused" << "" << true;
        // Without a servo, Save writes the bytes last loaded, not the editor.
        QTest::newRow("save, no servo") << false << "save" << "b.svo" << true;
        // Open without a servo names the file, yet the mark stays.
        QTest::newRow("open, no servo") << false << "open" << "a.svo" << true;
        QTest::newRow("save cancelled") << true << "cancel" << "" << true;
        // The missing file leaves the banner's name empty and the mark on, with one error box.
        QTest::newRow("open of a missing file") << true << "missing" << "" << true;
    }
    void theBannerNamesTheFileAndMarksUnkeptEdits() {
        QFETCH(bool, servo);
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(bool, marked);
        // Set before plugging in, so the plug-in finds the servo present or absent for the whole
        // test.
        rig->emulator.servo().setServoPresent(servo);
        plugInServo();
        QVERIFY(!markShown());
        QCOMPARE(text("lblFile"), "");
        // Only the open row needs a.svo on disk: 95 bytes, all 0x40.
        if (action == "open") {
            {
                QFile a(path("a.svo"));
                QVERIFY(a.open(QIODevice::WriteOnly));
                a.write(QByteArray(95, '\x40'));
            }
        }
        editAngle();
        QVERIFY(markShown());

        if (action == "save") {
            saveFile("b");
        } else if (action == "open" || action == "missing") {
            rig->answers = {path(action == "open" ? "a.svo" : "missing.svo")};
            click("vgbtnOpen");
        } else if (action == "read") {
            click("vgbtnRead");
        } else if (action == "replug") {
            // Unplugging, then plugging back in, with a poll after each step, makes the form
            // refill the editor from the servo.
            rig->emulator.servo().setServoPresent(false);
            pollOnce(*rig->form);
            rig->emulator.servo().setServoPresent(true);
            pollOnce(*rig->form);
            QCOMPARE(log().last(), "Servo plug-in!");
        } else if (action == "write") {
            click("vgbtnWrite");
            QCOMPARE(log().last(), "Success write parameter!");
        } else if (action == "write refused") {
            // A refusal is injected at the adapter's current exchange count, so the Write fails
            // and logs error 04.
            rig->emulator.adapter().injectFault(rig->emulator.adapter().exchanges(), Fault::Refuse);
            click("vgbtnWrite");
            QCOMPARE(log().last(), "Error 04:Can't read parameter!");
        } else if (action == "cancel") {
            click("vgbtnSave");
        }
        // Only save and open name a file. Every other action leaves the banner's file name empty.
        QCOMPARE(text("lblFile"), file);
        QCOMPARE(markShown(), marked);
        // Only the missing file raises a message box.
        QCOMPARE(boxes.size(), std::size_t(action == "missing" ? 1 : 0));
    }

    // Exit with edits kept nowhere asks once whether to leave without them.
    void exitAsksBeforeLeavingUnkeptEdits_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("byButton");  // or the desktop's close request
        QTest::addColumn<bool>("reply");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("typed");  // then a time typed into its field and not yet entered
        QTest::newRow("nothing edited") << false << false << true << false << true << 0 << false;
        QTest::newRow("edited, Yes") << true << false << true << true << true << 1 << false;
        QTest::newRow("edited, No") << true << false << true << false << false << 1 << false;
        QTest::newRow("edited, closed by the desktop, Yes") << true << false << false << true << true << 1 << false;
        QTest::newRow("edited, closed by the desktop, No") << true << false << false << false << false << 1 << false;
        QTest::newRow("edited and saved") << true << true << true << false << true << 0 << false;
        // The typed text, though not yet entered, counts as unkept after a save, so the close
        // still asks.
        QTest::newRow("saved, then typed, No") << true << true << true << false << false << 1 << true;
        QTest::newRow("saved, then typed, closed by the desktop, Yes") << true << true << false << true << true << 1 << true;
        QTest::newRow("saved, then typed, closed by the desktop, No") << true << true << false << false << false << 1 << true;
    }
    void exitAsksBeforeLeavingUnkeptEdits() {
        QFETCH(bool, edit);
        QFETCH(bool, save);
        QFETCH(bool, byButton);
        QFETCH(bool, reply);
        QFETCH(bool, leaves);
        QFETCH(int, questions);
        QFETCH(bool, typed);
        plugInServo();
        if (edit) editAngle();
        // The overload levels take typing only while the protection is on.
        if (typed) clickBox("ckOLpro");
        // The save comes after the protection switch, so it keeps that change too and leaves only
        // the typing unkept.
        if (save) saveFile("kept.svo");
        if (typed) {
            activate();
            auto* time = child<QDoubleSpinBox>("edtL2Time");
            time->setFocus();
            time->selectAll();
            QTest::keyClicks(time, "7.3");
            // Text not yet entered shows no mark, yet the exit below still has to find it.
            QVERIFY(!markShown());
        }
        rig->replies = {reply};
        if (byButton) {
            click("vgbtnExit");
        } else {
            // Stands in for the desktop's close request. The form ignores the event to stay, and
            // an accepted one is followed by a hide, as the window system would do.
            QCloseEvent request;
            QApplication::sendEvent(rig->form.get(), &request);
            if (request.isAccepted()) rig->form->hide();
        }
        // The window stays visible exactly when the user answered No to leaving.
        QCOMPARE(rig->form->isVisible(), !leaves);
        QCOMPARE(int(rig->questions.size()), questions);
        if (questions > 0) QCOMPARE(rig->questions.front().first, Question::LeaveWithoutSaving);
        if (!leaves) {
            // The window carries on, the edit still marked.
            QVERIFY(markShown());
            // The angle editAngle set, 200, survives the refused exit.
            QCOMPARE(angle(), 200);
            // Even when staying, the close has already taken the typed time into the setting.
            if (typed) QCOMPARE(rig->form->programmer().settings()[SettingId::L2Time], timeAsStored(7.3));
        }
    }
};

int main(int argc, char** argv) { return runWindowTest<FilesWindowTest>(argc, argv); }

#include "window_files_test.moc"
