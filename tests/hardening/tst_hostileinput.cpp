// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Text full of shell and address characters, pasted or typed into the real
// window's heading field, only ever changes the heading, and pasted into
// the memo stays text: nothing is opened, no file appears or goes.
#include "CompassVersion.h"
#include "StandInOpener.h"
#include "TPaintBox.h"
#include "TMemo.h"
#include "TSpinEdit.h"
#include "TStaticText.h"
#include "U_Compass.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestHostileInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void onlyTheHeadingChanges_data();
    void onlyTheHeadingChanges();
    void memoKeepsPastedTextAsText();

private:
    void CheckNothingLeaked();

    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form;
    StandInOpener m_opener;
    int m_beeps = 0;
};

void TestHostileInput::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile canary(m_dir.filePath("canary"));
    QVERIFY(canary.open(QIODevice::WriteOnly));
    TSpinEdit::setBeepHook([this] { ++m_beeps; });
    m_form = std::make_unique<TForm1>(96);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestHostileInput::init()
{
    m_opener.Forget();
    m_form->Heading->setValue(45);
}

void TestHostileInput::cleanupTestCase()
{
    m_form.reset();
    TSpinEdit::setBeepHook({});
}

void TestHostileInput::CheckNothingLeaked()
{
    QCOMPARE(m_opener.Opened(), QStringList{});
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"canary"});
}

void TestHostileInput::onlyTheHeadingChanges_data()
{
    QTest::addColumn<QString>("text"); // %1 stands for a scratch folder
    QTest::addColumn<bool>("typed");   // typed key by key, or pasted whole

    const QStringList texts{
        "$(touch %1/x); rm -rf %1/canary | xdg-open http://evil",
        "`touch %1/x` && rm %1/canary",
        "90; touch %1/x",
        "45\n; touch %1/x\n",
        "http://evil.example/?q=$(id)&r=%1",
        "file://%1/x",
        "javascript:alert(1)",
        "../../../../etc/passwd",
        "%s%n%x%d%%%1",
        "$FF > %1/x",
        "0x168 | sh",
        "-3600 & touch %1/x",
        QString::fromLatin1("4\0005 > %1/x", 11),
        QString(2000, '$') + "(touch %1/x)",
    };
    for (const QString &text : texts) {
        const QByteArray name = text.left(40).toUtf8().replace('\n', "\\n").replace('\0', "\\0");
        QTest::newRow(("pasted: " + name).constData()) << text << false;
        QTest::newRow(("typed: " + name).constData()) << text << true;
    }
}

void TestHostileInput::onlyTheHeadingChanges()
{
    QFETCH(QString, text);
    QFETCH(bool, typed);
    const QString input = text.contains("%1") ? text.arg(m_dir.path()) : text;
    QLineEdit *editor = m_form->Heading->Editor();

    editor->setFocus();
    editor->selectAll();
    if (typed) {
        for (QChar c : input) {
            if (c == u'\n')
                QTest::keyClick(editor, Qt::Key_Return);
            else if (c != u'\0') // no key types a NUL
                QTest::keyClick(editor, c.toLatin1());
        }
    } else {
        QApplication::clipboard()->setText(input);
        QTest::keySequence(editor, QKeySequence::Paste);
    }
    QApplication::processEvents();

    const int heading = m_form->Heading->Value();
    QVERIFY2(heading >= 0 && heading <= 360, qPrintable(m_form->Heading->Text()));
    if (typed) {
        // Of what was typed, only digits, signs and the decimal separator
        // may reach the text.
        const QString separator = QLocale().decimalPoint();
        for (QChar c : m_form->Heading->Text())
            QVERIFY2(c.isDigit() || c == u'+' || c == u'-' || separator.contains(c),
                     qPrintable(m_form->Heading->Text()));
    } else { // none of these reads as a number, so the field folds to 0
        QCOMPARE(m_form->Heading->Text(), QString("0"));
    }

    // The compass paints the heading left behind, and still nothing goes out.
    m_form->Compass->repaint();
    CheckNothingLeaked();
}

// The memo takes the clipboard's plain text alone: a page's markup, with
// its links and its pictures of local files, is neither shown nor followed.
void TestHostileInput::memoKeepsPastedTextAsText()
{
    const QString plain = QStringLiteral("$(touch %1/x) file://%1/canary").arg(m_dir.path());
    auto *page = new QMimeData;
    page->setText(plain);
    page->setHtml(QStringLiteral("<a href=\"file://%1/x\">go</a><img src=\"file://%1/canary\">").arg(m_dir.path()));
    QApplication::clipboard()->setMimeData(page);
    TMemo *memo = m_form->Memo1;
    memo->setFocus();
    memo->selectAll();
    QTest::keySequence(memo, QKeySequence::Paste);
    // A picture would show as an object character, a link as its text.
    QCOMPARE(memo->toPlainText(), plain);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    QApplication::processEvents();
    CheckNothingLeaked();
}

QTEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
