// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "FormLayout.h"
#include "LayoutValues.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// A container of layout controls, and a control that takes the screen's
// resolution, as the loader recognises them.
class Box : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("LayoutContainer", "true")

public:
    using QWidget::QWidget;
};

// MEMBER lets a setProperty call write straight into the field, so a test reads back the
// resolution the load gave without a setter.
class Gauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int PixelsPerInch MEMBER m_pixelsPerInch)

public:
    using QWidget::QWidget;
    // Starts at 0, which none of the expected resolutions equals, so a load that never tells the
    // gauge its resolution fails the comparison.
    int m_pixelsPerInch = 0;
};

// A form stored at 120 pixels per inch with an 11-pixel window font, the
// line height there taken from that font, so that a screen of 120 keeps the
// layout as stored and any other scales it.
struct Form {
    // Declared first because the initialisers below take its address. It owns the widgets as their
    // Qt parent and deletes them with itself, so the raw pointers need no cleanup. The window's
    // direct children are made in the order footer, panel, plain.
    QWidget window;
    QLabel *footer = new QLabel(QStringLiteral("footer line"), &window);
    Box *panel = new Box(&window);
    QWidget *inPanel = new QWidget(panel);
    Gauge *gauge = new Gauge(panel);
    QWidget *plain = new QWidget(&window);
    // A child of a widget that is not marked as a layout container, so its geometry must come
    // through a scaled load untouched.
    QWidget *partOfPlain = new QWidget(plain);

    // Stores the layout as dynamic properties and geometries, the input that Load reads. Tests
    // change or add properties after this and before they call Load.
    Form()
    {
        window.setObjectName(QStringLiteral("Form"));
        // The object names serve twice: refused() looks its target up by them, and the loader's
        // error messages begin with them.
        footer->setObjectName(QStringLiteral("Footer"));
        inPanel->setObjectName(QStringLiteral("InPanel"));
        window.setProperty("FontName", QStringLiteral("Arial"));
        // Negative because it is a character height: -11 asks for a font 11 pixels high. A
        // positive number is refused, as a row of refused_data() shows.
        window.setProperty("FontHeight", -11);
        window.resize(400, 300);
        footer->setGeometry(0, 280, 400, 20);
        footer->setProperty("Align", QStringLiteral("alBottom"));
        footer->setProperty("AutoSize", true);
        panel->setProperty("Align", QStringLiteral("alClient"));
        inPanel->setGeometry(32, 48, 160, 16);
        gauge->setGeometry(0, 0, 16, 16);
        plain->setGeometry(200, 16, 64, 32);
        partOfPlain->setGeometry(8, 8, 16, 16);
    }

    // Measures the line height on the machine running the test instead of fixing a number, so the
    // scale at 120 is exactly 1 whichever font stands in for Arial. Room keeps its default, with
    // which the tests at 240 and 144 expect no shrinking.
    FormLayout::Resolution At(int screen) const
    {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(11);
        return {120, QFontMetrics(font).height(), screen};
    }
};

} // namespace

class TestFormLayout : public QObject {
    Q_OBJECT

private slots:
    void fontStyle_data();
    void fontStyle();
    void refused_data();
    void refused();
    void ownFontAndColours();
    void storedAsIsAtTheDesignResolution();
    void scaledWithTheContainersControls();
    void madeSmallerToFitTheRoom_data();
    void madeSmallerToFitTheRoom();
    void dockedBottomUpThenClient();
    void resolutionTold();
    void windowSettingsReachControlsMadeAfter();
};

// Each row gives the style words as stored and the four flags expected from them. The last row
// shows that neither the order of the words nor extra spaces matter.
void TestFormLayout::fontStyle_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strikeOut");

    QTest::newRow("none") << "" << false << false << false << false;
    QTest::newRow("bold and underlined") << "fsBold fsUnderline" << true << false << true << false;
    QTest::newRow("all four, spaced out") << "  fsItalic fsStrikeOut   fsBold fsUnderline " << true << true << true << true;
}

// The style is set on the window itself and read back from its font after a load at the design
// resolution.
void TestFormLayout::fontStyle()
{
    QFETCH(QString, style);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, strikeOut);
    Form form;
    form.window.setProperty("FontStyle", style);
    FormLayout::Load(form.window, form.At(120));
    const QFont font = form.window.font();
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), italic);
    QCOMPARE(font.underline(), underline);
    QCOMPARE(font.strikeOut(), strikeOut);
}

// A value the layout's language does not hold stops the load, named with
// its control and property, on the form, a docked control or one in a
// container.
void TestFormLayout::refused_data()
{
    // Holds the object name refused() searches for, so it must match one set in Form's
    // constructor.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");

    QTest::newRow("a misspelt style") << "Footer" << QByteArray("FontStyle") << QVariant("fsBold fsUnderlin")
                                      << R"(Footer.FontStyle = "fsBold fsUnderlin": unknown font style "fsUnderlin")";
    // Words are split at spaces, so this set with its comma and no space counts as one unknown
    // word and is quoted whole.
    QTest::newRow("a set in brackets") << "Footer" << QByteArray("FontStyle") << QVariant("[fsBold,fsItalic]")
                                       << R"(Footer.FontStyle = "[fsBold,fsItalic]": unknown font style "[fsBold,fsItalic]")";
    QTest::newRow("a style in other case") << "Form" << QByteArray("FontStyle") << QVariant("fsbold")
                                           << R"(Form.FontStyle = "fsbold": unknown font style "fsbold")";
    QTest::newRow("a style twice") << "Footer" << QByteArray("FontStyle") << QVariant("fsBold fsBold")
                                   << R"(Footer.FontStyle = "fsBold fsBold": font style "fsBold" twice)";
    QTest::newRow("a misspelt alignment") << "Footer" << QByteArray("Align") << QVariant("alBotom")
                                          << R"(Footer.Align = "alBotom": unknown alignment)";
    // The accepted alignments these tests use are alBottom and alClient; another one stops the
    // load instead of being ignored.
    QTest::newRow("an alignment not docked") << "Footer" << QByteArray("Align") << QVariant("alTop")
                                             << R"(Footer.Align = "alTop": unknown alignment)";
    QTest::newRow("a misspelt colour name") << "Form" << QByteArray("FontColor") << QVariant("clBleu")
                                            << R"(Form.FontColor = "clBleu": unknown colour)";
    QTest::newRow("a stray hex digit") << "InPanel" << QByteArray("Color") << QVariant("$00DDFFFG")
                                       << R"(InPanel.Color = "$00DDFFFG": unknown colour)";
    QTest::newRow("a system colour's high byte") << "InPanel" << QByteArray("Color") << QVariant("$FF00000F")
                                                 << R"(InPanel.Color = "$FF00000F": unknown colour)";
    // The plain decimal "255" is accepted in ownFontAndColours(); the sign alone makes this one
    // invalid.
    QTest::newRow("a signed number") << "InPanel" << QByteArray("Color") << QVariant("+255")
                                     << R"(InPanel.Color = "+255": unknown colour)";
    // The type counts as well as the value: a number is refused where text is expected, and the
    // message shows it without quotes.
    QTest::newRow("a colour as a number, not text") << "InPanel" << QByteArray("Color") << QVariant(255)
                                                    << "InPanel.Color = 255: unknown colour";
    QTest::newRow("a misspelt property") << "InPanel" << QByteArray("FontHieght") << QVariant(-17)
                                         << "InPanel.FontHieght = -17: unknown property";
    QTest::newRow("a cell height") << "Footer" << QByteArray("FontHeight") << QVariant(17)
                                   << "Footer.FontHeight = 17: not a character height (a negative whole number)";
    QTest::newRow("a height as text") << "Footer" << QByteArray("FontHeight") << QVariant("-17")
                                      << R"(Footer.FontHeight = "-17": not a character height (a negative whole number))";
    QTest::newRow("a flag as text") << "Footer" << QByteArray("AutoSize") << QVariant("true")
                                    << R"(Footer.AutoSize = "true": not true or false)";
    QTest::newRow("no font name") << "Form" << QByteArray("FontName") << QVariant("")
                                  << R"(Form.FontName = "": not a name)";
}

// Puts one bad value into an otherwise valid form and compares the whole message, so a change to
// the wording in the loader must be made in the rows too.
void TestFormLayout::refused()
{
    QFETCH(QString, control);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    Form form;
    // findChild searches descendants at any depth but not the object it is called on, so the
    // window is matched by name first.
    QObject *target = control == form.window.objectName() ? &form.window : form.window.findChild<QObject *>(control);
    QVERIFY(target);
    target->setProperty(property.constData(), value);
    try {
        FormLayout::Load(form.window, form.At(120));
        // Reached only when Load did not throw; without it a value wrongly accepted would pass the
        // test.
        QFAIL("the layout loaded");
    } catch (const LayoutValues::Error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void TestFormLayout::ownFontAndColours()
{
    Form form;
    auto *memo = new QPlainTextEdit(form.panel);
    memo->setProperty("ParentFont", false);
    memo->setProperty("FontHeight", -17);
    memo->setProperty("FontColor", QStringLiteral("clBlue"));
    // The bytes run blue, green, red from the high end: DD is blue 221, FF green 255, FF red 255,
    // hence QColor(255, 255, 221) below.
    memo->setProperty("Color", QStringLiteral("$00DDFFFF"));
    // Decimal text in the same byte order: 255 fills only the lowest byte, which is red, hence
    // QColor(255, 0, 0).
    form.plain->setProperty("Color", QStringLiteral("255"));
    form.panel->setProperty("ParentFont", true);
    form.panel->setProperty("FontHeight", -30);
    FormLayout::Load(form.window, form.At(120));

    // A font of its own, the rest of it the window's.
    QCOMPARE(memo->font().pixelSize(), 17);
    QCOMPARE(memo->font().family(), QString("Arial"));
    QCOMPARE(memo->palette().color(QPalette::Text), QColor(0, 0, 255));
    // A text box's background is its base colour; another control's is its
    // window colour, filled.
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(255, 255, 221));
    QCOMPARE(form.plain->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Qt does not paint a plain child widget's palette background unless this flag is set, so the
    // colour alone would not show.
    QVERIFY(form.plain->autoFillBackground());
    // Showing its parent's font, a stored height of its own is not used.
    QCOMPARE(form.panel->font().pixelSize(), 11);
}

// Text height and design text height are equal here, so geometry must pass through without
// rounding, and the returned client size must be the one the window was given.
void TestFormLayout::storedAsIsAtTheDesignResolution()
{
    Form form;
    const QSize client = FormLayout::Load(form.window, form.At(120));
    QCOMPARE(client, QSize(400, 300));
    QCOMPARE(form.window.size(), client);
    QCOMPARE(form.window.font().pixelSize(), 11);
    QCOMPARE(form.inPanel->geometry(), QRect(32, 48, 160, 16));
    QCOMPARE(form.plain->geometry(), QRect(200, 16, 64, 32));
}

void TestFormLayout::scaledWithTheContainersControls()
{
    Form form;
    const FormLayout::Resolution at240 = form.At(240);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(22);
    const int m = QFontMetrics(font).height();
    const int d = at240.TextHeight;
    // Guards the test itself: with equal line heights the scale would be 1 and unscaled controls
    // would pass.
    QVERIFY(m != d);
    // Integer form of v * m / d plus a half, rounded down. With v 8, m 13 and d 16 it is (208 +
    // 16) / 32 = 7, from 6.5.
    const auto scaled = [&](int v) { return (2 * v * m + d) / (2 * d); }; // positive values, halves up

    const QSize client = FormLayout::Load(form.window, at240);
    QCOMPARE(form.window.font().pixelSize(), 22);
    QCOMPARE(client, QSize(scaled(400), scaled(300)));
    // Controls inside a container are the layout's and scale with it ...
    QCOMPARE(form.inPanel->geometry(), QRect(QPoint(scaled(32), scaled(48)), QPoint(scaled(192) - 1, scaled(64) - 1)));
    QCOMPARE(form.plain->geometry(), QRect(QPoint(scaled(200), scaled(16)), QPoint(scaled(264) - 1, scaled(48) - 1)));
    // ... the parts of another control are its own.
    QCOMPARE(form.partOfPlain->geometry(), QRect(8, 8, 16, 16));
}

// At 240 pixels per inch the window font is 22 pixels high; a room smaller
// than the client area that gives takes the largest font at which the
// client area fits it, the layout scaled by that font's line height and the
// gauge told the resolution lowered in the same ratio.
void TestFormLayout::madeSmallerToFitTheRoom_data()
{
    QTest::addColumn<QSize>("shortBy"); // of the client area at 22 pixels
    QTest::addColumn<bool>("smaller");

    QTest::newRow("room to the pixel: as at 240") << QSize(0, 0) << false;
    QTest::newRow("a pixel too low") << QSize(0, 1) << true;
    QTest::newRow("a pixel too narrow") << QSize(1, 0) << true;
    // The negative size is a marker, not a shortage: the test then takes half of the full client
    // area as the room.
    QTest::newRow("half the room") << QSize(-1, -1) << true;
}

void TestFormLayout::madeSmallerToFitTheRoom()
{
    QFETCH(QSize, shortBy);
    QFETCH(bool, smaller);
    // Works out the expected client area for a window font of a given pixel height independently
    // of the loader, with the same half-up rounding as in scaledWithTheContainersControls().
    const auto clientAt = [](int height) {
        const FormLayout::Resolution at = Form().At(240);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(height);
        const int m = QFontMetrics(font).height();
        const auto scaled = [&](int v) { return (2 * v * m + at.TextHeight) / (2 * at.TextHeight); };
        return QSize(scaled(400), scaled(300));
    };
    const QSize full = clientAt(22);
    const QSize room = shortBy.width() < 0 ? full / 2 : full - shortBy;

    Form form;
    FormLayout::Resolution at = form.At(240);
    at.Room = room;
    const QSize client = FormLayout::Load(form.window, at);
    const int height = form.window.font().pixelSize();
    QCOMPARE(height < 22, smaller);
    // Whatever height the loader chose, the client area must be the one that height gives, so font
    // and layout cannot drift apart.
    QCOMPARE(client, clientAt(height));
    QVERIFY(client.width() <= room.width() && client.height() <= room.height());
    if (smaller) {
        // Proves the choice is the largest: one font pixel more must break the room in at least
        // one direction. Rows that keep 22 skip this, since 22 is the upper limit.
        const QSize larger = clientAt(height + 1);
        QVERIFY2(larger.width() > room.width() || larger.height() > room.height(), "a larger font fits too");
    }
    // 240 * height / 22 rounded to nearest: a height of 21 gives 5051 / 22 = 229, and 22 gives 240
    // unchanged.
    QCOMPARE(form.gauge->m_pixelsPerInch, (240 * height + 11) / 22);
}

void TestFormLayout::dockedBottomUpThenClient()
{
    Form form;
    // Made after the panel, yet it must be docked before it: the client control can only take what
    // all the bottom ones leave.
    auto *lower = new QWidget(&form.window);
    lower->setGeometry(0, 0, 10, 30);
    lower->setProperty("Align", QStringLiteral("alBottom"));
    FormLayout::Load(form.window, form.At(120));

    // The footer, first, is one line of its font plus 4 along the bottom
    // edge; the next bottom one above it; the panel fills the rest.
    const int line = QFontMetrics(form.footer->font()).height() + 4;
    QCOMPARE(form.footer->geometry(), QRect(0, 300 - line, 400, line));
    QCOMPARE(lower->geometry(), QRect(0, 300 - line - 30, 400, 30));
    QCOMPARE(form.panel->geometry(), QRect(0, 0, 400, 300 - line - 30));
}

// The gauge sits inside the panel, so this also shows that the resolution reaches controls within
// a container. With no room set it arrives as given, not lowered.
void TestFormLayout::resolutionTold()
{
    Form form;
    FormLayout::Load(form.window, form.At(144));
    QCOMPARE(form.gauge->m_pixelsPerInch, 144);
}

void TestFormLayout::windowSettingsReachControlsMadeAfter()
{
    QWidget window;
    window.setProperty("FontName", QStringLiteral("Liberation Serif"));
    window.setProperty("FontHeight", -14);
    window.setProperty("FontColor", QStringLiteral("clRed"));
    window.setProperty("Color", QStringLiteral("clBlue"));
    // Called before the label exists: the label can get its font and text colour only by
    // inheriting them from the window as its parent.
    FormLayout::ApplyWindowSettings(window, {120, 16, 96});
    QLabel label(&window);
    QCOMPARE(label.font().family(), QString("Liberation Serif"));
    // 14 x 96 / 120 = 11.2.
    QCOMPARE(label.font().pixelSize(), 11);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(0, 0, 255));
}

// Widgets and font metrics need an application object, which this macro creates before running the
// tests.
QTEST_MAIN(TestFormLayout)
#include "tst_formlayout.moc"
