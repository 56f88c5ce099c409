// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "U_Compass.h"

#include "ui_U_Compass.h"

#include "Accessibility.h"
#include "CompassPaint.h"
#include "CompassVersion.h"
#include "MainIcon.h"
#include "Shell.h"
#include "TLabel.h"
#include "TMemo.h"
#include "TPaintBox.h"
#include "TPanel.h"
#include "TRadioGroup.h"
#include "TSpinEdit.h"
#include "TStaticText.h"

#include <QUrl>

#include <cstdint>

TForm1 *Form1 = nullptr;

namespace {

// The paint pass's inputs, read from the two controls when it asks.
class FormInputs : public render::CompassInputs {
public:
    explicit FormInputs(const TForm1 &form) : m_form(form) {}
    std::int32_t Heading() override { return m_form.Heading->Value(); }
    render::TCompassType CompassType() override { return render::TCompassType(m_form.TypeGrp->ItemIndex()); }

private:
    const TForm1 &m_form;
};

// What the compass shows, in words.
QString CompassDescription(int heading, render::TCompassType compassType)
{
    const QString degrees = QStringLiteral("heading %1 %2").arg(heading).arg(heading == 1 ? QLatin1String("degree") : QLatin1String("degrees"));
    switch (compassType) {
    case render::TCompassType::ctRotateDial:
    case render::TCompassType::ctRotatePointer: {
        const std::string_view caption = render::NamesOf(compassType).Caption;
        return degrees + QLatin1String(", ") + QString::fromLatin1(caption.data(), qsizetype(caption.size())).toLower();
    }
    default:
        return QStringLiteral("no compass type selected, dial and pointer unturned");
    }
}

} // namespace

TForm1::TForm1(int pixelsPerInch, QWidget *parent) : TForm(pixelsPerInch, parent)
{
    // The layout's class is this one, so its generated struct is complete
    // only after it: the fields take the controls from it by name, which
    // the compiler checks.
    Ui::TForm1 layout;
    layout.setupUi(this);
    StaticText1 = layout.StaticText1;
    Panel1 = layout.Panel1;
    Memo1 = layout.Memo1;
    Compass = layout.Compass;
    Heading = layout.Heading;
    TypeGrp = layout.TypeGrp;
    Label1 = layout.Label1;
    SetMainIcon(*this);
    StaticText1->setText(StaticText1->text().arg(QLatin1String(COMPASS_HOME_PAGE)));
    Loaded();
    DescribeCompass();
}

TForm1::~TForm1() = default;

void TForm1::StaticText1Click(QObject *)
{
    Shell::Open(QUrl(QLatin1String(COMPASS_HOME_PAGE)));
}

void TForm1::CompassPaint(QObject *)
{
    FormInputs inputs(*this);
    render::CompassPaint(*Compass, inputs);
}

// Brings the heading into 0..360 by whole turns. Every test reads the field
// afresh, since each write changes its text and runs this handler again,
// nested, before the write returns; the field clamps what is written to its
// limits. A sum can't overflow: 360 is added only below 0 and taken off only
// above 360.
void TForm1::ForceRepaint(QObject *)
{
    while (Heading->Value() < 0)
        Heading->setValue(Heading->Value() + 360);
    while (Heading->Value() > 360)
        Heading->setValue(Heading->Value() - 360);
    Compass->Invalidate();
    DescribeCompass();
}

void TForm1::FormActivate(QObject *)
{
    Panel1->setDoubleBuffered(true);
}

// Runs after every fold, nested runs included: the innermost one describes
// the final heading, and the runs around it find nothing new to say. Qt
// announces every setting of a description, changed or not.
void TForm1::DescribeCompass()
{
    const QString description = CompassDescription(Heading->Value(), render::TCompassType(TypeGrp->ItemIndex()));
    if (description == Compass->accessibleDescription())
        return;
    Compass->setAccessibleDescription(description);
    // While the heading field has the focus, a screen reader hears the
    // heading from the field itself.
    if (!Heading->hasFocus())
        Accessibility::AnnounceDescription(Compass);
}
