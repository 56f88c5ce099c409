// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "RecordingCanvas.h"
#include "SvgBox.h"
#include "SvgCanvas.h"

#include <QTest>
#include <QXmlStreamReader>

#include <array>
#include <functional>
#include <sstream>

using render::clBlack;
using render::clGray;
using render::clRed;
using render::clWhite;
using enum render::TCompassType;
using render::LOGFONT;

namespace {

// Measures of a made-up font: 10 pixels a character, cells of 18 with the
// baseline at 14, the em as the record asks or 16.
class FixedMetrics : public render::SvgTextMetrics {
public:
    // Width follows from the length alone, so the cells expected in the tables can be worked out
    // by hand: " N " has 3 characters and is 30 wide, "" is 0 wide.
    int TextWidth(const LOGFONT &, std::string_view text) override { return 10 * static_cast<int>(text.size()); }
    int TextHeight(const LOGFONT &, std::string_view) override { return 18; }
    // Text placed at y 112 has its baseline at 112 + 14 = 126, which is the y expected of its text
    // element.
    int Ascent(const LOGFONT &) override { return 14; }
    // A negative lfHeight is the em itself, so -20 gives 20; zero and positive heights fall back
    // to 16.
    double EmPixels(const LOGFONT &font) override { return font.lfHeight < 0 ? -font.lfHeight : 16; }
};

using Calls = std::function<void(render::SvgCanvas &)>;

// A font like the labels', turned by `escapement` tenths of a degree.
void UseFont(render::Canvas &canvas, int escapement, int weight = render::FW_NORMAL)
{
    // Starting from the canvas's own record keeps its face and height, so the rows that turn text
    // still expect Arial at 16. The weight is overwritten too, with FW_NORMAL when the caller
    // gives none.
    LOGFONT record = canvas.FontHandle().Record();
    record.lfEscapement = escapement;
    record.lfWeight = weight;
    canvas.SetFontHandle(canvas.CreateFontIndirect(record));
}

// The document parsed as XML: the first error, or none.
QString XmlError(const std::string &document)
{
    QXmlStreamReader xml(QByteArray::fromStdString(document));
    // The reader is at its end after an error as well as after the last token, so malformed input
    // cannot keep this loop running.
    while (!xml.atEnd())
        xml.readNext();
    // A clean parse gives a null string, which callers compare with QString(); on failure QCOMPARE
    // then prints the line and the reason.
    return xml.hasError() ? QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()) : QString();
}

// The element names under the root, in order.
QStringList TopLevelNames(const std::string &document)
{
    QXmlStreamReader xml(QByteArray::fromStdString(document));
    QStringList names;
    int depth = 0;
    // A parse error yields Invalid and ends the walk with the names found so far, so callers check
    // XmlError first where that matters.
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        // The count goes up at each start tag, whether or not the name is taken: the root is 1,
        // its children 2, the text inside a group 3. A group therefore counts once, under its own
        // name.
        if (xml.isStartElement() && ++depth == 2)
            names << xml.name().toString();
        else if (xml.isEndElement())
            --depth;
    }
    return names;
}

} // namespace

// Lets QTest carry the calls in a data column and QFETCH take them out again. It specialises a Qt
// template, so it has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Calls)

class TestSvgCanvas : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot named with _data first, then its partner once for each row that it
    // added.
    void oneElementPerCall_data();
    void oneElementPerCall();
    void textEscaped_data();
    void textEscaped();
    void faceNameEscaped();
    void documentHoldsTheLastPass();
    void documentTitled_data();
    void documentTitled();
    void titleEscaped();
};

// A row pairs drawing calls, made on a fresh canvas, with the exact text they should leave behind.
// The comparison is by characters, so the order of attributes and the form of numbers count.
// Whatever a row does not set shows the canvas's defaults: a black pen 1 wide, a white brush,
// black Arial.
void TestSvgCanvas::oneElementPerCall_data()
{
    QTest::addColumn<Calls>("calls");
    QTest::addColumn<QString>("element");

    QTest::newRow("rectangle, pen centred on the edges")
        << Calls([](render::SvgCanvas &c) {
               c.SetPenWidth(4);
               c.SetBrushColor(clGray);
               c.Rectangle({0, 0, 433, 433});
           })
        << R"~(<rect x="0" y="0" width="433" height="433" fill="#808080" stroke="#000000" stroke-width="4"/>)~";
    // The corners may come in either order: x from 40 to 10 and y from 30 to 20 become x 10, y 20,
    // 30 wide and 10 high.
    QTest::newRow("rectangle given from its far corner, clear brush")
        << Calls([](render::SvgCanvas &c) {
               c.SetBrushStyle(render::TBrushStyle::bsClear);
               c.Rectangle({40, 30, 10, 20});
           })
        << R"~(<rect x="10" y="20" width="30" height="10" fill="none" stroke="#000000" stroke-width="1"/>)~";
    // SVG draws nothing for a rect of zero width, stroke included, so the pen's band is written as
    // a filled rect in the pen's colour. Half the pen, 1.5, goes on each side: x and y are 10 -
    // 1.5 = 8.5, the width 0 + 3 and the height 10 + 3 = 13.
    QTest::newRow("rectangle with no width: the pen's band")
        << Calls([](render::SvgCanvas &c) {
               c.SetPenWidth(3);
               c.SetPenColor(clRed);
               c.Rectangle({10, 10, 10, 20});
           })
        << R"~(<rect x="8.5" y="8.5" width="3" height="13" fill="#ff0000"/>)~";
    // The arguments are the edges of the bounding box: the centre is (30 + 403) / 2 = 216.5 and
    // the radius (403 - 30) / 2 = 186.5, so halves must survive the division.
    QTest::newRow("ellipse centred between pixels")
        << Calls([](render::SvgCanvas &c) {
               c.SetPenWidth(2);
               c.SetPenColor(clWhite);
               c.SetBrushColor(clGray);
               c.Ellipse(30, 30, 403, 403);
           })
        << R"~(<ellipse cx="216.5" cy="216.5" rx="186.5" ry="186.5" fill="#808080" stroke="#ffffff" stroke-width="2"/>)~";
    // Radii stay positive with the edges reversed: x from 10 to -20 gives the centre -5 and radius
    // 15, y from 40 to 0 gives 20 and 20.
    QTest::newRow("ellipse given from its far corner")
        << Calls([](render::SvgCanvas &c) { c.Ellipse(10, 40, -20, 0); })
        << R"~(<ellipse cx="-5" cy="20" rx="15" ry="20" fill="#ffffff" stroke="#000000" stroke-width="1"/>)~";
    // Red is the lowest byte of a colour: 0x123456 has red 56, green 34 and blue 12, written
    // #563412.
    QTest::newRow("line from the drawing position, colour bytes blue-green-red")
        << Calls([](render::SvgCanvas &c) {
               c.SetPenWidth(2);
               c.SetPenColor(0x123456);
               c.MoveTo(334, 334);
               c.LineTo(347, 347);
           })
        << R"~(<line x1="334" y1="334" x2="347" y2="347" stroke="#563412" stroke-width="2"/>)~";
    // With no MoveTo before it, the line also shows that the drawing position starts at 0, 0.
    QTest::newRow("pen width 0 or less drawn a pixel wide")
        << Calls([](render::SvgCanvas &c) {
               c.SetPenWidth(-5);
               c.LineTo(0, 10);
           })
        << R"~(<line x1="0" y1="0" x2="0" y2="10" stroke="#000000" stroke-width="1"/>)~";
    QTest::newRow("polygon, odd-even with round joins")
        << Calls([](render::SvgCanvas &c) {
               c.SetPenWidth(2);
               c.SetBrushColor(clRed);
               const std::array<render::TPoint, 3> points{{{216, 30}, {226, 216}, {206, 216}}};
               c.Polygon(points);
           })
        << R"~(<polygon points="216,30 226,216 206,216" fill="#ff0000" fill-rule="evenodd" stroke="#000000" )~"
           R"~(stroke-width="2" stroke-linejoin="round"/>)~";
    // The cell is 3 * 10 wide and 18 high, filled with the brush and written before the text so
    // that it lies beneath. The xml:space attribute keeps the spaces at both ends.
    QTest::newRow("upright text on its cell")
        << Calls([](render::SvgCanvas &c) {
               c.SetFontColor(clWhite);
               c.SetBrushColor(clGray);
               c.TextOut(98, 112, " N ");
           })
        << R"~(<g><rect x="98" y="112" width="30" height="18" fill="#808080"/><text xml:space="preserve" x="98" y="126" )~"
           R"~(font-family="'Arial', sans-serif" font-size="16" font-weight="400" fill="#ffffff"> N </text></g>)~";
    // Escapement counts tenths of a degree counterclockwise, while SVG's rotate turns clockwise on
    // a y axis that points down, hence 1351 becomes -135.1. The turn is about the point given to
    // TextOut, so cell and text keep their upright coordinates inside the group.
    QTest::newRow("turned text, counterclockwise on the screen")
        << Calls([](render::SvgCanvas &c) {
               UseFont(c, 1351);
               c.TextOut(98, 112, "N");
           })
        << R"~(<g transform="rotate(-135.1 98 112)"><rect x="98" y="112" width="10" height="18" fill="#ffffff"/>)~"
           R"~(<text xml:space="preserve" x="98" y="126" font-family="'Arial', sans-serif" font-size="16" font-weight="400" fill="#000000">N</text></g>)~";
    // -4050 tenths is one whole turn and -450 more, which leaves 45 degrees clockwise.
    QTest::newRow("turns taken modulo a whole turn, clear brush, no cell")
        << Calls([](render::SvgCanvas &c) {
               UseFont(c, -3600 - 450);
               c.SetBrushStyle(render::TBrushStyle::bsClear);
               c.TextOut(0, 0, "N");
           })
        << R"~(<g transform="rotate(45 0 0)"><text xml:space="preserve" x="0" y="14" font-family="'Arial', sans-serif" font-size="16" )~"
           R"~(font-weight="400" fill="#000000">N</text></g>)~";
    // 7200 is two whole turns and leaves 0, for which the group carries no transform at all.
    QTest::newRow("a whole turn is no turn")
        << Calls([](render::SvgCanvas &c) {
               UseFont(c, 7200);
               c.SetBrushStyle(render::TBrushStyle::bsClear);
               c.TextOut(0, 0, "N");
           })
        << R"~(<g><text xml:space="preserve" x="0" y="14" font-family="'Arial', sans-serif" font-size="16" font-weight="400" fill="#000000">N</text></g>)~";
    // The last size set wins. At the 96 dots an inch of the test's canvas, 9 points are 9 * 96 /
    // 72 = 12 pixels; the first 12 points would have given 16, and the height of -20 would have
    // given 20.
    QTest::newRow("size from the points and resolution, bold, italic, underlined")
        << Calls([](render::SvgCanvas &c) {
               c.SetFontSize(12);
               c.AssignFont({.Name = "Arial", .Height = -20, .Bold = true, .Italic = true, .Underline = true});
               c.SetFontSize(9);
               c.SetBrushStyle(render::TBrushStyle::bsClear);
               c.TextOut(0, 0, "N");
           })
        << R"~(<g><text xml:space="preserve" x="0" y="14" font-family="'Arial', sans-serif" font-size="12" font-weight="700" font-style="italic" )~"
           R"~(text-decoration="underline" fill="#000000">N</text></g>)~";
    // Weight 0 stands for the default and gives 400. The others round to a hundred and are held
    // within 100 to 900: 1 and 149 give 100, 150 goes up to 200, 1000 and 100000 give 900. Empty
    // text still writes its element, so six calls give six lines.
    QTest::newRow("weights to the nearest of SVG's nine")
        << Calls([](render::SvgCanvas &c) {
               c.SetBrushStyle(render::TBrushStyle::bsClear);
               for (const int weight : {0, 1, 149, 150, 1000, 100000}) {
                   UseFont(c, 0, weight);
                   c.TextOut(0, 0, "");
               }
           })
        << R"~(<g><text xml:space="preserve" x="0" y="14" font-family="'Arial', sans-serif" font-size="16" font-weight="400" fill="#000000"></text></g>
<g><text xml:space="preserve" x="0" y="14" font-family="'Arial', sans-serif" font-size="16" font-weight="100" fill="#000000"></text></g>
<g><text xml:space="preserve" x="0" y="14" font-family="'Arial', sans-serif" font-size="16" font-weight="100" fill="#000000"></text></g>
<g><text xml:space="preserve" x="0" y="14" font-family="'Arial', sans-serif" font-size="16" font-weight="200" fill="#000000"></text></g>
<g><text xml:space="preserve" x="0" y="14" font-family="'Arial', sans-serif" font-size="16" font-weight="900" fill="#000000"></text></g>
<g><text xml:space="preserve" x="0" y="14" font-family="'Arial', sans-serif" font-size="16" font-weight="900" fill="#000000"></text></g>)~";
}

void TestSvgCanvas::oneElementPerCall()
{
    QFETCH(Calls, calls);
    QFETCH(QString, element);

    FixedMetrics metrics;
    render::SvgCanvas canvas(metrics, 96);
    calls(canvas);
    // Elements() ends its last line with a newline too, which the rows leave out.
    QCOMPARE(QString::fromStdString(canvas.Elements()), element + '\n');
    // The size of 100 matters little here, even for shapes that reach beyond it: this checks that
    // the document around the elements is well-formed.
    QCOMPARE(XmlError(canvas.Document(100, 100)), QString());
}

// A row pairs the bytes given to TextOut with the characters an XML parser must hand back, so the
// form of escaping is left open.
void TestSvgCanvas::textEscaped_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("read");

    QTest::newRow("markup characters") << QByteArray("<&>\"'") << QStringLiteral("<&>\"'");
    // Text that looks like an entity has to come back as typed, so its ampersands need escaping
    // too. XML forbids a bare "]]>" in character data.
    QTest::newRow("no entity made by the text") << QByteArray("&amp;&#60;]]>") << QStringLiteral("&amp;&#60;]]>");
    // Each byte is one character of the same number: B0 is U+00B0 and FF is U+00FF. Copied
    // unchanged, these bytes would not be valid UTF-8.
    QTest::newRow("Latin-1, as the Qt surface reads it")
        << QByteArray("\xB0 N\xE9\xFF") << QStringLiteral("\u00B0 N\u00E9\u00FF");
    // XML parsers turn a literal carriage return and line feed into a line feed alone, so the \r
    // survives only as a character reference.
    QTest::newRow("white space kept") << QByteArray("\t a\r\nb ") << QStringLiteral("\t a\r\nb ");
    // Three bytes become three U+FFFD, one for one. The NUL is added by count because a C string
    // would end there, and "b" stands apart because it would otherwise be read as a digit of \x1B.
    QTest::newRow("controls XML cannot carry")
        << QByteArray("a\x01\x1B", 3) + QByteArray(1, '\0') + "b"
        << QStringLiteral("a\uFFFD\uFFFD\uFFFDb");
}

void TestSvgCanvas::textEscaped()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, read);

    FixedMetrics metrics;
    render::SvgCanvas canvas(metrics, 96);
    // The length is passed explicitly so that the row with a NUL reaches the canvas whole.
    canvas.TextOut(0, 0, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    const std::string document = canvas.Document(10, 10);
    QCOMPARE(XmlError(document), QString());

    QXmlStreamReader xml(QByteArray::fromStdString(document));
    // Stops on the start tag, where readElementText must be called; it undoes the escaping and
    // returns the plain characters.
    while (!(xml.isStartElement() && xml.name() == QLatin1String("text")) && !xml.atEnd())
        xml.readNext();
    QCOMPARE(xml.readElementText(), read);
}

void TestSvgCanvas::faceNameEscaped()
{
    // The family is one CSS string whatever the name holds.
    FixedMetrics metrics;
    render::SvgCanvas canvas(metrics, 96);
    canvas.SetFontName("A'b\\c\"d<&\xE9\x01 e,f");
    canvas.TextOut(0, 0, "N");
    const std::string document = canvas.Document(10, 10);
    QCOMPARE(XmlError(document), QString());

    QXmlStreamReader xml(QByteArray::fromStdString(document));
    while (!(xml.isStartElement() && xml.name() == QLatin1String("text")) && !xml.atEnd())
        xml.readNext();
    // Two layers are at work. The parser has already undone the XML escapes, so what remains is
    // CSS: quote and backslash take a backslash, and byte 01 becomes \01 with a space that ends
    // the escape. The second space is the name's own, and the comma stays inside the quotes.
    QCOMPARE(xml.attributes().value(QLatin1String("font-family")).toString(),
             QStringLiteral("'A\\'b\\\\c\"d<&\u00E9\\01  e,f', sans-serif"));
}

void TestSvgCanvas::documentHoldsTheLastPass()
{
    // A box taller than wide takes two passes; the document is the second
    // one's, at the squared size, one element per drawing call in order.
    FixedMetrics metrics;
    render::SvgBox box(433, 457, metrics);
    std::ostringstream trace;
    render::RecordingCanvas recorder(box.Surface(), trace);
    // The recorder has to be in place before Paint, so that both passes go through it into the
    // trace and on to the box's surface.
    box.DrawThrough(&recorder);
    // The callback writes its line into the same stream as the recorder, which marks where each
    // pass begins among the calls.
    QCOMPARE(box.Paint(45, ctRotateDial, [&trace](int w, int h) { trace << "Pass " << w << ' ' << h << '\n'; }), 2);

    const std::string document = box.Document();
    QCOMPARE(XmlError(document), QString());
    QVERIFY(document.find(R"~(width="433" height="433" viewBox="0 0 433 433")~") != std::string::npos);

    QStringList expected;
    const QStringList lines = QString::fromStdString(trace.str()).split('\n');
    const auto kinds = std::to_array<std::pair<const char *, const char *>>(
        {{"Rectangle ", "rect"}, {"Ellipse ", "ellipse"}, {"LineTo ", "line"}, {"Polygon ", "polygon"}, {"TextOut ", "g"}});
    for (const QString &line : lines) {
        // A new pass drops what the one before it drew, so the list ends up holding the last pass
        // alone.
        if (line.startsWith(QLatin1String("Pass ")))
            expected.clear();
        // The space after each name makes the whole word match. Lines that match none of them,
        // such as changes of pen, add no element.
        for (const auto &[call, element] : kinds)
            if (line.startsWith(QLatin1String(call)))
                expected << QLatin1String(element);
    }
    // 88 calls in a pass. Without this count, a trace in which nothing matched would agree with a
    // document that holds no drawing.
    QCOMPARE(expected.size(), 1 + 1 + 72 + 12 + 2);
    QCOMPARE(TopLevelNames(document), QStringList({"title", "desc"}) + expected);
}

void TestSvgCanvas::documentTitled_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<render::TCompassType>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");

    QTest::newRow("rotate dial") << 45 << ctRotateDial << "Compass at heading 45"
                                 << "Rotate dial: the dial turned so that heading 45 comes to the top, "
                                    "under a pointer fixed upwards.";
    QTest::newRow("rotate pointer") << 250 << ctRotatePointer << "Compass at heading 250"
                                    << "Rotate pointer: the pointer turned to heading 250 over a dial with N at the top.";
    // The lowest int is written as a difference because 2147483648 does not fit an int before the
    // minus sign applies. The heading is quoted as it was given, not reduced to a turn.
    QTest::newRow("heading as given, past a turn and below 0")
        << -2147483647 - 1 << ctRotatePointer << "Compass at heading -2147483648"
        << "Rotate pointer: the pointer turned to heading -2147483648 over a dial with N at the top.";
    // The title still names the heading, though the description says that nothing is turned by it.
    QTest::newRow("no compass type") << 90 << ctNone << "Compass at heading 90"
                                     << "No compass type: the dial with N at the top and the pointer upwards.";
}

void TestSvgCanvas::documentTitled()
{
    QFETCH(int, heading);
    QFETCH(render::TCompassType, type);
    QFETCH(QString, title);
    QFETCH(QString, description);

    // The title and the description come first, as readers look for them.
    FixedMetrics metrics;
    render::SvgBox box(100, 100, metrics);
    box.Paint(heading, type);
    const std::string document = box.Document();
    QCOMPARE(XmlError(document), QString());
    QXmlStreamReader xml(QByteArray::fromStdString(document));
    // The calls step inwards and then along: the first enters svg, the next takes its first child.
    // readElementText leaves the reader on the closing title tag, so the following step finds the
    // sibling, desc.
    QVERIFY(xml.readNextStartElement() && xml.name() == QLatin1String("svg"));
    QVERIFY(xml.readNextStartElement() && xml.name() == QLatin1String("title"));
    QCOMPARE(xml.readElementText(), title);
    QVERIFY(xml.readNextStartElement() && xml.name() == QLatin1String("desc"));
    QCOMPARE(xml.readElementText(), description);
}

void TestSvgCanvas::titleEscaped()
{
    FixedMetrics metrics;
    render::SvgCanvas canvas(metrics, 96);
    QXmlStreamReader xml(QByteArray::fromStdString(canvas.Document(10, 10, "<&>", "]]>&amp;")));
    // Two steps, into svg and then to title.
    QVERIFY(xml.readNextStartElement() && xml.readNextStartElement());
    QCOMPARE(xml.readElementText(), QStringLiteral("<&>"));
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.readElementText(), QStringLiteral("]]>&amp;"));
}

QTEST_APPLESS_MAIN(TestSvgCanvas)
#include "tst_svgcanvas.moc"
