// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "CompassVersion.h"
#include "Shell.h"
#include "TLabel.h"
#include "TMemo.h"
#include "TPaintBox.h"
#include "TRadioGroup.h"
#include "TSpinEdit.h"
#include "TStaticText.h"
#include "U_Compass.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace {

QAccessibleInterface *Accessible(QWidget *widget)
{
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// A control of the window by a short path: an object name, "Heading.editor"
// or "TypeGrp.N" for the group's item N.
QWidget *Control(TForm1 &form, const QString &path)
{
    if (path == QLatin1String("TForm1"))
        return &form;
    if (path == QLatin1String("Heading.editor"))
        return form.Heading->Editor();
    if (path.startsWith(QLatin1String("TypeGrp.")))
        return form.TypeGrp->Button(path.section(u'.', 1).toInt());
    return form.findChild<QWidget *>(path);
}

QString Description(TForm1 &form)
{
    return Accessible(form.Compass)->text(QAccessible::Description);
}

void ShowActive(TForm1 &form)
{
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// Replaces the heading field's whole text in one change, as a paste does.
void Paste(TForm1 &form, const QString &text)
{
    QLineEdit *editor = form.Heading->Editor();
    editor->setFocus(Qt::MouseFocusReason);
    editor->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void namesAndRoles_data();
    void namesAndRoles();
    void captionIsTheHeadingFieldsBuddy();
    void footerIsALinkThatOpens();
    void compassDescriptionFollowsChanges_data();
    void compassDescriptionFollowsChanges();
};

void TestAccessibility::namesAndRoles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    QTest::newRow("window, its caption") << "TForm1" << QAccessible::Window << "Compass Drawing Demo";
    QTest::newRow("heading field, by its caption") << "Heading" << QAccessible::Client << "Heading angle in degrees";
    QTest::newRow("heading field's editor, which takes the focus") << "Heading.editor" << QAccessible::EditableText
                                                                   << "Heading angle in degrees";
    QTest::newRow("heading caption") << "Label1" << QAccessible::StaticText << "Heading angle in degrees";
    QTest::newRow("compass type group") << "TypeGrp" << QAccessible::Grouping << "Compass type";
    QTest::newRow("rotate dial item") << "TypeGrp.0" << QAccessible::RadioButton << "Rotate dial";
    QTest::newRow("rotate pointer item") << "TypeGrp.1" << QAccessible::RadioButton << "Rotate pointer";
    QTest::newRow("memo") << "Memo1" << QAccessible::EditableText << "About the drawing";
    QTest::newRow("footer, a link named by its text") << "StaticText1" << QAccessible::Link
                                                      << QString("© 2026 The Compass developers · ") + COMPASS_HOME_PAGE;
    QTest::newRow("compass area, a picture") << "Compass" << QAccessible::Graphic << "Compass";
}

void TestAccessibility::namesAndRoles()
{
    QFETCH(QString, path);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    TForm1 form(120);
    QAccessibleInterface *accessible = Accessible(Control(form, path));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void TestAccessibility::captionIsTheHeadingFieldsBuddy()
{
    TForm1 form(120);
    QCOMPARE(form.Label1->buddy(), form.Heading);
    // No mnemonic: the caption shows its text as it stands, with nothing underlined.
    QCOMPARE(form.Label1->text(), QString("Heading angle in degrees"));
    QVERIFY(!form.Label1->text().contains(u'&'));

    const auto labels = Accessible(form.Heading)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first, Accessible(form.Label1));

    // The buddy hands the focus it is given on to the editor.
    ShowActive(form);
    form.Heading->setFocus(Qt::ShortcutFocusReason);
    QCOMPARE(QApplication::focusWidget(), form.Heading->Editor());
}

void TestAccessibility::footerIsALinkThatOpens()
{
    QStringList opened;
    const Shell::Opener previous = Shell::SetOpener([&opened](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    {
        TForm1 form(120);
        QAccessibleInterface *footer = Accessible(form.StaticText1);
        QVERIFY(footer->state().linked);
        QVERIFY(!footer->state().focusable);
        QAccessibleActionInterface *actions = footer->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        actions->doAction(QAccessibleActionInterface::pressAction());
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(opened, QStringList({COMPASS_HOME_PAGE, COMPASS_HOME_PAGE}));
    }
    Shell::SetOpener(previous);
}

void TestAccessibility::compassDescriptionFollowsChanges_data()
{
    // Steps, in order: "paste TEXT", "type TEXT", "key Up", "click N" on the
    // group's item N, "select N" from code (no click, no handler).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("description");

    const QString none = "no compass type selected, dial and pointer unturned";
    QTest::newRow("as started, before any change") << QStringList{} << "heading 45 degrees, rotate dial";
    QTest::newRow("typed 90") << QStringList{"type 90"} << "heading 90 degrees, rotate dial";
    QTest::newRow("pasted 361, folded to 1") << QStringList{"paste 361"} << "heading 1 degree, rotate dial";
    QTest::newRow("pasted -1, folded to 359") << QStringList{"paste -1"} << "heading 359 degrees, rotate dial";
    QTest::newRow("emptied, read as 0") << QStringList{"paste "} << "heading 0 degrees, rotate dial";
    QTest::newRow("pasted 5000, clamped and folded to 360") << QStringList{"paste 5000"} << "heading 360 degrees, rotate dial";
    QTest::newRow("pasted 007, left as typed, read as 7") << QStringList{"paste 007"} << "heading 7 degrees, rotate dial";
    QTest::newRow("up arrow at 360") << QStringList{"paste 360", "key Up"} << "heading 1 degree, rotate dial";
    QTest::newRow("rotate pointer clicked") << QStringList{"click 1"} << "heading 45 degrees, rotate pointer";
    QTest::newRow("rotate pointer, then a heading") << QStringList{"click 1", "paste 90"} << "heading 90 degrees, rotate pointer";
    QTest::newRow("a heading, then rotate pointer") << QStringList{"paste 725", "click 1"} << "heading 5 degrees, rotate pointer";
    QTest::newRow("rotate pointer, then rotate dial again") << QStringList{"click 1", "click 0"} << "heading 45 degrees, rotate dial";
    QTest::newRow("none selected from code, then a heading") << QStringList{"select -1", "paste 30"} << none;
}

void TestAccessibility::compassDescriptionFollowsChanges()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, description);
    TForm1 form(120);
    QCOMPARE(Description(form), QString("heading 45 degrees, rotate dial"));
    ShowActive(form);
    for (const QString &step : steps) {
        const QString verb = step.section(u' ', 0, 0);
        const QString argument = step.section(u' ', 1);
        if (verb == "paste") {
            Paste(form, argument);
        } else if (verb == "type") {
            form.Heading->Editor()->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(form.Heading->Editor(), argument);
        } else if (verb == "key") {
            QTest::keyClick(form.Heading->Editor(), argument == "Up" ? Qt::Key_Up : Qt::Key_Down);
        } else if (verb == "click") {
            QAbstractButton *item = form.TypeGrp->Button(argument.toInt());
            QVERIFY(item);
            QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, item->height() / 2));
        } else if (verb == "select") {
            form.TypeGrp->setItemIndex(argument.toInt());
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
    QCOMPARE(Description(form), description);
    // The name stays as it is whatever the compass shows.
    QCOMPARE(Accessible(form.Compass)->text(QAccessible::Name), QString("Compass"));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
